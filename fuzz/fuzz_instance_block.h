// The instance block of a runtime fuzz target: set up once with the
// runtime's table, then restored byte for byte for every input, at the
// address it was set up at, so no pointer needs a re-layout.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/block/instance_block.h"
#include "runtime/runtime_library.h"

struct FuzzBlock {
    void* memory = nullptr;
    InstanceBlockHeader* block = nullptr;
    size_t bytes = 0;
    std::vector<unsigned char> pristine;

    explicit FuzzBlock(size_t size) : bytes(size) {
        memory = std::aligned_alloc(16, bytes);
        if (memory == nullptr ||
            init_instance_block(int64_t(bytes), memory, &block, false, false, 0, 1) != 0)
            std::abort();
        const BuiltinRecord* tables[] = {kRuntimeLibraryTable};
        if (register_system_libraries(block_engine(block), tables, 1) != 0) std::abort();
        const auto* b = static_cast<const unsigned char*>(memory);
        pristine.assign(b, b + bytes);
    }

    InstanceBlockHeader* restore() {
        std::memcpy(memory, pristine.data(), bytes);
        return block;
    }
};
