// Fuzz target of str2obj: whatever text it accepts is data only, so building
// the values runs no code. Builtins that must never run under it are
// registered: a function and a constructor of an '@' group, and a function
// of a '!' library; each aborts when called. Calls of user functions are
// refused before anything runs, so none is defined.
//
// Input: the text, read as the one argument of str2obj with 1 to 4 outputs
// (the first byte, modulo 4, plus 1).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/builtins.h"
#include "engine/corefun/evalfuns.h"
#include "fuzz/fuzz_engine.h"
#include "system/libraries.h"

namespace {

int must_not_run(EngineContext*, int, int, uintptr_t) {
    std::abort();
}

int console_write(EngineContext*, int fd, const char*, int, uintptr_t) {
    return fd == 1 || fd == 2 ? 0 : ST_NOT_MY_DESCRIPTOR;
}

const BuiltinRecord kProbes[] = {
    {handler_address(console_write), 0, 0, "+write", 1, 0, 0, 0},
    {nullptr, 0, 0, "!probes", 0, 0, 0, 0},
    {handler_address(must_not_run), 0, 0, "probe", 0, 64, 0, 64},
    {nullptr, 0, 0, "@probes", 0, 0, 0, 0},
    {handler_address(must_not_run), 0, 0, "gprobe", 0, 64, 0, 64},
    {handler_address(must_not_run), 0, -1, "cprobe", 0, 64, 1, 1},
    {},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    static FuzzEngine engine(1 << 20, [](EngineContext* ctx) {
        const BuiltinRecord* const* system = nullptr;
        if (system_library_tables(&system) < 2) std::abort();
        const BuiltinRecord* const tables[] = {system[0], system[1], kProbes};
        if (register_builtin_tables(ctx, tables, 3, 2) != 0) std::abort();
        ctx->lang_extensions = 1;
    });
    EngineContext* ctx = engine.restore();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (push_string_bytes(ctx, int32_t(text.size()), text.data()) != 0) return 0;
    builtin_str2obj(ctx, 1, 1 + data[0] % 4, 0);
    return 0;
}
