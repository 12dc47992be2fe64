// The engine of a fuzz target: set up once (engine_init checks every core
// table, which would cost more than most inputs), then restored byte for byte
// for each input. The block is restored at the address it was set up at, so
// the context's base pointers hold again without a re-layout.
//
// The block lives in a host kit with the pattern allocator, as in the test
// hosts: growth moves it to new memory filled with a pattern, so a raw
// address kept across it shows up as a use after free.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/context_fields.h"
#include "engine/engine.h"
#include "system/host_kit.h"

class FuzzEngine {
public:
    // setup runs once, after engine_start and engine_reset.
    template <class Setup> FuzzEngine(size_t bytes, Setup setup) : home_size_(bytes) {
        if (kit_.start(bytes) != 0) std::abort();
        home_ = kit_.ctx();
        memory_.home = home_;
        engine_reset(home_);
        setup(home_);
        const auto* b = reinterpret_cast<const unsigned char*>(home_);
        pristine_.assign(b, b + bytes);
    }
    FuzzEngine(const FuzzEngine&) = delete;
    FuzzEngine& operator=(const FuzzEngine&) = delete;

    // The engine as it was after the setup.
    EngineContext* restore() {
        kit_.take_block(home_, home_size_);
        std::memcpy(home_, pristine_.data(), home_size_);
        return ctx();
    }

    EngineContext* ctx() const { return kit_.ctx(); }
    size_t size() const { return kit_.size(); }
    HostKit& kit() { return kit_; }

    // Grows the block to new_size through the given overflow code; returns
    // engine_from_offsets' status.
    int grow(size_t new_size, int overflow) { return kit_.grow_to(new_size, overflow); }

private:
    // The home block stays for the next restore.
    struct HomeBlocks : PatternBlocks {
        void release(void* block) override {
            if (block != home) PatternBlocks::release(block);
        }
        void* home = nullptr;
    };

    HomeBlocks memory_;
    HostKit kit_{memory_};
    EngineContext* home_;
    size_t home_size_;
    std::vector<unsigned char> pristine_;
};

// The used words of both stacks.
struct Stacks {
    std::vector<int32_t> desc;
    std::vector<uint64_t> data;
    explicit Stacks(EngineContext* ctx)
        : desc(ctx->desc_base, ctx->desc_base + ctx->desc_top),
          data(ctx->data_base, ctx->data_base + ctx->data_top) {}
    bool operator==(const Stacks&) const = default;
};
