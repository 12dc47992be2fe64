// Stand-ins for the figure layout (see figure_seams.h).
#include "runtime/figure_seams.h"

#include <cstring>

#include "runtime/app_status.h"
#include "runtime/handler_call.h"
#include "runtime/instance_record.h"
#include "runtime/record_search.h"

namespace {

void show_entry(SubplotRecord* s, int32_t entry) {
    subplot_init(s);
    s->figure_entry_pos = entry;
    for (int32_t& h : s->handler_pos)
        h = -2;
    std::memset(s->title, 0, sizeof s->title);
    if (entry == -2) std::memcpy(s->title, "???", 3);
    s->sync_mode = 1;
    s->sync_group = 0;
}

} // namespace

int set_subplot_figure(InstanceBlockHeader* block, int32_t id, int32_t row, int32_t column,
                       int32_t entry, bool force) {
    InstanceRecord* r = find_instance_record(id, block);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    const int32_t count = r->grid_rows * r->grid_columns;
    for (int32_t k = 0; k < count && k < kSubplotCount; ++k) {
        bool target;
        if (row < 0 || column < 0)
            target = count == 1 || (r->selection >> k & 1) != 0;
        else
            target = k == row * r->grid_columns + column;
        SubplotRecord* s = &r->subplots[k];
        if (target && (force || s->figure_entry_pos != entry)) show_entry(s, entry);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The language init.

namespace {

constexpr int32_t kActiveInitKind = 53;

// The record at p lies in a section of the instance's current language:
// the last language record before it opens one (16) or repeats one (17).
bool in_current_section(InstanceBlockHeader* block, int32_t header, int32_t p) {
    const InstanceRecord* r = find_instance_record(record_words(block)[header + 2], block);
    const int32_t* w = record_words(block);
    bool inside = false;
    for (int32_t q = header + w[header + 1]; q < p; q += w[q + 1]) {
        if (w[q] == 16) inside = r != nullptr && q - header == r->current_language;
        if (w[q] == 17) inside = r != nullptr && w[q + 2] == r->current_language;
        if (w[q] == 18) inside = false;
    }
    return inside;
}

} // namespace

void run_language_init(InstanceBlockHeader** block, int32_t id) {
    int32_t header;
    if (find_instance_header(*block, id, &header) == 0) {
        bool ran = false;
        // The search goes on past the section's end once it found a record
        // in it: only the init records inside the current language's
        // sections run.
        for (int32_t p = -1; find_record(*block, id, &p, kActiveInitKind) == 0;) {
            if (!in_current_section(*block, header, p)) continue;
            ran = true;
            HandlerCall call;
            call.block = block;
            call.instance = id;
            call.handler_position = p - header + 2;
            call.kind = kActiveInitKind;
            call.name = "init";
            if (call_handler(call) != 0 || find_instance_header(*block, id, &header) != 0) break;
        }
        if (ran) {
            if (uint32_t* flags = instance_flags(id, *block)) *flags &= ~uint32_t(LANGUAGE_CHANGED);
            run_draw_handlers(block, id);
        }
    }
    if (uint32_t* flags = instance_flags(id, *block)) {
        *flags &= ~uint32_t(LANGUAGE_CHANGED);
        *flags |= TEXTS_CHANGED;
    }
}
