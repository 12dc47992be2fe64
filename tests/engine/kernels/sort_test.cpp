// The Shell sorts: gap sequence, NaN placement, stability through the index
// tie-break, complex ordering, negative strides and agreement with
// std::stable_sort on random data.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/kernels/sort.h"

namespace {

using kern::SplitComplex;

const double kNaN = std::nan("");

// Both NaN, or equal.
bool same(double a, double b) {
    // NaN == NaN is false, so without the isnan test NaN positions would never match.
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

void expect_values(const std::vector<double>& got, const std::vector<double>& want) {
    // Size is asserted first so the loop never reads past the shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(same(got[i], want[i])) << "at " << i;
}

// A comparator that calls everything equal moves nothing, so the pairs it is
// shown are (k, k - h): their distance is the gap of the pass.
struct GapLog {
    std::vector<int> gaps;
};
// Returns 0, so every pair compares equal and nothing moves. A gap is logged only when it differs
// from the previous one, giving one entry per pass.
int record_gap(int32_t a, int32_t b, void* user) {
    auto* log = static_cast<GapLog*>(user);
    int gap = a - b;
    if (log->gaps.empty() || log->gaps.back() != gap) log->gaps.push_back(gap);
    return 0;
}

// Gaps follow h = 3h + 1 (1, 4, 13, 40), and a pass runs only for h < n. So n = 40 starts at 13
// while n = 41 starts at 40, and n below 2 runs no pass.
TEST(SortKernels, GapSequence) {
    struct Case {
        int n;
        std::vector<int> gaps;
    } cases[] = {{0, {}},     {1, {}},          {2, {1}},         {4, {1}},
                 {5, {4, 1}}, {14, {13, 4, 1}}, {40, {13, 4, 1}}, {41, {40, 13, 4, 1}}};
    for (const auto& c : cases) {
        GapLog log;
        // One slot longer than n, with sentinel -7 to catch a write past the permutation.
        std::vector<int32_t> perm(c.n + 1, -7);
        kern::sort_index_by_callback(c.n, record_gap, perm.data(), &log, false);
        EXPECT_EQ(log.gaps, c.gaps) << "n = " << c.n;
        for (int k = 0; k < c.n; ++k)
            EXPECT_EQ(perm[k], k);
        EXPECT_EQ(perm[c.n], -7) << "wrote past the permutation";
    }
}

// NaN goes last in both ascending and descending order, and infinities sort as ordinary numbers.
TEST(SortKernels, ValuesPutNaNLastBothWays) {
    struct Case {
        std::vector<double> in;
        bool descending;
        std::vector<double> out;
    } cases[] = {
        {{3, kNaN, 1}, false, {1, 3, kNaN}},
        {{3, kNaN, 1}, true, {3, 1, kNaN}},
        {{kNaN, kNaN, -1, 2, kNaN, 0}, false, {-1, 0, 2, kNaN, kNaN, kNaN}},
        {{kNaN, 5, -INFINITY, INFINITY}, true, {INFINITY, 5, -INFINITY, kNaN}},
        {{}, false, {}},
        {{7}, true, {7}},
    };
    for (auto& c : cases) {
        std::vector<double> v = c.in;
        kern::sort_values(static_cast<ptrdiff_t>(v.size()), v.data(), 1, c.descending);
        expect_values(v, c.out);
    }
}

TEST(SortKernels, NegativeStrideMirrorsPositive) {
    // Elements at 0, -2, -4, ...: the array seen from its end with stride 2.
    std::vector<double> base = {4, 9, kNaN, 9, 1, 9, 3, 9, 2};
    std::vector<double> down = base;
    // Starting at element 8 and stepping back by 2 visits base[8], base[6], base[4], base[2] and
    // base[0], which hold 2, 3, 1, NaN and 4. The 9s in between must stay untouched.
    kern::sort_values(5, down.data() + 8, -2, false);
    std::vector<double> mirrored(base.rbegin(), base.rend());
    kern::sort_values(5, mirrored.data(), 2, false);
    // Reversing the sorted mirrored copy puts its elements at the addresses the negative-stride
    // run used.
    std::reverse(mirrored.begin(), mirrored.end());
    expect_values(down, mirrored);
    expect_values({down[8], down[6], down[4], down[2], down[0]}, {1, 2, 3, 4, kNaN});

    std::vector<double> still = base;
    // With stride 0 the array is left as it was.
    kern::sort_values(5, still.data(), 0, false);
    expect_values(still, base);
}

// ix holds 1-based input positions. The two 2s keep input order, 1 then 3, in both directions.
TEST(SortKernels, ValuesWithIndexKeepInputOrderOfTies) {
    std::vector<double> v = {2, 1, 2};
    std::vector<double> ix = {1, 2, 3};
    kern::sort_values_with_index(3, v.data(), ix.data(), 1, false);
    expect_values(v, {1, 2, 2});
    expect_values(ix, {2, 1, 3});

    v = {2, 1, 2};
    ix = {1, 2, 3};
    kern::sort_values_with_index(3, v.data(), ix.data(), 1, true);
    expect_values(v, {2, 2, 1});
    expect_values(ix, {1, 3, 2});
}

// std::stable_sort with the same order: NaN after every number.
std::vector<int> stable_order(const std::vector<double>& v, bool descending) {
    std::vector<int> order(v.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        double x = v[a], y = v[b];
        // If either value is NaN, a precedes b only when a is a number and b is NaN.
        if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
        return descending ? x > y : x < y;
    });
    return order;
}

TEST(SortKernels, ValuesWithIndexMatchStableSort) {
    std::mt19937 gen(12345);
    for (int n : {2, 3, 13, 14, 100, 1001}) {
        for (bool descending : {false, true}) {
            std::vector<double> v(n);
            // Few distinct values so that ties are common, and some NaN.
            for (auto& x : v)
                x = (gen() % 9 == 0) ? kNaN : static_cast<double>(gen() % 7) - 3;
            for (ptrdiff_t stride : {ptrdiff_t(1), ptrdiff_t(3), ptrdiff_t(-2)}) {
                ptrdiff_t span = std::abs(stride) * n;
                std::vector<double> keys(span, 99), index(span, 99);
                // For a negative stride the base is the last slot. The lowest address touched is
                // then data + span - 1 - 2(n - 1) = data + 1, and the 99 filler between elements
                // is never sorted.
                double* k0 = stride > 0 ? keys.data() : keys.data() + span - 1;
                double* i0 = stride > 0 ? index.data() : index.data() + span - 1;
                for (int i = 0; i < n; ++i) {
                    k0[i * stride] = v[i];
                    // Indices are 1-based, so the check compares against want[i] + 1.
                    i0[i * stride] = i + 1;
                }
                kern::sort_values_with_index(n, k0, i0, stride, descending);
                std::vector<int> want = stable_order(v, descending);
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(i0[i * stride], want[i] + 1) << "n " << n << " stride " << stride;
                    ASSERT_TRUE(same(k0[i * stride], v[want[i]]));
                }
            }
        }
    }
}

int compare_by_key(int32_t a, int32_t b, void* user) {
    const auto* keys = static_cast<const std::vector<int>*>(user);
    // Three-way result: -1, 0 or 1 from keys[a] against keys[b].
    return (*keys)[a] < (*keys)[b] ? -1 : ((*keys)[a] > (*keys)[b] ? 1 : 0);
}

// With reverse, keys come largest first but equal keys keep ascending position, as
// std::stable_sort with > does. The result is therefore not the plain reversal of the ascending
// one.
TEST(SortKernels, CallbackPermutationMatchesStableSort) {
    std::mt19937 gen(777);
    for (int n : {1, 5, 40, 41, 500}) {
        std::vector<int> keys(n);
        for (auto& k : keys)
            k = static_cast<int>(gen() % 5);
        for (bool reverse : {false, true}) {
            std::vector<int32_t> perm(n);
            kern::sort_index_by_callback(n, compare_by_key, perm.data(), &keys, reverse);
            std::vector<int32_t> want(n);
            std::iota(want.begin(), want.end(), 0);
            std::stable_sort(want.begin(), want.end(), [&](int a, int b) {
                return reverse ? keys[a] > keys[b] : keys[a] < keys[b];
            });
            EXPECT_EQ(perm, want) << "n " << n << " reverse " << reverse;
        }
    }
}

// All four values have modulus 1. The two with |re| = 0 come first, imag -1 before 1 (indices 4
// and 3). Then (1, 0) and (-1, 0) tie on everything and keep input order 1, 2.
TEST(SortKernels, ComplexByModulusThenAbsRealThenImag) {
    std::vector<double> re = {1, -1, 0, 0};
    std::vector<double> im = {0, 0, 1, -1};
    std::vector<double> ix = {1, 2, 3, 4};
    kern::sort_complex_values(4, ix.data(), SplitComplex{re.data(), im.data()}, 1, false);
    expect_values(re, {0, 0, 1, -1});
    expect_values(im, {-1, 1, 0, 0});
    expect_values(ix, {4, 3, 1, 2});

    // Descending, with moduli 5, 1, sqrt 2 and 2, gives (3,4), (0,-2), (1,1), (0,1). A null index
    // pointer is accepted.
    re = {3, 0, 1, 0};
    im = {4, 1, 1, -2};
    kern::sort_complex_values(4, nullptr, SplitComplex{re.data(), im.data()}, 1, true);
    expect_values(re, {3, 0, 1, 0});
    expect_values(im, {4, -2, 1, 1});

    std::vector<double> keep = {2, 1};
    std::vector<double> zero = {0, 0};
    kern::sort_complex_values(2, nullptr, SplitComplex{keep.data(), zero.data()}, -1, false);
    expect_values(keep, {2, 1});
}

TEST(SortKernels, ComplexMatchesOrderOnModulus) {
    std::mt19937 gen(99);
    std::uniform_real_distribution<double> u(-10, 10);
    std::vector<double> re(300), im(300);
    for (size_t i = 0; i < re.size(); ++i) {
        re[i] = u(gen);
        im[i] = u(gen);
    }
    // Only the descending order of moduli is checked, over 300 random points.
    kern::sort_complex_values(300, nullptr, SplitComplex{re.data(), im.data()}, 1, true);
    for (size_t i = 1; i < re.size(); ++i) {
        EXPECT_GE(std::hypot(re[i - 1], im[i - 1]), std::hypot(re[i], im[i]));
    }
}

TEST(SortKernels, IntsAndPairs) {
    std::mt19937 gen(5);
    std::vector<int32_t> v(257);
    for (auto& x : v)
        x = static_cast<int32_t>(gen());
    std::vector<int32_t> want = v;
    std::sort(want.begin(), want.end());
    kern::sort_ints(v.data(), static_cast<ptrdiff_t>(v.size()));
    EXPECT_EQ(v, want);

    // Each data value is ten times its key, and -31 / 10 truncates to -3. So data[i] / 10 ==
    // keys[i] holds whichever -3 entry comes first.
    std::vector<int32_t> keys = {5, -3, 9, 0, -3};
    std::vector<int32_t> data = {50, -30, 90, 0, -31};
    kern::sort_int_pairs(keys.data(), data.data(), 5);
    EXPECT_EQ(keys, (std::vector<int32_t>{-3, -3, 0, 5, 9}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(data[i] / 10, keys[i]);
}

TEST(SortKernels, ValuesIntIndexWithNegativeStrideLeavesDescendingMemory) {
    std::vector<double> keys = {0.5, 3, -1, 2, 7};
    std::vector<int32_t> index = {0, 1, 2, 3, 4};
    // The index pointer comes before the keys here. Both start at the last slot with stride -1, so
    // ascending along the walk leaves memory descending, and index records the original slots 4,
    // 1, 3, 0, 2 of 7, 3, 2, 0.5, -1.
    kern::sort_values_int_index(5, index.data() + 4, keys.data() + 4, -1);
    expect_values(keys, {7, 3, 2, 0.5, -1});
    EXPECT_EQ(index, (std::vector<int32_t>{4, 1, 3, 0, 2}));
}

} // namespace
