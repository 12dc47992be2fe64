// The five generators word for word from known states, method names, and
// the draws on top of the words.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/random/random.h"

namespace {

// Starts at method 1 with zeroed words, then lets rand_seed_state set the method and words from
// seeds; an empty list seeds with a count of 0.
RandState seeded(uint32_t method, std::vector<uint32_t> seeds) {
    RandState s{1, {}};
    rand_seed_state(&s, method, int(seeds.size()), seeds.data());
    return s;
}

// Each case checks its words in order from a fresh state, so a change to any generator's step or
// seeding shows up here.
TEST(RandNext, FirstWordsAfterSeeding) {
    struct Case {
        const char* what;
        uint32_t method;
        std::vector<uint32_t> seeds;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {"kiss at start-up", 1, {0}, {769445856u, 742012328u, 2121196314u}},
        {"mwc from its start values", 5, {}, {820856226u, 2331188998u, 4033440000u}},
        {"original unseeded", 2, {}, {1013904223u ^ 270369u, 1129852723u}},
        {"mcg16807, a negative seed", 3, {uint32_t(-5)}, {2147483647u - 84035u}},
        {"mcg16807 fixed point", 3, {2147483647u}, {2147483647u, 2147483647u}},
        {"mcg16807 fixed point, negated", 3, {uint32_t(-2147483647)}, {2147483647u, 2147483647u}},
        {"overton32, no words", 4, {}, {2797693339u, 1207622418u}},
        {"overton32, one word", 4, {0xFFFFFFFFu}, {3832950527u, 4285364315u}},
        {"overton32, three words with a 0", 4, {7, 0, 9}, {1140994022u, 1872838309u}},
    };
    for (const Case& c : cases) {
        RandState s = seeded(c.method, c.seeds);
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(rand_next(&s), c.words[i]) << c.what << ", word " << i;
    }
}

// After 100 steps the zero seed word is still 0, while w[0] is not.
TEST(RandNext, OvertonZeroWordStaysZero) {
    RandState s = seeded(4, {7, 0, 9});
    for (int i = 0; i < 100; ++i)
        rand_next(&s);
    EXPECT_EQ(s.w[1], 0u);
    EXPECT_NE(s.w[0], 0u);
}

// A state with method 9 is expected to step as kiss, giving kiss's first word, and to report the
// 2^32 divisor.
TEST(RandNext, UnknownMethodRunsAsKiss) {
    RandState s = seeded(1, {0});
    s.method = 9; // a state read back from elsewhere
    EXPECT_EQ(rand_next(&s), 769445856u);
    EXPECT_EQ(rand_draw(&s, RAND_DIVISOR), 4294967296.0);
}

TEST(RandMethodByName, ExactNamesOnly) {
    struct Case {
        const char* name;
        int length;
        int status;
        uint32_t method;
    };
    const Case cases[] = {
        {"default", -1, 0, 1},   {"kiss", -1, 0, 1},      {"original", -1, 0, 2},
        {"mcg16807", -1, 0, 3},  {"overton32", -1, 0, 4}, {"mwc", -1, 0, 5},
        {"mwcx", 3, 0, 5},       {"KISS", -1, 109, 77},   {"ki", -1, 109, 77},
        {"kisses", -1, 109, 77}, {"", -1, 109, 77},
    };
    for (const Case& c : cases) {
        uint32_t m = 77;
        EXPECT_EQ(rand_method_by_name(c.name, c.length, &m), c.status) << c.name;
        EXPECT_EQ(m, c.method) << c.name;
    }
}

// kiss divides by 2^32 and mcg16807 by 2^31 - 1. Here b replays the words by hand: a raw draw is
// the word, a uniform one is the word over the divisor, and a normal one uses two words as sqrt(-2
// ln u1) sin(2 pi u2).
TEST(RandDraw, KindsForBothDivisors) {
    for (uint32_t method : {1u, 3u}) {
        const double divisor = method == 3 ? 2147483647.0 : 4294967296.0;
        RandState a = seeded(method, {12345});
        RandState b = a;
        EXPECT_EQ(rand_draw(&a, RAND_DIVISOR), divisor);
        EXPECT_EQ(rand_draw(&a, RAND_RAW), double(rand_next(&b)));
        EXPECT_EQ(rand_draw(&a, RAND_UNIFORM), rand_next(&b) / divisor);
        const double u1 = rand_next(&b) / divisor, u2 = rand_next(&b) / divisor;
        EXPECT_EQ(rand_draw(&a, RAND_NORMAL),
                  std::sqrt(-2 * std::log(u1)) * std::sin(6.283185307179586 * u2));
        EXPECT_EQ(a.w[0], b.w[0]) << "a normal draw takes two words";
    }
    // The fixed-point word equals the mcg16807 divisor, so the uniform draw is exactly 1.0.
    RandState fixed = seeded(3, {2147483647u});
    EXPECT_EQ(rand_draw(&fixed, RAND_UNIFORM), 1.0);
}

// A zero first word would make ln u1 infinite, so the normal draw uses 0.5 over the divisor
// instead, while a uniform draw still returns 0.
TEST(RandDraw, ZeroFirstWordCountsAsHalfAStep) {
    // This "original" state gives the word 0 first, then 10665229.
    RandState s = seeded(2, {1861099850u, 1});
    RandState t = s;
    ASSERT_EQ(rand_next(&t), 0u);
    const double x = rand_draw(&s, RAND_NORMAL);
    EXPECT_TRUE(std::isfinite(x));
    EXPECT_EQ(x, std::sqrt(-2 * std::log(0.5 / 4294967296.0)) *
                     std::sin(6.283185307179586 * (10665229 / 4294967296.0)));
    RandState u = seeded(2, {1861099850u, 1});
    EXPECT_EQ(rand_draw(&u, RAND_UNIFORM), 0.0) << "uniform draws keep the 0";
}

} // namespace
