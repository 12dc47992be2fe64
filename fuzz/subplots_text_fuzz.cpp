// Fuzz target of the grid texts `subplots` reads (a data block's `_plots`
// comes from saved files): an instance with three figure entries, restored
// for every input, takes the input as its grid text. The grid must stay
// within the subplot records, the text must be consumed, and reading the
// grid back must work.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "runtime/block/instance_block.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure_library.h"
#include "runtime/graphics_library.h"
#include "runtime/layout_builtins.h"
#include "runtime/runtime_library.h"
#include "runtime/vk/vk_compiler.h"

namespace {

const char kApplication[] = "figure \"A\"\ndraw plot(1)\nfigure \"B\"\ndraw plot(2)\n"
                            "figure \"C C\"\ndraw plot(3)\n";

struct Fixture {
    void* memory = nullptr;
    InstanceBlockHeader* block = nullptr;
    size_t bytes = size_t(1) << 21;
    std::vector<unsigned char> pristine;
    int32_t id = -1;

    Fixture() {
        memory = std::aligned_alloc(16, bytes);
        if (memory == nullptr ||
            init_instance_block(int64_t(bytes), memory, &block, false, false, 0, 1) != 0)
            std::abort();
        const BuiltinRecord* tables[] = {kRuntimeLibraryTable, kFigureLibraryTable,
                                         kGraphicsLibraryTable};
        if (register_system_libraries(block_engine(block), tables, 3) != 0) std::abort();
        if (compile_vk_file(block, kApplication, int64_t(sizeof kApplication - 1), &id,
                            "fuzz.vk") != 0)
            std::abort();
        const auto* b = static_cast<const unsigned char*>(memory);
        pristine.assign(b, b + bytes);
    }

    InstanceBlockHeader* restore() {
        std::memcpy(memory, pristine.data(), bytes);
        return block;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fuzz;
    InstanceBlockHeader* block = fuzz.restore();
    EngineContext* ctx = block_engine(block);
    if (size > 4096) return 0;
    block->environment = BuiltinEnvironment{block, fuzz.id, 0, 0};
    const uintptr_t selector = reinterpret_cast<uintptr_t>(&block->environment);
    const int32_t depth = ctx->desc_top;
    if (push_string_bytes(ctx, int32_t(size), reinterpret_cast<const char*>(data)) != 0) return 0;
    if (builtin_subplots(ctx, 1, 0, selector) != 0) return 0;
    const InstanceRecord* r = find_instance_record(block, fuzz.id);
    if (ctx->desc_top != depth || r->grid_rows < 1 || r->grid_columns < 1 ||
        r->grid_rows * r->grid_columns > kSubplotCount)
        std::abort();
    if (builtin_subplots(ctx, 0, 1, selector) != 0 || ctx->desc_top != depth + 3) std::abort();
    return 0;
}
