// eig: eigenvalues and right eigenvectors of one matrix (xGEEV) or of a
// pencil A - lambda B (xGEGV, or xGGEV where the older driver is missing),
// in the order and normalisation LAPACK gives them. A real symmetric or
// complex Hermitian matrix goes to the symmetric driver (DSYEV, ZHEEV):
// real eigenvalues in ascending order and orthonormal vectors, which the
// general driver loses on a large cluster. The drivers do not
// return sensibly on NaN or Inf, so such an entry gives 9 first.
//
// The outputs replace the arguments: LAPACK's arrays start beyond the
// largest the outputs can reach past them, and the outputs are pushed once
// LAPACK returned.
#include <algorithm>
#include <cmath>

#include "numlib/lapack/convert.h"
#include "numlib/lapack/lapack.h"
#include "numlib/lapack/lapack_api.h"
#include "numlib/lapack/operands.h"
#include "numlib/lapack/workspace.h"
#include "numlib/linalg/linalg_util.h"

#ifdef OZM_LAPACK_GGEV
#define OZM_DGEGV dggev_
#define OZM_ZGEGV zggev_
#else
#define OZM_DGEGV dgegv_
#define OZM_ZGEGV zgegv_
#endif

namespace {

using lapack::payload_units;
using lapack::Workspace;
using linalg::Mat;

// What a driver left: the eigenvalues, interleaved (w) for a complex
// problem or as real and imaginary parts (wr, wi) for a real one, and the
// right vectors vr when asked for.
struct Eigen {
    int64_t n = 0;
    bool complex = false;
    double* w = nullptr;
    double* wr = nullptr;
    double* wi = nullptr;
    double* vr = nullptr;
};

// Units of the outputs at their largest (complex), beyond those of the
// arguments they replace.
int64_t output_gap(int outputs, int64_t n, int64_t argument_units) {
    const int64_t largest = outputs == 2 ? payload_units(n, n, true) * 2 : 2 * n;
    return std::max<int64_t>(0, largest - argument_units);
}

// e (n-by-1), or D under V; the arguments are gone.
int push_eigen(EngineContext* ctx, int outputs, const Eigen& e) {
    const int64_t n = e.n;
    bool complex = e.complex;
    if (!complex)
        for (int64_t k = 0; k < n && !complex; ++k)
            complex = e.wi[k] != 0;
    Mat d, v;
    if (outputs == 1) {
        if (int st = linalg::push_mat(ctx, n, 1, complex, &d)) return st;
        if (e.complex) {
            lapack::interleaved_to_split(n, 1, e.w, d.re, d.im);
        } else {
            std::copy(e.wr, e.wr + n, d.re);
            if (complex) std::copy(e.wi, e.wi + n, d.im);
        }
        return 0;
    }
    if (int st = linalg::push_mat(ctx, n, n, complex, &d)) return st;
    if (e.complex) {
        lapack::diagonal_from_vector_complex(n, n, e.w, d.re, d.im);
    } else {
        lapack::diagonal_from_vector(n, n, e.wr, d.re);
        if (complex) lapack::diagonal_from_vector(n, n, e.wi, d.im);
    }
    if (int st = linalg::push_mat(ctx, n, n, complex, &v)) return st;
    if (e.complex)
        lapack::interleaved_to_split(n, n, e.vr, v.re, v.im);
    else if (complex)
        lapack::unpack_real_eigenvectors(n, e.vr, e.wi, v.re, v.im);
    else
        lapack::transpose_from_lapack(n, n, e.vr, v.re);
    return 0;
}

// A(i, j) = conj(A(j, i)) exactly, the diagonal real.
bool hermitian(const Mat& a) {
    const int64_t n = a.rows;
    for (int64_t i = 0; i < n; ++i) {
        if (a.im && a.im[i * n + i] != 0) return false;
        for (int64_t j = 0; j < i; ++j) {
            if (a.re[i * n + j] != a.re[j * n + i]) return false;
            if (a.im && a.im[i * n + j] != -a.im[j * n + i]) return false;
        }
    }
    return true;
}

// e (n-by-1, real), or D (real) under V, by DSYEV or ZHEEV.
int eig_hermitian(EngineContext* ctx, int outputs, const Mat& a) {
    const int64_t n = a.rows;
    const bool complex = a.im != nullptr;
    const int64_t w = complex ? 2 : 1;
    const int64_t gap = output_gap(outputs, n, payload_units(n, n, complex));
    int64_t doubles = w * n * n + n + w * std::max<int64_t>(3 * n, 1);
    if (complex) doubles += std::max<int64_t>(3 * n, 1);
    Workspace ws;
    if (int st = ws.open_over(ctx, outputs, gap, doubles)) return st;
    double* copy = ws.take(w * n * n);
    double* values = ws.take(n);
    double* rwork = complex ? ws.take(std::max<int64_t>(3 * n, 1)) : nullptr;
    int lwork = 0;
    double* work = ws.rest(w, &lwork);
    lapack::to_lapack(a, copy);
    const char jobz = outputs == 2 ? 'V' : 'N';
    const int ni = int(n);
    int info = 0;
    lapack::begin_call(n, n, n);
    if (complex)
        zheev_(&jobz, "L", &ni, copy, &ni, values, work, &lwork, rwork, &info, 1, 1);
    else
        dsyev_(&jobz, "L", &ni, copy, &ni, values, work, &lwork, &info, 1, 1);
    if (int st = lapack::end_call(info)) return st;
    if (info > 0) return ST_NO_CONVERGENCE;
    stack_drop_below(ctx, 0, 1);
    Mat d, v;
    if (outputs == 1) {
        if (int st = linalg::push_mat(ctx, n, 1, false, &d)) return st;
        std::copy(values, values + n, d.re);
        return 0;
    }
    if (int st = linalg::push_mat(ctx, n, n, false, &d)) return st;
    lapack::diagonal_from_vector(n, n, values, d.re);
    if (int st = linalg::push_mat(ctx, n, n, complex, &v)) return st;
    lapack::from_lapack(copy, v);
    return 0;
}

// alpha / beta with no test for beta = 0: IEEE infinities and NaNs.
void divide(double* alpha, const double* beta) {
    const double ar = alpha[0], ai = alpha[1], br = beta[0], bi = beta[1];
    if (bi == 0) {
        alpha[0] = ar / br;
        alpha[1] = ai / br;
    } else if (std::abs(br) >= std::abs(bi)) {
        const double r = bi / br, d = br + bi * r;
        alpha[0] = (ar + ai * r) / d;
        alpha[1] = (ai - ar * r) / d;
    } else {
        const double r = br / bi, d = bi + br * r;
        alpha[0] = (ar * r + ai) / d;
        alpha[1] = (ai * r - ar) / d;
    }
}

int eig_one(EngineContext* ctx, int outputs, const Mat& a) {
    const int64_t n = a.rows;
    const bool complex = a.im != nullptr;
    const int64_t w = complex ? 2 : 1, t = outputs == 2 ? 1 : 0;
    const int64_t gap = output_gap(outputs, n, payload_units(n, n, complex));
    int64_t doubles = w * n * n * (1 + t);
    if (complex)
        doubles += 2 * n + 2 * n + 2 * std::max<int64_t>(2 * n, 1);
    else
        doubles += 2 * n + std::max<int64_t>((3 + t) * n, 1);
    Workspace ws;
    if (int st = ws.open_over(ctx, outputs, gap, doubles)) return st;
    double* copy = ws.take(w * n * n);
    Eigen e{n, complex};
    e.vr = t ? ws.take(w * n * n) : nullptr;
    if (complex) {
        e.w = ws.take(2 * n);
    } else {
        e.wr = ws.take(n);
        e.wi = ws.take(n);
    }
    double* rwork = complex ? ws.take(2 * n) : nullptr;
    int lwork = 0;
    double* work = ws.rest(w, &lwork);
    lapack::to_lapack(a, copy);
    const char jobvr = t ? 'V' : 'N';
    const int ni = int(n), one = 1, ldvr = t ? ni : 1;
    int info = 0;
    lapack::begin_call(n, n, n);
    if (complex)
        zgeev_("N", &jobvr, &ni, copy, &ni, e.w, nullptr, &one, e.vr, &ldvr, work, &lwork, rwork,
               &info, 1, 1);
    else
        dgeev_("N", &jobvr, &ni, copy, &ni, e.wr, e.wi, nullptr, &one, e.vr, &ldvr, work, &lwork,
               &info, 1, 1);
    if (int st = lapack::end_call(info)) return st;
    if (info > 0) return ST_NO_CONVERGENCE;
    stack_drop_below(ctx, 0, 1);
    return push_eigen(ctx, outputs, e);
}

int eig_pencil(EngineContext* ctx, int outputs, const Mat& a, const Mat& b) {
    const int64_t n = a.rows;
    const bool complex = a.im || b.im;
    const int64_t w = complex ? 2 : 1, t = outputs == 2 ? 1 : 0;
    const int64_t gap = output_gap(
        outputs, n, payload_units(n, n, a.im != nullptr) + payload_units(n, n, b.im != nullptr));
    int64_t doubles = w * n * n * (2 + t);
    if (complex)
        doubles += 4 * n + 8 * n + 2 * std::max<int64_t>(2 * n, 1);
    else
        doubles += 3 * n + std::max<int64_t>(8 * n, 1);
    Workspace ws;
    if (int st = ws.open_over(ctx, outputs, gap, doubles)) return st;
    double* ca = ws.take(w * n * n);
    double* cb = ws.take(w * n * n);
    Eigen e{n, complex};
    e.vr = t ? ws.take(w * n * n) : nullptr;
    double* beta = nullptr;
    if (complex) {
        e.w = ws.take(2 * n);
        beta = ws.take(2 * n);
    } else {
        e.wr = ws.take(n);
        e.wi = ws.take(n);
        beta = ws.take(n);
    }
    double* rwork = complex ? ws.take(8 * n) : nullptr;
    int lwork = 0;
    double* work = ws.rest(w, &lwork);
    lapack::pair_to_lapack(a, b, ca, cb);
    const char jobvr = t ? 'V' : 'N';
    const int ni = int(n), one = 1, ldvr = t ? ni : 1;
    int info = 0;
    lapack::begin_call(n, n, n);
    if (complex)
        OZM_ZGEGV("N", &jobvr, &ni, ca, &ni, cb, &ni, e.w, beta, nullptr, &one, e.vr, &ldvr, work,
                  &lwork, rwork, &info, 1, 1);
    else
        OZM_DGEGV("N", &jobvr, &ni, ca, &ni, cb, &ni, e.wr, e.wi, beta, nullptr, &one, e.vr, &ldvr,
                  work, &lwork, &info, 1, 1);
    if (int st = lapack::end_call(info)) return st;
    if (info > 0) return ST_NO_CONVERGENCE;
    if (complex) {
        for (int64_t k = 0; k < n; ++k)
            divide(e.w + 2 * k, beta + 2 * k);
    } else {
        // A real eigenvalue keeps its zero imaginary part even when beta is
        // 0, so that the pairs of vectors stay recognisable.
        for (int64_t k = 0; k < n; ++k) {
            e.wr[k] /= beta[k];
            if (e.wi[k] != 0) e.wi[k] /= beta[k];
        }
    }
    stack_drop_below(ctx, 0, 2);
    return push_eigen(ctx, outputs, e);
}

} // namespace

int lapack_eig(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    if (int st = args_check(ctx, nargin, "C[C")) return st;
    const int outputs = std::min(linalg::output_count(nargout), 2);
    Mat a, b;
    linalg::get_mat(ctx, nargin - 1, &a);
    if (nargin == 2) linalg::get_mat(ctx, 0, &b);
    if (!a.square() || (nargin == 2 && !b.square())) return ST_BAD_SIZE;
    if (nargin == 2 && a.rows != b.rows) return ST_INCOMPATIBLE_SIZE;
    if (a.rows == 0) {
        // A is the first output, empty matrices the others.
        if (int st = linalg::check_room(ctx, outputs, 0, 0)) return st;
        if (nargin == 2 && outputs == 1) pop_top(ctx);
        for (int k = nargin; k < outputs; ++k)
            push_empty(ctx);
        return 0;
    }
    if (!lapack::all_finite(a.re, a.im, a.count()) ||
        (nargin == 2 && !lapack::all_finite(b.re, b.im, b.count())))
        return ST_NO_CONVERGENCE;
    if (nargin == 2) return eig_pencil(ctx, outputs, a, b);
    return hermitian(a) ? eig_hermitian(ctx, outputs, a) : eig_one(ctx, outputs, a);
}
