// Conversions between the engine's storage and LAPACK's. The engine keeps
// an m-by-n matrix row by row, element (i, j) at i*n + j, the imaginary
// parts in a second block of the same order; LAPACK keeps it column by
// column with a leading dimension ld >= rows, element (i, j) at i + ld*j,
// complex values interleaved (real, imaginary). Row-major storage of A is
// column-major storage of A's transpose, so the copy_* routines hand LAPACK
// the transpose without reordering.
//
// Plain loops over caller-given arrays: none allocates or fails. m and n
// count the rows and columns of the engine-side matrix unless said
// otherwise; the routines without _ld use the LAPACK-side row count as ld.
#pragma once

#include <cstdint>

namespace lapack {

// Engine m-by-n to column-major m-by-n: a[i + ld*j] = re[i*n + j].
void transpose_to_lapack(int64_t m, int64_t n, const double* re, double* a);
void transpose_to_lapack_ld(int64_t m, int64_t n, const double* re, double* a, int64_t ld);
// Engine m-by-n (im may be null: zeros) to interleaved m-by-n.
void split_to_interleaved(int64_t m, int64_t n, const double* re, const double* im, double* z);
void split_to_interleaved_ld(int64_t m, int64_t n, const double* re, const double* im, double* z,
                             int64_t ld);
// Engine m-by-n to column-major n-by-m, the transpose: a[j + ld*i] = re[i*n + j].
void copy_to_lapack(int64_t m, int64_t n, const double* re, double* a);
void copy_to_lapack_ld(int64_t m, int64_t n, const double* re, double* a, int64_t ld);
// Engine m-by-n to interleaved n-by-m: the transpose, or the conjugate
// transpose.
void copy_to_interleaved(int64_t m, int64_t n, const double* re, const double* im, double* z);
void conj_to_interleaved(int64_t m, int64_t n, const double* re, const double* im, double* z);
void conj_to_interleaved_ld(int64_t m, int64_t n, const double* re, const double* im, double* z,
                            int64_t ld);

// Column-major m-by-n to engine m-by-n: re[i*n + j] = a[i + ld*j].
void transpose_from_lapack(int64_t m, int64_t n, const double* a, double* re);
void transpose_from_lapack_ld(int64_t m, int64_t n, const double* a, int64_t ld, double* re);
// Interleaved m-by-n to engine m-by-n; the imaginary parts only when im is
// given.
void interleaved_to_split(int64_t m, int64_t n, const double* z, double* re, double* im);
void interleaved_to_split_ld(int64_t m, int64_t n, const double* z, int64_t ld, double* re,
                             double* im);
// Column-major m-by-n (m, n count the LAPACK side here) to engine n-by-m,
// the transpose: re[j*m + i] = a[i + ld*j].
void copy_from_lapack(int64_t m, int64_t n, const double* a, double* re);
void copy_from_lapack_ld(int64_t m, int64_t n, const double* a, int64_t ld, double* re);
// Interleaved m-by-n (LAPACK side) to engine complex n-by-m: the transpose,
// or the conjugate transpose.
void copy_from_interleaved(int64_t m, int64_t n, const double* z, double* re, double* im);
void conj_from_interleaved(int64_t m, int64_t n, const double* z, double* re, double* im);
void conj_from_interleaved_ld(int64_t m, int64_t n, const double* z, int64_t ld, double* re,
                              double* im);

// Column-major m-by-n to engine m-by-n upper triangle: (i, j) for j >= i,
// zero below.
void upper_from_lapack(int64_t m, int64_t n, const double* a, double* re);
void upper_from_lapack_ld(int64_t m, int64_t n, const double* a, int64_t ld, double* re);
void upper_from_interleaved(int64_t m, int64_t n, const double* z, double* re, double* im);
void upper_from_interleaved_ld(int64_t m, int64_t n, const double* z, int64_t ld, double* re,
                               double* im);
// Column-major n-by-n to engine n-by-n lower triangle, diagonal included.
void lower_from_lapack(int64_t n, const double* a, double* re);
void lower_from_interleaved(int64_t n, const double* z, double* re, double* im);
// The same with the rows placed by a 0-based permutation: row p[i] of the
// destination receives row i of the triangle.
void permuted_lower_from_lapack(int64_t n, const double* a, const int32_t* p, double* re);
void permuted_lower_from_interleaved(int64_t n, const double* z, const int32_t* p, double* re,
                                     double* im);

// The n-by-n identity, column-major real or interleaved.
void identity_real(int64_t n, double* a);
void identity_complex(int64_t n, double* z);
// Engine r-by-c zero matrix with v[i] at (i, i) for i < min(r, c); the
// complex variant reads interleaved values and writes both parts.
void diagonal_from_vector(int64_t r, int64_t c, const double* v, double* re);
void diagonal_from_vector_complex(int64_t r, int64_t c, const double* z, double* re, double* im);
// Every element of an m-by-n real block set to +Inf.
void fill_inf(int64_t m, int64_t n, double* re);

// Eigenvectors of a real matrix as DGEEV or DGEGV return them (column-major
// n-by-n vr, wi the imaginary parts of the eigenvalues) to an engine complex
// n-by-n matrix: a real eigenvalue's column as it is, a conjugate pair's
// columns k, k+1 as vr(:, k) + i vr(:, k+1) and vr(:, k) - i vr(:, k+1).
void unpack_real_eigenvectors(int64_t n, const double* vr, const double* wi, double* re,
                              double* im);

} // namespace lapack
