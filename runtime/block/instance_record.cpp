// Creation, deletion and lookups of instance records and the display-list
// cursor.
#include <cstring>

#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/variable_store.h"

namespace {

// The variables every instance's store record holds, in this order.
constexpr int32_t kInstanceVariables[] = {100, 102, 101, 103, 104, 105, 106, 107, 108, 38};

// Gives the graphics heap the bytes of region 1 left after `records` instance records, counted in
// 8-byte units. For example, a 1,000,000-byte region with two records, with kInstanceRecordBytes
// at 31000, leaves 938,000 bytes, or 117,250 units.
int64_t heap_area(const InstanceBlockHeader* block, int32_t records) {
    return (int64_t(block->graphics_size) - int64_t(kInstanceRecordBytes) * records) / 8;
}

// Walks the slots in creation order and returns the first slot whose id matches, or -1 if none
// does.
int32_t record_index(InstanceBlockHeader* block, int32_t id) {
    for (int32_t k = 0; k < block->instance_count; ++k)
        if (instance_record_at(block, k)->id == id) return k;
    return -1;
}

// Sets the creation defaults. Fields not set here keep whatever bytes the slot already held. These
// include the grid, subplots, figure settings, free_layout, layout springs, menu state and
// idle_state.
void fill_new_record(InstanceBlockHeader* block, InstanceRecord* r, int32_t id) {
    r->id = id;
    r->param_level = r->initialised = r->byte6 = 0;
    r->previous_level = r->window_open = 0;
    r->compile_target = -1;
    r->sandboxed = block->sandbox_default;
    r->idle_parameter = 0.0;
    r->idle_enabled = 1;
    r->idle_mode = 0;
    r->idle_next = -1.0;
    r->ui_options = 0;
    const double* margins = block->figure_settings.plot_margins;
    // Only elements 4 and 5 of the block's plot margins decide has_margins; either one being
    // positive is enough.
    r->has_margins = margins[4] > 0.0 || margins[5] > 0.0;
    r->figure_x0 = r->figure_y0 = 0.0;
    r->figure_x1 = r->figure_y1 = 1.0;
    r->subplot_capacity = kSubplotCount;
    r->selection = 0;
    r->free_in_unit = 0;
    r->layout_width = r->layout_height = 0.0;
    r->status_shown = 0;
    r->edit_subplot = r->hover_subplot = r->edit_record = -1;
    r->edit_start = r->edit_end = -1;
    r->edit_field_id = r->edit_field_index = -1;
    r->progress_fraction = -1.0;
    // A new record starts with VARS_CHANGED as its only flag.
    r->flags = VARS_CHANGED;
    r->init_failed = 0;
    r->current_language = -2;
    r->host_window = 0;
    r->first_run = r->script_running = r->no_event = 0;
}

} // namespace

// Slot k ends k records below the end of region 1, so slot 0 is the topmost. Nothing checks k
// against instance_count, so a larger k addresses bytes inside the heap's area.
InstanceRecord* instance_record_at(InstanceBlockHeader* block, int32_t k) {
    uint8_t* end = block_region(block, 1) + block->graphics_size;
    return reinterpret_cast<InstanceRecord*>(end - int64_t(kInstanceRecordBytes) * (k + 1));
}

int create_instance_record(InstanceBlockHeader* block, int32_t* id) {
    const int32_t count = block->instance_count;
    // The heap is shrunk first so that the slot just below the lowest record is free before
    // anything else changes.
    if (int st = graphics_heap_resize(heap_area(block, count + 1), block_region(block, 1)))
        return st;
    uint8_t* store = block_region(block, 4);
    const int32_t new_id = block->next_instance_id;
    if (int st = var_store_add_record(store, new_id)) return st;
    for (int32_t code : kInstanceVariables) {
        if (int st = var_store_add_var(new_id, store, code, 0)) {
            var_store_remove_record(new_id, store);
            return st;
        }
    }
    // The id counter and the count advance only once the store record and all its variables exist,
    // so a failed creation leaves both unchanged.
    block->next_instance_id = new_id + 1;
    block->instance_count = count + 1;
    // Slot `count` is the one just freed by the resize, directly below the previous lowest record.
    fill_new_record(block, instance_record_at(block, count), new_id);
    *id = new_id;
    return 0;
}

void delete_instance_record(InstanceBlockHeader* block, int32_t id) {
    uint8_t* heap = block_region(block, 1);
    var_store_remove_record(id, block_region(block, 4));
    graphics_heap_free_list(heap, id);
    const int32_t k = record_index(block, id);
    if (k >= 0) {
        // The later records lie below this one: one move shifts them all up
        // a slot and keeps their order.
        const int32_t later = block->instance_count - 1 - k;
        // `lowest` is the last record, slot count-1. For example, with 4 records and k = 1, later
        // is 2, and the bytes of slots 3 and 2 move up into slots 2 and 1, overwriting the deleted
        // record.
        uint8_t* lowest = reinterpret_cast<uint8_t*>(instance_record_at(block, k + later));
        std::memmove(lowest + kInstanceRecordBytes, lowest,
                     size_t(later) * size_t(kInstanceRecordBytes));
        block->instance_count -= 1;
        const int64_t area = heap_area(block, block->instance_count);
        // The heap is resized only when its capacity trails the enlarged area by more than
        // kHeapAreaReserve. The resize status is not checked.
        if (graphics_heap_capacity(heap) < area - kHeapAreaReserve)
            graphics_heap_resize(area, heap);
    }
    // The current figure is cleared even when no record had this id.
    if (block->current_figure == id) block->current_figure = -1;
}

InstanceRecord* find_instance_record(InstanceBlockHeader* block, int32_t id) {
    const int32_t k = record_index(block, id);
    return k < 0 ? nullptr : instance_record_at(block, k);
}

// The product is taken in 64 bits so that large row and column counts cannot wrap. For example,
// 6×5 = 30 gives 25, and -2×3 gives 0.
int32_t subplot_grid_count(const InstanceRecord* r) {
    const int64_t n = int64_t(r->grid_rows) * r->grid_columns;
    return n < 0 ? 0 : n > kSubplotCount ? kSubplotCount : int32_t(n);
}

// The pointer goes into the record's slot: a later deletion moves the records below it, so the
// pointer may then address another instance.
uint32_t* instance_flags(InstanceBlockHeader* block, int32_t id) {
    InstanceRecord* r = find_instance_record(block, id);
    return r ? &r->flags : nullptr;
}

void mark_all_instances_repaint(InstanceBlockHeader* block) {
    for (int32_t k = 0; k < block->instance_count; ++k)
        instance_record_at(block, k)->flags |= REPAINT;
}

void set_instance_window(InstanceBlockHeader* block, int32_t id, int32_t window) {
    if (InstanceRecord* r = find_instance_record(block, id)) r->host_window = window;
}

int32_t instance_window(InstanceBlockHeader* block, int32_t id, int32_t* window) {
    // In a single-instance block holding one record, any id resolves to that record. The value
    // returned is current_figure, not the resolved id.
    if (block->single_instance && block->instance_count == 1) id = instance_record_at(block, 0)->id;
    if (id == -1) id = block->current_figure;
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) {
        *window = 0;
        return -1;
    }
    *window = r->host_window;
    return block->current_figure;
}

void set_instance_sandbox(InstanceBlockHeader* block, int32_t id, uint8_t value) {
    InstanceRecord* r = find_instance_record(block, id);
    // VARS_CHANGED is raised only when the value actually changes.
    if (r == nullptr || r->sandboxed == value) return;
    r->sandboxed = value;
    r->flags |= VARS_CHANGED;
}

uint8_t instance_sandbox(InstanceBlockHeader* block, int32_t id) {
    InstanceRecord* r = find_instance_record(block, id);
    return r ? r->sandboxed : 0;
}

int open_display_list(InstanceBlockHeader* block, int32_t instance, bool fresh) {
    // One list is open at a time: the next opening closes the last, which
    // lies in a block the heap counts as free until then.
    close_display_list(block);
    uint8_t* heap = block_region(block, 1);
    int32_t position = 0;
    // A fresh list discards the instance's old list. The heap walk then supplies the start
    // position and capacity, and a non-positive capacity is stored as 0.
    if (fresh) {
        graphics_heap_free_list(heap, instance);
        int32_t capacity = 0;
        graphics_heap_walk(heap, true, &position, &capacity, nullptr);
        block->list_capacity = capacity > 0 ? capacity : 0;
        block->write_index = 0;
    } else {
        int32_t used = 0, capacity = 0;
        if (int st = graphics_heap_open_list(heap, instance, &position, &used, &capacity))
            return st;
        // A reopened list resumes writing after the entries it already holds.
        block->write_index = used;
        block->list_capacity = capacity;
    }
    block->list_instance = instance;
    block->list_base = position;
    // Opening a list clears the current subplot in both cases.
    block->current_subplot = -1;
    return 0;
}

void close_display_list(InstanceBlockHeader* block) {
    // A list_instance below 0 means no list is open. A list with nothing written is dropped
    // without being handed to the heap.
    if (block->list_instance < 0) return;
    if (block->write_index > 0)
        graphics_heap_close_list(block_region(block, 1), block->list_base, block->list_instance,
                                 block->write_index);
    block->list_instance = -1;
}
