// The VK compiler on arbitrary text, in a small instance block restored for
// every input (at the address it was set up at, so no pointer needs a
// re-layout). A failure must leave the record fill, the instances and the
// store's records as they were; a success must leave a well-formed record
// chain: every length at least 2, ending exactly at the fill.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_instance_block.h"
#include "runtime/block/instance_block.h"
#include "runtime/block/variable_store.h"
#include "runtime/vk/vk_compiler.h"

namespace {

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
    static FuzzBlock fuzz(size_t(1) << 20);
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
