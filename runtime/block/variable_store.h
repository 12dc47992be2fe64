// The variable store: the values of every instance's variables with sixteen
// levels of history for undo and redo, in region 4 of the instance block.
//
// A 28-byte header {size, depth 16, record capacity in words, record count,
// cell count, first cell, compacted byte} is followed by the records, one
// per instance, and the cell area lies at the region's end. A record is
// {size in words, id, n, levels in use, current level, n pairs {code,
// flags}, then 16 rows of n + 1 words: a row word and one reference per
// variable}. A reference is a block index in cells from the first cell
// (>= 0), -1 a defined empty value, -2 undefined, -3 undefined and marked.
// A block is {reference count (0 free), n} and n cells holding one engine
// value record. Levels share blocks by counting references; values are never
// copied between levels.
//
// Records grow in place: variables and the first rows go only to the last
// record, which has no rows yet (10046 otherwise). Everything is 32-bit
// words and 8-byte cells, saved byte for byte.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/engine.h"

constexpr int kStoreHeaderBytes = 28;
constexpr int kStoreLevels = 16;
constexpr int kStoreMinBytes = 8192;

// Flag bit 0 of a variable: a write discards every older level.
constexpr int32_t kVarNoHistory = 1;

constexpr int32_t kRefEmpty = -1;
constexpr int32_t kRefUndefined = -2;
constexpr int32_t kRefInvalid = -3;

// The store's fields.
struct VariableStoreInfo {
    int32_t size;
    int32_t record_capacity;
    int32_t record_count;
    int32_t cell_count;
    int32_t first_cell;
    int32_t words_used;
    bool compacted;
};
VariableStoreInfo var_store_info(const uint8_t* store);

int var_store_init(uint8_t* store, int32_t size);
// The region grew to new_size bytes (its first bytes in place): the cells
// move up to the new end and the added ones become a free block; every
// reference stays valid. 10005 when smaller.
int var_store_resize(int32_t new_size, uint8_t* store);

// Reads one chunk of n bytes (engine/builtin.h's read_chunk).
using ChunkReader = bool (*)(void* dest, int64_t n, std::FILE* file);
// Reads a saved store, `bytes` of header and records and then `cells`
// cells, into a region of region_size bytes, laid out for that size. The
// saved data is outside input: records with their rows, 1 to 16 levels and
// the current one below them, cells tiled by blocks that hold whole values
// (checked with ctx's registry), counts equal to the references, every
// reference a mark or a block's start. 10009 when the region is too small;
// 600 when a chunk cannot be read or the data is malformed.
int var_store_restore(ChunkReader read, uint8_t* store, int32_t region_size, int32_t bytes,
                      int32_t cells, std::FILE* file, EngineContext* ctx);

// The bytes of region a record of n variables takes, its sixteen rows
// included: the records have an eighth of the region.
int64_t var_store_bytes_for(int64_t n);

int var_store_add_record(uint8_t* store, int32_t id);
int var_store_remove_record(int32_t id, uint8_t* store);
int var_store_add_var(int32_t id, uint8_t* store, int32_t code, int32_t flags);
bool var_store_has_var(const uint8_t* store, int32_t code, int32_t id);
// The position of a variable among the record's, in the order added; -1
// when absent.
int32_t var_store_position(const uint8_t* store, int32_t id, int32_t code);
int var_store_var_at(int32_t k, int32_t id, const uint8_t* store, bool unflagged_only,
                     int32_t* code);
int var_store_reset(int32_t id, uint8_t* store);

int begin_undo_step(uint8_t* store, int32_t id);
int drop_undo_step(uint8_t* store, int32_t id);
int var_store_undo(uint8_t* store, int32_t id);
int var_store_redo(uint8_t* store, int32_t id);
// Levels in use and the current level of a record: false when unknown.
bool var_store_levels(const uint8_t* store, int32_t id, int32_t* levels, int32_t* current);

// The value of a variable `level` levels below the current one: its cell
// count and data (0 and null for no value).
int var_store_get(int32_t id, const uint8_t* store, int32_t level, int32_t code, int32_t* cells,
                  const uint8_t** data);
// Makes room for a new value of `cells` cells (level < 0: the current one)
// and gives its data for the caller to fill; fewer than 1 cell stores the
// empty value. On 10009 the variable is left undefined at that level.
int var_store_set(uint8_t* store, int32_t id, int32_t level, int32_t code, int32_t cells,
                  uint8_t** data);
// The same, but the new value's room is found before the old value goes,
// and no level is given up for it: on 10009 the variable keeps its value.
int var_store_replace(uint8_t* store, int32_t id, int32_t level, int32_t code, int32_t cells,
                      uint8_t** data);
int var_store_invalidate(uint8_t* store, int32_t id, int32_t level, int32_t code);
bool var_store_is_defined(const uint8_t* store, int32_t id, int32_t level, int32_t code);
bool var_store_is_invalidated(const uint8_t* store, int32_t id, int32_t level, int32_t code);
int var_store_clear_invalid(int32_t id, uint8_t* store, int32_t level);

// The raw reference of a variable at a level (tests and the saved state).
int var_store_reference(const uint8_t* store, int32_t id, int32_t level, int32_t code,
                        int32_t* ref);
// Reference count of the block at cell index ref.
int32_t var_store_block_count(const uint8_t* store, int32_t ref);
// Slides the used blocks down and rewrites every reference.
void var_store_compact(uint8_t* store);
