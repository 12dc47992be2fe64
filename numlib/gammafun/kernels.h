// Scalar kernels of the gamma, beta and error-function families, in double
// precision. None allocates; the iterative ones take at most a number of
// terms that grows with the square root of their parameters. Kernels that
// can give up return false and leave their result unset.
#pragma once

// ln Gamma(x): Lanczos with six terms, about 1e-10 absolute.
double log_gamma(double x);
// ln |Gamma(x)| to about 1e-15 relative, from Gamma below 12 and from
// Stirling's series above; the densities rest on it.
double precise_log_gamma(double x);
// Gamma(x), or x! with the factorial flag (NaN for a negative or
// non-integer x). Whole arguments up to 171 are running products.
double gamma_function(bool factorial, double x);
// The regularized lower incomplete gamma function P(a, x).
bool incomplete_gamma(double a, double x, double* result);
// B(a, b); NaN for a negative argument.
double beta_function(double a, double b);
// I_x(a, b); NaN for x outside [0, 1].
bool regularized_incomplete_beta(double x, double a, double b, double* result);

enum ErfMode : int { ERF_MODE = 0, ERFC_MODE = 1, ERFCX_MODE = 2 };
double erf_kernel(double x, int mode);
// The inverse of erf, and of erfc (accurate down to the smallest y).
double erf_inverse(double y);
double erfc_inverse(double y);
