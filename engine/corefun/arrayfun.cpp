// arrayfun: one call per element of arrays of one size, the scalar results
// collected in typed arrays, as a resumable builtin. Between calls the
// output arrays (output 1 topmost, made from the first results) lie above
// the inputs (fun, A1..Am), then the int32 scalar m and a real row: the index,
// the element count and a cursor (element number, offset) per input, with
// which a container
// reaches its next element without walking from the first. Both are taken
// off while results are stored.
#include <cstring>

#include "engine/core/containers.h"
#include "engine/core/indexing/subscripts.h"
#include "engine/corefun/resume.h"

namespace {

constexpr int kMaxInputs = 64;

bool same_shape(int nd, const int32_t* dims, int64_t count, int nd2, const int32_t* dims2,
                int64_t count2) {
    return nd == nd2 && count == count2 && std::memcmp(dims, dims2, size_t(nd) * 4) == 0;
}

int push_int32(EngineContext* ctx, int32_t x) {
    const int32_t one[2] = {1, 1};
    void* data;
    if (int st = push_int_array(ctx, 2, one, 4, false, &data)) return st;
    std::memcpy(data, &x, 4);
    return 0;
}

// Element i of the array at a position as a 1-by-1 value of its class, or
// the content of element i + 1 of a container, reached from its cursor.
int push_element(EngineContext* ctx, int position, int64_t i, int64_t* cursor) {
    if (desc_class(value_desc(ctx, position)) == VALUE_CONTAINER)
        return arg_push_element_from(ctx, position, i + 1, cursor);
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_TYPE;
    const int size = elem_bytes(v.code);
    const bool complex = elem_is_complex(v.code);
    if (v.code == ELEM_DOUBLE || v.code == ELEM_DOUBLE_COMPLEX) {
        double re, im = 0;
        std::memcpy(&re, v.data + 8 * i, 8);
        if (complex) std::memcpy(&im, array_imag(v) + 8 * i, 8);
        return im == 0 ? push_real(ctx, re) : push_complex(ctx, re, im);
    }
    // Read before the push, which may move the array.
    uint8_t re[8], im[8] = {};
    std::memcpy(re, v.data + size * i, size_t(size));
    if (complex) std::memcpy(im, array_imag(v) + size * i, size_t(size));
    const int32_t one[2] = {1, 1};
    uint8_t* data;
    if (int st = push_array_like(ctx, v.kind, v.code, 2, one, &data)) return st;
    std::memcpy(data, re, size_t(size));
    if (complex) std::memcpy(data + size, im, size_t(size));
    return 0;
}

// The state, then element `index` of every array (A1 at depth `first`
// before the pushes; each push moves the next one to that depth), and the
// call of fun with `outputs` outputs. `cursors` holds two entries per input.
int post_next(EngineContext* ctx, int m, int first, int32_t index, int64_t count, int outputs,
              int64_t* cursors) {
    const int32_t mark = ctx->desc_top;
    int st = push_int32(ctx, m);
    double* row = nullptr;
    if (st == 0) st = push_matrix(ctx, 1, 2 + 2 * m, &row, nullptr);
    for (int i = 0; i < m && st == 0; ++i)
        st = push_element(ctx, first + 2, index, cursors + 2 * i);
    if (st) return resume_unwind(ctx, mark, st);
    row = reinterpret_cast<double*>(value_payload(ctx, m));
    row[0] = index;
    row[1] = double(count);
    for (int i = 0; i < 2 * m; ++i)
        row[2 + i] = double(cursors[i]);
    return resume_post(ctx, first + m + 3, m, outputs);
}

int fresh_call(EngineContext* ctx, int nargin, int nargout) {
    const int m = nargin - 1;
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (int st = resume_shape(ctx, 0, &nd, dims, &count)) return st;
    for (int position = 1; position < m; ++position) {
        int nd2;
        int32_t dims2[kMaxDims];
        int64_t count2;
        if (int st = resume_shape(ctx, position, &nd2, dims2, &count2)) return st;
        if (!same_shape(nd, dims, count, nd2, dims2, count2)) return ST_INCOMPATIBLE_SIZE;
    }
    const int outputs = nargout < 0 ? 1 : nargout;
    if (count == 0) {
        const int32_t mark = ctx->desc_top;
        for (int i = 0; i < outputs; ++i)
            if (int st = push_empty(ctx)) return resume_unwind(ctx, mark, st);
        return resume_finish(ctx, outputs, nargin);
    }
    if (int st = resume_reserve_outputs(ctx, outputs, count)) return st;
    int64_t cursors[2 * kMaxInputs];
    for (int i = 0; i < m; ++i) {
        cursors[2 * i] = 1;
        cursors[2 * i + 1] = 0;
    }
    return post_next(ctx, m, m - 1, 0, count, outputs, cursors);
}

// The first results: each makes its output array, which goes under the
// results still waiting, so that output 1 ends on top.
int first_results(EngineContext* ctx, int k) {
    stack_drop_below(ctx, k, 2);
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (int st = resume_shape(ctx, k, &nd, dims, &count)) return st;
    for (int j = 0; j < k; ++j) {
        ArrayView r;
        if (!array_view(ctx, 0, &r)) return ST_WRONG_TYPE;
        if (r.count != 1) return ST_NON_SCALAR;
        if (int st = resume_push_output(ctx, r, nd, dims)) return st;
        ArrayView out;
        array_view(ctx, 0, &out);
        array_view(ctx, 1, &r);
        resume_store_result(out, 0, r);
        stack_drop_below(ctx, 1, 1);
        roll_back_to(ctx, k - 1);
    }
    return 0;
}

// Later results: result j + 1 on top belongs to the output at depth k + 2.
int later_results(EngineContext* ctx, int k, int64_t index) {
    for (int j = 0; j < k; ++j) {
        ArrayView r, out;
        if (!array_view(ctx, 0, &r) || !array_view(ctx, k + 2, &out)) return ST_WRONG_TYPE;
        if (!resume_result_fits(out, r)) return ST_WRONG_TYPE;
        if (r.count != 1) return ST_NON_SCALAR;
        if (index >= out.count) return ST_BAD_SIZE;
        resume_store_result(out, index, r);
        pop_top(ctx);
    }
    return stack_drop_below(ctx, 0, 2);
}

int next_results(EngineContext* ctx, int k) {
    int32_t m;
    if (int st = arg_get_int_scalar(ctx, k + 1, false, &m)) return st;
    if (m < 1 || m > kMaxInputs || value_desc(ctx, k)->size != 2 + 2 * m) return ST_WRONG_TYPE;
    const double* row = reinterpret_cast<const double*>(value_payload(ctx, k));
    const int32_t index = int32_t(row[0]);
    const int64_t count = int64_t(row[1]);
    int64_t cursors[2 * kMaxInputs];
    for (int i = 0; i < 2 * m; ++i)
        cursors[i] = int64_t(row[2 + i]);
    if (int st = index == 0 ? first_results(ctx, k) : later_results(ctx, k, index)) return st;
    if (index + 1 < count) return post_next(ctx, m, k + m - 1, index + 1, count, k, cursors);
    for (int o = 0; o < k; ++o) {
        roll_to_top(ctx, o);
        const int st = resume_drop_zero_imag(ctx);
        roll_back_to(ctx, o);
        if (st) return st;
    }
    return resume_finish(ctx, k, m + 1);
}

} // namespace

int builtin_arrayfun(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    if (nargin < 0) return next_results(ctx, ~nargin);
    if (nargin < 2) return ST_TOO_FEW_INPUTS;
    if (nargin > kMaxInputs) return ST_TOO_MANY_INPUTS;
    return fresh_call(ctx, nargin, nargout);
}
