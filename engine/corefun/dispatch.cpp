// run_data_opcode: a switch generated from the rows of opcodes.def. A row's
// last column names the body of its instruction (BODY), says that it has
// none yet (NOBODY, 1000) or that the interpreter runs it itself (INTERP,
// also 1000 when it reaches this switch). Bodies are call expressions over
// the names set up for each case below; the adapters that some rows need
// are the small functions before it.
#include <cstdint>

#include "engine/code/opcodes.h"
#include "engine/compiler/cmdline.h"
#include "engine/compiler/inline_fun.h"
#include "engine/core/containers.h"
#include "engine/core/frame.h"
#include "engine/core/frame_walk.h"
#include "engine/core/frames.h"
#include "engine/core/indexing/indexref.h"
#include "engine/core/numeric.h"
#include "engine/core/stream.h"
#include "engine/core/upcalls.h"
#include "engine/core/variables.h"
#include "engine/corefun/arith.h"
#include "engine/corefun/classes.h"
#include "engine/corefun/compare.h"
#include "engine/corefun/concat.h"
#include "engine/corefun/corefun.h"
#include "engine/corefun/elementary.h"
#include "engine/corefun/error_functions.h"
#include "engine/corefun/funvalues.h"
#include "engine/corefun/locals.h"
#include "engine/corefun/matops.h"
#include "engine/corefun/ranges.h"
#include "engine/corefun/rearrange.h"
#include "engine/corefun/reduce.h"
#include "engine/corefun/reshape.h"
#include "engine/corefun/sets.h"
#include "engine/corefun/signal.h"
#include "engine/corefun/strfuns.h"
#include "engine/corefun/structs.h"
#include "engine/parts_face.h"
#include "engine/textio/display.h"
#include "engine/textio/files.h"
#include "engine/textio/printf.h"
#include "engine/textio/scanf.h"

namespace {

constexpr int32_t kIocFlush = 5;
constexpr int32_t kIocClear = 6;

// -dispstring and -dispwstring: a length word, then the text. 16-bit text
// goes through the output character set, as all 16-bit text is written.
int disp_bytes(EngineContext* ctx, const CodeWord* w) {
    return io_write(ctx, 1, reinterpret_cast<const char*>(code_bytes(w + 1)), uint16_t(w[0]));
}
int disp_units(EngineContext* ctx, const CodeWord* w) {
    return io_write_value(ctx, 1, reinterpret_cast<const uint16_t*>(w + 1), uint16_t(w[0]));
}

// fflush and clc: a control request to the descriptor on top (1 without).
int stream_request(EngineContext* ctx, int nargin, int32_t request) {
    int32_t fd = 1;
    if (nargin > 0) {
        if (int st = pop_int_scalar(ctx, false, &fd)) return as_overload(st);
    }
    return io_control(ctx, fd, request, 0, nullptr, nullptr);
}

// The conversions: 'd' double, 's' single; integers of `size` bytes, 's'
// signed or 'u' unsigned. 46 becomes 47, so that objects get their method.
int to_float_class(EngineContext* ctx, char cls) {
    return as_overload(convert_to_float_class(ctx, 0, cls == 's', nullptr));
}
int to_int_class(EngineContext* ctx, int size, char sign) {
    return as_overload(convert_to_int_class(ctx, 0, size, sign == 'u', false));
}

// str2fun resolves the name in the context of the running call.
int str2fun_of_caller(EngineContext* ctx) {
    const int32_t* w = frame_at(ctx, ctx->frame);
    return as_overload(core_str2fun(ctx, w ? w[FRAME_CALL_PARAM] : 0));
}

} // namespace

// The names a body may use, by operand kind and count: n the first operand
// word, m the second. Other operands are read from w.
#define OPERANDS_NONE_0
#define OPERANDS_WORDS_1 [[maybe_unused]] const int n = w[0];
#define OPERANDS_WORDS_2 OPERANDS_WORDS_1 [[maybe_unused]] const int m = w[1];
#define OPERANDS_WORDS_3 OPERANDS_WORDS_2
#define OPERANDS_INT32_1
#define OPERANDS_INT64_1
#define OPERANDS_DOUBLE_1
#define OPERANDS_BYTES_1
#define OPERANDS_CHARS16_1
#define OPERANDS_BYTES32_1

#define RUN_BODY(call) return call;
#define RUN_NOBODY break;
#define RUN_INTERP break;

int run_data_opcode(EngineContext* ctx, int op, const CodeWord* w) {
    switch (op) {
#define OPCODE(number, id, mnemonic, kind, count, effect, purity, data, run)                       \
    case OP_##id: {                                                                                \
        OPERANDS_##kind##_##count RUN_##run                                                        \
    }
#include "engine/code/opcodes.def"
#undef OPCODE
    default:
        break;
    }
    return ST_NOT_SUPPORTED;
}

int core_function_row(const char* name) {
    return core_function_find(name, -1);
}

int run_core_function(EngineContext* ctx, int row, int nargin) {
    if (row < 0 || row >= kCoreFunctionCount) return ST_ILLEGAL;
    const CoreFunctionRecord& r = kCoreFunctions[row];
    if (!countspec_accepts(r.in, nargin)) return ST_WRONG_NARGIN;
    if (int64_t(ctx->desc_top) < 3 * int64_t(nargin)) return ST_ILLEGAL;
    // Indexing is the interpreter's own instruction; its body is synchronous.
    if (r.opcode == OP_SUBSREF) return core_subsref(ctx);
    if (opcode_runner(int(r.opcode)) != RUNNER_BODY) return ST_NOT_SUPPORTED;
    const CodeWord operands[2] = {CodeWord(nargin), 1};
    return run_data_opcode(ctx, int(r.opcode), operands);
}
