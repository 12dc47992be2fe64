// The figure entries shown in subplots: their handlers, titles and the
// subplots' rectangles.
#include "runtime/figure/figure_entries.h"

#include <cmath>
#include <cstring>

#include "graphics/model/scales.h"
#include "runtime/block/app_status.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/figure/figure_layout.h"

namespace {

// The figure record of an entry: its word index in region 2, or -1.
int32_t figure_record(InstanceBlockHeader* block, int32_t header, int32_t entry) {
    // Negative entries, such as the -2 and -3 marks that set_subplot_figure handles, never name a
    // record. The entry is a word offset from the instance header, and the record needs at least
    // its kind and length words before record_fill.
    if (entry < 0) return -1;
    const int64_t q = int64_t(header) + entry;
    if (q + 2 > block->record_fill || record_words(block)[q] != kFigureKind ||
        record_length(block, int32_t(q)) == 0)
        return -1;
    return int32_t(q);
}

// Calls visit(kind, record) for each record of the entry after its figure
// record, up to the next figure or header record.
template <typename Visit> void walk_entry(InstanceBlockHeader* block, int32_t figure, Visit visit) {
    const int32_t* w = record_words(block);
    // A zero length would never advance q, so the walk stops there, as it does at the next figure
    // or header record.
    for (int32_t q = figure + record_length(block, figure); q + 2 <= block->record_fill;) {
        const int32_t len = record_length(block, q);
        if (len == 0 || w[q] == kFigureKind || w[q] == kHeaderKind) return;
        visit(w[q], q, len);
        q += len;
    }
}

bool is_filtered_kind(int32_t kind) {
    return (kind >= kMouseDownKind && kind <= kMouseOverKind) ||
           (kind >= kMouseScrollKind && kind <= kDragOutKind);
}

} // namespace

int find_figure_handlers(int32_t entry, InstanceBlockHeader* block, int32_t id, int32_t element_id,
                         int32_t positions[kFigureHandlerCount], uint8_t* filtered,
                         uint8_t* outputs) {
    // Every position starts at -2, so a failed lookup leaves no handler found, even when callers
    // ignore the status.
    for (int k = 0; k < kFigureHandlerCount; ++k)
        positions[k] = -2;
    if (filtered) *filtered = 0;
    if (outputs) *outputs = 1;
    int32_t header;
    if (find_instance_header(block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    const int32_t figure = figure_record(block, header, entry);
    if (figure < 0) return 0;
    const int32_t* w = record_words(block);
    walk_entry(block, figure, [&](int32_t kind, int32_t q, int32_t len) {
        // Positions are relative to the instance header; +2 skips the kind and length words to the
        // payload.
        const int32_t at = q - header;
        if (kind == kDrawKind) {
            positions[kDrawHandler] = at + 2;
        } else if (kind == kMouseOutKind) {
            positions[kMouseOutHandler] = at + 2;
        } else if (is_filtered_kind(kind) && len >= 3) {
            const int32_t filter = w[q + 2];
            // A filter of 0 or more names one element and matches only that element_id. When
            // element_id is -1, only unfiltered handlers (filter < 0) are taken.
            if (filter >= 0 && filter != element_id) return;
            // Kinds 31 to 40 in the order of the handler positions.
            positions[kind - kMouseDownKind + kMouseDownHandler] = at + 3;
            if (kind == kMouseOverKind && filtered) *filtered = filter >= 0 ? 1 : 0;
        } else if (kind == kFigHandlerKind) {
            // A generic figure handler overwrites all positions with its own. Records later in the
            // entry overwrite earlier ones of the same slot, so the last match wins.
            for (int k = 0; k < kFigureHandlerCount; ++k)
                positions[k] = at + 2;
            if (outputs) *outputs = len >= 4 && w[q + 3] >= 1 ? 1 : 0;
        }
    });
    return 0;
}

bool figure_has_mouse_handlers(InstanceBlockHeader* block, int32_t entry, int32_t id) {
    int32_t header;
    if (find_instance_header(block, id, &header) != 0) return false;
    const int32_t figure = figure_record(block, header, entry);
    if (figure < 0) return false;
    bool found = false;
    // Element filters are not checked here; any down-through-double-click or scroll record counts.
    walk_entry(block, figure, [&](int32_t kind, int32_t, int32_t) {
        found = found || (kind >= kMouseDownKind && kind <= kMouseDoubleClickKind) ||
                kind == kMouseScrollKind;
    });
    return found;
}

int32_t subplot_figure_entry(InstanceBlockHeader* block, int32_t id, int32_t row, int32_t column) {
    const InstanceRecord* r = find_instance_record(block, id);
    // -2 when there is no instance, -1 when the subplot is out of range or nothing single is
    // selected.
    if (r == nullptr) return -2;
    int64_t k;
    if (row < 0 || column < 0)
        k = single_selected_subplot(block, id);
    else
        k = int64_t(row) * r->grid_columns + column;
    // The column check rejects spills into the next row. With 2 columns in a 2x2 grid, row 0
    // column 3 gives k = 3, a valid index, but is refused.
    if (k < 0 || k >= subplot_grid_count(r) || (row >= 0 && column >= r->grid_columns)) return -1;
    return r->subplots[k].figure_entry_pos;
}

const char* subplot_draw_record(InstanceBlockHeader* block, int32_t id, int32_t row,
                                int32_t column) {
    const int32_t entry = subplot_figure_entry(block, id, row, column);
    int32_t header;
    if (entry < 0 || find_instance_header(block, id, &header) != 0) return nullptr;
    int32_t positions[kFigureHandlerCount];
    // The draw handler position is used only to confirm that one exists; the text is read from the
    // figure record itself.
    if (find_figure_handlers(entry, block, id, -1, positions, nullptr, nullptr) != 0 ||
        positions[kDrawHandler] < 0)
        return nullptr;
    const int32_t figure = figure_record(block, header, entry);
    const int32_t* w = record_words(block);
    // [29][length][n][text, NUL-terminated]: the text must lie inside.
    const int32_t len = record_length(block, figure);
    // The count at word 2 must leave room for the NUL in the len - 3 text words. Example: len 6
    // gives 12 bytes, so counts 0 to 11 pass.
    if (len < 4 || w[figure + 2] < 0 || int64_t(w[figure + 2]) >= 4 * int64_t(len - 3))
        return nullptr;
    return reinterpret_cast<const char*>(w + figure + 3);
}

void layout_subplot_rects(InstanceRecord* r) {
    const int32_t n = subplot_grid_count(r);
    if (r->free_layout) {
        for (int32_t k = 0; k < n; ++k) {
            SubplotRecord* s = &r->subplots[k];
            const double* o = s->outer_rect;
            scale_set_rect(s, o[0], o[1], o[2], o[3]);
        }
        return;
    }
    // Zero or negative grid sizes count as 1 so the divisions stay defined.
    const int32_t columns = r->grid_columns > 0 ? r->grid_columns : 1;
    const int32_t rows = r->grid_rows > 0 ? r->grid_rows : 1;
    const double w = (r->figure_x1 - r->figure_x0) / columns;
    const double h = std::fabs(r->figure_y0 - r->figure_y1) / rows;
    // Rows run from figure_y0 toward figure_y1 whichever way the axis points. Example: x0 0, x1
    // 100, 2 columns, k = 3 gives i 1, j 1, x from 50 to 100.
    const double down = r->figure_y1 < r->figure_y0 ? -1.0 : 1.0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = k / columns;
        const int32_t j = k % columns;
        scale_set_rect(&r->subplots[k], r->figure_x0 + j * w, r->figure_x0 + (j + 1) * w,
                       r->figure_y0 + down * i * h, r->figure_y0 + down * (i + 1) * h);
    }
}

int set_subplot_figure(InstanceBlockHeader* block, int32_t id, int32_t row, int32_t column,
                       int32_t entry, bool force) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    const int32_t count = subplot_grid_count(r);
    for (int32_t k = 0; k < count; ++k) {
        bool target;
        if (row < 0 || column < 0)
            target = count == 1 || (r->selection >> k & 1) != 0;
        else
            target = k == row * r->grid_columns + column;
        SubplotRecord* s = &r->subplots[k];
        // An unchanged entry is skipped unless force is set.
        if (!target || (!force && s->figure_entry_pos == entry)) continue;
        subplot_init(s);
        s->figure_entry_pos = entry;
        find_figure_handlers(entry, block, id, -1, s->handler_pos, nullptr, nullptr);
        std::memset(s->title, 0, sizeof s->title);
        const char* title = entry == -3   ? ""
                            : entry == -2 ? "???"
                                          : subplot_draw_record(block, id, row, column);
        // At most sizeof title - 1 bytes are copied after the memset, so the title always ends in
        // a NUL.
        if (title != nullptr) std::memcpy(s->title, title, strnlen(title, sizeof s->title - 1));
        // Recomputes every subplot's rectangle, the reinitialised one included.
        layout_subplot_rects(r);
        s->sync_mode = 1;
        s->sync_group = 0;
    }
    return 0;
}
