// Call frames and user-function-table entries written by hand, for tests of
// code that reads them before the interpreter exists to build them.
#pragma once

#include <string>

#include "engine/core/frame.h"
#include "engine/core/frame_walk.h"
#include "tests/engine/engine_fixture.h"

// Pushes a frame above the current one and makes it current; returns its index.
inline int32_t push_test_frame(EngineContext* ctx, int32_t caller_kind, int32_t function,
                               int32_t line, int32_t locals = 0, int32_t names_at = 0) {
    const int32_t f = ctx->desc_top;
    int32_t* w = ctx->desc_base + f;
    std::memset(w, 0, size_t(kFrameHeaderWords + locals) * 4);
    w[FRAME_CALLER_KIND] = caller_kind;
    w[FRAME_LINK] = ctx->frame >= 0 ? f - ctx->frame : 0;
    w[FRAME_LOCAL_COUNT] = locals;
    w[FRAME_CUR_LINE] = line;
    w[FRAME_CUR_FUNCTION] = function;
    w[FRAME_NAMES_AT] = names_at;
    for (int i = 0; i < locals; ++i)
        w[kFrameHeaderWords + i] = -1;
    ctx->desc_top = f + kFrameHeaderWords + locals;
    ctx->frame = f;
    return f;
}

inline int32_t test_symbol(EngineContext* ctx, const std::string& name) {
    int32_t id = 0;
    EXPECT_EQ(sym_intern(ctx, name.data(), int(name.size()), 127, &id), 0);
    return id;
}

// Writes user-function-table entry `index` and counts it in use.
inline void set_test_entry(EngineContext* ctx, int32_t index, int32_t w0, int32_t w1, int32_t w2,
                           int32_t w3) {
    auto* e = reinterpret_cast<int32_t*>(ctx->code_base + 8 * index);
    e[0] = w0;
    e[1] = w1;
    e[2] = w2;
    e[3] = w3;
    if (ctx->fun_count <= index) ctx->fun_count = index + 1;
}

// A function entry: name, library entry index and flag bits, class name.
inline void set_test_function(EngineContext* ctx, int32_t index, const std::string& name,
                              int32_t library = 0, uint32_t flags = 0,
                              const std::string& cls = "") {
    set_test_entry(ctx, index, test_symbol(ctx, name), int32_t(uint32_t(library) | flags), 0,
                   cls.empty() ? 0 : test_symbol(ctx, cls));
}

// Names local `index` of the base frame.
inline void name_base_local(EngineContext* ctx, int index, const std::string& name) {
    char* names = reinterpret_cast<char*>(ctx->desc_base + kFrameHeaderWords + kBaseFrameLocals);
    std::memset(names + 32 * index, 0, 32);
    std::memcpy(names + 32 * index, name.data(), std::min<size_t>(name.size(), 32));
}
