// schur and qz: the Schur form of one matrix (xGEES) and the generalised
// Schur form of a pair (xGGES), without reordering. The drivers do not
// return sensibly on NaN or Inf, so such an entry gives 9 first.
#include <algorithm>

#include "numlib/lapack/convert.h"
#include "numlib/lapack/lapack.h"
#include "numlib/lapack/lapack_api.h"
#include "numlib/lapack/operands.h"
#include "numlib/lapack/workspace.h"
#include "numlib/linalg/linalg_util.h"

namespace {

using lapack::from_lapack;
using lapack::payload_units;
using lapack::Workspace;
using linalg::Mat;

bool finite(const Mat& a) {
    // True when neither part of the matrix holds NaN or Inf.
    return lapack::all_finite(a.re, a.im, a.count());
}

} // namespace

int lapack_schur(EngineContext* ctx, int, int nargout, uintptr_t) {
    Mat a;
    if (int st = lapack::square_argument(ctx, &a)) return st;
    const int outputs = std::min(linalg::output_count(nargout), 2);
    const int64_t n = a.rows;
    // The empty argument serves as T, and the pushed empty serves as U.
    if (n == 0) return outputs == 2 ? push_empty(ctx) : 0;
    if (!finite(a)) return ST_NO_CONVERGENCE;
    const bool complex = a.im != nullptr, vectors = outputs == 2;
    const int64_t w = complex ? 2 : 1;
    int64_t doubles = w * n * n * (vectors ? 2 : 1) + 2 * n;
    // eig takes 2n doubles: WR then WI for DGEES, n interleaved eigenvalues for ZGEES; WORK has at
    // least max(2n, 1) complex or max(3n, 1) real entries.
    doubles += complex ? n + 2 * std::max<int64_t>(2 * n, 1) : std::max<int64_t>(3 * n, 1);
    const int64_t bytes = lapack::scratch_bytes(doubles, 0);
    // T goes into the argument; U, pushed first, lies under the arrays.
    const int64_t u_units = vectors ? payload_units(n, n, complex) : 0;
    // Room is checked once for U and the scratch, so the pushes and open below go unchecked.
    if (int st = linalg::check_room(ctx, vectors ? 1 : 0, u_units, bytes / 8 + 1)) return st;
    Mat u;
    if (vectors) {
        linalg::push_mat(ctx, n, n, complex, &u);
        // U now lies on top, so the argument is fetched again one position lower.
        linalg::get_mat(ctx, 1, &a);
    }
    Workspace ws;
    ws.open(ctx, bytes);
    double* t = ws.take(w * n * n);
    double* vs = vectors ? ws.take(w * n * n) : nullptr;
    double* eig = ws.take(2 * n);
    double* rwork = complex ? ws.take(n) : nullptr;
    int lwork = 0;
    double* work = ws.rest(w, &lwork);
    lapack::to_lapack(a, t);
    const char jobvs = vectors ? 'V' : 'N';
    // LAPACK needs a leading dimension of at least 1 even when VS is not referenced.
    const int ni = int(n), ldvs = vectors ? ni : 1;
    int sdim = 0, info = 0, bwork = 0;
    lapack::begin_call(n, n, n);
    // No sorting is asked, so the select function stays null and sdim is not used.
    if (complex)
        zgees_(&jobvs, "N", nullptr, &ni, t, &ni, &sdim, eig, vs, &ldvs, work, &lwork, rwork,
               &bwork, &info, 1, 1);
    else
        dgees_(&jobvs, "N", nullptr, &ni, t, &ni, &sdim, eig, eig + n, vs, &ldvs, work, &lwork,
               &bwork, &info, 1, 1);
    int st = lapack::end_call(info);
    if (st == 0 && info > 0) st = ST_NO_CONVERGENCE;
    // U is popped on failure so that only the untouched argument remains.
    if (st) {
        if (vectors) pop_top(ctx);
        return st;
    }
    // T overwrites the argument's payload, giving the first output, and U fills the matrix pushed
    // above it.
    from_lapack(t, a);
    if (vectors) from_lapack(vs, u);
    return 0;
}

int lapack_qz(EngineContext* ctx, int, int nargout, uintptr_t) {
    if (int st = args_check(ctx, 2, "CC")) return st;
    const int outputs = std::min(linalg::output_count(nargout), 4);
    Mat a, b;
    linalg::get_mat(ctx, 1, &a);
    linalg::get_mat(ctx, 0, &b);
    // Each matrix must be square before the two can be compared for size.
    if (!a.square() || !b.square()) return ST_BAD_SIZE;
    if (a.rows != b.rows) return ST_INCOMPATIBLE_SIZE;
    const int64_t n = a.rows;
    if (n == 0) {
        if (int st = linalg::check_room(ctx, outputs, 0, 0)) return st;
        // Both arguments give way to one empty per output.
        stack_drop_below(ctx, 0, 2);
        for (int k = 0; k < outputs; ++k)
            push_empty(ctx);
        return 0;
    }
    if (!finite(a) || !finite(b)) return ST_NO_CONVERGENCE;
    // One complex matrix makes the whole pair go through ZGGES.
    const bool complex = a.im || b.im;
    const int64_t w = complex ? 2 : 1;
    // AA, BB, Q and Z replace the pair: LAPACK's arrays start beyond what
    // they can reach past it.
    const int64_t squares = std::max(outputs, 2);
    const int64_t arguments =
        payload_units(n, n, a.im != nullptr) + payload_units(n, n, b.im != nullptr);
    // The outputs need w n n doubles each and the arguments free what they held; for n = 3, real,
    // four outputs: 36 - 18 = 18 doubles of gap.
    const int64_t gap = std::max<int64_t>(0, w * n * n * outputs - arguments);
    int64_t doubles = w * n * n * squares;
    // Complex: alpha and beta take 2n each, RWORK 8n, WORK max(2n, 1) complex entries; real:
    // ALPHAR, ALPHAI and BETA take 3n, and WORK takes 8n + 16.
    doubles += complex ? 4 * n + 8 * n + 2 * std::max<int64_t>(2 * n, 1) : 3 * n + 8 * n + 16;
    Workspace ws;
    if (int st = ws.open_over(ctx, outputs, gap, doubles)) return st;
    double* s = ws.take(w * n * n);
    double* t = ws.take(w * n * n);
    double* vsl = outputs >= 3 ? ws.take(w * n * n) : nullptr;
    double* vsr = outputs == 4 ? ws.take(w * n * n) : nullptr;
    double* alpha = ws.take(2 * n);
    double* beta = ws.take(complex ? 2 * n : n);
    double* rwork = complex ? ws.take(8 * n) : nullptr;
    int lwork = 0;
    double* work = ws.rest(w, &lwork);
    lapack::pair_to_lapack(a, b, s, t);
    const char jobvsl = vsl ? 'V' : 'N', jobvsr = vsr ? 'V' : 'N';
    const int ni = int(n), ldvsl = vsl ? ni : 1, ldvsr = vsr ? ni : 1;
    int sdim = 0, info = 0, bwork = 0;
    lapack::begin_call(n, n, n);
    if (complex)
        zgges_(&jobvsl, &jobvsr, "N", nullptr, &ni, s, &ni, t, &ni, &sdim, alpha, beta, vsl, &ldvsl,
               vsr, &ldvsr, work, &lwork, rwork, &bwork, &info, 1, 1, 1);
    else
        dgges_(&jobvsl, &jobvsr, "N", nullptr, &ni, s, &ni, t, &ni, &sdim, alpha, alpha + n, beta,
               vsl, &ldvsl, vsr, &ldvsr, work, &lwork, &bwork, &info, 1, 1, 1);
    if (int st = lapack::end_call(info)) return st;
    // Every nonzero info, convergence failure included, gives ST_BAD_ARGUMENT here.
    if (info != 0) return ST_BAD_ARGUMENT;
    // Deepest first: Z, Q, BB, AA; A = Q AA Z and B = Q BB Z.
    stack_drop_below(ctx, 0, 2);
    Mat m;
    if (outputs == 4) {
        // Z comes from VSR without transposing the column-major array, so that A = Q AA Z matches
        // LAPACK's A = VSL S VSR^H.
        linalg::push_mat(ctx, n, n, complex, &m);
        if (complex)
            lapack::conj_from_interleaved(n, n, vsr, m.re, m.im);
        else
            lapack::copy_from_lapack(n, n, vsr, m.re);
    }
    const double* rest[] = {vsl, t, s};
    // The start drops the deepest outputs not asked for: 1 output pushes S only, 2 push T then S,
    // 3 push VSL, T, S, and AA always lands on top.
    for (int k = 3 - std::min(outputs, 3); k < 3; ++k) {
        linalg::push_mat(ctx, n, n, complex, &m);
        from_lapack(rest[k], m);
    }
    return 0;
}
