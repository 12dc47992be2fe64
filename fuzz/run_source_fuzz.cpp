// Fuzz target that compiles and runs arbitrary source text as a sandboxed
// evaluated text in a small block: the text runs in a frame of its own whose
// sandbox word is set (no group builtins, no globals), with the system's own
// tables and a console that discards what it is given. No file back-end and
// no extension loader are registered. A break poll stops long runs, and the
// number of resumes is capped.
//
// Input: one control byte, then the source. Bit 0: optimisation level 4
// (else 1); bits 1-3: how many break polls a run may take (1 to 8).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/compiler/cmdline.h"
#include "engine/core/frame.h"
#include "engine/core/hooks.h"
#include "engine/core/interp.h"
#include "fuzz/fuzz_engine.h"
#include "system/libraries.h"

namespace {

int console_write(EngineContext*, int fd, const char*, int, uintptr_t) {
    return fd == -1 || fd == 1 || fd == 2 ? 0 : 302;
}

const BuiltinRecord kConsole[] = {
    {handler_address(console_write), 0, 0, "+write", 1, 0, 0, 0},
    {},
};

int g_polls_left = 0;

int stop_after_polls(uintptr_t) {
    return --g_polls_left < 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    static FuzzEngine engine(1 << 20, [](EngineContext* ctx) {
        const BuiltinRecord* const tables[] = {kConsole};
        if (register_system_libraries(ctx, tables, 1) != 0) std::abort();
        ctx->lang_extensions = 1;
        ctx->break_fn = stop_after_polls;
    });
    EngineContext* ctx = engine.restore();
    ctx->optimization = data[0] & 1 ? 4 : 1;
    g_polls_left = 1 + ((data[0] >> 1) & 7);
    const std::vector<char> text(data + 1, data + size);
    int st = eval_command_line(ctx, text.data(), int64_t(text.size()), 0, 0,
                               {.new_frame = true, .forward_refs = true});
    if (st != 0) return 0;
    ctx->desc_base[ctx->frame + FRAME_SANDBOXED] = 1;
    for (int resumes = 0; resumes < 64; ++resumes) {
        st = engine_run(ctx, 0);
        if (st != 500) break;
    }
    return 0;
}
