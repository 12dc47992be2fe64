// Fuzz target of the console driver's path: a text runs as command lines of
// the base workspace through the host kit, which grows the block whenever the
// code asks for room (up to a small limit) and runs the instruction again.
// Library sources and function files come from the input too, so `use`,
// `useifexists`, `include` and calls of unknown names read them.
//
// Input: one control byte, then up to three parts separated by the byte
// 0x01: the program, the library source "lib" (extension "lml") and the
// function file "fn" (extension "m"). Control bits 0: optimisation level 4
// (else 1); bits 1-3: break polls a text may take (1 to 8). However the text
// ends (an error, a halt, room refused), no frame of it may be left behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/builtins.h"
#include "engine/core/frames.h"
#include "engine/core/hooks.h"
#include "fuzz/fuzz_engine.h"
#include "system/libraries.h"

namespace {

std::string g_lib, g_fn;
int g_polls_left = 0;

int stop_after_polls(uintptr_t) {
    return --g_polls_left < 0;
}

int console_write(EngineContext*, int fd, const char*, int, uintptr_t) {
    return fd == 1 || fd == 2 ? 0 : ST_NOT_MY_DESCRIPTOR;
}

int serve_source(EngineContext*, const char* name, const char* ext, const char*, char* buffer,
                 int size, int* count, int, int* line, uint8_t*, uintptr_t) {
    *count = 0;
    *line = 1;
    const std::string* text = nullptr;
    if (std::strcmp(name, "lib") == 0 && ext && std::strcmp(ext, "lml") == 0) text = &g_lib;
    if (std::strcmp(name, "fn") == 0 && ext && std::strcmp(ext, "m") == 0) text = &g_fn;
    if (text == nullptr) return ST_NOT_HERE;
    if (text->size() > size_t(size > 0 ? size : 0)) return ST_DATA_OVERFLOW;
    std::memcpy(buffer, text->data(), text->size());
    *count = int(text->size());
    return ST_OK;
}

const BuiltinRecord kHost[] = {
    {handler_address(console_write), 0, 0, "+write", 1, 0, 0, 0},
    {handler_address(serve_source), 0, 0, "+readlib", 0, 0, 0, 0},
    {handler_address(serve_source), 0, 0, "+readfn", 0, 0, 0, 0},
    {},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    static FuzzEngine engine(1 << 20, [](EngineContext* ctx) {
        // The system's tables before the file back-end (the program must not
        // write files beside the fuzzer), then the host's hooks.
        const BuiltinRecord* const* system = nullptr;
        if (system_library_tables(&system) < 2) std::abort();
        const BuiltinRecord* const tables[] = {system[0], system[1], kHost};
        if (register_builtin_tables(ctx, tables, 3, 2) != 0) std::abort();
        ctx->lang_extensions = 1;
        ctx->grow_in_run = 1;
        ctx->break_fn = stop_after_polls;
    });
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t a = input.find('\x01');
    const size_t b = a == std::string::npos ? a : input.find('\x01', a + 1);
    const std::string program = input.substr(0, a);
    g_lib =
        a == std::string::npos ? "" : input.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    g_fn = b == std::string::npos ? "" : input.substr(b + 1);

    const int32_t base = engine.restore()->frame;
    HostKit& kit = engine.kit();
    kit.set_block_limit(size_t(8) << 20);
    kit.ctx()->optimization = data[0] & 1 ? 4 : 1;
    g_polls_left = 1 + ((data[0] >> 1) & 7);
    kit.run_text(program.data(), program.size());
    // However the text ended, the next one starts in the base workspace.
    if (kit.ctx()->frame != base) std::abort();
    return 0;
}
