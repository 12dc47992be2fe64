// Instance records: creation and deletion against the graphics heap and
// the store, lookups by name and window and the display-list cursor.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "tests/runtime/instance_fixture.h"

namespace {

// Deleting the middle record shifts the third down with its fields and clears current_figure,
// which named it. It also removes that record's store variables and gives its room back as a free
// block at the heap's end.
TEST(Instances, DeletingTheMiddleKeepsOrderAndFreesItsRoom) {
    BlockHost host;
    ASSERT_EQ(host.start(2 << 20), 0);
    InstanceBlockHeader* b = host.block;
    uint8_t* heap = block_region(b, 1);
    const int32_t before = graphics_heap_capacity(heap);
    int32_t ids[3];
    for (int32_t& id : ids)
        ASSERT_EQ(create_instance_record(b, &id), 0);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[2], 2);
    EXPECT_EQ(graphics_heap_capacity(heap), before - 3 * kInstanceRecordBytes / 8);
    // A field of the third record, to see that it moves with the record.
    instance_record_at(b, 2)->host_window = 77;
    b->current_figure = ids[1];
    const int32_t reduced = graphics_heap_capacity(heap);

    delete_instance_record(b, ids[1]);
    EXPECT_EQ(b->instance_count, 2);
    EXPECT_EQ(instance_record_at(b, 0)->id, ids[0]);
    EXPECT_EQ(instance_record_at(b, 1)->id, ids[2]);
    EXPECT_EQ(instance_record_at(b, 1)->host_window, 77);
    EXPECT_EQ(find_instance_record(b, ids[1]), nullptr);
    EXPECT_EQ(b->current_figure, -1);
    EXPECT_FALSE(var_store_has_var(block_region(b, 4), 100, ids[1]));
    EXPECT_EQ(graphics_heap_capacity(heap), reduced + kInstanceRecordBytes / 8);
    int32_t position, capacity;
    graphics_heap_walk(heap, false, &position, &capacity, nullptr);
    EXPECT_EQ(position + capacity, graphics_heap_capacity(heap)) << "a free block at its end";

    int32_t next;
    // Ids are never reused: the next is 3, placed after the two that remain.
    ASSERT_EQ(create_instance_record(b, &next), 0);
    EXPECT_EQ(next, 3) << "ids only grow";
    EXPECT_EQ(instance_record_at(b, 2)->id, 3);
}

TEST(Instances, CreationRefusedWhenTheHeapCannotGiveRoom) {
    BlockHost host;
    ASSERT_EQ(host.start(256 << 10), 0);
    InstanceBlockHeader* b = host.block;
    uint8_t* heap = block_region(b, 1);
    // A display list filling the heap but for a little room.
    const int32_t c = graphics_heap_capacity(heap);
    graphics_heap_close_list(heap, 2, 99, c - 10);
    const VariableStoreInfo store_before = var_store_info(block_region(b, 4));
    int32_t id = -1;
    // A refused creation leaves the count, the next id and the store's record count unchanged.
    EXPECT_EQ(create_instance_record(b, &id), ST_VK_EXHAUSTED);
    EXPECT_EQ(b->instance_count, 0);
    EXPECT_EQ(b->next_instance_id, 0);
    EXPECT_EQ(var_store_info(block_region(b, 4)).record_count, store_before.record_count);
}

TEST(Instances, NewRecordValues) {
    BlockHost host;
    ASSERT_EQ(host.start(1 << 20), 0);
    // New records take their sandbox setting from sandbox_default.
    host.block->sandbox_default = 1;
    int32_t id;
    ASSERT_EQ(create_instance_record(host.block, &id), 0);
    reset_instance_view(host.block, id, true);
    const InstanceRecord* r = find_instance_record(host.block, id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->compile_target, -1);
    EXPECT_EQ(r->sandboxed, 1);
    EXPECT_EQ(r->flags, VARS_CHANGED);
    EXPECT_EQ(r->current_language, -2);
    EXPECT_EQ(r->grid_rows * r->grid_columns, 1);
    EXPECT_EQ(r->subplots[0].figure_entry_pos, -3);
    EXPECT_EQ(r->subplots[0].handler_pos[10], -2);
    EXPECT_EQ(r->subplots[0].sync_mode, 1);
    EXPECT_EQ(r->subplots[0].options, kSubplotDefaultOptions);
    EXPECT_EQ(r->idle_next, -1.0);
    // The special variables 100 to 108 and 38 are created for the new instance.
    for (int32_t code : {100, 101, 102, 103, 104, 105, 106, 107, 108, 38})
        EXPECT_TRUE(var_store_has_var(block_region(host.block, 4), code, id)) << code;
}

TEST(Instances, FindByName) {
    BlockHost host;
    ASSERT_EQ(host.start(1 << 20), 0);
    InstanceBlockHeader* b = host.block;
    const char* stored[] = {"demonstration", "demo.vk", "demo"};
    int32_t ids[3];
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(create_instance_record(b, &ids[k]), 0);
        put_header(b, ids[k], 0, stored[k]);
    }
    // A name matches with or without ".vk", and the earlier record wins, so "demo" finds "demo.vk"
    // before "demo"; "dem" matches none, and "demo" does not match "demonstration".
    EXPECT_EQ(find_instance_by_name(b, "demo"), ids[1]);
    EXPECT_EQ(find_instance_by_name(b, "demo.vk"), ids[1]);
    EXPECT_EQ(find_instance_by_name(b, "demonstration"), ids[0]);
    EXPECT_EQ(find_instance_by_name(b, "dem"), -1);

    // A name of 32 bytes without terminator, with a canary behind it.
    int32_t full;
    ASSERT_EQ(create_instance_record(b, &full), 0);
    const std::string name32(32, 'x');
    // 32 bytes fill the name field without a terminator, and the record put after it starts with
    // 2, followed by a canary word.
    const int32_t at = put_header(b, full, 0, name32.c_str(), 32);
    put_record(b, 2, {0x2e2e2e2e});
    EXPECT_EQ(words(b)[at + 12], 2);
    // The 32-byte name matches without reading into the next record, and a 33-byte name does not.
    EXPECT_EQ(find_instance_by_name(b, name32.c_str()), full);
    EXPECT_EQ(find_instance_by_name(b, (name32 + "x").c_str()), -1);
    EXPECT_EQ(first_instance_id(b), ids[0]);
}

TEST(Instances, WindowOfTheSingleInstance) {
    BlockHost host;
    ASSERT_EQ(host.start(1 << 20), 0);
    InstanceBlockHeader* b = host.block;
    int32_t id, window = -5;
    ASSERT_EQ(create_instance_record(b, &id), 0);
    set_instance_window(b, id, 41);
    b->current_figure = id;
    // With -1 the current figure's instance and its window are returned; 7 matches nothing and
    // gives -1 and a window of 0 until single_instance is set.
    EXPECT_EQ(instance_window(b, -1, &window), id);
    EXPECT_EQ(window, 41);
    EXPECT_EQ(instance_window(b, 7, &window), -1);
    EXPECT_EQ(window, 0);
    b->single_instance = 1;
    window = -5;
    EXPECT_EQ(instance_window(b, 7, &window), id);
    EXPECT_EQ(window, 41);

    set_instance_sandbox(b, id, 1);
    EXPECT_EQ(instance_sandbox(b, id), 1);
    EXPECT_EQ(instance_sandbox(b, 7), 0);
    *instance_flags(b, id) = 0;
    // Setting the sandbox to the value it already has sets no flag.
    set_instance_sandbox(b, id, 1);
    EXPECT_EQ(*instance_flags(b, id), 0u) << "no change, no flag";
    mark_all_instances_repaint(b);
    // Every record gets REPAINT, and an unknown id has no flags at all.
    EXPECT_EQ(*instance_flags(b, id), uint32_t(REPAINT));
    EXPECT_EQ(instance_flags(b, 7), nullptr);
}

TEST(Instances, DisplayListCursor) {
    BlockHost host;
    ASSERT_EQ(host.start(1 << 20), 0);
    InstanceBlockHeader* b = host.block;
    uint8_t* heap = block_region(b, 1);
    int32_t id;
    ASSERT_EQ(create_instance_record(b, &id), 0);

    // A fresh list starts at write index 0, with room for the heap capacity less 2 slots.
    ASSERT_EQ(open_display_list(b, id, true), 0);
    EXPECT_EQ(b->list_instance, id);
    EXPECT_EQ(b->write_index, 0);
    EXPECT_EQ(b->list_capacity, graphics_heap_capacity(heap) - 2);
    close_display_list(b);
    EXPECT_EQ(b->list_instance, -1);
    int32_t position, length;
    // Closing with nothing written keeps no list.
    EXPECT_FALSE(graphics_heap_find_list(heap, id, &position, &length)) << "closed empty";

    ASSERT_EQ(open_display_list(b, id, true), 0);
    graphics_heap_slots(heap, b->list_base)[0] = 5.0;
    b->write_index = 3;
    // Closing keeps write_index entries as the list length.
    close_display_list(b);
    ASSERT_TRUE(graphics_heap_find_list(heap, id, &position, &length));
    EXPECT_EQ(length, 3);
    // Reopening without fresh continues at the end of the same list and keeps its data.
    ASSERT_EQ(open_display_list(b, id, false), 0);
    EXPECT_EQ(b->write_index, 3);
    EXPECT_EQ(b->list_base, position);
    EXPECT_EQ(graphics_heap_slots(heap, b->list_base)[0], 5.0);
    close_display_list(b);
    // A fresh open frees the old list.
    ASSERT_EQ(open_display_list(b, id, true), 0);
    EXPECT_FALSE(graphics_heap_find_list(heap, id, &position, &length)) << "fresh frees it";
    close_display_list(b);
}

} // namespace
