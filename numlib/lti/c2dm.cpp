// c2dm and d2cm: transfer-function rows and state-space models between
// continuous and discrete time. The arguments are read and checked, and
// the room for the outputs and the scratch, before anything is written; the
// results are computed into the pushed outputs or the scratch, never into
// an argument.
#include <algorithm>

#include "numlib/linalg/linalg_util.h"
#include "numlib/lti/lti.h"
#include "numlib/lti/lti_convert.h"
#include "numlib/lti/lti_eval.h"

namespace {

using linalg::Mat;

// The method letter: 'z', 'f', 't' or 'm' for c2dm, 'T' (inverse Tustin)
// for d2cm.
int read_method(EngineContext* ctx, bool back, char* method) {
    *method = back ? 'T' : 'z';
    if (!value_is_char(ctx, 0)) return ST_WRONG_TYPE;
    uint16_t* units = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string16(ctx, 0, &units, &n)) return st;
    if (n == 0) return 0;
    const uint16_t first = units[0];
    if (back) return first == 't' ? 0 : ST_UNKNOWN_OPTION;
    if (first != 'z' && first != 'f' && first != 't' && first != 'm') return ST_UNKNOWN_OPTION;
    *method = char(first);
    return 0;
}

int convert_row(char method, const double* num, int64_t a, const double* den, int64_t n, double t,
                double* numd, double* dend, double* scratch) {
    switch (method) {
    case 'z':
        return tf_c2d_zoh(num, a, den, n, t, numd, dend, scratch) ? 0 : ST_NO_CONVERGENCE;
    case 'f':
        return tf_c2d_via_ss(num, a, den, n, t, numd, dend, scratch) ? 0 : ST_NO_CONVERGENCE;
    case 't':
        tf_bilinear_subst(num, a, den, n, 2 / t, -2 / t, 1, 1, numd, dend, scratch);
        return 0;
    case 'T':
        tf_bilinear_subst(num, a, den, n, t, 2, -t, 2, numd, dend, scratch);
        return 0;
    default:
        return tf_c2d_matched(num, a, den, n, t, numd, dend, scratch) ? 0 : ST_NO_CONVERGENCE;
    }
}

// [numd, dend] = c2dm(num, den, T): row i of num over row i of den is one
// system; one output is the denominator.
int transfer_form(EngineContext* ctx, int nargin, int nargout, char method, double t, int first) {
    if (nargout > 2) return ST_TOO_MANY_OUTPUTS;
    const int outs = linalg::output_count(nargout);
    Mat num, den;
    if (int st = linalg::get_mat(ctx, first + 1, &num)) return st;
    if (int st = linalg::get_mat(ctx, first, &den)) return st;
    const int64_t r = den.rows;
    if (num.rows != r) return ST_INCOMPATIBLE_SIZE;
    if (r == 0) {
        if (int st = linalg::check_room(ctx, outs, 0, 0)) return st;
        for (int k = 0; k < outs; ++k)
            push_empty(ctx);
        return stack_drop_below(ctx, outs, nargin);
    }
    // The kernels write as many coefficients as the denominator has: a
    // wider numerator would run past its result.
    if (den.cols == 0 || num.cols == 0 || num.cols > den.cols) return ST_INCOMPATIBLE_SIZE;
    const int64_t n = den.cols - 1, a = num.cols - 1;
    for (int64_t i = 0; i < r; ++i) {
        const int64_t zd = poly_leading_zeros(den.re + i * (n + 1), n + 1);
        if (den.re[i * (n + 1) + zd] == 0) return ST_ZERO_DENOMINATOR;
        if (a - poly_leading_zeros(num.re + i * (a + 1), a + 1) > n - zd)
            return ST_INCOMPATIBLE_SIZE;
    }
    const int64_t cols = c2d_numerator_columns(method == 'T' ? 't' : method, a, n);
    const int64_t units = r * (n + 1) + (outs == 2 ? r * cols : 0);
    const int64_t scratch = tf_c2d_scratch(method, a, n);
    if (int st = linalg::check_room(ctx, outs, units, scratch)) return st;
    Mat dend, numd;
    linalg::push_mat(ctx, r, n + 1, false, &dend);
    if (outs == 2) linalg::push_mat(ctx, r, cols, false, &numd);
    double* w = linalg::reserve(ctx, scratch);
    linalg::get_mat(ctx, first + outs + 1, &num);
    linalg::get_mat(ctx, first + outs, &den);
    for (int64_t i = 0; i < r; ++i) {
        // A row with leading zeros is converted at its own degree and written
        // right-aligned, its unused leading coefficients zero.
        const double* num_i = num.re + i * (a + 1);
        const double* den_i = den.re + i * (n + 1);
        const int64_t zn = poly_leading_zeros(num_i, a + 1), zd = poly_leading_zeros(den_i, n + 1);
        const int64_t ai = a - zn, ni = n - zd;
        double* dend_row = dend.re + i * (n + 1);
        std::fill(dend_row, dend_row + zd, 0.0);
        double* numd_row = nullptr;
        if (outs == 2) {
            const int64_t cols_i = c2d_numerator_columns(method == 'T' ? 't' : method, ai, ni);
            std::fill(numd.re + i * cols, numd.re + (i + 1) * cols - cols_i, 0.0);
            numd_row = numd.re + (i + 1) * cols - cols_i;
        }
        if (int st =
                convert_row(method, num_i + zn, ai, den_i + zd, ni, t, numd_row, dend_row + zd, w))
            return st;
    }
    return stack_drop_below(ctx, outs, nargin);
}

// [Ad, Bd, Cd, Dd] = c2dm(A, B, C, D, T).
int state_form(EngineContext* ctx, int nargin, int nargout, char method, double t, int first) {
    if (method == 'm') return ST_NOT_SUPPORTED;
    const int outs = linalg::output_count(nargout);
    Mat a, b, c, d;
    if (int st = linalg::get_mat(ctx, first + 3, &a)) return st;
    if (int st = linalg::get_mat(ctx, first + 2, &b)) return st;
    if (int st = linalg::get_mat(ctx, first + 1, &c)) return st;
    if (int st = linalg::get_mat(ctx, first, &d)) return st;
    if (!a.square()) return ST_INCOMPATIBLE_SIZE;
    const int64_t n = a.rows, m = d.cols, p = d.rows;
    if (b.rows != n || b.cols != m || c.rows != p || c.cols != n) return ST_INCOMPATIBLE_SIZE;
    const int64_t sizes[4] = {n * n, n * m, p * n, p * m};
    const int64_t model = sizes[0] + sizes[1] + sizes[2] + sizes[3];
    int64_t units = 0;
    for (int k = 0; k < outs; ++k)
        units += sizes[k];
    const int64_t work = method == 'z'   ? ss_c2d_zoh_scratch(n, m)
                         : method == 'f' ? ss_c2d_foh_scratch(n, m)
                                         : ss_tustin_scratch(n);
    if (int st = linalg::check_room(ctx, outs, units, model + work)) return st;
    double* ad = linalg::reserve(ctx, model + work);
    double* bd = ad + sizes[0];
    double* cd = bd + sizes[1];
    double* dd = cd + sizes[2];
    double* scratch = dd + sizes[3];
    bool ok = true;
    switch (method) {
    case 'z':
        ok = ss_c2d_zoh(a.re, b.re, t, m, n, ad, bd, scratch);
        std::copy(c.re, c.re + sizes[2], cd);
        std::copy(d.re, d.re + sizes[3], dd);
        break;
    case 'f':
        ok = ss_c2d_foh(a.re, b.re, c.re, d.re, p, t, m, n, ad, bd, dd, nullptr, nullptr, scratch);
        std::copy(c.re, c.re + sizes[2], cd);
        break;
    default:
        ss_c2d_tustin(a.re, b.re, c.re, d.re, n, m, p, t, method == 'T', ad, bd, cd, dd, scratch);
    }
    if (!ok) return ST_NO_CONVERGENCE;
    const int64_t shapes[4][2] = {{n, n}, {n, m}, {p, n}, {p, m}};
    const double* parts[4] = {ad, bd, cd, dd};
    for (int k = outs - 1; k >= 0; --k) {
        Mat out;
        if (int st = linalg::push_mat(ctx, shapes[k][0], shapes[k][1], false, &out)) return st;
        std::copy(parts[k], parts[k] + out.count(), out.re);
    }
    return stack_drop_below(ctx, outs, nargin);
}

} // namespace

int builtin_c2dm(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    const bool back = selector == 'd';
    const bool with_method = nargin == 4 || nargin == 6;
    char method = back ? 'T' : 'z';
    if (with_method)
        if (int st = read_method(ctx, back, &method)) return st;
    const int at_t = with_method ? 1 : 0;
    double t = 0;
    if (int st = arg_get_real_scalar(ctx, at_t, &t)) return st;
    if (!sampling_period_valid(t)) {
        // The message by its identifier; the code is the identifier's own,
        // also where no error table names it.
        err_raise_id(ctx, kBadPeriodId, -1, kBadPeriodMessage, -1);
        return ST_OUT_OF_RANGE;
    }
    if (nargin <= 4) return transfer_form(ctx, nargin, nargout, method, t, at_t + 1);
    return state_form(ctx, nargin, nargout, method, t, at_t + 1);
}
