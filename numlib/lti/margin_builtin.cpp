// margin and dmargin: [gm, pm, wgm, wpm] of the loop num/den; an unstable
// closed loop has empty margins, and a statement call returns nothing.
#include "numlib/linalg/linalg_util.h"
#include "numlib/lti/lti.h"
#include "numlib/lti/lti_eval.h"
#include "numlib/lti/margin.h"

namespace {

using linalg::Mat;

// A phase margin of 5 or more means none was found.
constexpr double kNoPhase = 5;

int push_pair(EngineContext* ctx, const double* values, double t) {
    Mat m;
    if (int st = linalg::push_mat(ctx, 1, 2, false, &m)) return st;
    m.re[0] = values[0] / t;
    m.re[1] = values[1] / t;
    return 0;
}

int push_output(EngineContext* ctx, int k, const Margins& m, double t) {
    const bool phase = m.phase < kNoPhase;
    switch (k) {
    case 0:
        return push_pair(ctx, m.gain, 1);
    case 1:
        return phase ? push_real(ctx, m.phase) : push_empty(ctx);
    case 2:
        return push_pair(ctx, m.gain_at, t);
    default:
        return phase ? push_real(ctx, m.phase_at / t) : push_empty(ctx);
    }
}

} // namespace

int margin_common(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    const bool discrete = selector == 'd';
    double t = 1;
    int first = 0, count = nargin;
    if (discrete && nargin >= 3) {
        if (int st = arg_get_real_scalar(ctx, 0, &t)) return st;
        if (!sampling_period_valid(t)) {
            // The message by its identifier; the code is the identifier's own,
            // also where no error table names it.
            err_raise_id(ctx, kBadPeriodId, -1, kBadPeriodMessage, -1);
            return ST_OUT_OF_RANGE;
        }
        first = 1;
        count = nargin - 1;
    }
    if (count != 2) return ST_ILLEGAL;
    Mat num, den;
    if (int st = linalg::get_mat(ctx, first + 1, &num)) return st;
    if (int st = linalg::get_mat(ctx, first, &den)) return st;
    if (num.rows != 1 || den.rows != 1) return ST_NON_ROW_VECTOR;
    if (num.cols > den.cols || den.cols == 0) return ST_INCOMPATIBLE_SIZE;
    const int64_t n = den.cols - 1, a = num.cols - 1;
    const int outs = nargout < 0 ? 0 : nargout;
    const int64_t scratch = margin_scratch(n, a);
    if (int st = linalg::check_room(ctx, outs, 4, scratch)) return st;
    double* w = linalg::reserve(ctx, scratch);
    Margins m;
    const bool stable = discrete ? margin_discrete(den.re, n, num.re, a, &m, w)
                                 : margin_continuous(den.re, n, num.re, a, &m, w);
    for (int k = outs - 1; k >= 0; --k) {
        if (int st = stable ? push_output(ctx, k, m, t) : push_empty(ctx)) return st;
    }
    if (int st = stack_drop_below(ctx, outs, nargin)) return st;
    // A call as a statement returns nothing: the null value says so.
    return nargout < 0 ? push_null(ctx) : 0;
}
