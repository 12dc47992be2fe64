// Saved applications: a block saved by the test writer and restored into a
// block of another size that moves on every growth, the growth and
// seek-back of the room checks, their codes, and a table of malformed
// streams, each refused with nothing written outside the block, which
// then compiles and runs a VK file again.
#include "runtime/saved/vkd_restore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/saved/vkd_writer.h"
#include "runtime/vk/vk_compiler.h"
#include "tests/engine/core/image_writer.h"
#include "tests/runtime/instance_fixture.h"

namespace {

const char kApp[] = "title \"Demo\"\n"
                    "variable a, b\n"
                    "init a = 1\n"
                    "init b = numel(vkversion())\n"
                    "restore b = 2\n"
                    "idle a = a + 1\n"
                    "figure \"plot\"\n"
                    "draw disp(a)\n"
                    "functions {@\nfunction y = twice(x)\n y = 2 * x;\n@}\n";

int compile(InstanceBlockHeader* block, const char* text, int32_t* id, const char* name) {
    return compile_vk_file(block, text, int64_t(std::strlen(text)), id, name);
}

// The real value of a variable `level` levels below the current one.
double real_of(InstanceBlockHeader* block, int32_t id, int32_t code, int32_t level) {
    int32_t cells = 0;
    const uint8_t* data = nullptr;
    EngineContext* ctx = block_engine(block);
    if (var_store_get(id, block_region(block, 4), level, code, &cells, &data) != 0 || !data)
        return -1;
    double x = -1;
    if (push_value_record(ctx, data) == 0) {
        arg_get_real_scalar(ctx, 0, &x);
        pop_top(ctx);
    }
    return x;
}

struct Source : InstanceFixture {
    void build(int64_t bytes = 1 << 20) {
        ASSERT_EQ(start(bytes, kRuntimeLibraryTable), 0);
        ASSERT_EQ(compile(block, kApp, &id, "demo.vk"), 0);
        ASSERT_EQ(find_instance_header(block, id, &header), 0);
        // Three levels of a, the current one the middle.
        set_real("a", 5);
        ASSERT_EQ(begin_undo_step(store(), id), 0);
        set_real("a", 6);
        ASSERT_EQ(begin_undo_step(store(), id), 0);
        set_real("a", 7);
        ASSERT_EQ(var_store_undo(store(), id), 0);
        // The figure shown in subplot 0 with its draw handler; what the
        // saving process held for its window.
        InstanceRecord* r = find_instance_record(block, id);
        int32_t figure = -1, draw = -1;
        ASSERT_EQ(find_record(block, id, &figure, 29), 0);
        draw = figure;
        ASSERT_EQ(find_record(block, id, &draw, 41), 0);
        r->subplots[0].figure_entry_pos = figure - header;
        r->subplots[0].handler_pos[0] = draw + 2 - header;
        r->host_window = 77;
        r->compile_target = 3;
        r->idle_state = 1;
        block->current_figure = id;
    }

    void set_real(const char* name, double x) {
        EngineContext* c = ctx();
        ASSERT_EQ(push_real(c, x), 0);
        int32_t units = 0;
        value_record_size(c, 0, &units);
        uint8_t* data = nullptr;
        ASSERT_EQ(var_store_set(store(), id, 0, code_of(name), units, &data), 0);
        value_to_record(c, 0, data);
        pop_top(c);
    }
};

struct Target : BlockHost {
    int32_t limit = 0;
    int32_t text_length = -1;
    const char* text = nullptr;
    int restore(const std::string& bytes, bool with_text = false) {
        ByteStream s(bytes);
        return restore_app_dump(&limit, &block, with_text ? &text_length : nullptr,
                                with_text ? &text : nullptr, s.get(), nullptr);
    }
    // The block compiles and runs a VK file after whatever came before.
    void usable() {
        int32_t id = -1;
        EXPECT_EQ(compile(block, "variable q\ninit q = 1\n", &id, "after.vk"), 0);
        EXPECT_EQ(run(block, "x = 1 + 1; assert(x == 2)"), 0);
    }
};

TEST(VkdRestore, RoundTripIntoAnotherSize) {
    Source src;
    src.build();
    VkdParts parts = vkd_of(src.block, "the application's text");
    parts.header.memory_limit = 12345678;
    Target t;
    ASSERT_EQ(t.start(256 << 10, kRuntimeLibraryTable), 0);
    ASSERT_EQ(t.restore(encode_vkd(parts), true), 0);
    EXPECT_EQ(t.limit, 12345678);
    EXPECT_EQ(t.text_length, 22);
    ASSERT_NE(t.text, nullptr);
    EXPECT_STREQ(t.text, "the application's text");
    pop_top(block_engine(t.block));
    EXPECT_GT(t.calls, 0);
    InstanceBlockHeader* b = t.block;
    ASSERT_EQ(b->record_fill, src.block->record_fill);
    EXPECT_EQ(
        std::memcmp(block_region(b, 2), block_region(src.block, 2), size_t(b->record_fill) * 4), 0);
    EXPECT_EQ(b->current_figure, src.id);
    EXPECT_EQ(b->next_instance_id, src.block->next_instance_id);

    // The undo history as it was.
    const int32_t a = src.code_of("a");
    int32_t levels = 0, current = 0;
    ASSERT_TRUE(var_store_levels(block_region(b, 4), src.id, &levels, &current));
    EXPECT_EQ(levels, 3);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(real_of(b, src.id, a, 0), 6);
    EXPECT_EQ(real_of(b, src.id, a, 1), 5);
    // The restore handler ran, at the current level.
    EXPECT_EQ(real_of(b, src.id, src.code_of("b"), 0), 2) << t.errors;
    ASSERT_EQ(var_store_redo(block_region(b, 4), src.id), 0);
    EXPECT_EQ(real_of(b, src.id, a, 0), 7);

    // Idle state reset, the saving process's handles cleared.
    const InstanceRecord* r = find_instance_record(b, src.id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->idle_state, 2);
    EXPECT_EQ(r->idle_parameter, -1.0);
    EXPECT_EQ(r->idle_next, -1.0);
    EXPECT_EQ(r->idle_mode, 0);
    EXPECT_EQ(r->host_window, 0);
    EXPECT_EQ(r->compile_target, -1);

    // The file's functions, and the store and names taking more.
    EXPECT_EQ(run(b, "assert(twice(3) == 6)"), 0);
    t.usable();
}

TEST(VkdRestore, TooSmallBlockGrowsAndReadsTheImageAgain) {
    Source src;
    src.build();
    VkdParts parts = vkd_of(src.block);
    parts.header.block_size = 0; // only the room checks ask for growth
    Target t;
    ASSERT_EQ(t.start(128 << 10, kRuntimeLibraryTable), 0);
    const int32_t engine_before = t.block->engine_size;
    ASSERT_EQ(t.restore(encode_vkd(parts)), 0);
    // The engine's region grew after a first read of the image.
    EXPECT_GT(t.block->engine_size, engine_before);
    EXPECT_EQ(run(t.block, "assert(twice(4) == 8)"), 0);
}

// A header may claim any block: the block grows to no more than the
// stream can fill (a few bytes grew it, copied each round, to 2 GiB).
TEST(VkdRestore, GrowthFollowsWhatTheStreamHolds) {
    Source src;
    src.build();
    VkdParts parts = vkd_of(src.block);
    parts.header.block_size = INT32_MAX;
    const std::string stream = encode_vkd(parts);
    Target t;
    ASSERT_EQ(t.start(128 << 10, kRuntimeLibraryTable), 0);
    ASSERT_EQ(t.restore(stream), 0);
    EXPECT_LE(block_size_sum(t.block), 1032 * int64_t(stream.size()) + (1 << 20));
    EXPECT_EQ(run(t.block, "assert(twice(4) == 8)"), 0);
}

// A large, mostly empty block saved in a small stream: the restore starts
// from what the stream can fill and grows the regions that need more, as
// its own sizing, with no word of memory expanded.
TEST(VkdRestore, GrowthForTheRegionsIsNotTold) {
    Source src;
    src.build(16 << 20);
    const std::string stream = encode_vkd(vkd_of(src.block));
    ASSERT_LT(1032 * int64_t(stream.size()), int64_t(16) << 20);
    Target t;
    ASSERT_EQ(t.start(1 << 20, kRuntimeLibraryTable), 0);
    ASSERT_EQ(t.restore(stream), 0);
    EXPECT_EQ(t.errors, "");
    EXPECT_EQ(run(t.block, "assert(twice(4) == 8)"), 0);
}

TEST(VkdRestore, RoomCodesWithoutGrowth) {
    Source src;
    src.build();
    VkdParts parts = vkd_of(src.block);
    parts.header.block_size = 0;
    {
        // A host that cannot grow: the code of the region that does not fit.
        Target t;
        ASSERT_EQ(t.start(128 << 10, kRuntimeLibraryTable), 0);
        t.block->callbacks.grow = nullptr;
        EXPECT_EQ(t.restore(encode_vkd(parts)), ST_VK_PLOT_OVERFLOW);
        t.usable();
    }
    {
        // A name table larger than region 3 is never grown for.
        Target t;
        ASSERT_EQ(t.start(4 << 20, kRuntimeLibraryTable), 0);
        VkdParts big = parts;
        big.header.names_bytes = t.block->names_size + 32;
        EXPECT_EQ(t.restore(encode_vkd(big)), ST_VK_NAME_BUFFER_SMALL);
        EXPECT_EQ(t.calls, 0);
        t.usable();
    }
}

TEST(VkdRestore, ExtensionListMustNameRegisteredTables) {
    Source src;
    src.build();
    VkdParts parts = vkd_of(src.block);
    Target t;
    ASSERT_EQ(t.start(2 << 20, kRuntimeLibraryTable), 0);
    parts.extensions = ";;";
    EXPECT_EQ(t.restore(encode_vkd(parts)), 0);
    parts.extensions = "plotlib;";
    EXPECT_EQ(t.restore(encode_vkd(parts)), ST_INIT_FAILED);
    t.usable();
}

TEST(VkdRestore, RestoreHandlersRunAndAFailureStopsOnlyItsInstance) {
    Source src;
    ASSERT_EQ(src.start(1 << 20, kRuntimeLibraryTable), 0);
    int32_t first = -1, second = -1;
    ASSERT_EQ(compile(src.block,
                      "variable a, c\nrestore a = 1\nrestore c = [1 2] * [3 4]\nrestore c = 3\n",
                      &first, "first.vk"),
              0);
    ASSERT_EQ(compile(src.block, "variable d\nrestore d = 4\n", &second, "second.vk"), 0);
    const int32_t a = src.code_of("a"), c = src.code_of("c"), d = src.code_of("d");
    Target t;
    ASSERT_EQ(t.start(2 << 20, kRuntimeLibraryTable), 0);
    ASSERT_EQ(t.restore(encode_vkd(vkd_of(src.block))), 0);
    const uint8_t* store = block_region(t.block, 4);
    EXPECT_EQ(real_of(t.block, first, a, 0), 1);
    EXPECT_FALSE(var_store_is_defined(store, first, 0, c));
    EXPECT_EQ(real_of(t.block, second, d, 0), 4);
    EXPECT_NE(t.errors.find("restore"), std::string::npos) << t.errors;
}

// The code position of the builtin named `name`, and the registry's size.
int32_t builtin_number(EngineContext* ctx, const char* name, int32_t* count) {
    int32_t found = -1, n = 0;
    for (const BuiltinRecord* r; (r = builtin_record_by_index(ctx, n)) != nullptr; ++n)
        if (std::strcmp(r->name, name) == 0) found = n;
    *count = n;
    return found;
}

int32_t* word(std::string& bytes, int64_t k) {
    return reinterpret_cast<int32_t*>(&bytes[size_t(4 * k)]);
}

TEST(VkdRestore, MalformedStreamsAreRefused) {
    Source src;
    src.build();
    const VkdParts good = vkd_of(src.block);
    int32_t registry = 0;
    const int32_t vkversion = builtin_number(src.ctx(), "vkversion", &registry);
    ASSERT_GE(vkversion, 0);
    int32_t init_b = -1;
    {
        int32_t p = -1;
        ASSERT_EQ(find_record(src.block, src.id, &p, 8), 0);
        ASSERT_EQ(find_record(src.block, src.id, &p, 8), 0);
        init_b = p;
    }
    const int32_t n_vars = word(const_cast<std::string&>(good.store), 7 + 2)[0];

    using Edit = std::function<void(VkdParts&)>;
    struct Case {
        const char* what;
        Edit edit;
        int damaged;
        size_t cut;
        int st;
    };
    const Case cases[] = {
        {"truncated chunk", [](VkdParts&) {}, -1, 20, ST_INIT_FAILED},
        {"bad zlib stream", [](VkdParts&) {}, 11, 0, ST_INIT_FAILED},
        {"negative instance count", [](VkdParts& v) { v.header.instance_count = -1; }, -1, 0,
         ST_INIT_FAILED},
        {"negative heap", [](VkdParts& v) { v.header.heap_bytes = -8; }, -1, 0, ST_INIT_FAILED},
        {"negative cells", [](VkdParts& v) { v.header.store_cells = -1; }, -1, 0, ST_INIT_FAILED},
        // Claims that the rest of the stream cannot hold, refused before
        // the block grows for them.
        {"overflowing instance count", [](VkdParts& v) { v.header.instance_count = 0x7fffffff; },
         -1, 0, ST_INIT_FAILED},
        {"overflowing record words", [](VkdParts& v) { v.header.record_words = 0x40000000; }, -1, 0,
         ST_INIT_FAILED},
        {"records beyond the stream", [](VkdParts& v) { v.header.record_words = 0x1fff0000; }, -1,
         0, ST_INIT_FAILED},
        {"cells beyond the stream", [](VkdParts& v) { v.header.store_cells = 0x0fff0000; }, -1, 0,
         ST_INIT_FAILED},
        {"record of length 0", [](VkdParts& v) { *word(v.records, 1) = 0; }, -1, 0, ST_INIT_FAILED},
        {"record of negative length", [](VkdParts& v) { *word(v.records, 13) = -4; }, -1, 0,
         ST_INIT_FAILED},
        {"store with 17 levels", [](VkdParts& v) { *word(v.store, 7 + 3) = 17; }, -1, 0,
         ST_INIT_FAILED},
        {"reference past the cells",
         [&](VkdParts& v) { *word(v.store, 7 + 5 + 2 * n_vars + 1) = v.header.store_cells + 3; },
         -1, 0, ST_INIT_FAILED},
        {"grid 0",
         [](VkdParts& v) { std::memset(&v.instances[offsetof(InstanceRecord, grid_rows)], 0, 4); },
         -1, 0, ST_INIT_FAILED},
        {"handler position outside its instance",
         [](VkdParts& v) {
             const int32_t far = 100000;
             std::memcpy(&v.instances[offsetof(InstanceRecord, subplots) +
                                      offsetof(SubplotRecord, handler_pos)],
                         &far, 4);
         },
         -1, 0, ST_INIT_FAILED},
        {"inline code calling a builtin beyond the registry",
         [&](VkdParts& v) {
             auto* code = reinterpret_cast<int16_t*>(word(v.records, init_b));
             const int64_t units = 2 * (int64_t(v.header.record_words) - init_b);
             int replaced = 0;
             for (int64_t k = 0; k < units; ++k)
                 if (code[k] == 360 + vkversion) {
                     code[k] = int16_t(360 + registry + 5);
                     ++replaced;
                 }
             EXPECT_GT(replaced, 0);
         },
         -1, 0, ST_INIT_FAILED},
        {"more names used than the table holds",
         [](VkdParts& v) { *word(v.names, 1) = *word(v.names, 1) + 1; }, -1, 0, ST_INIT_FAILED},
        {"current language not a language",
         [](VkdParts& v) {
             const int32_t offset = 2;
             std::memcpy(&v.instances[offsetof(InstanceRecord, current_language)], &offset, 4);
         },
         -1, 0, ST_INIT_FAILED},
        {"heap not tiled", [](VkdParts& v) { std::memset(&v.heap[kHeapHeaderBytes], 0, 8); }, -1, 0,
         ST_INIT_FAILED},
    };
    Target t;
    ASSERT_EQ(t.start(2 << 20, kRuntimeLibraryTable), 0);
    for (const Case& c : cases) {
        VkdParts v = good;
        c.edit(v);
        std::string bytes = encode_vkd(v, c.damaged);
        bytes.resize(bytes.size() - c.cut);
        EXPECT_EQ(t.restore(bytes), c.st) << c.what;
        t.usable();
    }
    // And the good one still restores there.
    EXPECT_EQ(t.restore(encode_vkd(good)), 0);
    EXPECT_EQ(run(t.block, "assert(twice(5) == 10)"), 0);
}

// A saved display list whose record claims more than its payload holds is
// refused like any other damage; the same list whole restores.
TEST(VkdRestore, DisplayListRecordsMustFitTheirLayout) {
    Source src;
    src.build();
    uint8_t* heap = block_region(src.block, 1);
    int32_t position = 0, used = 0, capacity = 0;
    ASSERT_EQ(graphics_heap_open_list(heap, src.id, &position, &used, &capacity), 0);
    ASSERT_GE(capacity, 15);
    // One set of circles: a short style of 4, the count, 3 doubles a circle.
    const double record[] = {6, 0, 0, 11, 0, 0, 0, 0, 2, 1, 2, 3, 4, 5, 6};
    std::memcpy(graphics_heap_slots(heap, position), record, sizeof record);
    graphics_heap_close_list(heap, position, src.id, 15);
    const VkdParts good = vkd_of(src.block);

    Target t;
    ASSERT_EQ(t.start(2 << 20, kRuntimeLibraryTable), 0);
    EXPECT_EQ(t.restore(encode_vkd(good)), 0);
    for (double count : {3.0, -1.0, 0.5}) {
        VkdParts bad = good;
        // Find the count among the heap's bytes: the record follows its block's header.
        const std::string::size_type at =
            bad.heap.find(std::string(reinterpret_cast<const char*>(record), sizeof record));
        ASSERT_NE(at, std::string::npos);
        std::memcpy(&bad.heap[at + 8 * 8], &count, 8);
        EXPECT_EQ(t.restore(encode_vkd(bad)), ST_INIT_FAILED) << "count " << count;
        t.usable();
    }
}

} // namespace
