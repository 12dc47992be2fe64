// The diagonal, the series and Parlett's recurrence for sqrtm and logm
// (numlib/linalg/matfun_series.h).
#include "numlib/linalg/matfun_series.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/confluent.h"
#include "engine/kernels/schur.h"

using kern::Cx;

namespace {

// The principal square root, its modulus formed without overflow.
Cx principal_sqrt(Cx z) {
    // The modulus r is big * sqrt(1 + (small/big)^2), which stays finite when x^2 + y^2 would
    // overflow; for z = 3 + 4i, r = 4 * 1.25 = 5, w = sqrt(4) = 2 and the result is 2 + i.
    const double x = z.re, y = z.im;
    // Zero returns at once, before big, w or v could be zero and be divided by.
    if (x == 0 && y == 0) return {0, 0};
    const double big = std::max(std::fabs(x), std::fabs(y));
    const double small = std::min(std::fabs(x), std::fabs(y));
    const double r = big * std::sqrt(1 + (small / big) * (small / big));
    // When x > 0, r + x has no cancellation and the imaginary part follows from it; otherwise r -
    // x is the one without cancellation.
    if (x > 0) {
        const double w = std::sqrt((r + x) / 2);
        return {w, y / (2 * w)};
    }
    double v = std::sqrt((r - x) / 2);
    // The imaginary part takes y's sign, and stays positive for y = 0, so z = -4 gives v = 2 and
    // the result 0 + 2i.
    if (y < 0) v = -v;
    return {y / (2 * v), v};
}

Cx principal_log(Cx z) {
    // atan2 puts the imaginary part in (-pi, pi], the principal branch.
    return {std::log(std::hypot(z.re, z.im)), std::atan2(z.im, z.re)};
}

// z^-j for j >= 1.
Cx inverse_power(Cx z, ptrdiff_t j) {
    // There are j multiplications by 1/z, so j = 2 gives p * p, and j < 1 would give 1.
    Cx p = kern::reciprocal(z), r{1, 0};
    for (ptrdiff_t i = 0; i < j; ++i)
        r = r * p;
    return r;
}

// Taylor coefficients at lambda: of sqrt, C(1/2, j) sqrt(lambda) lambda^-j;
// of log, (-1)^(j+1) / (j lambda^j). Neither has a series at 0.
bool sqrt_coefficient(Cx lambda, ptrdiff_t j, const void*, Cx* out) {
    if (kern::is_zero(lambda)) return false;
    // C(1/2, j) comes from C(1/2, i + 1) = C(1/2, i) (1/2 - i) / (i + 1), starting at C(1/2, 1) =
    // 1/2; for j = 2 it is 0.5 * (-0.5) / 2 = -1/8, so the coefficient is -sqrt(lambda) / (8
    // lambda^2).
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

// A function known only by its values.
bool no_coefficient(Cx, ptrdiff_t, const void*, Cx*) {
    // With this coefficient the series is never available, so confluent_entries fails wherever it
    // needs the series.
    return false;
}

// Of exp: e^lambda / j!.
bool exp_coefficient(Cx lambda, ptrdiff_t j, const void*, Cx* out) {
    std::complex<double> v = std::exp(std::complex<double>(lambda.re, lambda.im));
    // The loop divides by 2 through j, giving j!; j = 3 gives e^lambda / 6.
    for (ptrdiff_t i = 2; i <= j; ++i)
        v /= double(i);
    *out = {v.real(), v.imag()};
    return true;
}

// The derivatives of sin, cos, sinh and cosh repeat with period 4 (2 for
// the hyperbolic ones): f^(j) = sign * g with g one of the pair.
template <bool hyperbolic, bool cosine>
bool trig_coefficient(Cx lambda, ptrdiff_t j, const void*, Cx* out) {
    const std::complex<double> z(lambda.re, lambda.im);
    const bool odd = j % 2 == 1;
    std::complex<double> v;
    if (hyperbolic) {
        // odd != cosine picks cosh for odd derivatives of sinh and sinh for odd derivatives of
        // cosh, with no sign change.
        v = odd != cosine ? std::cosh(z) : std::sinh(z);
    } else {
        v = odd != cosine ? std::cos(z) : std::sin(z);
        // sin: sin, cos, -sin, -cos; cos: cos, -sin, -cos, sin.
        const ptrdiff_t phase = (j + (cosine ? 1 : 0)) % 4;
        if (phase >= 2) v = -v;
    }
    for (ptrdiff_t i = 2; i <= j; ++i)
        v /= double(i);
    *out = {v.real(), v.imag()};
    return true;
}

} // namespace

namespace linalg {

bool funm_confluent(const char* name, int32_t length, const double* t_re, const double* t_im,
                    int64_t n, double* f_re, double* f_im) {
    struct Named {
        const char* name;
        kern::TaylorCoefficient coefficient;
    };
    static const Named kNamed[] = {
        {"exp", exp_coefficient},
        {"sin", trig_coefficient<false, false>},
        {"cos", trig_coefficient<false, true>},
        {"sinh", trig_coefficient<true, false>},
        {"cosh", trig_coefficient<true, true>},
        {"log", log_coefficient},
        {"sqrt", sqrt_coefficient},
    };
    kern::TaylorCoefficient coefficient = no_coefficient;
    for (const Named& f : kNamed)
        if (name && int32_t(std::strlen(f.name)) == length &&
            std::memcmp(f.name, name, length) == 0)
            coefficient = f.coefficient;
    // The null context goes to the coefficient functions, and every one of them ignores it.
    return kern::confluent_entries({t_re, t_im}, {f_re, f_im}, n, coefficient, nullptr);
}

void sqrt_log_diagonal(uintptr_t selector, const double* t_re, const double* t_im, int64_t n,
                       double* f_re, double* f_im) {
    // The whole of F is cleared, so the strict lower triangle ends zero, and the entries above the
    // diagonal start at zero for the later steps.
    std::fill(f_re, f_re + n * n, 0.0);
    std::fill(f_im, f_im + n * n, 0.0);
    for (int64_t k = 0; k < n; ++k) {
        const Cx z{t_re[k * n + k], t_im[k * n + k]};
        // Selector 's' picks the square root; any other selector picks the logarithm.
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
    // The diagonal must come first, because the series entries and the recurrence read F's
    // diagonal. When the series step fails, *least is left unset.
    sqrt_log_diagonal(selector, t_re, t_im, n, f_re, f_im);
    if (!sqrt_log_confluent(selector, t_re, t_im, n, f_re, f_im)) return false;
    *least = kern::parlett_recurrence({t_re, t_im}, n, {f_re, f_im});
    return true;
}

} // namespace linalg
