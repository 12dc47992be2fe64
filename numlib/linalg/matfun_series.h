// The square root and the logarithm of an upper triangular matrix, shared
// by the main table's sqrtm and logm and by the lapack group's: f on the
// diagonal, f's Taylor series between equal diagonal entries, and
// Parlett's recurrence for the other entries.
#pragma once

#include <cstdint>

namespace linalg {

// F = f(T) for the upper triangular n-by-n T, both row-major and split
// complex, f the principal square root (selector 's') or logarithm ('l').
// F is overwritten; its strict lower triangle ends zero. *least receives
// the least of |T00|^2 and the squared moduli of the differences of T's
// diagonal divided by. False (9 to the caller) when equal diagonal
// entries are coupled in a way f's series cannot compute.
[[nodiscard]] bool triangular_sqrt_log(uintptr_t selector, const double* t_re, const double* t_im,
                                       int64_t n, double* f_re, double* f_im, double* least);

// The diagonal alone: F(k, k) = f(T(k, k)), the rest of F zero.
void sqrt_log_diagonal(uintptr_t selector, const double* t_re, const double* t_im, int64_t n,
                       double* f_re, double* f_im);

// The entries between equal diagonal entries of T from f's series, F
// holding the diagonal and zeros above it; false as above.
[[nodiscard]] bool sqrt_log_confluent(uintptr_t selector, const double* t_re, const double* t_im,
                                      int64_t n, double* f_re, double* f_im);

// The same for funm: from the series of the elementary function `name`
// names (exp, sin, cos, sinh, cosh, log, sqrt); with another name, or
// none (null), f's series is not known and coupled equal entries give
// false.
[[nodiscard]] bool funm_confluent(const char* name, int32_t length, const double* t_re,
                                  const double* t_im, int64_t n, double* f_re, double* f_im);

} // namespace linalg
