// Shared steps of the resumable solvers: state rows, posts, results, finish.
#include "numlib/optim/solver_calls.h"

#include <algorithm>
#include <cstring>

// Passes st through unchanged. Only a nonzero status drops the stack back to desc_mark, so a
// successful call keeps everything it pushed.
int unwind_to(EngineContext* ctx, int32_t desc_mark, int st) {
    if (st) stack_drop_to(ctx, desc_mark);
    return st;
}

int push_state_row(EngineContext* ctx, int n, double** row) {
    if (int st = push_matrix(ctx, 1, n, row, nullptr)) return st;
    // Each double takes eight bytes, so this zeroes the whole row.
    std::memset(*row, 0, size_t(n) * 8);
    return 0;
}

int post_with_extras(EngineContext* ctx, int pushed, int above, int nargin, int first_extra) {
    // r counts the inputs from first_extra to the last, and is zero when nargin <= first_extra.
    // For nargin 5 and first_extra 3, r is 2.
    const int r = std::max(0, nargin - first_extra);
    // The last input lies directly under the state values and the pushed ones.
    if (int st = stack_dup(ctx, above + pushed, r)) return st;
    // After the r copies, fun (input 0) lies at depth nargin - 1 + above + pushed + r, and the
    // call gets pushed + r arguments. With nargin 5, above 2, pushed 1 and r 2, fun is at depth 9.
    return call_function_value(ctx, nargin - 1 + above + pushed + r, pushed + r, 1, true);
}

int post_real(EngineContext* ctx, double p, int above, int nargin, int first_extra) {
    if (int st = push_real(ctx, p)) return st;
    return post_with_extras(ctx, 1, above, nargin, first_extra);
}

int take_one_result(EngineContext* ctx, int k) {
    if (k < 1) return ST_TOO_MANY_OUTPUTS;
    return stack_drop_below(ctx, 1, k - 1);
}

int pop_real_result(EngineContext* ctx, int k, double* y) {
    if (int st = take_one_result(ctx, k)) return st;
    return pop_real_scalar(ctx, y);
}

int finish_scalars(EngineContext* ctx, int nargout, double x, double fval, bool flag, int below) {
    int outputs = 1;
    // Outputs are pushed last first, so x, the first output, ends on top. For nargout 3 the order
    // is flag, then fval, then x.
    if (nargout >= 3) {
        if (int st = push_bool(ctx, flag)) return st;
        ++outputs;
    }
    if (nargout >= 2) {
        if (int st = push_real(ctx, fval)) return st;
        ++outputs;
    }
    if (int st = push_real(ctx, x)) return st;
    return stack_drop_below(ctx, outputs, below);
}

int gather_optim_options(EngineContext* ctx, int* nargin, int index) {
    // With no input at index there are no options to gather. Otherwise the options lie at depth
    // *nargin - 1 - index.
    if (*nargin <= index) return 0;
    return options_parse_args(ctx, nargin, *nargin - 1 - index, true, kOptimOptionTable);
}

int read_optim_settings(EngineContext* ctx, int depth, OptimSettings* s) {
    if (depth < 0) return 0;
    const OptionDescriptor* t = kOptimOptionTable;
    if (int st = get_option_double(ctx, depth, "TolX", t, s->tolx, &s->tolx)) return st;
    if (int st = get_option_double(ctx, depth, "MaxIter", t, s->max_iter, &s->max_iter)) return st;
    if (int st =
            get_option_double(ctx, depth, "MaxFunEvals", t, s->max_fun_evals, &s->max_fun_evals))
        return st;
    return get_option_bool(ctx, depth, "Display", t, s->display, &s->display);
}

int start_on_interval(EngineContext* ctx, int* n, OptimSettings* s, double* x1, double* x2) {
    if (int st = gather_optim_options(ctx, n, 2)) return st;
    // After gathering, an options value exists only when *n >= 3, at depth *n - 3. Passing -1
    // keeps the fallbacks already in s.
    if (int st = read_optim_settings(ctx, *n >= 3 ? *n - 3 : -1, s)) return st;
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    double *x, *im;
    if (int st = arg_get_ndarray(ctx, *n - 2, &nd, dims, &count, &x, &im)) return st;
    if (im != nullptr) return ST_WRONG_TYPE;
    // One element is a start point, giving x1 = x2 = x[0]. Two elements give the interval ends.
    if (count < 1 || count > 2) return ST_BAD_SIZE;
    *x1 = x[0];
    *x2 = x[count - 1];
    return *x2 < *x1 ? ST_BAD_ARGUMENT : 0;
}
