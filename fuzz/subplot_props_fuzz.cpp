// Fuzz target of the matrices subplotprops, subplotsync and scalesync read
// (a data block's `_props` and `_sync` come from saved files): an instance
// with a 2 x 2 grid, restored for every input, takes the input's doubles
// as the properties and camera rows, the synchronisation rows or the
// indices. The subplots outside the grid must stay untouched, and a call
// that succeeds must consume its inputs. The layout variables `_pl`,
// `_ssync` and `_3d` (saved with the application and set by any handler)
// take the doubles too, and undo's restore of the layout reads them.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "runtime/block/instance_block.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/layout_variables.h"
#include "runtime/figure_library.h"
#include "runtime/graphics_library.h"
#include "runtime/layout_builtins.h"
#include "runtime/runtime_library.h"
#include "runtime/scale_builtins.h"
#include "runtime/vk/vk_compiler.h"

namespace {

const char kApplication[] = "figure \"A\"\ndraw plot(1)\nfigure \"B\"\ndraw plot3(1, 2, 3)\n";
const char kGrid[] = "A\tB\nB\tA";
constexpr int32_t kGridCount = 4;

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
        block->environment = BuiltinEnvironment{block, id, 0, 0};
        EngineContext* ctx = block_engine(block);
        if (push_string_bytes(ctx, int32_t(sizeof kGrid - 1), kGrid) != 0 ||
            builtin_subplots(ctx, 1, 0, selector()) != 0)
            std::abort();
        const auto* b = static_cast<const unsigned char*>(memory);
        pristine.assign(b, b + bytes);
    }

    uintptr_t selector() { return reinterpret_cast<uintptr_t>(&block->environment); }

    InstanceBlockHeader* restore() {
        std::memcpy(memory, pristine.data(), bytes);
        return block;
    }
};

int push_rows(EngineContext* ctx, int32_t rows, int32_t columns, const double* v) {
    double* re = nullptr;
    if (int st = push_matrix(ctx, rows, columns, &re, nullptr)) return st;
    if (int64_t(rows) * columns > 0) std::memcpy(re, v, sizeof(double) * size_t(rows) * columns);
    return 0;
}

// Stores the top value as variable `code` at the current level and pops it.
int store_top(InstanceBlockHeader* block, int32_t id, int32_t code) {
    EngineContext* ctx = block_engine(block);
    int32_t units = 0;
    uint8_t* data = nullptr;
    int st = value_record_size(ctx, 0, &units);
    if (st == 0) st = var_store_set(block_region(block, 4), id, 0, code, units, &data);
    if (st == 0 && data != nullptr) st = value_to_record(ctx, 0, data);
    pop_top(ctx);
    return st;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fuzz;
    if (size < 1 || size > 4096) return 0;
    InstanceBlockHeader* block = fuzz.restore();
    EngineContext* ctx = block_engine(block);
    const uint8_t which = data[0] % 6;
    std::vector<double> v((size - 1) / sizeof(double));
    if (!v.empty()) std::memcpy(v.data(), data + 1, v.size() * sizeof(double));
    const int32_t n = int32_t(v.size());
    const int32_t depth = ctx->desc_top;
    int st = 0;
    switch (which) {
    case 0:
    case 1: {
        // The properties of the four subplots, then camera rows from the rest.
        const int32_t columns = which == 0 ? 5 : 9;
        const int32_t p = n >= kGridCount * columns ? kGridCount : 0;
        const int32_t c = (n - p * columns) / 17;
        if (push_rows(ctx, p, columns, v.data()) != 0 ||
            push_rows(ctx, c, c > 0 ? 17 : 0, v.data() + p * columns) != 0)
            return 0;
        st = builtin_subplotprops(ctx, 2, 0, fuzz.selector());
        break;
    }
    case 2: {
        const int32_t rows = n >= 2 * kGridCount ? kGridCount : 0;
        if (push_rows(ctx, rows, 2, v.data()) != 0) return 0;
        st = builtin_subplotsync(ctx, 1, 0, fuzz.selector());
        break;
    }
    case 3:
        if (push_rows(ctx, 1, n, v.data()) != 0) return 0;
        st = builtin_scalesync(ctx, 1, 0, fuzz.selector());
        break;
    default: {
        // A layout of the grid's shape or of any other, or synchronisation
        // and camera rows, restored as undo restores them.
        const bool plot = which == 4;
        const int32_t c = n / 17, s = (n - 17 * c) / 2;
        if (plot ? push_rows(ctx, 1, n, v.data()) != 0 || store_top(block, fuzz.id, 100) != 0
                 : push_rows(ctx, c, c > 0 ? 17 : 0, v.data()) != 0 ||
                       store_top(block, fuzz.id, 103) != 0 ||
                       push_rows(ctx, s, s > 0 ? 2 : 0, v.data() + 17 * c) != 0 ||
                       store_top(block, fuzz.id, 102) != 0)
            return 0;
        apply_layout_variables(&block, fuzz.id);
        if (ctx->desc_top != depth) std::abort();
        // A valid layout may change any subplot.
        return 0;
    }
    }
    if (st == 0 && ctx->desc_top != depth) std::abort();
    const InstanceRecord* r = find_instance_record(block, fuzz.id);
    const size_t record_at = size_t(reinterpret_cast<const unsigned char*>(r) -
                                    static_cast<const unsigned char*>(fuzz.memory));
    const auto* before = reinterpret_cast<const InstanceRecord*>(fuzz.pristine.data() + record_at);
    for (int32_t k = kGridCount; k < kSubplotCount; ++k)
        if (std::memcmp(&r->subplots[k], &before->subplots[k], sizeof(SubplotRecord)) != 0)
            std::abort();
    return 0;
}
