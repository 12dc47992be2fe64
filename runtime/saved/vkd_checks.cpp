// The checks of a restored application (see vkd_checks.h). Positions are
// word indices of region 2; every length is checked before it is added, and
// sums are 64-bit, so no check reads outside the records it was given.
#include "runtime/saved/vkd_checks.h"

#include <cstring>
#include <vector>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "graphics/model/heap.h"
#include "graphics/model/record_payload.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_names.h"

namespace {

constexpr int32_t kHeaderWords = 12;

// The words of a text field [n][bytes, NUL, zeros to a word] at `at`, or
// -1 when it does not fit before `end`.
int64_t text_words(const int32_t* w, int64_t at, int64_t end) {
    if (at >= end || w[at] < 0) return -1;
    const int64_t words = 1 + (int64_t(w[at]) + 4) / 4;
    return at + words <= end ? words : -1;
}

// Where the handler record of a record of kind `kind` at p begins (its
// keyword words come first), -1 for a malformed one, -2 for a kind that
// has none.
int64_t handler_start(const int32_t* w, int64_t p, int64_t end) {
    const int32_t kind = w[p];
    int64_t at = p + 2;
    switch (kind) {
    case 8:  // init
    case 9:  // restore
    case 10: // beforedump
    case 11: // terminate
    case 12: // input
    case 13: // output
    case 21: // make
    case 37: // mouseout
    case 41: // draw
    case 42: // fighandler
    case 43: // resize
    case 46: // idle
        return at;
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 38:
    case 39:
    case 40: // the element filter first
        return at + 1;
    case 19: // import: two link words, then the title
        at += 2;
        [[fallthrough]];
    case 20: // export
    case 22: // publichandler
    case 24: // menu
    case 45: // keydown
    {
        const int64_t t = text_words(w, at, end);
        return t < 0 ? -1 : at + t;
    }
    case 14: // docopen, docsave: two texts
    case 15: {
        const int64_t a = text_words(w, at, end);
        const int64_t b = a < 0 ? -1 : text_words(w, at + a, end);
        return b < 0 ? -1 : at + a + b;
    }
    case 44: // watch: [n][n codes]
        if (at >= end || w[at] < 0 || at + 1 + w[at] > end) return -1;
        return at + 1 + w[at];
    default:
        return -2;
    }
}

// A handler record from s to the end of its record: its counts, its codes
// and an inline function that the engine may push and call.
bool handler_ok(EngineContext* ctx, const int32_t* w, int64_t s, int64_t end) {
    if (s + 2 > end || w[s] < 0 || w[s + 1] < 0) return false;
    const int64_t v = s + 2 + int64_t(w[s]) + w[s + 1];
    if (v + 4 > end) return false;
    ValueRecord r;
    std::memcpy(&r, w + v, sizeof r);
    if (r.size < 0 || v + 4 + 2 * int64_t(r.size) != end) return false;
    if ((r.flags & kClassBits) != VALUE_TYPED || r.kind != BLOCK_INLINE_FUNCTION) return false;
    // The engine reads values as 8-byte units.
    std::vector<uint64_t> copy(size_t(r.size) + 2);
    std::memcpy(copy.data(), w + v, copy.size() * 8);
    return check_value_record(ctx, copy.data(), int64_t(copy.size())) == 0;
}

// The payload of a record that is no header record.
bool payload_ok(EngineContext* ctx, const int32_t* w, int64_t p, int64_t end) {
    switch (w[p]) {
    case 2:  // title
    case 3:  // version
    case 5:  // help
    case 16: // beginlanguage
    case 23: // header
    case 25: // beginmenu
    case 27: // beginsubmenu
    case 29: // figure
    case 50: // data
    case 51: // extension
    case 52: // figure script
        return p + 2 + text_words(w, p + 2, end) == end;
    case 17: // a repeated language: the offset of its first section
        return end - p == 3;
    case 47: { // define: the name, then its value
        const int64_t t = text_words(w, p + 2, end);
        return t >= 0 && p + 2 + t + 1 == end;
    }
    case 48: { // embeddedfile: name and text
        const int64_t a = text_words(w, p + 2, end);
        return a >= 0 && p + 2 + a + text_words(w, p + 2 + a, end) == end;
    }
    case kSourceKind: { // [start][length][first line][n][text]
        if (p + 5 > end) return false;
        const int64_t t = text_words(w, p + 5, end);
        if (t < 0 || p + 5 + t != end) return false;
        const int64_t start = w[p + 2], length = w[p + 3], n = w[p + 5];
        return length < 0 || (start >= 0 && start <= n && length <= n - start);
    }
    default:
        break;
    }
    const int64_t s = handler_start(w, p, end);
    if (s == -2) return true;
    return s >= 0 && handler_ok(ctx, w, s, end);
}

bool is_instance(InstanceBlockHeader* block, int32_t id) {
    return find_instance_record(block, id) != nullptr;
}

bool chain_ok(InstanceBlockHeader* block) {
    const int32_t* w = record_words(block);
    const int64_t fill = block->record_fill;
    EngineContext* ctx = block_engine(block);
    bool in_instance = false;
    for (int64_t p = 0; p < fill;) {
        if (p + 2 > fill || w[p + 1] < 2 || p + w[p + 1] > fill) return false;
        const int64_t end = p + w[p + 1];
        if (w[p] == kHeaderKind) {
            if (end - p != kHeaderWords || !is_instance(block, w[p + 2])) return false;
            if (w[p + 3] < 0 || w[p + 3] >= funtab_count(ctx)) return false;
            in_instance = true;
        } else if (!in_instance || !payload_ok(ctx, w, p, end)) {
            return false;
        }
        p = end;
    }
    return true;
}

// The end of the instance's records that begin at its header.
int64_t instance_end(InstanceBlockHeader* block, int32_t header) {
    const int32_t* w = record_words(block);
    int64_t p = header + w[header + 1];
    while (p < block->record_fill && w[p] != kHeaderKind)
        p += w[p + 1];
    return p;
}

// A record of the kind starts at header + offset, inside the instance.
bool record_at(InstanceBlockHeader* block, int32_t header, int64_t offset, int32_t kind) {
    const int32_t* w = record_words(block);
    const int64_t target = header + offset;
    const int64_t end = instance_end(block, header);
    for (int64_t p = header; p < end; p += w[p + 1])
        if (p == target) return w[p] == kind;
    return false;
}

// A handler record starts at header + offset, inside the instance.
bool handler_at(InstanceBlockHeader* block, int32_t header, int64_t offset) {
    const int32_t* w = record_words(block);
    const int64_t target = header + offset;
    const int64_t end = instance_end(block, header);
    for (int64_t p = header; p < end; p += w[p + 1])
        if (w[p] != kHeaderKind && handler_start(w, p, p + w[p + 1]) == target) return true;
    return false;
}

// The subplots of the grid name records of the instance. Those beyond it
// were never laid out and may hold anything: a position there that names
// nothing of the instance is cleared, so a later grid never follows it.
bool subplots_ok(InstanceBlockHeader* block, InstanceRecord* r, int32_t header) {
    const int32_t shown = r->grid_rows * r->grid_columns;
    for (int32_t k = 0; k < kSubplotCount; ++k) {
        SubplotRecord& s = r->subplots[k];
        if (s.figure_entry_pos >= 0 &&
            (header < 0 || !record_at(block, header, s.figure_entry_pos, kFigureKind))) {
            if (k < shown) return false;
            s.figure_entry_pos = -3;
        }
        for (int32_t& h : s.handler_pos)
            if (h >= 0 && (header < 0 || !handler_at(block, header, h))) {
                if (k < shown) return false;
                h = -2;
            }
    }
    return true;
}

bool instance_ok(InstanceBlockHeader* block, int32_t k) {
    InstanceRecord* r = instance_record_at(block, k);
    for (int32_t j = 0; j < k; ++j)
        if (instance_record_at(block, j)->id == r->id) return false;
    if (r->grid_rows < 1 || r->grid_columns < 1 ||
        int64_t(r->grid_rows) * r->grid_columns > kSubplotCount)
        return false;
    if (r->edit_subplot >= kSubplotCount) return false;
    int32_t header = -1;
    if (find_instance_header(block, r->id, &header) != 0) header = -1;
    if (r->current_language != -2 &&
        (header < 0 || r->current_language < 0 ||
         !record_at(block, header, r->current_language, kLanguageKind)))
        return false;
    return subplots_ok(block, r, header);
}

} // namespace

bool restored_heap_ok(const uint8_t* heap, int64_t bytes) {
    if (bytes < kHeapHeaderBytes) return false;
    const int32_t c = graphics_heap_capacity(heap);
    if (c < 0 || kHeapHeaderBytes + 8 * int64_t(c) > bytes) return false;
    for (int64_t k = 0; k < c;) {
        const int64_t v = graphics_heap_slot(heap, int32_t(k));
        const int64_t length = v < 0 ? -v : v;
        if (v == 0 || (v > 0 && v < 2) || length > c - k) return false;
        k += length;
    }
    return true;
}

bool restored_names_ok(uint8_t* names, int64_t bytes, int32_t region) {
    if (bytes < kNameTableHeaderBytes) return false;
    const int64_t capacity = bytes < 40 ? 0 : (bytes - 40) / 32 + 1;
    const int32_t used = var_names_used(names);
    if (used < 0 || used > capacity) return false;
    for (int32_t k = 0; k < used; ++k) {
        int32_t code;
        std::memcpy(&code, names + kNameTableHeaderBytes + int64_t(k) * kNameSlotBytes, 4);
        if (code < -kVariableCodeLimit || code >= kVariableCodeLimit) return false;
    }
    // The table takes the room of its region, not just the saved slots: a
    // full table would refuse every new name until a growth that a fresh
    // split may not give.
    var_names_set_capacity(names, (region - 40) / 32 + 1);
    return true;
}

bool restored_records_ok(InstanceBlockHeader* block) {
    if (!chain_ok(block)) return false;
    uint8_t* heap = block_region(block, 1);
    for (int32_t k = 0; k < block->instance_count; ++k) {
        if (!instance_ok(block, k)) return false;
        // Each record of a saved display list as its layout describes it.
        int32_t position = 0, used = 0;
        if (graphics_heap_find_list(heap, instance_record_at(block, k)->id, &position, &used) &&
            first_unfit_record(graphics_heap_slots(heap, position), used) != -1)
            return false;
    }
    return true;
}
