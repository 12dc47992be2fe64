// Menu, import and export entries, the link line and the input hooks.
#include "runtime/import_export.h"

#include <cstring>
#include <vector>

#include "engine/builtin.h"
#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/menus.h"

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}

// The data of a hook is a BuiltinEnvironment; a null one gives no block, and the hooks answer that
// with an error status.
InstanceBlockHeader* environment_block(uintptr_t data) {
    const auto* host = reinterpret_cast<const BuiltinEnvironment*>(data);
    return host ? host->block : nullptr;
}

// Whether the import record at p is visible in the current language.
bool import_visible(InstanceBlockHeader* block, int32_t header, int32_t language, int32_t p) {
    // Each record between the header and p may switch the visibility by its language; a record of
    // length 0 ends the walk early and keeps what was decided so far.
    bool visible = true;
    for (int32_t q = header + record_length(block, header), len;
         q < p && (len = record_length(block, q)) != 0; q += len)
        follow_language(block, q, header, language, true, &visible);
    return visible;
}

// The handler call of the entry record of a kind at `position`: 10042 for
// an unknown instance, 10041 when the position names no such record.
int entry_call(InstanceBlockHeader** block_ref, int32_t id, int32_t position, int32_t kind,
               const char* name, HandlerCall* call) {
    InstanceBlockHeader* block = *block_ref;
    int32_t header;
    // The instance must have both a record and a header in the block.
    if (find_instance_record(block, id) == nullptr || find_instance_header(block, id, &header) != 0)
        return ST_VK_NO_INSTANCE;
    const int32_t p = header + position;
    // The position is relative to the header; it must be positive and land on a record of nonzero
    // length and of the requested kind.
    if (position <= 0 || record_length(block, p) == 0 || record_words(block)[p] != kind)
        return ST_VK_UNDEFINED_ELEMENT;
    const int32_t h = entry_handler_word(block, p);
    if (h < 0) return ST_VK_UNDEFINED_ELEMENT;
    call->block = block_ref;
    call->instance = id;
    // The handler's position is kept relative to the header, because handlers may move the block
    // before it is used.
    call->handler_position = h - header;
    call->call_subplot = single_selected_subplot(block, id);
    call->kind = kind;
    call->name = name;
    return 0;
}

// Calls an entry's handler in an undo step, which goes again when the
// handler fails, so that the variables stay as they were; a handler that
// could not run because another one runs (402) counts as done.
int call_in_undo_step(const HandlerCall& call, bool* ran) {
    *ran = false;
    // A step that cannot begin stops the call before the handler runs.
    if (int st = begin_undo_step(block_region(*call.block, 4), call.instance)) return st;
    const int st = call_handler(call);
    if (st == 0) {
        *ran = true;
        return 0;
    }
    // A failing or cancelled handler drops the step; a cancel returns 0 with ran false, so callers
    // skip everything that would follow a run.
    drop_undo_step(block_region(*call.block, 4), call.instance);
    return st == ST_CANCELLED ? 0 : st;
}

// What follows a menu or import handler that ran: the redraw, the watch
// handlers and a repaint.
int show_changes(InstanceBlockHeader** block_ref, int32_t id) {
    // The status of the draw handlers is returned; the status of the watch handlers is not.
    const int st = run_draw_handlers(block_ref, id);
    run_watch_handlers(block_ref, id);
    if (uint32_t* flags = instance_flags(*block_ref, id)) *flags |= REPAINT;
    return st;
}

} // namespace

int run_menu_handler(InstanceBlockHeader** block_ref, int32_t id, int32_t position) {
    HandlerCall call;
    if (int st = entry_call(block_ref, id, position, kMenuKind, "menu", &call)) return st;
    bool ran;
    if (int st = call_in_undo_step(call, &ran); st != 0 || !ran) return st;
    int st = 0;
    // The flags are read after the handler ran, since the handler is what sets RESET or
    // LANGUAGE_CHANGED; a reset is run in preference to a language change.
    const uint32_t flags = *instance_flags(*block_ref, id);
    if (flags & RESET)
        st = run_init_handlers(block_ref, id);
    else if (flags & LANGUAGE_CHANGED)
        run_language_init(block_ref, id);
    const int drawn = show_changes(block_ref, id);
    // An error of the init handlers is reported before an error of the redraw.
    return st != 0 ? st : drawn;
}

int run_import_handler(const char* text, InstanceBlockHeader** block_ref, int32_t id,
                       int32_t position, int32_t length) {
    // A null text with a negative length runs with an empty text.
    if (length < 0) length = text ? int32_t(strnlen(text, INT32_MAX)) : 0;
    int32_t header;
    if (find_instance_record(*block_ref, id) == nullptr ||
        find_instance_header(*block_ref, id, &header) != 0)
        return ST_VK_NO_INSTANCE;
    // An entry followed by untitled alternatives runs the first of them that
    // takes the text's type.
    const int32_t p = header + position;
    const int32_t len = position > 0 ? record_length(*block_ref, p) : 0;
    // The record right after the entry decides: an untitled import there means alternatives
    // follow, and the alternative chosen replaces position.
    if (len != 0 && record_length(*block_ref, p + len) != 0 &&
        record_words(*block_ref)[p + len] == kImportKind && import_untitled(*block_ref, p + len)) {
        position = pick_import_entry(length, text, block_ref, id, position);
        if (position < 0) return ST_VK_UNDEFINED_ELEMENT;
    }
    HandlerCall call;
    if (int st = entry_call(block_ref, id, position, kImportKind, "import", &call)) return st;
    call.call_text = const_cast<char*>(text);
    call.text_size = length;
    bool ran;
    if (int st = call_in_undo_step(call, &ran); st != 0 || !ran) return st;
    int32_t words[2];
    // Only a matching link line writes the entry's two link words, which start two words into its
    // record; the header is looked up again because the handler may have moved the block.
    if (read_link_line(text, length, &words[0], &words[1])) {
        find_instance_header(*block_ref, id, &header);
        std::memcpy(record_words(*block_ref) + header + position + 2, words, sizeof words);
    }
    // Errors of the redraw do not fail an import that ran.
    show_changes(block_ref, id);
    return 0;
}

int run_export_handler(InstanceBlockHeader** block_ref, int32_t id, int32_t position,
                       const char** text, int32_t* length) {
    *text = nullptr;
    *length = 0;
    HandlerCall call;
    if (int st = entry_call(block_ref, id, position, kExportKind, "export", &call)) return st;
    int32_t slot = 0, capacity = 0;
    // The walk gives the slot and size of the heap's largest free block; the size is scaled by 8
    // into bytes here, so a capacity of 100 allows 800 bytes of text.
    graphics_heap_walk(block_region(*block_ref, 1), true, &slot, &capacity, nullptr);
    if (capacity <= 0) return ST_VK_EXHAUSTED;
    // The handler writes outside the block, which may move while it runs;
    // the text goes to the heap's largest free block when it is done.
    std::vector<char> buffer(size_t(capacity) * 8);
    int32_t produced = 0;
    call.call_text = buffer.data();
    call.text_size = int32_t(buffer.size() < INT32_MAX ? buffer.size() : INT32_MAX);
    call.text_length = &produced;
    // Unlike menu and import entries, an export runs without an undo step, and its failure is
    // returned as it is.
    if (int st = call_handler(call)) return st;
    uint8_t* heap = block_region(*block_ref, 1);
    // The heap is walked again after the handler, which may have moved the block or changed the
    // free block; the text is copied only when it still fits.
    graphics_heap_walk(heap, true, &slot, &capacity, nullptr);
    if (produced < 0 || int64_t(capacity) * 8 < produced) return ST_VK_EXHAUSTED;
    char* out = reinterpret_cast<char*>(graphics_heap_slots(heap, slot));
    std::memcpy(out, buffer.data(), size_t(produced));
    *text = out;
    *length = produced;
    return 0;
}

int32_t pick_import_entry(int32_t length, const char* text, InstanceBlockHeader** block_ref,
                          int32_t id, int32_t start) {
    // No instance, or a failing _menuFlags call, gives -2 before the stack is touched.
    if (id == -1 || call_menu_flags(block_ref, id, text, length) != 0) return -2;
    InstanceBlockHeader* block = *block_ref;
    EngineContext* ctx = block_engine(block);
    pop_top(ctx);
    int ndims, elem_size = 0;
    int32_t dims[16];
    int64_t count = 0;
    void* data = nullptr;
    int32_t chosen = -2;
    const InstanceRecord* r = find_instance_record(block, id);
    int32_t header;
    // The flags must convert to a logical array with one byte per element, and the instance must
    // still have a record and a header.
    if (value_to_logical(ctx, 0) == 0 &&
        arg_get_int_array(ctx, 0, &ndims, dims, &count, &elem_size, nullptr, &data) == 0 &&
        elem_size == 1 && r != nullptr && find_instance_header(block, id, &header) == 0) {
        const auto* flags = static_cast<const uint8_t*>(data);
        const bool single = single_selected_subplot(block, id) >= 0;
        const int32_t* w = record_words(block);
        int64_t k = -1;
        // The flags count every import record; a candidate is one the
        // current language shows.
        for (int32_t p = header + record_length(block, header), len;
             (len = record_length(block, p)) != 0 && w[p] != kHeaderKind; p += len) {
            if (w[p] != kImportKind) continue;
            // The k-th flag belongs to the k-th import record; import records beyond the flags'
            // count end the search.
            if (++k >= count) break;
            if (p - header < start) continue;
            // The entry's alternatives end at the next titled entry.
            if (p - header > start && !import_untitled(block, p)) break;
            if (flags[k] == 0) continue;
            // An entry that uses _param is skipped unless exactly one subplot is selected.
            if (!single && entry_uses_param(block, p)) continue;
            if (!import_visible(block, header, r->current_language, p)) continue;
            chosen = p - header;
            break;
        }
    }
    // The two values left on the stack are removed whatever was chosen.
    stack_drop_below(ctx, 0, 2);
    return chosen;
}

bool read_link_line(const char* text, int64_t length, int32_t* first, int32_t* second) {
    int64_t i = 0;
    // The first line is skipped together with all the line ends after it, so the link line is the
    // next non-empty line whether lines end in \r\n or \n.
    while (i < length && !is_line_end(text[i]))
        ++i;
    while (i < length && is_line_end(text[i]))
        ++i;
    int32_t numbers[2] = {-1, -1};
    const char* t = "%VK link ## **";
    // Each pair "##" or "**" in the pattern reads one number into slots 0 and then 1; every other
    // pattern character must match one text character, and a text that runs out ends the match as
    // a success with the numbers read so far.
    for (int slot = 0; *t != 0 && i < length;) {
        if ((t[0] == '#' || t[0] == '*') && t[1] == t[0]) {
            // A run of digits, as many as the writer gave.
            int64_t value = 0;
            const int64_t from = i;
            // The loop stops as soon as value exceeds INT32_MAX, so 2147483648 is rejected without
            // overflowing int64.
            while (i < length && is_digit(text[i]) && value <= INT32_MAX)
                value = value * 10 + (text[i++] - '0');
            if (i == from || value > INT32_MAX) return false;
            numbers[slot++] = int32_t(value);
            t += 2;
        } else if (text[i] == *t || is_digit(text[i])) {
            ++i;
            ++t;
        } else {
            return false;
        }
    }
    *first = numbers[0];
    *second = numbers[1];
    return true;
}

int input_text_hook(EngineContext*, int fd, char* buffer, int length, int* count, uintptr_t data) {
    InstanceBlockHeader* block = environment_block(data);
    if (block == nullptr || fd != block->input_fd) return ST_NOT_MY_DESCRIPTOR;
    const int64_t at = block->input_text;
    const int64_t end = block->input_remaining;
    const int64_t read = block->input_position;
    // The input is input_remaining bytes at offset input_text in region 2, read from
    // input_position; for offset 100, length 50 and position 20, a read of 64 gives 30 bytes, and
    // the next read meets the end of the file.
    if (at < 0 || read < 0 || read >= end || at + end > block->records_size) return ST_END_OF_FILE;
    const int32_t n = int32_t(length < end - read ? length : end - read);
    if (n > 0) std::memcpy(buffer, block_region(block, 2) + at + read, size_t(n));
    block->input_position += n;
    *count = n;
    return 0;
}

int standard_input_hook(EngineContext*, int fd, char*, int, int*, uintptr_t data) {
    // Only descriptor 0 is claimed; outside a figure script a read is refused rather than ended.
    if (fd != 0) return ST_NOT_MY_DESCRIPTOR;
    InstanceBlockHeader* block = environment_block(data);
    if (block == nullptr || !block->environment.figure_flag) return ST_BAD_CONTEXT;
    return ST_END_OF_FILE;
}
