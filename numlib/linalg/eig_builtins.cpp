// eig: eigenvalues by cyclic Jacobi (exactly symmetric real matrices), the
// Hessenberg QR iteration (other real ones) or the complex Schur form;
// eigenvectors as null vectors of A - lambda*I from the singular value
// decomposition, one decomposition for a cluster of nearly equal values.
// Symmetric and Hermitian matrices keep their structure: real eigenvalues
// in ascending order, and orthonormal vectors from the rotations or the
// unitary Schur factor.
#include <algorithm>
#include <cmath>

#include "engine/kernels/eig.h"
#include "engine/kernels/schur.h"
#include "engine/kernels/sort.h"
#include "numlib/linalg/linalg.h"
#include "numlib/linalg/svd_factors.h"

using linalg::Mat;

namespace {

constexpr double kEps = 0x1p-52;

bool symmetric(const Mat& a) {
    if (a.im) return false;
    for (int64_t i = 0; i < a.rows; ++i)
        for (int64_t j = 0; j < i; ++j)
            if (!(a.re[i * a.cols + j] == a.re[j * a.cols + i])) return false;
    return true;
}

// Scratch of the eigenvalue kernels for the n-by-n matrix, the balancing
// scales first.
int64_t values_scratch(int64_t n, bool complex) {
    return n + (complex ? kern::schur_complex_scratch(n) : kern::doubles_for_ints(n));
}

// Scratch of the eigenvector step: the values, A - lambda*I and its
// decomposition.
int64_t vectors_scratch(int64_t n) {
    return 2 * n + 2 * n * n + linalg::held_scratch(linalg::factor_shape(n, n, false), true);
}

// The eigenvalues of c (destroyed) into re and im; false when the
// iteration did not converge. c is balanced first: a diagonal similarity
// keeps the eigenvalues, and rows and columns of like size keep the
// iteration's rounding relative to the eigenvalues, not to the largest
// entry.
bool eigenvalues(const Mat& c, double* re, double* im, double* work) {
    const int64_t n = c.rows;
    if (c.im)
        kern::balance_matrix_complex({c.re, c.im}, n, work);
    else
        kern::balance_matrix(c.re, n, work);
    work += n;
    if (c.im) {
        if (!kern::schur_complex({c.re, c.im}, n, {nullptr, nullptr}, work)) return false;
        for (int64_t k = 0; k < n; ++k) {
            re[k] = c.re[k * n + k];
            im[k] = c.im[k * n + k];
        }
        return true;
    }
    kern::hessenberg_elim(c.re, n, kern::ints_in(work));
    return kern::hessenberg_qr_eig(c.re, n, re, im);
}

bool all_real(const double* im, int64_t n) {
    for (int64_t k = 0; k < n; ++k)
        if (!(im[k] == 0)) return false;
    return true;
}

// Columns k.. of v from the right singular vectors of A - lambda_k*I for
// the cluster of lambda_k; returns the cluster's size. A vector counts only
// when its singular value is negligible; the smallest always counts, and
// the cluster's other columns repeat the last one counted, so that every
// column of V is an eigenvector.
int64_t cluster_vectors(const Mat& a, const double* lre, const double* lim, int64_t k, const Mat& v,
                        double* work) {
    const int64_t n = a.rows;
    const double tau = (std::fabs(lre[k]) + std::fabs(lim[k]) + 10) * double(n) * kEps;
    int64_t c = 1;
    while (k + c < n && std::fabs(lre[k + c] - lre[k]) + std::fabs(lim[k + c] - lim[k]) < tau)
        ++c;
    const bool cx = v.im != nullptr;
    const Mat m{work, cx ? work + n * n : nullptr, n, n};
    for (int64_t i = 0; i < n * n; ++i) {
        m.re[i] = a.re[i];
        if (cx) m.im[i] = a.im ? a.im[i] : 0.0;
    }
    for (int64_t i = 0; i < n; ++i) {
        m.re[i * n + i] -= lre[k];
        if (cx) m.im[i * n + i] -= lim[k];
    }
    const linalg::HeldFactors h =
        linalg::carve_factors(work + 2 * n * n, linalg::factor_shape(n, n, false), cx);
    if (!linalg::singular_factors(m, h.u, h.w, h.v, h.kernel)) return -1;
    const double limit = std::max(tau, double(n) * kEps * h.w[0]);
    int64_t from = n - 1;
    for (int64_t j = 0; j < c; ++j) {
        if (j > 0 && h.w[n - 1 - j] <= limit) from = n - 1 - j;
        for (int64_t i = 0; i < n; ++i) {
            v.re[i * n + k + j] = h.v.re[i * n + from];
            if (cx) v.im[i * n + k + j] = h.v.im ? h.v.im[i * n + from] : 0.0;
        }
    }
    return c;
}

// A(i, j) = conj(A(j, i)) exactly, the diagonal real.
bool hermitian(const Mat& a) {
    const int64_t n = a.rows;
    for (int64_t i = 0; i < n; ++i) {
        if (a.im[i * n + i] != 0) return false;
        for (int64_t j = 0; j < i; ++j)
            if (!(a.re[i * n + j] == a.re[j * n + i]) || !(a.im[i * n + j] == -a.im[j * n + i]))
                return false;
    }
    return true;
}

// Sorts the n values ascending (NaN last) and the columns of V (n-by-n,
// null when absent) with them; scratch holds 2n doubles.
void sort_ascending(double* d, const Mat& v, int64_t n, double* scratch) {
    int32_t* order = kern::ints_in(scratch);
    double* row = scratch + n;
    for (int64_t k = 0; k < n; ++k)
        order[k] = int32_t(k);
    std::stable_sort(order, order + n, [d](int32_t x, int32_t y) {
        return d[x] < d[y] || (!std::isnan(d[x]) && std::isnan(d[y]));
    });
    auto permute = [&](double* p) {
        for (int64_t k = 0; k < n; ++k)
            row[k] = p[order[k]];
        std::copy(row, row + n, p);
    };
    permute(d);
    for (int64_t i = 0; v.re && i < n; ++i) {
        permute(v.re + i * n);
        if (v.im) permute(v.im + i * n);
    }
}

// D (n-by-n) from the values in its first n elements, expanded in place
// from the last row up.
void expand_diagonal(double* d, int64_t n) {
    for (int64_t i = n - 1; i >= 0; --i) {
        const double x = d[i];
        std::fill(d + i * n, d + i * n + n, 0.0);
        d[i * n + i] = x;
    }
}

// Hermitian A: the complex Schur form is diagonal up to rounding, its
// diagonal real, and the unitary factor holds the vectors.
int eig_hermitian(EngineContext* ctx, int64_t n, bool two) {
    const int64_t scratch = std::max<int64_t>(kern::schur_complex_scratch(n), 2 * n);
    const int64_t units = two ? 3 * n * n : n;
    if (int st = linalg::check_room(ctx, two ? 2 : 1, units, scratch)) return st;
    Mat d, v, a;
    linalg::push_mat(ctx, n, two ? n : 1, false, &d);
    if (two) linalg::push_mat(ctx, n, n, true, &v);
    linalg::get_mat(ctx, two ? 2 : 1, &a);
    double* work = linalg::reserve(ctx, scratch);
    if (!kern::schur_complex({a.re, a.im}, n, {v.re, v.im}, work)) return ST_NO_CONVERGENCE;
    for (int64_t k = 0; k < n; ++k)
        d.re[k] = a.re[k * n + k];
    sort_ascending(d.re, v, n, work);
    if (two) expand_diagonal(d.re, n);
    return stack_drop_below(ctx, two ? 2 : 1, 1);
}

int eig_symmetric(EngineContext* ctx, int64_t n, bool two) {
    const int64_t scratch = kern::sym_eig_jacobi_scratch(n);
    const int64_t units = two ? 2 * n * n : n;
    if (int st = linalg::check_room(ctx, two ? 2 : 1, units, scratch)) return st;
    Mat d, v, a;
    linalg::push_mat(ctx, n, two ? n : 1, false, &d);
    if (two) linalg::push_mat(ctx, n, n, false, &v);
    linalg::get_mat(ctx, two ? 2 : 1, &a);
    double* work = linalg::reserve(ctx, scratch);
    kern::sym_eig_jacobi(a.re, n, d.re, two ? v.re : nullptr, work);
    sort_ascending(d.re, v, n, work);
    if (two) expand_diagonal(d.re, n);
    return stack_drop_below(ctx, two ? 2 : 1, 1);
}

int eig_values(EngineContext* ctx, const Mat& a) {
    // The kernels work on a copy, so that the argument stays for a retry.
    const int64_t n = a.rows;
    const bool cx = a.im != nullptr;
    const int64_t scratch = values_scratch(n, cx);
    if (int st = linalg::check_room(ctx, 2, linalg::mat_units(n, n, cx) + 2 * n, scratch))
        return st;
    Mat c, l, src;
    linalg::push_mat(ctx, n, n, cx, &c);
    linalg::get_mat(ctx, 1, &src);
    std::copy(src.re, src.re + linalg::mat_units(n, n, cx), c.re);
    linalg::push_mat(ctx, n, 1, true, &l);
    linalg::get_mat(ctx, 1, &c);
    if (!eigenvalues(c, l.re, l.im, linalg::reserve(ctx, scratch))) return ST_NO_CONVERGENCE;
    if (all_real(l.im, n)) top_make_real(ctx);
    return stack_drop_below(ctx, 1, 2);
}

int eig_vectors(EngineContext* ctx, const Mat& a0) {
    const int64_t n = a0.rows;
    const bool cx = a0.im != nullptr;
    const int64_t scratch = std::max(values_scratch(n, cx), vectors_scratch(n));
    const int64_t units = linalg::mat_units(n, n, cx) + 4 * n * n;
    if (int st = linalg::check_room(ctx, 3, units, scratch)) return st;
    Mat c, d, src, a, v;
    linalg::push_mat(ctx, n, n, cx, &c);
    linalg::get_mat(ctx, 1, &src);
    std::copy(src.re, src.re + linalg::mat_units(n, n, cx), c.re);
    linalg::push_mat(ctx, n, n, true, &d);
    linalg::get_mat(ctx, 1, &c);
    double *lre = d.re, *lim = d.im;
    if (!eigenvalues(c, lre, lim, linalg::reserve(ctx, scratch))) return ST_NO_CONVERGENCE;
    stack_drop_below(ctx, 1, 1);
    linalg::get_mat(ctx, 0, &d);
    lre = d.re;
    lim = d.im;
    const bool real_values = all_real(lim, n);
    if (real_values) {
        kern::sort_values(n, lre, 1, false);
    } else {
        kern::sort_complex_values(n, nullptr, {lre, lim}, 1, false);
    }
    linalg::push_mat(ctx, n, n, cx || !real_values, &v);
    linalg::get_mat(ctx, 1, &d);
    linalg::get_mat(ctx, 2, &a);
    lre = d.re;
    lim = d.im;
    double* work = linalg::reserve(ctx, scratch);
    for (int64_t k = 0; k < n;) {
        const int64_t c_size = cluster_vectors(a, lre, lim, k, v, work + 2 * n);
        if (c_size < 0) return ST_NO_CONVERGENCE;
        k += c_size;
    }
    std::copy(lre, lre + n, work);
    std::copy(lim, lim + n, work + n);
    linalg::set_diagonal(d, work, work + n);
    if (real_values) {
        stack_roll(ctx, 2, 1);
        top_make_real(ctx);
        stack_roll(ctx, 2, 1);
    }
    return stack_drop_below(ctx, 2, 1);
}

} // namespace

int builtin_eig(EngineContext* ctx, int, int nargout, uintptr_t) {
    const bool two = nargout >= 2;
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, 0, &a)) return st;
    if (!a.square()) return ST_NON_SQUARE;
    if (symmetric(a)) return eig_symmetric(ctx, a.rows, two);
    if (a.im && hermitian(a)) return eig_hermitian(ctx, a.rows, two);
    return two ? eig_vectors(ctx, a) : eig_values(ctx, a);
}
