// Searches of the compiled records by instance, kind and language section.
#include "runtime/block/record_search.h"

#include <cstring>

#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"

namespace {

// A header record holds its kind at word 0, its length at word 1 and the instance id at word 2.
bool is_header_of(InstanceBlockHeader* block, int32_t p, int32_t id) {
    const int32_t* w = record_words(block);
    return w[p] == kHeaderKind && record_length(block, p) >= 3 && w[p + 2] == id;
}

} // namespace

// Each record is a kind word and a length word followed by its payload. A result of 0 marks the
// end or an unusable length, and every scan stops on it. For example, with fill 100 and p at 95, a
// length of 6 gives 0, while a length of 5 gives 5.
int32_t record_length(InstanceBlockHeader* block, int32_t p) {
    const int32_t* w = record_words(block);
    const int32_t fill = block->record_fill;
    if (p < 0 || p + 2 > fill) return 0;
    const int32_t len = w[p + 1];
    return len >= 2 && len <= fill - p ? len : 0;
}

// current_language is a word offset from the instance's header. With the header at 40 and a
// language offset of 12, only the language record at 52 turns counting on. A repeated-language
// record turns it on when its word 2 equals that offset.
void follow_language(InstanceBlockHeader* block, int32_t p, int32_t header, int32_t language,
                     bool end_turns_on, bool* counting) {
    const int32_t* w = record_words(block);
    switch (w[p]) {
    case kLanguageKind:
        *counting = p == header + language;
        break;
    case kRepeatedLanguageKind:
        *counting = record_length(block, p) >= 3 && w[p + 2] == language;
        break;
    case kEndLanguageKind:
        *counting = end_turns_on;
        break;
    default:
        break;
    }
}

// This relies on the language kinds being the contiguous values from kLanguageKind to
// kEndLanguageKind.
bool is_language_record(int32_t kind) {
    return kind >= kLanguageKind && kind <= kEndLanguageKind;
}

int32_t* record_words(InstanceBlockHeader* block) {
    return reinterpret_cast<int32_t*>(block_region(block, 2));
}

// The scan starts at word 0 and steps from record to record by length, stopping at the first zero
// length.
int find_instance_header(InstanceBlockHeader* block, int32_t id, int32_t* position) {
    for (int32_t p = 0;;) {
        const int32_t len = record_length(block, p);
        if (len == 0) return ST_VK_NO_INSTANCE;
        if (is_header_of(block, p, id)) {
            if (position) *position = p;
            return 0;
        }
        p += len;
    }
}

int32_t first_instance_id(InstanceBlockHeader* block) {
    for (int32_t k = 0; k < block->instance_count; ++k) {
        const int32_t id = instance_record_at(block, k)->id;
        if (find_instance_header(block, id, nullptr) == 0) return id;
    }
    return -1;
}

int32_t find_instance_by_name(InstanceBlockHeader* block, const char* name) {
    const size_t n = std::strlen(name);
    for (int32_t k = 0; k < block->instance_count; ++k) {
        const int32_t id = instance_record_at(block, k)->id;
        int32_t p;
        // Twelve words cover the 4 header words plus the 32 name bytes read from word 4.
        if (find_instance_header(block, id, &p) != 0 || record_length(block, p) < 12) continue;
        const char* stored = reinterpret_cast<const char*>(record_words(block) + p + 4);
        const size_t m = strnlen(stored, 32);
        if (n > m || std::memcmp(stored, name, n) != 0) continue;
        // The whole stored name must match, or the name must end just before a '.'. So "plot"
        // matches "plot" and "plot.vk" but not "plotter".
        if (n == m || stored[n] == '.') return id;
    }
    return -1;
}

int find_record(InstanceBlockHeader* block, int32_t id, int32_t* position, int32_t kind) {
    InstanceRecord* r = find_instance_record(block, id);
    int32_t header;
    if (r == nullptr || find_instance_header(block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    int32_t p = *position;
    // A negative *position starts at the instance's header; otherwise the search continues after
    // the record at *position. An active-init search from the start counts nothing until a
    // language record turns counting on.
    bool counting = !(kind == kActiveInitKind && p < 0);
    if (kind == kActiveInitKind) kind = kInitKind;
    if (p < 0) {
        p = header;
        // Header searches begin at the header itself and do not stop at other instances' headers.
        // Every other kind ends at the next header.
        if (kind != kHeaderKind) p += record_length(block, p);
    } else {
        const int32_t len = record_length(block, p);
        if (len == 0) return ST_VK_UNDEFINED_ELEMENT;
        p += len;
    }
    const int32_t* w = record_words(block);
    for (int32_t len; (len = record_length(block, p)) != 0; p += len) {
        const int32_t k = w[p];
        if (kind != kHeaderKind && k == kHeaderKind) break;
        // Language records are returned whatever the counting state.
        if (kind == kLanguageKind && k == kLanguageKind) {
            *position = p;
            return 0;
        }
        if (is_language_record(k)) {
            follow_language(block, p, header, r->current_language, true, &counting);
        } else if (counting && k == kind) {
            *position = p;
            return 0;
        }
    }
    return ST_VK_UNDEFINED_ELEMENT;
}

// Unlike find_record, an end-language record stops counting here, and the search ends at the first
// menu or figure record. Word 2 goes out as first_word, and the words from 3 onward as the
// payload.
int find_declaration_record(InstanceBlockHeader* block, int32_t id, int32_t kind, int32_t** payload,
                            int32_t* first_word) {
    InstanceRecord* r = find_instance_record(block, id);
    int32_t header;
    if (r == nullptr || find_instance_header(block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    int32_t* w = record_words(block);
    bool counting = true;
    for (int32_t p = header + record_length(block, header), len;
         (len = record_length(block, p)) != 0; p += len) {
        const int32_t k = w[p];
        if (k == kHeaderKind) break;
        if (is_language_record(k)) {
            follow_language(block, p, header, r->current_language, false, &counting);
            continue;
        }
        if (!counting) continue;
        if (k == kind) {
            if (payload) *payload = len > 3 ? w + p + 3 : nullptr;
            if (first_word) *first_word = len > 2 ? w[p + 2] : 0;
            return 0;
        }
        if (k == kMenuKind || k == kFigureKind) break;
    }
    return ST_VK_UNDEFINED_ELEMENT;
}

bool is_script_figure(InstanceBlockHeader* block, int32_t id) {
    int32_t header;
    if (find_instance_header(block, id, &header) != 0) return false;
    const int32_t* w = record_words(block);
    // An instance is a script figure when the record right after its header has the script kind.
    const int32_t next = header + w[header + 1];
    return next + 1 < block->record_fill && w[next] == kScriptKind;
}

void remove_instance_records(InstanceBlockHeader* block, int32_t id) {
    int32_t header;
    if (find_instance_header(block, id, &header) != 0) return;
    int32_t* w = record_words(block);
    int32_t end = header + w[header + 1];
    // The span runs from the header to the first later record of kind 1, or to the fill. For
    // example, with the header at 100, the end at 250 and the fill at 400, words 250 to 399 move
    // to 100 to 249, and the fill becomes 250.
    while (end < block->record_fill && w[end] != 1)
        end += w[end + 1];
    std::memmove(w + header, w + end, size_t(block->record_fill - end) * 4);
    block->record_fill -= end - header;
}
