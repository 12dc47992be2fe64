// The engine context: creation, the split of the block, resets, named blocks,
// the growth policy and the re-layout after growth.
#include <string>
#include <vector>

#include "engine/core/frame.h"
#include "engine/core/varblock.h"
#include "tests/engine/engine_fixture.h"

namespace {

// The minimum block splits into data 96 units of 8 bytes, variables 288 cells of 8 bytes,
// descriptors 192 words of 4 bytes and code 1152 units of 2 bytes. The function table takes 9
// entries of 8 code units, so 72 units are already used. One function slot is counted from the
// start.
TEST(EngineInit, SmallestBlockSplitsAsDocumented) {
    TestEngine e(kMinBlockBytes, false);
    ASSERT_EQ(e.status(), 0);
    EngineContext* ctx = e.ctx();
    EXPECT_EQ(ctx->data_cap, 96);
    EXPECT_EQ(ctx->var_cells, 288);
    EXPECT_EQ(ctx->desc_cap, 192);
    EXPECT_EQ(ctx->code_units, 1152);
    // 1152/256 is 4, below 100, so the divisor falls to 128, giving 9.
    EXPECT_EQ(ctx->fun_max, 9); // 1152/256 is below 100, so 1152/128
    EXPECT_EQ(ctx->code_used, 72);
    EXPECT_EQ(ctx->desc_top, 0);
    EXPECT_EQ(ctx->fun_count, 1);
}

// 600 is the refusal status, the same one a named block gets when there is no room.
TEST(EngineInit, OneByteBelowTheMinimumIsRefused) {
    TestEngine e(kMinBlockBytes - 1, false);
    EXPECT_EQ(e.status(), 600);
}

// The context header is rounded to 16 bytes and must hold the whole struct. The record sizes are
// pinned because both records are copied into the block as raw units.
TEST(EngineInit, ContextSizeIsDerivedFromTheRecord) {
    EXPECT_EQ(kContextBytes % 16, 0u);
    EXPECT_GE(kContextBytes, sizeof(EngineContext));
    EXPECT_EQ(sizeof(BuiltinRecord), 56u);
    EXPECT_EQ(sizeof(LibraryEntry), 16u);
}

TEST(EngineInit, AreasFollowEachOtherInOrder) {
    struct Case {
        size_t bytes;
    };
    // The sizes mix the minimum, unaligned values and large powers of two, so rounding and the
    // proportional split are both exercised.
    for (size_t bytes : {kMinBlockBytes, kMinBlockBytes + 1000, size_t(1) << 16, size_t(1) << 20,
                         (size_t(1) << 24) + 12345}) {
        SCOPED_TRACE(bytes);
        TestEngine e(bytes, false);
        ASSERT_EQ(e.status(), 0);
        EngineContext* c = e.ctx();
        auto* base = reinterpret_cast<uint8_t*>(c);
        // The areas run in order: context, data (8 bytes per unit), variables (8 bytes per cell),
        // descriptors (4 bytes per word), then code (2 bytes per unit). Any slack stays at the
        // end, which is why the last check is only less-or-equal.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(c->data_base), base + kContextBytes);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(c->var_base),
                  reinterpret_cast<uint8_t*>(c->data_base) + 8 * c->data_cap);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(c->desc_base),
                  reinterpret_cast<uint8_t*>(c->var_base) + 8 * c->var_cells);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(c->code_base),
                  reinterpret_cast<uint8_t*>(c->desc_base) + 4 * c->desc_cap);
        EXPECT_LE(reinterpret_cast<uint8_t*>(c->code_base) + 2 * c->code_units, base + bytes);
        for (int32_t cap : {c->data_cap, c->var_cells, c->desc_cap, c->code_units})
            EXPECT_EQ(cap % 8, 0);
        // This is the same table-size rule as in the minimum case. Below 25600 code units the
        // divisor is 128, otherwise 256.
        int32_t expect_fun = c->code_units / 256 < 100 ? c->code_units / 128 : c->code_units / 256;
        EXPECT_EQ(c->fun_max, expect_fun);
        // The variable area starts as one free block covering it.
        EXPECT_EQ(*varblock_header(c, 0), uint32_t(c->var_cells - 1));
    }
}

// Each fixed name must be nonzero and found again by lookup. Slot 0 of the api table holds the
// version function, and the kApiSlotEmpty slot is null.
TEST(EngineInit, FixedNamesAreInterned) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    const std::pair<const char*, int32_t> names[] = {
        {"dim", ctx->sym_dim},
        {"fd", ctx->sym_fd},
        {"id", ctx->sym_id},
        {"tol", ctx->sym_tol},
        {"type", ctx->sym_type},
        {"subs", ctx->sym_subs},
        {"throwAsCaller", ctx->sym_throw_as_caller},
    };
    for (auto& [name, id] : names) {
        EXPECT_NE(id, 0) << name;
        EXPECT_EQ(sym_find(ctx, name, -1), id) << name;
    }
    EXPECT_STREQ(engine_version(), "OZM 7.0");
    EXPECT_EQ(ctx->api[0], reinterpret_cast<ApiSlot>(engine_version));
    EXPECT_EQ(ctx->api[kApiSlotEmpty], nullptr);
}

// The descriptor words are filled with 0x7777 first, so any word the reset does not write would
// show up as a mismatch.
TEST(EngineReset, WritesTheBaseFrame) {
    TestEngine e(1 << 16, false);
    EngineContext* ctx = e.ctx();
    // Garbage where the frame goes: reset must define every word of it.
    for (int i = 0; i < kBaseFrameWords; ++i)
        ctx->desc_base[i] = 0x7777;
    engine_reset(ctx);
    // The base frame takes 214 words. Words 22 to 37 are the 16 inner-name slots, each -1. The
    // text "ans" starts at word 38. Words 166 to 213 are zero.
    EXPECT_EQ(ctx->desc_top, 214);
    EXPECT_EQ(ctx->frame, 0);
    const int32_t* w = ctx->desc_base;
    EXPECT_EQ(w[FRAME_CALLER_KIND], 6);
    EXPECT_EQ(w[FRAME_CALLER_OFFSET], 0);
    EXPECT_EQ(w[FRAME_LINK], -1);
    EXPECT_EQ(w[FRAME_INNER_NAMES], 16);
    EXPECT_EQ(w[FRAME_CUR_LINE], -1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(w[22 + i], -1);
    EXPECT_STREQ(reinterpret_cast<const char*>(w + 38), "ans");
    for (int i = 166; i < 214; ++i)
        EXPECT_EQ(w[i], 0) << "word " << i;
}

// Cells 0, 5 and 8 are the headers. The blocks are 4 cells, 2 cells, and the remainder (var_cells
// - 9), so headers plus sizes cover the area exactly.
TEST(EngineReset, StackResetKeepsOnlyGlobalBlocks) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // Three blocks in use: 4 cells at header 0, 2 at header 5, the rest.
    *varblock_header(ctx, 0) = 4 | kVarInUse;
    *varblock_header(ctx, 5) = 2 | kVarInUse;
    *varblock_header(ctx, 8) = uint32_t(ctx->var_cells - 9) | kVarInUse;
    // A global-variable entry owning the block at cell 6.
    int32_t* entry = reinterpret_cast<int32_t*>(ctx->code_base + 8);
    entry[0] = 1;
    entry[1] = -3;
    // The third word is cell 6, the first data cell of the block whose header is at cell 5. That
    // block alone keeps its in-use bit after the reset.
    entry[2] = 6;
    entry[3] = -1;
    // Raising fun_count to 2 makes the reset scan entry 1.
    ctx->fun_count = 2;
    engine_reset_stacks(ctx);
    // Blocks without an owner lose only the in-use bit, and their sizes stay as they were.
    EXPECT_EQ(*varblock_header(ctx, 0), 4u);
    EXPECT_TRUE(*varblock_header(ctx, 5) & kVarInUse);
    EXPECT_EQ(*varblock_header(ctx, 5) & kVarSizeMask, 2u);
    EXPECT_EQ(*varblock_header(ctx, 8), uint32_t(ctx->var_cells - 9));
    EXPECT_EQ(ctx->desc_top, 0);
    EXPECT_EQ(ctx->frame, -1);
}

// Rows trace the policy. With no cap, 1000 grows by half to 1500. With cap 1000, 940 is 60 short,
// which is below 1000/16 = 62.5, so it does not grow. 900 is 100 short, so it grows to the cap. A
// larger request wins, as in 5000, but a smaller one leaves the current 1000. A cap of 4000 bounds
// a request of 9000.
TEST(GrowSizePolicy, Table) {
    struct Case {
        int64_t cap, requested, current;
        bool grows;
        int64_t out;
    };
    const Case cases[] = {
        {0, 0, 1000, true, 1500},
        {1000, 0, 940, false, 0}, // within 1/16 of the cap
        {1000, 0, 900, true, 1000},
        {0, 5000, 1000, true, 5000},
        {0, 500, 1000, true, 1000}, // already large enough
        {0, 0, 0x50000000, true, 0x7fffffff},
        {4000, 9000, 1000, true, 4000},
    };
    for (const Case& c : cases) {
        int64_t out = 0;
        EXPECT_EQ(grow_size_policy(c.cap, &out, c.requested, c.current), c.grows)
            << c.cap << " " << c.requested << " " << c.current;
        if (c.grows) {
            EXPECT_EQ(out, c.out);
        }
    }
}

// The two pushed reals sit on the data stack. They must read back unchanged after each named block
// is carved from the data area.
TEST(NamedBlock, SameNameGivesSameBlockAndValuesSurvive) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_real(ctx, 1.5), 0);
    ASSERT_EQ(push_real(ctx, -2.25), 0);
    const std::string long_name(32, 'n');
    const std::string longer_name(40, 'q');
    for (const std::string& name : {std::string("x"), long_name, longer_name}) {
        SCOPED_TRACE(name);
        void* first = nullptr;
        void* again = nullptr;
        int32_t cap = ctx->data_cap;
        ASSERT_EQ(engine_named_block(ctx, name.c_str(), 20, &first), 0);
        // 20 bytes round up to 3 units of 8 bytes, plus 5 header units, for the names of 1, 32 and
        // 40 characters alike.
        EXPECT_EQ(ctx->data_cap, cap - 8); // 3 data units + 5 header units
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(static_cast<uint8_t*>(first)[i], 0);
        // A second request with the same name returns the first block and does not carve a new
        // one.
        ASSERT_EQ(engine_named_block(ctx, name.c_str(), 20, &again), 0);
        EXPECT_EQ(first, again);
        EXPECT_EQ(top_real(ctx, 0), -2.25);
        EXPECT_EQ(top_real(ctx, 1), 1.5);
    }
}

TEST(NamedBlock, RefusedWithoutRoom) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    void* data = nullptr;
    int32_t cap = ctx->data_cap;
    // This asks for more bytes than the free data units hold. On refusal neither the capacity nor
    // the named-unit count changes.
    EXPECT_EQ(engine_named_block(ctx, "big", (cap - 100) * 8, &data), 600);
    EXPECT_EQ(ctx->data_cap, cap);
    EXPECT_EQ(ctx->named_units, 0);
}

TEST(Offsets, RoundTripWithoutGrowthRestoresEveryPointer) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    void* data = nullptr;
    ASSERT_EQ(engine_named_block(ctx, "ext", 16, &data), 0);
    auto before = *ctx;
    engine_to_offsets(ctx);
    // A new size of 0 means no growth, so converting back must give every pointer its old value.
    // The libraries pointer stays null because nothing registered one.
    EXPECT_EQ(engine_from_offsets(ctx, 0, 3), 0);
    EXPECT_EQ(ctx->desc_base, before.desc_base);
    EXPECT_EQ(ctx->data_base, before.data_base);
    EXPECT_EQ(ctx->var_base, before.var_base);
    EXPECT_EQ(ctx->code_base, before.code_base);
    EXPECT_EQ(ctx->named_blocks, before.named_blocks);
    EXPECT_EQ(ctx->libraries, nullptr);
}

// Everything growth must keep: values, variable blocks, symbols, a named
// block, a function-table entry, code behind the table and copied records.
struct Snapshot {
    // The desc, data and code fields hold the used prefix of each area. The vars field holds the
    // first four cells, that is, the block header and its three values.
    std::vector<int32_t> desc;
    std::vector<uint64_t> data;
    std::vector<uint64_t> vars;
    std::vector<int16_t> code;
    std::vector<int16_t> table;
    int32_t sym_x, sym_long;
    std::vector<uint8_t> named;
};

// The parameter is the overflow code passed to grow, which selects the area that grows.
class Growth : public ::testing::TestWithParam<int> {
protected:
    // A library entry with copied records, carved below the data stack as
    // registration does.
    static void carve_copied_library(EngineContext* ctx) {
        // The library list and the copied records are placed at the start of the data area. The
        // data base and capacity then move past them, so the stack never overlaps them and growth
        // has to relocate the two areas together.
        auto* at = reinterpret_cast<uint8_t*>(ctx->data_base);
        int32_t lib_units = library_list_units(1);
        int32_t rec_units = copied_record_units(2);
        ctx->libraries = reinterpret_cast<LibraryEntry*>(at);
        ctx->copied_records = reinterpret_cast<BuiltinRecord*>(at + 8 * lib_units);
        std::memset(ctx->copied_records, 0, 2 * sizeof(BuiltinRecord));
        std::strcpy(ctx->copied_records[0].name, "rec0");
        // The entry points at the copied records. Growth must rewrite that pointer along with
        // copied_records.
        ctx->libraries[0] = LibraryEntry{ctx->copied_records, 1, 1, 0};
        ctx->library_count = 1;
        ctx->copied_count = 2;
        ctx->data_base += lib_units + rec_units;
        ctx->data_cap -= lib_units + rec_units;
    }

    static void fill(EngineContext* ctx, Snapshot* s) {
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(push_real(ctx, i * 1.25), 0);
        ASSERT_EQ(push_complex(ctx, 3, 4), 0);
        // A variable block in use at the start of the area.
        *varblock_header(ctx, 0) = 3 | kVarInUse;
        ctx->var_base[1] = 111;
        ctx->var_base[2] = 222;
        ctx->var_base[3] = 333;
        // The header at cell 0 covers cells 1 to 3. A free block with its header at cell 4 then
        // takes var_cells - 5 cells, which ends exactly at var_cells.
        varblock_write_free(ctx, 4, ctx->var_cells - 5);
        ASSERT_EQ(sym_intern(ctx, "x", -1, 32, &s->sym_x), 0);
        ASSERT_EQ(sym_intern(ctx, "a_rather_long_symbol_name", -1, 32, &s->sym_long), 0);
        void* data = nullptr;
        ASSERT_EQ(engine_named_block(ctx, "state", 24, &data), 0);
        std::memcpy(data, "named block contents", 21);
        // A compiled function: entry 1 points 1 unit past the code origin.
        int32_t* entry = reinterpret_cast<int32_t*>(ctx->code_base + 8);
        entry[0] = s->sym_x;
        entry[1] = 0;
        // The third word is the offset past code_origin where entry 1's code begins. Growth must
        // keep it valid even if the table in front of it gets bigger.
        entry[2] = 1;
        entry[3] = 0;
        ctx->fun_count = 2;
        for (int i = 0; i < 40; ++i)
            code_origin(ctx)[i] = int16_t(1000 + i);
        // The 40 units written past the origin are counted as used, so take copies them.
        ctx->code_used += 40;
    }

    static Snapshot take(EngineContext* ctx) {
        Snapshot s;
        s.desc.assign(ctx->desc_base, ctx->desc_base + ctx->desc_top);
        s.data.assign(ctx->data_base, ctx->data_base + ctx->data_top);
        s.vars.assign(ctx->var_base, ctx->var_base + 4);
        s.code.assign(code_origin(ctx), ctx->code_base + ctx->code_used);
        // The table is copied as raw units: 8 per entry, for every counted entry.
        s.table.assign(ctx->code_base, ctx->code_base + 8 * ctx->fun_count);
        void* data = nullptr;
        // Looking up "state" again returns the existing block rather than a new one, so taking a
        // snapshot leaves the data capacity unchanged.
        engine_named_block(ctx, "state", 24, &data);
        s.named.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 24);
        return s;
    }
};

TEST_P(Growth, KeepsEveryValueSymbolAndNamedBlock) {
    const int overflow = GetParam();
    TestEngine e(1 << 16, false);
    EngineContext* ctx = e.ctx();
    carve_copied_library(ctx);
    engine_reset(ctx);
    Snapshot s;
    fill(ctx, &s);
    Snapshot before = take(ctx);
    before.sym_x = s.sym_x;
    before.sym_long = s.sym_long;
    // This copy keeps the pre-growth capacities for the comparisons that follow the move.
    const EngineContext old = *ctx;

    ASSERT_EQ(e.grow(1 << 18, overflow), 0);
    ctx = e.ctx();
    Snapshot after = take(ctx);
    EXPECT_EQ(after.desc, before.desc);
    EXPECT_EQ(after.data, before.data);
    EXPECT_EQ(after.vars, before.vars);
    EXPECT_EQ(after.code, before.code);
    EXPECT_EQ(after.table, before.table);
    EXPECT_EQ(after.named, before.named);
    EXPECT_EQ(sym_find(ctx, "x", -1), s.sym_x);
    EXPECT_EQ(sym_find(ctx, "a_rather_long_symbol_name", -1), s.sym_long);
    const char* text = nullptr;
    int len = 0;
    ASSERT_EQ(sym_name(ctx, s.sym_long, &text, &len), 0);
    EXPECT_EQ(std::string(text, size_t(len)), "a_rather_long_symbol_name");
    ASSERT_EQ(ctx->library_count, 1);
    EXPECT_EQ(ctx->libraries[0].records, ctx->copied_records);
    EXPECT_STREQ(ctx->libraries[0].records[0].name, "rec0");

    // Only the named area grows; the others keep their capacities.
    auto grew = [&](int code) {
        return overflow == code || (code == 1 && overflow == 2) || (code == 3 && overflow == 4) ||
               overflow == 0;
    };
    EXPECT_EQ(ctx->desc_cap > old.desc_cap, grew(1));
    EXPECT_EQ(ctx->data_cap > old.data_cap, grew(3));
    EXPECT_EQ(ctx->var_cells > old.var_cells, grew(5));
    EXPECT_EQ(ctx->code_units > old.code_units, grew(6));
    if (ctx->var_cells > old.var_cells) {
        // The new cells form one free block behind the old ones.
        EXPECT_EQ(*varblock_header(ctx, old.var_cells),
                  uint32_t(ctx->var_cells - old.var_cells - 1));
    }
    if (ctx->code_units > old.code_units) {
        int32_t expect = std::max(ctx->code_units / 256, old.fun_max);
        EXPECT_EQ(ctx->fun_max, expect);
        EXPECT_EQ(ctx->code_used - ctx->fun_max * 8, old.code_used - old.fun_max * 8);
    } else {
        EXPECT_EQ(ctx->fun_max, old.fun_max);
    }
    // A push still works after the move.
    EXPECT_EQ(push_real(ctx, 9.0), 0);
    EXPECT_EQ(top_real(ctx), 9.0);
}

INSTANTIATE_TEST_SUITE_P(EveryOverflowCode, Growth, ::testing::Values(0, 1, 2, 3, 4, 5, 6));

TEST(Growth, CodeGrowthRaisesTheFunctionTableOnlyWhenLarger) {
    TestEngine e(kMinBlockBytes);
    EngineContext* ctx = e.ctx();
    // This is 9 entries for the minimum block, as computed in the first test.
    int32_t fun_max = ctx->fun_max; // 9
    code_origin(ctx)[0] = 77;
    ctx->code_used += 1;
    // About 2176 units divided by 256 gives 8. That is less than 9, so the table keeps its size. A
    // later grow to near 11000 units raises it.
    ASSERT_EQ(e.grow(kMinBlockBytes + 2048, 6), 0); // about 2176 units: 8 < 9 entries
    ctx = e.ctx();
    EXPECT_EQ(ctx->fun_max, fun_max);
    ASSERT_EQ(e.grow(kMinBlockBytes + 20000, 6), 0);
    ctx = e.ctx();
    EXPECT_EQ(ctx->fun_max, ctx->code_units / 256);
    EXPECT_GT(ctx->fun_max, fun_max);
    EXPECT_EQ(code_origin(ctx)[0], 77);
    // Entries added by the larger table must read as empty, while code behind the table still
    // holds the value 77.
    for (int i = fun_max * 8; i < ctx->fun_max * 8; ++i)
        EXPECT_EQ(ctx->code_base[i], 0) << "new table entries are empty";
}

// The named block and the pushed value make any partial move visible. After each refused size,
// both pointers, both capacities and the top value must match the snapshot.
TEST(Growth, TooSmallOrShrinkingSizeIsRefusedWithoutMoving) {
    TestEngine e(1 << 16);
    EngineContext* ctx = e.ctx();
    void* data = nullptr;
    ASSERT_EQ(engine_named_block(ctx, "x", 4000, &data), 0);
    ASSERT_EQ(push_real(ctx, 42.0), 0);
    const EngineContext old = *ctx;
    struct Case {
        size_t n;
        int overflow;
    };
    // Sizes below the current block, one below the context, and the default
    // path where the fixed part takes more than the proportional split.
    for (Case c : {Case{kContextBytes, 3}, Case{100, 5}, Case{(1 << 16) - 4096, 6},
                   Case{(1 << 16) + 64, 0}}) {
        // A refused conversion restores pointers, so each attempt must convert to offsets again
        // before calling from_offsets.
        engine_to_offsets(ctx);
        EXPECT_NE(engine_from_offsets(ctx, c.n, c.overflow), 0) << c.n;
        EXPECT_EQ(ctx->data_base, old.data_base);
        EXPECT_EQ(ctx->code_base, old.code_base);
        EXPECT_EQ(ctx->data_cap, old.data_cap);
        EXPECT_EQ(ctx->code_units, old.code_units);
        EXPECT_EQ(top_real(ctx), 42.0);
    }
}

} // namespace
