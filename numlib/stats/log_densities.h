// The logarithms that the densities and the inverse distributions' Newton
// steps are built from, so that gamma functions and powers of large
// parameters never overflow or underflow on their own.
#pragma once

#include <cmath>

#include "numlib/gammafun/kernels.h"

// c ln y and c ln(1 + y), 0 when c is 0: a power with exponent 0 is 1, also
// where its base is 0.
inline double xlogy(double c, double y) {
    return c == 0 && !std::isnan(y) ? 0 : c * std::log(y);
}
inline double xlog1py(double c, double y) {
    return c == 0 && !std::isnan(y) ? 0 : c * std::log1p(y);
}

inline double log_beta(double a, double b) {
    return precise_log_gamma(a) + precise_log_gamma(b) - precise_log_gamma(a + b);
}

// ln of the density of the gamma distribution of shape a and scale 1 at z,
// and of the beta distribution at x, given ln Gamma(a) and ln B(a, b).
inline double log_gamma_density(double z, double a, double ln_gamma) {
    return xlogy(a - 1, z) - z - ln_gamma;
}
inline double log_beta_density(double x, double a, double b, double ln_beta) {
    return xlogy(a - 1, x) + xlog1py(b - 1, -x) - ln_beta;
}
