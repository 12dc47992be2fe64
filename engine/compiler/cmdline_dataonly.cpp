// The check that code compiled from outside text (pasted or imported data,
// dialog input) only builds data before it runs. It is a security boundary:
// an instruction is allowed only when it is on the list below, a builtin
// only when it is a core function of that list under another name or a
// constructor of the explicit allow-list registered by the system's own
// tables. Nothing allowed reads a file, runs code or calls a function the
// text names.
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/compiler/cmdline.h"
#include "engine/core/builtins.h"
#include "engine/core/interp.h"
#include "engine/core/names.h"

namespace {

// Literals and constructors of values, in no particular order.
constexpr int kDataOnlyOpcodes[] = {
    OP_PUSH0,
    OP_PUSH1,
    OP_PUSHJ,
    OP_PUSHPI,
    OP_PUSHGOLDENRATIO,
    OP_PUSHEMPTYA,
    OP_SINGLE,
    OP_INT8,
    OP_INT16,
    OP_INT32,
    OP_UINT8,
    OP_UINT16,
    OP_UINT32,
    OP_INT64,
    OP_UINT64,
    OP_VERTCAT,
    OP_HORZCAT,
    OP_COLON,
    OP_UMINUS,
    OP_CTRANSPOSE,
    OP_TRANSPOSE,
    OP_PLUS,
    OP_MINUS,
    OP_TIMES,
    OP_MTIMES,
    OP_STR2FUN,
    OP_STR2FUNINCONTEXT,
    OP_LOGICAL,
    OP_EPS,
    OP_PUSHINF,
    OP_PUSHNAN,
    OP_PUSHTRUE,
    OP_PUSHFALSE,
    OP_MAKELIST,
    OP_PUSHREALINT,
    OP_PUSHINTIMAG,
    OP_PUSHINT8,
    OP_PUSHINT16,
    OP_PUSHINT32,
    OP_PUSHUINT8,
    OP_PUSHUINT16,
    OP_PUSHUINT32,
    OP_PUSHINT64,
    OP_PUSHUINT64,
    OP_INLINE,
    OP_RESHAPE,
    OP_CAT,
    OP_STRUCTMERGE,
    OP_ZEROS,
    OP_ONES,
    OP_EYE,
    OP_DIAG,
    OP_STRUCT,
    OP_STRUCTARRAY,
    OP_STRUCT2CELL,
    OP_CELL2STRUCT,
    OP_CLASS,
    OP_PUSHREAL,
    OP_PUSHIMAG,
    OP_PUSHSINGLEREAL,
    OP_PUSHSINGLEIMAG,
    OP_PUSHSTRING,
    OP_PUSHWSTRING,
    OP_PUSHBYTES,
    OP_RETEXPR,
    OP_STMTINFO,
    OP_NOP,
};

// Constructors of native classes whose objects are plain data: making one
// reads no file, takes no system resource and runs no code.
constexpr const char* kDataConstructors[] = {"quaternion"};

bool data_only_opcode(int op) {
    for (int allowed : kDataOnlyOpcodes)
        if (op == allowed) return true;
    return false;
}

bool data_only_builtin(EngineContext* ctx, int32_t k) {
    const BuiltinRecord* rec = builtin_record_by_index(ctx, k);
    if (rec == nullptr || rec->handler == nullptr || builtin_record_is_special(rec)) return false;
    char name[kName32 + 1];
    name32_copy(name, rec->name);
    if (rec->cls >= 0) {
        const int core = core_function_find(name, -1);
        return core >= 0 && data_only_opcode(int(kCoreFunctions[core].opcode));
    }
    for (const char* allowed : kDataConstructors)
        if (std::strcmp(name, allowed) == 0) return builtin_record_is_own(ctx, k);
    return false;
}

// Words of the area that holds the code at the location, from ip on.
int64_t words_left(EngineContext* ctx, const CodeWord* ip) {
    const auto* p = reinterpret_cast<const uint8_t*>(ip);
    const uint8_t* end = nullptr;
    switch (ctx->location.kind) {
    case 1:
        end = reinterpret_cast<const uint8_t*>(ctx->code_base + ctx->code_used);
        break;
    case 3:
        end = reinterpret_cast<const uint8_t*>(ctx->data_base + ctx->data_top);
        break;
    case 4:
        end = reinterpret_cast<const uint8_t*>(ctx->var_base + ctx->var_cells);
        break;
    case 5:
        return INT64_MAX / 4; // the program's own constant code
    default:
        return 0;
    }
    return end > p ? (end - p) / 2 : 0;
}

} // namespace

bool code_is_data_only(EngineContext* ctx) {
    const CodeWord* ip = code_pointer(ctx);
    if (ip == nullptr) return false;
    for (int64_t left = words_left(ctx, ip); left > 0;) {
        const int64_t len = instruction_length_within(ip, left);
        if (len == 0) return false;
        const int op = ip[0];
        if (op == OP_RETEXPR) {
            ctx->location.flag = 1;
            return true;
        }
        const bool allowed = op >= kBuiltinOpcodeBase
                                 ? data_only_builtin(ctx, op - kBuiltinOpcodeBase)
                                 : op >= 0 && data_only_opcode(op);
        if (!allowed) return false;
        ip += len;
        left -= len;
    }
    return false;
}
