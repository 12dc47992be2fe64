// Creation, reset, growth and re-layout of the instance block.
#include "runtime/block/instance_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/builtin.h"
#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/embedded_files.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"

namespace {

struct Split {
    int64_t size[5];
};

// The bytes a split of an allocation of `total` bytes may give out.
int64_t split_room(int64_t total) {
    return (total - int64_t(kBlockReserveBytes)) & ~int64_t(2047);
}

Split fresh_split(int64_t a) {
    Split s{};
    s.size[0] = s.size[1] = 3 * (a / 8);
    s.size[2] = s.size[3] = a / 32;
    s.size[4] = a - s.size[0] - s.size[1] - s.size[2] - s.size[3];
    return s;
}

Split current_split(const InstanceBlockHeader* block) {
    Split s{};
    for (int k = 0; k < 5; ++k)
        s.size[k] = block_region_size(block, k);
    return s;
}

int64_t region_offset(const Split& s, int k) {
    int64_t at = int64_t(kInstanceHeaderBytes);
    for (int j = 0; j < k; ++j)
        at += s.size[j];
    return at;
}

// The region that takes the new room for a code; -1 a fresh split.
int growing_region(int code) {
    if (code >= 1 && code <= 9999) return 0;
    if (code == ST_VK_PLOT_OVERFLOW) return 1;
    if (code == ST_VK_FILE_MEMORY) return 2;
    // A table of names or variables grows alone: a fresh split would give
    // it only its share of the new room, a thirty-second for the names.
    if (code == ST_VK_NO_MORE_NAME_SLOT) return 3;
    if (code == ST_VK_TOO_MANY_VARS || code == ST_VK_VAR_TOO_LARGE) return 4;
    return -1;
}

// The engine's overflow code for a growth of region 0.
int engine_overflow(int code) {
    if (code >= 1 && code <= 6) return code;
    if (code == ST_COMPILE_OVERFLOW || code == ST_TOO_MANY_USER_FUNCTIONS) return 6;
    return 0;
}

void rebuild_engine(InstanceBlockHeader* block, int64_t engine_bytes, int code) {
    block->environment.block = block;
    EngineContext* ctx = block_engine(block);
    // Areas that cannot take the room stay as they were, inside a region at
    // least as large as before.
    (void)engine_from_offsets(ctx, size_t(engine_bytes), engine_overflow(code));
    engine_set_host_word(ctx, reinterpret_cast<uintptr_t>(&block->environment));
}

int32_t name_slots(int32_t names_size) {
    return (names_size - 40) / 32 + 1;
}

void move_records(InstanceBlockHeader* block, const Split& from, const Split& to) {
    uint8_t* base = reinterpret_cast<uint8_t*>(block);
    const int64_t old_end = region_offset(from, 1) + from.size[1];
    const int64_t new_end = region_offset(to, 1) + to.size[1];
    // The first record is the highest; moving it first never overwrites a
    // record still to move.
    for (int32_t i = 0; i < block->instance_count; ++i) {
        const int64_t step = int64_t(kInstanceRecordBytes) * (i + 1);
        std::memmove(base + new_end - step, base + old_end - step, kInstanceRecordBytes);
    }
}

// "VK memory " + what + the size in KB below 1 MiB, else in MB with one
// decimal, as a line on descriptor 2.
void write_memory_message(InstanceBlockHeader* block, const char* what, int64_t size) {
    char text[80];
    if (size < 1048576)
        std::snprintf(text, sizeof text, "VK memory %s %.0f KB", what, double(size) / 1024);
    else
        std::snprintf(text, sizeof text, "VK memory %s %.1f MB", what, double(size) / 1048576);
    EngineContext* ctx = block_engine(block);
    io_write(ctx, 2, text, -1);
    io_write_newline(ctx, 2);
}

void write_growth_message(InstanceBlockHeader* block, int64_t size) {
    write_memory_message(block, "expanded to", size);
}

// A host that refused to grow wrote the largest size it allows (or left the
// present one): the failure that follows is for want of memory at that
// limit, not a fault of the code that ran.
void write_limit_message(InstanceBlockHeader* block, int64_t limit) {
    write_memory_message(block, "cannot expand beyond", std::max(limit, block_size_sum(block)));
}

} // namespace

uint8_t* block_region(InstanceBlockHeader* block, int k) {
    return reinterpret_cast<uint8_t*>(block) + region_offset(current_split(block), k);
}

int32_t block_region_size(const InstanceBlockHeader* block, int k) {
    const int32_t sizes[5] = {block->engine_size, block->graphics_size, block->records_size,
                              block->names_size, block->store_size};
    return sizes[k];
}

EngineContext* block_engine(InstanceBlockHeader* block) {
    return reinterpret_cast<EngineContext*>(reinterpret_cast<uint8_t*>(block) +
                                            kInstanceHeaderBytes);
}

int64_t block_size_sum(const InstanceBlockHeader* block) {
    int64_t sum = block->record_fill;
    for (int k = 0; k < 5; ++k)
        sum += block_region_size(block, k);
    return sum;
}

bool status_asks_block_growth(int code) {
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case ST_COMPILE_OVERFLOW:
    case ST_TOO_MANY_USER_FUNCTIONS:
    case ST_VK_EXHAUSTED:
    case ST_VK_PLOT_OVERFLOW:
    case ST_VK_NO_MORE_NAME_SLOT:
    case ST_VK_FILE_MEMORY:
    case ST_VK_TOO_MANY_VARS:
    case ST_VK_VAR_TOO_LARGE:
        return true;
    default:
        return false;
    }
}

EngineContext* locate_block_engine(uintptr_t handle) {
    InstanceBlockHeader* block = *reinterpret_cast<InstanceBlockHeader**>(handle);
    return block ? block_engine(block) : nullptr;
}

int init_instance_block(int64_t size, void* memory, InstanceBlockHeader** block_ref,
                        bool copy_tables, bool single_instance, int32_t host_parameter,
                        int32_t line_end_mode) {
    *block_ref = nullptr;
    if (size < kMinInstanceBlockBytes) return ST_VK_BUFFER_SMALL;
    auto* block = static_cast<InstanceBlockHeader*>(memory);
    *block_ref = block;
    std::memset(static_cast<void*>(block), 0, kInstanceHeaderBytes);
    const Split s = fresh_split(split_room(size > INT32_MAX ? INT32_MAX : size));
    block->engine_size = int32_t(s.size[0]);
    block->graphics_size = int32_t(s.size[1]);
    block->records_size = int32_t(s.size[2]);
    block->names_size = int32_t(s.size[3]);
    block->store_size = int32_t(s.size[4]);

    EngineContext* ctx = nullptr;
    if (int st = engine_start(size_t(s.size[0]), block_engine(block), &ctx)) {
        *block_ref = nullptr;
        return st;
    }
    engine_copy_tables(ctx, copy_tables);
    block->environment = BuiltinEnvironment{block, -1, 0, 0};
    embedded_files_reset();
    engine_set_host_word(ctx, reinterpret_cast<uintptr_t>(&block->environment));
    engine_set_resolver(ctx, locate_block_engine, reinterpret_cast<uintptr_t>(block_ref));
    engine_allow_extensions(ctx, true);
    engine_set_optimization(ctx, 4);
    engine_discard_assertions(ctx, false);
    engine_reset(ctx);

    block->callbacks = HostCallbacks{};
    block->callbacks.drawing_ops = &kNullDrawingOps;
    block->after_handler = nullptr;
    block->after_handler_context = nullptr;
    block->host_parameter = host_parameter;
    block->line_end_mode = line_end_mode;
    block->input_fd = io_reserve_fds(ctx, 1024);
    block->input_text = -1;
    block->input_remaining = 0;
    block->input_position = 0;
    block->sandbox_default = 0;
    block->mouse_action_mode = kActionManipulate;
    block->interactive_highlight = 1;
    block->single_instance = single_instance ? 1 : 0;
    block->figure_settings = kDefaultFigureSettings;
    block->layout_word = 0;
    return register_special_vars(block);
}

int register_special_vars(InstanceBlockHeader* block) {
    uint8_t* names = block_region(block, 3);
    uint8_t* store = block_region(block, 4);
    if (block->names_size < kMinNamesBytes) {
        var_store_init(store, block->store_size);
        return ST_VK_NAME_BUFFER_SMALL;
    }
    var_names_init(names, name_slots(block->names_size));
    if (int st = var_store_init(store, block->store_size)) return st;
    for (const SpecialVariable* v = kSpecialVariables; v->code != -1; ++v)
        if (int st = add_var_name(names, v->name, v->code)) return st;
    graphics_heap_init(block_region(block, 1), block->graphics_size / 8);
    block->next_instance_id = 0;
    block->current_figure = -1;
    block->selected_subplot = 0;
    block->instance_count = 0;
    block->record_fill = 0;
    block->list_instance = -1;
    block->current_subplot = -1;
    block->list_grows = block->list_overflowed = 0;
    block->wanted_growth = 0;
    if (int st = funtab_reset(block_engine(block))) return st;
    block->handler_running = 0;
    block->cursor_enabled = 1;
    block->mouse_next_time = block->mouse_interval = 0.0;
    block->drag_kind = 0;
    block->drag_subplot = -1;
    block->hover_flag = 0;
    block->last_handler_subplot = -1;
    block->resize_corner = 0;
    block->drag_start[0] = block->drag_start[1] = 0.0;
    block->drag_current[0] = block->drag_current[1] = 0.0;
    block->zoom_mask = 0;
    block->zoom_box_shown = 0;
    block->cancel_kept = 0;
    block->move_target = -1;
    block->move_shown = 0;
    block->move_offset[0] = block->move_offset[1] = 0.0;
    return 0;
}

bool relayout_instance_block(InstanceBlockHeader* block, int64_t new_size, int code) {
    const Split from = current_split(block);
    const int64_t a = split_room(new_size > INT32_MAX ? INT32_MAX : new_size);
    Split to = from;
    const int region = growing_region(code);
    if (region < 0) {
        to = fresh_split(a);
    } else {
        int64_t others = 0;
        for (int k = 0; k < 5; ++k)
            if (k != region) others += from.size[k];
        to.size[region] = a - others;
    }
    bool ok = block_size_sum(block) < new_size && a > 0;
    for (int k = 0; k < 5 && ok; ++k)
        ok = to.size[k] >= from.size[k];
    if (!ok) {
        rebuild_engine(block, 0, 0);
        return false;
    }

    uint8_t* base = reinterpret_cast<uint8_t*>(block);
    block->engine_size = int32_t(to.size[0]);
    block->graphics_size = int32_t(to.size[1]);
    block->records_size = int32_t(to.size[2]);
    block->names_size = int32_t(to.size[3]);
    block->store_size = int32_t(to.size[4]);
    // Regions only move up: the highest moves first, each copy overlapping
    // at most its own old place.
    for (int k = 4; k >= 2; --k) {
        std::memmove(base + region_offset(to, k), base + region_offset(from, k),
                     size_t(from.size[k]));
        if (k == 4) var_store_resize(block->store_size, base + region_offset(to, 4));
        if (k == 3) {
            uint8_t* names = base + region_offset(to, 3);
            const int32_t slots = name_slots(block->names_size);
            if (slots >= var_names_used(names)) var_names_set_capacity(names, slots);
        }
    }
    move_records(block, from, to);
    const int64_t heap_bytes = to.size[1] - int64_t(kInstanceRecordBytes) * block->instance_count;
    graphics_heap_move(base + region_offset(to, 1), base + region_offset(from, 1), heap_bytes / 8);
    rebuild_engine(block, to.size[0], region == 0 ? code : 0);
    return true;
}

bool grow_instance_block(InstanceBlockHeader** block_ref, int code, bool told) {
    InstanceBlockHeader* block = *block_ref;
    EngineContext* ctx = block_engine(block);
    if (block->wanted_growth != 0) code = block->wanted_growth;
    block->wanted_growth = 0;
    // The room the engine said its area lacks, or the runtime its region,
    // is asked for at once: the size policy's rounds alone would grow and
    // move the block many times for one large value or one large file.
    const int region = growing_region(code);
    const int64_t engine_need = engine_take_grow_bytes(ctx);
    const int64_t need = region == 0 ? engine_need : region > 0 ? block->grow_need : 0;
    block->grow_need = 0;
    if (need < 0) return false; // growth cannot help
    const GrowFn grow = block->callbacks.grow;
    if (grow == nullptr) return false;
    int64_t size = block_size_sum(block);
    // That room and a quarter of it again. The engine's areas never grow by
    // less than the policy's round, so that a value that keeps growing asks
    // again only after geometric growth; a runtime region asks for what the
    // whole file needs, measured already, and the rest of the block keeps
    // its size (4 KiB more cover the split's rounding).
    const int64_t more = region == 0 ? std::max(size / 2, need + need / 4) : need + need / 4 + 4096;
    const int64_t required = need > 0 ? size + more : 0;
    engine_to_offsets(ctx);
    const bool grown = grow(block_ref, &size, required, block->callbacks.grow_context);
    block = *block_ref;
    const bool ok = relayout_instance_block(block, grown ? size : 0, code);
    if (ok && told) write_growth_message(block, size);
    if (!grown) write_limit_message(block, size);
    // The open list keeps its block, which the heap's new room follows
    // unmerged: reopened, it extends into that room or moves to it.
    const int32_t open = block->list_instance;
    if (ok && region == 1 && open >= 0) {
        const int32_t subplot = block->current_subplot;
        if (open_display_list(block, open, false) != 0) return false;
        block->current_subplot = subplot;
    }
    return ok;
}

int ensure_block_size(InstanceBlockHeader** block_ref, int64_t required) {
    InstanceBlockHeader* block = *block_ref;
    int64_t size = block_size_sum(block);
    if (size >= required) return 0;
    const GrowFn grow = block->callbacks.grow;
    if (grow == nullptr) return ST_VK_EXHAUSTED;
    // The split keeps the header and rounds down to 2048 bytes: an
    // allocation of just the required size would fall short of it.
    const int64_t want = required + int64_t(kBlockReserveBytes) + 2047;
    engine_to_offsets(block_engine(block));
    while (size < want) {
        const int64_t before = size;
        const bool grown = grow(block_ref, &size, want, block->callbacks.grow_context);
        block = *block_ref;
        // A host that answers yes without growing would be asked for ever.
        if (!grown || size <= before) {
            relayout_instance_block(block, 0, 0);
            if (!grown) write_limit_message(block, size);
            return ST_VK_EXHAUSTED;
        }
    }
    // The fresh split fails when it would shrink a region that an earlier
    // growth enlarged: then the block is not as large as asked.
    if (!relayout_instance_block(block, size, 0)) return ST_VK_EXHAUSTED;
    return block_size_sum(block) >= required ? 0 : ST_VK_EXHAUSTED;
}

void install_time_callbacks(InstanceBlockHeader* block, ClockFn engine_clock,
                            uint8_t* engine_origins, ClockFn header_clock,
                            uint8_t* header_origins) {
    EngineContext* ctx = block_engine(block);
    engine_set_clock(ctx, engine_clock, engine_origins, 8, 0);
    const ClockFn clock = header_clock;
    block->callbacks.host_clock = clock;
    block->callbacks.clock_origins = header_origins;
    block->callbacks.clock_offset = 8;
    block->callbacks.clock_context = 0;
    if (clock == nullptr || header_origins == nullptr) return;
    for (int k = 0; k < 3; ++k)
        clock(header_origins + 8 * k, 0, 1, 0);
}

void graphics_heap_free_block(InstanceBlockHeader* block, double** data, int64_t* bytes) {
    uint8_t* heap = block_region(block, 1);
    int32_t position = 0;
    int32_t capacity = 0;
    graphics_heap_walk(heap, true, &position, &capacity, nullptr);
    *data = graphics_heap_slots(heap, position);
    *bytes = capacity > 0 ? int64_t(capacity) * 8 : 0;
}
