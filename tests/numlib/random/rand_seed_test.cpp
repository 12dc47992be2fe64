// Seeding of the random-generator state: per-method defaults and the words
// that a seed sets.
#include <vector>

#include <gtest/gtest.h>

#include "numlib/random/random.h"

namespace {

// Each case seeds a state with one method and a seed list, then expects all four words. A zero
// seed keeps that word's default, and method 5 sets two words and clears the rest. Method 4 with
// one seed adds the seed shifted right by 8, 12 and 13 to its three defaults, so 0xFFFFFFFF gives
// 0xFFFFFF + 735593496 in word 0.
TEST(RandSeed, Table) {
    struct Case {
        uint32_t method;
        std::vector<uint32_t> seeds;
        uint32_t w[4];
    };
    const Case cases[] = {
        {1, {}, {362436069u, 521288629u, 380116160u, 123456789u}},
        {1, {5, 0, 7}, {5, 521288629u, 7, 123456789u}},
        {5, {0, 9, 9, 9}, {362436069u, 9, 0, 0}}, // mwc uses two words
        {2, {}, {0, 1, 0, 0}},
        {2, {3, 0}, {3, 1, 0, 0}},
        {3, {}, {1144108930u, 0, 0, 0}},
        {3, {0}, {1144108930u, 0, 0, 0}},
        {3, {4000000000u}, {4000000000u, 0, 0, 0}}, // not reduced modulo 2^31-1
        {4, {}, {735593496u, 1640766258u, 481793190u, 0}},
        {4,
         {0xFFFFFFFFu},
         {0xFFFFFFu + 735593496u, 0xFFFFFu + 1640766258u, (0xFFFFFFFFu >> 13) + 481793190u, 0}},
        {4, {1, 0, 3, 4}, {1, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        // Method 9 and words 11 to 14 differ from every expected value, so each checked word
        // proves that the seeding wrote it.
        RandState s{9, {11, 12, 13, 14}};
        rand_seed_state(&s, c.method, int(c.seeds.size()), c.seeds.data());
        EXPECT_EQ(s.method, c.method);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.w[i], c.w[i]) << "method " << c.method << " word " << i;
    }
}

// Method 0 keeps method 3 and reseeds with that method's default, so word 0 becomes 1144108930
// although it held 1.
TEST(RandSeed, MethodZeroKeepsTheCurrentMethod) {
    RandState s{3, {1, 2, 3, 4}};
    rand_seed_state(&s, 0, 0, nullptr);
    EXPECT_EQ(s.method, 3u);
    EXPECT_EQ(s.w[0], 1144108930u);
    EXPECT_EQ(s.w[1], 0u);
}

} // namespace
