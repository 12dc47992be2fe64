// A host of an instance block for tests: it grows the block by moving it
// every time into fresh memory, poisoning the old one, with sizes it may be
// told in advance, and records what descriptor 2 receives.
#pragma once

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "engine/engine.h"
#include "runtime/block/instance_block.h"

// Runs a text in the block's engine to its end: 0 or the status that ended it.
inline int run(InstanceBlockHeader* block, const char* text) {
    EngineContext* ctx = block_engine(block);
    int st = run_command_line(ctx, text, -1);
    if (st != ST_SUSPENDED) return st;
    while ((st = engine_run(ctx, 0)) == ST_SUSPENDED) {
    }
    return st;
}

struct BlockHost {
    InstanceBlockHeader* block = nullptr;
    size_t allocated = 0;
    std::deque<int64_t> sizes; // the next sizes grow answers; else 1.5 x
    bool stuck = false;        // answer true without growing
    int calls = 0;
    std::string errors; // what descriptor 2 received
    BuiltinRecord hooks[2] = {};

    static bool grow(InstanceBlockHeader** ref, int64_t* size, int64_t required, void* context) {
        auto* host = static_cast<BlockHost*>(context);
        host->calls += 1;
        if (host->stuck) return true;
        int64_t next = required > 0 ? required : *size + *size / 2;
        if (!host->sizes.empty()) {
            next = host->sizes.front();
            host->sizes.pop_front();
        }
        const size_t bytes = (size_t(next) + 15) & ~size_t(15);
        void* moved = std::aligned_alloc(16, bytes);
        if (moved == nullptr) return false;
        std::memset(moved, 0x5A, bytes);
        std::memcpy(moved, *ref, host->allocated < bytes ? host->allocated : bytes);
        std::memset(static_cast<void*>(*ref), 0xA5, host->allocated);
        std::free(*ref);
        *ref = static_cast<InstanceBlockHeader*>(moved);
        host->block = *ref;
        host->allocated = bytes;
        *size = next;
        return true;
    }

    static int write_hook(EngineContext*, int fd, const char* bytes, int length, uintptr_t data) {
        if (fd != 2) return fd == 1 ? 0 : ST_NOT_MY_DESCRIPTOR;
        reinterpret_cast<BlockHost*>(data)->errors.append(bytes, size_t(length));
        return 0;
    }

    // A block of `bytes` bytes with the recording hook registered, after
    // `table`, `extra` and `more` when they are given.
    int start(size_t bytes, const BuiltinRecord* table = nullptr,
              const BuiltinRecord* extra = nullptr, const BuiltinRecord* more = nullptr) {
        allocated = (bytes + 15) & ~size_t(15);
        void* memory = std::aligned_alloc(16, allocated);
        std::memset(memory, 0xA5, allocated);
        const int st = init_instance_block(int64_t(bytes), memory, &block, false, false, 0, 1);
        if (block == nullptr) std::free(memory);
        if (st != 0) return st;
        block->callbacks.grow = grow;
        block->callbacks.grow_context = this;
        hooks[0].handler = handler_address(write_hook);
        hooks[0].selector = reinterpret_cast<uintptr_t>(this);
        std::strcpy(hooks[0].name, "+write");
        hooks[0].min_in = NEWLINE_LF;
        const BuiltinRecord* tables[4] = {};
        int n = 0;
        for (const BuiltinRecord* t :
             {table, extra, more, static_cast<const BuiltinRecord*>(hooks)})
            if (t) tables[n++] = t;
        return register_system_libraries(block_engine(block), tables, n);
    }

    ~BlockHost() { std::free(block); }
};
