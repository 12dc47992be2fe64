// The element offsets of a few long lists, cells or struct arrays inside
// variables: once long walks from the element memo have cost as much as a
// container has elements, every element's first record is noted in a block
// of the variable area that no variable owns, and reaching element k reads
// its offset. Such a block is a cache: it is released when its offsets go
// (engine/core/indexing/var_walk.h says when), or the oldest is replaced, and all go
// before an allocation that finds no room; they count in no size the
// language shows. Taking offsets costs no more than the walks before it,
// so containers read in turn cost at most twice the walks.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Walks at most this far are left to the element memo.
constexpr int64_t kIndexReach = 16;
// Containers with fewer elements get no offsets.
constexpr int64_t kIndexMin = 64;

// The offset of element e (0-based) of the container at `container` in the
// block at cell, with count elements and its record's size; -1 when no
// offsets for it are held.
int64_t var_index_find(EngineContext* ctx, int32_t cell, int64_t container, int64_t size,
                       int64_t count, int64_t e);

// Notes a walk of `records` records to an element of that container; when
// long walks add up to its element count, takes its offsets: the elements
// are `per` records each from first to end (offsets in the block). Nothing
// is taken when the records do not add up or the area has no room.
void var_index_walked(EngineContext* ctx, int32_t cell, int64_t container, int64_t count,
                      int64_t per, int64_t first, int64_t end, int64_t records);

// Cells of the area the offsets hold, headers included.
int32_t var_index_cells(EngineContext* ctx);

// Releases every block of offsets; false when there was none.
bool var_index_drop_all(EngineContext* ctx);
