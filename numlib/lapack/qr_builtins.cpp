// qr: the Householder QR factorisation (xGEQRF), with column pivoting
// (xGEQPF, or xGEQP3 where it is missing) for three outputs; Q from DORGQR
// or ZUNG2R.
#include <algorithm>

#include "numlib/lapack/convert.h"
#include "numlib/lapack/lapack.h"
#include "numlib/lapack/lapack_api.h"
#include "numlib/lapack/operands.h"
#include "numlib/lapack/workspace.h"
#include "numlib/linalg/linalg_util.h"

using lapack::payload_units;
using linalg::Mat;

int lapack_qr(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    Mat a;
    bool economy = false, done = false;
    int outputs = 0;
    // After an empty matrix, form_call has already pushed every output, so done returns status 0
    // here.
    if (int st = lapack::form_call(ctx, nargin, nargout, &a, &economy, &outputs, &done); st || done)
        return st;
    const int64_t m = a.rows, n = a.cols, f = std::min(m, n);
    const bool complex = a.im != nullptr;
    const int64_t w = complex ? 2 : 1;
    // For m = 5, n = 3: economy gives a 3-by-3 R and a 5-by-3 Q, and the full form gives a 5-by-3
    // R and a 5-by-5 Q.
    const int64_t rrows = economy ? f : m, qcols = economy ? f : m;
    // The outputs are pushed where the arguments lie and may reach past
    // them: the factored copy starts beyond their size.
    int64_t gap = 0;
    if (outputs > 1) gap = payload_units(rrows, n, complex) + payload_units(m, qcols, complex);
    // E is a 1-by-n index row in economy form and an n-by-n matrix otherwise.
    if (outputs == 3) gap += economy ? n : n * n;
    // x holds the m-by-n copy and later Q, built in place with leading dimension m, hence m *
    // max(m, n); for m = 5, n = 3 that is 25, room for a 5-by-5 Q.
    const int64_t doubles = gap + w * m * std::max(m, n) + w * f + (complex ? 2 * n : 0) +
                            w * std::max({3 * n + 1, m, int64_t(1)});
    const int64_t bytes = lapack::scratch_bytes(doubles, outputs == 3 ? n : 0);
    if (int st = linalg::check_room(ctx, outputs, 0, bytes / 8 + 1)) return st;
    lapack::Workspace ws;
    if (int st = ws.open(ctx, bytes)) return st;
    // The skipped gap keeps the later pushes of E, R and Q off x, tau and jpvt.
    ws.take(gap);
    double* x = ws.take(w * m * std::max(m, n));
    double* tau = ws.take(w * f);
    double* rwork = complex ? ws.take(2 * n) : nullptr;
    int32_t* jpvt = outputs == 3 ? ws.take_ints(n) : nullptr;
    int lwork = 0;
    double* work = ws.rest(w, &lwork);
    if (complex)
        lapack::split_to_interleaved(m, n, a.re, a.im, x);
    else
        lapack::transpose_to_lapack(m, n, a.re, x);
    const int mi = int(m), ni = int(n), fi = int(f), qi = int(qcols);
    int info = 0;
    lapack::begin_call(m, n, f);
    if (outputs == 3) {
        // A zero entry leaves each column free to be chosen as pivot.
        std::fill(jpvt, jpvt + n, 0);
#ifdef OZM_LAPACK_GGEV
        if (complex)
            zgeqp3_(&mi, &ni, x, &mi, jpvt, tau, work, &lwork, rwork, &info);
        else
            dgeqp3_(&mi, &ni, x, &mi, jpvt, tau, work, &lwork, &info);
#else
        if (complex)
            zgeqpf_(&mi, &ni, x, &mi, jpvt, tau, work, rwork, &info);
        else
            dgeqpf_(&mi, &ni, x, &mi, jpvt, tau, work, &info);
#endif
    } else if (complex) {
        zgeqrf_(&mi, &ni, x, &mi, tau, work, &lwork, &info);
    } else {
        dgeqrf_(&mi, &ni, x, &mi, tau, work, &lwork, &info);
    }
    if (int st = lapack::end_call(info)) return st;
    if (outputs == 1) {
        // The packed factorisation as LAPACK leaves it.
        if (complex)
            lapack::interleaved_to_split(m, n, x, a.re, a.im);
        else
            lapack::transpose_from_lapack(m, n, x, a.re);
        // The packed factors overwrite the argument's own payload; only the flag on top, if any,
        // is dropped.
        return stack_drop_below(ctx, 0, nargin - 1);
    }
    // All arguments go before the results are pushed; the workspace beyond the gap still holds the
    // factorisation.
    stack_drop_below(ctx, 0, nargin);
    Mat e, r, q;
    if (outputs == 3) {
        if (int st = linalg::push_mat(ctx, economy ? 1 : n, n, false, &e)) return st;
        if (economy) {
            for (int64_t i = 0; i < n; ++i)
                e.re[i] = jpvt[i];
        } else {
            std::fill(e.re, e.re + n * n, 0.0);
            for (int64_t i = 0; i < n; ++i)
                e.re[(jpvt[i] - 1) * n + i] = 1;
        }
    }
    if (int st = linalg::push_mat(ctx, rrows, n, complex, &r)) return st;
    if (complex)
        lapack::upper_from_interleaved_ld(rrows, n, x, m, r.re, r.im);
    else
        lapack::upper_from_lapack_ld(rrows, n, x, m, r.re);
    if (int st = linalg::push_mat(ctx, m, qcols, complex, &q)) return st;
    lapack::begin_call(m, qcols, f);
    // The unblocked ZUNG2R takes no lwork; both build the first qcols columns of Q from the f
    // reflectors in tau.
    if (complex)
        zung2r_(&mi, &qi, &fi, x, &mi, tau, work, &info);
    else
        dorgqr_(&mi, &qi, &fi, x, &mi, tau, work, &lwork, &info);
    if (int st = lapack::end_call(info)) return st;
    if (complex)
        lapack::interleaved_to_split(m, qcols, x, q.re, q.im);
    else
        lapack::transpose_from_lapack(m, qcols, x, q.re);
    return 0;
}
