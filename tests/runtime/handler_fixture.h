// A block with the runtime's table and a test table for handler tests:
// note(k, v) logs k and gives v; grow_list() lengthens the display list as
// a draw command would. VK texts compile into an instance whose handlers
// the tests call by record kind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "runtime/block/app_status.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/vk/vk_compiler.h"
#include "tests/runtime/instance_fixture.h"

inline std::vector<int> g_log;

// note(k, v): logs k and gives v.
inline int b_note(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    if (nargin != 2) return ST_BAD_ARGUMENT;
    double k = 0;
    if (int st = arg_get_real_scalar(ctx, 1, &k)) return st;
    g_log.push_back(int(k));
    stack_drop_below(ctx, 1, 1);
    if (nargout == 0) pop_top(ctx);
    return 0;
}

// grow_list(): the display list grows by one record's length, as a draw
// command would.
inline int b_grow_list(EngineContext*, int, int, uintptr_t selector) {
    reinterpret_cast<const BuiltinEnvironment*>(selector)->block->write_index += 5;
    return 0;
}

inline const BuiltinRecord kTestTable[] = {
    {handler_address(b_note), 0, 0, "note", 2, 2, 0, 1},
    {handler_address(b_grow_list), 0, 0, "grow_list", 0, 0, 0, 0},
    BuiltinRecord{},
};

struct Handlers : BlockHost {
    int32_t id = -1;

    // `more`: a further table (the graphics builtins for figures).
    void begin(size_t bytes = 4 << 20, const BuiltinRecord* more = nullptr) {
        g_log.clear();
        ASSERT_EQ(start(bytes, kRuntimeLibraryTable, kTestTable, more), 0);
        EngineContext* ctx = block_engine(block);
        ctx->bom_length_fn = utf8_bom_length;
        ctx->charset_decode_fn = utf8_decode_chars;
        ctx->charset_encode_fn = utf8_encode_chars;
    }

    int compile(const std::string& text) {
        int st;
        while ((st = compile_vk_file(block, text.data(), int64_t(text.size()), &id, "t.vk")) != 0 &&
               status_asks_block_growth(st) && grow_instance_block(&block, st)) {
        }
        return st;
    }

    // The position of the handler of the n-th record of a kind: the
    // handler is what fills the record to its end.
    int32_t handler(int32_t kind, int n = 0) {
        int32_t header;
        EXPECT_EQ(find_instance_header(block, id, &header), 0);
        int32_t p = -1;
        for (int k = 0; k <= n; ++k)
            if (find_record(block, id, &p, kind) != 0) return -1;
        const int32_t* w = words(block);
        const int32_t end = p + w[p + 1];
        for (int32_t h = p + 2; h + 6 <= end; ++h) {
            const int64_t fn = int64_t(h) + 2 + w[h] + w[h + 1];
            if (w[h] >= 0 && w[h + 1] >= 0 && fn + 4 <= end && fn + 4 + 2 * w[fn + 1] == end &&
                w[fn + 2] == 3)
                return h - header;
        }
        return -1;
    }

    HandlerCall call(int32_t position) {
        HandlerCall c;
        c.block = &block;
        c.instance = id;
        c.handler_position = position;
        return c;
    }

    int32_t code(const char* name) {
        int32_t c = -1;
        find_var_name(name, block_region(block, 3), -1, &c);
        return c;
    }

    bool defined(const char* name, int level = 0) {
        return var_store_is_defined(block_region(block, 4), id, level, code(name));
    }

    // A variable's value as text ("undefined", "[]" or numbers).
    std::string value(const char* name, int level = 0) {
        int32_t ref;
        if (var_store_reference(block_region(block, 4), id, level, code(name), &ref) != 0 ||
            ref < kRefEmpty)
            return "undefined";
        int32_t cells;
        const uint8_t* data;
        var_store_get(id, block_region(block, 4), level, code(name), &cells, &data);
        if (data == nullptr) return "empty";
        EngineContext* ctx = block_engine(block);
        EXPECT_EQ(push_value_record(ctx, data), 0);
        return top_text();
    }

    std::string top_text() {
        EngineContext* ctx = block_engine(block);
        std::string out;
        if (value_is_char(ctx, 0)) {
            char text[256];
            int32_t n = 0;
            pop_string8_copy(ctx, text, sizeof text, &n);
            out.push_back('\'');
            out.append(text, size_t(n < 0 ? 0 : n));
            out.push_back('\'');
            return out;
        }
        int32_t rows = 0, columns = 0;
        double* re = nullptr;
        double* im = nullptr;
        if (arg_get_matrix(ctx, 0, &rows, &columns, &re, &im) != 0) {
            pop_top(ctx);
            return "?";
        }
        if (int64_t(rows) * columns == 0) out = "[]";
        for (int64_t k = 0; k < int64_t(rows) * columns; ++k) {
            const std::string number = std::to_string(re[k]);
            if (k) out.push_back(' ');
            out.append(number, 0, number.find('.'));
        }
        pop_top(ctx);
        return out;
    }

    void set(const char* name, double x) {
        EngineContext* ctx = block_engine(block);
        ASSERT_EQ(push_real(ctx, x), 0);
        ASSERT_EQ(store_handler_output(block, id, 0, code(name), 0), 0);
        pop_top(ctx);
    }
};
