// The matrix power a ^ b where a matrix is involved: a scalar raised to a
// matrix through the exponential, a matrix raised to an integer of at most
// 1023 by repeated squaring, and every other power through the complex
// Schur form and Parlett's recurrence.
//
// Each route checks all the room it needs before it changes an operand;
// working copies and kernel scratch lie in the free data stack above the
// top, where nothing is pushed while they are in use.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/base/intops.h"
#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/corefun/arith.h"
#include "engine/corefun/matops.h"
#include "engine/kernels/complex_arith.h"
#include "engine/kernels/confluent.h"
#include "engine/kernels/expm.h"
#include "engine/kernels/kernel.h"
#include "engine/kernels/schur.h"

namespace {

using kern::Cx;

constexpr int64_t kMaxRepeatedSquaring = 1023;
constexpr int64_t kPushWords = 3;

bool is_integral(double b) {
    return std::floor(b + 0.5) == b;
}

double* free_data(EngineContext* ctx) {
    return reinterpret_cast<double*>(ctx->data_base + ctx->data_top);
}

// ---------------------------------------------------------------------------
// A scalar raised to a matrix.

// True when no imaginary part exceeds rounding against the largest modulus.
bool imaginary_negligible(const double* re, const double* im, int64_t count) {
    double largest = 0, largest_im = 0;
    for (int64_t k = 0; k < count; ++k) {
        largest = std::max(largest, kern::modulus(re[k], im[k]));
        largest_im = std::max(largest_im, std::fabs(im[k]));
    }
    return largest_im <= 10 * kern::kEps * largest;
}

// x ^ B = expm(log(x) B). A negative real x has a complex logarithm and goes
// the complex way; its result is real again when the imaginary parts are
// mere rounding.
int scalar_pow_matrix(EngineContext* ctx) {
    PlainMatrix b = plain_matrix(ctx, 0);
    if (b.rows == 0) return stack_drop_below(ctx, 1, 1);
    if (!b.square()) return ST_NON_SQUARE;
    const PlainMatrix a = plain_matrix(ctx, 1);
    const double xr = a.re[0], xi = a.im ? a.im[0] : 0.0;
    const bool negative = !a.im && !b.im && xr < 0;
    const bool complex = a.im || b.im || negative;
    const int64_t n = b.rows, nn = b.count();
    const int64_t widen = complex && !b.im ? nn : 0;
    const int64_t scratch = complex ? kern::expm_complex_scratch(n) : kern::expm_real_scratch(n);
    if (int st = stack_room(ctx, kPushWords + 1, widen + (complex ? 2 : 1) * nn + scratch))
        return st;
    if (widen) top_make_complex(ctx, nullptr);
    double *er, *ei = nullptr;
    push_matrix(ctx, int32_t(n), int32_t(n), &er, complex ? &ei : nullptr);
    b = plain_matrix(ctx, 1);
    const bool ok =
        complex ? kern::scalar_pow_matrix_complex({b.re, nn}, n, xr, xi, {er, nn}, free_data(ctx))
                : kern::scalar_pow_matrix_real(b.re, n, xr, er, free_data(ctx));
    if (!ok) return ST_NO_CONVERGENCE;
    if (negative && imaginary_negligible(er, ei, nn)) top_make_real(ctx);
    return stack_drop_below(ctx, 1, 2);
}

// ---------------------------------------------------------------------------
// A matrix raised to an integer.

void product(const PlainMatrix& like, const double* x, const double* y, double* out) {
    const int64_t n = like.rows, nn = like.count();
    if (like.im)
        matrix_product_complex(x, x + nn, y, y + nn, out, out + nn, n, n, n);
    else
        matrix_product_real(x, y, out, n, n, n);
}

// The power p >= 2 of the square matrix on top, in its own storage: left to
// right over the bits of p, a square for each bit below the highest and a
// product with the matrix for each bit set.
void repeated_squaring(EngineContext* ctx, int64_t p) {
    const PlainMatrix a = plain_matrix(ctx, 0);
    const int64_t units = a.im ? 2 * a.count() : a.count();
    double* w = free_data(ctx);
    double* t = w + units;
    std::memcpy(w, a.re, size_t(units) * 8);
    int high = 0;
    while ((p >> (high + 1)) != 0)
        ++high;
    for (int bit = high - 1; bit >= 0; --bit) {
        product(a, w, w, t);
        if ((p >> bit) & 1)
            product(a, t, a.re, w);
        else
            std::swap(w, t);
    }
    std::memcpy(a.re, w, size_t(units) * 8);
}

int integer_power(EngineContext* ctx, int64_t p) {
    const PlainMatrix a = plain_matrix(ctx, 1);
    if (a.rows == 0) {
        pop_top(ctx);
        return 0;
    }
    if (!a.square()) return ST_NON_SQUARE;
    const int64_t n = a.rows, units = a.im ? 2 * a.count() : a.count();
    if (p == 0) {
        // The identity is real, also for a complex a; it fits where a was.
        stack_drop_below(ctx, 0, 2);
        double* re;
        if (int st = push_matrix(ctx, int32_t(n), int32_t(n), &re, nullptr)) return st;
        set_identity(re, n);
        return 0;
    }
    // core_inv pushes an identity with its index array above it; the
    // squaring takes two working copies.
    const int64_t words = p < 0 ? kPushWords + n + 1 : 0;
    const int64_t copies = std::abs(p) > 1 ? 2 * units : 0;
    if (int st = stack_room(ctx, words, std::max(copies, p < 0 ? units : 0))) return st;
    pop_top(ctx);
    if (p < 0) {
        if (int st = core_inv(ctx)) return st;
        p = -p;
    }
    if (p > 1) repeated_squaring(ctx, p);
    return 0;
}

// ---------------------------------------------------------------------------
// Every other power: F = U f(T) U^H from the complex Schur form A = U T U^H,
// with f(T)kk = Tkk ^ b and Parlett's recurrence above the diagonal.

Cx power_of(Cx z, Cx b) {
    Cx r;
    complex_power(z.re, z.im, b.re, b.im, &r.re, &r.im);
    return r;
}

// The Taylor coefficient C(b, j) lambda^(b - j) of z^b at lambda for the
// runs of equal eigenvalues. A nilpotent part with lambda = 0 has no power
// unless b is a whole number.
bool power_coefficient(Cx lambda, ptrdiff_t j, const void* data, Cx* out) {
    const Cx b = *static_cast<const Cx*>(data);
    const bool whole = b.im == 0 && b.re >= 0 && is_integral(b.re);
    if (kern::is_zero(lambda) && !whole) return false;
    Cx coef = b;
    for (ptrdiff_t i = 1; i < j; ++i)
        coef = (1.0 / double(i + 1)) * (coef * Cx{b.re - double(i), b.im});
    *out = coef * power_of(lambda, {b.re - double(j), b.im});
    return true;
}

int schur_power(EngineContext* ctx) {
    if (!plain_matrix(ctx, 0).scalar()) return ST_INCOMPATIBLE_SIZE;
    const PlainMatrix a = plain_matrix(ctx, 1);
    if (!a.square()) return ST_NON_SQUARE;
    const int64_t n = a.rows, nn = a.count();
    if (n == 0) {
        pop_top(ctx);
        return 0;
    }
    // a widened, U and F pushed, the Schur kernel's scratch above them.
    const int64_t units = (a.im ? 0 : nn) + 4 * nn + kern::schur_complex_scratch(n);
    if (int st = stack_room(ctx, 2 * kPushWords + 1, units)) return st;
    Cx b;
    pop_complex_scalar(ctx, &b.re, &b.im);
    top_make_complex(ctx, nullptr);
    double *u_re, *u_im;
    push_matrix(ctx, int32_t(n), int32_t(n), &u_re, &u_im);
    push_zeros(ctx, true, int32_t(n), int32_t(n));
    const PlainMatrix tm = plain_matrix(ctx, 2), um = plain_matrix(ctx, 1),
                      fm = plain_matrix(ctx, 0);
    const kern::SplitComplex t{tm.re, tm.im}, f{fm.re, fm.im};
    if (!kern::schur_complex(t, n, {um.re, um.im}, free_data(ctx))) return ST_NO_CONVERGENCE;
    for (int64_t k = 0; k < n; ++k)
        kern::store(f, k * n + k, power_of(kern::load(t, k * n + k), b));
    if (!kern::confluent_entries({t.re, t.im}, f, n, power_coefficient, &b))
        return ST_NO_CONVERGENCE;
    bool complex = true;
    kern::triangular_matrix_function(t, {um.re, um.im}, n, f, &complex, nullptr);
    if (!complex) top_make_real(ctx);
    return stack_drop_below(ctx, 1, 2);
}

} // namespace

int mpower_matrices(EngineContext* ctx) {
    if (plain_matrix(ctx, 1).scalar()) return scalar_pow_matrix(ctx);
    const PlainMatrix b = plain_matrix(ctx, 0);
    int64_t p;
    if (b.scalar() && !b.im && is_integral(b.re[0]) && std::fabs(b.re[0]) <= kMaxRepeatedSquaring &&
        double_to_i64(b.re[0], &p)) {
        return integer_power(ctx, p);
    }
    return schur_power(ctx);
}
