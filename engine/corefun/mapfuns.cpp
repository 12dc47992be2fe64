// map and cellfun: one call of a function per element of containers, as
// resumable builtins. Above the inputs (fun, c1..cm) lie A state values
// (map: its K output lists, output 1 topmost, or one list or counter;
// cellfun: the result array and the index), then the real N and the walk
// row: m, the number of calls done while map builds lists, then a cursor
// (element number, offset) per input, so that each call reaches its elements
// without walking from the first. The number of calls done is that entry,
// map's counter, or cellfun's index; every depth below follows from A and m.
#include "engine/core/containers.h"
#include "engine/core/context_fields.h"
#include "engine/corefun/resume.h"

namespace {

// The state values under N and m.
int state_count(bool cells, int nargout) {
    if (cells) return 2;
    return nargout >= 1 ? nargout : 1;
}

// The common element count: inputs of one element are used for every call.
int common_count(EngineContext* ctx, int m, bool cells, int64_t* n) {
    *n = 1;
    bool set = false;
    for (int i = 0; i < (cells ? 1 : m); ++i) {
        int64_t c;
        if (int st = resume_container_count(ctx, m - 1 - i, &c)) return st;
        if (cells) {
            *n = c;
        } else if (c != 1) {
            if (set && c != *n) return ST_INCOMPATIBLE_SIZE;
            *n = c;
            set = true;
        }
    }
    return 0;
}

// The walk row at a depth.
double* walk_row(EngineContext* ctx, int depth) {
    return reinterpret_cast<double*>(value_payload(ctx, depth));
}

int push_walk_row(EngineContext* ctx, int m) {
    double* row;
    if (int st = push_matrix(ctx, 1, 2 + 2 * m, &row, nullptr)) return st;
    row[0] = m;
    row[1] = 0;
    for (int i = 0; i < m; ++i) {
        row[2 + 2 * i] = 1;
        row[3 + 2 * i] = 0;
    }
    return 0;
}

int64_t calls_done(EngineContext* ctx, bool cells) {
    if (!cells && desc_is_container(value_desc(ctx, 2), CONTAINER_LIST))
        return int64_t(walk_row(ctx, 0)[1]);
    return resume_get_count(ctx, 2);
}

// Element n of the input at `depth` by the cursor of input i in the walk row
// at depth i; an input of one element gives it to every call.
int push_input_element(EngineContext* ctx, int depth, int i, int64_t n) {
    const double* row = walk_row(ctx, i);
    int64_t cursor[2] = {int64_t(row[2 + 2 * i]), int64_t(row[3 + 2 * i])};
    int st = arg_push_element_from(ctx, depth, n, cursor);
    if (st == ST_INDEX_OUT_OF_RANGE) return arg_push_element(ctx, depth, 1);
    if (st) return st;
    double* moved = walk_row(ctx, i + 1);
    moved[2 + 2 * i] = double(cursor[0]);
    moved[3 + 2 * i] = double(cursor[1]);
    return 0;
}

// map's outputs take the shape of the last input that is a cell array of N
// elements.
int shape_outputs(EngineContext* ctx, int outputs, int m, int64_t n) {
    for (int depth = outputs; depth < outputs + m; ++depth) {
        if (!desc_is_container(value_desc(ctx, depth), CONTAINER_CELL)) continue;
        int nd;
        int32_t dims[kMaxDims];
        int64_t count;
        uint64_t* first;
        if (arg_get_cell(ctx, depth, &nd, dims, &count, &first) || count != n || nd < 2) continue;
        for (int o = 0; o < outputs; ++o) {
            roll_to_top(ctx, o);
            const int st = top_reshape_container(ctx, nd, dims);
            roll_back_to(ctx, o);
            if (st) return st;
        }
        return 0;
    }
    return 0;
}

int finish_map(EngineContext* ctx, int m, int nargout, int64_t n) {
    stack_drop_below(ctx, 0, 2);
    if (nargout <= 0 && !desc_is_container(value_desc(ctx, 0), CONTAINER_LIST)) {
        resume_finish(ctx, 0, 2 + m);
        return nargout < 0 ? push_null(ctx) : 0;
    }
    const int outputs = state_count(false, nargout);
    if (int st = shape_outputs(ctx, outputs, m, n)) return st;
    return resume_finish(ctx, outputs, 1 + m);
}

int finish_cellfun(EngineContext* ctx, int m) {
    stack_drop_below(ctx, 0, 3);
    if (int st = resume_drop_zero_imag(ctx)) return st;
    return resume_finish(ctx, 1, 1 + m);
}

// Posts the next call, or finishes once every element had its call.
int next_call(EngineContext* ctx, bool cells, int nargout) {
    const int m = int(resume_get_count(ctx, 0));
    const int64_t n = resume_get_count(ctx, 1);
    const int64_t t = calls_done(ctx, cells);
    if (t >= n) return cells ? finish_cellfun(ctx, m) : finish_map(ctx, m, nargout, n);
    const int a = state_count(cells, nargout);
    // Every push moves the next input to the same depth.
    const int at = a + m + 1;
    for (int i = 0; i < m; ++i) {
        int st;
        if (cells && i > 0) {
            st = stack_dup(ctx, at, 1);
        } else {
            st = push_input_element(ctx, at, i, t + 1);
        }
        if (st) {
            stack_drop_below(ctx, 0, i);
            return st;
        }
    }
    return resume_post(ctx, 2 * m + a + 2, m, nargout);
}

int fresh_call(EngineContext* ctx, int nargin, int nargout, bool cells) {
    const int m = nargin - 1;
    int64_t n;
    if (int st = common_count(ctx, m, cells, &n)) return st;
    if (cells)
        if (int st = resume_reserve_outputs(ctx, 1, n)) return st;
    const int32_t mark = ctx->desc_top;
    const int a = state_count(cells, nargout);
    int st = 0;
    if (cells) {
        st = push_empty(ctx);
        if (st == 0) st = push_real(ctx, 0);
    } else if (nargout == 0) {
        st = push_real(ctx, 0);
    } else {
        for (int i = 0; i < a && st == 0; ++i)
            st = push_empty_list(ctx);
    }
    if (st) return resume_unwind(ctx, mark, st);
    if (n == 0) {
        if (cells) {
            pop_top(ctx);
            return resume_finish(ctx, 1, 1 + m);
        }
        return nargout == 0 ? resume_finish(ctx, 0, 2 + m) : resume_finish(ctx, a, 1 + m);
    }
    st = push_real(ctx, double(n));
    if (st == 0) st = push_walk_row(ctx, m);
    if (st) return resume_unwind(ctx, mark, st);
    return next_call(ctx, cells, nargout);
}

// map's re-call: results go to the output lists, or are counted.
int take_map_results(EngineContext* ctx, int k, int nargout) {
    resume_take_results(ctx, &k);
    const bool listing = desc_is_container(value_desc(ctx, k + 2), CONTAINER_LIST);
    if (nargout >= 1 && k < nargout) return ST_TOO_MANY_OUTPUTS;
    if (listing && k >= 1) {
        const int lists = nargout >= 1 ? nargout : 1;
        stack_drop_below(ctx, lists, k - lists);
        k = lists;
        // Output j + 1's list lies at depth k + 2 while result j + 1 is on top.
        for (int j = 0; j < k; ++j)
            if (int st = list_append_top_to(ctx, k + 2)) return st;
        walk_row(ctx, 0)[1] += 1;
        return 0;
    }
    stack_drop_below(ctx, 0, k);
    if (listing) {
        // A statement call without a value: from now on calls are only counted.
        int64_t len;
        uint64_t* first;
        arg_get_list(ctx, 2, &len, &first);
        if (int st = push_real(ctx, double(len))) return st;
        roll_back_to(ctx, 3);
        stack_drop_below(ctx, 2, 1);
    }
    resume_set_count(ctx, 2, resume_get_count(ctx, 2) + 1);
    return 0;
}

// Creates cellfun's result array, shaped like c, for the class of the first
// result; it takes the place of [] at depth 4.
int create_result_array(EngineContext* ctx, const ArrayView& r, int m) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (int st = resume_shape(ctx, m + 4, &nd, dims, &count)) return st;
    if (int st = resume_push_output(ctx, r, nd, dims)) return st;
    roll_back_to(ctx, 5);
    return stack_drop_below(ctx, 4, 1);
}

int take_cellfun_result(EngineContext* ctx, int k, int m) {
    resume_take_results(ctx, &k);
    // Every element needs a value.
    if (k == 0) return ST_TOO_MANY_OUTPUTS;
    stack_drop_below(ctx, 1, k - 1);
    ArrayView r;
    if (!array_view(ctx, 0, &r)) return ST_WRONG_TYPE;
    if (r.count != 1) return ST_BAD_SIZE;
    const int64_t t = resume_get_count(ctx, 3);
    if (t == 0)
        if (int st = create_result_array(ctx, r, m)) return st;
    ArrayView out;
    array_view(ctx, 4, &out);
    array_view(ctx, 0, &r);
    if (!resume_result_fits(out, r) || t >= out.count) return ST_WRONG_TYPE;
    resume_store_result(out, t, r);
    pop_top(ctx);
    resume_set_count(ctx, 2, t + 1);
    return 0;
}

} // namespace

int builtin_map(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    const bool cells = selector == 'c';
    if (nargin >= 0) {
        if (nargin < 2) return ST_TOO_FEW_INPUTS;
        return fresh_call(ctx, nargin, nargout, cells);
    }
    const int k = ~nargin;
    const int m = int(resume_get_count(ctx, k));
    int st = cells ? take_cellfun_result(ctx, k, m) : take_map_results(ctx, k, nargout);
    if (st) return st;
    return next_call(ctx, cells, nargout);
}
