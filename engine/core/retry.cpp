// The retry of failed instructions: which method an instruction stands for,
// which of its values decides, and the re-execution on doubles. The method
// calls themselves are retry_as_method's.
//
// Only instructions whose inputs are exactly their arguments on top of the
// stacks are run again: an indexing or display instruction has pushed or
// consumed values of its own by the time it fails, and its index values are
// no operands to convert.
#include "engine/core/retry.h"

#include <bit>
#include <cstring>

#include "engine/core/builtins.h"
#include "engine/core/frames.h"
#include "engine/core/indexing/varref.h"
#include "engine/core/numeric.h"

namespace {

// The descriptor words of the value at a position, or of the record a
// variable reference there names; false for a reference that names nothing.
bool value_words_at(EngineContext* ctx, int position, uint32_t* cls, int32_t* kind) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (desc_class(d) == VALUE_VARREF) {
        ValueRecord* target;
        if (varref_locate(ctx, *varref_at(ctx, position), &target)) return false;
        d = record_descriptor(target);
    }
    *cls = desc_class(d);
    *kind = d->kind;
    return true;
}

// Values that the running code has on the stack above its frame.
int values_above_frame(const EngineContext* ctx) {
    return ctx->frame >= 0 ? frame_args_above(ctx) : ctx->desc_top / 3;
}

void set_method(RetryPlan* plan, const char* name) {
    std::memset(plan->method, 0, sizeof plan->method);
    std::memcpy(plan->method, name, std::strlen(name));
}

// The indexed value of 109, 110, 120 and 122: under the subscripts, of
// which the colons (bits of the mask) were never pushed.
int under_subscripts(const CodeWord* at) {
    const int count = at[1];
    const uint32_t mask = uint16_t(at[2]);
    const uint32_t low = count >= 16 ? 0xffffu : (1u << (count > 0 ? count : 0)) - 1;
    return count - std::popcount(mask & low);
}

// Step one: the method, its counts and the shape of the operands.
bool plan_method(EngineContext* ctx, const CodeWord* at, RetryPlan* plan) {
    const int op = plan->opcode;
    switch (op) {
    case OP_SHOWVAR:
    case OP_SETSHOWVAR:
    case OP_SHOWWITHVARNAME:
        set_method(plan, "disp");
        plan->nargin = 1;
        plan->nargout = 0;
        plan->shape = RETRY_DISPLAY;
        return true;
    case OP_EXTRACTFIELD:
    case OP_EXTRACTINDFIELD:
    case OP_EXTRACTLISTEL: {
        // The step of an assignment chain is followed by its store.
        const bool stores = *plan->next == OP_SETVARFROMREF;
        set_method(plan, stores ? "subsasgn" : "subsref");
        plan->nargin = stores ? 3 : 2;
        plan->nargout = 1;
        plan->shape = stores ? RETRY_ASSIGN : RETRY_INDEX;
        plan->candidate = op == OP_EXTRACTFIELD      ? 0
                          : op == OP_EXTRACTINDFIELD ? 1
                                                     : under_subscripts(at);
        return true;
    }
    case OP_EXTRACTMAT:
    case OP_GETVARINDFROMREF:
        set_method(plan, "subsref");
        plan->nargin = 2;
        plan->nargout = at[3];
        plan->shape = RETRY_INDEX;
        plan->candidate = under_subscripts(at);
        return true;
    case OP_SETVARINDFROMREF:
        set_method(plan, "subsasgn");
        plan->nargin = 3;
        plan->nargout = 1;
        plan->shape = RETRY_ASSIGN;
        plan->candidate = under_subscripts(at);
        return true;
    case OP_GETEXPRBEG:
    case OP_GETEXPREND:
    case OP_MATRIXROW:
    case OP_MATRIXCOL: {
        static const char* const kNames[] = {"beginning", "end", "matrixrow", "matrixcol"};
        set_method(plan, kNames[op - OP_GETEXPRBEG]);
        plan->nargin = 3;
        plan->nargout = 1;
        plan->shape = RETRY_INDEX;
        plan->candidate = at[1];
        return true;
    }
    default:
        // The struct-array element reads (111, 112) have no method form and
        // keep their own status, like every instruction without a fixed
        // stack effect.
        if (instruction_arg_counts(at, &plan->nargin, &plan->nargout) != 0) return false;
        opcode_name(op, ctx, plan->method, false);
        plan->shape = RETRY_CALL;
        return plan->nargin >= 0;
    }
}

// Step two: the value that decides, and its class.
bool find_deciding_value(EngineContext* ctx, RetryPlan* plan) {
    const int above = values_above_frame(ctx);
    if (plan->shape == RETRY_INDEX || plan->shape == RETRY_ASSIGN) {
        // An assignment's value lies under the indexed value.
        const int below = plan->shape == RETRY_ASSIGN ? 1 : 0;
        if (plan->candidate < 0 || plan->candidate + below >= above) return false;
        plan->user_class = object_class_at(ctx, plan->candidate);
        plan->typed_kind = typed_kind_at(ctx, plan->candidate);
        return true;
    }
    if (plan->nargin > above) return false;
    for (int pos = plan->nargin - 1; pos >= 0 && plan->user_class == 0; --pos)
        plan->user_class = object_class_at(ctx, pos);
    for (int pos = plan->nargin - 1; pos >= 0 && plan->typed_kind == 0; --pos)
        plan->typed_kind = typed_kind_at(ctx, pos);
    return true;
}

bool converts_to_double(int32_t kind) {
    return kind == BLOCK_NUMERIC_ARRAY || kind == BLOCK_CHAR_ARRAY || kind == BLOCK_LOGICAL_ARRAY;
}

} // namespace

int32_t object_class_at(EngineContext* ctx, int position) {
    uint32_t cls;
    int32_t kind;
    if (!value_words_at(ctx, position, &cls, &kind) || cls != VALUE_CONTAINER) return 0;
    return kind < CONTAINER_LIST || kind > CONTAINER_FREE_LIST ? kind : 0;
}

int32_t typed_kind_at(EngineContext* ctx, int position) {
    uint32_t cls;
    int32_t kind;
    if (!value_words_at(ctx, position, &cls, &kind) || cls != VALUE_TYPED) return 0;
    return kind;
}

bool retry_plan(EngineContext* ctx, const CodeWord* at, RetryPlan* plan) {
    *plan = RetryPlan{};
    plan->at = at;
    plan->opcode = at[0];
    plan->candidate = -1;
    if (plan->opcode < 0) return false;
    plan->next = at + instruction_length(at);
    return plan_method(ctx, at, plan) && find_deciding_value(ctx, plan);
}

int retry_failed_instruction(EngineContext* ctx, const CodeWord* at, int status,
                             const CodeWord** resume) {
    RetryPlan plan;
    if (!retry_triggered_by(status) || !retry_plan(ctx, at, &plan)) return status;
    if (plan.user_class != 0) {
        const int st = retry_as_method(ctx, plan, status, resume);
        return st == kRetryDeclined ? status : st;
    }
    if (plan.shape == RETRY_CALL && converts_to_double(plan.typed_kind)) {
        bool changed = false;
        const int st = convert_to_float_class(ctx, -plan.nargin, false, &changed);
        if (st != 0 && st != ST_WRONG_TYPE) return st;
        if (st == 0 && changed) {
            *resume = at;
            return 0;
        }
    }
    if (plan.typed_kind < BLOCK_FIRST_NATIVE_CLASS) return status;
    const int st = retry_as_method(ctx, plan, status, resume);
    return st == kRetryDeclined ? status : st;
}
