// The compile hook's notifications, and the kinds and values of literal
// instructions read back from the words the compiler has just written.
#include "engine/compiler/compile_hook.h"

#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/core/context_fields.h"
#include "engine/engine.h"

namespace {

// Copies all eight bytes of the 64-bit value into the buffer but reports only `bytes` as the
// length, the size of the literal's class; the construct consumes 0 values and produces 1.
int tell_integer(EngineContext* ctx, int kind, int64_t value, int bytes) {
    char text[8];
    std::memcpy(text, &value, sizeof text);
    return compile_hook_notify(ctx, text, bytes, kind, 0, 1);
}

// Reports the double's eight bytes with 0 consumed and 1 produced, so single literals are also
// passed on at double width.
int tell_double(EngineContext* ctx, int kind, double value) {
    char text[8];
    std::memcpy(text, &value, sizeof text);
    return compile_hook_notify(ctx, text, 8, kind, 0, 1);
}

} // namespace

int compile_hook_notify(EngineContext* ctx, const char* text, int length, int kind, int consumed,
                        int produced) {
    // With no context or no hook installed this returns 0 at once, so the compiler goes on as if
    // the notification had been accepted.
    if (ctx == nullptr || ctx->compile_hook == nullptr) return 0;
    // Null is checked first, so strlen below never sees a null text; a negative length means a
    // NUL-terminated text to be measured.
    if (text == nullptr) length = 0;
    if (length < 0) length = int(std::strlen(text));
    return ctx->compile_hook(ctx, kind, consumed, produced, text, length, ctx->compile_hook_arg);
}

int compile_hook_literal(EngineContext* ctx, const CodeWord* code) {
    if (ctx == nullptr || ctx->compile_hook == nullptr) return 0;
    // Skips the nop padding before the literal, so a non-nop word is expected to follow it.
    while (*code == OP_NOP)
        ++code;
    const CodeWord op = code[0];
    const CodeWord w = code[1];
    switch (op) {
    case OP_PUSH0:
        return tell_double(ctx, '8', 0.0);
    case OP_PUSH1:
        return tell_double(ctx, '8', 1.0);
    case OP_PUSHJ:
        return tell_double(ctx, '9', 1.0);
    // The operand word itself is the value: a w of 5 is reported as the real double 5.0.
    case OP_PUSHREALINT:
        return tell_double(ctx, '8', w);
    case OP_PUSHINTIMAG:
        return tell_double(ctx, '9', w);
    case OP_PUSHREAL:
        return tell_double(ctx, '8', code_read<double>(code + 1));
    case OP_PUSHIMAG:
        return tell_double(ctx, '9', code_read<double>(code + 1));
    case OP_PUSHSINGLEREAL:
        return tell_double(ctx, '7', code_read<double>(code + 1));
    case OP_PUSHSINGLEIMAG:
        return tell_double(ctx, '6', code_read<double>(code + 1));
    // The operand word is cut to the class's width and then widened: int8_t sign-extends, so -3
    // stays -3, while uint8_t of a w of -1 gives 255.
    case OP_PUSHINT8:
        return tell_integer(ctx, '1', int8_t(w), 1);
    case OP_PUSHINT16:
        return tell_integer(ctx, '1', w, 2);
    case OP_PUSHINT32:
        return tell_integer(ctx, '1', w, 4);
    case OP_PUSHINT64:
        return tell_integer(ctx, '1', w, 8);
    case OP_PUSHUINT8:
        return tell_integer(ctx, '2', uint8_t(w), 1);
    case OP_PUSHUINT16:
        return tell_integer(ctx, '2', uint16_t(w), 2);
    case OP_PUSHUINT32:
        // The word is sign-extended to 32 bits and then read as unsigned, so a w of -1 is reported
        // as 4294967295.
        return tell_integer(ctx, '2', uint32_t(int32_t(w)), 4);
    case OP_PUSHUINT64:
        return tell_integer(ctx, '2', w, 8);
    // The long forms keep their value in the words after the opcode rather than in w.
    case OP_PUSHINT32LONG:
        return tell_integer(ctx, '1', code_read<int32_t>(code + 1), 4);
    case OP_PUSHUINT32LONG:
        return tell_integer(ctx, '2', code_read<uint32_t>(code + 1), 4);
    case OP_PUSHINT64LONG:
    case OP_PUSHUINT64LONG:
        return tell_integer(ctx, op == OP_PUSHINT64LONG ? '1' : '2', code_read<int64_t>(code + 1),
                            8);
    // w is the string's byte count and the bytes begin two words into the instruction; for the
    // wide form w counts 16-bit units, so the length is doubled.
    case OP_PUSHSTRING:
        return compile_hook_notify(ctx, reinterpret_cast<const char*>(code_bytes(code + 2)),
                                   uint16_t(w), '3', 0, 1);
    case OP_PUSHWSTRING:
        return compile_hook_notify(ctx, reinterpret_cast<const char*>(code_bytes(code + 2)),
                                   2 * uint16_t(w), '4', 0, 1);
    // Any other instruction reports nothing and counts as success.
    default:
        return 0;
    }
}
