// The tick-step rule, the logarithmic table choice, their constant tables
// and the bounded walks over tick values.
#include "graphics/render/axes/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A table up to and including its terminator.
std::vector<double> table(const double* t) {
    // Copies a table up to and including its terminator: the do-while pushes each value before
    // testing it, so the first value that is not positive is kept and ends the loop. {1, 2, 5,
    // -10} yields all four values, and a null pointer yields an empty vector.
    std::vector<double> out;
    if (t == nullptr) return out;
    do
        out.push_back(*t);
    while (*t++ > 0);
    return out;
}

// The tables of a sequence, in order.
std::vector<std::vector<double>> tables(const double* const* seq) {
    std::vector<std::vector<double>> out;
    // A sequence is an array of table pointers that ends in a null pointer; the null pointer
    // itself is not copied.
    for (; *seq != nullptr; ++seq)
        out.push_back(table(*seq));
    return out;
}

// Each case checks all six fields of the choice. Swapping lo and hi gives the same fields, as the
// reversed case shows. The last case passes 10 and 57.6 as fractions of 284.16.
TEST(ChooseTicks, StepsAndLabels) {
    struct Case {
        const char* what;
        double lo, hi, c, s, e;
        TickChoice
            want; // first_minor, first_major, label_step, major_step, minor_step, first_label
    } cases[] = {
        {"0..10, labels every 1 up to 9", 0, 10, 10, 0.1, 1, {0, 0, 1, 10, 0.2, 0}},
        {"0..1, labels every 0.1", 0, 1, 1, 0.01, 0.1, {0, 0, 0.1, 1, 0.02, 0}},
        {"0..1 with wide ticks: half steps", 0, 1, 0.9, 0.4, 0.5, {0, 0, 0.5, 1, 0.5, 0}},
        {"reversed order gives the same", 10, 0, 10, 0.1, 1, {0, 0, 1, 10, 0.2, 0}},
        {"a decade below the tick distance steps tenfold", 0, 10, 10, 20, 1, {0, 0, 5, 100, 50, 0}},
        {"labels that crowd show one at most", 0, 1, 1, 0.01, 100, {0, 0, 100, 1, 0.02, 0}},
        {"a step that shows one label alone gives way to a finer one that shows two",
         -43,
         43,
         43,
         5.5,
         21,
         {-40, -40, 20, 10, 10, -40}},
        {"the plot of 1..3 at 640 wide",
         0.95833333333333337,
         3.0416666666666665,
         3.0416666666666665,
         10 / 284.16,
         57.6 / 284.16,
         {1, 1, 0.5, 1, 0.05, 1}},
    };
    for (const Case& k : cases) {
        // The choice starts zeroed, so any field that choose_ticks leaves unwritten would show up
        // as 0.
        TickChoice got{};
        EXPECT_TRUE(choose_ticks(k.lo, k.hi, k.c, k.s, k.e, true, &got)) << k.what;
        EXPECT_DOUBLE_EQ(got.first_minor, k.want.first_minor) << k.what;
        EXPECT_DOUBLE_EQ(got.first_major, k.want.first_major) << k.what;
        EXPECT_DOUBLE_EQ(got.label_step, k.want.label_step) << k.what;
        EXPECT_DOUBLE_EQ(got.major_step, k.want.major_step) << k.what;
        EXPECT_DOUBLE_EQ(got.minor_step, k.want.minor_step) << k.what;
        EXPECT_DOUBLE_EQ(got.first_label, k.want.first_label) << k.what;
    }
}

// When choose_ticks says false, all three first values are the middle of lo and hi, and all three
// steps are 1. So -1e18..1e18 gives 0, 0..1e-301 gives 5e-302, and a NaN bound gives 1 everywhere.
TEST(ChooseTicks, DegenerateRangesSayFalse) {
    struct Case {
        const char* what;
        double lo, hi, first, step;
    } cases[] = {
        {"NaN: every output 1", NAN, 1, 1, 1},
        {"infinite", 0, INFINITY, INFINITY, 1},
        {"1e-14 wide at 1: the middle", 1, 1 + 1e-14, (1 + (1 + 1e-14)) / 2, 1},
        {"1e-301 wide: the middle", 0, 1e-301, 5e-302, 1},
        {"2e18 wide: the middle", -1e18, 1e18, 0, 1},
    };
    for (const Case& k : cases) {
        TickChoice got{};
        // Compared with ==, so an infinite range must give exactly INFINITY for its first values.
        EXPECT_FALSE(choose_ticks(k.lo, k.hi, 0, 0.1, 1, true, &got)) << k.what;
        for (double v : {got.first_minor, got.first_major, got.first_label})
            EXPECT_EQ(v, k.first) << k.what;
        for (double v : {got.major_step, got.minor_step, got.label_step})
            EXPECT_EQ(v, k.step) << k.what;
    }
}

// The last two arguments are a tenth of the span and the whole span. The major step must lie in
// (span / 100, span]. For the 1e-8 span, that is above 1e-10 and at most 1e-8.
TEST(ChooseTicks, NarrowRangesInAnyUnitsGetTicks) {
    // Spans of nanoamperes, nanoseconds or a part in a billion of their
    // values are ranges like any other.
    struct Case {
        const char* what;
        double lo, hi, step;
    } cases[] = {
        {"2e-12 wide at 0", -1e-12, 1e-12, 1e-12},
        {"1e-8 wide at 0", 0, 1e-8, 1e-8},
        {"1e-9 wide at 0.1", 0.1, 0.1 + 1e-9, 1e-9},
    };
    for (const Case& k : cases) {
        TickChoice got{};
        // 0.1 * (hi - lo) is computed from the rounded doubles, so for 0.1 + 1e-9 the span is not
        // exactly 1e-9.
        EXPECT_TRUE(choose_ticks(k.lo, k.hi, 0, 0.1 * (k.hi - k.lo), k.hi - k.lo, true, &got))
            << k.what;
        EXPECT_LE(got.major_step, k.step) << k.what;
        EXPECT_GT(got.major_step, k.step / 100) << k.what;
    }
}

// With labels off, label_step and first_label keep whatever the caller stored (-7 here), on
// success and on failure alike. The steps are still written.
TEST(ChooseTicks, WithoutLabelsLeavesTheLabelFields) {
    TickChoice got{};
    got.label_step = got.first_label = -7;
    EXPECT_TRUE(choose_ticks(0, 10, 10, 0.1, 1, false, &got));
    EXPECT_EQ(got.major_step, 10);
    EXPECT_EQ(got.label_step, -7);
    EXPECT_EQ(got.first_label, -7);
    // The NaN bound takes the failure path, and that path also leaves the label fields alone.
    EXPECT_FALSE(choose_ticks(NAN, 1, 1, 1, 1, false, &got));
    EXPECT_EQ(got.label_step, -7);
}

// The test uses == rather than a tolerance, so each result must be exactly the double of the
// literal power of ten at or below x. For example, 2.5e-8 gives 1e-8, 9.99 gives 1, and 3e-300
// gives 1e-300.
TEST(ChooseTicks, PowersOfTenAreTheNearestDoubles) {
    struct Case {
        double x, want;
    } cases[] = {
        {1e-8, 1e-8}, {2.5e-8, 1e-8}, {0.5, 0.1},   {1, 1},
        {9.99, 1},    {10, 10},       {1e18, 1e18}, {3e-300, 1e-300},
    };
    for (const Case& k : cases)
        EXPECT_EQ(power_of_ten_below(k.x), k.want) << k.x;
}

TEST(LogTicks, TablesFollowTheRatios) {
    // Each table ends in a negative value. The case named a tick every two decades ends in -100,
    // and the six-decade tables end in -1000000.
    const std::vector<double> decade = {1, -10}, whole = {1, 2, 3, 4, 5, 6, 7, 8, 9, -10};
    struct Case {
        const char* what;
        double r, t;
        std::vector<double> minor, major, label;
    } cases[] = {
        {"r 1.2", 1.2, 1e6, {1, 2, 4, 6, 8, -10}, decade, {1, -1000000}},
        {"r 1.1",
         1.1,
         1e6,
         {1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8, 9, -10},
         whole,
         {1, -1000000}},
        {"a very compressed axis", 1e6, 1e6, {1, -1000000}, {1, -1000000}, {1, -1000000}},
        {"t 1.2", 1e6, 1.2, {1, -1000000}, {1, -1000000}, {1, 2, 3, 4, 5, 6, 8, -10}},
        {"r 50: a tick every two decades", 50, 1e6, {1, -100}, decade, {1, -1000000}},
        {"NaN ratios pass every table", NAN, NAN, table(kLogTickSequence[11]), whole,
         table(kLogLabelSequence[13])},
    };
    for (const Case& k : cases) {
        LogTicks got{};
        // On 0.5..500 the base is always 0.1, the power of ten below 0.5. The two ratios pick the
        // minor, major and label tables independently.
        EXPECT_TRUE(choose_log_ticks(0.5, 500, k.r, k.t, &got)) << k.what;
        EXPECT_EQ(got.base, 0.1) << k.what;
        EXPECT_EQ(table(got.minor), k.minor) << k.what;
        EXPECT_EQ(table(got.major), k.major) << k.what;
        EXPECT_EQ(table(got.label), k.label) << k.what;
    }
}

// The failing ranges give three kinds of base: lo itself for equal, negative or zero bounds (3,
// -50, 0), and 1 for NaN or infinite bounds. In every case the minor table falls back to the
// decade table.
TEST(LogTicks, RangesWithoutADecadeSayFalse) {
    struct Case {
        const char* what;
        double lo, hi, base;
    } cases[] = {
        {"equal values", 3, 3 + 1e-14, 3},          {"NaN", NAN, 10, 1},
        {"a negative tick factor", -50, -0.5, -50}, {"zero", 0, 10, 0},
        {"infinite", INFINITY, INFINITY, 1},
    };
    for (const Case& k : cases) {
        LogTicks got{};
        EXPECT_FALSE(choose_log_ticks(k.lo, k.hi, 1.2, 1.2, &got)) << k.what;
        EXPECT_EQ(got.base, k.base) << k.what;
        EXPECT_EQ(table(got.minor), table(kLogTableDecade)) << k.what;
        // No walk places a tick from a base that is not positive.
        int calls = 0;
        // The callback counts each call and always answers true. The count is checked only for
        // bases that are not positive, and for those it must stay zero.
        walk_log_ticks(got.minor, got.base, 1e300, 1000, [&](double) { return ++calls > 0; });
        if (!(got.base > 0)) {
            EXPECT_EQ(calls, 0) << k.what;
        }
    }
}

// Every multiplier is the double nearest to a decimal of one place: a
// table built by summing steps would hold 3.8000000000000003.
TEST(LogTicks, ConstantTablesAreExactDecimals) {
    struct Sequence {
        const double* const* seq;
        size_t count;
    };
    // The tick sequence holds 12 tables and the label sequence 14, counted up to the null pointer.
    for (const Sequence& q : {Sequence{kLogTickSequence, 12}, Sequence{kLogLabelSequence, 14}}) {
        const auto all = tables(q.seq);
        ASSERT_EQ(all.size(), q.count);
        for (const auto& t : all) {
            // The terminator is left out. Every other entry must survive printing to one decimal
            // and reading back unchanged, must lie in [1, 10) and must rise strictly.
            for (size_t i = 0; i + 1 < t.size(); ++i) {
                char text[32];
                std::snprintf(text, sizeof text, "%.1f", t[i]);
                EXPECT_EQ(t[i], std::strtod(text, nullptr)) << text;
                EXPECT_TRUE(t[i] >= 1 && t[i] < 10) << text;
                if (i > 0) {
                    EXPECT_LT(t[i - 1], t[i]);
                }
            }
            EXPECT_LT(t.back(), -1);
        }
    }
    const auto ticks = tables(kLogTickSequence);
    // Entry 14 of tick table 10 must equal the literal 3.8. The size of 28 includes the
    // terminator.
    EXPECT_EQ(ticks[10][14], 3.8);
    EXPECT_EQ(ticks[10].size(), 28u);
    EXPECT_EQ(ticks[11][49], 9.8);
    EXPECT_EQ(ticks[11].size(), 51u);
    const auto labels = tables(kLogLabelSequence);
    EXPECT_EQ(labels[11],
              (std::vector<double>{1,   1.2, 1.4, 1.6, 1.8, 2, 2.2, 2.4, 2.6, 2.8, 3,
                                   3.5, 4,   4.5, 5,   5.5, 6, 6.5, 7,   8,   9,   -10}));
    EXPECT_EQ(labels[8], (std::vector<double>{1, 2, 3, 4, 5, 6, 8, -10}));
    // Label tables 0 to 7 equal tick tables 0 to 7, label tables 9 and 10 equal tick tables 8 and
    // 9, and label tables 12 and 13 equal tick tables 10 and 11. Label tables 8 and 11 have values
    // of their own.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(labels[k], ticks[k]);
    EXPECT_EQ(labels[9], ticks[8]);
    EXPECT_EQ(labels[10], ticks[9]);
    EXPECT_EQ(labels[12], ticks[10]);
    EXPECT_EQ(labels[13], ticks[11]);
    EXPECT_EQ(ticks[5], (std::vector<double>{1, -10}));
    EXPECT_EQ(ticks[6], (std::vector<double>{1, 2, 5, -10}));
    EXPECT_EQ(table(kLogTableDecade), (std::vector<double>{1, -10}));
    EXPECT_EQ(table(kLogTableWhole), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, -10}));
}

TEST(TickWalks, LinearWalkEndsBelowTheSpacingOfDoubles) {
    // 1e-9 is far below the spacing of doubles near 1e10: summing the step
    // would never move.
    std::vector<double> seen;
    // Here the limit of 600 calls stops the walk, not the end value.
    walk_linear_ticks(1e10, 1e-9, 1e10 + 1e-5, 600, [&](double v) { seen.push_back(v); });
    EXPECT_EQ(seen.size(), 600u);
    seen.clear();
    // The end value 1 is not reached: 0.25 steps from 0 give 0, 0.25, 0.5 and 0.75.
    walk_linear_ticks(0, 0.25, 1, 100, [&](double v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<double>{0, 0.25, 0.5, 0.75}));
    seen.clear();
    // A step of zero or NaN places no tick at all.
    walk_linear_ticks(0, 0, 1, 100, [&](double v) { seen.push_back(v); });
    walk_linear_ticks(0, NAN, 1, 100, [&](double v) { seen.push_back(v); });
    EXPECT_TRUE(seen.empty());
}

TEST(TickWalks, LogWalkFromTheBaseBelowTheRange) {
    // 0.5..500 one tick a decade: the walk starts at 0.1, which lies outside.
    std::vector<double> placed;
    // The callback rejects 0.1 by answering false, yet the walk goes on to 1, 10 and 100. A false
    // answer for a value below the range therefore does not end the walk.
    walk_log_ticks(kLogTableDecade, 0.1, 500, 100, [&](double v) {
        if (v < 0.5 || v > 500) return false;
        placed.push_back(v);
        return true;
    });
    EXPECT_EQ(placed, (std::vector<double>{1, 10, 100}));
    placed.clear();
    // The end value is huge, so the budget of 5 alone stops the walk after 1, 2, 3, 4 and 5.
    walk_log_ticks(kLogTableWhole, 1, 1e300, 5, [&](double v) {
        placed.push_back(v);
        return true;
    });
    EXPECT_EQ(placed, (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(TickWalks, BudgetIsOneTickAUnitPlusTwo) {
    // The budget is the whole units of |x| plus two: 592 gives 594, and -422.4 gives 422 + 2. NaN
    // and 1e300 both give 1000002.
    EXPECT_EQ(tick_budget(592), 594);
    EXPECT_EQ(tick_budget(-422.4), 424);
    EXPECT_EQ(tick_budget(NAN), 1000002);
    EXPECT_EQ(tick_budget(1e300), 1000002);
}

} // namespace
