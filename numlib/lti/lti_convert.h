// Conversions of LTI models between transfer functions, state space and
// zeros, poles and gain, and between continuous and discrete time.
//
// Conventions of lti_eval.h: polynomials from the highest power down, A, B,
// C, D row by row. Every kernel works on caller-given arrays and scratch
// sized by its *_scratch function (doubles, counted in 64 bits by the
// callers) and leaves its inputs as they were. A kernel that returns false
// met an eigenvalue or root iteration that did not converge, unless it says
// otherwise; a zero leading coefficient or a singular system is not
// detected and shows as non-finite results.
#pragma once

#include <cstddef>
#include <cstdint>

// Doubles of scratch ss_to_tf needs for n states.
int64_t ss_to_tf_scratch(int64_t n);

// den (n + 1, monic) := det(zI - A); with num, row j (row stride n + 1 with
// d, n without) := the numerator of output j for input i: b is column i of
// B and d of D (row stride m), d null when D is absent.
bool ss_to_tf(const double* a, const double* b, const double* c, const double* d, ptrdiff_t i,
              ptrdiff_t n, ptrdiff_t m, ptrdiff_t p, double* den, double* num, double* scratch);

// The controllable companion form of num (p rows of degree a <= n, row
// stride a + 1) over den (degree n): A (n by n); b (n), c (p by n) and d
// (p) when given.
void tf_to_ss(const double* den, ptrdiff_t n, const double* num, ptrdiff_t a, ptrdiff_t p,
              double* a_out, double* b, double* c, double* d);

// Doubles of scratch zp_to_ss needs.
int64_t zp_to_ss_scratch(int64_t nz, int64_t np);

// A cascade of real first- and second-order sections with the zeros z
// (nz values; z_im null when real), the poles p (np values) and the gain k:
// A (np by np), b (np), c (np), *d. False when the zeros or the poles do not
// pair into real polynomials.
bool zp_to_ss(const double* z_re, const double* z_im, ptrdiff_t nz, const double* p_re,
              const double* p_im, ptrdiff_t np, double k, double* a, double* b, double* c,
              double* d, double* scratch);

// Numerator columns of the discrete transfer function for a numerator of
// degree a over a denominator of degree n, by method letter.
ptrdiff_t c2d_numerator_columns(char method, ptrdiff_t a, ptrdiff_t n);

// Doubles of scratch the transfer-function conversions need, by method
// letter ('z', 'f', 't' and 'm' of c2dm, 'T' for the inverse Tustin).
int64_t tf_c2d_scratch(char method, int64_t a, int64_t n);

// Zero-order hold of the transfer function through its state-space form:
// dend (n + 1, monic) and, when given, numd (c2d_numerator_columns('z', a,
// n) values), the numerator from the held model without subtracting
// characteristic polynomials.
bool tf_c2d_zoh(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double t,
                double* numd, double* dend, double* scratch);

// N' = (dz + e)^n N((bz + c)/(dz + e)) and the same for D, both n + 1
// coefficients, for a <= n; either output may be null. work holds n + 1
// doubles and may be den itself: each coefficient is read before its place
// is written.
void tf_bilinear_subst(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double b,
                       double c, double d, double e, double* num_out, double* den_out,
                       double* work);

int64_t ss_c2d_zoh_scratch(int64_t n, int64_t m);
// Ad (n by n), Bd (n by m) of exp([A T, B T; 0, 0]).
bool ss_c2d_zoh(const double* a, const double* b, double t, ptrdiff_t m, ptrdiff_t n, double* ad,
                double* bd, double* scratch);

int64_t ss_c2d_foh_scratch(int64_t n, int64_t m);
// First-order hold: Ad, Bd (n by m), Dd (p by m); with x0 and u0 given, x0
// becomes x0 - Gamma2 u0.
bool ss_c2d_foh(const double* a, const double* b, const double* c, const double* d, ptrdiff_t p,
                double t, ptrdiff_t m, ptrdiff_t n, double* ad, double* bd, double* dd, double* x0,
                const double* u0, double* scratch);

// First-order hold of a transfer function through its state-space form:
// dend (n + 1, monic), numd (n + 1) when given.
bool tf_c2d_via_ss(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double t,
                   double* numd, double* dend, double* scratch);

// Doubles of scratch poly_map_roots_exp needs for degree n and k extra roots.
int64_t poly_map_roots_exp_scratch(int64_t n, int64_t k);

// out (n + k + 1, monic) := the polynomial whose roots are e^(rT) for each
// root r of c (degree n), and k roots at -1.
bool poly_map_roots_exp(const double* c, ptrdiff_t n, ptrdiff_t k, double t, double* out,
                        double* scratch);

// Matched pole-zero mapping: dend (n + 1, monic), numd when given
// (c2d_numerator_columns('m', a, n) values), scaled so that the responses
// agree at low frequency: the gains at s = 0 and z = 1, or where a pole or
// a zero lies at s = 0, the asymptotes there (s against (z - 1)/T).
bool tf_c2d_matched(const double* num, ptrdiff_t a, const double* den, ptrdiff_t n, double t,
                    double* numd, double* dend, double* scratch);

// Tustin's transformation of the n-state model and its inverse, written to
// the four output arrays (Ad n by n, Bd n by m, Cd p by n, Dd p by m).
int64_t ss_tustin_scratch(int64_t n);
void ss_c2d_tustin(const double* a, const double* b, const double* c, const double* d, ptrdiff_t n,
                   ptrdiff_t m, ptrdiff_t p, double t, bool inverse, double* ad, double* bd,
                   double* cd, double* dd, double* scratch);
