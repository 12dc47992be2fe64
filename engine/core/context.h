// The context inside the engine: setting up its areas in a new block, the
// sizes of what lies behind it, the named blocks in the data-stack region,
// and the code origin. Hosts start, reset and move engines through the host
// face (engine/engine.h); this is what the engine's own areas share beyond
// it. (engine/core/context.cpp)
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/context_fields.h"

// Lays out the context and the areas in a block of n bytes (16-byte
// aligned); engine_start (system/start.cpp) adds the API table and the seed.
int engine_init(size_t n, void* block, EngineContext** ctx);

// Empties both stacks (no frame), forgets the errors, ends the tasks and
// releases every variable block but those of global variables.
void engine_reset_stacks(EngineContext* ctx);

// Units of the library list and of the copied records behind the context.
int32_t library_list_units(int32_t libraries);
int32_t copied_record_units(int32_t records);

// A named block in the data-stack region: a 40-byte header, then its data.
struct NamedBlockHeader {
    char name[32];
    uint32_t units;
    uint32_t reserved;
};
static_assert(sizeof(NamedBlockHeader) == 40, "named block header is 40 bytes");

// The first code unit behind the function table: kind-1 code locations and the
// code positions of function-table entries count from here.
inline int16_t* code_origin(EngineContext* ctx) {
    return ctx->code_base + int64_t(ctx->fun_max) * 8;
}
