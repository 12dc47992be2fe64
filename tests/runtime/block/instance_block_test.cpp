// The instance block: creation sizes and values, growth with a host that
// always moves the block, and the refusals of growth.
#include "runtime/block/instance_block.h"

#include <gtest/gtest.h>

#include "engine/core/varblock.h"
#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "tests/runtime/block_host.h"

namespace {

// Below 8192 bytes the block is refused as too small, 8192 is split but fails to start, and on any
// failure *block comes back null.
TEST(InstanceBlock, CreationSizes) {
    struct Case {
        int64_t size;
        int status;
        int32_t regions[5];
    };
    const Case cases[] = {
        {8191, ST_VK_BUFFER_SMALL, {}},
        {8192, ST_INIT_FAILED, {}},
        {8 << 20, 0, {3144960, 3144960, 262080, 262080, 1572480}},
    };
    for (const Case& c : cases) {
        // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded
        // up to 16.
        void* memory = std::aligned_alloc(16, size_t(c.size + 15) & ~size_t(15));
        InstanceBlockHeader* block = reinterpret_cast<InstanceBlockHeader*>(memory);
        // The 8 MiB row splits 8386560 bytes, a multiple of 2048, into 3/8, 3/8, 1/32, 1/32 and
        // 3/16.
        EXPECT_EQ(init_instance_block(c.size, memory, &block, false, false, 0, 2), c.status);
        if (c.status != 0) {
            EXPECT_EQ(block, nullptr) << c.size;
        } else {
            ASSERT_EQ(block, memory);
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(block_region_size(block, k), c.regions[k]) << k;
        }
        std::free(memory);
    }
}

// After the reserve, 8192 rounds down to 6144 bytes, and 3/8, 3/8, 1/32, 1/32 and 3/16 of that
// give the sizes above.
TEST(InstanceBlock, SmallestBlockSplit) {
    // 8192 bytes split into 2304, 2304, 192, 192 and 1152 before the engine
    // refuses its region.
    EXPECT_EQ((8192 - int64_t(kBlockReserveBytes)) & ~int64_t(2047), 6144);
}

// The engine context follows the header, its host word points at the environment, and the
// environment points back at the block.
TEST(InstanceBlock, InitialValues) {
    BlockHost host;
    ASSERT_EQ(host.start(8 << 20), 0);
    InstanceBlockHeader* b = host.block;
    EngineContext* ctx = block_engine(b);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ctx),
              reinterpret_cast<uint8_t*>(b) + kInstanceHeaderBytes);
    EXPECT_EQ(ctx->host_word, reinterpret_cast<uintptr_t>(&b->environment));
    EXPECT_EQ(b->environment.block, b);
    EXPECT_EQ(b->environment.instance_id, -1);
    EXPECT_EQ(b->callbacks.drawing_ops, &kNullDrawingOps);
    EXPECT_EQ(b->callbacks.create_window, nullptr);
    EXPECT_EQ(b->current_figure, -1);
    EXPECT_EQ(b->next_instance_id, 0);
    EXPECT_EQ(b->mouse_action_mode, 1);
    EXPECT_EQ(b->interactive_highlight, 1);
    EXPECT_EQ(b->cursor_enabled, 1);
    EXPECT_EQ(b->drag_subplot, -1);
    EXPECT_EQ(b->last_handler_subplot, -1);
    EXPECT_EQ(b->move_target, -1);
    EXPECT_EQ(b->input_fd, 1024);
    EXPECT_EQ(ctx->io.redirect.next_fd, 2048);
    EXPECT_EQ(b->input_text, -1);
    EXPECT_EQ(b->line_end_mode, 1);
    EXPECT_EQ(b->figure_settings.plot_margins[0], 4.0);
    EXPECT_EQ(b->figure_settings.fonts[0].style, 0x41);
    EXPECT_EQ(b->figure_settings.styles[8].flags, 5);
    EXPECT_EQ(ctx->optimization, 4);
    // The engine is found from the address of a variable that holds the block pointer.
    EXPECT_EQ(locate_block_engine(reinterpret_cast<uintptr_t>(&host.block)), ctx);
    // Slots are 8 bytes and 4 are kept back, so an empty heap's capacity is graphics_size / 8 - 4,
    // stored negated in slot 0.
    EXPECT_EQ(graphics_heap_capacity(block_region(b, 1)), b->graphics_size / 8 - 4);
    EXPECT_EQ(graphics_heap_slot(block_region(b, 1), 0), -(b->graphics_size / 8 - 4));
    const uint8_t* names = block_region(b, 3);
    EXPECT_EQ(var_names_used(names), kSpecialVariableCount);
    // The special variables are already registered, and the capacity is one name plus one per 32
    // bytes beyond the first 40.
    EXPECT_EQ(var_names_capacity(names), (b->names_size - 40) / 32 + 1);
    int32_t code = 0;
    // Special variables have codes 100 to 108 and 38, and this name has 108.
    EXPECT_EQ(find_var_name("_vkdpath", names, -1, &code), 0);
    EXPECT_EQ(code, 108);
    EXPECT_EQ(var_store_info(block_region(b, 4)).size, b->store_size);
}

// Each size is made too small on its own, first the names region at 248 bytes and then the store
// at 8184, and each gives its own status.
TEST(InstanceBlock, ResetRefusesSmallRegions) {
    BlockHost host;
    ASSERT_EQ(host.start(8 << 20), 0);
    InstanceBlockHeader* b = host.block;
    const int32_t names = b->names_size;
    b->names_size = 248;
    EXPECT_EQ(register_special_vars(b), ST_VK_NAME_BUFFER_SMALL);
    b->names_size = names;
    b->store_size = 8184;
    EXPECT_EQ(register_special_vars(b), ST_VK_UNDO_BUFFER_SMALL);
}

// Something in every region, checked after each growth.
struct Contents {
    // Owner number of the display list placed in the graphics heap.
    static constexpr int32_t kOwner = 5;

    // Puts data in every region: a variable in the engine, a name in region 3, a three-cell value
    // in the store, 100 words in region 2, and in region 1 an instance record at the top with a
    // list of nine doubles in the heap below it.
    static void fill(InstanceBlockHeader* b) {
        ASSERT_EQ(run(b, "x = 1:10;"), 0);
        ASSERT_EQ(add_var_name(block_region(b, 3), "speed", 200), 0);
        uint8_t* store = block_region(b, 4);
        ASSERT_EQ(var_store_add_record(store, 0), 0);
        ASSERT_EQ(var_store_add_var(0, store, 200, 0), 0);
        ASSERT_EQ(var_store_reset(0, store), 0);
        uint8_t* data = nullptr;
        // Three cells take 24 bytes, all set to 0x33.
        ASSERT_EQ(var_store_set(store, 0, 0, 200, 3, &data), 0);
        std::memset(data, 0x33, 24);
        b->record_fill = 100;
        for (int32_t i = 0; i < 100; ++i)
            reinterpret_cast<int32_t*>(block_region(b, 2))[i] = i * 7;
        // One instance record at the end of region 1, the heap below it.
        b->instance_count = 1;
        uint8_t* record = block_region(b, 1) + b->graphics_size - kInstanceRecordBytes;
        for (int32_t i = 0; i < kInstanceRecordBytes; ++i)
            record[i] = uint8_t(i * 13);
        uint8_t* heap = block_region(b, 1);
        // The heap is shrunk so that it ends where the record starts; check expects this layout
        // after every growth.
        ASSERT_EQ(graphics_heap_resize((b->graphics_size - kInstanceRecordBytes) / 8, heap), 0);
        int32_t at, used, cap;
        ASSERT_EQ(graphics_heap_open_list(heap, kOwner, &at, &used, &cap), 0);
        for (int i = 0; i < 9; ++i)
            graphics_heap_slots(heap, at)[i] = 0.5 * i;
        graphics_heap_close_list(heap, at, kOwner, 9);
    }

    // Repeats every check of fill, and also that the host word, the back pointer and the engine's
    // data base point into the moved block.
    static void check(InstanceBlockHeader* b, const char* what) {
        SCOPED_TRACE(what);
        EngineContext* ctx = block_engine(b);
        EXPECT_EQ(ctx->host_word, reinterpret_cast<uintptr_t>(&b->environment));
        EXPECT_EQ(b->environment.block, b);
        const auto* lo = reinterpret_cast<const uint8_t*>(ctx);
        const auto* data = reinterpret_cast<const uint8_t*>(ctx->data_base);
        EXPECT_TRUE(data > lo && data < lo + b->engine_size);
        EXPECT_EQ(run(b, "if ~isequal(x, 1:10), error('lost'); end"), 0);
        int32_t code = 0;
        EXPECT_EQ(find_var_name("speed", block_region(b, 3), -1, &code), 0);
        EXPECT_EQ(code, 200);
        int32_t cells = 0;
        const uint8_t* value = nullptr;
        ASSERT_EQ(var_store_get(0, block_region(b, 4), 0, 200, &cells, &value), 0);
        ASSERT_EQ(cells, 3);
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(value[i], 0x33);
        for (int32_t i = 0; i < 100; ++i)
            ASSERT_EQ(reinterpret_cast<int32_t*>(block_region(b, 2))[i], i * 7);
        const uint8_t* record = block_region(b, 1) + b->graphics_size - kInstanceRecordBytes;
        for (int32_t i = 0; i < kInstanceRecordBytes; ++i)
            ASSERT_EQ(record[i], uint8_t(i * 13));
        uint8_t* heap = block_region(b, 1);
        // The capacity follows the grown region less the record and kHeapAreaReserve slots, so the
        // heap grows with region 1.
        EXPECT_EQ(graphics_heap_capacity(heap),
                  (b->graphics_size - kInstanceRecordBytes) / 8 - kHeapAreaReserve);
        int32_t at, n;
        ASSERT_TRUE(graphics_heap_find_list(heap, kOwner, &at, &n));
        ASSERT_EQ(n, 9);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(graphics_heap_slots(heap, at)[i], 0.5 * i);
    }
};

// The code chooses the region: 0 grows all five, codes below 10000 such as 3 and 5 grow region 0,
// and the three VK codes grow regions 1, 2 and 4 while the others keep their sizes.
TEST(InstanceBlock, GrowthMovesAndKeepsEveryRegion) {
    const int codes[] = {3, 5, ST_VK_PLOT_OVERFLOW, ST_VK_FILE_MEMORY, ST_VK_VAR_TOO_LARGE, 0};
    for (int code : codes) {
        BlockHost host;
        ASSERT_EQ(host.start(2 << 20), 0);
        Contents::fill(host.block);
        int32_t before[5];
        for (int k = 0; k < 5; ++k)
            before[k] = block_region_size(host.block, k);
        InstanceBlockHeader* old = host.block;
        // The test host always moves the block, so host.block must change.
        ASSERT_TRUE(grow_instance_block(&host.block, code)) << code;
        EXPECT_NE(host.block, old);
        const int grows = code == 0                     ? -1
                          : code < 10000                ? 0
                          : code == ST_VK_PLOT_OVERFLOW ? 1
                          : code == ST_VK_FILE_MEMORY   ? 2
                                                        : 4;
        for (int k = 0; k < 5; ++k) {
            const int32_t now = block_region_size(host.block, k);
            if (grows < 0 || k == grows)
                EXPECT_GT(now, before[k]) << code << " region " << k;
            else
                EXPECT_EQ(now, before[k]) << code << " region " << k;
        }
        Contents::check(host.block, std::to_string(code).c_str());
    }
}

TEST(InstanceBlock, GrowthMessages) {
    BlockHost host;
    ASSERT_EQ(host.start(512 << 10), 0);
    // The host gives these sizes in turn: 786432 bytes print as 768 KB and 1572864 as 1.5 MB.
    host.sizes = {786432, 1572864};
    ASSERT_TRUE(grow_instance_block(&host.block, 3));
    ASSERT_TRUE(grow_instance_block(&host.block, 5));
    EXPECT_EQ(host.errors, "VK memory expanded to 768 KB\nVK memory expanded to 1.5 MB\n");
}

// A host that does not enlarge makes growth fail without a message, and sizes and contents stay as
// they were.
TEST(InstanceBlock, GrowthWithoutEnlargementChangesNothing) {
    BlockHost host;
    ASSERT_EQ(host.start(2 << 20), 0);
    Contents::fill(host.block);
    host.stuck = true;
    const int64_t sum = block_size_sum(host.block);
    EXPECT_FALSE(grow_instance_block(&host.block, 3));
    EXPECT_EQ(block_size_sum(host.block), sum);
    EXPECT_EQ(host.errors, "");
    Contents::check(host.block, "refused");
}

// Without a grow callback neither growth nor ensure_block_size can get memory.
TEST(InstanceBlock, GrowthWithoutCallbackIsRefused) {
    BlockHost host;
    ASSERT_EQ(host.start(1 << 20), 0);
    host.block->callbacks.grow = nullptr;
    EXPECT_FALSE(grow_instance_block(&host.block, 3));
    EXPECT_EQ(ensure_block_size(&host.block, 4 << 20), ST_VK_EXHAUSTED);
}

// A size already reached needs no host call; a larger one grows to at least the request and keeps
// every region's contents.
TEST(InstanceBlock, EnsureBlockSize) {
    BlockHost host;
    ASSERT_EQ(host.start(2 << 20), 0);
    Contents::fill(host.block);
    EXPECT_EQ(ensure_block_size(&host.block, 1 << 20), 0);
    EXPECT_EQ(host.calls, 0);
    ASSERT_EQ(ensure_block_size(&host.block, 3 << 20), 0);
    EXPECT_GE(block_size_sum(host.block), 3 << 20);
    Contents::check(host.block, "ensured");
}

TEST(InstanceBlock, EnsureBlockSizeReportsASplitThatWouldShrink) {
    BlockHost host;
    ASSERT_EQ(host.start(2 << 20), 0);
    Contents::fill(host.block);
    // The store takes all of a large growth; a fresh split a little larger
    // would give it less.
    host.sizes = {8 << 20};
    // Growth for a too large variable gives all of the 8 MiB to the store.
    ASSERT_TRUE(grow_instance_block(&host.block, ST_VK_VAR_TOO_LARGE));
    const int64_t sum = block_size_sum(host.block);
    // Even 4096 bytes more is refused with ST_VK_EXHAUSTED rather than a fresh split, and the
    // contents stay.
    EXPECT_EQ(ensure_block_size(&host.block, sum + 4096), ST_VK_EXHAUSTED);
    Contents::check(host.block, "refused split");
}

TEST(InstanceBlock, EnsureBlockSizeEndsWhenTheHostDoesNotGrow) {
    BlockHost host;
    ASSERT_EQ(host.start(2 << 20), 0);
    host.stuck = true;
    EXPECT_EQ(ensure_block_size(&host.block, 4 << 20), ST_VK_EXHAUSTED);
    // The stuck host is asked once, then ensure_block_size stops, and the block still runs code.
    EXPECT_EQ(host.calls, 1);
    EXPECT_EQ(run(host.block, "y = 2;"), 0);
}

TEST(InstanceBlock, FreeBlockOfTheHeap) {
    BlockHost host;
    ASSERT_EQ(host.start(1 << 20), 0);
    double* data = nullptr;
    int64_t bytes = 0;
    graphics_heap_free_block(host.block, &data, &bytes);
    // The free block's data start 8 + 16 bytes into region 1 and span the capacity less 2 slots,
    // graphics_size / 8 - 6 slots of 8 bytes.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(data), block_region(host.block, 1) + 8 + 16);
    EXPECT_EQ(bytes, int64_t(host.block->graphics_size / 8 - 4 - 2) * 8);
}

} // namespace
