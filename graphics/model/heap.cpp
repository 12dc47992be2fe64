// The graphics heap's blocks: walk, compaction, resize and move, and the
// display lists of the instances.
#include "graphics/model/heap.h"

#include <cstring>

namespace {

// The capacity is the header's first four bytes; memcpy keeps the store free of alignment needs.
void set_capacity(uint8_t* heap, int32_t c) {
    std::memcpy(heap, &c, 4);
}

// Byte 4 is the compacted flag: set by init and compact, cleared when a list is freed.
void set_compacted(uint8_t* heap, uint8_t v) {
    heap[4] = v;
}

// The length of the block at slot k, or 0 when it cannot be one: zero,
// past the capacity, or a used block too short for its owner slot.
int64_t block_length(const uint8_t* heap, int32_t k, int32_t c, bool* used) {
    const int64_t v = graphics_heap_slot(heap, k);
    *used = v > 0;
    const int64_t len = v > 0 ? v : -v;
    // A used block needs at least its length and owner slots. Example: capacity 100 and a block at
    // slot 98 claiming length 3 gives 3 > 2, so 0 and the walk ends.
    if (len == 0 || len > int64_t(c) - k || (v > 0 && len < 2)) return 0;
    return len;
}

// Capacity from an area size, never below 0 nor beyond a 32-bit count.
int32_t capacity_of(int64_t area) {
    // Example: an area of 1004 units gives capacity 1000; an area of 3 gives 0.
    const int64_t c = area - kHeapAreaReserve;
    if (c < 0) return 0;
    return c > INT32_MAX ? INT32_MAX : int32_t(c);
}

} // namespace

int32_t graphics_heap_capacity(const uint8_t* heap) {
    int32_t c;
    std::memcpy(&c, heap, 4);
    return c;
}

double* graphics_heap_slots(uint8_t* heap, int32_t k) {
    return reinterpret_cast<double*>(heap + kHeapHeaderBytes) + k;
}

int64_t graphics_heap_slot(const uint8_t* heap, int32_t k) {
    double d;
    std::memcpy(&d, heap + kHeapHeaderBytes + 8 * int64_t(k), 8);
    // Whole numbers well inside 64 bits; anything else reads as 0, which
    // ends a walk.
    if (!(d > -9.0e15 && d < 9.0e15)) return 0;
    return int64_t(d);
}

void graphics_heap_set_slot(uint8_t* heap, int32_t k, int64_t v) {
    const double d = double(v);
    std::memcpy(heap + kHeapHeaderBytes + 8 * int64_t(k), &d, 8);
}

void graphics_heap_init(uint8_t* heap, int64_t area) {
    const int32_t c = capacity_of(area);
    set_capacity(heap, c);
    set_compacted(heap, 1);
    heap[5] = heap[6] = heap[7] = 0;
    // A fresh heap is a single free block over every slot, such as -1000 in slot 0 for capacity
    // 1000; with capacity 0 no slot is written.
    if (c > 0) graphics_heap_set_slot(heap, 0, -int64_t(c));
}

int32_t graphics_heap_compact(uint8_t* heap) {
    const int32_t c = graphics_heap_capacity(heap);
    int32_t r = 0;
    int32_t w = 0;
    // r reads and w writes; w never passes r, so a block only slides down and memmove handles the
    // overlap.
    while (r < c) {
        bool used;
        const int64_t len = block_length(heap, r, c, &used);
        // A damaged length stops the slide; everything from w on is then covered by the closing
        // free block.
        if (len == 0) break;
        if (used) {
            if (r != w)
                std::memmove(graphics_heap_slots(heap, w), graphics_heap_slots(heap, r),
                             size_t(len) * 8);
            w += int32_t(len);
        }
        r += int32_t(len);
    }
    // Example: capacity 100 with blocks used 10, free 20, used 30, free 40 leaves the used ones at
    // slots 0 and 10, w = 40, and -60 in slot 40.
    if (w < c) graphics_heap_set_slot(heap, w, -int64_t(c - w));
    set_compacted(heap, 1);
    return w;
}

int graphics_heap_resize(int64_t area, uint8_t* heap) {
    const int32_t c = graphics_heap_capacity(heap);
    const int32_t next = capacity_of(area);
    if (next == c) return 0;
    if (next > c) {
        // Growth appends a free block at the old end, such as -50 at slot 100 when 100 becomes
        // 150; a later walk merges it with a free block before it.
        graphics_heap_set_slot(heap, c, -int64_t(next - c));
    } else {
        const int32_t used = graphics_heap_compact(heap);
        // When the used length reaches the new capacity the capacity stays as it was, though the
        // blocks are left compacted.
        if (used >= next) return 10000;
        graphics_heap_set_slot(heap, used, -int64_t(next - used));
    }
    set_capacity(heap, next);
    return 0;
}

int graphics_heap_move(uint8_t* dst, uint8_t* src, int64_t area) {
    int32_t c = graphics_heap_capacity(src);
    const int32_t next = capacity_of(area);
    if (next < c) {
        // Only the used blocks travel, and they must fit the smaller area.
        c = graphics_heap_compact(src);
        if (c >= next) return 10000;
    }
    // Only the header and c slots are copied; after the compaction above that is just the used
    // blocks.
    if (dst != src) std::memmove(dst, src, kHeapHeaderBytes + size_t(c) * 8);
    // resize then measures from c: after compaction the used blocks end at c, so its new free
    // block starts right after them.
    set_capacity(dst, c);
    return graphics_heap_resize(area, dst);
}

void graphics_heap_walk(uint8_t* heap, bool may_compact, int32_t* position, int32_t* capacity,
                        int32_t* free_total) {
    const int32_t c = graphics_heap_capacity(heap);
    int64_t best = -1;
    int32_t best_at = 0;
    int64_t total = 0;
    for (bool again = true; again;) {
        again = false;
        best = -1;
        best_at = 0;
        total = 0;
        int32_t run = -1; // slot of the free block that the next free block joins
        for (int32_t k = 0; k < c;) {
            bool used;
            int64_t len = block_length(heap, k, c, &used);
            if (len == 0) break;
            if (used) {
                run = -1;
            } else if (run >= 0) {
                // Example: free 5 at slot 10 then free 7 at slot 15 makes slot 10 hold -12; slot
                // 15 keeps its stale value inside the merged block.
                const int64_t joined = -graphics_heap_slot(heap, run) + len;
                graphics_heap_set_slot(heap, run, -joined);
                total += len;
                if (joined > best) {
                    best = joined;
                    best_at = run;
                }
                k += int32_t(len);
                continue;
            } else {
                run = k;
                total += len;
                if (len > best) {
                    best = len;
                    best_at = k;
                }
            }
            k += int32_t(len);
        }
        // Compaction runs only when the largest free block is under half the free total, that
        // total exceeds an eighth of the capacity, and a list was freed since the last compaction.
        // Compaction sets the flag again, so the loop makes at most two passes.
        if (may_compact && 2 * best < total && total > c / 8 && heap[4] == 0) {
            graphics_heap_compact(heap);
            again = true;
        }
    }
    // With no free block best stays -1, giving position 2 and capacity -3.
    if (position) *position = best_at + 2;
    if (capacity) *capacity = int32_t(best - 2);
    if (free_total) *free_total = int32_t(total);
}

bool graphics_heap_find_list(const uint8_t* heap, int32_t owner, int32_t* position,
                             int32_t* length) {
    const int32_t c = graphics_heap_capacity(heap);
    for (int32_t k = 0; k < c;) {
        bool used;
        const int64_t len = block_length(heap, k, c, &used);
        if (len == 0) break;
        // Slot k + 1 holds the owner; an open list sits in a block marked free, so it is never
        // matched.
        if (used && graphics_heap_slot(heap, k + 1) == owner) {
            if (position) *position = k + 2;
            if (length) *length = int32_t(len - 2);
            return true;
        }
        k += int32_t(len);
    }
    return false;
}

void graphics_heap_free_list(uint8_t* heap, int32_t owner) {
    int32_t at;
    int32_t n;
    if (!graphics_heap_find_list(heap, owner, &at, &n)) return;
    // Only the length turns negative; the neighbouring free blocks are joined by the next walk.
    graphics_heap_set_slot(heap, at - 2, -int64_t(n + 2));
    set_compacted(heap, 0);
}

int graphics_heap_open_list(uint8_t* heap, int32_t owner, int32_t* position, int32_t* used,
                            int32_t* capacity) {
    int32_t p;
    int32_t q;
    int32_t f;
    // This walk merges free neighbours and yields the largest free payload p, q and the free total
    // f.
    graphics_heap_walk(heap, false, &p, &q, &f);
    int32_t at;
    int32_t n;
    if (!graphics_heap_find_list(heap, owner, &at, &n)) {
        *position = p;
        *used = 0;
        *capacity = q;
        return 0;
    }
    const int32_t c = graphics_heap_capacity(heap);
    const int32_t k = at - 2;
    const int32_t next = k + n + 2;
    if (next < c) {
        const int64_t g = -graphics_heap_slot(heap, next);
        // Growing in place: example n = 10, a following free block g = 30, f = 50 gives 40 >= 25;
        // slot k becomes -42, so the open list reads as free with room 40.
        if (g > 0 && n + g >= f / 2) {
            graphics_heap_set_slot(heap, k, -(n + 2 + g));
            *position = at;
            *used = n;
            *capacity = int32_t(n + g);
            return 0;
        }
    }
    if (2 * q < f) {
        graphics_heap_walk(heap, true, &p, &q, &f);
        // Compaction moved the blocks, so the owner's list is looked up again.
        graphics_heap_find_list(heap, owner, &at, &n);
    }
    if (q < n) return 10001;
    // The list is copied into the largest free block before its old block is freed.
    std::memmove(graphics_heap_slots(heap, p), graphics_heap_slots(heap, at), size_t(n) * 8);
    graphics_heap_free_list(heap, owner);
    *position = p;
    *used = n;
    *capacity = q;
    return 0;
}

void graphics_heap_close_list(uint8_t* heap, int32_t position, int32_t owner, int32_t n) {
    const int32_t k = position - 2;
    // t is the whole length of the free block holding the open list.
    const int64_t t = -graphics_heap_slot(heap, k);
    graphics_heap_set_slot(heap, k + 1, owner);
    // The rest becomes a free block: a block of 42 with n = 15 leaves a used block of 17 and -25
    // at slot k + 17.
    if (t != int64_t(n) + 2) graphics_heap_set_slot(heap, k + n + 2, -(t - n - 2));
    // Writing the positive length last marks the block used, so find and free see the list only
    // from here.
    graphics_heap_set_slot(heap, k, int64_t(n) + 2);
}
