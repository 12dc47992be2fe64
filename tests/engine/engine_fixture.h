// A test host for the engine: owns the memory block and grows it the way the
// shell does, with an allocator that always moves the block, so that every
// test of growth also checks that nothing kept a raw address.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "engine/engine.h"

class TestEngine {
public:
    explicit TestEngine(size_t bytes = 1 << 16, bool reset = true) : size_(bytes) {
        block_ = static_cast<uint8_t*>(std::aligned_alloc(16, round16(bytes)));
        std::memset(block_, 0xA5, round16(bytes)); // no reliance on zeroed memory
        status_ = engine_start(bytes, block_, &ctx_);
        if (status_ == 0 && reset) engine_reset(ctx_);
    }
    ~TestEngine() { std::free(block_); }
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    EngineContext* ctx() const { return ctx_; }
    int status() const { return status_; }
    size_t size() const { return size_; }

    // Grows the block to new_size through the given overflow code; the block
    // always lands at a new address. Returns engine_from_offsets' status.
    int grow(size_t new_size, int overflow) {
        engine_to_offsets(ctx_);
        auto* moved = static_cast<uint8_t*>(std::aligned_alloc(16, round16(new_size)));
        std::memset(moved, 0x5A, round16(new_size));
        std::memcpy(moved, block_, std::min(size_, new_size));
        std::free(block_);
        block_ = moved;
        ctx_ = reinterpret_cast<EngineContext*>(block_);
        int st = engine_from_offsets(ctx_, new_size, overflow);
        if (st == 0) size_ = new_size;
        return st;
    }

private:
    static size_t round16(size_t n) { return (n + 15) & ~size_t(15); }
    size_t size_;
    uint8_t* block_ = nullptr;
    EngineContext* ctx_ = nullptr;
    int status_ = -1;
};

// The real value of a 1-by-1 plain matrix at a position.
inline double top_real(EngineContext* ctx, int position = 0) {
    double x;
    std::memcpy(&x, value_payload(ctx, position), 8);
    return x;
}
