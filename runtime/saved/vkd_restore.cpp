// The restore of a saved application: the header, the room for every saved
// region (growing the block and reading the engine's image again when it
// was too small), the blocks of the runtime's regions, their checks, the
// restore handlers and the idle state.
#include "runtime/saved/vkd_restore.h"

#include <algorithm>
#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/saved/vkd_checks.h"

namespace {

bool read_raw(void* dest, size_t n, std::FILE* file) {
    return std::fread(dest, 1, n, file) == n;
}

// Every size of the header is a count of something: none is negative.
bool sizes_sane(const VkdHeader& h) {
    return h.block_size >= 0 && h.text_length >= 0 && h.heap_bytes >= 0 && h.instance_count >= 0 &&
           h.record_words >= 0 && h.names_bytes >= 0 && h.store_bytes >= 0 && h.store_cells >= 0;
}

int64_t instance_bytes(const VkdHeader& h) {
    return int64_t(kInstanceRecordBytes) * h.instance_count;
}

// Every region is a chunk of the rest of the stream, inflated at most 1032
// times (zlib's largest ratio; chunks of 8 bytes or less are stored as
// they are): a header that claims more is corrupt, and is refused before
// the block grows for it. A stream without an end to seek to passes; its
// reads will tell.
// The most the rest of the stream can hold inflated; -1 when it has no end
// to seek to.
int64_t stream_holds(std::FILE* file) {
    int64_t here;
    chunk_file_position(false, &here, file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const int64_t end = std::ftell(file);
    chunk_file_position(true, &here, file);
    if (end < here) return -1;
    return 1032 * (end - here) + 64;
}

bool claims_fit_stream(const VkdHeader& h, int64_t holds) {
    const int64_t claimed = int64_t(h.text_length) + h.heap_bytes + instance_bytes(h) +
                            4 * int64_t(h.record_words) + h.names_bytes + h.store_bytes +
                            8 * int64_t(h.store_cells);
    return holds < 0 || claimed <= holds;
}

// The code of the first saved region that does not fit the block, 0 when
// all fit. `hopeless` is set when no block could hold it.
int room_code(InstanceBlockHeader* block, const VkdHeader& h, bool* hopeless) {
    const int64_t graphics = instance_bytes(h) + h.heap_bytes;
    const int64_t records = 4 * int64_t(h.record_words);
    const int64_t store = (int64_t(h.store_bytes) + 7) / 8 + h.store_cells;
    *hopeless = false;
    // The room lacking is asked for at once, not in the size policy's
    // rounds, each of which copies the block.
    if (graphics > block->graphics_size) {
        *hopeless = graphics > INT32_MAX;
        block->grow_need = graphics - block->graphics_size;
        return ST_VK_PLOT_OVERFLOW;
    }
    if (records > block->records_size) {
        *hopeless = records > INT32_MAX;
        block->grow_need = records - block->records_size;
        return ST_VK_FILE_MEMORY;
    }
    if (h.names_bytes > block->names_size) {
        *hopeless = true;
        return ST_VK_NAME_BUFFER_SMALL;
    }
    if (block->store_size / 8 < store) {
        *hopeless = store > INT32_MAX / 8;
        block->grow_need = 8 * store - block->store_size;
        return ST_VK_VAR_TOO_LARGE;
    }
    return 0;
}

// The extension list: its names must be the extension tables registered.
int check_extension_list(InstanceBlockHeader* block, std::FILE* file, const VkdExtensions* ext) {
    int32_t length;
    if (!read_raw(&length, 4, file) || length < 0) return ST_END_OF_FILE;
    if (length == 0) return 0;
    EngineContext* ctx = block_engine(block);
    void* data;
    if (int st = push_block(ctx, length, BLOCK_CODE, &data)) return st;
    int st = read_chunk(data, length, file) ? 0 : ST_END_OF_FILE;
    if (st == 0) {
        const char* list = static_cast<const char*>(data);
        if (ext != nullptr && ext->check != nullptr) {
            st = ext->check(ctx, list, length, ext->context);
        } else {
            // Without extensions only empty names may be listed.
            for (int32_t k = 0; k < length && st == 0; ++k)
                if (list[k] != ';') st = ST_INIT_FAILED;
        }
    }
    pop_top(ctx);
    return st;
}

// Step 4: the regions' room and the engine's image, growing the block and
// reading the image again until both fit. The block starts no larger than
// the stream can fill, so these growths are the restore's own sizing and
// say nothing.
int load_image_with_room(InstanceBlockHeader** ref, const VkdHeader& h, std::FILE* file) {
    int64_t start;
    chunk_file_position(false, &start, file);
    for (;;) {
        bool hopeless;
        if (int code = room_code(*ref, h, &hopeless)) {
            if (hopeless) {
                (*ref)->grow_need = 0;
                return code;
            }
            if (!grow_instance_block(ref, code, false)) return code;
            continue;
        }
        const int st = load_engine_state(file, block_engine(*ref));
        if (st == 0) return 0;
        if (!status_asks_block_growth(st)) return st;
        if (!grow_instance_block(ref, st, false)) return st;
        chunk_file_position(true, &start, file);
    }
}

// Steps 5 to 9: the runtime's regions, each checked as it comes.
int read_regions(InstanceBlockHeader* block, const VkdHeader& h, std::FILE* file) {
    uint8_t* heap = block_region(block, 1);
    if (!read_chunk(heap, h.heap_bytes, file) || !restored_heap_ok(heap, h.heap_bytes))
        return ST_INIT_FAILED;
    const int64_t records_at = block->graphics_size - instance_bytes(h);
    if (graphics_heap_resize(records_at / 8, heap) != 0) return ST_INIT_FAILED;
    block->instance_count = h.instance_count;
    if (!read_chunk(heap + records_at, instance_bytes(h), file)) return ST_INIT_FAILED;
    block->record_fill = h.record_words;
    if (!read_chunk(block_region(block, 2), 4 * int64_t(h.record_words), file))
        return ST_INIT_FAILED;
    uint8_t* names = block_region(block, 3);
    var_names_forget(names);
    if (!read_chunk(names, h.names_bytes, file) ||
        !restored_names_ok(names, h.names_bytes, block->names_size))
        return ST_INIT_FAILED;
    if (var_store_restore(read_chunk, block_region(block, 4), block->store_size, h.store_bytes,
                          h.store_cells, file, block_engine(block)) != 0)
        return ST_INIT_FAILED;
    return restored_records_ok(block) ? 0 : ST_INIT_FAILED;
}

void apply_header(InstanceBlockHeader* block, const VkdHeader& h) {
    block->current_figure = h.current_figure;
    block->next_instance_id = h.next_instance_id;
    block->sandbox_default = h.sandbox_default;
    block->mouse_action_mode = h.mouse_action_mode;
    block->figure_settings = h.figure_settings;
    block->interactive_highlight = h.interactive_highlight;
    block->zoom_box_shown = h.drag_moved;
    // What the saving process held for its windows and compilations means
    // nothing here.
    for (int32_t k = 0; k < block->instance_count; ++k) {
        InstanceRecord* r = instance_record_at(block, k);
        r->compile_target = -1;
        r->host_window = 0;
    }
}

int push_text(InstanceBlockHeader* block, const VkdHeader& h, std::FILE* file, const char** text) {
    EngineContext* ctx = block_engine(block);
    void* data;
    if (int st = push_block(ctx, int64_t(h.text_length) + 1, BLOCK_CODE, &data)) return st;
    if (!read_chunk(data, h.text_length, file)) {
        pop_top(ctx);
        return ST_INIT_FAILED;
    }
    static_cast<char*>(data)[h.text_length] = 0;
    *text = static_cast<const char*>(data);
    return 0;
}

// A failure once the regions were written leaves an empty runtime and an
// empty engine, never a half-restored application.
void reset_runtime(InstanceBlockHeader* block) {
    EngineContext* ctx = block_engine(block);
    engine_reset(ctx);
    restore_code_location(ctx, CodeLocation{});
    register_special_vars(block);
}

void reset_idle_state(InstanceBlockHeader* block) {
    for (int32_t k = 0; k < block->instance_count; ++k) {
        InstanceRecord* r = instance_record_at(block, k);
        int32_t p = -1;
        r->idle_state = find_record(block, r->id, &p, kIdleKind) == 0 ? 2 : 0;
        r->idle_parameter = -1.0;
        r->idle_next = -1.0;
        r->idle_mode = 0;
    }
}

} // namespace

bool chunk_file_position(bool set, int64_t* position, std::FILE* file) {
    if (set)
        std::fseek(file, long(*position), SEEK_SET);
    else
        *position = std::ftell(file);
    return true;
}

int read_vkd_extension_list(std::FILE* file, VkdHeader* header, std::string* list) {
    list->clear();
    int32_t length;
    if (!read_chunk(header, sizeof *header, file) || !read_raw(&length, 4, file) || length < 0)
        return ST_END_OF_FILE;
    if (length == 0) return 0;
    // A list longer than the stream is no list; the chunk reader would stop
    // at its end, but the room would be taken first.
    int64_t here;
    chunk_file_position(false, &here, file);
    if (std::fseek(file, 0, SEEK_END) != 0) return ST_END_OF_FILE;
    const int64_t end = std::ftell(file);
    chunk_file_position(true, &here, file);
    if (length > 1032 * (end - here) + 8) return ST_END_OF_FILE; // zlib's largest ratio
    list->resize(size_t(length));
    return read_chunk(list->data(), length, file) ? 0 : ST_END_OF_FILE;
}

int restore_app_dump(int32_t* memory_limit, InstanceBlockHeader** block_ref, int32_t* text_length,
                     const char** text, std::FILE* file, const VkdExtensions* extensions) {
    VkdHeader h;
    if (!read_chunk(&h, sizeof h, file)) return ST_END_OF_FILE;
    if (memory_limit) *memory_limit = h.memory_limit;
    const int64_t holds = stream_holds(file);
    if (!sizes_sane(h) || !claims_fit_stream(h, holds)) return ST_INIT_FAILED;
    // The saving block's size, but never more than the stream can fill:
    // a few bytes would otherwise make the block grow, copied each time,
    // to any size. The room checks grow it further where the regions ask.
    const int64_t wanted = holds < 0 ? h.block_size : std::min<int64_t>(h.block_size, holds);
    if (int st = ensure_block_size(block_ref, wanted)) return st;
    if (int st = check_extension_list(*block_ref, file, extensions)) return st;
    if (int st = load_image_with_room(block_ref, h, file)) {
        // The engine emptied itself; the runtime's regions follow it.
        if (st == ST_INIT_FAILED) reset_runtime(*block_ref);
        return st;
    }

    InstanceBlockHeader* block = *block_ref;
    int st = read_regions(block, h, file);
    if (st == 0) {
        apply_header(block, h);
        if (text_length) *text_length = h.text_length;
        if (text) st = push_text(block, h, file, text);
    }
    if (st != 0) {
        reset_runtime(block);
        return st;
    }
    run_restore_handlers(block_ref);
    reset_idle_state(*block_ref);
    return 0;
}

void run_restore_handlers(InstanceBlockHeader** block_ref) {
    // A failure ends that instance's restore handlers only.
    for (int32_t k = 0; k < (*block_ref)->instance_count; ++k)
        call_record_handlers(block_ref, instance_record_at(*block_ref, k)->id, kRestoreKind,
                             "restore");
}
