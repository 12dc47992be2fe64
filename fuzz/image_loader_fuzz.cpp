// Fuzz target of the saved-image loader. The first input byte chooses the
// form of the rest: 0, an image as it is, for the chunk reader; otherwise
// the header and areas uncompressed, which the target encodes as chunks, so
// that mutations reach the checks behind zlib's. A load that succeeds is
// followed by the task operations that trust what the loader checked.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/builtins.h"
#include "engine/core/hooks.h"
#include "engine/core/tasks.h"
#include "tests/engine/core/image_writer.h"

namespace {

int b_nothing(EngineContext*, int, int, uintptr_t) {
    return 0;
}

const BuiltinRecord kTable[] = {
    {handler_address(b_nothing), 0, 0, "log", 1, 1, 0, 0},
    {handler_address(b_nothing), 0, 0, "add", 2, 2, 1, 1},
    {handler_address(b_nothing), 0, 0, "lt", 2, 2, 1, 1},
    {nullptr, 0, 0, "@group", 0, 0, 0, 0},
    {},
};

constexpr size_t kBlockBytes = 1 << 16;

// Header and areas, each area as many bytes as the header says or as are
// left, encoded as chunks.
std::string encode_raw(const uint8_t* data, size_t size) {
    if (size < size_t(kImageHeaderBytes))
        return std::string(reinterpret_cast<const char*>(data), size);
    int32_t h[IMG_HEADER_WORDS];
    std::memcpy(h, data, kImageHeaderBytes);
    std::string out = chunk_of(bytes_at(h, kImageHeaderBytes));
    size_t at = kImageHeaderBytes;
    const int64_t areas[] = {4 * int64_t(h[IMG_DESC_WORDS]), 8 * int64_t(h[IMG_DATA_UNITS]),
                             8 * int64_t(h[IMG_VAR_CELLS]),  16 * int64_t(h[IMG_FUN_COUNT]),
                             2 * int64_t(h[IMG_CODE_UNITS]), int64_t(h[IMG_SYM_BYTES])};
    for (int64_t n : areas) {
        const size_t take = n < 0 || uint64_t(n) > size - at ? size - at : size_t(n);
        out += chunk_of(std::string(reinterpret_cast<const char*>(data) + at, take));
        at += take;
    }
    return out + std::string(kImageTrailerBytes, '\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static void* block = std::aligned_alloc(16, kBlockBytes);
    std::memset(block, 0xA5, kBlockBytes);
    EngineContext* ctx;
    if (engine_start(kBlockBytes, block, &ctx) != 0) std::abort();
    engine_reset(ctx);
    if (register_builtin_table(ctx, kTable) != 0) std::abort();

    std::string image = data[0] == 0
                            ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1)
                            : encode_raw(data + 1, size - 1);
    std::FILE* stream = fmemopen(image.data(), image.size(), "rb");
    if (stream == nullptr) return 0;
    const int st = load_engine_state(stream, ctx);
    std::fclose(stream);
    if (st != 0) return 0;
    for (int32_t t = ctx->task_list; t != 0; t = ctx->task_list) {
        task_switch(kChooseTask, ctx);
        task_switch(t, ctx);
        task_remove(ctx, t);
    }
    return 0;
}
