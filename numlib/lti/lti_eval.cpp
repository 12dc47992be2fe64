// Evaluation of LTI models: transfer functions and state-space models at a
// complex point, and plot ranges from the poles.
#include "numlib/lti/lti_eval.h"

#include <algorithm>
#include <cmath>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/eig.h"
#include "engine/kernels/lu.h"
#include "engine/kernels/roots.h"
#include "engine/kernels/svd.h"

namespace {

// The poles of a model, as the root kernels leave them.
struct Poles {
    const double* re;
    const double* im;
    ptrdiff_t count; // -1 when the iteration failed
};

Poles tf_poles(const double* den, ptrdiff_t d, double* scratch) {
    double* c = scratch;
    double* re = c + d + 1;
    double* im = re + d;
    std::copy(den, den + d + 1, c);
    // The iteration gives up near a root of high multiplicity, where the
    // eigenvalues of the balanced companion matrix still find the poles.
    if (!kern::poly_roots_iter(c, d, {re, im}, nullptr) &&
        !kern::poly_roots_companion(den, d, {re, im}, im + d, nullptr))
        return {re, im, -1};
    return {re, im, d};
}

Poles ss_poles(const double* a, ptrdiff_t n, double* scratch) {
    double* h = scratch;
    double* re = h + n * n;
    double* im = re + n;
    std::copy(a, a + n * n, h);
    kern::hessenberg_elim(h, n, kern::ints_in(im + n));
    if (!kern::hessenberg_qr_eig(h, n, re, im)) return {re, im, -1};
    return {re, im, n};
}

void freq_range(const Poles& poles, bool log_axis, double* lo, double* hi) {
    *lo = 1;
    *hi = 10;
    if (poles.count < 0) return;
    if (poles.count > 0) {
        // Magnitudes rather than their squares, which overflow beyond 1e154.
        double smallest = 1e15, largest = 0;
        for (ptrdiff_t k = 0; k < poles.count; ++k) {
            const double m = std::hypot(poles.re[k], poles.im[k]);
            smallest = std::min(smallest, m);
            largest = std::max(largest, m);
        }
        if (largest == 0) {
            *hi = 10;
            *lo = 0;
        } else if (poles.count > 6 && largest > 1e6) {
            *lo = 0;
            *hi = 1e6;
        } else {
            // A pole near the largest double keeps a finite upper end.
            *lo = smallest / 10;
            *hi = std::min(largest * 10, 0x1.fffffffffffffp+1023);
        }
    }
    // A lower end of 0 gives an infinite ratio.
    const double ratio = std::fabs(*hi / *lo);
    if (log_axis) {
        if (ratio > 1e4) *lo = *hi / 1e4;
    } else if (ratio > 10) {
        *lo = 0;
    }
}

// The sum of 10/|p| over poles away from the origin, capped at 1e6; a
// discrete pole z counts with |ln z| / t.
double time_span(const Poles& poles, double t, bool discrete) {
    if (poles.count <= 0) return 10;
    double span = 0;
    for (ptrdiff_t k = 0; k < poles.count; ++k) {
        const double x = poles.re[k], y = poles.im[k];
        double m2 = x * x + y * y;
        if (discrete) {
            const double arg = std::atan2(y, x), logmod = 0.5 * std::log(m2);
            m2 = (arg * arg + logmod * logmod) / (t * t);
        }
        if (m2 > 1e-12) span += 10 / std::sqrt(m2);
    }
    return std::min(span, 1e6);
}

// X := C (sI - A)^-1 as a p-by-n block (real parts, then imaginary parts);
// the scratch holds M = sI - A, then X, then the pivots.
double* solve_resolvent(const double* a, const double* c, ptrdiff_t n, ptrdiff_t p, double s_re,
                        double s_im, double* scratch) {
    double* m = scratch;
    double* x = m + 2 * n * n;
    int32_t* perm = kern::ints_in(x + 2 * p * n);
    for (ptrdiff_t k = 0; k < n * n; ++k) {
        m[k] = -a[k];
        m[n * n + k] = 0;
    }
    for (ptrdiff_t k = 0; k < n; ++k) {
        m[k * n + k] += s_re;
        m[n * n + k * n + k] = s_im;
    }
    std::copy(c, c + p * n, x);
    std::fill(x + p * n, x + 2 * p * n, 0.0);
    kern::gauss_solve_right_complex({m, n * n}, {x, p * n}, n, p, perm);
    return x;
}

} // namespace

void tf_eval_complex(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double s_re,
                     double s_im, double* re, double* im) {
    const kern::Cx s{s_re, s_im};
    kern::Cx nv{0, 0}, dv{0, 0};
    for (ptrdiff_t k = 0; k <= a; ++k)
        nv = nv * s + kern::Cx{num[k], 0};
    for (ptrdiff_t k = 0; k <= n; ++k)
        dv = dv * s + kern::Cx{den[k], 0};
    const kern::Cx q = kern::smith_quotient(nv, dv);
    *re = q.re;
    *im = q.im;
}

namespace {

// c's largest magnitude as a power of two (0 for a zero polynomial).
int scale_exponent(const double* c, ptrdiff_t d) {
    double big = 0;
    for (ptrdiff_t k = 0; k <= d; ++k)
        big = std::max(big, std::fabs(c[k]));
    return big > 0 && std::isfinite(big) ? std::ilogb(big) : 0;
}

// The polynomial scaled by 2^-e at x, from the highest power (reversed:
// from the lowest, the polynomial in 1/x times x^-d).
kern::Cx horner_scaled(const double* c, ptrdiff_t d, int e, kern::Cx x, bool reversed) {
    kern::Cx v{0, 0};
    for (ptrdiff_t k = 0; k <= d; ++k)
        v = v * x + kern::Cx{std::ldexp(c[reversed ? d - k : k], -e), 0};
    return v;
}

// q times x, with the binary exponent kept apart in *e so that repeated
// products neither overflow nor underflow.
void times_scaled(kern::Cx* q, kern::Cx x, int* e) {
    *q = *q * x;
    const double big = std::max(std::fabs(q->re), std::fabs(q->im));
    if (big > 0 && std::isfinite(big)) {
        const int k = std::ilogb(big);
        *q = {std::ldexp(q->re, -k), std::ldexp(q->im, -k)};
        *e += k;
    }
}

} // namespace

void tf_response(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double s_re,
                 double s_im, double* re, double* im) {
    const int en = scale_exponent(num, a), ed = scale_exponent(den, n);
    const kern::Cx s{s_re, s_im};
    const bool reversed = !(kern::modulus(s_re, s_im) <= 1);
    // N(s)/D(s) = s^(a - n) N~(1/s)/D~(1/s) where |s| > 1.
    const kern::Cx x = reversed ? kern::smith_quotient({1, 0}, s) : s;
    kern::Cx q = kern::smith_quotient(horner_scaled(num, a, en, x, reversed),
                                      horner_scaled(den, n, ed, x, reversed));
    int e = en - ed;
    if (reversed) {
        for (ptrdiff_t k = a; k < n; ++k)
            times_scaled(&q, x, &e);
        for (ptrdiff_t k = n; k < a; ++k)
            times_scaled(&q, s, &e);
    }
    *re = std::ldexp(q.re, e);
    *im = std::ldexp(q.im, e);
}

void lti_freq_range_tf(const double* den, ptrdiff_t d, bool log_axis, double* lo, double* hi,
                       double* scratch) {
    freq_range(d > 0 ? tf_poles(den, d, scratch) : Poles{nullptr, nullptr, 0}, log_axis, lo, hi);
}

void lti_freq_range_ss(const double* a, ptrdiff_t n, bool log_axis, double* lo, double* hi,
                       double* scratch) {
    freq_range(n > 0 ? ss_poles(a, n, scratch) : Poles{nullptr, nullptr, 0}, log_axis, lo, hi);
}

double lti_time_span_tf(const double* den, ptrdiff_t d, double* scratch) {
    return d > 0 ? time_span(tf_poles(den, d, scratch), 1, false) : 10;
}

double lti_time_span_dtf(const double* den, ptrdiff_t d, double t, double* scratch) {
    return d > 0 ? time_span(tf_poles(den, d, scratch), t, true) : 10;
}

double lti_time_span_ss(const double* a, ptrdiff_t n, double* scratch) {
    return n > 0 ? time_span(ss_poles(a, n, scratch), 1, false) : 10;
}

double lti_time_span_dss(const double* a, ptrdiff_t n, double t, double* scratch) {
    return n > 0 ? time_span(ss_poles(a, n, scratch), t, true) : 10;
}

void lti_freq_response_ss(const double* a, const double* b, const double* c, const double* d,
                          ptrdiff_t p, ptrdiff_t n, double s_re, double s_im, double* y_re,
                          double* y_im, double* scratch) {
    const double* x = solve_resolvent(a, c, n, p, s_re, s_im, scratch);
    for (ptrdiff_t j = 0; j < p; ++j) {
        double re = d ? d[j] : 0.0, im = 0;
        for (ptrdiff_t k = 0; k < n; ++k) {
            re += x[j * n + k] * b[k];
            im += x[p * n + j * n + k] * b[k];
        }
        y_re[j] = re;
        y_im[j] = im;
    }
}

ptrdiff_t lti_freq_response_sv_scratch(ptrdiff_t n, ptrdiff_t p, ptrdiff_t m) {
    return lti_freq_response_ss_scratch(n, p) + 2 * p * m + kern::svd_complex_values_scratch(p, m);
}

bool lti_freq_response_sv(const double* a, const double* b, const double* c, const double* d,
                          ptrdiff_t n, ptrdiff_t p, ptrdiff_t m, double s_re, double s_im,
                          double* sv, double* scratch) {
    const double* x = solve_resolvent(a, c, n, p, s_re, s_im, scratch);
    double* g = scratch + lti_freq_response_ss_scratch(n, p);
    double* svd_scratch = g + 2 * p * m;
    for (ptrdiff_t j = 0; j < p; ++j) {
        for (ptrdiff_t i = 0; i < m; ++i) {
            double re = d ? d[j * m + i] : 0.0, im = 0;
            for (ptrdiff_t k = 0; k < n; ++k) {
                re += x[j * n + k] * b[k * m + i];
                im += x[p * n + j * n + k] * b[k * m + i];
            }
            g[j * m + i] = re;
            g[p * m + j * m + i] = im;
        }
    }
    return kern::svd_complex_values({g, g + p * m}, p, m, sv, svd_scratch);
}
