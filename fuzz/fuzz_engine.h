// The engine of a fuzz target: set up once (engine_init checks every core
// table, which would cost more than most inputs), then restored byte for byte
// for each input. The block is restored at the address it was set up at, so
// the context's base pointers hold again without a re-layout.
//
// Growth moves the block to new memory filled with a pattern, as the test
// hosts do, so a raw address kept across it shows up as a use after free.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/engine.h"

class FuzzEngine {
public:
    // setup runs once, after engine_init and engine_reset.
    template <class Setup> FuzzEngine(size_t bytes, Setup setup) : home_size_(bytes) {
        home_ = allocate(bytes, 0xA5);
        EngineContext* ctx;
        if (engine_start(bytes, home_, &ctx) != 0) std::abort();
        engine_reset(ctx);
        setup(ctx);
        const auto* b = static_cast<const unsigned char*>(home_);
        pristine_.assign(b, b + bytes);
    }
    FuzzEngine(const FuzzEngine&) = delete;
    FuzzEngine& operator=(const FuzzEngine&) = delete;

    // The engine as it was after the setup.
    EngineContext* restore() {
        if (block_ != home_) std::free(block_);
        block_ = home_;
        size_ = home_size_;
        std::memcpy(home_, pristine_.data(), home_size_);
        return ctx();
    }

    EngineContext* ctx() const { return static_cast<EngineContext*>(block_); }
    size_t size() const { return size_; }

    // Grows the block to new_size through the given overflow code; returns
    // engine_from_offsets' status.
    int grow(size_t new_size, int overflow) {
        engine_to_offsets(ctx());
        void* moved = allocate(new_size, 0x5A);
        std::memcpy(moved, block_, size_ < new_size ? size_ : new_size);
        if (block_ != home_) std::free(block_);
        block_ = moved;
        const int st = engine_from_offsets(ctx(), new_size, overflow);
        if (st == 0) size_ = new_size;
        return st;
    }

private:
    static void* allocate(size_t bytes, int pattern) {
        const size_t rounded = (bytes + 15) & ~size_t(15);
        void* p = std::aligned_alloc(16, rounded);
        if (p == nullptr) std::abort();
        std::memset(p, pattern, rounded);
        return p;
    }

    void* home_;
    size_t home_size_;
    void* block_ = nullptr;
    size_t size_ = 0;
    std::vector<unsigned char> pristine_;
};
