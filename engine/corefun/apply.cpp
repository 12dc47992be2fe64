// apply: one call of a function with its arguments taken from a list, as a
// resumable builtin. The fresh call replaces the list (and the optional
// output count and struct of named arguments) by the call's inputs above
// the function and posts the call; when it returns, the builtin is called
// again with ~results and packs them into a list in output order. Between
// the two calls nothing of apply is on the stacks but the function.
#include <algorithm>
#include <cstring>

#include "engine/core/calls.h"
#include "engine/core/frame.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/corefun/funvalues.h"
#include "engine/corefun/resume.h"

namespace {

constexpr int32_t kMaxOutputs = 65536; // an output count given to apply
constexpr int kMaxDeclared = 256;      // outputs taken from a declaration

bool is_plain_struct(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    return (d->flags & kClassBits) == VALUE_CONTAINER && d->kind == CONTAINER_STRUCT;
}

// The struct on top gives way to a named-argument marker and a copy of the
// value of each of its fields with a name, in field order; *pairs counts
// the values pushed.
int push_named_pairs(EngineContext* ctx, int* pairs) {
    *pairs = 0;
    const ValueDescriptor* d = value_desc(ctx, 0);
    const int64_t end = value_payload(ctx, 0) - ctx->data_base + d->size;
    // Pushes never move what lies below the top: the fields are read where
    // they are, by offset.
    for (int64_t at = value_payload(ctx, 0) - ctx->data_base; at < end;) {
        ValueRecord head;
        std::memcpy(&head, ctx->data_base + at, sizeof head);
        const char* text = nullptr;
        int len = 0;
        if (head.name != 0 && sym_name(ctx, head.name, &text, &len) == 0 && len > 0) {
            if (int st = push_named_arg_marker(ctx, head.name)) return st;
            if (int st = push_value_record(ctx, ctx->data_base + at)) return st;
            *pairs += 2;
        }
        at += 2 + head.size;
    }
    return stack_drop_below(ctx, *pairs, 1);
}

// The first object of a class written in the language among the top n
// values, from the deepest; 0 when none.
int32_t object_class(EngineContext* ctx, int n) {
    for (int position = n - 1; position >= 0; --position)
        if (value_is_object(ctx, position)) return value_desc(ctx, position)->kind;
    return 0;
}

// The outputs to ask for: those the function declares (at most 256), at
// least one when apply is asked for a value.
int declared_outputs(EngineContext* ctx, int c, int nargout, int* d) {
    int outputs = 0, inputs = 0;
    const int32_t cls = object_class(ctx, c);
    if (int st = function_arg_counts(&outputs, c, ctx, cls, running_library(ctx), &inputs))
        return st;
    *d = std::min(outputs, kMaxDeclared);
    if (*d == 0 && nargout >= 1) *d = 1;
    return 0;
}

// Posts the call of the function under the c inputs with d outputs; a
// callee that refuses the output count is asked for one fewer, down to 0.
// A count taken from a declaration may also be more than the callee that
// the name resolves to gives (126); a count the caller gave is kept.
int post_call(EngineContext* ctx, int c, int d, bool declared) {
    const CodeLocation at = ctx->location;
    for (;;) {
        const int st = resume_post(ctx, c, c, d);
        const bool refused = st == ST_WRONG_NARGIN || st == ST_WRONG_NARGOUT ||
                             (declared && st == ST_TOO_MANY_OUTPUTS);
        if (!refused || d < 1) return st;
        ctx->location = at;
        --d;
    }
}

// The re-call: the k results (the first on top) become a list in output
// order in place of the function.
int finish(EngineContext* ctx, int k, int nargout) {
    resume_take_results(ctx, &k);
    if (nargout == 0) return resume_finish(ctx, 0, k + 1);
    stack_reverse(ctx, k);
    if (int st = push_list_or_struct(ctx, k, false, nullptr, 0)) return st;
    return resume_finish(ctx, 1, 1);
}

} // namespace

int builtin_apply(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    if (nargin < 0) return finish(ctx, ~nargin, nargout);
    if (nargin < 2) return ST_TOO_FEW_INPUTS;
    // Everything is checked before the stacks change.
    const bool named = nargin > 2 && is_plain_struct(ctx, 0);
    const int rest = nargin - (named ? 1 : 0);
    if (rest > 3) return ST_WRONG_ARG_TYPE;
    if (!value_is_list_or_cell(ctx, nargin - 2)) return ST_WRONG_ARG_TYPE;
    int32_t given = -1;
    if (rest == 3) {
        if (int st = arg_get_int_scalar(ctx, nargin - 3, false, &given)) return st;
        if (given < 0 || given > kMaxOutputs) return ST_OUT_OF_RANGE;
        stack_drop_below(ctx, nargin - 3, 1);
    }
    // fun, args[, named] become fun and the call's inputs.
    if (named) stack_roll(ctx, 2, 1);
    int c;
    if (int st = top_expand_list(ctx, &c)) return st;
    if (named) {
        stack_roll(ctx, c + 1, 1);
        int pairs;
        if (int st = push_named_pairs(ctx, &pairs)) return st;
        c += pairs;
    }
    int d = given;
    if (d < 0)
        if (int st = declared_outputs(ctx, c, nargout, &d)) return st;
    return post_call(ctx, c, d, given < 0);
}
