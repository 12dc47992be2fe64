// Evaluation of linear time-invariant models for the response plots and the
// margin builtins: a transfer function at a complex point, a state-space
// model at a complex point, and the default frequency range and time span
// of a plot from the model's poles.
//
// Polynomials run from the highest power down; A, B, C, D are stored row by
// row. Every routine works on the caller's arrays and scratch, which it
// never writes outside; the inputs are copied into the scratch where a
// kernel works in place, so the caller's arrays stay as they were. Nothing
// here allocates or fails with a status.
#pragma once

#include <cstddef>

#include "engine/kernels/kernel.h"

// N(s)/D(s) for num of degree a and den of degree n at s = s_re + i s_im.
// A denominator that is exactly zero gives an infinite (or NaN) real part
// and 0 for a real numerator value, NaN in both parts otherwise.
void tf_eval_complex(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double s_re,
                     double s_im, double* re, double* im);

// The same quotient as the plots evaluate it, for coefficients of any size
// and any |s|: each polynomial is scaled by a power of two and, where |s| >
// 1, evaluated in 1/s, so that no partial sum overflows; the result is the
// true value wherever that is a double. s_im may be infinite (the limit at
// s -> j infinity).
void tf_response(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double s_re,
                 double s_im, double* re, double* im);

// The leading zero coefficients of a polynomial of count coefficients, at
// most count - 1: a zero polynomial keeps its last one.
inline ptrdiff_t poly_leading_zeros(const double* c, ptrdiff_t count) {
    ptrdiff_t k = 0;
    while (k + 1 < count && c[k] == 0)
        ++k;
    return k;
}

// A sampling period that the discrete models accept: finite and above 0;
// every one of them refuses another with this error.
inline bool sampling_period_valid(double t) {
    return t > 0 && t <= 0x1.fffffffffffffp+1023;
}
inline constexpr char kBadPeriodId[] = "OZM:outOfRangeArg";
inline constexpr char kBadPeriodMessage[] = "Sampling period not finite and positive";

// Doubles of scratch the routines below take from the caller.
inline ptrdiff_t lti_tf_scratch(ptrdiff_t degree) {
    return 3 * degree + 1 + degree * (degree + 2);
}
inline ptrdiff_t lti_ss_scratch(ptrdiff_t n) {
    return n * (n + 3);
}

// The default frequency range [*lo, *hi] of a plot of the transfer function
// with the denominator den (degree d) or of the model with the n-by-n A.
void lti_freq_range_tf(const double* den, ptrdiff_t d, bool log_axis, double* lo, double* hi,
                       double* scratch);
void lti_freq_range_ss(const double* a, ptrdiff_t n, bool log_axis, double* lo, double* hi,
                       double* scratch);

// The default final time of a step or impulse response: continuous models,
// and discrete ones with the sampling period t. Poles at or next to the
// origin add nothing, so the span may be 0.
double lti_time_span_tf(const double* den, ptrdiff_t d, double* scratch);
double lti_time_span_dtf(const double* den, ptrdiff_t d, double t, double* scratch);
double lti_time_span_ss(const double* a, ptrdiff_t n, double* scratch);
double lti_time_span_dss(const double* a, ptrdiff_t n, double t, double* scratch);

inline ptrdiff_t lti_freq_response_ss_scratch(ptrdiff_t n, ptrdiff_t p) {
    return 2 * n * n + 2 * p * n + kern::doubles_for_ints(n);
}

// y = C (sI - A)^-1 b + d for one input: b holds n values, d p values or
// null; y_re and y_im get p values.
void lti_freq_response_ss(const double* a, const double* b, const double* c, const double* d,
                          ptrdiff_t p, ptrdiff_t n, double s_re, double s_im, double* y_re,
                          double* y_im, double* scratch);

ptrdiff_t lti_freq_response_sv_scratch(ptrdiff_t n, ptrdiff_t p, ptrdiff_t m);

// The singular values of G(s) = C (sI - A)^-1 B + D (D p-by-m or null),
// largest first: sv gets m values, of which min(p, m) can be non-zero.
// False when the singular-value iteration did not converge.
bool lti_freq_response_sv(const double* a, const double* b, const double* c, const double* d,
                          ptrdiff_t n, ptrdiff_t p, ptrdiff_t m, double s_re, double s_im,
                          double* sv, double* scratch);
