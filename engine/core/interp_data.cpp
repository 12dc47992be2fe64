// Data instructions that the interpreter runs itself: literals, stack
// shuffles and the reading and assigning of locals. The other data
// instructions call their bodies through run_data_opcode.
#include <cmath>
#include <cstring>

#include "engine/core/calls.h"
#include "engine/core/errors.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/indexing/assign.h"
#include "engine/core/indexing/borrowed.h"
#include "engine/core/indexing/indexref.h"
#include "engine/core/indexing/list_wrap.h"
#include "engine/core/indexing/range_store.h"
#include "engine/core/indexing/varref.h"
#include "engine/core/interp_ops.h"
#include "engine/core/upcalls.h"
#include "engine/core/variables.h"

namespace {

constexpr double kPi = 3.141592653589793;

// True when local `slot` is an input of the running function that its
// caller did not give.
bool missing_input(EngineContext* ctx, int32_t slot) {
    // With no frame running there is no function, so no input can be missing and the plain
    // undefined-variable status stands.
    if (ctx->frame < 0) return false;
    const int32_t* w = ctx->desc_base + ctx->frame;
    const FunctionBlockHeader* block = compiled_function_block(ctx, w[FRAME_CUR_FUNCTION]);
    if (block == nullptr) return false;
    // Only input positions from the frame's given count up to the block's input count are checked:
    // a block of 3 inputs called with 1 tests positions 1 and 2, and one called with all 3 tests
    // none.
    for (int32_t j = w[FRAME_IN_COUNT]; j < block->inputs; ++j)
        if (function_input_slots(block)[j] == slot) return true;
    return false;
}

int get_local(EngineContext* ctx, int32_t slot) {
    const int st = push_local_copy(ctx, slot);
    // An undefined local becomes an undefined-input error naming the slot only when it is an input
    // the caller left out; every other status, success included, passes through unchanged.
    if (st == ST_UNDEFINED_VARIABLE && missing_input(ctx, slot))
        return err_format(ctx, ST_UNDEFINED_INPUT, slot, 0, -1, nullptr);
    return st;
}

// A 1-by-1 integer array of `size` bytes: the low bytes of the operand,
// which literal words carry sign-extended.
int push_int_literal(EngineContext* ctx, int size, bool is_unsigned, int64_t value) {
    const int32_t dims[2] = {1, 1};
    void* data;
    if (int st = push_int_array(ctx, 2, dims, size, is_unsigned, &data)) return st;
    // The element takes the first `size` bytes of the 64-bit value's storage; nothing is written
    // when the push fails.
    std::memcpy(data, &value, size_t(size));
    return 0;
}

int push_single_literal(EngineContext* ctx, double x, bool imaginary) {
    const int32_t dims[2] = {1, 1};
    float *re, *im = nullptr;
    if (int st = push_single_ndarray(ctx, 2, dims, &re, imaginary ? &im : nullptr)) return st;
    // An imaginary literal asks for an imaginary part and gets real part 0; a real literal asks
    // for none, so im stays null and is never written.
    re[0] = imaginary ? 0.0f : double_to_single(x);
    if (imaginary) im[0] = double_to_single(x);
    return 0;
}

// n bytes as a 1-by-n uint8 row (0-by-0 when empty), as byte strings are
// rows everywhere else; 110 from 0x10000000 bytes on.
int push_bytes(EngineContext* ctx, uint32_t n, const uint8_t* bytes) {
    // The count must fit the int32 dimension below; a larger count fails before anything is
    // pushed.
    if (n > uint32_t(INT32_MAX)) return ST_TOO_LARGE;
    const int32_t dims[2] = {n > 0 ? 1 : 0, int32_t(n)};
    void* data;
    if (int st = push_int_array(ctx, 2, dims, 1, true, &data)) return st;
    std::memcpy(data, bytes, n);
    return 0;
}

} // namespace

int run_data_op(Interp& r) {
    EngineContext* ctx = r.ctx;
    const CodeWord* ip = r.ip; // the operands
    // ip keeps pointing at the operands while r.ip already skips the whole instruction, so every
    // case reads from ip and leaves r.ip at the next instruction unless it moves control.
    r.ip = r.at + instruction_length_fast(r.at);
    switch (r.opcode) {
    case OP_PUSHJ:
        return push_complex(ctx, 0, 1);
    case OP_PUSHPI:
        return push_real(ctx, kPi);
    case OP_PUSHGOLDENRATIO:
        return push_real(ctx, (std::sqrt(5.0) + 1) * 0.5);
    case OP_NULL:
        return push_null_value(ctx);
    case OP_PUSHREALINT:
        // The operand word is an integer that becomes a double, e.g. the word 7 pushes 7.0.
        return push_real(ctx, ip[0]);
    case OP_PUSHINTIMAG:
        return push_complex(ctx, 0, ip[0]);
    case OP_PUSHREAL:
        return push_real(ctx, code_read<double>(ip));
    case OP_PUSHIMAG:
        return push_complex(ctx, 0, code_read<double>(ip));
    case OP_PUSHSINGLEREAL:
    case OP_PUSHSINGLEIMAG:
        return push_single_literal(ctx, code_read<double>(ip), r.opcode == OP_PUSHSINGLEIMAG);
    case OP_PUSHINT8:
    case OP_PUSHUINT8:
        return push_int_literal(ctx, 1, r.opcode == OP_PUSHUINT8, ip[0]);
    case OP_PUSHINT16:
    case OP_PUSHUINT16:
        return push_int_literal(ctx, 2, r.opcode == OP_PUSHUINT16, ip[0]);
    case OP_PUSHINT32:
    case OP_PUSHUINT32:
        return push_int_literal(ctx, 4, r.opcode == OP_PUSHUINT32, ip[0]);
    case OP_PUSHINT32LONG:
    case OP_PUSHUINT32LONG:
        return push_int_literal(ctx, 4, r.opcode == OP_PUSHUINT32LONG, code_read<int32_t>(ip));
    case OP_PUSHINT64:
    case OP_PUSHUINT64:
        return push_int_literal(ctx, 8, r.opcode == OP_PUSHUINT64, ip[0]);
    case OP_PUSHINT64LONG:
    case OP_PUSHUINT64LONG:
        return push_int_literal(ctx, 8, r.opcode == OP_PUSHUINT64LONG, code_read<int64_t>(ip));
    case OP_PUSHSTRING:
        // The length is the low 16 bits of the first operand word, and the characters start at the
        // next word.
        return push_string_bytes(ctx, uint16_t(ip[0]), reinterpret_cast<const char*>(ip + 1));
    case OP_PUSHWSTRING:
        return push_string16(ctx, uint16_t(ip[0]), reinterpret_cast<const uint16_t*>(ip + 1));
    case OP_PUSHBYTES:
        // The bytes start at the third operand word, after the count read from the first ones.
        return push_bytes(ctx, code_read<uint32_t>(ip), code_bytes(ip + 2));
    case OP_PUSHVOID:
        return push_null(ctx);
    case OP_PUSHKEY:
        return push_named_arg_marker(ctx, ip[0]);
    case OP_PICKN:
        // A negative count, or a count above the depth, is refused; e.g. {3, 2} calls stack_dup
        // with 1 and 2.
        if (ip[1] < 0 || ip[0] < ip[1]) return ST_ILLEGAL;
        return stack_dup(ctx, ip[0] - ip[1], ip[1]);
    case OP_ROLLN:
        return stack_roll(ctx, ip[0], ip[1]);
    case OP_PUSHEMPTYA:
        return push_empty(ctx);
    case OP_NARGIN:
    case OP_NARGOUT:
        // A nonzero operand asks the running library's function counts; zero reads the running
        // frame's own counts.
        if (ip[0] != 0)
            return push_function_argcount(ctx, running_library(ctx), r.opcode == OP_NARGOUT);
        return push_frame_argcount(ctx, r.opcode == OP_NARGOUT ? 1 : 0);
    case OP_HORZCAT:
        // The in-place append is tried only for a two-value horzcat whose lower value is a
        // variable reference; any other horzcat runs the generic body.
        if (ip[0] == 2 && ctx->desc_top >= 6 && value_is_varref(ctx, 1))
            return run_self_append(r, ip);
        return run_data_opcode(ctx, r.opcode, ip);
    case OP_COLON:
        return run_colon(r, ip);
    case OP_GETVAR:
        // r.ip already points at the next instruction, so r.ip[0] is its opcode: a following
        // makelist may wrap the local in place; otherwise a copy is pushed, with missing inputs
        // reported by get_local.
        if (push_borrowed_local(r, ip[0])) return 0;
        if (r.ip[0] == OP_MAKELIST && wrap_local_in_place(r, ip[0])) return 0;
        return get_local(ctx, ip[0]);
    case OP_SETVAR:
        return set_local(ctx, ip[0]);
    case OP_PUSHVARREFGET:
    case OP_PUSHVARREFSET:
        return push_local_ref(ctx, ip[0], r.opcode == OP_PUSHVARREFSET);
    case OP_SETVARFROMREF:
        return set_from_reference(ctx);
    case OP_SETVARINDFROMREF:
        return multilevel_assign(ctx, ip[0], uint16_t(ip[1]));
    case OP_FEVAL:
    case OP_BUILTIN: {
        // The call returns to the next instruction.
        code_offset(ctx, r.ip);
        const int32_t library = running_library(ctx);
        // feval and builtin share this path, differing only in the flag; ip[0] is the value count
        // and ip[1] the output count.
        const int st = feval_value(ip[0], ctx, r.opcode == OP_BUILTIN, library, ip[1], true);
        // Reloaded because the call may have pushed a frame and moved the location; the offset
        // stored before makes the return land on the next instruction.
        r.ip = code_pointer(ctx);
        return st;
    }
    case OP_SUBSASGN: {
        // The assignment runs as a fragment that returns here.
        code_offset(ctx, r.ip);
        const int st = core_subsasgn(ctx);
        r.ip = code_pointer(ctx);
        return st;
    }
    case OP_EVAL: {
        // The evaluated text runs in a frame that returns here.
        code_offset(ctx, r.ip);
        const int st = run_data_opcode(ctx, r.opcode, ip);
        r.ip = code_pointer(ctx);
        return st;
    }
    case OP_SUBSREF:
    case OP_EXTRACTFIELD:
    case OP_EXTRACTINDFIELD:
    case OP_EXTRACTMAT:
    case OP_EXTRACTLISTEL:
    case OP_EXTRACTSTRUCTARRAYEL:
    case OP_EXTRACTSTRUCTARRAYELIND:
    case OP_GETEXPRBEG:
    case OP_GETEXPREND:
    case OP_MATRIXROW:
    case OP_MATRIXCOL:
    case OP_GETVARFROMREF:
    case OP_GETVARINDFROMREF:
        return run_index_op(r, ip);
    default:
        // Any other instruction runs its body, except that a borrowed value on top is handed to
        // the borrowed path first.
        if (borrowed_on_top(ctx)) return run_borrowed_op(r, ip);
        return run_data_opcode(ctx, r.opcode, ip);
    }
}
