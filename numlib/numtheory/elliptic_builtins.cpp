// ellipke, ellipf, ellipe, ellipam and ellipj: new arrays of the common size,
// the first output on top, the inputs removed at the end.
#include <cmath>

#include "numlib/numtheory/elementwise.h"
#include "numlib/numtheory/elliptic.h"
#include "numlib/numtheory/numtheory.h"

namespace {

// Tolerance used by ellipke and the Jacobi builtins when no tolerance argument is given.
constexpr double kDefaultTol = 0x1p-52;

// The tolerance operand must be a scalar (step 0, so every element reads the same value); with no
// elements at all nothing is read and the default stands.
int read_tol(const Operands& o, int position, double* tol) {
    if (o.step[position]) return ST_NON_SCALAR;
    *tol = o.count ? o.re[position][0] : kDefaultTol;
    return 0;
}

} // namespace

int builtin_ellipke(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    Operands o;
    if (int st = read_operands(ctx, nargin, &o)) return st;
    double tol = kDefaultTol;
    // With two arguments the tolerance lies at position 0 and m at position 1; with one, m lies at
    // position 0, hence the index nargin - 1 below.
    if (nargin == 2) {
        if (int st = read_tol(o, 0, &tol)) return st;
    }
    const int nout = nargout >= 2 ? 2 : 1;
    double* out[2] = {nullptr, nullptr};
    if (int st = push_result_arrays(ctx, nout, o, out)) return st;
    for (int64_t k = 0; k < o.count; ++k) {
        const double m = o.at(nargin - 1, k);
        // E is written only when a second output was pushed; a null pointer makes elliptic_ke skip
        // it.
        if (!elliptic_ke(m, tol, &out[0][k], nout == 2 ? &out[1][k] : nullptr)) {
            // Dropping the results leaves the inputs as they were; m above 1 gets its own message,
            // while NaN or a mean that never settles reports no convergence.
            stack_drop_below(ctx, 0, nout);
            if (m > 1)
                return err_raise_id(ctx, "OZM:noConvergence", -1,
                                    "ellipke needs m <= 1 (beyond 1 the integrals are complex)",
                                    -1);
            return ST_NO_CONVERGENCE;
        }
    }
    // The nargin inputs lie beneath the nout results and are dropped so that the results take
    // their place.
    stack_drop_below(ctx, nout, nargin);
    return 0;
}

int builtin_ellip_incomplete(EngineContext* ctx, int, int, uintptr_t selector) {
    Operands o;
    if (int st = read_operands(ctx, 2, &o)) return st;
    double* out = nullptr;
    if (int st = push_result_arrays(ctx, 1, o, &out)) return st;
    const bool second = selector == 'e';
    for (int64_t k = 0; k < o.count; ++k) {
        // phi lies at position 1 and m at position 0; selector 'e' picks E(phi, m), any other
        // selector F.
        const double phi = o.at(1, k), m = o.at(0, k);
        if (!(second ? elliptic_e(phi, m, &out[k]) : elliptic_f(phi, m, &out[k]))) {
            pop_top(ctx);
            return ST_NO_CONVERGENCE;
        }
    }
    stack_drop_below(ctx, 1, 2);
    return 0;
}

int builtin_ellip_jacobi(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    Operands o;
    if (int st = read_operands(ctx, nargin, &o)) return st;
    double tol = kDefaultTol;
    if (nargin == 3) {
        if (int st = read_tol(o, 0, &tol)) return st;
    }
    const int base = nargin - 2; // u at base + 1, m at base
    const bool amplitude = selector == 'a';
    // ellipam gives one output; ellipj gives sn, then cn and dn as far as requested, so nargout 0
    // or 1 gives sn alone.
    const int nout = amplitude ? 1 : (nargout >= 3 ? 3 : nargout == 2 ? 2 : 1);
    double* out[3] = {nullptr, nullptr, nullptr};
    if (int st = push_result_arrays(ctx, nout, o, out)) return st;
    for (int64_t k = 0; k < o.count; ++k) {
        const double u = o.at(base + 1, k), m = o.at(base, k);
        double* am = amplitude ? &out[0][k] : nullptr;
        double* sn = amplitude ? nullptr : &out[0][k];
        double* cn = nout >= 2 ? &out[1][k] : nullptr;
        double* dn = nout >= 3 ? &out[2][k] : nullptr;
        if (!jacobi_elliptic(am, sn, cn, dn, u, m, tol)) {
            stack_drop_below(ctx, 0, nout);
            return ST_NO_CONVERGENCE;
        }
    }
    stack_drop_below(ctx, nout, nargin);
    return 0;
}
