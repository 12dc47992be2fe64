// The GUI commands: the table, the name lookup and the run, enabled and
// checked entry points.
#include "runtime/gui_commands.h"

#include "runtime/block/instance_record.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/selection_options.h"

namespace {

// The zoom kinds index kZoomFactors, which holds each kind's x and y factor; a ZOOM row's arg is
// one of these indices, so kZoomXIn doubles x and leaves y unchanged.
enum ZoomKind { kZoomIn, kZoomOut, kZoomXIn, kZoomXOut };
constexpr double kZoomFactors[4][2] = {{2, 2}, {0.5, 0.5}, {2, 1}, {0.5, 1}};

enum class Action {
    RESET,
    MOUSE_MODE,
    SELECT_ALL,
    SCALE_LOCK,
    ZOOM,
    SCALE_FLAG,
    SYNC_MODE,
    SYNC_SELECT,
    CAMERA,
    OPTION,
    GRID_LEVEL,
    CENTERED_LABELS,
    IDLE,
    SANDBOX,
    GRID,
    RESET_LAYOUT,
};

enum class Enabled {
    ALWAYS,
    HAS_HEADER,
    ZOOM_ENABLED,
    SCALE_FLAG_AVAILABLE,
    SYNC_SUMMARY,
    SYNC_SELECT_ENABLED,
    ANY_3D,
    OPTION_APPLICABLE,
    HAS_IDLE,
    LAYOUT_ENABLED,
};

enum class Checked {
    NEVER,
    MODE_IS,
    SCALE_LOCKED,
    SCALE_FLAG_COMMON,
    SYNC_MODES,
    CAMERA_OPTION,
    OPTION_COMMON,
    IDLE_ON,
    SANDBOXED,
    GRID_IS,
    LAYOUT_FREE,
    LAYOUT_FIXED,
};

// One row per GUI_COMMAND entry of the .def. What arg means depends on the action: a mouse mode
// number, a zoom index, a flag bit or mask, or a 3-D option index. Only GRID_LEVEL uses other.
struct CommandRow {
    int32_t code;
    const char* name;
    Action action;
    uint32_t arg;
    uint32_t other;
    Enabled enabled;
    Checked checked;
};

constexpr CommandRow kRows[] = {
#define GUI_COMMAND(code, name, action, arg, other, enabled, checked)                              \
    {code, name, Action::action, uint32_t(arg), other, Enabled::enabled, Checked::checked},
#include "runtime/gui_commands.def"
#undef GUI_COMMAND
};

// The option bits that GRID_LEVEL replaces as a group on the selected subplots.
constexpr uint32_t kGridLevelMask = 0x70000;
// Layout codes are 5*R + C + kLayoutFirst. With R and C from 1 to 4, layout_code gives codes from
// 48 to 66. gui_command_enabled checks the whole span from 42 to 66.
constexpr int32_t kLayoutFirst = 42;
constexpr int32_t kLayoutLast = 66;
constexpr int kLayoutNameLength = 10;

// A linear scan that returns the first row with the code, or nullptr when there is none.
const CommandRow* find_row(int32_t code) {
    for (const CommandRow& row : kRows)
        if (row.code == code) return &row;
    return nullptr;
}

// Only ASCII upper case is folded. The table name b is compared unfolded, so it must be lower case
// to match.
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Matches only when all length characters of a agree and b ends exactly there. For example, "Zoom"
// with length 4 matches "zoom" but not "zoomx".
bool equal_folded(const char* a, int length, const char* b) {
    int k = 0;
    for (; k < length && b[k] != 0; ++k)
        if (fold(a[k]) != b[k]) return false;
    return k == length && b[k] == 0;
}

// name[7] and name[9] are read before the prefix check, so at least ten characters must be
// readable. The 'x' is not folded. "Layout/3x2" gives 5*3 + 2 + 42 = 59. A name that is not a
// layout name gives 0.
int32_t layout_code(const char* name) {
    const char r = name[7], c = name[9];
    if (!equal_folded(name, 7, "layout/") || name[8] != 'x') return 0;
    if (r < '1' || r > '4' || c < '1' || c > '4') return 0;
    return 5 * (r - '0') + (c - '0') + kLayoutFirst;
}

// The grid of a layout code.
int32_t layout_rows(int32_t code) {
    // For code 59, (59 - 42) / 5 = 3 rows.
    return (code - kLayoutFirst) / 5;
}

// For code 59, (59 - 42) % 5 = 2 columns.
int32_t layout_columns(int32_t code) {
    return (code - kLayoutFirst) % 5;
}

// If every selected subplot already has the bit, the bit is cleared on all of them. Otherwise it
// is set on all of them. Only that bit is touched.
void toggle_option(InstanceBlockHeader* block, int32_t id, uint32_t bit) {
    const uint32_t common = selected_subplot_options(block, id, nullptr, nullptr);
    set_selected_subplot_options(block, id, bit, (common & bit) == bit ? 0 : bit);
}

// The mode belongs to the block and not to one instance, so every instance is repainted.
void set_mouse_mode(InstanceBlockHeader* block, int32_t mode) {
    block->mouse_action_mode = mode;
    mark_all_instances_repaint(block);
}

// The option is an index into the four-entry now array, so it must be below 4. The current value
// is flipped. Any option that is not one of the three auto settings goes to perspective.
void set_camera_option(InstanceBlockHeader* block, int32_t id, uint32_t option) {
    bool now[4] = {};
    selected_3d_options(block, id, now, nullptr);
    const bool flag = !now[option];
    switch (option) {
    case kAutoTarget:
        set_3d_auto_target(block, id, flag);
        break;
    case kAutoViewPoint:
        set_3d_auto_view_point(block, id, flag);
        break;
    case kAutoUpVector:
        set_3d_auto_up_vector(block, id, flag);
        break;
    default:
        set_3d_perspective(block, id, flag);
        break;
    }
}

// No enabled check is made here. run_gui_command makes it before calling.
void run_action(const CommandRow& row, InstanceBlockHeader* block, int32_t id) {
    const uint32_t arg = row.arg;
    switch (row.action) {
    case Action::RESET:
        if (uint32_t* flags = instance_flags(block, id)) *flags |= RESET;
        break;
    case Action::MOUSE_MODE:
        set_mouse_mode(block, int32_t(arg));
        break;
    case Action::SELECT_ALL:
        select_all_subplots(block, id, arg != 0);
        break;
    case Action::SCALE_LOCK:
        toggle_scale_lock(block, id);
        break;
    case Action::ZOOM:
        // arg must be a ZoomKind from 0 to 3.
        zoom_selected(block, id, kZoomFactors[arg][0], kZoomFactors[arg][1]);
        break;
    case Action::SCALE_FLAG:
        // XOR with the common flags toggles the arg bits and keeps the other flags.
        set_selected_scale_flags(block, id,
                                 selected_scale_flags(block, id, nullptr, nullptr) ^ arg);
        break;
    case Action::SYNC_MODE:
        set_scale_sync_mode(block, id, int32_t(arg));
        break;
    case Action::SYNC_SELECT:
        select_synced_subplots(block, id);
        break;
    case Action::CAMERA:
        set_camera_option(block, id, arg);
        break;
    case Action::OPTION:
        toggle_option(block, id, arg);
        break;
    case Action::GRID_LEVEL: {
        const uint32_t common = selected_subplot_options(block, id, nullptr, nullptr);
        // If any arg bit is common to the selection, the level falls back to row.other. Otherwise
        // it becomes arg. Both are written under kGridLevelMask.
        set_selected_subplot_options(block, id, kGridLevelMask, (common & arg) ? row.other : arg);
        break;
    }
    case Action::CENTERED_LABELS:
        set_centered_labels(block, id, !centered_labels(block, id));
        break;
    case Action::IDLE:
        set_idle_processing(block, id, !idle_processing_enabled(block, id));
        break;
    case Action::SANDBOX:
        set_instance_sandbox(block, id, instance_sandbox(block, id) ? 0 : 1);
        break;
    case Action::GRID:
        // The grid size comes from the row's own code, using the same arithmetic as layout_code.
        set_subplot_grid(block, id, layout_rows(row.code), layout_columns(row.code));
        // As the other changes do, after the change: the redraw stores the
        // new grid in the new level, and undo finds the old one below it.
        begin_undo_step(block_region(block, 4), id);
        break;
    case Action::RESET_LAYOUT:
        reset_layout(block, id, arg != 0);
        break;
    }
}

// set and summary are only filled through the out parameters of the calls that need them.
bool row_enabled(const CommandRow& row, InstanceBlockHeader* block, int32_t id) {
    uint32_t set = 0;
    int32_t summary = 0;
    switch (row.enabled) {
    case Enabled::ALWAYS:
        return true;
    case Enabled::HAS_HEADER:
        return instance_has_header(block, id);
    case Enabled::ZOOM_ENABLED:
        return zoom_enabled(block, id);
    case Enabled::SCALE_FLAG_AVAILABLE:
        selected_scale_flags(block, id, &set, nullptr);
        return (set & row.arg) != 0;
    case Enabled::SYNC_SUMMARY:
        scale_sync_mode(block, id, &summary, nullptr);
        return (uint32_t(summary) & row.arg) != 0;
    case Enabled::SYNC_SELECT_ENABLED:
        return scale_sync_select_enabled(block, id);
    case Enabled::ANY_3D:
        return selected_3d_options(block, id, nullptr, nullptr);
    case Enabled::OPTION_APPLICABLE:
        selected_subplot_options(block, id, &set, nullptr);
        return (set & row.arg) != 0;
    case Enabled::HAS_IDLE:
        return has_idle_handler(block, id);
    case Enabled::LAYOUT_ENABLED:
        return figure_layout_enabled(block, id);
    }
    // Reached only for an Enabled value that the switch does not list.
    return false;
}

// Only some cases write *mixed, so the caller must initialise it. bit is the row's arg, read as a
// mask, a mode or an index depending on the case.
bool row_checked(const CommandRow& row, InstanceBlockHeader* block, int32_t id, bool* mixed) {
    const uint32_t bit = row.arg;
    uint32_t differ = 0;
    int32_t changes = 0;
    bool fixed = false, free = false;
    switch (row.checked) {
    case Checked::NEVER:
        return false;
    case Checked::MODE_IS:
        return uint32_t(block->mouse_action_mode) == bit;
    case Checked::SCALE_LOCKED:
        return scale_locked(block, id, mixed);
    case Checked::SCALE_FLAG_COMMON: {
        const uint32_t common = selected_scale_flags(block, id, nullptr, &differ);
        *mixed = (differ & bit) != 0;
        return (common & bit) != 0;
    }
    case Checked::SYNC_MODES: {
        const int32_t modes = scale_sync_mode(block, id, nullptr, &changes);
        *mixed = (uint32_t(changes) & bit) != 0;
        return (uint32_t(modes) & bit) != 0;
    }
    case Checked::CAMERA_OPTION: {
        bool options[4] = {}, differs[4] = {};
        selected_3d_options(block, id, options, differs);
        *mixed = differs[bit];
        return options[bit];
    }
    case Checked::OPTION_COMMON: {
        const uint32_t common = selected_subplot_options(block, id, nullptr, &differ);
        *mixed = (differ & bit) != 0;
        return (common & bit) != 0;
    }
    case Checked::IDLE_ON:
        return idle_processing_enabled(block, id);
    case Checked::SANDBOXED:
        return instance_sandbox(block, id) != 0;
    case Checked::GRID_IS: {
        const InstanceRecord* r = find_instance_record(block, id);
        // Checked only when the layout is not free and its rows and columns match the grid this
        // code encodes.
        return r != nullptr && !r->free_layout && r->grid_rows == layout_rows(row.code) &&
               r->grid_columns == layout_columns(row.code);
    }
    case Checked::LAYOUT_FREE:
        layout_is_default(block, id, &fixed, &free);
        return free;
    case Checked::LAYOUT_FIXED:
        layout_is_default(block, id, &fixed, &free);
        return fixed;
    }
    return false;
}

} // namespace

// This expands the same .def a second time, so it has the same order and count as kRows.
const GuiCommand kGuiCommands[] = {
#define GUI_COMMAND(code, name, action, arg, other, enabled, checked) {code, name},
#include "runtime/gui_commands.def"
#undef GUI_COMMAND
};
const int kGuiCommandCount = int(sizeof kGuiCommands / sizeof kGuiCommands[0]);

// A null name gives 0. With a length of exactly 10, the layout form is tried first; a failed parse
// falls through to the table.
int32_t gui_command_code(int length, const char* name) {
    if (name == nullptr) return 0;
    if (length == kLayoutNameLength) {
        if (int32_t code = layout_code(name)) return code;
    }
    int n = length;
    // A negative length means the name ends at its NUL.
    if (n < 0) {
        n = 0;
        while (name[n] != 0)
            ++n;
    }
    // Rows with an empty name and GRID rows are skipped. Layout names therefore resolve only
    // through layout_code.
    for (const CommandRow& row : kRows)
        if (row.name[0] != 0 && row.action != Action::GRID && equal_folded(name, n, row.name))
            return row.code;
    return 0;
}

int run_gui_command(int32_t code, InstanceBlockHeader* block, int32_t id) {
    // A disabled command returns 0 without setting VARS_CHANGED. An unknown code counts as
    // enabled, so it sets VARS_CHANGED and then returns ST_NOT_SUPPORTED.
    if (!gui_command_enabled(code, block, id)) return 0;
    if (uint32_t* flags = instance_flags(block, id)) *flags |= VARS_CHANGED;
    const CommandRow* row = find_row(code);
    if (row == nullptr) return ST_NOT_SUPPORTED;
    run_action(*row, block, id);
    return 0;
}

bool gui_command_enabled(int32_t code, InstanceBlockHeader* block, int32_t id) {
    // The layout span is answered by figure_layout_enabled without a table lookup. Codes with no
    // row are reported as enabled.
    if (code >= kLayoutFirst && code <= kLayoutLast) return figure_layout_enabled(block, id);
    const CommandRow* row = find_row(code);
    return row == nullptr || row_enabled(*row, block, id);
}

// mixed is optional. An unknown code is reported as unchecked with mixed set to 0.
bool gui_command_checked(uint8_t* mixed, InstanceBlockHeader* block, int32_t code, int32_t id) {
    bool differ = false;
    const CommandRow* row = find_row(code);
    const bool checked = row != nullptr && row_checked(*row, block, id, &differ);
    if (mixed) *mixed = differ ? 1 : 0;
    return checked;
}

bool instance_has_header(InstanceBlockHeader* block, int32_t id) {
    // A status of 0 from find_instance_header means the header was found.
    return find_instance_header(block, id, nullptr) == 0;
}
