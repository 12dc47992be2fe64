// A test host for the engine: holds the block in a host kit, as the shell
// does, with the kit's pattern allocator, which always moves the block and
// fills new memory with a pattern, so that every test of growth also checks
// that nothing kept a raw address or relied on zeroed memory.
//
// Tests look inside the engine: besides the faces, the fixture gives them
// the core's headers of values, calls, frames and the interpreter.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/builtin.h"
#include "engine/core/args.h"
#include "engine/core/builtins.h"
#include "engine/core/containers.h"
#include "engine/core/context.h"
#include "engine/core/frames.h"
#include "engine/core/interp.h"
#include "engine/core/numeric.h"
#include "engine/core/strings.h"
#include "engine/core/utf8.h"
#include "engine/core/variables.h"
#include "engine/engine.h"
#include "system/host_kit.h"

class TestEngine {
public:
    explicit TestEngine(size_t bytes = 1 << 16, bool reset = true) {
        status_ = kit_.start(bytes);
        if (status_ == 0 && reset) engine_reset(kit_.ctx());
    }
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    EngineContext* ctx() const { return kit_.ctx(); }
    int status() const { return status_; }
    size_t size() const { return kit_.size(); }

    // Grows the block to new_size through the given overflow code; the block
    // always lands at a new address. Returns engine_from_offsets' status.
    int grow(size_t new_size, int overflow) { return kit_.grow_to(new_size, overflow); }

private:
    PatternBlocks memory_;
    HostKit kit_{memory_};
    int status_ = -1;
};

// Starts an engine in the kit as the console host does: the system's tables
// registered, and growth in runs answered by growing and running again.
inline int start_system_engine(HostKit& kit, size_t bytes) {
    if (int st = kit.start(bytes)) return st;
    kit.ctx()->grow_in_run = 1;
    engine_reset(kit.ctx());
    return kit.register_libraries(nullptr, 0);
}

inline int run_text(HostKit& kit, const std::string& text) {
    return kit.run_text(text.data(), text.size());
}

// The real value of a 1-by-1 plain matrix at a position.
inline double top_real(EngineContext* ctx, int position = 0) {
    double x;
    std::memcpy(&x, value_payload(ctx, position), 8);
    return x;
}
