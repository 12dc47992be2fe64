// The instance block: one relocatable block that holds the engine, the
// display lists and instance records, the compiled VK files, the variable
// names and the variable store with its undo history. The host allocates
// it and may grow and move it; everything inside refers to everything else
// by offset, and only the header's host record and the engine's pointers
// are rewritten after a move.
//
//   header | region 0 engine | region 1 graphics heap ... instance records |
//   region 2 compiled records | region 3 names | region 4 store | spare
//
// The header lives only in memory (it holds the host's callbacks); its size
// comes from sizeof, rounded to 16 so that the engine's context, at the
// start of region 0, stays aligned. Region sizes are 32-bit, their sums are
// computed in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "graphics/model/figure_settings.h"
#include "graphics/render/drawing/drawing_ops.h"

struct InstanceBlockHeader;

using CancelTestFn = bool (*)(void* context);
// (block, instance id, slot for the host window handle, context).
using CreateWindowFn = bool (*)(InstanceBlockHeader* block, int32_t id, int32_t* window,
                                void* context);
// (block, instance id, 'S' 's' 't' 'u', pointer argument, integer argument,
// host window, context): false when the host could not do it ('s' read no
// size).
using WindowOpFn = bool (*)(InstanceBlockHeader* block, int32_t id, int op, void* pointer,
                            int32_t value, int32_t window, void* context);
using StatusMessageFn = void (*)(InstanceBlockHeader* block, int32_t id, const char* text,
                                 void* context);
// (title, its length, prompt, its length, edit text, capacity, &text length,
// edit flag, OK-is-default flag, context): true for OK.
using DialogFn = bool (*)(const char* title, int title_length, const char* prompt,
                          int prompt_length, char* text, int capacity, int* length, bool edit,
                          bool ok_default, void* context);
// (flag, elapsed seconds, fraction or -1, context).
using ProgressFn = void (*)(int flag, double seconds, double fraction, void* context);
// (address of the block pointer, address of the size, required size or 0,
// context): true when the block is at least as large as written back;
// false when it cannot grow, the size written back then the largest the
// host allows (left as it was when the host cannot tell).
using GrowFn = bool (*)(InstanceBlockHeader** block, int64_t* size, int64_t required,
                        void* context);
using AfterHandlerFn = void (*)(InstanceBlockHeader** block, int32_t id, void* context);

// What every builtin of the runtime finds through the engine's host word
// (the data word of the runtime's records).
struct BuiltinEnvironment {
    InstanceBlockHeader* block; // rewritten after every move
    int32_t instance_id;        // whose code runs; -1 none
    // 1 while the running code may lay a figure out (after figure, and while
    // a figure script runs).
    uint8_t figure_flag;
    int32_t reserved; // 0
};

// Every slot may be empty and is tested before each call.
struct HostCallbacks {
    CancelTestFn cancel_test;
    void* cancel_context;
    const DrawingOps* drawing_ops;
    void* drawing_context;
    CreateWindowFn create_window;
    WindowOpFn window_op;
    void* window_context;
    StatusMessageFn status_message;
    void* status_context;
    DialogFn dialog_callback;
    void* dialog_context;
    ProgressFn progress_callback;
    void* progress_context;
    double progress_next;
    double mouse_next;
    double mouse_period;
    GrowFn grow;
    void* grow_context;
    ClockFn host_clock;
    uint8_t* clock_origins;
    int32_t clock_offset;
    uintptr_t clock_context;
};

// The data of the event being handled.
struct CurrentEvent {
    int32_t event_subplot;
    int32_t event_kind;
    // The mouse in drawing units: at the hit test, and where a drag is.
    double draw_x, draw_y;
    double drag_draw_x, drag_draw_y;
    double x, y;
    double x0, y0, z0;
    double x1, y1, z1;
    double dx, dy;
    double q0, q1;
    int32_t element_id;
    int32_t element_number;
    int32_t point_index;
    // The picked element was drawn against the alternate y scale.
    uint8_t alt_hit;
    // The picked control's geometry (a slider's track ends, centre and
    // half thickness; a button row's top and bottom), 0 otherwise.
    double control_rect[4];
    uint16_t key;
    int32_t descriptor;
    const char* event_text;
    int32_t text_size;
    uint32_t valid;
};

// The states of InstanceBlockHeader::popup_click.
enum PopupClick : uint8_t { kPopupNone, kPopupPressed, kPopupWaiting, kPopupChoosing };

struct InstanceBlockHeader {
    int32_t engine_size;
    int32_t graphics_size;
    int32_t records_size;
    int32_t names_size;
    int32_t store_size;
    int32_t record_fill; // words of region 2 in use
    uint8_t handler_running;
    int32_t host_parameter;
    int32_t line_end_mode; // 0 CR, 1 LF, 2 CR LF
    // Set by a host that shows one instance at a time (the shell, ozm-app):
    // operations that default to the current figure take the only instance,
    // and graphics builtins may create figures without create_window.
    uint8_t single_instance;
    int32_t instance_count;
    int32_t next_instance_id;
    int32_t current_figure;
    // The subplot that opening a figure makes current.
    int32_t selected_subplot;
    // The one display list open for writing: its instance (-1 none), its
    // first slot in the graphics heap, its room and the doubles written, and
    // the subplot builtins write to (-1 none).
    int32_t list_instance;
    int32_t list_base;
    int32_t list_capacity;
    int32_t write_index;
    int32_t current_subplot;
    // Set while a handler runs whose call grows the block and runs it again
    // when the list overflows: a builtin whose record does not fit then ends
    // the run silently (402) and sets list_overflowed.
    uint8_t list_grows;
    uint8_t list_overflowed;
    // Set by a graphics builtin outside such a handler that lacks room for
    // its figure (10000) or its list (10001): it asks with a data-stack
    // code, which the engine runs its instruction again for, and the growth
    // that follows is the one this code asks for (the list reopened in the
    // new room). 0 when none is pending.
    int32_t wanted_growth;
    // The bytes the region that a runtime capacity code names lacks (0
    // unknown): the next growth asks for them at once, as the engine's
    // grow_bytes does for its areas, and clears them.
    int64_t grow_need;
    BuiltinEnvironment environment;
    int32_t layout_word;
    HostCallbacks callbacks;
    int32_t input_fd;
    // The text an input handler reads from input_fd: its byte offset in
    // region 2 (-1 none) and length, and the bytes read so far, which go
    // back to 0 whenever the handler runs again.
    int32_t input_text;
    int32_t input_remaining;
    int32_t input_position;
    uint8_t sandbox_default;
    int32_t mouse_action_mode;
    FigureSettings figure_settings;
    uint8_t interactive_highlight;
    CurrentEvent event;
    uint8_t cursor_enabled;
    // The mouse runners' state, in memory only.
    double mouse_next_time; // moves before this clock time are not processed
    double mouse_interval;
    int32_t drag_kind;    // action kind of the press in progress, 0 none
    int32_t drag_subplot; // -1 none
    uint8_t hover_flag;
    int32_t last_handler_subplot;
    int32_t resize_corner; // corner of a selected subplot being resized, 0 none
    double drag_start[2];
    double drag_current[2];
    uint32_t zoom_mask; // subplots that follow a zoom or drag, bit k = subplot k
    uint8_t zoom_box_shown;
    uint8_t cancel_kept; // the last handler called cancel(false)
    int32_t move_target; // cell reached by a subplot move, -1 at the press
    uint8_t move_shown;
    double move_offset[2];
    // A click on a pop-up box leaves its list open across the release (the
    // press stays in progress): kPopupPressed while the press that opened
    // it has not left the box, kPopupWaiting while the list waits for the
    // next press, kPopupChoosing while that press chooses; 0 otherwise.
    uint8_t popup_click;
    double popup_box[4]; // the pressed box: left, right and its y edges
    AfterHandlerFn after_handler;
    void* after_handler_context;
};

constexpr size_t kInstanceHeaderBytes = (sizeof(InstanceBlockHeader) + 15) & ~size_t(15);
// What the split of a block sets aside: the header and 8 bytes.
constexpr size_t kBlockReserveBytes = kInstanceHeaderBytes + 8;
// The split rounds to 2048 bytes; with this much reserve the smallest block
// (8192 bytes) keeps 6144 bytes for its regions.
static_assert(kBlockReserveBytes <= 2048);

constexpr int64_t kMinInstanceBlockBytes = 8192;
constexpr int32_t kInstanceRecordBytes = 31000;
constexpr int32_t kMinNamesBytes = 256;

// Region k (0 to 4) of the block and its size.
uint8_t* block_region(InstanceBlockHeader* block, int k);
int32_t block_region_size(const InstanceBlockHeader* block, int k);
// The engine's context at the start of region 0.
EngineContext* block_engine(InstanceBlockHeader* block);
// The sum of the six size words (the five regions and record_fill), what
// the host is told as the block's size.
int64_t block_size_sum(const InstanceBlockHeader* block);
// The codes on which an operation grows the block and runs again.
bool status_asks_block_growth(int code);

// Lays a block out over `memory` (size bytes, 16-byte aligned) and starts
// its engine: 10004 below 8192 bytes, the engine's error (the block pointer
// null again), 10002, 10005, else 0. Builtin tables register later, in one
// call (install_app_hooks).
int init_instance_block(int64_t size, void* memory, InstanceBlockHeader** block_ref,
                        bool copy_tables, bool single_instance, int32_t host_parameter,
                        int32_t line_end_mode);
// The reset of the runtime's regions: names, store, graphics heap, counts.
int register_special_vars(InstanceBlockHeader* block);
// The allocation grew to new_size: the regions move up and the new room goes
// to the region the code names (an engine code: region 0; 10001 region 1;
// 10006 region 2; 10003 region 3; 10008 and 10009 region 4; any other a
// fresh split). False, the block
// unchanged, when no region may grow or one would shrink. Expects the
// engine's pointers as offsets and rebuilds them in every case.
bool relayout_instance_block(InstanceBlockHeader* block, int64_t new_size, int code);
// Asks the host for a larger block after a capacity error and lays it out:
// true when the caller may run again. `told` false keeps the growth out of
// the output (a restore sizing the block for what it reads, as
// ensure_block_size does); a limit reached is told all the same.
bool grow_instance_block(InstanceBlockHeader** block_ref, int code, bool told = true);
// Grows until the six size words add up to `required`: 0 or 10000.
int ensure_block_size(InstanceBlockHeader** block_ref, int64_t required);
// The host's clocks in the engine (origins at engine_origins + 8) and in
// the header (header_origins, offset 8); the header's three origins are set
// to the present. The engine's clock measures wall time whatever its kind
// argument says (tic and toc pass 1), the header's reads process time when
// its CPU flag is set.
void install_time_callbacks(InstanceBlockHeader* block, ClockFn engine_clock,
                            uint8_t* engine_origins, ClockFn header_clock, uint8_t* header_origins);
// The largest free block of the graphics heap as scratch: its data and size
// in bytes (the heap compacts first when fragmented).
void graphics_heap_free_block(InstanceBlockHeader* block, double** data, int64_t* bytes);
// The engine-context locator installed in the context: the handle is the
// address of the host's block pointer.
EngineContext* locate_block_engine(uintptr_t handle);
