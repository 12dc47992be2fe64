// Data instructions that the interpreter runs itself: literals, stack
// shuffles and the reading and assigning of locals. The other data
// instructions answer 1000 ("Not supported") until their bodies exist.
#include <cmath>

#include "engine/core/errors_standin.h"
#include "engine/core/frames.h"
#include "engine/core/interp_ops.h"
#include "engine/core/variables.h"

namespace {

constexpr double kPi = 3.141592653589793;

// True when local `slot` is an input of the running function that its
// caller did not give.
bool missing_input(EngineContext* ctx, int32_t slot) {
    if (ctx->frame < 0) return false;
    const int32_t* w = ctx->desc_base + ctx->frame;
    const int32_t index = w[FRAME_CUR_FUNCTION];
    if (index < 1 || index >= ctx->fun_count || index >= ctx->fun_max) return false;
    const auto* e = reinterpret_cast<const int32_t*>(ctx->code_base + 8 * int64_t(index));
    if (e[0] >= 0 || e[2] <= 0) return false;
    const auto* block = reinterpret_cast<const FunctionBlockHeader*>(code_origin(ctx) + e[2] - 1);
    for (int32_t j = w[FRAME_IN_COUNT]; j < block->inputs; ++j)
        if (function_input_slots(block)[j] == slot) return true;
    return false;
}

int get_local(EngineContext* ctx, int32_t slot) {
    const int st = push_local_copy(ctx, slot);
    if (st == ST_UNDEFINED_VARIABLE && missing_input(ctx, slot))
        return err_format(ctx, ST_UNDEFINED_INPUT, slot, 0, -1, nullptr);
    return st;
}

} // namespace

int run_data_op(Interp& r) {
    EngineContext* ctx = r.ctx;
    const CodeWord* ip = r.ip;
    switch (r.opcode) {
    case OP_PUSHJ:
        return push_complex(ctx, 0, 1);
    case OP_PUSHPI:
        return push_real(ctx, kPi);
    case OP_PUSHGOLDENRATIO:
        return push_real(ctx, (std::sqrt(5.0) + 1) * 0.5);
    case OP_NULL:
        return push_null_value(ctx);
    case OP_PUSHVOID:
        return push_null(ctx);
    case OP_PUSHEMPTYA:
        return push_empty(ctx);
    case OP_PUSHREALINT:
        r.ip += 1;
        return push_real(ctx, ip[0]);
    case OP_PUSHINTIMAG:
        r.ip += 1;
        return push_complex(ctx, 0, ip[0]);
    case OP_PUSHREAL:
        r.ip += 4;
        return push_real(ctx, code_read<double>(ip));
    case OP_PUSHIMAG:
        r.ip += 4;
        return push_complex(ctx, 0, code_read<double>(ip));
    case OP_PUSHKEY:
        r.ip += 1;
        return push_named_arg_marker(ctx, ip[0]);
    case OP_PICKN:
        r.ip += 2;
        if (ip[1] < 0 || ip[0] < ip[1]) return ST_ILLEGAL;
        return stack_dup(ctx, ip[0] - ip[1], ip[1]);
    case OP_ROLLN:
        r.ip += 2;
        return stack_roll(ctx, ip[0], ip[1]);
    case OP_GETVAR:
        r.ip += 1;
        return get_local(ctx, ip[0]);
    case OP_SETVAR:
        r.ip += 1;
        return set_local(ctx, ip[0]);
    default:
        return ST_NOT_SUPPORTED;
    }
}
