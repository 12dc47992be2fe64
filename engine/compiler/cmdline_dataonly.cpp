// The check that code compiled from outside text (pasted or imported data,
// dialog input) only builds data before it runs. It is a security boundary:
// an instruction is allowed only when its row in opcodes.def says DATA, a
// builtin only when it is a core function of such a row under another name
// or a constructor of the explicit allow-list registered by the system's
// own tables. Nothing allowed reads a file, runs code or calls a function the
// text names.
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/compiler/cmdline.h"
#include "engine/core/builtins.h"
#include "engine/core/interp.h"
#include "engine/core/names.h"

namespace {

// Constructors of native classes whose objects are plain data: making one
// reads no file, takes no system resource and runs no code.
constexpr const char* kDataConstructors[] = {"quaternion"};

bool data_only_builtin(EngineContext* ctx, int32_t k) {
    const BuiltinRecord* rec = builtin_record_by_index(ctx, k);
    if (rec == nullptr || rec->handler == nullptr || builtin_record_is_special(rec)) return false;
    char name[kName32 + 1];
    name32_copy(name, rec->name);
    if (rec->cls >= 0) {
        const int core = core_function_find(name, -1);
        return core >= 0 && opcode_builds_data_only(int(kCoreFunctions[core].opcode));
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
                                 : opcode_builds_data_only(op);
        if (!allowed) return false;
        ip += len;
        left -= len;
    }
    return false;
}
