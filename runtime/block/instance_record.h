// Instance records: one 31000-byte record per instance at the end of
// region 1, record i the i-th slot counted down from the region's end, in
// creation order. Saved byte for byte, so every offset is fixed and no
// field holds a pointer: the compile target is a word index into region 2
// and the host window a handle the host hands out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/model/figure_settings.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/drawing/drawing_ops.h"
#include "runtime/block/instance_block.h"

enum InstanceFlags : uint32_t {
    DISPLAY_CHANGED = 0x1,
    REDRAW = 0x2,
    VARS_CHANGED = 0x4,
    RESET = 0x8,
    LANGUAGE_CHANGED = 0x10,
    TEXTS_CHANGED = 0x20,
    REPAINT = 0x40,
    NEW = 0x80,
};

constexpr int kSubplotCount = 25;

struct InstanceRecord {
    int32_t id;
    uint8_t param_level;
    uint8_t initialised;
    uint8_t byte6;
    uint8_t pad7;
    int32_t compile_target; // word index in region 2 of the n_in word being built, -1 none
    uint8_t previous_level;
    uint8_t window_open;
    uint8_t sandboxed;
    uint8_t pad15;
    int32_t idle_state;
    uint8_t idle_enabled;
    uint8_t pad21[3];
    int32_t idle_mode;
    // The id and index of the edited text field's record (edit_field_index
    // below): a rebuilt list may hold another record at edit_record.
    int32_t edit_field_id;
    double idle_parameter;
    double idle_next;
    int32_t ui_options;
    uint8_t has_margins;
    uint8_t pad53[3];
    FigureSettings figure_settings;
    int32_t subplot_capacity;
    int32_t grid_rows;
    int32_t grid_columns;
    int32_t selection;
    uint8_t free_layout;
    // The free layout's rectangles are fractions of the unit extent: a grid
    // folded into a free layout before the figure had a size.
    uint8_t free_in_unit;
    uint8_t pad698[2];
    int32_t edit_field_index;
    double figure_x0, figure_x1;
    double figure_y0, figure_y1;
    double layout_width, layout_height;
    uint8_t status_shown;
    uint8_t pad753[3];
    int32_t hover_subplot; // -1 at creation and at each view reset
    int32_t edit_subplot;
    int32_t edit_record;
    int32_t edit_start;
    int32_t edit_end;
    double progress_fraction;
    SubplotRecord subplots[kSubplotCount];
    double layout_springs[kSubplotCount][6];
    uint32_t flags;
    uint8_t init_failed;
    uint8_t menu_state[199];
    int32_t current_language; // words from the header record, -2 none
    int32_t host_window;      // the host's handle, 0 none
    uint8_t first_run;
    uint8_t script_running;
    uint8_t no_event;
    uint8_t pad30999;
};

static_assert(sizeof(InstanceRecord) == 31000);
static_assert(offsetof(InstanceRecord, param_level) == 4);
static_assert(offsetof(InstanceRecord, initialised) == 5);
static_assert(offsetof(InstanceRecord, byte6) == 6);
static_assert(offsetof(InstanceRecord, compile_target) == 8);
static_assert(offsetof(InstanceRecord, previous_level) == 12);
static_assert(offsetof(InstanceRecord, window_open) == 13);
static_assert(offsetof(InstanceRecord, sandboxed) == 14);
static_assert(offsetof(InstanceRecord, idle_state) == 16);
static_assert(offsetof(InstanceRecord, idle_enabled) == 20);
static_assert(offsetof(InstanceRecord, idle_mode) == 24);
static_assert(offsetof(InstanceRecord, edit_field_id) == 28);
static_assert(offsetof(InstanceRecord, idle_parameter) == 32);
static_assert(offsetof(InstanceRecord, idle_next) == 40);
static_assert(offsetof(InstanceRecord, ui_options) == 48);
static_assert(offsetof(InstanceRecord, has_margins) == 52);
static_assert(offsetof(InstanceRecord, figure_settings) == 56);
static_assert(offsetof(InstanceRecord, subplot_capacity) == 680);
static_assert(offsetof(InstanceRecord, grid_rows) == 684);
static_assert(offsetof(InstanceRecord, grid_columns) == 688);
static_assert(offsetof(InstanceRecord, selection) == 692);
static_assert(offsetof(InstanceRecord, free_layout) == 696);
static_assert(offsetof(InstanceRecord, free_in_unit) == 697);
static_assert(offsetof(InstanceRecord, edit_field_index) == 700);
static_assert(offsetof(InstanceRecord, figure_x0) == 704);
static_assert(offsetof(InstanceRecord, figure_x1) == 712);
static_assert(offsetof(InstanceRecord, figure_y0) == 720);
static_assert(offsetof(InstanceRecord, figure_y1) == 728);
static_assert(offsetof(InstanceRecord, layout_width) == 736);
static_assert(offsetof(InstanceRecord, layout_height) == 744);
static_assert(offsetof(InstanceRecord, status_shown) == 752);
static_assert(offsetof(InstanceRecord, hover_subplot) == 756);
static_assert(offsetof(InstanceRecord, edit_subplot) == 760);
static_assert(offsetof(InstanceRecord, edit_record) == 764);
static_assert(offsetof(InstanceRecord, edit_start) == 768);
static_assert(offsetof(InstanceRecord, edit_end) == 772);
static_assert(offsetof(InstanceRecord, progress_fraction) == 776);
static_assert(offsetof(InstanceRecord, subplots) == 784);
static_assert(offsetof(InstanceRecord, layout_springs) == 29584);
static_assert(offsetof(InstanceRecord, flags) == 30784);
static_assert(offsetof(InstanceRecord, init_failed) == 30788);
static_assert(offsetof(InstanceRecord, menu_state) == 30789);
static_assert(offsetof(InstanceRecord, current_language) == 30988);
static_assert(offsetof(InstanceRecord, host_window) == 30992);
static_assert(offsetof(InstanceRecord, first_run) == 30996);
static_assert(offsetof(InstanceRecord, script_running) == 30997);
static_assert(offsetof(InstanceRecord, no_event) == 30998);

// The record of the k-th instance in creation order.
InstanceRecord* instance_record_at(InstanceBlockHeader* block, int32_t k);

// Creates an instance: 10000 when the graphics heap cannot give up the
// room of one more record, the store's error, else 0 with the new id. Its
// view (grid, subplots, figure settings) is the creator's to reset.
int create_instance_record(InstanceBlockHeader* block, int32_t* id);
// Removes an instance (not its compiled records); later records move up a
// slot and the freed room joins the graphics heap as a free block.
void delete_instance_record(InstanceBlockHeader* block, int32_t id);

InstanceRecord* find_instance_record(InstanceBlockHeader* block, int32_t id);
// The subplots of the grid, rows x columns bounded to 0 .. kSubplotCount (a
// restored record may hold anything).
int32_t subplot_grid_count(const InstanceRecord* r);
uint32_t* instance_flags(InstanceBlockHeader* block, int32_t id);
void mark_all_instances_repaint(InstanceBlockHeader* block);
void set_instance_window(InstanceBlockHeader* block, int32_t id, int32_t window);
// The window of an instance (-1 the current figure; any id with a single
// instance in a single-instance block): current_figure, or -1 with window 0
// when there is no such instance.
int32_t instance_window(InstanceBlockHeader* block, int32_t id, int32_t* window);
void set_instance_sandbox(InstanceBlockHeader* block, int32_t id, uint8_t value);
uint8_t instance_sandbox(InstanceBlockHeader* block, int32_t id);

// The display-list cursor of the header. An open list is closed first. A
// fresh list frees the instance's list and takes the largest free block;
// otherwise the list is reopened for appending (10001 when it must grow
// first).
int open_display_list(InstanceBlockHeader* block, int32_t instance, bool fresh);
void close_display_list(InstanceBlockHeader* block);
