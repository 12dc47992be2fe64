// Language sections, the instance's library and records, the "+readlib"
// hook and vkload.
#include "runtime/languages.h"

#include <cstring>

#include "engine/builtin.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/instance_strings.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/vk/vk_compiler.h"

namespace {

// Only ASCII 'A' to 'Z' are folded; every other byte, including non-ASCII bytes, comes back
// unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Texts of different lengths never match; otherwise each byte is compared after ASCII folding, so
// "EN" equals "en" but accented letters must match exactly.
bool same_ignoring_case(const char* a, int32_t n, const char* b, int32_t m) {
    if (n != m) return false;
    for (int32_t k = 0; k < n; ++k)
        if (lower(a[k]) != lower(b[k])) return false;
    return true;
}

// The rest of the entry at absolute position p.
void entry_rest(InstanceBlockHeader* block, int32_t p, const char** rest, int32_t* length) {
    // A language record keeps its text length in bytes at word p + 2 and the text itself from word
    // p + 3. For "English;en" (n = 10) the ';' is at 7 and the rest is "en" (length 2); "English;"
    // and "English" both give the whole text, because nothing follows a ';'.
    const int32_t* w = record_words(block);
    const char* text = reinterpret_cast<const char*>(w + p + 3);
    const int32_t n = w[p + 2];
    const void* semi = std::memchr(text, ';', size_t(n));
    const int32_t at = semi ? int32_t(static_cast<const char*>(semi) - text) : n;
    if (at + 1 < n) {
        *rest = text + at + 1;
        *length = n - at - 1;
    } else {
        *rest = text;
        *length = n;
    }
}

// An entry before p (absolute) with the same code.
bool code_seen_before(InstanceBlockHeader* block, int32_t id, int32_t p) {
    // The code is compared as entry_rest gives it, so an entry without a code is compared by its
    // whole text.
    const char* rest;
    int32_t n;
    entry_rest(block, p, &rest, &n);
    // find_record advances q to the next language record of the instance; the scan stops at the
    // first failure or once q reaches p, so only entries before p count. With "English;en" then
    // "British;en", the second one is seen before.
    for (int32_t q = -1; find_record(block, id, &q, kLanguageKind) == 0 && q < p;) {
        const char* other;
        int32_t m;
        entry_rest(block, q, &other, &m);
        if (m == n && std::memcmp(other, rest, size_t(n)) == 0) return true;
    }
    return false;
}

// The instance of the request's library name, or -1.
int32_t instance_of_library(InstanceBlockHeader* block, const char* name, const char* extension) {
    // Only a request whose extension starts with 'l' and whose name starts with "_VK_" is served;
    // "_VK_plot" looks up the instance named "plot".
    if (extension == nullptr || extension[0] != 'l') return -1;
    if (name == nullptr || std::strncmp(name, "_VK_", 4) != 0) return -1;
    return find_instance_by_name(block, name + 4);
}

} // namespace

int split_entry_text(InstanceBlockHeader* block, int32_t offset, int32_t id, const char** name,
                     int32_t* name_length, const char** rest, int32_t* rest_length) {
    *name = *rest = "";
    *name_length = *rest_length = 0;
    int32_t header;
    // The instance is checked before the offset, so an unknown instance gives 10042 even for a
    // negative offset, with the outputs already set to empty texts.
    if (find_instance_header(block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    if (offset < 0) return 0;
    const int32_t p = header + offset;
    const int32_t* w = record_words(block);
    *name = reinterpret_cast<const char*>(w + p + 3);
    // The name ends at the first ';', or takes the whole text when there is none.
    const void* semi = std::memchr(*name, ';', size_t(w[p + 2]));
    *name_length = semi ? int32_t(static_cast<const char*>(semi) - *name) : w[p + 2];
    entry_rest(block, p, rest, rest_length);
    return 0;
}

int find_named_entry(InstanceBlockHeader* block, int32_t id, int32_t* position, const char** name,
                     int32_t* name_length, const char** rest, int32_t* rest_length) {
    int32_t header;
    if (find_instance_header(block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    // The first entry is taken without the duplicate check, since no entry can come before it.
    const bool from_start = *position < 0;
    int32_t p = from_start ? -1 : header + *position;
    for (;;) {
        // A nonzero status from find_record, such as 10041 when no language record is left, ends
        // the search and is passed on as it is.
        if (int st = find_record(block, id, &p, kLanguageKind)) return st;
        // Entries whose code an earlier entry already has are skipped, so each code is offered
        // once.
        if (from_start || !code_seen_before(block, id, p)) break;
    }
    *position = p - header;
    return split_entry_text(block, *position, id, name, name_length, rest, rest_length);
}

int current_language_name(InstanceBlockHeader* block, int32_t id, const char** name,
                          int32_t* name_length, const char** rest, int32_t* rest_length) {
    const InstanceRecord* r = find_instance_record(block, id);
    // Without a record the offset is -1, which gives empty texts unless the header lookup fails
    // first.
    const int32_t offset = r ? r->current_language : -1;
    return split_entry_text(block, offset, id, name, name_length, rest, rest_length);
}

int set_current_language(InstanceBlockHeader* block, int32_t id, int32_t offset) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    if (r->current_language != offset) {
        r->current_language = offset;
        // LANGUAGE_CHANGED is only raised when the offset really changes, so choosing the current
        // language again leaves the flags alone.
        r->flags |= LANGUAGE_CHANGED;
    }
    return 0;
}

int select_language_by_name(int32_t length, InstanceBlockHeader* block, int32_t id,
                            const char* name) {
    // A negative length means `name` ends at its NUL.
    const int32_t n = length < 0 ? int32_t(std::strlen(name)) : length;
    const char *entry, *rest;
    int32_t entry_length, rest_length;
    // The loop only ends through find_named_entry's status (10041 when nothing matched) or a
    // match. Because duplicate codes are skipped, "British;en" after "English;en" can never be
    // selected, not even by its name.
    for (int32_t p = -1;;) {
        if (int st = find_named_entry(block, id, &p, &entry, &entry_length, &rest, &rest_length))
            return st;
        if (same_ignoring_case(entry, entry_length, name, n) ||
            same_ignoring_case(rest, rest_length, name, n))
            return set_current_language(block, id, p);
    }
}

int32_t instance_library_index(InstanceBlockHeader* block, int32_t id) {
    int32_t header;
    // An id of -1 or an unknown instance gives library 0; otherwise the index is word 3 of the
    // header record.
    if (id == -1 || find_instance_header(block, id, &header) != 0) return 0;
    return record_words(block)[header + 3];
}

int vk_readlib_hook(EngineContext* ctx, const char* name, const char* extension, const char*,
                    char* buffer, int size, int* count, int offset, int* first_line,
                    uint8_t* sandboxed, uintptr_t data) {
    // The data word is used when it is set; otherwise the engine's host word is used.
    const auto* host =
        reinterpret_cast<const BuiltinEnvironment*>(data ? data : engine_host_word(ctx));
    if (host == nullptr || host->block == nullptr) return ST_NOT_HERE;
    InstanceBlockHeader* block = host->block;
    const int32_t id = instance_of_library(block, name, extension);
    if (id < 0) return ST_NOT_HERE;
    *count = 0;
    if (first_line) *first_line = 0;
    // The flag is copied from the instance record before any source text is looked at.
    if (sandboxed) *sandboxed = find_instance_record(block, id)->sandboxed;
    const int32_t* w = record_words(block);
    int32_t p = -1;
    // Only the first source record with a nonnegative length is used; the loop breaks after it.
    while (find_record(block, id, &p, kSourceKind) == 0) {
        if (w[p + 3] < 0) continue;
        // The first line comes from word p + 4 of that record.
        if (first_line && *first_line == 0) *first_line = w[p + 4];
        const char* text = reinterpret_cast<const char*>(w + p + 6);
        // Word p + 2 is the byte start of the functions within the text from word p + 6. With
        // start 0, length 100 and offset 40, 60 bytes are left; an offset of 120 or a negative one
        // leaves 0.
        const int64_t from = int64_t(w[p + 2]) + offset;
        const int64_t end = int64_t(w[p + 2]) + w[p + 3];
        const int64_t n = offset < 0 || from >= end ? 0 : end - from;
        if (buffer == nullptr) {
            *count += int(n);
        } else {
            // The copy is clipped to size, and a negative size copies nothing. With a buffer the
            // count is set; without one it is added to.
            const int64_t copied = n < size ? n : (size > 0 ? size : 0);
            std::memcpy(buffer, text + from, size_t(copied));
            *count = int(copied);
        }
        break;
    }
    return 0;
}

int builtin_vkload(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    // An object argument is refused before anything else is checked.
    if (nargin > 0 && value_is_object(ctx, 0)) return ST_WRONG_ARG_TYPE;
    const auto* host = reinterpret_cast<const BuiltinEnvironment*>(selector);
    if (host == nullptr || host->block == nullptr) return ST_BAD_CONTEXT;
    InstanceBlockHeader* block = host->block;
    const HostCallbacks& cb = block->callbacks;
    // Without create_window nothing is compiled at all.
    if (cb.create_window == nullptr) return ST_VK_NEW_FIGURE_UNSUPPORTED;
    uint8_t* text;
    int32_t n;
    if (int st = arg_get_string_encoded(ctx, 0, false, &text, &n)) return st;
    int32_t id = -1;
    // On success compile_vk_file has made the instance and set id.
    if (int st = compile_vk_file(block, reinterpret_cast<const char*>(text), n, &id)) return st;
    InstanceRecord* r = find_instance_record(block, id);
    r->flags |= NEW;
    if (!cb.create_window(block, id, &r->host_window, cb.window_context)) {
        // Both the compiled records and the instance go.
        remove_instance_records(block, id);
        delete_instance_record(block, id);
        return ST_VK_CANNOT_CREATE_FIGURE;
    }
    // push_instance_string puts the new instance's 't' string on the stack. It is read back and
    // passed to window_op as the title, then popped again.
    if (cb.window_op != nullptr && push_instance_string('t', block, id) == 0) {
        uint8_t* title;
        int32_t length;
        if (arg_get_string_encoded(ctx, 0, true, &title, &length) == 0)
            cb.window_op(block, id, 't', title, 0, r->host_window, cb.window_context);
        pop_top(ctx);
    }
    // The host callbacks may have changed the block, so the record is looked up again before it is
    // written.
    r = find_instance_record(block, id);
    r->flags = RESET;
    r->init_failed = 0;
    // This pops the input text.
    pop_top(ctx);
    if (nargout == 0) return 0;
    // A negative nargout, as for a displayed statement, gives the null value instead of the id.
    return nargout > 0 ? push_real(ctx, id) : push_null(ctx);
}
