// fevalx: one call of a function with its arguments expanded along their
// singleton dimensions to a common size, as a resumable builtin: each
// expansion takes the place of its argument, so that only fun lies under
// the call's inputs.
#include <algorithm>

#include "engine/core/context_fields.h"
#include "engine/corefun/rearrange.h"
#include "engine/corefun/resume.h"

namespace {

bool is_function_value(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (desc_class(d) == VALUE_TYPED &&
        (d->kind == BLOCK_FUNCTION_REF || d->kind == BLOCK_INLINE_FUNCTION))
        return true;
    return value_is_char(ctx, position);
}

struct Shape {
    int nd;
    int32_t dims[kMaxDims];
};

int64_t extent(const Shape& s, int d) {
    return d < s.nd ? s.dims[d] : 1;
}

// Double, integer, char and logical arrays expand; single arrays and
// containers do not.
bool expandable(EngineContext* ctx, int position) {
    ArrayView v;
    return array_view(ctx, position, &v) && v.code != ELEM_SINGLE && v.code != ELEM_SINGLE_COMPLEX;
}

} // namespace

int builtin_fevalx(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    if (nargin < 0) {
        int k = ~nargin;
        resume_take_results(ctx, &k);
        return resume_finish(ctx, k, 1);
    }
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    const int p = nargin - 1;
    if (!is_function_value(ctx, p)) return ST_WRONG_ARG_TYPE;
    Shape shapes[5];
    Shape common{2, {1, 1}};
    for (int i = 0; i < p; ++i) {
        Shape& s = shapes[i];
        int64_t count;
        if (int st = arg_get_dims(ctx, i, &s.nd, s.dims, &count)) return st;
        if (s.nd > kMaxDims) return ST_OUT_OF_RANGE;
        s.nd = std::max(s.nd, 2);
        for (int d = common.nd; d < s.nd; ++d)
            common.dims[d] = 1;
        common.nd = std::max(common.nd, s.nd);
    }
    for (int i = 0; i < p; ++i)
        for (int d = 0; d < shapes[i].nd; ++d) {
            const int32_t e = shapes[i].dims[d];
            if (e == 1) continue;
            if (common.dims[d] != 1 && common.dims[d] != e) return ST_INCOMPATIBLE_SIZE;
            common.dims[d] = e;
        }
    // Everything is checked before the first expansion replaces its argument.
    bool needs[5] = {};
    for (int i = 0; i < p; ++i) {
        for (int d = 0; d < common.nd; ++d)
            needs[i] = needs[i] || extent(shapes[i], d) != common.dims[d];
        if (needs[i] && !expandable(ctx, i)) return ST_WRONG_TYPE;
    }
    for (int i = 0; i < p; ++i) {
        if (!needs[i]) continue;
        if (int st = push_tiled(ctx, i, common.nd, common.dims)) return st;
        roll_back_to(ctx, i + 1);
        stack_drop_below(ctx, i, 1);
    }
    return resume_post(ctx, p, p, nargout);
}
