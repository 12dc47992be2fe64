// Key, idle and flag runners (see runners.h). Every handler call may move
// the block, so records are found again after it.
#include "runtime/runners.h"

#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/input/mouse_runners.h"
#include "runtime/figure/input/text_field_edit.h"
#include "runtime/figure/selection_options.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/handlers/layout_runners.h"
#include "runtime/handlers/undo_steps.h"
#include "runtime/plot_choice.h"

namespace {

// process_instance_flags does nothing, and does not close the display list, unless some instance
// has one of these bits.
constexpr uint32_t kFlagsThatRun = REDRAW | RESET | LANGUAGE_CHANGED;
constexpr uint32_t kGridLevelMask = 0x70000;
// Choosing the grid level that the selected subplots already share writes this value instead, so
// 'G' and 'g' toggle.
constexpr uint32_t kGridNone = 0x10000;

enum class KeyAction {
    NoPlot,
    NextPlot,
    PreviousPlot,
    Undo,
    Redo,
    Mode,
    GridLevel,
    ScaleFlag,
    Rows,
    Columns,
    Lock
};

struct FigureKey {
    uint16_t code;
    KeyAction action;
    int32_t arg; // a mode, a grid level, a scale flag or a step
};

// The first row with a code wins. 0 and Z redo, 9 and z undo, and the Rows and Columns args are
// the steps added to the grid.
constexpr FigureKey kFigureKeys[] = {
    {kKeyBackspace, KeyAction::NoPlot, 0},
    {kKeyDelete, KeyAction::NoPlot, 0},
    {'+', KeyAction::NextPlot, 0},
    {'-', KeyAction::PreviousPlot, 0},
    {'0', KeyAction::Redo, 0},
    {'Z', KeyAction::Redo, 0},
    {'1', KeyAction::Mode, kActionManipulate},
    {'2', KeyAction::Mode, kActionZoom},
    {'3', KeyAction::Mode, kActionZoomX},
    {'4', KeyAction::Mode, kActionDrag},
    {'5', KeyAction::Mode, kActionSelect},
    {'9', KeyAction::Undo, 0},
    {'z', KeyAction::Undo, 0},
    {'G', KeyAction::GridLevel, 0x40000},
    {'g', KeyAction::GridLevel, 0x20000},
    {'l', KeyAction::ScaleFlag, 0x1},
    {'L', KeyAction::ScaleFlag, 0x2},
    {'d', KeyAction::ScaleFlag, 0x10},
    {'j', KeyAction::Rows, -1},
    {'k', KeyAction::Rows, 1},
    {'n', KeyAction::Columns, -1},
    {'m', KeyAction::Columns, 1},
    {'o', KeyAction::Lock, 0},
};

const FigureKey* find_figure_key(uint16_t code) {
    for (const FigureKey& k : kFigureKeys)
        if (k.code == code) return &k;
    return nullptr;
}

// The code point of the UTF-8 sequence of a keydown record's key word
// (n bytes); an invalid sequence gives 0.
uint32_t decode_key(int32_t n, int32_t word) {
    // The sequence's bytes are taken low byte first. For example, n = 2 with bytes 0xC3, 0xA9
    // gives (0xC3 & 0x1F) << 6 | 0x29 = 0xE9.
    uint8_t b[4];
    for (int k = 0; k < 4; ++k)
        b[k] = uint8_t(uint32_t(word) >> (8 * k));
    if (n < 1 || n > 4) return 0;
    if (n == 1) return b[0] < 0x80 ? b[0] : 0;
    // Each row, indexed by n, holds the lead byte's required high bits and the mask of its payload
    // bits.
    static const uint8_t kLead[5][2] = {{0, 0}, {0, 0}, {0xC0, 0x1F}, {0xE0, 0x0F}, {0xF0, 0x07}};
    if ((b[0] & ~kLead[n][1]) != kLead[n][0]) return 0;
    uint32_t c = b[0] & kLead[n][1];
    for (int k = 1; k < n; ++k) {
        if ((b[k] & 0xC0) != 0x80) return 0;
        c = c << 6 | (b[k] & 0x3F);
    }
    // These are the smallest code points each length may carry, so overlong forms decode to 0. For
    // example, n = 2 giving 0x41 is rejected.
    static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = c >= 0xD800 && c < 0xE000;
    return c < kSmallest[n] || c > 0x10FFFF || surrogate ? 0 : c;
}

// The keydown record that takes the key: the first with that key, else the
// last without one; -1 when none.
int32_t keydown_record(InstanceBlockHeader* block, int32_t id, uint16_t key) {
    // The variable is overwritten by each keyless record, so the last one is kept; a keyed match
    // returns at once.
    int32_t keyless = -1;
    const int32_t* w = record_words(block);
    for (int32_t p = -1; find_record(block, id, &p, kKeydownKind) == 0;) {
        // A record whose word after its start is below 4 is skipped before its count and key word
        // are read.
        if (w[p + 1] < 4) continue;
        const int32_t n = w[p + 2];
        if (n == 0)
            keyless = p;
        else if (decode_key(n, w[p + 3]) == key)
            return p;
    }
    return keyless;
}

// Status 402 (stopped, or a handler running already) is no failure here.
int reported(int st) {
    return st == ST_CANCELLED ? 0 : st;
}

// The walk needs exactly one selected subplot and starts from the figure entry it shows. Nothing
// changes nothing, RedrawOnly only runs the draw handlers, and Choose shows the entry and then
// draws.
void step_plot(int32_t id, InstanceBlockHeader** block_ref, bool forward) {
    const InstanceRecord* r = find_instance_record(*block_ref, id);
    const int32_t k = single_selected_subplot(*block_ref, id);
    if (r == nullptr || k < 0) return;
    PlotChoiceSource source{*block_ref, id};
    int32_t entry = -1;
    const PlotStep step = step_plot_choice(next_plot_choice, &source,
                                           r->subplots[k].figure_entry_pos, forward, &entry);
    if (step == PlotStep::Nothing) return;
    if (step == PlotStep::Choose) choose_plot(block_ref, id, entry);
    run_draw_handlers(block_ref, id);
}

// The level is compared with the options that all the selected subplots share. For example, 'g'
// (0x20000) on subplots already at 0x20000 writes 0x10000.
void set_grid_level(InstanceBlockHeader* block, int32_t id, uint32_t level) {
    const uint32_t common = selected_subplot_options(block, id, nullptr, nullptr);
    const bool same = (common & kGridLevelMask) == level;
    set_selected_subplot_options(block, id, kGridLevelMask, same ? kGridNone : level);
}

void step_grid(int32_t id, InstanceBlockHeader** block_ref, int32_t rows, int32_t columns) {
    const InstanceRecord* r = find_instance_record(*block_ref, id);
    if (r == nullptr) return;
    // The grid is clamped to 1 to 4 rows and columns. For example, 4 rows plus 'k' gives 5, which
    // is kept at 4.
    const auto within = [](int32_t v) { return v < 1 ? 1 : v > 4 ? 4 : v; };
    change_subplot_grid(block_ref, id, within(r->grid_rows + rows),
                        within(r->grid_columns + columns));
}

} // namespace

// A key is tried in this order: an edited text field, an open pop-up list, a keydown record, and
// then the figure keys.
int run_keydown_handler(InstanceBlockHeader** block_ref, int32_t id, uint16_t key) {
    InstanceBlockHeader* block = *block_ref;
    const InstanceRecord* r = find_instance_record(block, id);
    int32_t header = -1;
    if (r == nullptr || find_instance_header(block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    if (r->edit_subplot >= 0) return edit_text_field_key(block_ref, id, key);
    // A pop-up list left open by a click takes the key (Escape, as any) and
    // closes without a choice.
    if (close_popup_list(block, id)) return 0;
    const int32_t p = keydown_record(block, id, key);
    if (p < 0) return dispatch_figure_command(block_ref, id, key);
    // The undo step is opened before the handler runs and is dropped when the handler fails.
    begin_undo_step(block_region(block, 4), id);
    HandlerCall call;
    call.block = block_ref;
    call.instance = id;
    call.handler_position = p - header + 4;
    call.kind = kKeydownKind;
    call.key = key;
    call.name = "keydown";
    const int st = call_handler(call);
    if (st != 0) {
        // After the call, only *block_ref is read; the local `block` pointer is not used again.
        drop_undo_step(block_region(*block_ref, 4), id);
        return reported(st);
    }
    // On success, the draw handlers and then the watch handlers run, and REPAINT is set for the
    // host to paint.
    run_draw_handlers(block_ref, id);
    run_watch_handlers(block_ref, id);
    if (uint32_t* flags = instance_flags(*block_ref, id)) *flags |= REPAINT;
    return 0;
}

int dispatch_figure_command(InstanceBlockHeader** block_ref, int32_t id, uint16_t key) {
    const FigureKey* k = find_figure_key(key);
    if (k == nullptr) return ST_VK_UNDEFINED_ELEMENT;
    InstanceBlockHeader* block = *block_ref;
    switch (k->action) {
    case KeyAction::NoPlot:
        choose_plot(block_ref, id, -1);
        break;
    case KeyAction::NextPlot:
    case KeyAction::PreviousPlot:
        step_plot(id, block_ref, k->action == KeyAction::NextPlot);
        break;
    case KeyAction::Undo:
        undo_step(block_ref, id);
        break;
    case KeyAction::Redo:
        redo_step(block_ref, id);
        break;
    case KeyAction::Mode:
        // The mouse mode is a field of the block, not of the instance, so every instance is marked
        // for repaint.
        block->mouse_action_mode = k->arg;
        mark_all_instances_repaint(block);
        break;
    case KeyAction::GridLevel:
        set_grid_level(block, id, uint32_t(k->arg));
        break;
    case KeyAction::ScaleFlag: {
        const uint32_t common = selected_scale_flags(block, id, nullptr, nullptr);
        // The chosen bit is flipped in the flags the selected subplots share. For example, shared
        // 0x11 with 'l' gives 0x10.
        set_selected_scale_flags(block, id, common ^ uint32_t(k->arg));
        run_draw_handlers(block_ref, id);
        break;
    }
    case KeyAction::Rows:
        step_grid(id, block_ref, k->arg, 0);
        break;
    case KeyAction::Columns:
        step_grid(id, block_ref, 0, k->arg);
        break;
    case KeyAction::Lock:
        toggle_scale_lock(block, id);
        run_draw_handlers(block_ref, id);
        break;
    }
    return 0;
}

int process_instance_flags(InstanceBlockHeader** block_ref) {
    uint32_t any = 0;
    for (int32_t k = 0; k < (*block_ref)->instance_count; ++k)
        any |= instance_record_at(*block_ref, k)->flags;
    if ((any & kFlagsThatRun) == 0) return 0;
    close_display_list(*block_ref);
    for (int32_t k = 0; k < (*block_ref)->instance_count; ++k) {
        InstanceRecord* r = instance_record_at(*block_ref, k);
        const int32_t id = r->id;
        // NEW is cleared for every instance that is visited, whatever else its flags ask for.
        r->flags &= ~uint32_t(NEW);
        int st = 0;
        // RESET takes precedence: when both bits are set, only the init handlers run, and
        // LANGUAGE_CHANGED stays set.
        if (r->flags & RESET) {
            st = run_init_handlers(block_ref, id);
        } else if (r->flags & LANGUAGE_CHANGED) {
            // Consumed here, so that the next pass does not run it again.
            r->flags &= ~uint32_t(LANGUAGE_CHANGED);
            run_language_init(block_ref, id);
        }
        // A failing init returns before this instance is drawn and before any later instance is
        // visited.
        if (st != 0) return st;
        const uint32_t* flags = instance_flags(*block_ref, id);
        if (flags && (*flags & REDRAW))
            if (int status = run_draw_handlers(block_ref, id)) return status;
    }
    return 0;
}

// The search passes every instance up to and including `id`. For example, with ids 3, 5 and 7,
// where 5 and 7 changed, id 5 gives 7. An id that is not found gives -1.
int32_t next_changed_instance(InstanceBlockHeader* block, int32_t id) {
    bool passed = id == -1;
    for (int32_t k = 0; k < block->instance_count; ++k) {
        const InstanceRecord* r = instance_record_at(block, k);
        // The test comes before `passed` is set, so the instance `id` itself is never returned.
        if (passed && (r->flags & DISPLAY_CHANGED)) return r->id;
        if (r->id == id) passed = true;
    }
    return -1;
}
