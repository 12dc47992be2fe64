// Loops and case tests on hand-assembled code: range loops give exactly the
// elements colon gives (counts, values and classes, integer limits, zero
// and NaN steps, ranges near 2^53 and 2^24), long loops fold their count
// forward or stop with 110, loops over matrices, lists, cells, structs and
// N-d arrays, the case table and discardcount.
#include <cmath>
#include <vector>

#include "engine/core/loops.h"
#include "engine/corefun/ranges.h"
#include "tests/engine/core/code_runner.h"

namespace {

using Values = std::vector<long double>;

// give; makevec n; for: getcount/getfor exit; setvar x; seen(x); jump for;
// exit: pop the loop's value.
Asm loop_code(int opcode, int values) {
    Asm a;
    a.builtin(GIVE, 0, values);
    // Only range loops need MAKEVEC to turn the given bounds into a range state; OP_GETFOR walks
    // the given value itself.
    if (opcode == OP_GETCOUNT) a.op(OP_MAKEVEC, {values});
    // The loop opcode jumps to exit when the passes are spent; otherwise the pass's element is on
    // top for SETVAR.
    a.label("for").jump(opcode, "exit");
    // SEEN records each pass's element in g_seen, the list the tests compare against.
    a.op(OP_SETVAR, {0}).op(OP_GETVAR, {0}).builtin(SEEN, 1, 0).jump(OP_JUMP, "for");
    a.label("exit").op(OP_POP).op(OP_RET);
    return a;
}

// Runs hand-assembled code and, for comparison, computes what colon gives over the same bounds.
class Loops : public CodeRunner {
protected:
    // The elements of colon over the same bounds, each as the scalar a loop
    // pass gives.
    std::vector<Snap> colon_elements(const std::vector<Push>& bounds) {
        // The bounds are pushed in order, then colon combines them into one row value.
        for (const Push& b : bounds)
            EXPECT_EQ(b(ctx()), 0);
        EXPECT_EQ(core_colon(ctx(), int(bounds.size())), 0);
        std::vector<Snap> out;
        ArrayView v;
        EXPECT_TRUE(array_view(ctx(), 0, &v));
        // The class stays double if class_of cannot tell.
        Cls cls = Cls::Double;
        class_of(ctx(), 0, &cls);
        const Values re = read_values(ctx(), 0);
        const Snap row = snap(ctx(), 0);
        stack_drop_below(ctx(), 0, 1);
        for (size_t k = 0; k < re.size(); ++k) {
            // A complex row keeps all real parts before all imaginary parts, so element k's
            // imaginary part sits at unit count + k of the payload.
            if (v.code == ELEM_DOUBLE_COMPLEX) {
                double im;
                std::memcpy(&im, &row.payload[re.size() + k], 8);
                out.push_back(snap_of(ctx(), imaginary(double(re[k]), im)));
            } else {
                // Each real element becomes a one-element value of the row's class, the shape a
                // loop pass gives.
                out.push_back(snap_of(ctx(), values(cls, {re[k]})));
            }
        }
        return out;
    }
};

TEST_F(Loops, RangeLoopsRunOverTheElementsOfColon) {
    const Cls D = Cls::Double, I8 = Cls::Int8, U8 = Cls::Uint8, S = Cls::Single;
    struct Case {
        const char* what;
        std::vector<Push> bounds;
        size_t passes;
    };
    // Counts follow colon: 0:0.1:0.3 gives 4 even though 3 * 0.1 is slightly above 0.3,
    // 9007199254740990:9007199254740994 gives 5 although 2^53 + 1 has no double, int8 120:127
    // gives 8 without wrapping past 127, uint8 5:-2:1 gives 5, 3, 1, and a zero or NaN step gives
    // none.
    const Case cases[] = {
        {"1:0", {real(1), real(0)}, 0},
        {"5:-1:1", {real(5), real(-1), real(1)}, 5},
        {"0:0.1:1 ends on 1", {real(0), real(0.1), real(1)}, 11},
        {"0:0.1:0.3 runs 4 times", {real(0), real(0.1), real(0.3)}, 4},
        {"1:0:5", {real(1), real(0), real(5)}, 0},
        {"1:NaN", {real(1), real(NAN)}, 0},
        {"NaN step", {real(1), real(NAN), real(5)}, 0},
        {"near 2^53", {real(9007199254740990.0), real(9007199254740994.0)}, 5},
        {"int8 to 127", {values(I8, {120}), values(I8, {127})}, 8},
        {"int8 down to -128", {values(I8, {-120}), values(I8, {-1}), values(I8, {-128})}, 9},
        {"uint8 to 255", {values(U8, {250}), values(U8, {255})}, 6},
        {"uint8 down by an int8 step", {values(U8, {5}), values(I8, {-2}), values(U8, {1})}, 3},
        {"uint8 step 0", {values(U8, {1}), values(U8, {0}), values(U8, {3})}, 0},
        {"single near 2^24", {values(S, {16777214}), values(S, {16777218})}, 5},
        {"single steps", {values(S, {0}), values(S, {0.25}), values(S, {1})}, 5},
        {"a double bound makes doubles", {values(I8, {1}), values(D, {3})}, 3},
        {"complex", {real(0), imaginary(0, 1), imaginary(0, 2)}, 3},
        {"complex, two bounds", {imaginary(1, 1), imaginary(3, 1)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen.clear();
        // GIVE hands out g_give's values in order, here the case's bounds.
        g_give = c.bounds;
        ASSERT_EQ(run(loop_code(OP_GETCOUNT, int(c.bounds.size()))), 0);
        // Colon runs after the loop, on fresh pushes of the same bounds.
        const std::vector<Snap> want = colon_elements(c.bounds);
        // Checks colon itself against the table, so a change in colon shows apart from a loop that
        // disagrees with it.
        EXPECT_EQ(want.size(), c.passes);
        ASSERT_EQ(g_seen.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_EQ(g_seen[k], want[k]) << "pass " << k;
    }
}

// Pushes the range state of the bounds and sets its pass count.
void push_state(EngineContext* ctx, const std::vector<Push>& bounds, uint32_t passes) {
    for (const Push& b : bounds)
        ASSERT_EQ(b(ctx), 0);
    ASSERT_EQ(make_range_state(ctx, int(bounds.size())), 0);
    // The pass count sits in the descriptor flags from bit 7 up; OR-ing it in relies on
    // make_range_state leaving those bits clear.
    value_descriptor(ctx, 0)->flags |= passes << 7;
}

TEST_F(Loops, LongRangeLoopsFoldTheirCountIntoTheState) {
    // 2^24 is the count at which the state folds.
    const uint32_t fold = 1u << 24;
    struct Case {
        const char* what;
        std::vector<Push> bounds;
        Cls cls;
        long double first, step;
    };
    const Case cases[] = {
        {"doubles", {real(1), real(1e9)}, Cls::Double, 1, 1},
        {"doubles by 3", {real(-5), real(3), real(1e12)}, Cls::Double, -5, 3},
        {"int32", {values(Cls::Int32, {7}), values(Cls::Int32, {2000000000})}, Cls::Int32, 7, 1},
        {"uint8 counting down",
         {values(Cls::Uint32, {4000000000.0L}), values(Cls::Int8, {-1}), values(Cls::Uint32, {0})},
         Cls::Uint32,
         4000000000.0L,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts on empty stacks, so no state from the previous case lies beneath.
        engine_reset_stacks(ctx());
        // Starting two passes short of the fold lets five passes cross it.
        push_state(ctx(), c.bounds, fold - 2);
        // k is both the pass count and the element index: pass k gives first + k * step, so for
        // doubles by 3 at k = 2^24 it is -5 + 3 * 16777216 = 50331643.
        for (uint32_t k = fold - 2; k < fold + 3; ++k) {
            ASSERT_EQ(range_next(ctx()), 0) << k;
            Cls cls;
            ASSERT_TRUE(class_of(ctx(), 0, &cls));
            // The element keeps the class of the first bound, Uint32 even with an int8 step.
            EXPECT_EQ(cls, c.cls);
            EXPECT_EQ(read_values(ctx(), 0), Values{c.first + k * c.step}) << k;
            stack_drop_below(ctx(), 0, 1);
        }
        // The count started again from the element the state now begins with.
        EXPECT_EQ(value_descriptor(ctx(), 0)->flags >> 7, 3u);
    }
}

TEST_F(Loops, LoopsBeyondTheirPassCountGive110) {
    // The largest count the flags hold above bit 7: 2^25 - 1 = 33554431.
    const uint32_t max = 0xffffffffu >> 7;
    // A step that is no integer cannot be folded exactly.
    push_state(ctx(), {real(0), real(0.5), real(1e12)}, 1u << 24);
    ASSERT_EQ(range_next(ctx()), 0);
    // At count 2^24 the step 0.5 is not folded, so the element is still computed from the start: 0
    // + 2^24 * 0.5 = 8388608.
    EXPECT_EQ(top_real(ctx()), 8388608.0);
    stack_drop_below(ctx(), 0, 2);
    push_state(ctx(), {real(0), real(0.5), real(1e12)}, max);
    // At the largest count the next pass is refused instead of the count overflowing its bits.
    EXPECT_EQ(range_next(ctx()), ST_TOO_LARGE);
    stack_drop_below(ctx(), 0, 1);
    // A loop over a value keeps its count in the value itself.
    push_row(ctx(), {1, 2, 3});
    value_descriptor(ctx(), 0)->flags |= max << 7;
    // for_next on a row with the largest count is refused the same way.
    EXPECT_EQ(for_next(ctx()), ST_TOO_LARGE);
}

TEST_F(Loops, LoopsOverValues) {
    struct Case {
        const char* what;
        Push value;
        std::vector<Push> passes;
    };
    // Builds a Push for a numeric cell of the given elements and dimensions.
    auto cell = [](std::vector<double> x, std::vector<int32_t> dims) {
        return Push([=](EngineContext* c) { return push_number_cell(c, x, dims); });
    };
    // A 2-by-1 complex column, written through the pointers push_matrix returns.
    auto complex_column = [](double re0, double re1, double im0, double im1) {
        return Push([=](EngineContext* c) {
            double *re, *im;
            // A failed push hands its status back, so the case's ASSERT reports it.
            if (int st = push_matrix(c, 2, 1, &re, &im)) return st;
            re[0] = re0, re[1] = re1, im[0] = im0, im[1] = im1;
            return 0;
        });
    };
    // Elements are listed with the column index fastest: column 0 of the 3-by-2 holds elements 0,
    // 2, 4, that is 1, 3, 5; column 0 of the 2-by-3 cell holds elements 0 and 3, that is 1 and 4;
    // slice n of the 2-by-2-by-2 keeps rows and pages, elements 0, 2, 4, 6 for n = 0.
    const Case cases[] = {
        {"a 3-by-2 matrix gives its columns",
         values(Cls::Double, {1, 2, 3, 4, 5, 6}, {3, 2}),
         {values(Cls::Double, {1, 3, 5}, {3, 1}), values(Cls::Double, {2, 4, 6}, {3, 1})}},
        {"a row gives scalars", row({7, 8}), {real(7), real(8)}},
        {"a complex matrix",
         [](EngineContext* c) {
             double *re, *im;
             if (int st = push_matrix(c, 2, 2, &re, &im)) return st;
             const double r[4] = {1, 2, 3, 4}, i[4] = {5, 6, 7, 8};
             std::memcpy(re, r, sizeof r);
             std::memcpy(im, i, sizeof i);
             return 0;
         },
         {complex_column(1, 3, 5, 7), complex_column(2, 4, 6, 8)}},
        {"[] runs no pass", [](EngineContext* c) { return push_empty(c); }, {}},
        {"a list gives its elements",
         [](EngineContext* c) {
             return push_number_list(c, {4, 5, 6});
         },
         {real(4), real(5), real(6)}},
        {"a 2-by-3 cell gives cell columns",
         cell({1, 2, 3, 4, 5, 6}, {2, 3}),
         {cell({1, 4}, {2, 1}), cell({2, 5}, {2, 1}), cell({3, 6}, {2, 1})}},
        {"an empty cell runs no pass", cell({}, {0, 0}), {}},
        {"int8 2-by-2-by-2 gives (:, n, :)",
         values(Cls::Int8, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}),
         {values(Cls::Int8, {1, 3, 5, 7}, {2, 1, 2}), values(Cls::Int8, {2, 4, 6, 8}, {2, 1, 2})}},
        {"a char row gives characters",
         [](EngineContext* c) { return push_text(c, "ab"); },
         {[](EngineContext* c) { return push_text(c, "a"); },
          [](EngineContext* c) { return push_text(c, "b"); }}},
        {"a struct runs once with itself",
         [](EngineContext* c) {
             return push_struct(c, {{"a", 1}});
         },
         {[](EngineContext* c) {
             return push_struct(c, {{"a", 1}});
         }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen.clear();
        g_give = {c.value};
        // OP_GETFOR takes the one given value as the loop value.
        ASSERT_EQ(run(loop_code(OP_GETFOR, 1)), 0);
        ASSERT_EQ(g_seen.size(), c.passes.size());
        for (size_t k = 0; k < c.passes.size(); ++k)
            EXPECT_EQ(g_seen[k], snap_of(ctx(), c.passes[k])) << "pass " << k;
    }
    // Values that cannot be looped over.
    g_give = {[](EngineContext* c) { return push_null_value(c); }};
    EXPECT_EQ(run(loop_code(OP_GETFOR, 1)), ST_WRONG_ARG_TYPE);
}

TEST_F(Loops, CaseTable) {
    // s is the switch value and c the case value; match only counts when status is 0.
    struct Case {
        const char* what;
        Push s, c;
        int status;
        bool match;
    };
    // A double row matches when any element equals and an int8 row only when every element does,
    // an empty int8 case never matches, uint64 2^64 - 1 does not match the double 2^64 it would
    // round to, and a text never matches a number while a number against a text is an error.
    const Case cases[] = {
        {"text in a braces list", text("bc"), list({text("a"), text("bc")}), 0, true},
        {"text not in the list", text("bc"), list({text("a"), text("b")}), 0, false},
        {"a number against texts", real(2), list({text("a"), text("bc")}), ST_WRONG_TYPE, false},
        {"a number in a list", real(2), list({real(1), real(2)}), 0, true},
        {"a typed number in a list", real(2), list({values(Cls::Int8, {2})}), ST_NOT_SUPPORTED,
         false},
        {"a matrix in a list", real(2), list({row({1, 2})}), ST_BAD_SIZE, false},
        {"equal texts", text("ab"), text("ab"), 0, true},
        {"a longer text", text("ab"), text("abc"), 0, false},
        {"a text against a number", text("a"), real(97), 0, false},
        {"a number against a text", real(97), text("a"), ST_WRONG_TYPE, false},
        {"any element of a double row", real(2), row({1, 2, 3}), 0, true},
        {"no element of a double row", real(4), row({1, 2, 3}), 0, false},
        {"every element of an int8 row", real(2), values(Cls::Int8, {2, 2}), 0, true},
        {"not every element of an int8 row", real(2), values(Cls::Int8, {2, 3}), 0, false},
        {"an empty int8 case", real(2), values(Cls::Int8, {}), 0, false},
        {"a single switch value", values(Cls::Single, {3}), real(3), 0, true},
        {"an int8 switch value", values(Cls::Int8, {-5}), real(-5), 0, true},
        {"uint64 top against its rounded double", values(Cls::Uint64, {18446744073709551615.0L}),
         real(18446744073709551616.0), 0, false},
        {"a complex case compares both parts", real(2), imaginary(2, 1), 0, false},
        {"complex values alike", imaginary(1, 2), imaginary(1, 2), 0, true},
        {"complex values apart", imaginary(1, 3), imaginary(1, 2), 0, false},
        {"imaginary parts are not elements", real(2),
         [](EngineContext* c) {
             double *re, *im;
             if (int st = push_matrix(c, 1, 2, &re, &im)) return st;
             re[0] = 5, re[1] = 7, im[0] = 2, im[1] = 0;
             return 0;
         },
         0, false},
        {"an empty switch value matches nothing", [](EngineContext* c) { return push_empty(c); },
         real(1), 0, false},
        {"a matrix switch value", row({1, 2}), real(1), ST_WRONG_TYPE, false},
        {"an int8 row switch value", values(Cls::Int8, {1, 2}), real(1), ST_BAD_SIZE, false},
        {"a struct switch value",
         [](EngineContext* c) {
             return push_struct(c, {{"a", 1}});
         },
         real(1), ST_WRONG_TYPE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_reset_stacks(ctx());
        // The switch value goes in first, the case value on top.
        ASSERT_EQ(c.s(ctx()), 0);
        const Snap s = snap(ctx(), 0);
        ASSERT_EQ(c.c(ctx()), 0);
        // Starting from the opposite of the expected answer catches a case_matches that leaves
        // match unwritten.
        bool match = !c.match;
        ASSERT_EQ(case_matches(ctx(), &match), c.status);
        // On failure only the status is checked.
        if (c.status) continue;
        EXPECT_EQ(match, c.match);
        // The case value is used up and the switch value is back on top, unchanged, for the next
        // case.
        ASSERT_EQ(ctx()->desc_top, 3);
        EXPECT_EQ(snap(ctx(), 0), s);
    }
}

TEST_F(Loops, SwitchTakesTheFirstMatchingCase) {
    // switch 2; case 1 -> 10; case {3, 2} -> 20; otherwise -> 30
    g_give = {list({real(3), real(2)})};
    Asm a;
    // The switch value 2 stays on the stack across the cases and is popped at end.
    a.op(OP_PUSHREALINT, {2});
    // JUMPIFDIFF jumps when the case does not match: 1 differs from 2, so control goes to case2.
    a.op(OP_PUSHREALINT, {1}).jump(OP_JUMPIFDIFF, "case2");
    a.op(OP_PUSHREALINT, {10}).builtin(SEEN, 1, 0).jump(OP_JUMP, "end");
    // {3, 2} contains 2, so there is no jump and 20 is seen.
    a.label("case2").builtin(GIVE, 0, 1).jump(OP_JUMPIFDIFF, "other");
    a.op(OP_PUSHREALINT, {20}).builtin(SEEN, 1, 0).jump(OP_JUMP, "end");
    a.label("other").op(OP_PUSHREALINT, {30}).builtin(SEEN, 1, 0);
    a.label("end").op(OP_POP).op(OP_RET);
    ASSERT_EQ(run(a), 0);
    // Exactly one case body ran.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], snap_of(ctx(), real(20)));
}

TEST_F(Loops, DiscardcountLeavesTheLastElementOrNothing) {
    struct Case {
        const char* what;
        std::vector<Push> bounds;
        Push last; // null: the variable keeps its value
    };
    // The last element is what the loop would leave: 1:2:6 ends on 5, uint8 9:-4:0 runs 9, 5, 1
    // and ends on 1, single 1:2.5 ends on 2, while an empty range and a zero step leave nothing.
    const Case cases[] = {
        {"1:5", {real(1), real(5)}, real(5)},
        {"1:2:6", {real(1), real(2), real(6)}, real(5)},
        {"0:0.1:1", {real(0), real(0.1), real(1)}, real(1)},
        {"an empty range", {real(1), real(0)}, nullptr},
        {"a zero step", {real(1), real(0), real(5)}, nullptr},
        {"int8", {values(Cls::Int8, {1}), values(Cls::Int8, {3})}, values(Cls::Int8, {3})},
        {"uint8 counting down",
         {values(Cls::Uint8, {9}), values(Cls::Int8, {-4}), values(Cls::Uint8, {0})},
         values(Cls::Uint8, {1})},
        {"single",
         {values(Cls::Single, {1}), values(Cls::Single, {2.5})},
         values(Cls::Single, {2})},
        {"complex", {imaginary(0, 1), imaginary(2, 1)}, imaginary(2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen.clear();
        g_give = c.bounds;
        // x = 7; for x = bounds, end (rewritten); seen(x)
        Asm a;
        a.op(OP_PUSHREALINT, {7}).op(OP_SETVAR, {0});
        a.builtin(GIVE, 0, int(c.bounds.size())).op(OP_MAKEVEC, {int(c.bounds.size())});
        // DISCARDCOUNT replaces the whole loop; afterwards x holds the range's last element, or
        // still 7 when there is none.
        a.op(OP_DISCARDCOUNT).op(OP_SETVAR, {0}).op(OP_GETVAR, {0}).builtin(SEEN, 1, 0).op(OP_RET);
        ASSERT_EQ(run(a), 0);
        ASSERT_EQ(g_seen.size(), 1u);
        // A null last stands for the unchanged 7.
        EXPECT_EQ(g_seen[0], snap_of(ctx(), c.last ? c.last : real(7)));
    }
}

TEST_F(Loops, MakevecRefusesBoundsOfOtherThanOneElement) {
    // The second bound is a 1-by-2 int8 row, not one element.
    g_give = {values(Cls::Int8, {1}), [](EngineContext* c) {
                  return push_values(c, Cls::Int8, {1, 2});
              }};
    EXPECT_EQ(run(loop_code(OP_GETCOUNT, 2)), ST_NON_SCALAR);
    // An empty list as a bound is refused as the wrong argument type.
    g_give = {real(1), [](EngineContext* c) { return push_empty_list(c); }};
    EXPECT_EQ(run(loop_code(OP_GETCOUNT, 2)), ST_WRONG_ARG_TYPE);
}

TEST_F(Loops, AValueLeftOnTopOfTheStateStopsTheLoopAtOnce) {
    // The body leaves one value behind (a call that gave a result nobody
    // asked for); the next pass must not take it for the loop's state.
    for (int opcode : {OP_GETCOUNT, OP_GETFOR}) {
        SCOPED_TRACE(opcode);
        Asm a;
        // Range loops take two bounds, value loops one value.
        a.builtin(GIVE, 0, opcode == OP_GETCOUNT ? 2 : 1);
        if (opcode == OP_GETCOUNT) a.op(OP_MAKEVEC, {2});
        a.label("for").jump(opcode, "exit");
        a.op(OP_SETVAR, {0}).op(OP_GETVAR, {0}).builtin(SEEN, 1, 0);
        // Each pass pushes one extra value, so on the next pass the loop opcode finds it on top in
        // place of its state.
        a.builtin(GIVE, 0, 1).jump(OP_JUMP, "for");
        a.label("exit").op(OP_POP).op(OP_RET);
        g_seen.clear();
        // g_give is used in order: the bounds 1 and 1000, then 5 for the first pass's leftover; 6
        // and 7 are never reached.
        g_give = {real(1), real(1000), real(5), real(6), real(7)};
        if (opcode == OP_GETFOR)
            g_give = {[](EngineContext* c) {
                          return push_values(c, Cls::Double, {1, 2, 3});
                      },
                      real(5), real(6), real(7)};
        // The second pass is refused with ST_ILLEGAL, so only the first pass's element is seen.
        EXPECT_EQ(run(a), ST_ILLEGAL);
        EXPECT_EQ(g_seen.size(), 1u);
    }
}

} // namespace
