// The figure layout builtins (see layout_builtins.h).
#include "runtime/layout_builtins.h"

#include <cmath>
#include <cstring>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/heap.h"
#include "graphics/model/scales.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/figure/layout_variables.h"
#include "runtime/graphics_frame.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/menus.h"

namespace {

// Six spring weights per subplot, kept as two groups of three that normalise_springs handles
// separately.
constexpr int kSpringColumns = 6;
// A rectangle row holds two x values, compared with figure_x0, then two y values, compared with
// figure_y0.
constexpr int kRectColumns = 4;
// The entry passed to set_subplot_figure for cells that get no named entry.
constexpr int32_t kNoEntry = -3;
// subplots answers 3 unless this much of the data stack stays free.
constexpr int32_t kTextSlack = 10;

BuiltinEnvironment* environment_of(uintptr_t selector) {
    return reinterpret_cast<BuiltinEnvironment*>(selector);
}

// The character unit of the host's drawing table; the screen's without one.
struct CharUnits {
    // 8 by 8 is used when the host has no drawing table.
    double width = 8;
    double height = 8;
    bool y_up = false;
};

CharUnits char_units(const InstanceBlockHeader* block) {
    CharUnits u;
    if (const DrawingOps* ops = block->callbacks.drawing_ops) {
        u.width = ops->char_width;
        u.height = ops->char_height;
        // With y_up, subplotpos negates y offsets so that positions read the same way on both
        // kinds of axis.
        u.y_up = ops->y_axis_up != 0;
    }
    return u;
}

// What a call that gives nothing back leaves: a displayed statement takes
// the no-value result.
int leave_nothing(EngineContext* ctx, int nargin, int nargout) {
    // For a displayed statement a null value is pushed and kept on top while the nargin inputs
    // beneath it are dropped; with nargout 0 the inputs are simply dropped.
    if (nargout < 0) {
        if (int st = push_null(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    return stack_drop_below(ctx, 0, nargin);
}

// A setter's input is its result when one is asked for.
int leave_input(EngineContext* ctx, int nargout) {
    // With an output asked for, the stack is left untouched, so the one input stays as the result.
    return nargout >= 1 ? 0 : leave_nothing(ctx, 1, nargout);
}

// A layout change is kept in the layout variables and drawn again; the
// input is the result when one is asked for.
int finish_layout_change(EngineContext* ctx, InstanceBlockHeader* block, int32_t id, int nargout) {
    // The next redraw stores it again where the block may grow.
    store_layout_variables_in_place(block, id);
    // The record is looked up by id again after the store, and REDRAW is raised on it.
    find_instance_record(block, id)->flags |= REDRAW;
    return leave_input(ctx, nargout);
}

} // namespace

// Only when the caller has no instance (-1) and the block has no current figure is one made first.
// A missing record for the caller's id is ST_BAD_CONTEXT.
int ensured_record(uintptr_t selector, InstanceBlockHeader** block, InstanceRecord** record) {
    BuiltinEnvironment* env = environment_of(selector);
    *block = env != nullptr ? env->block : nullptr;
    if (*block == nullptr) return ST_BAD_CONTEXT;
    if (env->instance_id == -1 && (*block)->current_figure == -1)
        if (int st = ensure_current_figure(*block)) return st;
    *record = find_instance_record(*block, env->instance_id);
    return *record != nullptr ? 0 : ST_BAD_CONTEXT;
}

int read_subplot_rows(EngineContext* ctx, const InstanceRecord* r, int columns, int32_t* rows,
                      const double** values) {
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count = 0;
    // Failures of the argument getters are passed through as_overload.
    if (int st = arg_get_dims(ctx, 0, &ndims, dims, &count)) return as_overload(st);
    *rows = 0;
    // An empty argument gives zero rows and status 0; callers take this to mean that nothing is
    // set.
    if (count == 0) return 0;
    int32_t m = 0, n = 0;
    double* re = nullptr;
    double* im = nullptr;
    if (int st = arg_get_matrix(ctx, 0, &m, &n, &re, &im)) return as_overload(st);
    if (im != nullptr) return ST_WRONG_ARG_TYPE;
    // The shape must be one row per subplot: with 3 subplots, springs need a 3 x 6 matrix and
    // positions a 3 x 4 one. A complex matrix is refused before the shape is checked.
    if (n != columns || m != subplot_grid_count(r)) return ST_BAD_SIZE;
    *rows = m;
    *values = re;
    return 0;
}

namespace {

// The digits of subplot's arguments, each checked before it becomes an
// integer: 108 for anything outside 1..4, 1..4 and 1..m x n.
int read_subplot_digits(EngineContext* ctx, int nargin, int32_t* m, int32_t* n, int32_t* p) {
    // Two arguments are refused. With three, d[k] comes from argument 2 - k and is truncated, so
    // 2.9 becomes 2. A three-character text needs digits 1 to 9. A number from 111 to 999 is split
    // by digit: 234.7 gives 2, 3, 4.
    double d[3] = {};
    if (nargin == 2) return ST_TOO_MANY_INPUTS;
    if (nargin == 3) {
        for (int k = 0; k < 3; ++k) {
            if (int st = arg_get_real_scalar(ctx, 2 - k, &d[k])) return as_overload(st);
            if (!std::isfinite(d[k])) return ST_BAD_ARGUMENT;
            d[k] = std::trunc(d[k]);
        }
    } else if (value_is_char(ctx, 0)) {
        uint16_t* units = nullptr;
        int32_t len = 0;
        if (int st = arg_get_string16(ctx, 0, &units, &len)) return st;
        if (len != 3) return ST_BAD_ARGUMENT;
        for (int k = 0; k < 3; ++k) {
            if (units[k] < '1' || units[k] > '9') return ST_BAD_ARGUMENT;
            d[k] = units[k] - '0';
        }
    } else {
        double v = 0;
        if (int st = arg_get_real_scalar(ctx, 0, &v)) return as_overload(st);
        if (!(v >= 111 && v <= 999)) return ST_BAD_ARGUMENT;
        const int32_t whole = int32_t(v);
        d[0] = whole / 100;
        d[1] = whole / 10 % 10;
        d[2] = whole % 10;
    }
    // After 234 the position 4 is within 2 x 3 and is kept; 225 fails because 5 is more than 2 x
    // 2, and the digit forms fail for rows or columns above 4.
    if (!(d[0] >= 1 && d[0] <= 4 && d[1] >= 1 && d[1] <= 4 && d[2] >= 1 && d[2] <= d[0] * d[1]))
        return ST_BAD_ARGUMENT;
    *m = int32_t(d[0]);
    *n = int32_t(d[1]);
    *p = int32_t(d[2]);
    return 0;
}

// The running instance may lay its figure out: a figure script, or code
// that made the figure; its list is the open one.
int layout_context(uintptr_t selector, InstanceBlockHeader** block, InstanceRecord** record) {
    BuiltinEnvironment* env = environment_of(selector);
    *block = env != nullptr ? env->block : nullptr;
    // The record may come back null; callers check it only after handling an id of -1.
    if (*block == nullptr || !env->figure_flag) return ST_BAD_CONTEXT;
    *record = find_instance_record(*block, env->instance_id);
    return 0;
}

// Drops what the instance's list holds: the open one is rewritten from its
// start, a closed one is freed.
void drop_list(InstanceBlockHeader* block, int32_t id) {
    // write_index is only reset when this instance owns the open list.
    if (block->list_instance == id) block->write_index = 0;
    graphics_heap_free_list(block_region(block, 1), id);
}

// The grid's entry names, tabs between cells and line feeds between rows,
// as 8-bit text in a buffer on the data stack, then a string.
int push_grid_text(EngineContext* ctx, InstanceBlockHeader* block, int32_t id) {
    int32_t rows = 0, columns = 0;
    subplot_grid_size(block, id, &rows, &columns);
    // push_byte_buffer reports in room how many bytes the buffer on the data stack can hold.
    int32_t room = -1;
    uint8_t* text = nullptr;
    if (int st = push_byte_buffer(ctx, &room, &text)) return st;
    int64_t used = 0;
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            const char* name = subplot_draw_record(block, id, i, j);
            const int64_t len = name != nullptr ? int64_t(std::strlen(name)) : 0;
            const bool separated = i > 0 || j > 0;
            // kTextSlack bytes are kept free past the text. On overflow the buffer is popped
            // before the error is returned.
            if (used + len + (separated ? 1 : 0) + kTextSlack > room) {
                pop_top(ctx);
                return ST_DATA_OVERFLOW;
            }
            // Each cell but the first is preceded by a tab, or by a line feed when it starts a
            // row. A 2 x 2 grid a, b, c, d gives "a\tb\nc\td"; a missing name gives an empty cell.
            if (separated) text[used++] = j > 0 ? '\t' : '\n';
            if (len > 0) std::memcpy(text + used, name, size_t(len));
            used += len;
        }
    }
    return top_bytes_to_string(ctx, int32_t(used));
}

bool is_line_end(uint8_t c) {
    return c == '\n' || c == '\r';
}

// A line end's length: CR LF is one line end.
int64_t line_end_length(const uint8_t* text, int64_t k, int64_t n) {
    return text[k] == '\r' && k + 1 < n && text[k + 1] == '\n' ? 2 : 1;
}

// The grid a subplots text asks for, each side bounded by the subplot count.
void text_grid(const uint8_t* text, int64_t n, int32_t* rows, int32_t* columns) {
    // Rows count line ends plus one, so a trailing line end adds an empty row. Columns are the
    // most tabs on any line plus one. Each side is clamped to kSubplotCount on its own: "a\tb\nc"
    // gives 2 rows and 2 columns.
    int64_t lines = 1, widest = 0, tabs = 0;
    for (int64_t k = 0; k < n;) {
        if (is_line_end(text[k])) {
            k += line_end_length(text, k, n);
            ++lines;
            tabs = 0;
            continue;
        }
        if (text[k++] == '\t' && ++tabs > widest) widest = tabs;
    }
    *rows = int32_t(lines < kSubplotCount ? lines : kSubplotCount);
    *columns = int32_t(widest + 1 < kSubplotCount ? widest + 1 : kSubplotCount);
}

// Shows the text's entries cell by cell in the grid that was set; cells
// outside it (the grid may be smaller than the text asked) are skipped.
int show_text_entries(InstanceBlockHeader* block, int32_t id, const uint8_t* text, int64_t n) {
    int32_t rows = 0, columns = 0;
    subplot_grid_size(block, id, &rows, &columns);
    int32_t i = 0, j = 0;
    // Cells beyond the grid that was set succeed without effect, so an oversized text is clipped
    // rather than refused.
    auto show = [&](int32_t entry) {
        if (i >= rows || j >= columns) return 0;
        return set_subplot_figure(block, id, i, j, entry, true);
    };
    // Every cell that is reached is first cleared with kNoEntry; a name found later overwrites it.
    // "a\tb" clears (0,0), shows a, then clears (0,1) and shows b.
    if (int st = show(kNoEntry)) return st;
    for (int64_t k = 0; k < n;) {
        const uint8_t c = text[k];
        if (c == '\t' || is_line_end(c)) {
            if (c == '\t') {
                ++j;
                ++k;
            } else {
                ++i;
                j = 0;
                k += line_end_length(text, k, n);
            }
            if (int st = show(kNoEntry)) return st;
            continue;
        }
        // Other control bytes are skipped; a name runs until the next byte below 32.
        if (c < 32) {
            ++k;
            continue;
        }
        int64_t end = k;
        while (end < n && text[end] > 31)
            ++end;
        // The name length is clipped to what int32_t holds.
        const int64_t len = end - k < INT32_MAX ? end - k : INT32_MAX;
        const int32_t entry = find_menu_entry_by_name(
            block, id, reinterpret_cast<const char*>(text + k), int32_t(len));
        if (int st = show(entry)) return st;
        k = end;
    }
    return 0;
}

// Each weight in [0, 1] (NaN 0), then a group that cannot share a change
// takes a pattern that can.
void normalise_springs(double* g) {
    // Comparisons with NaN are false, so NaN becomes 0; other weights are clamped, so (2, NaN,
    // 0.3) becomes (1, 0, 0.3).
    for (int k = 0; k < 3; ++k)
        g[k] = g[k] > 0 ? (g[k] < 1 ? g[k] : 1) : 0;
    // When two weights are 0 they are replaced by a fixed pattern: (0, 0, 0) becomes (0.5, 0.5,
    // 1). All ones lose the last weight.
    if (g[0] == 0 && g[1] == 0) {
        g[0] = g[1] = 0.5;
        g[2] = 1;
    } else if (g[1] == 0 && g[2] == 0) {
        g[0] = 1;
        g[1] = g[2] = 0.5;
    } else if (g[0] == 0 && g[2] == 0) {
        g[0] = g[2] = 0.5;
        g[1] = 1;
    } else if (g[0] == 1 && g[1] == 1 && g[2] == 1) {
        g[2] = 0;
    }
}

// The n x columns matrix that `row` fills for each subplot of a free
// layout; the empty array otherwise.
template <class Row>
int push_free_layout_rows(EngineContext* ctx, const InstanceRecord* r, int columns, Row row) {
    // Only a free layout gives rows. Subplot k's values fill `columns` consecutive doubles from k
    // * columns.
    if (!r->free_layout) return push_empty(ctx);
    const int32_t n = subplot_grid_count(r);
    double* out = nullptr;
    if (int st = push_matrix(ctx, n, columns, &out, nullptr)) return st;
    for (int32_t k = 0; k < n; ++k)
        row(k, out + int64_t(k) * columns);
    return 0;
}

} // namespace

int builtin_subplot(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    BuiltinEnvironment* env = environment_of(selector);
    InstanceBlockHeader* block = env != nullptr ? env->block : nullptr;
    if (block == nullptr) return ST_BAD_CONTEXT;
    if (env->instance_id == -1 && block->current_figure == -1)
        if (int st = ensure_current_figure(block)) return st;
    const int32_t id = env->instance_id;
    InstanceRecord* r = find_instance_record(block, id);
    // The caller must be running a figure, a subplot must be current, and the open list must
    // belong to this instance.
    if (!env->figure_flag || block->current_subplot < 0 || r == nullptr ||
        block->list_instance != id)
        return ST_BAD_CONTEXT;
    int32_t m = 0, n = 0, p = 0;
    if (int st = read_subplot_digits(ctx, nargin, &m, &n, &p)) return st;
    // A different grid, or a free layout, resets the grid, drops the list, initialises each
    // subplot and raises DISPLAY_CHANGED; the same grid keeps what is already drawn.
    if (r->free_layout || r->grid_rows != m || r->grid_columns != n) {
        if (int st = set_subplot_grid(block, id, m, n)) return st;
        drop_list(block, id);
        for (int32_t k = 0; k < subplot_grid_count(r); ++k)
            subplot_init(&r->subplots[k]);
        r->flags |= DISPLAY_CHANGED;
    }
    // Positions run along rows: subplot(2, 3, 5) gives k = 4, which is row 1, column 1.
    const int32_t k = p - 1;
    if (int st = set_subplot_figure(block, id, k / n, k % n, kNoEntry, true)) return st;
    block->current_subplot = block->selected_subplot = k;
    double* list = graphics_heap_slots(block_region(block, 1), block->list_base);
    const ListView view{list, block->list_capacity, &block->write_index};
    // The marker needs kSubplotMarkerSize slots in the open list.
    if (!list_has_room(view, kSubplotMarkerSize)) {
        // A handler whose call grows the block runs again: no message.
        if (!block->list_grows) return ST_VK_PLOT_OVERFLOW;
        block->list_overflowed = 1;
        return ST_CANCELLED;
    }
    append_subplot_marker(&block->write_index, list, k);
    // The inputs are dropped and nothing is given back.
    return stack_drop_below(ctx, 0, nargin);
}

int builtin_clf(EngineContext*, int, int, uintptr_t selector) {
    InstanceBlockHeader* block = nullptr;
    InstanceRecord* r = nullptr;
    if (int st = layout_context(selector, &block, &r)) return st;
    const int32_t id = environment_of(selector)->instance_id;
    // Without an instance (-1), clf does nothing once the context check has passed.
    if (id == -1) return 0;
    if (r == nullptr) return ST_BAD_CONTEXT;
    // The figure goes back to a single cell, which becomes both the current and the selected
    // subplot; the list is dropped and DISPLAY_CHANGED is raised.
    if (int st = set_subplot_grid(block, id, 1, 1)) return st;
    if (int st = set_subplot_figure(block, id, 0, 0, kNoEntry, true)) return st;
    drop_list(block, id);
    block->selected_subplot = block->current_subplot = 0;
    subplot_init(&r->subplots[0]);
    r->flags |= DISPLAY_CHANGED;
    return 0;
}

int builtin_redraw(EngineContext*, int, int, uintptr_t selector) {
    InstanceBlockHeader* block = nullptr;
    InstanceRecord* r = nullptr;
    if (int st = layout_context(selector, &block, &r)) return st;
    if (environment_of(selector)->instance_id == -1) return 0;
    if (r == nullptr) return ST_BAD_CONTEXT;
    // Only the flag is raised; the drawing happens later.
    r->flags |= REDRAW;
    return 0;
}

int builtin_subplots(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    BuiltinEnvironment* env = environment_of(selector);
    InstanceBlockHeader* block = env != nullptr ? env->block : nullptr;
    if (block == nullptr || env->instance_id == -1) return ST_BAD_CONTEXT;
    const int32_t id = env->instance_id;
    // With no input, the grid text is built only when an output is asked for.
    if (nargin == 0) return nargout == 0 ? 0 : push_grid_text(ctx, block, id);
    // 46, not 47: a number would be tried again as itself.
    if (!value_is_char(ctx, 0)) return ST_WRONG_TYPE;
    // An empty text is no saved layout (a data block that sets no `_plots`
    // passes one): the grid stays, as with the other layout values.
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count = 0;
    if (int st = arg_get_dims(ctx, 0, &ndims, dims, &count)) return st;
    if (count == 0) return leave_input(ctx, nargout);
    int32_t levels = 0, level = 0;
    // The instance must have variable store levels in region 4, or the call is ST_BAD_CONTEXT.
    if (find_instance_record(block, id) == nullptr ||
        !var_store_levels(block_region(block, 4), id, &levels, &level))
        return ST_BAD_CONTEXT;
    // The text is read as encoded bytes from a copy: the input stays the
    // result.
    if (int st = stack_dup(ctx, 0, 1)) return st;
    uint8_t* text = nullptr;
    int32_t n = 0;
    int st = arg_get_string_encoded(ctx, 0, false, &text, &n);
    int32_t rows = 1, columns = 1;
    if (st == 0) {
        text_grid(text, n, &rows, &columns);
        // The subplots are reset before the new grid is set, and the entries are shown only once
        // that grid exists. "a\tb\nc" gives a 2 x 2 grid with cell (1,1) left empty.
        reset_subplots(block, id);
        st = set_subplot_grid(block, id, rows, columns);
    }
    if (st == 0) st = show_text_entries(block, id, text, n);
    // The copy is popped whether or not the steps succeeded.
    pop_top(ctx);
    if (st != 0) return st;
    return finish_layout_change(ctx, block, id, nargout);
}

int builtin_subplotsize(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    InstanceBlockHeader* block = nullptr;
    InstanceRecord* r = nullptr;
    if (int st = ensured_record(selector, &block, &r)) return st;
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    const CharUnits units = char_units(block);
    double w = 0, h = 0;
    bool given = false;
    // Two scalars are used in drawing units as they stand: w from argument 1 and h from argument
    // 0.
    if (nargin == 2) {
        if (int st = arg_get_real_scalar(ctx, 1, &w)) return as_overload(st);
        if (int st = arg_get_real_scalar(ctx, 0, &h)) return as_overload(st);
        given = true;
    } else if (nargin == 1) {
        int ndims;
        int32_t dims[kMaxDims];
        int64_t count = 0;
        double* re = nullptr;
        double* im = nullptr;
        if (int st = arg_get_ndarray(ctx, 0, &ndims, dims, &count, &re, &im))
            return as_overload(st);
        // An empty vector is a query; anything else must be two real values.
        if (count != 0 && (count != 2 || im != nullptr)) return ST_BAD_SIZE;
        if (count == 2) {
            // A vector is in character units: [10 4] with 8 x 8 characters gives 80 by 32.
            w = re[0] * units.width;
            h = re[1] * units.height;
            given = true;
        }
    }
    if (given) {
        // A size that is not a positive number would make every rectangle
        // of the layout NaN or infinite.
        if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) return ST_BAD_ARGUMENT;
        const int32_t id = r->id;
        set_subplot_sizes(block, id, w, h);
        store_layout_variables_in_place(block, id);
        r = find_instance_record(block, id);
        r->flags |= REDRAW;
    }
    // Nothing is given back with nargout 0, or for a displayed statement that set a size.
    if (nargout == 0 || (nargout < 0 && given)) return leave_nothing(ctx, nargin, nargout);
    double width = r->layout_width, height = r->layout_height;
    // Without a layout size, the figure's extent is used, its height taken as an absolute value.
    if (!(width > 0 && height > 0)) {
        width = r->figure_x1 - r->figure_x0;
        height = std::fabs(r->figure_y1 - r->figure_y0);
    }
    int outputs = 1;
    // Two outputs are in drawing units; one output is a row in character units, so a width of 80
    // gives 10.
    if (nargout >= 2) {
        // The first output is pushed last.
        outputs = 2;
        if (int st = push_real(ctx, height)) return st;
        if (int st = push_real(ctx, width)) return st;
    } else {
        double* row = nullptr;
        if (int st = push_matrix(ctx, 1, 2, &row, nullptr)) return st;
        row[0] = width / units.width;
        row[1] = height / units.height;
    }
    return stack_drop_below(ctx, outputs, nargin);
}

int builtin_subplotpos(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    InstanceBlockHeader* block = nullptr;
    InstanceRecord* r = nullptr;
    if (int st = ensured_record(selector, &block, &r)) return st;
    const CharUnits u = char_units(block);
    const double y_sign = u.y_up ? -1 : 1;
    // The query measures from the figure's origin in character units, with y negated when y points
    // up.
    if (nargin == 0) {
        if (nargout == 0) return 0;
        return push_free_layout_rows(ctx, r, kRectColumns, [&](int32_t k, double* row) {
            const double* o = r->subplots[k].outer_rect;
            row[0] = (o[0] - r->figure_x0) / u.width;
            row[1] = (o[1] - r->figure_x0) / u.width;
            row[2] = y_sign * (o[2] - r->figure_y0) / u.height;
            row[3] = y_sign * (o[3] - r->figure_y0) / u.height;
        });
    }
    int32_t rows = 0;
    const double* v = nullptr;
    if (int st = read_subplot_rows(ctx, r, kRectColumns, &rows, &v)) return st;
    if (rows == 0) return leave_input(ctx, nargout);
    for (int32_t k = 0; k < rows; ++k) {
        const double* row = v + int64_t(k) * kRectColumns;
        // Each row maps back the same way: with 8-wide characters and figure_x0 0, [1 11 0 4]
        // spans x 8 to 88.
        place_free_subplot(r, k, r->figure_x0 + u.width * row[0], r->figure_x0 + u.width * row[1],
                           r->figure_y0 + y_sign * u.height * row[2],
                           r->figure_y0 + y_sign * u.height * row[3]);
    }
    // The first switch to a free layout gives every subplot the fixed springs {1, 1, 0, 1, 1, 0};
    // later calls keep the springs already there.
    if (!r->free_layout) {
        static const double kFixed[kSpringColumns] = {1, 1, 0, 1, 1, 0};
        for (int32_t k = 0; k < rows; ++k)
            std::memcpy(r->layout_springs[k], kFixed, sizeof kFixed);
        r->free_layout = 1;
    }
    return finish_layout_change(ctx, block, r->id, nargout);
}

int builtin_subplotspring(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    InstanceBlockHeader* block = nullptr;
    InstanceRecord* r = nullptr;
    if (int st = ensured_record(selector, &block, &r)) return st;
    if (nargin == 0) {
        if (nargout == 0) return 0;
        return push_free_layout_rows(ctx, r, kSpringColumns, [&](int32_t k, double* row) {
            std::memcpy(row, r->layout_springs[k], sizeof r->layout_springs[k]);
        });
    }
    int32_t rows = 0;
    const double* v = nullptr;
    if (int st = read_subplot_rows(ctx, r, kSpringColumns, &rows, &v)) return st;
    if (rows == 0) return leave_input(ctx, nargout);
    const int32_t id = r->id;
    if (!r->free_layout) {
        // Outside a free layout the layout is reset first. That reset may move the record, so it
        // is looked up again.
        if (int st = reset_layout(block, id, true)) return st;
        r = find_instance_record(block, id);
    }
    for (int32_t k = 0; k < rows; ++k) {
        double* s = r->layout_springs[k];
        std::memcpy(s, v + int64_t(k) * kSpringColumns, sizeof r->layout_springs[k]);
        // Each half of the six weights is normalised on its own.
        normalise_springs(s);
        normalise_springs(s + 3);
    }
    return finish_layout_change(ctx, block, id, nargout);
}

int builtin_subplotparam(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    BuiltinEnvironment* env = environment_of(selector);
    InstanceBlockHeader* block = env != nullptr ? env->block : nullptr;
    if (block == nullptr || env->instance_id == -1) return ST_BAD_CONTEXT;
    const int32_t id = env->instance_id;
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_BAD_CONTEXT;
    if (nargin == 0) {
        if (nargout == 0) return 0;
        const int32_t n = subplot_grid_count(r);
        // There must be room for n parameters plus the list that joins them. On a failure the k
        // already pushed are dropped.
        if (int st = stack_check_room(ctx, n + 1, 0)) return st;
        for (int32_t k = 0; k < n; ++k)
            if (int st = push_subplot_param(block, k, id, false)) {
                stack_drop_below(ctx, 0, k);
                return st;
            }
        return push_list_or_struct(ctx, n, false, nullptr, 0);
    }
    if (nargout >= 1)
        if (int st = stack_dup(ctx, 0, 1)) return st;
    // Any input other than a list or cell is dropped without storing, but REDRAW is still raised.
    if (value_is_list_or_cell(ctx, 0)) {
        int count = 0;
        if (int st = top_expand_list(ctx, &count)) {
            if (nargout >= 1) pop_top(ctx);
            return st;
        }
        // Element k (the deepest) goes to subplot k; there are no subplots
        // beyond the records.
        for (int k = 0; k < count; ++k) {
            roll_to_top(ctx, count - 1 - k);
            if (k >= kSubplotCount) {
                pop_top(ctx);
                continue;
            }
            if (int st = store_subplot_param(block, k, id)) {
                // On a failure the elements not yet stored are dropped.
                stack_drop_below(ctx, 0, count - 1 - k);
                return st;
            }
        }
    } else {
        pop_top(ctx);
    }
    r = find_instance_record(block, id);
    if (r != nullptr) r->flags |= REDRAW;
    return nargout >= 1 ? 0 : leave_nothing(ctx, 0, nargout);
}

int builtin_vkwindowsize(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    BuiltinEnvironment* env = environment_of(selector);
    InstanceBlockHeader* block = env != nullptr ? env->block : nullptr;
    if (block == nullptr) return ST_BAD_CONTEXT;
    const int32_t id = env->instance_id;
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_BAD_CONTEXT;
    const HostCallbacks& slots = block->callbacks;
    // A one-element request is refused. A two-element request is converted to an integer array and
    // sent as 'S' only when the host has window_op; an empty one only queries.
    if (nargin == 1) {
        int ndims, elem_size;
        int32_t dims[kMaxDims];
        int64_t count = 0;
        if (int st = arg_get_dims(ctx, 0, &ndims, dims, &count)) return as_overload(st);
        if (count != 0 && count != 2) return ST_BAD_SIZE;
        if (count == 2 && slots.window_op != nullptr) {
            if (int st = convert_to_int_class(ctx, 0, 4, false, false)) return as_overload(st);
            uint8_t is_unsigned;
            void* data;
            if (int st = arg_get_int_array(ctx, 0, &ndims, dims, &count, &elem_size, &is_unsigned,
                                           &data))
                return as_overload(st);
            int32_t size[2];
            std::memcpy(size, data, sizeof size);
            slots.window_op(block, id, 'S', size, 0, r->host_window, slots.window_context);
        }
        // A request in a statement gives nothing back.
        if (nargout <= 0) return leave_nothing(ctx, 1, nargout);
        // With an output asked for, the input is dropped and the current size is queried below.
        if (int st = stack_drop_below(ctx, 0, 1)) return st;
    } else if (nargout == 0) {
        return 0;
    }
    // The request may have run host code: find the record again.
    r = find_instance_record(block, id);
    int32_t size[2] = {0, 0};
    const bool known =
        r != nullptr && slots.window_op != nullptr &&
        slots.window_op(block, id, 's', size, 0, r->host_window, slots.window_context);
    // A missing record, a missing window_op or a false answer gives the empty array.
    if (!known) return push_empty(ctx);
    if (int st = stack_check_room(ctx, 1, 2)) return st;
    double* re;
    if (int st = push_matrix(ctx, 1, 2, &re, nullptr)) return st;
    re[0] = size[0];
    re[1] = size[1];
    return 0;
}
