// The diagonal, the series and Parlett's recurrence for sqrtm and logm
// (numlib/linalg/matfun_series.h).
#include "numlib/linalg/matfun_series.h"

#include <algorithm>
#include <cmath>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/confluent.h"
#include "engine/kernels/schur.h"

using kern::Cx;

namespace {

// The principal square root, its modulus formed without overflow.
Cx principal_sqrt(Cx z) {
    const double x = z.re, y = z.im;
    if (x == 0 && y == 0) return {0, 0};
    const double big = std::max(std::fabs(x), std::fabs(y));
    const double small = std::min(std::fabs(x), std::fabs(y));
    const double r = big * std::sqrt(1 + (small / big) * (small / big));
    if (x > 0) {
        const double w = std::sqrt((r + x) / 2);
        return {w, y / (2 * w)};
    }
    double v = std::sqrt((r - x) / 2);
    if (y < 0) v = -v;
    return {y / (2 * v), v};
}

Cx principal_log(Cx z) {
    return {std::log(std::hypot(z.re, z.im)), std::atan2(z.im, z.re)};
}

// z^-j for j >= 1.
Cx inverse_power(Cx z, ptrdiff_t j) {
    Cx p = kern::reciprocal(z), r{1, 0};
    for (ptrdiff_t i = 0; i < j; ++i)
        r = r * p;
    return r;
}

// Taylor coefficients at lambda: of sqrt, C(1/2, j) sqrt(lambda) lambda^-j;
// of log, (-1)^(j+1) / (j lambda^j). Neither has a series at 0.
bool sqrt_coefficient(Cx lambda, ptrdiff_t j, const void*, Cx* out) {
    if (kern::is_zero(lambda)) return false;
    double binomial = 0.5;
    for (ptrdiff_t i = 1; i < j; ++i)
        binomial *= (0.5 - double(i)) / double(i + 1);
    *out = binomial * (principal_sqrt(lambda) * inverse_power(lambda, j));
    return true;
}

bool log_coefficient(Cx lambda, ptrdiff_t j, const void*, Cx* out) {
    if (kern::is_zero(lambda)) return false;
    *out = ((j % 2 == 1 ? 1.0 : -1.0) / double(j)) * inverse_power(lambda, j);
    return true;
}

} // namespace

namespace linalg {

void sqrt_log_diagonal(uintptr_t selector, const double* t_re, const double* t_im, int64_t n,
                       double* f_re, double* f_im) {
    std::fill(f_re, f_re + n * n, 0.0);
    std::fill(f_im, f_im + n * n, 0.0);
    for (int64_t k = 0; k < n; ++k) {
        const Cx z{t_re[k * n + k], t_im[k * n + k]};
        const Cx v = selector == 's' ? principal_sqrt(z) : principal_log(z);
        f_re[k * n + k] = v.re;
        f_im[k * n + k] = v.im;
    }
}

bool sqrt_log_confluent(uintptr_t selector, const double* t_re, const double* t_im, int64_t n,
                        double* f_re, double* f_im) {
    const kern::TaylorCoefficient coefficient =
        selector == 's' ? sqrt_coefficient : log_coefficient;
    return kern::confluent_entries({t_re, t_im}, {f_re, f_im}, n, coefficient, nullptr);
}

bool triangular_sqrt_log(uintptr_t selector, const double* t_re, const double* t_im, int64_t n,
                         double* f_re, double* f_im, double* least) {
    sqrt_log_diagonal(selector, t_re, t_im, n, f_re, f_im);
    if (!sqrt_log_confluent(selector, t_re, t_im, n, f_re, f_im)) return false;
    *least = kern::parlett_recurrence({t_re, t_im}, n, {f_re, f_im});
    return true;
}

} // namespace linalg
