// The ODE solvers: odeset, and ode45 and ode23, one resumable handler whose
// record selector points at the method's coefficient table. Options that ask
// for events or the solution's history hand the integration to the event
// integrator, a function written in the language (ode_events.m).
#pragma once

#include <cstdint>

#include "engine/builtin.h"

// A method's coefficients as one row of doubles, laid out by index: s (the
// stages minus 2), q (continuous-extension coefficients per stage), the
// controller's exponent, the default Refine, the nodes c2..c(s+1), the
// weights b1..b(s+1), the error weights e1..e(s+2), the couplings column by
// column (a(i, j+1) at 7 + 3s + j*s + i - 2), then the continuous extension,
// s+2 rows of q (row j, column k: stage j+1, theta^(k+1)).
struct OdeMethod {
    const double* w;
    int s() const { return int(w[0]); }
    int q() const { return int(w[1]); }
    double exponent() const { return w[2]; }
    double refine() const { return w[3]; }
    // Node of stage i = 2 .. s+1.
    double c(int i) const { return w[4 + i - 2]; }
    // Weight of stage j = 1 .. s+1.
    double b(int j) const { return w[4 + s() + j - 1]; }
    // Error weight of stage j = 1 .. s+2.
    double e(int j) const { return w[5 + 2 * s() + j - 1]; }
    // Coupling of stage i = 2 .. s+1 to stage j = 1 .. i-1.
    double a(int i, int j) const { return w[7 + 3 * s() + (j - 1) * s() + i - 2]; }
    // Continuous extension: stage j = 1 .. s+2, power k = 1 .. q.
    double bi(int j, int k) const { return w[7 + 3 * s() + s() * s() + (j - 1) * q() + k - 1]; }
};

extern const double kDormandPrince[];
extern const double kBogackiShampine[];

// The selector of a solver's record: its table's address.
inline uintptr_t ode_method(const double* table) {
    return reinterpret_cast<uintptr_t>(table);
}

// The options of odeset, ode45 and ode23, in table order.
extern const OptionDescriptor kOdeOptions[];

int builtin_odeset(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// ode45 and ode23: the selector is the address of the method's table.
int builtin_ode(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// The hand-over to the event integrator, with the caller's nargin inputs on
// top (options gathered into one struct at the fourth).
int ode_hand_over(EngineContext* ctx, OdeMethod m, int nargin, int nargout);
// Compiles the event integrator when it has no code (growth codes leave the
// stacks as they were).
int ode_events_ready(EngineContext* ctx);
