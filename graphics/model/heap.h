// The graphics heap: the display lists of every instance at the start of
// region 1 of the instance block. An 8-byte header {i32 capacity C, byte
// compacted} is followed by C slots of 8 bytes covered, without gaps, by
// blocks: a used block [L][owner][L - 2 doubles of the list], a free block
// [-L]. Every position handed out is a slot number (the payload position
// k + 2 of a block at slot k), never an address, so the heap survives moves
// of the block and is saved byte for byte. Slots hold doubles with whole
// values; the header is little-endian.
//
// A list open for writing lies in a block still marked free until it is
// closed, so find and free never see it. Walks stop at a length that cannot
// be (0, or past the capacity), so a damaged heap never loops or reads past
// its end.
#pragma once

#include <cstdint>

constexpr int kHeapHeaderBytes = 8;
// Slots between the heap's area and its capacity: the header and a gap of 24
// bytes below the lowest instance record.
constexpr int kHeapAreaReserve = 4;

int32_t graphics_heap_capacity(const uint8_t* heap);
// The double in slot k, as a whole number, and its store.
int64_t graphics_heap_slot(const uint8_t* heap, int32_t k);
void graphics_heap_set_slot(uint8_t* heap, int32_t k, int64_t v);
// The address of slot k (payload doubles are read and written through it).
double* graphics_heap_slots(uint8_t* heap, int32_t k);

// A fresh heap over an area of `area` 8-byte units: one free block,
// compacted.
void graphics_heap_init(uint8_t* heap, int64_t area);
// Capacity becomes area - 4: growth adds a free block at the end; shrinking
// compacts first and gives 10000 when the used blocks do not fit below.
int graphics_heap_resize(int64_t area, uint8_t* heap);
// Copies the heap from src to dst (the areas may overlap) with the capacity
// area - 4. A smaller area that cannot hold the used blocks gives 10000 and
// copies nothing (src is left compacted).
int graphics_heap_move(uint8_t* dst, uint8_t* src, int64_t area);
// Slides the used blocks down in their order; returns the used length U.
int32_t graphics_heap_compact(uint8_t* heap);
// Merges neighbouring free blocks and finds the largest (the first among
// equals): its payload position, its payload capacity (length - 2; -3 when
// there is no free block) and the free total. With may_compact it compacts
// once when the free room is fragmented and something was freed since the
// last compaction. Any output may be null.
void graphics_heap_walk(uint8_t* heap, bool may_compact, int32_t* position, int32_t* capacity,
                        int32_t* free_total);
// The owner's closed list: true with its payload position and length.
bool graphics_heap_find_list(const uint8_t* heap, int32_t owner, int32_t* position,
                             int32_t* length);
// Frees the owner's closed list; nothing when it has none.
void graphics_heap_free_list(uint8_t* heap, int32_t owner);
// Opens the owner's list for appending: its position, the doubles written
// so far and the room. 10001 when the list would have to move into a free
// block smaller than itself (the heap must grow first); nothing changes then.
int graphics_heap_open_list(uint8_t* heap, int32_t owner, int32_t* position, int32_t* used,
                            int32_t* capacity);
// Closes a list opened at `position` with n doubles (n > 0) for the owner.
void graphics_heap_close_list(uint8_t* heap, int32_t position, int32_t owner, int32_t n);
