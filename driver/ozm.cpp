// The console driver of the engine. Until the compiler runs it starts an
// engine in a block of the default size and prints the engine's version.
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"

int main() {
    const size_t size = 1 << 20;
    void* block = std::aligned_alloc(16, size);
    EngineContext* ctx = nullptr;
    int st = block ? engine_init(size, block, &ctx) : ST_INIT_FAILED;
    if (st != 0) {
        std::fprintf(stderr, "ozm: the engine did not start (status %d)\n", st);
        std::free(block);
        return 1;
    }
    engine_reset(ctx);
    std::printf("%s\n", engine_version());
    std::free(block);
    return 0;
}
