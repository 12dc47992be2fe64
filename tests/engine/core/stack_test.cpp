// The two stacks: the room rules of every push, rearranging operations
// against a simple model, records and typed blocks.
#include <cmath>
#include <random>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace {

// The two tops, compared as a whole to show that a failed push left both stacks as they were.
struct Tops {
    int32_t desc, data;
    bool operator==(const Tops&) const = default;
};
Tops tops(EngineContext* ctx) {
    return {ctx->desc_top, ctx->data_top};
}

// Leaves exactly `words` free descriptor words and `units` free data units.
void leave_free(EngineContext* ctx, int32_t words, int32_t units) {
    // The tops are set directly, and nothing below them is a valid value except the descriptor
    // written next.
    ctx->desc_top = ctx->desc_cap - words;
    ctx->data_top = ctx->data_cap - units;
    // The top value is a real scalar, for the operations that copy it.
    int32_t* d = ctx->desc_base + ctx->desc_top - 3;
    d[0] = 0, d[1] = 1, d[2] = 1;
}

using PushFn = int (*)(EngineContext*);

// A push needs units data units and three descriptor words. It also keeps one spare word and one
// spare unit, unless its flags let it use up the last one.
struct RoomCase {
    const char* name;
    PushFn push;
    int32_t units;      // payload units the push takes
    bool may_fill_desc; // may use the last descriptor word
    bool may_fill_data; // may use the last data unit
};

// Units are 8 bytes: a 17-byte push_block rounds up to 3 units and push_matrix 2x3 takes 6.
// push_complex asks for 2 units even when the imaginary part is zero and the value comes out real.
const RoomCase kRoomCases[] = {
    {"push_real", [](EngineContext* c) { return push_real(c, 1); }, 1, false, false},
    {"push_empty", push_empty, 0, false, false},
    {"push_null", push_null, 0, false, false},
    {"push_null_value", push_null_value, 0, true, true},
    {"push_marker64", [](EngineContext* c) { return push_marker64(c, 7); }, 0, false, false},
    {"push_named_arg_marker", [](EngineContext* c) { return push_named_arg_marker(c, -3); }, 0,
     false, false},
    {"push_bool", [](EngineContext* c) { return push_bool(c, true); }, 3, false, false},
    {"push_complex", [](EngineContext* c) { return push_complex(c, 1, 2); }, 2, false, false},
    {"push_complex real", [](EngineContext* c) { return push_complex(c, 2, 0); }, 2, false, false},
    {"push_matrix 2x3", [](EngineContext* c) { return push_matrix(c, 2, 3, nullptr, nullptr); }, 6,
     false, true},
    {"push_block 17 bytes", [](EngineContext* c) { return push_block(c, 17, 5, nullptr); }, 3,
     false, false},
    {"stack_dup", [](EngineContext* c) { return stack_dup(c, 0, 1); }, 1, true, true},
};

// With room for exactly the push (plus the spare it keeps), the push succeeds;
// with one word or unit less it fails with 1 or 3 and changes nothing.
TEST(StackRoom, EveryPushRule) {
    for (const RoomCase& c : kRoomCases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        // For push_real: 4 words (3 plus the spare) and 1 + 1 = 2 units. For push_null_value,
        // which may fill both stacks: 3 words and 0 units.
        int32_t words = c.may_fill_desc ? 3 : 4;
        int32_t units = c.units + (c.may_fill_data ? 0 : 1);
        // A push with no payload that keeps a spare still needs one free unit.
        if (c.units == 0 && !c.may_fill_data) units = 1;

        leave_free(ctx, words, units);
        EXPECT_EQ(c.push(ctx), 0);

        // One word short but ten units to spare, so only the descriptor check can fail. It gives
        // 1, and neither top moves.
        leave_free(ctx, words - 1, units + 10);
        Tops before = tops(ctx);
        EXPECT_EQ(c.push(ctx), 1);
        EXPECT_EQ(tops(ctx), before);

        // Pushes without a payload get no data case; for push_null_value, units - 1 would be
        // negative.
        if (c.units > 0) {
            // Ten words to spare but one unit short, so only the data check can fail, giving 3.
            leave_free(ctx, words + 10, units - 1);
            before = tops(ctx);
            EXPECT_EQ(c.push(ctx), 3);
            EXPECT_EQ(tops(ctx), before);
        }
    }
}

// The room check a builtin makes before its pushes asks for what the pushes
// themselves need: with the room it accepts, as many real scalars push; one
// descriptor word or data unit less gives 1 or 3, the latter with the one
// missing unit noted for the host's growth.
TEST(StackRoom, CheckBeforePushes) {
    struct Case {
        int32_t words, units; // free
        int pushes;           // real scalars, a unit each
        int expected;
        int64_t grow_bytes;
    };
    // Four real scalars need 3 * 4 = 12 words and 4 units, plus the spare of each: 13 and 5. One
    // word less gives ST_STACK_OVERFLOW with nothing to grow. Each missing unit adds 8 bytes to
    // grow_bytes: 4 free units miss 1 (8 bytes) and 2 free units miss 3 (24 bytes). Zero pushes
    // still need the spare word and the spare unit.
    const Case cases[] = {
        {3 * 4 + 1, 4 + 1, 4, 0, 0},
        {3 * 4, 4 + 1, 4, ST_STACK_OVERFLOW, 0},
        {3 * 4 + 1, 4, 4, ST_DATA_OVERFLOW, 8},
        {3 * 4 + 1, 2, 4, ST_DATA_OVERFLOW, 24},
        {1, 1, 0, 0, 0},
        {0, 1, 0, ST_STACK_OVERFLOW, 0},
        {1, 0, 0, ST_DATA_OVERFLOW, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.words << " words, " << c.units << " units free");
        TestEngine e;
        ASSERT_EQ(e.status(), 0);
        EngineContext* ctx = e.ctx();
        leave_free(ctx, c.words, c.units);
        // Cleared so that the expected value shows only what this check set.
        ctx->grow_bytes = 0;
        const Tops before = tops(ctx);
        EXPECT_EQ(stack_check_room(ctx, c.pushes, c.pushes), c.expected);
        EXPECT_EQ(ctx->grow_bytes, c.grow_bytes);
        EXPECT_EQ(tops(ctx), before);
        // Only after a passing check: every push it allowed must then succeed.
        if (c.expected != 0) continue;
        for (int k = 0; k < c.pushes; ++k)
            EXPECT_EQ(push_real(ctx, k), 0);
    }
    TestEngine e;
    // A negative count of either kind gives ST_TOO_LARGE.
    EXPECT_EQ(stack_check_room(e.ctx(), -1, 0), ST_TOO_LARGE);
    EXPECT_EQ(stack_check_room(e.ctx(), 0, -1), ST_TOO_LARGE);
}

TEST(StackPush, EmptyMatricesAreZeroByZero) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    double* re = nullptr;
    // A non-null start value, so the test sees push_matrix set im to nullptr for an empty matrix.
    double* im = reinterpret_cast<double*>(1);
    ASSERT_EQ(push_matrix(ctx, 0, 5, &re, &im), 0);
    EXPECT_EQ(im, nullptr);
    ASSERT_EQ(push_zeros(ctx, true, 3, 0), 0);
    // Whatever dimensions were given, both empty values end with flags, size and kind all 0.
    for (int p = 0; p < 2; ++p) {
        ValueDescriptor* d = value_descriptor(ctx, p);
        EXPECT_EQ(d->flags, 0u);
        EXPECT_EQ(d->size, 0);
        EXPECT_EQ(d->kind, 0);
    }
}

TEST(StackPush, ComplexWithZeroImaginaryIsReal) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_complex(ctx, 2, 0), 0);
    EXPECT_EQ(value_descriptor(ctx, 0)->flags, 0u);
    EXPECT_EQ(value_descriptor(ctx, 0)->size, 1);
    EXPECT_EQ(top_real(ctx), 2.0);
    ASSERT_EQ(push_nan(ctx), 0);
    uint64_t bits;
    // Read as raw bits, so the test pins the exact NaN that push_nan stores, which a comparison of
    // doubles could not do.
    std::memcpy(&bits, value_payload(ctx, 0), 8);
    EXPECT_EQ(bits, 0xfff8000000000000ull);
}

TEST(StackPush, ImpossibleSizesGive110AndChangeNothing) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    Tops before = tops(ctx);
    void* data = nullptr;
    // -1 bytes and 2^40 bytes both lie outside the format and give 110.
    EXPECT_EQ(push_block(ctx, -1, 5, &data), 110);
    EXPECT_EQ(push_block(ctx, int64_t(1) << 40, 5, &data), 110);
    EXPECT_EQ(push_block(ctx, 0x7ffffff9, 5, &data), 3); // fits the format, not the stack
    // 65536 * 65536 = 2^32 elements, more than a 32-bit count holds, so the result is 110.
    EXPECT_EQ(push_matrix(ctx, 65536, 65536, nullptr, nullptr), 110);
    double* im = nullptr;
    // 46341 * 23171 = 1,073,767,311 fits in int32. Doubled for the imaginary part it is
    // 2,147,534,622, past INT32_MAX (2,147,483,647).
    EXPECT_EQ(push_matrix(ctx, 46341, 23171, nullptr, &im), 110); // count fits, x2 does not
    // None of the failures moved a top.
    EXPECT_EQ(tops(ctx), before);
}

TEST(StackBlock, RepushKeepsBytesAndClearsOnlyPadding) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    void* data = nullptr;
    ASSERT_EQ(push_block(ctx, 24, 6, &data), 0);
    std::memset(data, 0xCC, 24);
    // Keep 0, remove 1: this drops the 24-byte block. The repush lands on the same data, whose
    // bytes are not cleared.
    ASSERT_EQ(stack_drop_below(ctx, 0, 1), 0);
    ASSERT_EQ(push_block(ctx, 13, 6, &data), 0);
    auto* b = static_cast<uint8_t*>(data);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(b[i], 0xCC);
    // 13 bytes round up to 16, two units, and only the three padding bytes are zeroed.
    for (int i = 13; i < 16; ++i)
        EXPECT_EQ(b[i], 0);
    int64_t bytes = 0;
    int32_t kind = 0;
    ASSERT_EQ(arg_get_block(ctx, &bytes, 0, &kind, nullptr), 0);
    // The size read back is the rounded 16, not the 13 asked for.
    EXPECT_EQ(bytes, 16);
    EXPECT_EQ(kind, 6);
    ASSERT_EQ(push_real(ctx, 1), 0);
    // With a real scalar on top, reading position 0 as a block gives 46 instead of 0.
    EXPECT_EQ(arg_get_block(ctx, &bytes, 0, &kind, nullptr), 46);
}

TEST(StackRecord, RoundTripKeepsFlagsAndClassKind) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    double *re, *im;
    ASSERT_EQ(push_matrix(ctx, 1, 2, &re, &im), 0);
    re[0] = 1, re[1] = 2, im[0] = -1, im[1] = -2;
    void* data = nullptr;
    // A complex 1x2 matrix lies below a 12-byte block with a class kind. Each is written to a
    // record and pushed back as a copy.
    ASSERT_EQ(push_block(ctx, 12, 9 + 128 * 2 + 5, &data), 0);
    std::memcpy(data, "object bytes", 12);
    for (int p = 0; p < 2; ++p) {
        int32_t units = 0;
        ASSERT_EQ(value_record_size(ctx, p, &units), 0);
        // The record size is counted in 8-byte units, as the uint64_t vector holds it.
        std::vector<uint64_t> record(static_cast<size_t>(units));
        ASSERT_EQ(value_to_record(ctx, p, record.data()), 0);
        ASSERT_EQ(push_value_record(ctx, record.data()), 0);
        // The copy is now on top, so the original has moved down to p + 1.
        const ValueDescriptor orig = *value_descriptor(ctx, p + 1);
        const ValueDescriptor copy = *value_descriptor(ctx, 0);
        EXPECT_EQ(copy.flags, orig.flags);
        EXPECT_EQ(copy.size, orig.size);
        EXPECT_EQ(copy.kind, orig.kind);
        EXPECT_EQ(
            std::memcmp(value_payload(ctx, 0), value_payload(ctx, p + 1), size_t(orig.size) * 8),
            0);
        // Dropping the copy restores the positions for the next p.
        ASSERT_EQ(stack_drop_below(ctx, 0, 1), 0);
    }
}

TEST(StackScratch, FreeSpaceAndReservedTop) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    int64_t bytes = 0;
    void* start = nullptr;
    ASSERT_EQ(data_free_space(ctx, &bytes, &start), 0);
    // The free space is reported in bytes, 8 per free unit, starting at data_top.
    EXPECT_EQ(bytes, int64_t(ctx->data_cap - ctx->data_top) * 8);
    EXPECT_EQ(start, ctx->data_base + ctx->data_top);
    void* at = nullptr;
    ASSERT_EQ(data_reserve_top(ctx, 4, &at), 0);
    // The reservation is taken at the very top of the data area, data_cap - 4, not at data_top.
    EXPECT_EQ(at, ctx->data_base + ctx->data_cap - 4);
    // Asking for one unit more than is free gives 3.
    EXPECT_EQ(data_reserve_top(ctx, ctx->data_cap - ctx->data_top + 1, &at), 3);
}

// A value as the model sees it: its descriptor and payload.
struct ModelValue {
    // A null push is modelled with flags VALUE_NONE and kind 0, a block with VALUE_TYPED and kind
    // 5. The payload holds the units.
    uint32_t flags;
    int32_t kind;
    std::vector<uint64_t> payload;
    bool operator==(const ModelValue&) const = default;
};

std::vector<ModelValue> read_stack(EngineContext* ctx, int count) {
    std::vector<ModelValue> out;
    // Reads from the deepest value (position count - 1) up to the top, matching the model vector,
    // whose back is the top.
    for (int p = count - 1; p >= 0; --p) {
        const ValueDescriptor* d = value_descriptor(ctx, p);
        uint64_t* pl = value_payload(ctx, p);
        out.push_back({d->flags, d->kind, std::vector<uint64_t>(pl, pl + d->size)});
    }
    return out;
}

// Random sequences of pushes and rearrangements agree with a vector model.
TEST(StackModel, RandomSequencesAgreeWithModel) {
    // A fixed seed, so a failing round and step repeat on every run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        TestEngine e(1 << 16, false);
        EngineContext* ctx = e.ctx();
        std::vector<ModelValue> model;
        uint64_t next = 1;
        for (int step = 0; step < 200; ++step) {
            int n = int(model.size());
            // Ops 0 and 1 push, as does any op when fewer than two values exist. Op 2 rolls, 3
            // reverses, 4 moves the top under, and 5 duplicates while there are fewer than 40
            // values. Everything else drops.
            int op = int(rng() % 7);
            if (op <= 1 || n < 2) {
                // Push a value of 0 to 5 units with recognisable contents.
                int32_t units = int32_t(rng() % 6);
                void* data = nullptr;
                // Each unit gets the next counter value, so no two units in a round are equal and
                // any misplaced unit shows up.
                int st = units == 0 ? push_null(ctx) : push_block(ctx, units * 8, 5, &data);
                ASSERT_EQ(st, 0);
                ModelValue v{units == 0 ? uint32_t(VALUE_NONE) : uint32_t(VALUE_TYPED),
                             units == 0 ? 0 : 5,
                             {}};
                for (int32_t u = 0; u < units; ++u) {
                    static_cast<uint64_t*>(data)[u] = next;
                    v.payload.push_back(next++);
                }
                model.push_back(v);
            } else if (op == 2) {
                int m = 1 + int(rng() % n);
                int k = int(rng() % (m + 1));
                // stack_roll(m, k) rotates the top m values left by k, read from deepest to top: 1
                // 2 3 rolled (3, 1) gives 2 3 1. A k of 0 or m leaves them as they are.
                ASSERT_EQ(stack_roll(ctx, m, k), 0);
                if (k >= 1 && k < m) std::rotate(model.end() - m, model.end() - m + k, model.end());
            } else if (op == 3) {
                int m = 1 + int(rng() % n);
                ASSERT_EQ(stack_reverse(ctx, m), 0);
                std::reverse(model.end() - m, model.end());
            } else if (op == 4) {
                int m = 1 + int(rng() % n);
                // The top value goes under the next m - 1 values: 1 2 3 with m 3 gives 3 1 2. An m
                // of 1 changes nothing.
                ASSERT_EQ(stack_move_top_under(ctx, m), 0);
                if (m >= 2) std::rotate(model.end() - m, model.end() - 1, model.end());
            } else if (op == 5 && n < 40) {
                int depth = int(rng() % n);
                int m = 1 + int(rng() % (n - depth));
                // Copies m values onto the top, the topmost of them lying depth below the top: 1 2
                // 3 with depth 1 and m 2 gives 1 2 3 1 2.
                ASSERT_EQ(stack_dup(ctx, depth, m), 0);
                std::vector<ModelValue> copy(model.end() - depth - m, model.end() - depth);
                model.insert(model.end(), copy.begin(), copy.end());
            } else {
                int keep = int(rng() % (n + 1));
                int remove = int(rng() % (n - keep + 1));
                // Keeps the top keep values and removes the remove values beneath them.
                ASSERT_EQ(stack_drop_below(ctx, keep, remove), 0);
                model.erase(model.end() - keep - remove, model.end() - keep);
            }
            // Also checks that every value takes exactly three descriptor words.
            ASSERT_EQ(ctx->desc_top, 3 * int32_t(model.size()));
            ASSERT_EQ(read_stack(ctx, int(model.size())), model)
                << "round " << round << " step " << step << " op " << op;
        }
    }
}

TEST(StackModel, DocumentedRollsAndDuplicates) {
    TestEngine e(1 << 16, false);
    EngineContext* ctx = e.ctx();
    auto push3 = [&] {
        // Resets both tops, dropping whatever the previous check left.
        ctx->desc_top = ctx->data_top = 0;
        for (double x : {1.0, 2.0, 3.0}) // a, b, c with c on top
            ASSERT_EQ(push_real(ctx, x), 0);
    };
    auto order = [&] {
        std::vector<double> v;
        for (int p = int(ctx->desc_top / 3) - 1; p >= 0; --p)
            v.push_back(top_real(ctx, p));
        return v;
    };
    push3();
    stack_roll(ctx, 3, 1);
    EXPECT_EQ(order(), (std::vector<double>{2, 3, 1}));
    push3();
    stack_roll(ctx, 3, 2);
    EXPECT_EQ(order(), (std::vector<double>{3, 1, 2}));
    push3();
    stack_move_top_under(ctx, 3);
    EXPECT_EQ(order(), (std::vector<double>{3, 1, 2}));
    push3();
    stack_dup(ctx, 1, 2);
    EXPECT_EQ(order(), (std::vector<double>{1, 2, 3, 1, 2}));
}

} // namespace
