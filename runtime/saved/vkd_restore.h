// Saved applications: a stream of chunks (a `.vkd` data file, or the
// stream appended to an executable) that holds the whole runtime: its
// header, the extension list, the engine's image, the graphics heap, the
// instance records, the compiled records, the variable names and the
// store, and the application text. The runtime only reads it.
//
// The stream is outside input: every size is checked against its region
// before a block is read, and the restored records, store, names and heap
// are checked before any handler runs. A failure once the regions were
// written resets the runtime's regions and the engine, so the block stays
// usable for the next file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "graphics/model/figure_settings.h"
#include "runtime/block/instance_block.h"

// How a host checks the extension list of a stream: 0 when its
// ';'-separated names are exactly the extension tables the host registered,
// in their order; else 600 (engine/ext's ext_check_image_list).
struct VkdExtensions {
    int (*check)(EngineContext* ctx, const char* list, int32_t length, void* context);
    void* context;
};

// The stream's header, 696 bytes, little-endian.
struct VkdHeader {
    int32_t block_size;
    int32_t memory_limit;
    int32_t text_length;
    int32_t heap_bytes;
    int32_t instance_count;
    int32_t record_words;
    int32_t names_bytes;
    int32_t unused28;
    int32_t store_bytes;
    int32_t store_cells;
    int32_t unused40;
    int32_t current_figure;
    int32_t next_instance_id;
    uint8_t sandbox_default;
    uint8_t unused53[3];
    int32_t mouse_action_mode;
    int32_t unused60;
    FigureSettings figure_settings;
    uint8_t interactive_highlight;
    uint8_t drag_moved;
    uint8_t unused690[6];
};

static_assert(sizeof(VkdHeader) == 696);
static_assert(offsetof(VkdHeader, memory_limit) == 4);
static_assert(offsetof(VkdHeader, text_length) == 8);
static_assert(offsetof(VkdHeader, heap_bytes) == 12);
static_assert(offsetof(VkdHeader, instance_count) == 16);
static_assert(offsetof(VkdHeader, record_words) == 20);
static_assert(offsetof(VkdHeader, names_bytes) == 24);
static_assert(offsetof(VkdHeader, store_bytes) == 32);
static_assert(offsetof(VkdHeader, store_cells) == 36);
static_assert(offsetof(VkdHeader, current_figure) == 44);
static_assert(offsetof(VkdHeader, next_instance_id) == 48);
static_assert(offsetof(VkdHeader, sandbox_default) == 52);
static_assert(offsetof(VkdHeader, mouse_action_mode) == 56);
static_assert(offsetof(VkdHeader, figure_settings) == 64);
static_assert(offsetof(VkdHeader, interactive_highlight) == 688);
static_assert(offsetof(VkdHeader, drag_moved) == 689);

// With set, seeks the file to *position; else stores its position there.
bool chunk_file_position(bool set, int64_t* position, std::FILE* file);

// Reads the header and the extension list at the file's position (the
// position moves past them), for a host that loads the listed extensions
// before it registers its tables: 0, or 306 when they cannot be read.
int read_vkd_extension_list(std::FILE* file, VkdHeader* header, std::string* list);

// Restores the application of the stream at the file's position into the
// block (which may grow and move). memory_limit, text_length and text are
// optional results; with text the application text is pushed as a typed
// block on the engine's stack and *text points into it. Without
// `extensions` the list may name no extension. 0 once every instance ran
// its restore handlers; 306, the room codes, the engine's codes from the
// image, or 600.
int restore_app_dump(int32_t* memory_limit, InstanceBlockHeader** block_ref, int32_t* text_length,
                     const char** text, std::FILE* file, const VkdExtensions* extensions);

// Every instance's restore handlers, in record order; a failing one ends
// its instance's only.
void run_restore_handlers(InstanceBlockHeader** block_ref);
