// The quaternion class from C++: the block layout, the class id, the dump
// hook's bounds, refusals for room that leave the operands for the retry,
// and a quaternion variable in a saved image.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/corefun/dump.h"
#include "numlib/quaternion/quaternion.h"
#include "tests/engine/core/image_writer.h"
#include "tests/engine/engine_fixture.h"

namespace {

// The class id of class 1 of the main table, the third library counted
// from the newest (the file back-end, the hook table, the main table).
constexpr int32_t kQuaternionClass = 9 + 128 * 2 + 1;

// Each test starts a fresh host kit, resets the engine, registers the libraries and makes the
// quaternion class current before any builtin below is called.
class Quaternion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kit_.start(1 << 18), 0);
        engine_reset(kit_.ctx());
        ASSERT_EQ(kit_.register_libraries(nullptr, 0), 0);
        kit_.ctx()->current_class = kQuaternionClass;
    }
    EngineContext* ctx() const { return kit_.ctx(); }

    // Pushes a 1-by-n quaternion array with components (k, k + 0.5, -k, 2k).
    void push_row(int32_t n) {
        QuaternionView q;
        const int32_t dims[2] = {1, n};
        ASSERT_EQ(quaternion_alloc(ctx(), 2, dims, &q), 0);
        for (int32_t k = 0; k < n; ++k) {
            q.w[k] = k;
            q.x[k] = k + 0.5;
            q.y[k] = -k;
            q.z[k] = 2 * k;
        }
    }
    void push_doubles(std::vector<double> v) {
        double* re;
        ASSERT_EQ(push_matrix(ctx(), 1, int32_t(v.size()), &re, nullptr), 0);
        std::memcpy(re, v.data(), v.size() * 8);
    }
    // Pushes the operands with a filler under them that leaves about
    // `units` units of the data stack free above them.
    template <class Push> void push_leaving(int values, int64_t units, Push push) {
        const int32_t top = ctx()->data_top;
        push();
        const int64_t used = ctx()->data_top - top;
        stack_drop_below(ctx(), 0, values);
        double* re;
        const int64_t fill = ctx()->data_cap - top - used - units - 2;
        ASSERT_EQ(push_matrix(ctx(), 1, int32_t(fill), &re, nullptr), 0);
        push();
        ASSERT_LE(ctx()->data_cap - ctx()->data_top, units + 2);
    }
    // Captures the payload of the top values values up to the data top, at 8 bytes per unit, plus
    // the whole descriptor stack, at 4 bytes per word. One string comparison then catches a change
    // to either stack.
    std::string top_bytes(int values) {
        const uint64_t* from = value_payload(ctx(), values - 1);
        return std::string(reinterpret_cast<const char*>(from),
                           size_t(ctx()->data_base + ctx()->data_top - from) * 8) +
               std::string(reinterpret_cast<const char*>(ctx()->desc_base),
                           size_t(ctx()->desc_top) * 4);
    }

    PatternBlocks memory_;
    HostKit kit_{memory_};
};

// The header is in 32-bit words: stored dimension count, element count, header size h in 8-byte
// units, the dimensions, then zero padding up to 2h words. Trailing singleton extents past the
// second are dropped, so {2, 3, 1, 1} stores 2. For {2, 3, 4, 5}: n = 120, and 3 + 4 = 7 words pad
// to 8, so h = 4 and size is 4 + 480.
TEST_F(Quaternion, BlockLayout) {
    struct Case {
        std::vector<int32_t> dims;
        int ndims; // stored
        int h;
    };
    const Case cases[] = {
        {{2, 3}, 2, 3},          {{2, 3, 4}, 3, 3},    {{2, 3, 4, 5}, 4, 4},
        {{1, 2, 1, 2, 3}, 5, 4}, {{2, 3, 1, 1}, 2, 3}, {{2, 3, 4, 1}, 3, 3},
    };
    for (const Case& c : cases) {
        QuaternionView q;
        ASSERT_EQ(quaternion_alloc(ctx(), int(c.dims.size()), c.dims.data(), &q), 0);
        int64_t n = 1;
        for (int32_t d : c.dims)
            n *= d;
        const auto* p = reinterpret_cast<const int32_t*>(value_payload(ctx(), 0));
        EXPECT_EQ(p[0], c.ndims);
        EXPECT_EQ(p[1], n);
        EXPECT_EQ(p[2], c.h);
        for (int k = 0; k < c.ndims; ++k)
            EXPECT_EQ(p[3 + k], c.dims[size_t(k)]);
        for (int k = 3 + c.ndims; k < 2 * c.h; ++k)
            EXPECT_EQ(p[k], 0) << "padding word " << k;
        EXPECT_EQ(value_descriptor(ctx(), 0)->size, c.h + 4 * n);
        EXPECT_EQ(value_descriptor(ctx(), 0)->kind, kQuaternionClass);
        EXPECT_EQ(reinterpret_cast<const uint64_t*>(q.w), value_payload(ctx(), 0) + c.h);
        EXPECT_EQ(q.z, q.w + 3 * n);
        QuaternionView back;
        ASSERT_EQ(quaternion_get(ctx(), 0, &back), 0);
        EXPECT_EQ(back.ndims, c.ndims);
        pop_top(ctx());
    }
    // h is the header's 3 + ndims words rounded up to whole 8-byte units: 5 and 6 words give 3,
    // while 7 and 8 give 4.
    static_assert(quaternion_header_units(2) == 3 && quaternion_header_units(3) == 3 &&
                  quaternion_header_units(4) == 4 && quaternion_header_units(5) == 4);
}

// With no class current, the constructor is found by name and called through its opcode,
// kFirstBuiltinOpcode plus its index. It must still yield a value of the quaternion class whose
// class name reads back as quaternion.
TEST_F(Quaternion, ClassFunctionsMakeValuesOfClassOne) {
    int32_t k = -1;
    const BuiltinRecord* rec = find_library_record(ctx(), "quaternion", nullptr, 0, &k);
    ASSERT_NE(rec, nullptr);
    ctx()->current_class = 0;
    ASSERT_EQ(call_builtin_by_number(ctx(), kFirstBuiltinOpcode + k, 0, 1), 0);
    EXPECT_EQ(value_descriptor(ctx(), 0)->kind, kQuaternionClass);
    char name[33];
    EXPECT_STREQ(class_name_of_kind(ctx(), kQuaternionClass, name), "quaternion");
}

// The 64-unit buffer holds the whole round-trip text. For the short buffer, the 0xab fill marks
// every byte the refused dump touches, and the partial output that stays is read back as narrow
// characters.
TEST_F(Quaternion, DumpStaysInsideItsBuffer) {
    push_row(1);
    QuaternionView q;
    ASSERT_EQ(quaternion_get(ctx(), 0, &q), 0);
    q.w[0] = 1.0 / 3;
    uint16_t buffer[64];
    int32_t at = 0;
    ASSERT_EQ(dump_value_at(ctx(), 0, 64, &at, buffer, -1, nullptr, 0, false, kDumpRoundTrip), 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer), size_t(at)),
              u"quaternion(0.3333333333333333,0.5,0,0)");
    // 10 units: the hook gets 20 bytes and writes at most 19 of them.
    std::memset(buffer, 0xab, sizeof buffer);
    at = 0;
    EXPECT_EQ(dump_value_at(ctx(), 0, 10, &at, buffer, -1, nullptr, 0, false, kDumpRoundTrip),
              ST_DATA_OVERFLOW);
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
    for (size_t k = 19; k < sizeof buffer; ++k)
        ASSERT_EQ(bytes[k], 0xab) << "byte " << k;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 11), "quaternion(");
}

// Each operation refused for room leaves its operands byte-identical; after
// growth the same call gives the result.
TEST_F(Quaternion, RefusalForRoomLeavesTheOperands) {
    struct Case {
        const char* what;
        int nargin;
        int free_units;
    };
    // free_units is the room left above each case's operands, small enough that the first call is
    // refused.
    const Case cases[] = {{"[1 2 3] - q", 2, 12}, {"q == [1 2 3]", 2, 1}, {"abs(q)", 1, 990}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t desc = ctx()->desc_top;
        push_leaving(c.nargin, c.free_units, [&] {
            // The first character of what picks the operands: '[' pushes doubles and then a
            // one-element quaternion, 'q' pushes a three-element quaternion and then doubles, and
            // anything else pushes a 1000-element row.
            if (c.what[0] == '[') {
                push_doubles({1, 2, 3});
                push_row(1);
            } else if (c.what[0] == 'q') {
                push_row(3);
                push_doubles({0, 1, 2});
            } else {
                push_row(1000);
            }
        });
        const std::string before = top_bytes(c.nargin);
        auto run = [&] {
            // The class is made current before each attempt, so the retry runs under the same
            // setting as the refused call.
            ctx()->current_class = kQuaternionClass;
            if (c.what[0] == '[') return builtin_quaternion_minus(ctx(), 2, 1, 0);
            if (c.what[0] == 'q') return builtin_quaternion_compare(ctx(), 2, 1, 'e');
            return builtin_quaternion_norms(ctx(), 1, 1, 'a');
        };
        EXPECT_EQ(run(), ST_DATA_OVERFLOW);
        EXPECT_EQ(top_bytes(c.nargin), before);
        // Growth is handed the refusal's status; the same call must then succeed on the untouched
        // operands.
        ASSERT_EQ(kit_.grow_to(kit_.size() + (1 << 16), ST_DATA_OVERFLOW), 0);
        ASSERT_EQ(run(), 0);
        // [1 2 3] minus the quaternion (0, 0.5, 0, 0) gives w = k + 1, x = -0.5 and zero y and z.
        if (c.what[0] == '[') {
            QuaternionView r;
            ASSERT_EQ(quaternion_get(ctx(), 0, &r), 0);
            ASSERT_EQ(r.n, 3);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(r.w[k], k + 1);
                EXPECT_EQ(r.x[k], -0.5);
                EXPECT_EQ(r.y[k], 0);
                EXPECT_EQ(r.z[k], 0);
            }
        } else if (c.what[0] == 'q') {
            ASSERT_TRUE(value_is_logical(ctx(), 0));
            ArrayView v;
            ASSERT_TRUE(array_view(ctx(), 0, &v));
            ASSERT_EQ(v.count, 3);
            // (k, k + 0.5, -k, 2k) is never the double k.
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(v.data[k], 0);
        } else {
            int32_t rows, cols;
            double* re;
            ASSERT_EQ(arg_get_matrix(ctx(), 0, &rows, &cols, &re, nullptr), 0);
            ASSERT_EQ(cols, 1000);
            // Element 2 is (2, 2.5, -2, 4), so its norm is the square root of 4 + 6.25 + 4 + 16.
            EXPECT_EQ(re[2], std::sqrt(4 + 2.5 * 2.5 + 4 + 16));
        }
        // Drops the result and the filler.
        stack_drop_below(ctx(), 0, (ctx()->desc_top - desc) / 3);
    }
}

// The array methods work on copies above their inputs: a refusal for room
// leaves the inputs as they were, and after growth the same call succeeds.
TEST_F(Quaternion, ArrayMethodsShortOfRoomLeaveTheirInputs) {
    struct Case {
        const char* what;
        int nargin;
        int64_t elements;
    };
    // repmat of the one-element row to 300 by 300 gives 90000 copies of (0, 0.5, 0, 0). [q, q] of
    // two 1000-element rows gives 2000 elements, the last being k = 999 with x = 999.5 and z =
    // 1998.
    const Case cases[] = {{"repmat(q, 300, 300)", 3, 90000}, {"[q, q]", 2, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t desc = ctx()->desc_top;
        const bool rep = c.what[0] == 'r';
        push_leaving(c.nargin, 2000, [&] {
            push_row(rep ? 1 : 1000);
            if (rep) {
                push_doubles({300});
                push_doubles({300});
            } else {
                push_row(1000);
            }
        });
        const std::string before = top_bytes(c.nargin);
        auto run = [&] {
            ctx()->current_class = kQuaternionClass;
            return rep ? builtin_quaternion_reshape(ctx(), 3, 1, 'R')
                       : builtin_quaternion_concat(ctx(), 2, 1, 'h');
        };
        EXPECT_EQ(run(), ST_DATA_OVERFLOW);
        EXPECT_EQ(top_bytes(c.nargin), before);
        // This larger growth step makes room for the 90000-element result.
        ASSERT_EQ(kit_.grow_to(kit_.size() + (16 << 20), ST_DATA_OVERFLOW), 0);
        ASSERT_EQ(run(), 0);
        QuaternionView r;
        ASSERT_EQ(quaternion_get(ctx(), 0, &r), 0);
        ASSERT_EQ(r.n, c.elements);
        EXPECT_EQ(r.x[r.n - 1], rep ? 0.5 : 999.5);
        EXPECT_EQ(r.z[r.n - 1], rep ? 0 : 1998);
        stack_drop_below(ctx(), 0, (ctx()->desc_top - desc) / 3);
    }
}

// A core body's refusal in the middle of the parts leaves the stacks as the
// call found them.
TEST_F(Quaternion, AFailingCoreBodyLeavesTheStacksBalanced) {
    // Twelve elements cannot take the shape 5 by 7, which holds 35, so the call fails with
    // ST_BAD_SIZE. Both stack tops and the bytes of the three inputs must then match what they
    // were before.
    push_row(12);
    push_doubles({5});
    push_doubles({7});
    const int32_t desc = ctx()->desc_top, data = ctx()->data_top;
    const std::string before = top_bytes(3);
    EXPECT_EQ(builtin_quaternion_reshape(ctx(), 3, 1, 'r'), ST_BAD_SIZE);
    EXPECT_EQ(ctx()->desc_top, desc);
    EXPECT_EQ(ctx()->data_top, data);
    EXPECT_EQ(top_bytes(3), before);
}

// Sizes of arrays that the language cannot make (any zero extent gives []).
TEST_F(Quaternion, SizesOfEmptyArraysAndEndBounds) {
    auto push_empty_of = [&](int32_t rows, int32_t cols) {
        QuaternionView q;
        const int32_t dims[2] = {rows, cols};
        ASSERT_EQ(quaternion_alloc(ctx(), 2, dims, &q), 0);
    };
    // On a 0-by-5 array the 'l' count is expected to give 5, the larger extent, rather than 0.
    push_empty_of(0, 5);
    ASSERT_EQ(builtin_quaternion_counts(ctx(), 1, 1, 'l'), 0);
    EXPECT_EQ(top_real(ctx()), 5);
    pop_top(ctx());
    push_empty_of(0, 3);
    push_doubles({3});
    ASSERT_EQ(builtin_quaternion_size(ctx(), 2, 1, 0), 0);
    EXPECT_EQ(top_real(ctx()), 0);
    pop_top(ctx());
    // end(q, 2, 2) of a 2-by-3-by-4 array: dimension 2 alone.
    QuaternionView q;
    const int32_t dims[3] = {2, 3, 4};
    ASSERT_EQ(quaternion_alloc(ctx(), 3, dims, &q), 0);
    push_doubles({2});
    push_doubles({2});
    ASSERT_EQ(builtin_quaternion_bounds(ctx(), 3, 1, 'e'), 0);
    EXPECT_EQ(top_real(ctx()), 3);
    pop_top(ctx());
}

// Uses two separate kits. The first creates q by running text; its image is encoded and loaded
// into the second, which must see q as a quaternion with the same four components stacked along
// dimension 3.
TEST(QuaternionImage, AVariableRestoresWithItsClass) {
    PatternBlocks memory_a, memory_b;
    HostKit a(memory_a), b(memory_b);
    for (HostKit* k : {&a, &b}) {
        ASSERT_EQ(k->start(1 << 18), 0);
        engine_reset(k->ctx());
        ASSERT_EQ(k->register_libraries(nullptr, 0), 0);
    }
    const std::string set = "q = quaternion([1 2], [3 4], [5 6], [7 8]);";
    ASSERT_EQ(a.run_text(set.data(), set.size()), 0);
    const std::string image = encode_image(image_of(a.ctx()));
    int st;
    // Each status that asks for growth doubles the second kit's size and is passed on to grow_to.
    // The load is retried until it gives a final status, which must be 0.
    while (status_asks_growth(st = load_image(b.ctx(), image)))
        ASSERT_EQ(b.grow_to(b.size() * 2, st), 0);
    ASSERT_EQ(st, 0);
    const std::string check = "assert(isa(q, 'quaternion') && isequal(double(q), "
                              "cat(3, [1 2], [3 4], [5 6], [7 8])));";
    EXPECT_EQ(b.run_text(check.data(), check.size()), 0);
}

} // namespace
