// The VK compiler on arbitrary text, in a small instance block restored for
// every input (at the address it was set up at, so no pointer needs a
// re-layout). A failure must leave the record fill, the instances and the
// store's records as they were; a success must leave a well-formed record
// chain: every length at least 2, ending exactly at the fill.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/instance_block.h"
#include "runtime/runtime_library.h"
#include "runtime/variable_store.h"
#include "runtime/vk_compiler.h"

namespace {

constexpr size_t kBlockBytes = size_t(1) << 20;

struct FuzzBlock {
    void* memory = nullptr;
    InstanceBlockHeader* block = nullptr;
    std::vector<unsigned char> pristine;

    FuzzBlock() {
        memory = std::aligned_alloc(16, kBlockBytes);
        if (memory == nullptr ||
            init_instance_block(int64_t(kBlockBytes), memory, &block, false, false, 0, 1) != 0)
            std::abort();
        const BuiltinRecord* tables[] = {kRuntimeLibraryTable};
        if (register_system_libraries(block_engine(block), tables, 1) != 0) std::abort();
        const auto* b = static_cast<const unsigned char*>(memory);
        pristine.assign(b, b + kBlockBytes);
    }

    InstanceBlockHeader* restore() {
        std::memcpy(memory, pristine.data(), kBlockBytes);
        return block;
    }
};

bool chain_well_formed(InstanceBlockHeader* block) {
    const auto* w = reinterpret_cast<const int32_t*>(block_region(block, 2));
    int32_t p = 0;
    while (p < block->record_fill) {
        if (p + 2 > block->record_fill || w[p + 1] < 2) return false;
        p += w[p + 1];
    }
    return p == block->record_fill;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzBlock fuzz;
    InstanceBlockHeader* block = fuzz.restore();
    const int32_t fill = block->record_fill;
    const int32_t count = block->instance_count;
    const int32_t records = var_store_info(block_region(block, 4)).record_count;
    int32_t id = -1;
    const int st =
        compile_vk_file(block, reinterpret_cast<const char*>(data), int64_t(size), &id, "fuzz.vk");
    if (st != 0) {
        if (block->record_fill != fill || block->instance_count != count ||
            var_store_info(block_region(block, 4)).record_count != records)
            std::abort();
    } else if (!chain_well_formed(block) || block->instance_count != count + 1) {
        std::abort();
    }
    return 0;
}
