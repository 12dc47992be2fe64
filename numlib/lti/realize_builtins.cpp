// ss2tf, tf2ss and zp2ss: each reads and checks its arguments and the room
// for all it pushes and its scratch before it changes the stacks, computes
// in the scratch, and only then pushes its outputs.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "numlib/linalg/linalg_util.h"
#include "numlib/lti/lti.h"
#include "numlib/lti/lti_convert.h"
#include "numlib/lti/lti_eval.h"

namespace {

using linalg::Mat;

// Implements ss2tf, tf2ss and zp2ss on the engine's stack, where the last argument is read from
// slot 0 and the first from the highest slot. The conversions fill a reserved scratch in which the
// model's four matrices are packed A, B, C, D one after another, and push_model cuts them out
// again by shape. A non-causal model is reported by raise_noncausal, whose status the builtins
// return.
int raise_noncausal(EngineContext* ctx) {
    static const char kId[] = "OZM:incompSize";
    static const char kMessage[] = "Noncausal transfer function";
    return err_raise_id(ctx, kId, int(std::strlen(kId)), kMessage, int(std::strlen(kMessage)));
}

// Pushes a rows-by-cols real matrix holding values (row by row); an empty
// shape pushes the empty matrix.
int push_values(EngineContext* ctx, int64_t rows, int64_t cols, const double* values) {
    Mat m;
    if (int st = linalg::push_mat(ctx, rows, cols, false, &m)) return st;
    std::copy(values, values + m.count(), m.re);
    return 0;
}

// The shapes of a model's outputs [A, B, C, D], the first on top.
struct Shape {
    int64_t rows, cols;
};

// Counts only the first count shapes: total_units(shapes, outs) is the room for what is pushed,
// and total_units(shapes, 4) is the whole packed model.
int64_t total_units(const Shape* shapes, int count) {
    int64_t units = 0;
    for (int k = 0; k < count; ++k)
        units += shapes[k].rows * shapes[k].cols;
    return units;
}

// Pushes the first `outs` of the four outputs laid out one after the other
// in values, deepest first, so that the first lies on top.
int push_model(EngineContext* ctx, int outs, const Shape* shapes, const double* values) {
    // The offsets are cumulative element counts; for n = 2 and p = 1 they are 0, 4, 6, 8.
    int64_t offsets[4] = {0, 0, 0, 0};
    for (int k = 1; k < 4; ++k)
        offsets[k] = offsets[k - 1] + shapes[k - 1].rows * shapes[k - 1].cols;
    for (int k = outs - 1; k >= 0; --k)
        if (int st = push_values(ctx, shapes[k].rows, shapes[k].cols, values + offsets[k]))
            return st;
    return 0;
}

bool all_zero(const Mat& m) {
    return std::all_of(m.re, m.re + m.count(), [](double x) { return x == 0; });
}

} // namespace

// Takes A, B, C, D and an optional input index, which sits in slot 0 when five arguments are
// given. Returns den and, with two outputs, num.
int builtin_ss2tf(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    const int outs = linalg::output_count(nargout);
    const int base = nargin - 4;
    double index = 0;
    if (base == 1) {
        if (int st = arg_get_real_scalar(ctx, 0, &index)) return st;
        // NaN and fractions would become a column index.
        if (index != std::floor(index)) return ST_NON_INTEGER;
    }
    Mat a, b, c, d;
    if (int st = linalg::get_mat(ctx, base + 3, &a)) return st;
    if (int st = linalg::get_mat(ctx, base + 2, &b)) return st;
    if (int st = linalg::get_mat(ctx, base + 1, &c)) return st;
    if (int st = linalg::get_mat(ctx, base, &d)) return st;
    if (!a.square()) return ST_INCOMPATIBLE_SIZE;
    const int64_t n = a.rows;
    // With no states, B and C carry no shape to check.
    if (n > 0 && (b.rows != n || c.cols != n)) return ST_INCOMPATIBLE_SIZE;
    if (!d.empty() && n > 0 && (b.cols != d.cols || c.rows != d.rows)) return ST_INCOMPATIBLE_SIZE;
    // The sizes come from D when it is not empty, else from the columns of B and the rows of C.
    const int64_t m = d.empty() ? b.cols : d.cols;
    const int64_t p = d.empty() ? c.rows : d.rows;
    // An all-zero D counts as absent, so numerator rows stay n long instead of n + 1.
    const bool with_d = !d.empty() && !all_zero(d);
    // An index of zero or less, as when none is given, means input 1, and only when the model has
    // at most one input.
    if (index <= 0) {
        if (m > 1) return ST_TOO_FEW_INPUTS;
        index = 1;
    }
    if (index > double(m)) return ST_INDEX_OUT_OF_RANGE;
    const int64_t cols = with_d ? n + 1 : n;
    const int64_t units = n + 1 + (outs >= 2 ? p * cols : 0);
    // The scratch holds den (n + 1), p numerator rows of cols each, then ss_to_tf's own scratch,
    // even when num is not pushed.
    const int64_t scratch = n + 1 + p * cols + ss_to_tf_scratch(n);
    if (int st = linalg::check_room(ctx, outs, units, scratch)) return st;
    double* den = linalg::reserve(ctx, scratch);
    double* num = den + n + 1;
    // Converted to a zero-based column of B and D.
    const int64_t i = int64_t(index) - 1;
    if (!ss_to_tf(a.re, b.re, c.re, with_d ? d.re : nullptr, i, n, m, p, den,
                  outs >= 2 ? num : nullptr, num + p * cols))
        return ST_NO_CONVERGENCE;
    if (int st = push_values(ctx, 1, n + 1, den)) return st;
    if (outs >= 2) {
        // Leading columns that are zero in every row go, one column stays.
        int64_t lead = 0;
        auto zero_column = [&](int64_t k) {
            for (int64_t j = 0; j < p; ++j)
                if (num[j * cols + k] != 0) return false;
            return true;
        };
        // For example, rows [0 0 3] and [0 1 2] lose column 0 only, and all-zero rows still keep
        // their last column.
        while (lead + 1 < cols && zero_column(lead))
            ++lead;
        Mat out;
        // No outputs, or no coefficients (no states and a zero D), give the empty matrix.
        if (p == 0 || cols == 0) {
            if (int st = push_empty(ctx)) return st;
        } else if (int st = linalg::push_mat(ctx, p, cols - lead, false, &out)) {
            return st;
        }
        for (int64_t j = 0; j < out.rows; ++j)
            std::copy(num + j * cols + lead, num + (j + 1) * cols, out.re + j * out.cols);
    }
    return stack_drop_below(ctx, outs, nargin);
}

// Takes num (one row per output) and den; returns A, B, C, D in companion form.
int builtin_tf2ss(EngineContext* ctx, int, int nargout, uintptr_t) {
    const int outs = linalg::output_count(nargout);
    Mat num, den;
    if (int st = linalg::get_mat(ctx, 1, &num)) return st;
    if (int st = linalg::get_mat(ctx, 0, &den)) return st;
    if (den.rows != 1 || den.cols < 1) return ST_NON_ROW_VECTOR;
    // An empty numerator makes every output empty, and no conversion is done.
    if (num.empty()) {
        if (int st = linalg::check_room(ctx, outs, 0, 0)) return st;
        for (int k = 0; k < outs; ++k)
            push_empty(ctx);
        return stack_drop_below(ctx, outs, 2);
    }
    // Leading zeros of the denominator go, and as many of the numerator's
    // columns, which must then be zero.
    const int64_t zd = poly_leading_zeros(den.re, den.cols);
    if (den.re[zd] == 0) return ST_ZERO_DENOMINATOR;
    const int64_t n = den.cols - 1 - zd, p = num.rows;
    // For example, den [0 1 2] gives zd = 1 and n = 1; num [0 0 5] then gives cut = 1 and keeps [0
    // 5], with a = 1.
    const int64_t cut = std::max<int64_t>(num.cols - 1 - n, 0), a = num.cols - 1 - cut;
    for (int64_t j = 0; j < p; ++j)
        for (int64_t k = 0; k < cut; ++k)
            if (num.re[j * num.cols + k] != 0) return raise_noncausal(ctx);
    // With no states, B is 0 by 0, so nothing lies between A and C in the packed model.
    const Shape shapes[4] = {{n, n}, {n > 0 ? n : 0, n > 0 ? 1 : 0}, {p, n}, {p, 1}};
    const int64_t scratch = total_units(shapes, 4) + p * (a + 1);
    if (int st = linalg::check_room(ctx, outs, total_units(shapes, outs), scratch)) return st;
    double* w = linalg::reserve(ctx, scratch);
    double* num_kept = w + total_units(shapes, 4);
    for (int64_t j = 0; j < p; ++j)
        std::copy(num.re + j * num.cols + cut, num.re + (j + 1) * num.cols, num_kept + j * (a + 1));
    // The pointers follow the packed order of shapes: A at w, B after n*n, C after n more, D after
    // p*n more.
    tf_to_ss(den.re + zd, n, num_kept, a, p, w, w + n * n, w + n * n + n, w + n * n + n + p * n);
    if (int st = push_model(ctx, outs, shapes, w)) return st;
    return stack_drop_below(ctx, outs, 2);
}

// Takes zeros z and poles p (complex allowed) and a real gain k; returns a one-input, one-output
// A, B, C, D.
int builtin_zp2ss(EngineContext* ctx, int, int nargout, uintptr_t) {
    const int outs = linalg::output_count(nargout);
    if (int st = args_check(ctx, 3, "CCr")) return st;
    Mat z, p;
    double k = 0;
    linalg::get_mat(ctx, 2, &z);
    linalg::get_mat(ctx, 1, &p);
    arg_get_real_scalar(ctx, 0, &k);
    const int64_t nz = z.count(), np = p.count();
    // More zeros than poles cannot be realised by proper sections, so this is rejected before any
    // room is taken.
    if (nz > np) return raise_noncausal(ctx);
    const Shape shapes[4] = {{np, np}, {np, np > 0 ? 1 : 0}, {1, np}, {1, 1}};
    const int64_t model = total_units(shapes, 4);
    const int64_t scratch = model + zp_to_ss_scratch(nz, np);
    if (int st = linalg::check_room(ctx, outs, total_units(shapes, outs), scratch)) return st;
    double* w = linalg::reserve(ctx, scratch);
    double* b = w + np * np;
    // Fails when a complex zero or pole has no exact conjugate in its own list.
    if (!zp_to_ss(z.re, z.im, nz, p.re, p.im, np, k, w, b, b + np, b + 2 * np, w + model)) {
        static const char kId[] = "OZM:badArg";
        static const char kMessage[] =
            "Zeros or poles don't make polynomials with real coefficients";
        return err_raise_id(ctx, kId, int(std::strlen(kId)), kMessage, int(std::strlen(kMessage)));
    }
    if (int st = push_model(ctx, outs, shapes, w)) return st;
    return stack_drop_below(ctx, outs, 3);
}
