// The run table: its runs cover the plane, and the binary-search lookup
// gives what a walk over the records from the first gives, for every unit.
#include <gtest/gtest.h>

#include "engine/textio/unicode.h"

namespace {

// A unit's category together with its lower-case and upper-case maps.
struct Walked {
    int category;
    uint16_t lower;
    uint16_t upper;
};

// The reference lookup: the records walked from the first.
Walked walk(uint16_t unit) {
    // End is the running sum of run lengths, and a UC_LONG record counts 256 times its run and
    // borrows the next record's category and delta. In a UC_ALTERNATING run, an even offset is Lu
    // with +delta and an odd offset is Ll with -delta. With delta 1 and a run starting at s, s
    // lowers to s+1 and s+1 uppers to s.
    int32_t end = 0;
    for (int k = 0; k < kUnicodeRunCount; ++k) {
        const UnicodeRun& r = kUnicodeRunTable[k];
        const int32_t run = r.category == UC_LONG ? 256 * int32_t(r.run) : int32_t(r.run);
        end += run;
        if (end <= unit) continue;
        int category = r.category;
        int32_t delta = r.delta;
        if (category == UC_LONG) {
            category = kUnicodeRunTable[k + 1].category;
            delta = kUnicodeRunTable[k + 1].delta;
        } else if (category == UC_ALTERNATING) {
            const bool even = ((unit - (end - run)) & 1) == 0;
            category = even ? UC_LU : UC_LL;
            delta = even ? delta : -delta;
        }
        const uint16_t mapped = uint16_t(unit + delta);
        return {category, category == UC_LU ? mapped : unit, category == UC_LL ? mapped : unit};
    }
    // The -1 category is reached only when the runs end below the unit.
    return {-1, unit, unit};
}

// The runs must sum to exactly 65536 units. Each UC_LONG record must be followed by a record whose
// category is below UC_ALTERNATING, so walk borrows a plain category.
TEST(UnicodeRuns, CoverThePlane) {
    int64_t total = 0;
    for (int k = 0; k < kUnicodeRunCount; ++k) {
        const UnicodeRun& r = kUnicodeRunTable[k];
        EXPECT_LT(r.category, 32);
        total += r.category == UC_LONG ? 256 * int64_t(r.run) : r.run;
        if (r.category == UC_LONG) {
            ASSERT_LT(k + 1, kUnicodeRunCount);
            EXPECT_LT(kUnicodeRunTable[k + 1].category, UC_ALTERNATING);
        }
    }
    EXPECT_EQ(total, 65536);
}

// Checks all 65536 units, and none may be UC_CN.
TEST(UnicodeRuns, LookupEqualsTheWalk) {
    for (int u = 0; u < 0x10000; ++u) {
        const Walked w = walk(uint16_t(u));
        ASSERT_EQ(unicode_category(uint16_t(u)), w.category) << u;
        ASSERT_EQ(unicode_case_map(uint16_t(u), false), w.lower) << u;
        ASSERT_EQ(unicode_case_map(uint16_t(u), true), w.upper) << u;
        ASSERT_NE(w.category, UC_CN) << u;
    }
}

// Names are read as exactly two characters, without relying on a terminator.
TEST(UnicodeRuns, CategoryNames) {
    EXPECT_EQ(std::string(unicode_category_name(UC_LU), 2), "Lu");
    EXPECT_EQ(std::string(unicode_category_name(UC_CO), 2), "Co");
    EXPECT_EQ(std::string(unicode_category_name(UC_CN), 2), "Cn");
}

} // namespace
