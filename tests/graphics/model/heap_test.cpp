// The graphics heap: the edge cases of its blocks as a table, and random
// sequences of list operations checked against a plain model.
#include "graphics/model/heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

// A heap in a buffer of doubles, built from a list of signed lengths (a
// positive length is a used block whose owner is the next number).
struct Heap {
    std::vector<double> mem;
    // The heap functions take the area as bytes, so the double buffer is reinterpreted here.
    uint8_t* h() { return reinterpret_cast<uint8_t*>(mem.data()); }

    // Each slot is pre-filled with 7.0 so that slots the heap never writes hold a known value.
    // extra leaves room past the heap so a test can slide it within the buffer.
    explicit Heap(int32_t capacity, size_t extra = 0) : mem(size_t(capacity) + 1 + extra, 7.0) {
        graphics_heap_init(h(), capacity + kHeapAreaReserve);
    }
    // blocks: {len, owner} for used, {-len} for free.
    Heap(int32_t capacity, std::vector<std::vector<int64_t>> blocks) : Heap(capacity) {
        int32_t k = 0;
        for (const auto& b : blocks) {
            graphics_heap_set_slot(h(), k, b[0]);
            if (b[0] > 0) {
                graphics_heap_set_slot(h(), k + 1, b[1]);
                for (int64_t i = 2; i < b[0]; ++i)
                    graphics_heap_set_slot(h(), k + int32_t(i), 1000 * b[1] + i);
            }
            k += int32_t(b[0] > 0 ? b[0] : -b[0]);
        }
        // Byte 4 is the flag that the compaction test sets to mean "compacted since the last
        // free". Clearing it here lets a walk compact.
        h()[4] = 0;
    }
    int64_t slot(int32_t k) { return graphics_heap_slot(h(), k); }
};

// The blocks read from slot 0: their signed lengths; the lengths must cover
// the capacity exactly.
std::vector<int64_t> blocks_of(uint8_t* heap) {
    std::vector<int64_t> out;
    const int32_t c = graphics_heap_capacity(heap);
    int64_t k = 0;
    while (k < c) {
        const int64_t v = graphics_heap_slot(heap, int32_t(k));
        EXPECT_NE(v, 0) << "at slot " << k;
        if (v == 0) break;
        out.push_back(v);
        k += v > 0 ? v : -v;
    }
    EXPECT_EQ(k, c);
    return out;
}

// A fresh heap of 100 slots is a single free block. Opening a list for owner 0 gives payload at 2,
// after the length and owner slots, with room 98 = 100 − 2. Closing with 10 used leaves a block of
// 12 and a free block of 88.
TEST(GraphicsHeap, FreshOpenAndClose) {
    Heap heap(100);
    int32_t at, used, cap;
    ASSERT_EQ(graphics_heap_open_list(heap.h(), 0, &at, &used, &cap), 0);
    EXPECT_EQ(at, 2);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(cap, 98);
    graphics_heap_close_list(heap.h(), at, 0, 10);
    EXPECT_EQ(blocks_of(heap.h()), (std::vector<int64_t>{12, -88}));
    EXPECT_EQ(heap.slot(1), 0);
}

// Each row gives the walk's expected outputs: the payload position of the largest free block, that
// block's length minus 2, and the free total. For example, free blocks of 5 and 7 at slot 4 merge
// into 12, which reports position 6, room 10 and free total 12. A 1-slot free block at 19 reports
// 21 and −1.
TEST(GraphicsHeap, EdgeCases) {
    struct Case {
        const char* what;
        std::vector<std::vector<int64_t>> blocks;
        int32_t capacity;
        int32_t walk_position, walk_capacity, walk_free;
        std::vector<int64_t> after;
    };
    const Case cases[] = {
        {"free neighbours 5 and 7 merge", {{4, 1}, {-5}, {-7}, {4, 2}}, 20, 6, 10, 12, {4, -12, 4}},
        {"the first of equal blocks wins",
         {{-6}, {4, 1}, {-6}, {4, 2}},
         20,
         2,
         4,
         12,
         {-6, 4, -6, 4}},
        {"no free block at all", {{10, 1}, {10, 2}}, 20, 2, -3, 0, {10, 10}},
        {"a free block of one slot", {{19, 1}, {-1}}, 20, 21, -1, 1, {19, -1}},
    };
    for (const Case& c : cases) {
        Heap heap(c.capacity, c.blocks);
        int32_t p, q, f;
        // Passing false means no compaction, so used blocks stay in place and only adjacent free
        // blocks merge.
        graphics_heap_walk(heap.h(), false, &p, &q, &f);
        EXPECT_EQ(p, c.walk_position) << c.what;
        EXPECT_EQ(q, c.walk_capacity) << c.what;
        EXPECT_EQ(f, c.walk_free) << c.what;
        EXPECT_EQ(blocks_of(heap.h()), c.after) << c.what;
    }
}

// Closing with the whole 18-slot room used gives one 20-slot block, with no zero-length free block
// after it.
TEST(GraphicsHeap, CloseFillingTheBlockWritesNoFreeBlock) {
    Heap heap(20);
    int32_t at, used, cap;
    ASSERT_EQ(graphics_heap_open_list(heap.h(), 3, &at, &used, &cap), 0);
    graphics_heap_close_list(heap.h(), at, 3, cap);
    EXPECT_EQ(blocks_of(heap.h()), (std::vector<int64_t>{20}));
}

TEST(GraphicsHeap, WalkCompactsOnlyUnderItsRule) {
    struct Case {
        const char* what;
        std::vector<std::vector<int64_t>> blocks;
        uint8_t compacted;
        bool compacts;
    };
    // Capacity 80, so F must exceed 10 and the largest be below F / 2.
    const Case cases[] = {
        {"fragmented", {{-6}, {30, 1}, {-6}, {32, 2}, {-6}}, 0, true},
        {"compacted since the last free", {{-6}, {30, 1}, {-6}, {32, 2}, {-6}}, 1, false},
        {"largest is half the free total", {{-6}, {30, 1}, {-6}, {38, 2}}, 0, false},
        {"free total exactly an eighth", {{-4}, {33, 1}, {-3}, {37, 2}, {-3}}, 0, false},
    };
    for (const Case& c : cases) {
        Heap heap(80, c.blocks);
        heap.h()[4] = c.compacted;
        int32_t p, q, f;
        graphics_heap_walk(heap.h(), true, &p, &q, &f);
        // The heap counts as compacted when the used blocks come first and the free space is one
        // final block whose length, f, is the reported room plus 2.
        const bool compacted = blocks_of(heap.h()).back() < 0 && blocks_of(heap.h())[0] > 0;
        EXPECT_EQ(compacted && q + 2 == f, c.compacts) << c.what;
    }
}

TEST(GraphicsHeap, ResizeToTheUsedLengthFails) {
    Heap heap(40, {{-5}, {10, 1}, {-5}, {10, 2}, {-10}});
    // 20 slots of lists cannot fit an area of 20. The call returns 10000 and keeps capacity 40,
    // but the lists end up compacted to the front anyway.
    EXPECT_EQ(graphics_heap_resize(20 + kHeapAreaReserve, heap.h()), 10000);
    EXPECT_EQ(graphics_heap_capacity(heap.h()), 40);
    EXPECT_EQ(blocks_of(heap.h()), (std::vector<int64_t>{10, 10, -20}));
    ASSERT_EQ(graphics_heap_resize(21 + kHeapAreaReserve, heap.h()), 0);
    EXPECT_EQ(blocks_of(heap.h()), (std::vector<int64_t>{10, 10, -1}));
    ASSERT_EQ(graphics_heap_resize(30 + kHeapAreaReserve, heap.h()), 0);
    // Growth appends a block of its own, not merged yet.
    EXPECT_EQ(blocks_of(heap.h()), (std::vector<int64_t>{10, 10, -1, -9}));
}

// Owner 1's 6-slot block holds 4 payload slots and is followed by 20 free slots, so the list grows
// in place to room 24 = 26 − 2. While it is open, slot 0 holds −26.
TEST(GraphicsHeap, OpenExtendsInPlaceWhenTheFollowerIsLargeEnough) {
    Heap heap(40, {{6, 1}, {-20}, {4, 2}, {-10}});
    int32_t at, used, cap;
    ASSERT_EQ(graphics_heap_open_list(heap.h(), 1, &at, &used, &cap), 0);
    EXPECT_EQ(at, 2);
    EXPECT_EQ(used, 4);
    EXPECT_EQ(cap, 24);
    EXPECT_EQ(heap.slot(0), -26);
    EXPECT_EQ(heap.slot(5), 1005); // the records stay where they were
}

// No free neighbour follows owner 1, so the list moves to the 22-slot free block at 18. Its
// payload starts at 20 with room 20, and its old block becomes free (−6). The record 1005 moves
// from slot 5 (2 + 3) to slot 23 (20 + 3).
TEST(GraphicsHeap, OpenMovesTheListToTheLargestBlock) {
    Heap heap(40, {{6, 1}, {4, 2}, {-4}, {4, 3}, {-22}});
    int32_t at, used, cap;
    ASSERT_EQ(graphics_heap_open_list(heap.h(), 1, &at, &used, &cap), 0);
    EXPECT_EQ(at, 20);
    EXPECT_EQ(used, 4);
    EXPECT_EQ(cap, 20);
    EXPECT_EQ(heap.slot(0), -6);
    EXPECT_EQ(heap.slot(23), 1005);
}

// The 18 used slots fit in no 6-slot free block, whose room is only 4. The call returns 10001 and
// leaves the list where it was, still findable with its length.
TEST(GraphicsHeap, OpenRefusesAListLargerThanEveryFreeBlock) {
    Heap heap(40, {{20, 1}, {4, 2}, {-6}, {4, 3}, {-6}});
    const std::vector<double> before = heap.mem;
    int32_t at, used, cap;
    EXPECT_EQ(graphics_heap_open_list(heap.h(), 1, &at, &used, &cap), 10001);
    EXPECT_EQ(graphics_heap_slot(heap.h(), 0), 20);
    EXPECT_TRUE(graphics_heap_find_list(heap.h(), 1, &at, &used));
    EXPECT_EQ(used, 18);
}

TEST(GraphicsHeap, MoveKeepsEverySlotUpAndDown) {
    // The destination is 3 doubles above or below the source, so the two areas overlap in both
    // directions. The move also grows the capacity from 30 to 34.
    for (int shift : {3, -3}) {
        Heap heap(30, 10);
        const int base = shift > 0 ? 0 : 5;
        uint8_t* src = reinterpret_cast<uint8_t*>(heap.mem.data() + base);
        graphics_heap_init(src, 30 + kHeapAreaReserve);
        int32_t at, used, cap;
        graphics_heap_open_list(src, 4, &at, &used, &cap);
        for (int i = 0; i < 8; ++i)
            graphics_heap_slots(src, at)[i] = 40 + i;
        graphics_heap_close_list(src, at, 4, 8);
        uint8_t* dst = reinterpret_cast<uint8_t*>(heap.mem.data() + base + shift);
        ASSERT_EQ(graphics_heap_move(dst, src, 34 + kHeapAreaReserve), 0);
        EXPECT_EQ(graphics_heap_capacity(dst), 34);
        ASSERT_TRUE(graphics_heap_find_list(dst, 4, &at, &used));
        EXPECT_EQ(used, 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(graphics_heap_slots(dst, at)[i], 40 + i);
    }
}

// A length of 0, and then one of −500 that would overrun the capacity, both end the walk with free
// total 0 instead of looping or reading past the end. Owner 9 has no list to find.
TEST(GraphicsHeap, DamagedLengthsEndTheWalk) {
    Heap heap(20, {{4, 1}, {-16}});
    graphics_heap_set_slot(heap.h(), 4, 0);
    int32_t p, q, f;
    graphics_heap_walk(heap.h(), true, &p, &q, &f);
    EXPECT_EQ(f, 0);
    graphics_heap_set_slot(heap.h(), 4, -500);
    graphics_heap_walk(heap.h(), true, &p, &q, &f);
    EXPECT_EQ(f, 0);
    EXPECT_FALSE(graphics_heap_find_list(heap.h(), 9, &p, &q));
}

// Random opens, appends, closes, frees, resizes and moves; after each step
// the blocks cover the capacity and every closed list holds what was
// written into it.
TEST(GraphicsHeap, RandomSequencesKeepListsAndLengths) {
    // The fixed seed makes a failing sequence repeat exactly.
    std::mt19937 rng(36);
    for (int round = 0; round < 20; ++round) {
        std::vector<double> mem(1200, 0.0);
        // The heap starts 100 doubles into the buffer. Moves place it at 50 to 349, and areas stay
        // below 240 plus the reserve, so it always fits in the 1200 doubles.
        int offset = 100;
        auto heap = [&] { return reinterpret_cast<uint8_t*>(mem.data() + offset); };
        graphics_heap_init(heap(), 200 + kHeapAreaReserve);
        // The model holds the expected contents of every closed list, keyed by owner.
        std::map<int32_t, std::vector<double>> model;
        for (int step = 0; step < 300; ++step) {
            const int op = int(rng() % 10);
            const int32_t owner = int32_t(rng() % 6);
            if (op < 5) {
                int32_t at, used, cap;
                const int st = graphics_heap_open_list(heap(), owner, &at, &used, &cap);
                // 10001 means no free block can hold the list, so the step is skipped and the
                // model is left unchanged.
                if (st == 10001) continue;
                ASSERT_EQ(st, 0);
                std::vector<double>& list = model[owner];
                ASSERT_EQ(size_t(used), list.size());
                for (int32_t i = 0; i < used; ++i)
                    ASSERT_EQ(graphics_heap_slots(heap(), at)[i], list[size_t(i)]);
                // The step appends a random count from 0 up to the room left in the block.
                const int32_t add = cap > used ? int32_t(rng() % uint32_t(cap - used + 1)) : 0;
                for (int32_t i = 0; i < add; ++i) {
                    const double v = double(rng() % 1000);
                    graphics_heap_slots(heap(), at)[used + i] = v;
                    list.push_back(v);
                }
                // A list still empty is dropped from the model and not closed.
                if (list.empty())
                    model.erase(owner);
                else
                    graphics_heap_close_list(heap(), at, owner, used + add);
            } else if (op < 7) {
                graphics_heap_free_list(heap(), owner);
                model.erase(owner);
            } else if (op < 9) {
                const int64_t area = 60 + int64_t(rng() % 180);
                // The status is ignored. An area too small for the lists must fail without losing
                // them, and the checks below verify that.
                graphics_heap_resize(area, heap());
            } else {
                const int next = int(rng() % 300) + 50;
                const int32_t cap = graphics_heap_capacity(heap());
                uint8_t* dst = reinterpret_cast<uint8_t*>(mem.data() + next);
                // The new offset may overlap the current heap, so the move is checked on
                // overlapping areas too.
                ASSERT_EQ(graphics_heap_move(dst, heap(), cap + kHeapAreaReserve), 0);
                offset = next;
            }
            // The return value is not needed here. The call checks that the block lengths still
            // cover the capacity exactly.
            blocks_of(heap());
            for (auto& [who, list] : model) {
                int32_t at, n;
                ASSERT_TRUE(graphics_heap_find_list(heap(), who, &at, &n)) << step;
                ASSERT_EQ(size_t(n), list.size());
                for (int32_t i = 0; i < n; ++i)
                    ASSERT_EQ(graphics_heap_slots(heap(), at)[i], list[size_t(i)]);
            }
        }
    }
}

} // namespace
