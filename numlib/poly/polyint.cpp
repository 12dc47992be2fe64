// polyint: the integral with constant c, built as a new row.
#include "numlib/linalg/linalg_util.h"
#include "numlib/poly/poly.h"

int builtin_polyint(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, "C[c")) return st;
    double cr = 0, ci = 0;
    // The constant c is input 0 when given; otherwise it stays 0.
    if (nargin == 2) arg_get_complex_scalar(ctx, 0, &cr, &ci);
    linalg::Mat p;
    linalg::get_mat(ctx, nargin - 1, &p);
    // An empty polynomial gives an empty result whatever c is.
    if (p.empty()) {
        if (int st = push_empty(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    if (p.rows != 1 && p.cols != 1) return ST_NON_VECTOR;
    const int64_t d = p.count();
    // A complex c makes the result complex even for a real p.
    const bool cx = p.im || ci != 0;
    if (int st = linalg::check_room(ctx, 1, linalg::mat_units(1, d + 1, cx), 0)) return st;
    linalg::Mat q;
    linalg::push_mat(ctx, 1, d + 1, cx, &q);
    linalg::get_mat(ctx, nargin, &p);
    for (int64_t j = 0; j < d; ++j) {
        // Coefficient j carries power d - 1 - j, so its integral divides by d - j: [3 2 1] gives
        // [1 1 1 c].
        q.re[j] = p.re[j] / double(d - j);
        if (cx) q.im[j] = p.im ? p.im[j] / double(d - j) : 0.0;
    }
    q.re[d] = cr;
    if (cx) q.im[d] = ci;
    return stack_drop_below(ctx, 1, nargin);
}
