// The method records of the Nelder-Mead optimisers: where each finds its
// options, which extra input its function receives, how the function's
// result becomes a cost and which penalty is added (fmincon's linear
// constraints and bounds).
#pragma once

#include <cstdint>

#include "engine/builtin.h"

// Where a method's inputs lie while it posts or reads a result: the
// builtin's nargin inputs, fun deepest, with `above` values over the last
// (the state values and the point or the result on top).
struct SimplexInputs {
    int nargin;
    int above;
    // The depth of input i.
    int depth(int i) const { return nargin - 1 - i + above; }
};

enum SimplexOutputMode : uint8_t {
    OUTPUT_COST = 0,
    OUTPUT_VECTOR = 1,  // the second output is the function's result at x
    OUTPUT_CHECKED = 2, // that result must be small too for success
};

// The weight and the multipliers stay below these bounds, so that a run
// on infeasible constraints never meets Inf - Inf in a cost.
constexpr double kMaxPenaltyWeight = 1e100;
constexpr double kMaxMultiplier = 1e100;

// fmincon's penalty, an augmented Lagrangian: each constraint g <= 0 or
// h = 0 carries a multiplier, so that the minimum of f + term reaches the
// constrained minimum at a finite weight. With the multipliers at 0 the
// term is w times the squared violations. The constraints are added in one
// order (A, Aeq, lb, ub); without multipliers they are only counted.
struct Multipliers {
    double* lambda = nullptr;
    double w = 1;
    bool update = false; // step each multiplier from this point
    int64_t count = 0;
    double term = 0;      // the weighted penalty added to f
    double violation = 0; // the sum of the squared violations
    double shift = 0;     // the largest multiplier step, over 2 w
    void add(double g, bool equal);
};

struct OptimMethodRecord {
    char selector;
    int options_position;
    int gathering_position;
    int call_inputs;
    uint8_t output_mode;
    // Turns the result on top into the cost (before fmincon's penalty).
    // Leaves the result in place (the caller removes or keeps it).
    int (*cost)(EngineContext* ctx, SimplexInputs in, double* cost);
    // Pushes the inputs that follow x in each call (none, or refuses).
    int (*extra)(EngineContext* ctx, SimplexInputs in);
    // Adds the constraints at the point x of n coordinates to *m (null:
    // none).
    int (*penalty)(EngineContext* ctx, SimplexInputs in, const double* x, int64_t n,
                   Multipliers* m);
};

// The record for a builtin's selector and input count; null for an unknown
// selector. `constraint_function`: fmincon's ninth input is a function (its
// nonlinear constraints, refused), not its options.
const OptimMethodRecord* optim_method(uintptr_t selector, int nargin,
                                      bool constraint_function = false);
