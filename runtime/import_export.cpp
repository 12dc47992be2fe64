// Menu, import and export entries, the link line and the input hooks.
#include "runtime/import_export.h"

#include <cstring>

#include "engine/builtin.h"
#include "runtime/app_status.h"
#include "runtime/figure_seams.h"
#include "runtime/instance_record.h"
#include "runtime/menus.h"
#include "runtime/record_search.h"

namespace {

constexpr int32_t kHeaderKind = 1;
constexpr int32_t kImportKind = 19;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}

InstanceBlockHeader* host_block(uintptr_t data) {
    const auto* host = reinterpret_cast<const HostRecord*>(data);
    return host ? host->host_block : nullptr;
}

// Whether the import record at p is visible in the current language.
bool import_visible(InstanceBlockHeader* block, int32_t header, int32_t language, int32_t p) {
    bool visible = true;
    for (int32_t q = header + record_length(block, header), len;
         q < p && (len = record_length(block, q)) != 0; q += len)
        follow_language(block, q, header, language, true, &visible);
    return visible;
}

} // namespace

int32_t pick_import_entry(int32_t length, const char* text, int32_t id,
                          InstanceBlockHeader** block_ref, int32_t start) {
    if (id == -1 || call_menu_flags(block_ref, id, text, length) != 0) return -2;
    InstanceBlockHeader* block = *block_ref;
    EngineContext* ctx = block_engine(block);
    pop_top(ctx);
    int ndims, elem_size = 0;
    int32_t dims[16];
    int64_t count = 0;
    void* data = nullptr;
    int32_t chosen = -2;
    const InstanceRecord* r = find_instance_record(id, block);
    int32_t header;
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
            if (++k >= count) break;
            if (p - header < start || flags[k] == 0) continue;
            if (!single && entry_uses_param(block, p)) continue;
            if (!import_visible(block, header, r->current_language, p)) continue;
            chosen = p - header;
            break;
        }
    }
    stack_drop_below(ctx, 0, 2);
    return chosen;
}

bool read_link_line(const char* text, int64_t length, int32_t* first, int32_t* second) {
    int64_t i = 0;
    while (i < length && !is_line_end(text[i]))
        ++i;
    while (i < length && is_line_end(text[i]))
        ++i;
    int32_t numbers[2] = {-1, -1};
    const char* t = "%VK link ## **";
    for (int slot = 0; *t != 0 && i < length;) {
        if ((t[0] == '#' || t[0] == '*') && t[1] == t[0]) {
            // A run of digits, as many as the writer gave.
            int64_t value = 0;
            const int64_t from = i;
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
    InstanceBlockHeader* block = host_block(data);
    if (block == nullptr || fd != block->input_fd) return ST_NOT_MY_DESCRIPTOR;
    const int64_t at = block->input_text;
    const int64_t left = block->input_remaining;
    if (at < 0 || left < 1 || at + left > block->records_size) {
        block->input_text = -1;
        return ST_END_OF_FILE;
    }
    const int32_t n = int32_t(length < left ? length : left);
    if (n > 0) std::memcpy(buffer, block_region(block, 2) + at, size_t(n));
    block->input_remaining -= n;
    block->input_text = block->input_remaining > 0 ? int32_t(at + n) : -1;
    *count = n;
    return 0;
}

int standard_input_hook(EngineContext*, int fd, char*, int, int*, uintptr_t data) {
    if (fd != 0) return ST_NOT_MY_DESCRIPTOR;
    InstanceBlockHeader* block = host_block(data);
    if (block == nullptr || !block->host.host_in_script) return ST_BAD_CONTEXT;
    return ST_END_OF_FILE;
}
