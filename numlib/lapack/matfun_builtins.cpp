// logm and sqrtm (selector 'l' or 's'): the principal logarithm and square
// root by the Schur-Parlett method. The complex Schur form A = Z T Z' by
// ZGEES, f(T) by the main table's series and recurrence (entries between
// equal eigenvalues from f's series), F = Z f(T) Z' by ZGEMM, and an
// error estimate from the smallest difference of eigenvalues.
#include <algorithm>
#include <cmath>

#include "numlib/lapack/convert.h"
#include "numlib/lapack/lapack.h"
#include "numlib/lapack/lapack_api.h"
#include "numlib/lapack/operands.h"
#include "numlib/lapack/workspace.h"
#include "numlib/linalg/linalg_util.h"
#include "numlib/linalg/matfun_series.h"

namespace {

using lapack::payload_units;
using linalg::Mat;

constexpr double kEps = 0x1p-52;

// The largest column sum of moduli over the strict upper triangle of the
// row-major split T.
double strict_upper_norm(const double* re, const double* im, int64_t n) {
    double best = 0;
    for (int64_t j = 1; j < n; ++j) {
        double s = 0;
        for (int64_t k = 0; k < j; ++k)
            s += std::hypot(re[k * n + j], im[k * n + j]);
        best = std::max(best, s);
    }
    return best;
}

// F (interleaved, column-major) is taken as real when its imaginary part's
// largest column sum is below 10 n eps times the real part's.
bool real_result(const double* f, int64_t n) {
    double re = 0, im = 0;
    for (int64_t j = 0; j < n; ++j) {
        double sr = 0, si = 0;
        for (int64_t i = 0; i < n; ++i) {
            sr += std::fabs(f[2 * (i + n * j)]);
            si += std::fabs(f[2 * (i + n * j) + 1]);
        }
        re = std::max(re, sr);
        im = std::max(im, si);
    }
    return im < 10 * double(n) * kEps * re;
}

} // namespace

int lapack_logm_sqrtm(EngineContext* ctx, int, int nargout, uintptr_t selector) {
    Mat a;
    if (int st = lapack::square_argument(ctx, &a)) return st;
    const bool two = nargout >= 2;
    const int64_t n = a.rows;
    if (n == 0) {
        if (!two) return 0;
        if (int st = linalg::check_room(ctx, 1, 1, 0)) return st;
        push_real(ctx, 0);
        return stack_roll(ctx, 2, 1);
    }
    if (!lapack::all_finite(a.re, a.im, a.count())) return ST_NO_CONVERGENCE;
    // F (and the estimate under it) replace A: the arrays start beyond what
    // they can reach past it. T, Z and F are n-by-n interleaved.
    const int64_t outputs = payload_units(n, n, true) + (two ? 1 : 0);
    const int64_t gap = std::max<int64_t>(0, outputs - payload_units(n, n, a.im != nullptr));
    lapack::Workspace ws;
    const int64_t doubles = 6 * n * n + 2 * n + n + 2 * std::max<int64_t>(2 * n, 1);
    if (int st = ws.open_over(ctx, two ? 2 : 1, gap, doubles)) return st;
    double* t = ws.take(2 * n * n);
    double* eig = ws.take(2 * n);
    double* z = ws.take(2 * n * n);
    double* f = ws.take(2 * n * n);
    double* rwork = ws.take(n);
    int lwork = 0;
    double* work = ws.rest(2, &lwork);
    lapack::split_to_interleaved(n, n, a.re, a.im, t);
    const int ni = int(n);
    int sdim = 0, info = 0, bwork = 0;
    lapack::begin_call(n, n, n);
    zgees_("V", "N", nullptr, &ni, t, &ni, &sdim, eig, z, &ni, work, &lwork, rwork, &bwork, &info,
           1, 1);
    if (int st = lapack::end_call(info)) return st;
    if (info > 0) return ST_NO_CONVERGENCE;
    // f(T) in the engine's layout: T split into f's room, F into t's.
    const int64_t nn = n * n;
    lapack::interleaved_to_split(n, n, t, f, f + nn);
    const double s = strict_upper_norm(f, f + nn, n);
    double least = 0;
    if (!linalg::triangular_sqrt_log(selector, f, f + nn, n, t, t + nn, &least))
        return ST_NO_CONVERGENCE;
    const double estimate = std::clamp(kEps * s / std::sqrt(least), kEps, 1.0);
    // F = (Z f(T)) Z'.
    lapack::split_to_interleaved(n, n, t, t + nn, f);
    const double one[2] = {1, 0}, zero[2] = {0, 0};
    lapack::begin_call(n, n, n);
    zgemm_("N", "N", &ni, &ni, &ni, one, z, &ni, f, &ni, zero, t, &ni, 1, 1);
    zgemm_("N", "C", &ni, &ni, &ni, one, t, &ni, z, &ni, zero, f, &ni, 1, 1);
    if (int st = lapack::end_call(0)) return st;
    const bool real = real_result(f, n);
    pop_top(ctx);
    if (two) push_real(ctx, estimate);
    Mat r;
    linalg::push_mat(ctx, n, n, !real, &r);
    lapack::interleaved_to_split(n, n, f, r.re, r.im);
    return 0;
}
