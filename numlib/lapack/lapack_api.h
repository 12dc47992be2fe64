// The BLAS and LAPACK routines the lapack group and the benchmarks call,
// through their Fortran interface: every argument by reference, 32-bit
// integers (the LP64 libraries), LOGICAL as int, complex values as pairs of
// doubles (real, imaginary), and the hidden lengths of character arguments
// at the end, as gfortran passes them.
//
// The project's own xerbla_ (numlib/lapack/xerbla.cpp) takes the place of
// LAPACK's, which would print and, in the reference library, end the
// process.
#pragma once

#include <cstddef>
#include <cstdint>

// The declarations below use int for every INTEGER argument, so a build where int is not 32 bits
// fails here instead of handing LAPACK integers of the wrong width.
static_assert(sizeof(int) == sizeof(int32_t), "LAPACK's INTEGER is 32 bits (LP64)");

extern "C" {

// C = alpha op(A) op(B) + beta C on column-major storage, with op chosen by transa and transb ('N'
// or 'T'); each trailing size_t is the length of one character argument, 1 for a single letter.
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc, size_t transa_len, size_t transb_len);
// Same as dgemm_, but alpha, beta and every matrix are (real, imaginary) pairs, so each pointer
// covers twice as many doubles; op may also be 'C', the conjugate transpose.
void zgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc, size_t transa_len, size_t transb_len);
// Solves a triangular system with one or many right-hand sides, overwriting B with the solution; A
// is only read.
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
            const int* n, const double* alpha, const double* a, const int* lda, double* b,
            const int* ldb, size_t side_len, size_t uplo_len, size_t transa_len, size_t diag_len);
// Applies the row interchanges ipiv[k1-1..k2-1] (1-based, as xGETRF returns them) to the columns
// of A in order.
void dlaswp_(const int* n, double* a, const int* lda, const int* k1, const int* k2, const int* ipiv,
             const int* incx);

// P A = L U in place: U on and above the diagonal, L's multipliers below it with its unit diagonal
// implied. info > 0 reports an exactly zero pivot, yet the factors are complete, which lu and det
// use as they are.
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void zgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// Overwrites A with its LU factors and B with the solution; inv passes the identity as B. With
// info > 0 the matrix is singular and B holds no solution.
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info, size_t trans_len);
void zgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
// Minimum-norm least squares through the SVD: singular values at or below rcond times the largest
// count as zero, and a negative rcond means machine precision. B must have ldb >= max(m, n),
// because the same array holds the right-hand sides and the solution; s receives min(m, n) values,
// largest first, and rank the number kept.
void dgelss_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
             const int* ldb, double* s, const double* rcond, int* rank, double* work,
             const int* lwork, int* info);
// As dgelss_ with complex A and B; rwork needs 5 min(m, n) doubles.
void zgelss_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
             const int* ldb, double* s, const double* rcond, int* rank, double* work,
             const int* lwork, double* rwork, int* info);
// Returns the norm as the function value; '1' is the largest column sum of absolute values.
double dlange_(const char* norm, const int* m, const int* n, const double* a, const int* lda,
               double* work, size_t norm_len);
double zlange_(const char* norm, const int* m, const int* n, const double* a, const int* lda,
               double* work, size_t norm_len);
// Estimates the reciprocal condition number from xGETRF's factors. anorm must be the norm of the
// matrix before factoring, so rcond takes it before dgetrf_ overwrites the copy; work needs 4n
// doubles, iwork n.
void dgecon_(const char* norm, const int* n, const double* a, const int* lda, const double* anorm,
             double* rcond, double* work, int* iwork, int* info, size_t norm_len);
void zgecon_(const char* norm, const int* n, const double* a, const int* lda, const double* anorm,
             double* rcond, double* work, double* rwork, int* info, size_t norm_len);

// Householder QR: R on and above the diagonal, the reflectors below it, their scalars in tau
// (min(m, n) entries).
void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work,
             const int* lwork, int* info);
// Forms the first n columns of Q in place from the k reflectors of dgeqrf_.
void dorgqr_(const int* m, const int* n, const int* k, double* a, const int* lda, const double* tau,
             double* work, const int* lwork, int* info);
// Real Schur form with optional Schur vectors; select takes the real and imaginary parts of an
// eigenvalue and is called only when sort is 'S', as is bwork used only then.
void dgees_(const char* jobvs, const char* sort, int (*select)(const double*, const double*),
            const int* n, double* a, const int* lda, int* sdim, double* wr, double* wi, double* vs,
            const int* ldvs, double* work, const int* lwork, int* bwork, int* info,
            size_t jobvs_len, size_t sort_len);
// A is destroyed; jobu and jobvt choose all, the first min(m, n) or none of the singular vectors.
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info, size_t jobu_len, size_t jobvt_len);
void zgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, double* rwork, int* info, size_t jobu_len,
             size_t jobvt_len);
// With "U", A = U' U and U replaces the upper triangle; the strict lower triangle is left as it
// was, which is why chol copies only the upper part. info = k > 0 means the leading minor of order
// k is not positive definite.
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t uplo_len);
void zpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t uplo_len);
// Reduces rows and columns ilo..ihi to Hessenberg form: H in the upper triangle and first
// subdiagonal, reflectors below it, n - 1 scalars in tau.
void dgehrd_(const int* n, const int* ilo, const int* ihi, double* a, const int* lda, double* tau,
             double* work, const int* lwork, int* info);
void zgehrd_(const int* n, const int* ilo, const int* ihi, double* a, const int* lda, double* tau,
             double* work, const int* lwork, int* info);
// Replaces dgehrd_'s output in place with the orthogonal Q, given the same ilo, ihi and tau.
void dorghr_(const int* n, const int* ilo, const int* ihi, double* a, const int* lda,
             const double* tau, double* work, const int* lwork, int* info);
void zunghr_(const int* n, const int* ilo, const int* ihi, double* a, const int* lda,
             const double* tau, double* work, const int* lwork, int* info);
// With job "S" the matrix is only scaled, never permuted, so ilo is 1 and ihi n, and scale[j] is
// the factor applied to row and column j.
void dgebal_(const char* job, const int* n, double* a, const int* lda, int* ilo, int* ihi,
             double* scale, int* info, size_t job_len);
void zgebal_(const char* job, const int* n, double* a, const int* lda, int* ilo, int* ihi,
             double* scale, int* info, size_t job_len);
void zgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work,
             const int* lwork, int* info);
// QR with column pivoting; a nonzero jpvt[j] on entry moves column j to the front, a zero leaves
// it free, and on return jpvt[j] = k means column j of A P was column k of A.
void dgeqpf_(const int* m, const int* n, double* a, const int* lda, int* jpvt, double* tau,
             double* work, int* info);
void zgeqpf_(const int* m, const int* n, double* a, const int* lda, int* jpvt, double* tau,
             double* work, double* rwork, int* info);
// Forms Q column by column from k reflectors; work needs n elements and there is no lwork.
void zung2r_(const int* m, const int* n, const int* k, double* a, const int* lda, const double* tau,
             double* work, int* info);

// A conjugate pair of eigenvalues comes in consecutive entries, positive imaginary part first, and
// its eigenvectors are stored as the real and imaginary parts in two consecutive columns.
void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
            double* wr, double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr,
            double* work, const int* lwork, int* info, size_t jobvl_len, size_t jobvr_len);
void zgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
            double* w, double* vl, const int* ldvl, double* vr, const int* ldvr, double* work,
            const int* lwork, double* rwork, int* info, size_t jobvl_len, size_t jobvr_len);
// Reads only the triangle named by uplo; eigenvalues ascend, and with jobz "V" A is overwritten by
// orthonormal eigenvectors.
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
            double* work, const int* lwork, int* info, size_t jobz_len, size_t uplo_len);
void zheev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
            double* work, const int* lwork, double* rwork, int* info, size_t jobz_len,
            size_t uplo_len);
// The pencil drivers: xGEGV, or xGGEV with the same arguments where a
// LAPACK lacks the older ones (OZM_LAPACK_GGEV).
void dgegv_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
            double* b, const int* ldb, double* alphar, double* alphai, double* beta, double* vl,
            const int* ldvl, double* vr, const int* ldvr, double* work, const int* lwork, int* info,
            size_t jobvl_len, size_t jobvr_len);
// Each eigenvalue is alpha / beta; a zero beta stands for an infinite eigenvalue.
void zgegv_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
            double* b, const int* ldb, double* alpha, double* beta, double* vl, const int* ldvl,
            double* vr, const int* ldvr, double* work, const int* lwork, double* rwork, int* info,
            size_t jobvl_len, size_t jobvr_len);
// Takes the same arguments in the same order as dgegv_, so one call site can name either.
void dggev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
            double* b, const int* ldb, double* alphar, double* alphai, double* beta, double* vl,
            const int* ldvl, double* vr, const int* ldvr, double* work, const int* lwork, int* info,
            size_t jobvl_len, size_t jobvr_len);
void zggev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
            double* b, const int* ldb, double* alpha, double* beta, double* vl, const int* ldvl,
            double* vr, const int* ldvr, double* work, const int* lwork, double* rwork, int* info,
            size_t jobvl_len, size_t jobvr_len);
// select takes a pointer to one complex eigenvalue as a (real, imaginary) pair.
void zgees_(const char* jobvs, const char* sort, int (*select)(const double*), const int* n,
            double* a, const int* lda, int* sdim, double* w, double* vs, const int* ldvs,
            double* work, const int* lwork, double* rwork, int* bwork, int* info, size_t jobvs_len,
            size_t sort_len);
// selctg takes alphar, alphai and beta for one eigenvalue of the pencil.
void dgges_(const char* jobvsl, const char* jobvsr, const char* sort,
            int (*selctg)(const double*, const double*, const double*), const int* n, double* a,
            const int* lda, double* b, const int* ldb, int* sdim, double* alphar, double* alphai,
            double* beta, double* vsl, const int* ldvsl, double* vsr, const int* ldvsr,
            double* work, const int* lwork, int* bwork, int* info, size_t jobvsl_len,
            size_t jobvsr_len, size_t sort_len);
void zgges_(const char* jobvsl, const char* jobvsr, const char* sort,
            int (*selctg)(const double*, const double*), const int* n, double* a, const int* lda,
            double* b, const int* ldb, int* sdim, double* alpha, double* beta, double* vsl,
            const int* ldvsl, double* vsr, const int* ldvsr, double* work, const int* lwork,
            double* rwork, int* bwork, int* info, size_t jobvsl_len, size_t jobvsr_len,
            size_t sort_len);
// Pivoted QR: xGEQP3 in place of xGEQPF under OZM_LAPACK_GGEV.
void dgeqp3_(const int* m, const int* n, double* a, const int* lda, int* jpvt, double* tau,
             double* work, const int* lwork, int* info);
// jpvt has the same meaning on entry and return as in zgeqpf_; rwork needs 2n doubles.
void zgeqp3_(const int* m, const int* n, double* a, const int* lda, int* jpvt, double* tau,
             double* work, const int* lwork, double* rwork, int* info);

// Called by LAPACK on an argument error: `info` is the argument's number.
void xerbla_(const char* name, const int* info, size_t name_len);

} // extern "C"
