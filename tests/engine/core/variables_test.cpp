// The variable area and local variables: the first-fit allocator with its
// splitting and merging, assignment, reading, clearing and incrementing of
// locals, and global variables shared by several locals.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/varblock.h"
#include "system/libraries.h"
#include "tests/engine/value_readers.h"

namespace {

struct Block {
    uint32_t cells;
    uint32_t flags; // kVarInUse, kVarKeep
    bool operator==(const Block&) const = default;
};
constexpr uint32_t U = kVarInUse;

// Lays the area out as the given blocks, then one block that takes the rest.
void lay_out(EngineContext* ctx, const std::vector<Block>& blocks, bool rest_in_use = true) {
    int32_t at = 0;
    for (const Block& b : blocks) {
        varblock_header(ctx, at)[0] = b.cells | b.flags;
        varblock_header(ctx, at)[1] = 0;
        at += int32_t(b.cells) + 1;
    }
    *varblock_header(ctx, at) = uint32_t(ctx->var_cells - at - 1) | (rest_in_use ? U : 0);
    varblock_reset_hints(ctx); // headers written by hand: the allocator's hints start over
}

// The blocks of the area without the last one.
std::vector<Block> blocks_of(EngineContext* ctx) {
    std::vector<Block> out;
    for (int32_t at = 0; at < ctx->var_cells;) {
        uint32_t h = *varblock_header(ctx, at);
        out.push_back({h & kVarSizeMask, h & ~kVarSizeMask});
        at += int32_t(h & kVarSizeMask) + 1;
    }
    out.pop_back();
    return out;
}

std::string text(const std::vector<Block>& blocks) {
    std::string s;
    for (const Block& b : blocks) {
        s += b.flags & U ? 'U' : 'f';
        s += std::to_string(b.cells);
        s += ' ';
    }
    return s;
}

TEST(AllocVariable, FirstFitSplitsAndMerges) {
    struct Case {
        const char* what;
        std::vector<Block> before;
        int32_t request;
        int status;
        int32_t cell;
        std::vector<Block> after;
    };
    const Case cases[] = {
        {"takes a whole block", {{10, 0}}, 10, 0, 1, {{10, U}}},
        {"leaves a block of no cells", {{10, 0}}, 9, 0, 1, {{9, U}, {0, 0}}},
        {"splits", {{10, 0}}, 4, 0, 1, {{4, U}, {5, 0}}},
        {"one cell too many", {{10, 0}}, 11, 5, 0, {{10, 0}}},
        {"merges neighbours", {{3, 0}, {4, 0}}, 8, 0, 1, {{8, U}}},
        {"merged and still too small", {{3, 0}, {4, 0}}, 9, 5, 0, {{8, 0}}},
        {"a run of three", {{1, 0}, {1, 0}, {1, 0}, {2, U}}, 5, 0, 1, {{5, U}, {2, U}}},
        {"first fit",
         {{2, U}, {5, 0}, {1, U}, {10, 0}},
         4,
         0,
         4,
         {{2, U}, {4, U}, {0, 0}, {1, U}, {10, 0}}},
        {"skips a block too small",
         {{2, 0}, {1, U}, {6, 0}},
         3,
         0,
         6,
         {{2, 0}, {1, U}, {3, U}, {2, 0}}},
        {"runs past the fit stay unmerged",
         {{6, 0}, {1, U}, {2, 0}, {2, 0}},
         3,
         0,
         1,
         {{3, U}, {2, 0}, {1, U}, {2, 0}, {2, 0}}},
        {"a keep mark is no use", {{4, kVarKeep}}, 4, 0, 1, {{4, U}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        lay_out(ctx, c.before);
        int32_t cell = 0;
        EXPECT_EQ(alloc_variable(ctx, c.request, &cell), c.status);
        if (c.status == 0) {
            EXPECT_EQ(cell, c.cell);
        }
        EXPECT_EQ(text(blocks_of(ctx)), text(c.after));
        EXPECT_EQ(blocks_of(ctx), c.after);
    }
}

// The allocator starts its scan past the blocks it knows are in use: a
// block released or split off before that point is still the first fit.
TEST(AllocVariable, ReleasedEarlierBlocksAreFoundFirst) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    lay_out(ctx, {}, false);
    int32_t cells[4];
    for (int32_t& c : cells)
        ASSERT_EQ(alloc_variable(ctx, 3, &c), 0);
    EXPECT_EQ(cells[3], 13);
    varblock_release(ctx, cells[1]);
    int32_t cell = 0;
    ASSERT_EQ(alloc_variable(ctx, 2, &cell), 0);
    EXPECT_EQ(cell, cells[1]);
    varblock_release(ctx, cells[0]);
    varblock_release(ctx, cells[1]);
    ASSERT_EQ(alloc_variable(ctx, 6, &cell), 0); // the two merge again
    EXPECT_EQ(cell, cells[0]);
    EXPECT_EQ(text(blocks_of(ctx)), "U6 f0 U3 U3 ");
}

// A hole too small for a request does not hold the scans of larger ones
// back, yet stays the first fit of a request it can take; a block released
// before the point a class's scan starts at is found again.
TEST(AllocVariable, HolesServeTheRequestsTheyFit) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    lay_out(ctx, {{1, 0}, {2, U}}, false);
    int32_t cells[3];
    for (int32_t& c : cells)
        ASSERT_EQ(alloc_variable(ctx, 3, &c), 0);
    EXPECT_EQ(cells[0], 6);
    EXPECT_EQ(cells[2], 14);
    int32_t cell = 0;
    ASSERT_EQ(alloc_variable(ctx, 1, &cell), 0);
    EXPECT_EQ(cell, 1);
    varblock_release(ctx, cells[1]);
    ASSERT_EQ(alloc_variable(ctx, 20, &cell), 0);
    EXPECT_EQ(cell, 18);
    ASSERT_EQ(alloc_variable(ctx, 3, &cell), 0);
    EXPECT_EQ(cell, cells[1]);
    varblock_release(ctx, cells[0]);
    varblock_release(ctx, cells[1]);
    ASSERT_EQ(alloc_variable(ctx, 7, &cell), 0); // the two merge
    EXPECT_EQ(cell, cells[0]);
    EXPECT_EQ(text(blocks_of(ctx)), "U1 U2 U7 U3 U20 ");
}

TEST(AllocVariable, CellsUsedCountHeaders) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    lay_out(ctx, {{6, U}}, false);
    EXPECT_EQ(variable_cells_used(ctx), 7);
    lay_out(ctx, {{6, U}, {2, 0}, {3, U | kVarKeep}}, false);
    EXPECT_EQ(variable_cells_used(ctx), 11);
    lay_out(ctx, {}, true);
    EXPECT_EQ(variable_cells_used(ctx), ctx->var_cells);
}

bool in_use(EngineContext* ctx, int32_t cell);

// Blocks of a scalar that returning calls keep: the next 3-cell request
// takes one, no other size is kept, and they count as no variable's.
// They go before the area would grow, and a layout written since (by hand
// here, or by a sweep) or a changed layout count leaves them untaken.
TEST(AllocVariable, SparesServeScalarsAndGoBeforeGrowth) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    lay_out(ctx, {{3, U}, {3, U}, {5, U}});
    const int32_t used = variable_cells_used(ctx);
    varblock_keep_spare(ctx, 5);
    varblock_keep_spare(ctx, 9); // 5 cells: released
    EXPECT_TRUE(in_use(ctx, 5));
    EXPECT_FALSE(in_use(ctx, 9));
    EXPECT_EQ(variable_cells_used(ctx), used - 4 - 6);
    int32_t cell = 0;
    ASSERT_EQ(alloc_variable(ctx, 3, &cell), 0);
    EXPECT_EQ(cell, 5);
    EXPECT_EQ(variable_cells_used(ctx), used - 6);

    // The rest in use: a 7-cell request fits only where two spares were.
    lay_out(ctx, {{3, U}, {3, U}});
    varblock_keep_spare(ctx, 1);
    varblock_keep_spare(ctx, 5);
    ASSERT_EQ(alloc_variable(ctx, 7, &cell), 0);
    EXPECT_EQ(cell, 1);
    EXPECT_EQ(text(blocks_of(ctx)), "U7 ");

    lay_out(ctx, {{3, U}, {3, U}}, false);
    varblock_keep_spare(ctx, 5);
    lay_out(ctx, {{3, 0}, {3, U}}, false);
    ASSERT_EQ(alloc_variable(ctx, 3, &cell), 0);
    EXPECT_EQ(cell, 1);
    lay_out(ctx, {{3, U}, {3, U}}, false);
    varblock_keep_spare(ctx, 5);
    var_layout_changed(ctx);
    ASSERT_EQ(alloc_variable(ctx, 3, &cell), 0);
    EXPECT_EQ(cell, 9);
}

int32_t slot_of(EngineContext* ctx, int32_t local) {
    return ctx->desc_base[kFrameHeaderWords + local];
}

bool in_use(EngineContext* ctx, int32_t cell) {
    return *varblock_header(ctx, cell - 1) & kVarInUse;
}

// Reads local i as the doubles of a plain matrix, popping the copy.
std::vector<double> read_local(EngineContext* ctx, int32_t i) {
    if (push_local_copy(ctx, i) != 0) return {-999};
    std::vector<double> v = plain_values(ctx);
    stack_drop_below(ctx, 0, 1);
    return v;
}

int assign(EngineContext* ctx, int32_t i, const std::vector<double>& row) {
    if (int st = push_row(ctx, row)) return st;
    return set_local(ctx, i);
}

TEST(Locals, AssignedValuesReadBackExactly) {
    using Pusher = int (*)(EngineContext*);
    const Pusher values[] = {
        [](EngineContext* c) {
            return push_row(c, {1, 2, 3});
        },
        [](EngineContext* c) { return push_complex(c, 1, -2); },
        [](EngineContext* c) { return push_text(c, "hello"); },
        [](EngineContext* c) { return push_empty(c); },
        [](EngineContext* c) {
            return push_raw(c, VALUE_CONTAINER, -40, {5, 6});
        },
    };
    TestEngine e;
    EngineContext* ctx = e.ctx();
    for (Pusher push : values) {
        ASSERT_EQ(push(ctx), 0);
        ASSERT_EQ(stack_dup(ctx, 0, 1), 0);
        ASSERT_EQ(set_local(ctx, 2), 0);
        ASSERT_EQ(push_local_copy(ctx, 2), 0);
        const ValueDescriptor* a = value_descriptor(ctx, 0);
        const ValueDescriptor* b = value_descriptor(ctx, 1);
        EXPECT_EQ(a->flags, b->flags);
        EXPECT_EQ(a->size, b->size);
        EXPECT_EQ(a->kind, b->kind);
        EXPECT_EQ(0,
                  std::memcmp(value_payload(ctx, 0), value_payload(ctx, 1), size_t(a->size) * 8));
        stack_drop_below(ctx, 0, 2);
        EXPECT_EQ(ctx->desc_top, kBaseFrameWords);
    }
}

TEST(Locals, SameSizeReusesTheBlockOtherSizeMovesIt) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(assign(ctx, 0, {1, 2, 3}), 0);
    const int32_t first = slot_of(ctx, 0);
    ASSERT_EQ(assign(ctx, 0, {4, 5, 6}), 0);
    EXPECT_EQ(slot_of(ctx, 0), first);
    EXPECT_EQ(read_local(ctx, 0), (std::vector<double>{4, 5, 6}));
    const int32_t used = variable_cells_used(ctx);
    ASSERT_EQ(assign(ctx, 0, {7, 8, 9, 10}), 0);
    EXPECT_NE(slot_of(ctx, 0), first);
    EXPECT_FALSE(in_use(ctx, first));
    EXPECT_EQ(variable_cells_used(ctx), used + 1);
    EXPECT_EQ(read_local(ctx, 0), (std::vector<double>{7, 8, 9, 10}));
}

TEST(Locals, NoValueAndSequencesOfOneValue) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(assign(ctx, 1, {5}), 0);
    ASSERT_EQ(push_null(ctx), 0);
    EXPECT_EQ(set_local(ctx, 1), 0);
    EXPECT_EQ(ctx->desc_top, kBaseFrameWords);
    EXPECT_EQ(read_local(ctx, 1), (std::vector<double>{5}));

    const uint64_t seven = 0x401c000000000000; // 7.0
    const uint64_t real_record[] = {uint64_t(1) << 32, 1, seven};
    std::vector<uint64_t> one(real_record, real_record + 3);
    std::vector<uint64_t> two = one;
    two.insert(two.end(), one.begin(), one.end());
    struct Case {
        std::vector<uint64_t> records;
        int status;
        double value; // of local 1 afterwards
    };
    for (const Case& c : {Case{two, 129, 5}, Case{{}, 129, 5}, Case{one, 0, 7}}) {
        SCOPED_TRACE(c.records.size());
        ASSERT_EQ(push_raw(ctx, VALUE_CONTAINER, CONTAINER_FREE_LIST, c.records), 0);
        EXPECT_EQ(set_local(ctx, 1), c.status);
        // A refused sequence stays on the stack.
        EXPECT_EQ(ctx->desc_top, kBaseFrameWords + (c.status ? 3 : 0));
        if (c.status) stack_drop_below(ctx, 0, 1);
        EXPECT_EQ(read_local(ctx, 1), (std::vector<double>{c.value}));
    }
}

TEST(Locals, FailedAssignmentKeepsTheOldValueUntilTheAreaGrows) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(assign(ctx, 0, {1, 2, 3}), 0);
    int32_t cell;
    while (alloc_variable(ctx, 1, &cell) == 0) {
    }
    ASSERT_EQ(push_row(ctx, {9, 9, 9, 9}), 0);
    EXPECT_EQ(set_local(ctx, 0), 5);
    EXPECT_EQ(plain_values(ctx), (std::vector<double>{9, 9, 9, 9}));
    EXPECT_EQ(read_local(ctx, 0), (std::vector<double>{1, 2, 3}));

    ASSERT_EQ(e.grow(e.size() + 4096, 5), 0);
    ctx = e.ctx();
    EXPECT_EQ(set_local(ctx, 0), 0);
    EXPECT_EQ(read_local(ctx, 0), (std::vector<double>{9, 9, 9, 9}));
    EXPECT_EQ(ctx->desc_top, kBaseFrameWords);
}

TEST(Locals, UndefinedAndInPlaceIncrements) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    EXPECT_EQ(push_local_copy(ctx, 3), 120);
    EXPECT_EQ(local_add_in_place(ctx, 1, 3), 120);
    ASSERT_EQ(local_is_defined(ctx, 3), 0);
    EXPECT_EQ(value_payload(ctx, 0)[2], 0u); // the logical's byte
    stack_drop_below(ctx, 0, 1);

    using Pusher = int (*)(EngineContext*);
    struct Case {
        Pusher push;
        double x;
        int status;
        std::vector<double> after; // the stored doubles
    };
    const Case cases[] = {
        {[](EngineContext* c) { return push_complex(c, 1, 2); }, 1, 0, {2, 2}},
        {[](EngineContext* c) {
             return push_row(c, {1, 2, 3});
         },
         -1,
         0,
         {0, 1, 2}},
        {[](EngineContext* c) { return push_empty(c); }, 1, 0, {}},
        {[](EngineContext* c) { return push_text(c, "ab"); }, 1, 35, {}},
        {[](EngineContext* c) { return push_raw(c, VALUE_CONTAINER, CONTAINER_STRUCT); },
         1,
         35,
         {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.push(ctx), 0);
        ASSERT_EQ(set_local(ctx, 3), 0);
        EXPECT_EQ(local_add_in_place(ctx, c.x, 3), c.status);
        if (c.status) continue;
        ASSERT_EQ(push_local_copy(ctx, 3), 0);
        EXPECT_EQ(plain_values(ctx), c.after);
        stack_drop_below(ctx, 0, 1);
    }
    ASSERT_EQ(local_is_defined(ctx, 3), 0);
    EXPECT_EQ(value_payload(ctx, 0)[2], 1u);
}

TEST(Locals, CopyNeedsRoomOnBothStacks) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(assign(ctx, 0, {1, 2, 3}), 0);
    const int32_t desc_top = ctx->desc_top, data_top = ctx->data_top;
    ctx->desc_top = ctx->desc_cap - 3;
    EXPECT_EQ(push_local_copy(ctx, 0), 2);
    ctx->desc_top = ctx->desc_cap - 4;
    EXPECT_EQ(push_local_copy(ctx, 0), 0);
    ctx->desc_top = desc_top;
    ctx->data_top = ctx->data_cap - 3;
    EXPECT_EQ(push_local_copy(ctx, 0), 4);
    ctx->data_top = ctx->data_cap - 4;
    EXPECT_EQ(push_local_copy(ctx, 0), 0);
    ctx->desc_top = desc_top;
    ctx->data_top = data_top;
}

TEST(Locals, ClearReleasesTheBlock) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    const int32_t used = variable_cells_used(ctx);
    ASSERT_EQ(assign(ctx, 4, {1, 2}), 0);
    const int32_t cell = slot_of(ctx, 4);
    EXPECT_EQ(variable_cells_used(ctx), used + 5);
    EXPECT_EQ(clear_local(ctx, 4), 0);
    EXPECT_EQ(slot_of(ctx, 4), -1);
    EXPECT_FALSE(in_use(ctx, cell));
    EXPECT_EQ(variable_cells_used(ctx), used);
    EXPECT_EQ(clear_local(ctx, 4), 0);
    EXPECT_EQ(push_local_copy(ctx, 4), 120);
}

// Cells given in front of a block: the first step moves the block behind
// room of its own, later steps take that room without moving anything, a
// step that would use it up moves the block again, and the room goes with
// the block.
TEST(GrowFront, RoomInFrontServesLaterStepsAndGoesWithTheBlock) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    const int32_t used = variable_cells_used(ctx);
    ASSERT_EQ(assign(ctx, 4, {1, 2}), 0);
    int32_t cell = slot_of(ctx, 4);
    const int32_t n = varblock_cells(ctx, cell);
    const std::vector<uint64_t> data(varblock_data(ctx, cell), varblock_data(ctx, cell) + n);
    int32_t fresh = 0;
    ASSERT_EQ(varblock_grow_front(ctx, cell, 2, &fresh), 0);
    EXPECT_FALSE(in_use(ctx, cell));
    const int32_t room = n / 2 + 16;
    EXPECT_EQ(varblock_cells(ctx, fresh - room - 1), room);
    int32_t cells = n + 2;
    // Steps take the room two cells at a time while one cell would stay;
    // the step after them moves the block.
    const int last = (room - 1) / 2;
    for (int step = 0; step <= last; ++step) {
        cell = fresh;
        ASSERT_EQ(varblock_cells(ctx, cell), cells);
        const uint64_t* at = varblock_data(ctx, cell) + (cells - n);
        EXPECT_EQ(std::vector<uint64_t>(at, at + n), data) << step;
        ASSERT_EQ(varblock_grow_front(ctx, cell, 2, &fresh), 0);
        cells += 2;
        EXPECT_EQ(fresh == cell - 2, step < last) << step;
    }
    ctx->desc_base[kFrameHeaderWords + 4] = fresh;
    EXPECT_EQ(clear_local(ctx, 4), 0);
    EXPECT_EQ(variable_cells_used(ctx), used);
}

// A global's block survives a stack reset without the room in front of it,
// which no global owns: the room is released and the value reads back.
TEST(GrowFront, StackResetReleasesTheRoomOfASurvivingGlobal) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    auto* entry = reinterpret_cast<int32_t*>(ctx->code_base + 8);
    const int32_t words[4] = {1, -17, -1, -1};
    std::memcpy(entry, words, sizeof words);
    ctx->fun_count = 2;
    int32_t cell;
    ASSERT_EQ(alloc_variable(ctx, 4, &cell), 0);
    for (int k = 0; k < 4; ++k)
        varblock_data(ctx, cell)[k] = 100 + k;
    int32_t fresh;
    ASSERT_EQ(varblock_grow_front(ctx, cell, 2, &fresh), 0);
    entry[2] = fresh;
    const int32_t room_cell = fresh - varblock_header(ctx, fresh - 1)[1] - 1;
    ASSERT_TRUE(in_use(ctx, room_cell));
    engine_reset_stacks(ctx);
    EXPECT_TRUE(in_use(ctx, fresh));
    EXPECT_FALSE(in_use(ctx, room_cell));
    EXPECT_EQ(varblock_header(ctx, fresh - 1)[1], 0u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(varblock_data(ctx, fresh)[2 + k], uint64_t(100 + k));
    // With no room left, the next step moves the block.
    int32_t moved;
    ASSERT_EQ(varblock_grow_front(ctx, fresh, 2, &moved), 0);
    EXPECT_NE(moved, fresh - 2);
    EXPECT_FALSE(in_use(ctx, fresh));
}

TEST(Locals, IndexBeyondTheFrameIsRefused) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    for (int32_t i : {-1, kBaseFrameLocals}) {
        EXPECT_EQ(push_local_copy(ctx, i), 12) << i;
        ASSERT_EQ(push_real(ctx, 1), 0);
        EXPECT_EQ(set_local(ctx, i), 12) << i;
        stack_drop_below(ctx, 0, 1);
        EXPECT_EQ(clear_local(ctx, i), 12) << i;
    }
}

// Frames above the base frame: one without locals, then one with two.
TEST(Locals, OwnedByTheNearestFrameWithLocals) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    auto push_frame = [&](int32_t locals) {
        int32_t at = ctx->desc_top;
        int32_t* w = ctx->desc_base + at;
        std::memset(w, 0, size_t(kFrameHeaderWords + locals) * 4);
        w[FRAME_CALLER_KIND] = 1;
        w[FRAME_LINK] = at - ctx->frame;
        w[FRAME_LOCAL_COUNT] = locals;
        for (int32_t i = 0; i < locals; ++i)
            w[kFrameHeaderWords + i] = -1;
        ctx->desc_top += kFrameHeaderWords + locals;
        ctx->frame = at;
        return at;
    };
    push_frame(0);
    ASSERT_EQ(assign(ctx, 0, {11}), 0);
    EXPECT_NE(slot_of(ctx, 0), -1); // the base frame's slot
    const int32_t inner = push_frame(2);
    ASSERT_EQ(assign(ctx, 1, {22}), 0);
    EXPECT_NE(ctx->desc_base[inner + kFrameHeaderWords + 1], -1);
    EXPECT_EQ(slot_of(ctx, 1), -1);
    EXPECT_EQ(push_local_copy(ctx, 0), 120); // undefined in the inner frame
    EXPECT_EQ(push_local_copy(ctx, 2), 12);  // the inner frame has two locals
}

// A global-variable entry {1, name, cell, owner} and link blocks to it.
class Globals : public ::testing::TestWithParam<int> {
protected:
    static constexpr int32_t kEntry = 1;
    void SetUp() override {
        entry()[0] = 1;
        entry()[1] = -17;
        entry()[2] = -1;
        entry()[3] = -1;
        ctx()->fun_count = 2;
    }
    EngineContext* ctx() { return e_.ctx(); }
    int32_t* entry() { return reinterpret_cast<int32_t*>(ctx()->code_base + 8 * kEntry); }
    void link(int32_t local) {
        int32_t cell;
        ASSERT_EQ(alloc_variable(ctx(), kGlobalLinkCells, &cell), 0);
        const int32_t words[12] = {VALUE_VARREF, 4, 0, 0, 0, 1, kEntry, 0, 0, 0, local, 0};
        std::memcpy(varblock_data(ctx(), cell), words, sizeof words);
        ctx()->desc_base[kFrameHeaderWords + local] = cell;
    }
    bool defined(int32_t local) {
        if (local_is_defined(ctx(), local) != 0) return false;
        bool b = value_payload(ctx(), 0)[2] != 0;
        stack_drop_below(ctx(), 0, 1);
        return b;
    }
    TestEngine e_;
};

TEST_P(Globals, TwoLocalsShareOneVariableAndEitherClearsIt) {
    const int32_t clearing = GetParam(), other = 1 - GetParam();
    link(0);
    link(1);
    const int32_t link0 = slot_of(ctx(), 0), link1 = slot_of(ctx(), 1);
    EXPECT_FALSE(defined(0));
    EXPECT_EQ(push_local_copy(ctx(), 1), 120);

    ASSERT_EQ(assign(ctx(), 0, {1, 2}), 0);
    EXPECT_EQ(read_local(ctx(), 1), (std::vector<double>{1, 2}));
    ASSERT_EQ(local_add_in_place(ctx(), 1, 1), 0);
    ASSERT_EQ(assign(ctx(), 1, {3, 4, 5}), 0);
    ASSERT_EQ(local_add_in_place(ctx(), 1, 0), 0);
    EXPECT_EQ(read_local(ctx(), 0), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(slot_of(ctx(), 0), link0); // assignments go through the links
    EXPECT_EQ(slot_of(ctx(), 1), link1);
    const int32_t global_cell = entry()[2];
    ASSERT_NE(global_cell, -1);

    EXPECT_EQ(clear_local(ctx(), clearing), 0);
    EXPECT_EQ(entry()[2], -1);
    EXPECT_FALSE(in_use(ctx(), global_cell));
    EXPECT_EQ(slot_of(ctx(), clearing), -1);
    EXPECT_FALSE(defined(other));
    EXPECT_EQ(slot_of(ctx(), other), other ? link1 : link0);

    // Assigned again through the remaining link, the variable outlives a
    // stack reset, which releases the links.
    ASSERT_EQ(assign(ctx(), other, {8}), 0);
    engine_reset_stacks(ctx());
    engine_reset(ctx());
    EXPECT_TRUE(in_use(ctx(), entry()[2]));
    EXPECT_FALSE(defined(5));
    link(5);
    EXPECT_EQ(read_local(ctx(), 5), (std::vector<double>{8}));
}

INSTANTIATE_TEST_SUITE_P(ClearedThroughEither, Globals, ::testing::Values(0, 1));

TEST_F(Globals, DamagedLinkIsRefused) {
    link(0);
    entry()[0] = 0; // the entry is no variable
    EXPECT_EQ(push_local_copy(ctx(), 0), 12);
    entry()[0] = 1;
    ctx()->fun_count = 1; // the entry is beyond the table
    EXPECT_EQ(local_is_defined(ctx(), 0), 12);
}

} // namespace

namespace {

TEST(Locals, ErrorsNameTheVariable) {
    TestEngine e(1 << 16, false);
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(register_system_libraries(ctx, nullptr, 0), 0);
    engine_reset(ctx);
    ASSERT_EQ(push_local_copy(ctx, 0), 120);
    char text[124];
    int len = 0;
    err_get_text(ctx, 120, text, true, sizeof text, &len);
    EXPECT_STREQ(text, "Undefined variable 'ans'");
}

} // namespace
