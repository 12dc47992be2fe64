// Selection, scale and 3-D options of the target subplots (see
// selection_options.h).
#include "runtime/figure/selection_options.h"

#include "graphics/model/camera.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/input/zoom.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/layout_variables.h"

namespace {

// A ui_options bit that makes select_all_subplots leave the selection as it is. The next bit,
// kNoFigOptions, narrows the flags that selected_scale_flags reports as offered to the bits of
// kAvailableWithoutFigOptions.
constexpr int32_t kNoSelectAll = 0x8;
constexpr int32_t kNoFigOptions = 0x10;
constexpr uint32_t kAvailableWithoutFigOptions = 0xfe07ffff;
// Bits of a subplot's scale_flags, matching kWordFlags in layout_word.cpp (0x1 log x, 0x2 log y,
// 0x10 dB y). Only the three in kUserScaleFlags are ever written by set_selected_scale_flags, and
// then only where the subplot's scale_kind offers them.
constexpr uint32_t kLogX = 0x1, kLogY = 0x2, kDbX = 0x8, kDbY = 0x10;
constexpr uint32_t kUserScaleFlags = kLogX | kLogY | kDbY;
// The limit_state value of a fixed limit; both_fixed reads entries 0 and 1.
constexpr int32_t kFixed = 3;
constexpr int32_t kIdleOff = 0, kIdleOn = 2;
// camera_flags bits, indexed by kAutoTarget, kAutoViewPoint and kAutoUpVector in the setters, and
// read in index order 0 to 2 by selected_3d_options.
constexpr uint32_t kCameraAuto[3] = {0x1, 0x2, 0x4};

// Bit k for each subplot k of the grid.
uint32_t grid_bits(const InstanceRecord* r) {
    // One bit per grid subplot, e.g. a 2 x 3 grid gives (1 << 6) - 1 = 0x3f.
    return (1u << subplot_grid_count(r)) - 1;
}

// Bit k for each target subplot k.
uint32_t targets(const InstanceRecord* r) {
    // A one-subplot grid always targets subplot 0, whatever the selection. Otherwise selection
    // bits beyond the grid are dropped, e.g. selection 0x45 on a 4-subplot grid gives 0x5.
    return subplot_grid_count(r) == 1 ? 1 : uint32_t(r->selection) & grid_bits(r);
}

bool is_target(uint32_t mask, int32_t k) {
    return (mask >> k & 1) != 0;
}

bool shows_draw_handler(InstanceBlockHeader* block, int32_t id, const SubplotRecord& s) {
    // Only subplots that pass this, with a valid scale, count for scale_locked and zoom_enabled: a
    // draw handler at handler_pos[0] >= 0, or a script figure as a whole.
    return s.handler_pos[0] >= 0 || is_script_figure(block, id);
}

bool both_fixed(const SubplotRecord& s) {
    return s.limit_state[0] == kFixed && s.limit_state[1] == kFixed;
}

// The instance's record when it has targets (their bits in *mask), else null.
InstanceRecord* with_targets(InstanceBlockHeader* block, int32_t id, uint32_t* mask) {
    // Null both when the instance has no record and when nothing is targeted, so the setters then
    // return 0 without opening an undo step.
    InstanceRecord* r = find_instance_record(block, id);
    *mask = r ? targets(r) : 0;
    return *mask != 0 ? r : nullptr;
}

int open_undo_step(InstanceBlockHeader* block, int32_t id) {
    // Opens the undo step in block region 4; its status is what the setters below return.
    return begin_undo_step(block_region(block, 4), id);
}

// Camera flag `bit` of every target set or cleared.
int set_camera_flag(InstanceBlockHeader* block, int32_t id, uint32_t bit, bool flag) {
    uint32_t mask = 0;
    InstanceRecord* r = with_targets(block, id, &mask);
    // Without targets nothing changes and no undo step is opened.
    if (r == nullptr) return 0;
    for (int32_t k = 0; k < kSubplotCount; ++k) {
        if (!is_target(mask, k)) continue;
        SubplotRecord& s = r->subplots[k];
        s.camera_flags = flag ? s.camera_flags | bit : s.camera_flags & ~bit;
    }
    // The flags change first, then the undo step is opened, as in the other setters except
    // set_selected_subplot_options.
    r->flags |= REPAINT | REDRAW;
    return open_undo_step(block, id);
}

// A word of flags over the targets: what all have, what some have, and
// what any of them offers.
struct TargetBits {
    // all starts as every bit, so the first add leaves exactly that value; seen keeps the
    // no-target case from reporting ~0 as common.
    uint32_t all = ~0u, any = 0, offered = 0;
    bool seen = false;
    void add(uint32_t value, uint32_t can) {
        seen = true;
        all &= value;
        any |= value;
        offered |= can;
    }
    // The common bits (0 without targets); the offered ones and those that
    // differ.
    uint32_t common(uint32_t* offered_out, uint32_t* mixed) const {
        // E.g. values 0x5 and 0x3 give all 0x1 and any 0x7, so the common bits are 0x1 and the
        // mixed bits 0x6.
        const uint32_t both = seen ? all : 0;
        if (offered_out) *offered_out = offered;
        if (mixed) *mixed = both ^ any;
        return both;
    }
};

// Of a pair of exclusive scale flags requested together, the one the
// subplot has already goes: the other is the one just asked for.
uint32_t drop_held_flag(uint32_t f, uint32_t held, uint32_t pair) {
    // E.g. the pair log y | dB y = 0x12 requested while the subplot holds dB y (0x10) leaves f =
    // 0x02, log y. When neither is held, both stay in f.
    return (f & pair) == pair ? f & ~(held & pair) : f;
}

} // namespace

void select_all_subplots(InstanceBlockHeader* block, int32_t id, bool flag) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || (r->ui_options & kNoSelectAll) != 0) return;
    // Selecting sets every grid bit; clearing empties the selection.
    r->selection = flag ? int32_t(grid_bits(r)) : 0;
    r->flags |= REPAINT | DISPLAY_CHANGED;
}

int set_selected_scale_flags(InstanceBlockHeader* block, int32_t id, uint32_t flags) {
    uint32_t mask = 0;
    InstanceRecord* r = with_targets(block, id, &mask);
    if (r == nullptr) return 0;
    for (int32_t k = 0; k < kSubplotCount; ++k) {
        if (!is_target(mask, k)) continue;
        SubplotRecord& s = r->subplots[k];
        // Only the low byte of the request is read. The exclusive pairs are resolved per subplot,
        // because each holds its own flags.
        uint32_t f = flags & 0xff;
        f = drop_held_flag(f, s.scale_flags, kLogX | kDbX);
        f = drop_held_flag(f, s.scale_flags, kLogY | kDbY);
        // Flags outside allowed keep their current state. E.g. scale_kind 0x3 with flags 0x10 and
        // request 0x2 gives (0x10 & ~0x3) | 0x2 = 0x12.
        const uint32_t allowed = uint32_t(s.scale_kind) & kUserScaleFlags;
        s.scale_flags = (s.scale_flags & ~allowed) | (f & allowed);
    }
    r->flags |= REPAINT | REDRAW;
    return open_undo_step(block, id);
}

int set_selected_subplot_options(InstanceBlockHeader* block, int32_t id, uint32_t mask,
                                 uint32_t value) {
    uint32_t chosen = 0;
    InstanceRecord* r = with_targets(block, id, &chosen);
    if (r == nullptr) return 0;
    // Here the undo step is opened before the options change, and the layout variables are written
    // after them at the current level.
    const int st = open_undo_step(block, id);
    for (int32_t k = 0; k < kSubplotCount; ++k)
        if (is_target(chosen, k)) subplot_set_options(&r->subplots[k], value, mask);
    // When there is no room the previous _pl is kept; the status is not passed on, and only the
    // undo status is returned.
    store_layout_variables_in_place(block, id);
    r->flags |= DISPLAY_CHANGED | VARS_CHANGED;
    return st;
}

// Applies to every subplot of the grid, not only the targets, and opens no undo step.
void set_centered_labels(InstanceBlockHeader* block, int32_t id, bool flag) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    r->has_margins = flag ? 1 : 0;
    for (int32_t k = 0; k < subplot_grid_count(r); ++k)
        subplot_set_centered_labels(&r->subplots[k], flag);
    r->flags |= DISPLAY_CHANGED | VARS_CHANGED;
}

int toggle_scale_lock(InstanceBlockHeader* block, int32_t id) {
    uint32_t mask = 0;
    InstanceRecord* r = with_targets(block, id, &mask);
    if (r == nullptr) return 0;
    // The lock state is read over the targets before any change. When all of them are locked, each
    // gets scale_lock_all. When some or none are, every target with a valid scale gets both limits
    // fixed.
    const bool locked = scale_locked(block, id, nullptr);
    for (int32_t k = 0; k < kSubplotCount; ++k) {
        if (!is_target(mask, k)) continue;
        SubplotRecord& s = r->subplots[k];
        if (locked) {
            scale_lock_all(&s);
        } else if (s.scale_valid) {
            for (int32_t& state : s.limit_state)
                state = kFixed;
        }
    }
    r->flags |= REPAINT | REDRAW;
    return open_undo_step(block, id);
}

void set_scale_sync_mode(InstanceBlockHeader* block, int32_t id, int32_t mode) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    const uint32_t mask = targets(r);
    for (int32_t k = 0; k < kSubplotCount; ++k)
        if (is_target(mask, k)) set_subplot_sync(block, id, k, 0, 1);
    // Mode 1 (none) ends here, with the targets only unsynchronised.
    if (mode == 1 || mask == 0) return;
    // The targets share one new group. Each later target's scales are synced to those of the first
    // target, k ascending.
    const int32_t group = next_sync_group(block, id);
    int32_t first = -1;
    for (int32_t k = 0; k < kSubplotCount; ++k) {
        if (!is_target(mask, k)) continue;
        set_subplot_sync(block, id, k, group, mode);
        if (first < 0)
            first = k;
        else
            sync_subplot_scales(block, id, first, k, mode);
    }
}

void select_synced_subplots(InstanceBlockHeader* block, int32_t id) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    const uint32_t mask = targets(r);
    const int32_t n = subplot_grid_count(r);
    int32_t first = 0;
    // Finds the first target whose mode is above 1, i.e. it is synchronised.
    while (first < n && !(is_target(mask, first) && r->subplots[first].sync_mode > 1))
        ++first;
    if (first == n) return;
    const int32_t group = r->subplots[first].sync_group;
    uint32_t selection = 1u << first;
    // The selection is replaced by that subplot and the grid subplots after it in its group with a
    // mode above 1; non-targets are included.
    for (int32_t k = first + 1; k < n; ++k)
        if (r->subplots[k].sync_group == group && r->subplots[k].sync_mode > 1)
            selection |= 1u << k;
    r->selection = int32_t(selection);
    r->flags |= REPAINT | DISPLAY_CHANGED;
}

int zoom_selected(InstanceBlockHeader* block, int32_t id, double factor, double y_factor) {
    uint32_t mask = 0;
    InstanceRecord* r = with_targets(block, id, &mask);
    if (r == nullptr) return 0;
    const int32_t n = subplot_grid_count(r);
    for (int32_t k = 0; k < n; ++k) {
        if (!is_target(mask, k)) continue;
        SubplotRecord& s = r->subplots[k];
        // The zoom is centred on the middle of plot_rect, e.g. rect {0, 10, 0, 4} gives (5, 2).
        const double x = (s.plot_rect[0] + s.plot_rect[1]) / 2;
        const double y = (s.plot_rect[2] + s.plot_rect[3]) / 2;
        // Only the tests factor > 1 and y_factor == 1 pick one of the four cases. Zooming in goes
        // to the one-point interval or rectangle at the centre.
        const bool x_only = y_factor == 1;
        if (factor > 1 && x_only)
            zoom_x_to_interval(&s, x, x);
        else if (factor > 1)
            zoom_to_rect(&s, x, x, y, y);
        else if (x_only)
            zoom_x_out(&s, x);
        else
            zoom_out(&s, x, y);
        // Synchronised subplots of the same group that are not targets follow this one's scales.
        // Targets are zoomed by the loop itself.
        if (s.sync_mode <= 1) continue;
        for (int32_t j = 0; j < n; ++j) {
            const SubplotRecord& other = r->subplots[j];
            if (!is_target(mask, j) && other.sync_mode > 1 && other.sync_group == s.sync_group)
                sync_subplot_scales(block, id, k, j, other.sync_mode);
        }
    }
    r->flags |= REPAINT | REDRAW;
    return open_undo_step(block, id);
}

int set_3d_auto_target(InstanceBlockHeader* block, int32_t id, bool flag) {
    return set_camera_flag(block, id, kCameraAuto[kAutoTarget], flag);
}

int set_3d_auto_view_point(InstanceBlockHeader* block, int32_t id, bool flag) {
    return set_camera_flag(block, id, kCameraAuto[kAutoViewPoint], flag);
}

int set_3d_auto_up_vector(InstanceBlockHeader* block, int32_t id, bool flag) {
    return set_camera_flag(block, id, kCameraAuto[kAutoUpVector], flag);
}

int set_3d_perspective(InstanceBlockHeader* block, int32_t id, bool flag) {
    uint32_t mask = 0;
    InstanceRecord* r = with_targets(block, id, &mask);
    if (r == nullptr) return 0;
    for (int32_t k = 0; k < kSubplotCount; ++k) {
        SubplotRecord& s = r->subplots[k];
        // Skipped when the subplot already has the requested projection: perspective means
        // orthographic is 0.
        if (!is_target(mask, k) || (s.orthographic != 0) == !flag) continue;
        // The projection is computed with the byte the camera had when it
        // ends orthographic, so the order differs with the direction.
        if (flag) {
            s.orthographic = 0;
            compute_subplot_scale(&s);
        } else {
            compute_subplot_scale(&s);
            s.orthographic = 1;
        }
        // Computed once more with the new byte, so the scale reflects the projection now set.
        compute_subplot_scale(&s);
    }
    r->flags |= REPAINT | REDRAW;
    return open_undo_step(block, id);
}

void set_idle_processing(InstanceBlockHeader* block, int32_t id, bool flag) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return;
    // Turning on only from the off state resets idle_mode. An idle_state that is already on in any
    // other form is kept.
    if (!flag) {
        r->idle_state = kIdleOff;
    } else if (r->idle_state == kIdleOff) {
        r->idle_state = kIdleOn;
        r->idle_mode = 0;
    }
    // Set even when the state did not change.
    r->flags |= VARS_CHANGED;
}

uint32_t selected_scale_flags(InstanceBlockHeader* block, int32_t id, uint32_t* available,
                              uint32_t* mixed) {
    TargetBits bits;
    const InstanceRecord* r = find_instance_record(block, id);
    const uint32_t mask = r ? targets(r) : 0;
    for (int32_t k = 0; k < kSubplotCount; ++k)
        if (is_target(mask, k))
            bits.add(r->subplots[k].scale_flags, uint32_t(r->subplots[k].scale_kind));
    if (r && (r->ui_options & kNoFigOptions) != 0) bits.offered &= kAvailableWithoutFigOptions;
    return bits.common(available, mixed);
}

uint32_t selected_subplot_options(InstanceBlockHeader* block, int32_t id, uint32_t* applicable,
                                  uint32_t* mixed) {
    TargetBits bits;
    const InstanceRecord* r = find_instance_record(block, id);
    const uint32_t mask = r ? targets(r) : 0;
    for (int32_t k = 0; k < kSubplotCount; ++k) {
        if (!is_target(mask, k)) continue;
        const SubplotRecord& s = r->subplots[k];
        uint32_t o = s.options;
        // The same adjustments as subplot_layout_word makes, so the options reported here agree
        // with the saved word.
        if (s.title[0] == 0) o &= ~kOptionTitleRow;
        if (!s.scale_valid) o &= ~kOptionFrame;
        bits.add(o, scale_options_summary(&s));
    }
    return bits.common(applicable, mixed);
}

bool centered_labels(InstanceBlockHeader* block, int32_t id) {
    const InstanceRecord* r = find_instance_record(block, id);
    return r != nullptr && r->has_margins != 0;
}

bool scale_locked(InstanceBlockHeader* block, int32_t id, bool* mixed) {
    bool seen = false, all = true, any = false;
    const InstanceRecord* r = find_instance_record(block, id);
    const uint32_t mask = r ? targets(r) : 0;
    for (int32_t k = 0; k < kSubplotCount; ++k) {
        if (!is_target(mask, k)) continue;
        const SubplotRecord& s = r->subplots[k];
        // Subplots without a valid scale or a draw handler are ignored. When none remain, the
        // result is false and *mixed false.
        if (!s.scale_valid || !shows_draw_handler(block, id, s)) continue;
        seen = true;
        all = all && both_fixed(s);
        any = any || both_fixed(s);
    }
    if (mixed) *mixed = seen && all != any;
    return seen && all;
}

bool zoom_enabled(InstanceBlockHeader* block, int32_t id) {
    const InstanceRecord* r = find_instance_record(block, id);
    const uint32_t mask = r ? targets(r) : 0;
    for (int32_t k = 0; k < kSubplotCount; ++k) {
        if (!is_target(mask, k)) continue;
        const SubplotRecord& s = r->subplots[k];
        if (s.scale_valid && shows_draw_handler(block, id, s)) return true;
    }
    return false;
}

int32_t scale_sync_mode(InstanceBlockHeader* block, int32_t id, int32_t* summary,
                        int32_t* changes) {
    int32_t modes = 0, first = 0, changed = 0, count = 0;
    const InstanceRecord* r = find_instance_record(block, id);
    const uint32_t mask = r ? targets(r) : 0;
    for (int32_t k = 0; k < kSubplotCount; ++k) {
        if (!is_target(mask, k)) continue;
        const int32_t mode = r->subplots[k].sync_mode;
        if (count == 0) first = mode;
        if (count > 0) changed |= modes ^ mode;
        modes |= mode;
        ++count;
    }
    // Two or more targets give 0xf. One target gives 1 unless its mode is 1 (none). No target
    // gives 0.
    if (summary) *summary = count >= 2 ? 0xf : count == 1 && first != 1 ? 1 : 0;
    if (changes) *changes = changed;
    // The OR of the target modes, or 1 (none) without targets. E.g. modes 2 then 3 give 3, with
    // changes 2 ^ 3 = 1.
    return count == 0 ? 1 : modes;
}

bool scale_sync_select_enabled(InstanceBlockHeader* block, int32_t id) {
    const InstanceRecord* r = find_instance_record(block, id);
    const uint32_t mask = r ? targets(r) : 0;
    for (int32_t k = 0; k < kSubplotCount; ++k)
        if (is_target(mask, k) && r->subplots[k].sync_mode > 1) return true;
    return false;
}

bool selected_3d_options(InstanceBlockHeader* block, int32_t id, bool* options, bool* mixed) {
    bool any[4] = {}, all[4] = {true, true, true, true};
    bool three_d = false;
    const InstanceRecord* r = find_instance_record(block, id);
    const uint32_t mask = r ? targets(r) : 0;
    for (int32_t k = 0; k < kSubplotCount; ++k) {
        if (!is_target(mask, k)) continue;
        const SubplotRecord& s = r->subplots[k];
        three_d = three_d || s.is_3d != 0;
        // Entries 0 to 2 are the auto camera flags; entry 3 is perspective. They are gathered from
        // every target, 2-D ones included.
        const bool value[4] = {(s.camera_flags & kCameraAuto[0]) != 0,
                               (s.camera_flags & kCameraAuto[1]) != 0,
                               (s.camera_flags & kCameraAuto[2]) != 0, s.orthographic == 0};
        for (int j = 0; j < 4; ++j) {
            any[j] = any[j] || value[j];
            all[j] = all[j] && value[j];
        }
    }
    for (int j = 0; j < 4; ++j) {
        if (options) options[j] = any[j];
        // Mixed only when something is targeted. options[j] is true when any target has the entry.
        if (mixed) mixed[j] = mask != 0 && any[j] != all[j];
    }
    // Whether any target is 3-D, independent of the entries filled above.
    return three_d;
}

bool has_idle_handler(InstanceBlockHeader* block, int32_t id) {
    int32_t p = -1;
    // A result of 0 means a record of kIdleKind was found for the instance.
    return find_record(block, id, &p, kIdleKind) == 0;
}

bool idle_processing_enabled(InstanceBlockHeader* block, int32_t id) {
    const InstanceRecord* r = find_instance_record(block, id);
    // Needs the record, an idle_state other than off and an idle handler, all three.
    return r != nullptr && r->idle_state != kIdleOff && has_idle_handler(block, id);
}
