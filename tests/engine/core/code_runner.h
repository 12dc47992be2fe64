// A fixture that runs hand-assembled functions with test builtins: `give`
// pushes the next values the test prepared (as many as its outputs), `seen`
// records and pops every value it is given, so a test can feed any value
// into compiled code and compare what comes out, value by value, with values
// built directly; `ref` pushes a variable reference to local 0.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/calls.h"
#include "engine/core/errors.h"
#include "engine/core/variables.h"
#include "system/libraries.h"
#include "tests/engine/core/code_asm.h"
#include "tests/engine/textio/mock_streams.h"
#include "tests/engine/value_readers.h"

// A value as it lies on the stack: class bits, kind and payload.
struct Snap {
    uint32_t flags;
    int32_t size;
    int32_t kind;
    std::vector<uint64_t> payload;
    bool operator==(const Snap&) const = default;
};

inline Snap snap(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_descriptor(ctx, position);
    const uint64_t* p = value_payload(ctx, position);
    return {d->flags & kClassBits, d->size, d->kind, std::vector<uint64_t>(p, p + d->size)};
}

inline int push_snap(EngineContext* ctx, const Snap& s) {
    return push_raw(ctx, s.flags, s.kind, s.payload);
}

// What a builder pushes, taken off the stack again.
inline Snap snap_of(EngineContext* ctx, const std::function<int(EngineContext*)>& build) {
    EXPECT_EQ(build(ctx), 0);
    Snap s = snap(ctx, 0);
    stack_drop_below(ctx, 0, 1);
    return s;
}

inline std::ostream& operator<<(std::ostream& os, const Snap& s) {
    os << "{flags " << s.flags << ", size " << s.size << ", kind " << s.kind << ", units";
    for (uint64_t u : s.payload)
        os << " " << std::hex << u << std::dec;
    return os << "}";
}

inline std::vector<std::function<int(EngineContext*)>> g_give;
inline size_t g_given = 0; // the next of g_give
inline std::vector<Snap> g_seen;

inline int runner_give(EngineContext* ctx, int, int nargout, uintptr_t) {
    for (int k = 0; k < nargout; ++k) {
        if (g_given >= g_give.size()) return ST_TOO_MANY_OUTPUTS;
        if (int st = g_give[g_given++](ctx)) return st;
    }
    return 0;
}

inline int runner_seen(EngineContext* ctx, int nargin, int, uintptr_t) {
    for (int position = nargin - 1; position >= 0; --position)
        g_seen.push_back(snap(ctx, position));
    return stack_drop_below(ctx, 0, nargin);
}

// {create 0, link 2 (a frame slot), home word, cell, offset 0, created 0, local 0}
inline int runner_ref(EngineContext* ctx, int, int, uintptr_t) {
    int32_t *slot, *home;
    if (int st = local_find(ctx, 0, &slot, &home)) return st;
    const int32_t words[8] = {0, 2, int32_t(home - ctx->desc_base), *home, 0, 0, 0, 0};
    std::vector<uint64_t> payload(4);
    std::memcpy(payload.data(), words, sizeof words);
    return push_raw(ctx, VALUE_VARREF, 0, payload);
}

enum RunnerBuiltin { GIVE = 1, SEEN = 2, REF = 3 };

inline const BuiltinRecord kRunnerTable[] = {
    {nullptr, 0, 0, "!runner", 0, 0, 0, 0},
    {reinterpret_cast<const void*>(&runner_give), 0, 0, "give", 0, 64, 0, 64},
    {reinterpret_cast<const void*>(&runner_seen), 0, 0, "seen", 0, 64, 0, 64},
    {reinterpret_cast<const void*>(&runner_ref), 0, 0, "ref", 0, 0, 1, 1},
    {},
};

class CodeRunner : public ::testing::Test {
protected:
    void SetUp() override {
        g_give.clear();
        g_given = 0;
        g_seen.clear();
        // The test builtins last, so that their numbers count from 0.
        const BuiltinRecord* tables[] = {console_.table(), kRunnerTable};
        ASSERT_EQ(register_system_libraries(ctx(), tables, 2), 0);
    }

    EngineContext* ctx() const { return eng_.ctx(); }

    // Installs the code as a new function with the given locals and runs it
    // with no arguments and no results; the status of the run.
    int run(const Asm& code, std::vector<std::string> locals = {"x"}) {
        char name[16];
        std::snprintf(name, sizeof name, "f%d", serial_++);
        install_function(ctx(), {name, 0, std::move(locals), {}, 0, code.words()});
        g_given = 0;
        return run_by_name(ctx(), name, 0, 0, 0, false);
    }

    // The message of the last error.
    std::string last_error_text() {
        char text[200];
        int len = 0;
        err_get_text(ctx(), ctx()->err_code, text, false, sizeof text, &len);
        return std::string(text, size_t(len));
    }

    TestEngine eng_{1 << 20};
    std::vector<HookCall> log_;
    MockBackend console_{"console", {1, 2}, 1, 1, &log_};
    int serial_ = 0;
};
