// Text-field editing. The text lives in the field's record (after its
// fixed fields: the label, a NUL, the text, its NUL, inside the record's
// text room), so every key finds the record again: it must start a record
// of the edited subplot's section of the closed list and carry the id and
// index the field had when editing started, because a handler may have
// rebuilt the list since. Every edit leaves the text NUL-terminated inside
// the room.
#include "runtime/figure/input/text_field_edit.h"

#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "graphics/model/display_list.h"
#include "graphics/model/heap.h"
#include "graphics/model/record_payload.h"
#include "graphics/render/input/hit_testing.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/handlers/handler_runners.h"

namespace {

constexpr int32_t kMostTyped = 14;
constexpr int32_t kWholeText = 32000;

// A typed line feed ends the edit as Return does.
constexpr uint16_t kLineFeed = 10;

// The text of a field inside its record.
struct FieldText {
    char* text;
    int32_t room; // bytes from text to the end of the record's text room
    int32_t length;
    int radix;
    int32_t id;
    int32_t index;
};

bool instance_list(InstanceBlockHeader* block, int32_t id, double** list, int32_t* used) {
    uint8_t* heap = block_region(block, 1);
    int32_t position = 0;
    if (!graphics_heap_find_list(heap, id, &position, used)) return false;
    *list = graphics_heap_slots(heap, position);
    return true;
}

// A text field with a label terminated inside its text room.
bool field_text(double* list, const ListRecord& r, FieldText* f) {
    if (r.opcode != kOpTextField || !payload_fits(r)) return false;
    const int32_t bytes = payload_i32(r.payload[dl::TextField::length]);
    char* all = reinterpret_cast<char*>(list + r.position + kRecordHeader + dl::TextField::fixed);
    const int32_t label = int32_t(strnlen(all, size_t(bytes)));
    if (label == bytes) return false;
    f->text = all + label + 1;
    f->room = bytes - label - 1;
    f->length = int32_t(strnlen(f->text, size_t(f->room)));
    const double radix = r.payload[dl::TextField::radix];
    f->radix = radix == 8 ? 8 : radix == 16 ? 16 : 10;
    f->id = payload_i32(r.id);
    f->index = payload_i32(r.index);
    return true;
}

// Walks subplot k's section up to the next subplot-start record; `visit`
// returns true to stop.
template <typename Visit>
bool walk_section(const double* list, int32_t used, int32_t k, Visit visit) {
    int32_t start = 0;
    if (!find_subplot_section(list, used, k, &start)) return false;
    ListReader reader(list, used, start);
    ListRecord r;
    while (reader.next(&r)) {
        if (r.opcode == kOpSubplotStart && r.position != start) break;
        if (visit(r)) return true;
    }
    return false;
}

// The field being edited, false when the list no longer holds it.
bool edited_field(const InstanceRecord* r, double* list, int32_t used, FieldText* f) {
    if (r->edit_subplot >= subplot_grid_count(r)) return false;
    bool found = false;
    walk_section(list, used, r->edit_subplot, [&](const ListRecord& rec) {
        if (rec.position < r->edit_record) return false;
        found = rec.position == r->edit_record && field_text(list, rec, f) &&
                f->id == r->edit_field_id && f->index == r->edit_field_index;
        return true;
    });
    return found;
}

void end_editing(InstanceRecord* r) {
    r->edit_subplot = r->edit_record = r->edit_start = r->edit_end = -1;
    if (r->idle_state == 1) r->idle_state = 2;
}

void mark(InstanceBlockHeader* block, int32_t id, uint32_t bits) {
    if (uint32_t* flags = instance_flags(block, id)) *flags |= bits;
}

int redraw_instance(InstanceBlockHeader** block, int32_t id) {
    const int st = run_draw_handlers(block, id);
    run_watch_handlers(block, id);
    mark(*block, id, REPAINT);
    return st;
}

// The number the text stands for in the field's radix; false when a
// decimal text does not parse.
bool field_value(const FieldText& f, double* value) {
    if (f.radix == 10) return parse_double(f.text, f.length, value);
    double v = 0;
    for (int32_t i = 0; i < f.length; ++i) {
        const int c = static_cast<unsigned char>(f.text[i]);
        int digit = c - '0';
        if (f.radix == 16 && c > '9') digit = c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
        v = f.radix * v + digit;
    }
    *value = v;
    return true;
}

bool accepted(uint16_t key, int radix) {
    const bool digit = key >= '0' && key <= '9';
    switch (radix) {
    case 16:
        return digit || (key >= 'a' && key <= 'f') || (key >= 'A' && key <= 'F');
    case 8:
        return key >= '0' && key <= '7';
    default:
        return digit || key == '-' || key == '.' || key == 'E' || key == 'e';
    }
}

// The text behind the removed bytes moves forward whole, whatever its
// length, and the bytes it leaves become zeros.
void delete_text(FieldText* f, int32_t from, int32_t to) {
    std::memmove(f->text + from, f->text + to, size_t(f->length - to));
    std::memset(f->text + f->length - (to - from), 0, size_t(to - from));
    f->length -= to - from;
}

// Room for the character and the NUL after the text.
bool insert_char(FieldText* f, int32_t at, char c) {
    if (f->length >= kMostTyped || f->length + 2 > f->room) return false;
    std::memmove(f->text + at + 1, f->text + at, size_t(f->length - at));
    f->text[at] = c;
    f->length += 1;
    f->text[f->length] = 0;
    return true;
}

// Backspace, the arrows and characters; the caret and selection end are
// clipped to the text first (a restored record may hold anything).
int edit_text(InstanceBlockHeader* block, int32_t id, InstanceRecord* r, FieldText* f,
              uint16_t key) {
    int32_t s = r->edit_start < 0 ? 0 : r->edit_start > f->length ? f->length : r->edit_start;
    int32_t e = r->edit_end < f->length ? r->edit_end : f->length;
    if (e < s) e = s;
    const bool selection = s < e;
    switch (key) {
    case kKeyBackspace:
        if (selection) {
            delete_text(f, s, e);
        } else if (s > 0) {
            delete_text(f, s - 1, s);
            s -= 1;
        }
        e = s;
        break;
    case kKeyLeft:
        if (!selection && s > 0) s -= 1;
        e = s;
        break;
    case kKeyRight:
        s = selection ? e : s < f->length ? s + 1 : s;
        e = s;
        break;
    default:
        if (!accepted(key, f->radix)) break;
        if (selection) delete_text(f, s, e);
        if (insert_char(f, s, char(key))) s += 1;
        e = s;
        break;
    }
    r->edit_start = s;
    r->edit_end = e;
    mark(block, id, DISPLAY_CHANGED);
    return 0;
}

// Tab: commits, then edits the next text field of the subplot, the first
// one again after the last.
int next_field(InstanceBlockHeader** block, int32_t id) {
    {
        InstanceRecord* r = find_instance_record(*block, id);
        double* list = nullptr;
        int32_t used = 0;
        FieldText f;
        if (!instance_list(*block, id, &list, &used) || !edited_field(r, list, used, &f))
            return ST_ILLEGAL;
    }
    const int st = commit_text_field(block, id, false);
    if (st != 0) return st;
    // The handler may have moved the block, rebuilt the list or ended the
    // editing with a redraw.
    InstanceRecord* r = find_instance_record(*block, id);
    double* list = nullptr;
    int32_t used = 0;
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    if (r->edit_subplot < 0 || !instance_list(*block, id, &list, &used)) return st;
    int32_t first = -1, next = -1;
    walk_section(list, used, r->edit_subplot, [&](const ListRecord& rec) {
        FieldText f;
        if (!field_text(list, rec, &f)) return false;
        if (first < 0) first = rec.position;
        if (rec.position > r->edit_record) next = rec.position;
        return next >= 0;
    });
    if (first < 0) return ST_ILLEGAL;
    start_text_field_edit(r, r->edit_subplot, list, next >= 0 ? next : first);
    mark(*block, id, DISPLAY_CHANGED);
    return st;
}

// Enter: commits and ends editing; the redraw follows a commit that asked
// for it.
int finish(InstanceBlockHeader** block, int32_t id) {
    const int st = commit_text_field(block, id, true);
    InstanceRecord* r = find_instance_record(*block, id);
    if (r == nullptr) return st;
    end_editing(r);
    if (st != 0 || !(r->flags & REDRAW)) return st;
    return redraw_instance(block, id);
}

} // namespace

void start_text_field_edit(InstanceRecord* r, int32_t k, const double* list, int32_t position) {
    r->edit_subplot = k;
    r->edit_record = position;
    r->edit_start = 0;
    r->edit_end = kWholeText;
    r->edit_field_id = payload_i32(list[position + 1]);
    r->edit_field_index = payload_i32(list[position + 2]);
}

int commit_text_field(InstanceBlockHeader** block, int32_t id, bool redraw) {
    InstanceRecord* r = find_instance_record(*block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    double* list = nullptr;
    int32_t used = 0;
    if (!instance_list(*block, id, &list, &used)) return 0;
    (*block)->drag_subplot = -1;
    const int32_t k = r->edit_subplot;
    if (k < 0 || k >= subplot_grid_count(r)) return 0;
    const int32_t handler = r->subplots[k].handler_pos[kMouseDragHandler];
    FieldText f;
    double value = 0;
    if (handler < 0 || !edited_field(r, list, used, &f) || !field_value(f, &value)) return 0;
    CurrentEvent& e = (*block)->event;
    e.valid = kHitValidX1 | kHitValidId | kHitValidNumber;
    e.element_id = f.id;
    e.element_number = f.index;
    e.x1 = value;
    if (int st = begin_undo_step(block_region(*block, 4), id)) return st;
    HandlerCall call;
    call.block = block;
    call.instance = id;
    call.handler_position = handler;
    call.previous_level = true;
    call.call_subplot = k;
    call.kind = kMouseDragKind;
    call.save_subplot = true;
    call.name = "mousedrag";
    const int st = call_handler(call);
    if (st != 0) {
        drop_undo_step(block_region(*block, 4), id);
        return st;
    }
    if (redraw) mark(*block, id, REDRAW);
    return 0;
}

int edit_text_field_key(InstanceBlockHeader** block, int32_t id, uint16_t key) {
    InstanceRecord* r = find_instance_record(*block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    double* list = nullptr;
    int32_t used = 0;
    if (r->edit_subplot < 0 || !instance_list(*block, id, &list, &used)) return 0;
    switch (key) {
    case kLineFeed:
    case kKeyReturn:
        return finish(block, id);
    case kKeyEscape:
        end_editing(r);
        return redraw_instance(block, id);
    case kKeyTab:
        return next_field(block, id);
    default: {
        FieldText f;
        if (!edited_field(r, list, used, &f)) return ST_ILLEGAL;
        return edit_text(*block, id, r, &f, key);
    }
    }
}
