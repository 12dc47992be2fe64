// Magic squares: the exact small squares and the sums of every order to 40.
#include <vector>

#include <gtest/gtest.h>

#include "engine/kernels/magic.h"

namespace {

TEST(MagicSquares, ExactSmallOrders) {
    struct Case {
        int n;
        std::vector<double> rows;
    } cases[] = {
        {1, {1}},
        {2, {1, 3, 4, 2}},
        {3, {8, 1, 6, 3, 5, 7, 4, 9, 2}},
        {4, {16, 2, 3, 13, 5, 11, 10, 8, 9, 7, 6, 12, 4, 14, 15, 1}},
        {6, {35, 1,  6,  26, 19, 24, 3,  32, 7,  21, 23, 25, 31, 9,  2,  22, 27, 20,
             8,  28, 33, 17, 10, 15, 30, 5,  34, 12, 14, 16, 4,  36, 29, 13, 18, 11}},
    };
    for (const auto& c : cases) {
        // The vector is one entry longer than the square and filled with -1, so the last element
        // works as a sentinel that shows whether magic_square wrote more than n*n values.
        std::vector<double> a(c.n * c.n + 1, -1);
        kern::magic_square(c.n, a.data());
        // Only the first n*n entries are compared with the table; the sentinel is checked on its
        // own on the next line.
        EXPECT_EQ(std::vector<double>(a.begin(), a.end() - 1), c.rows) << "n = " << c.n;
        EXPECT_EQ(a.back(), -1) << "wrote past the square";
    }
}

TEST(MagicSquares, OrderTenSwapsColumnsBetweenHalves) {
    // Against the four shifted odd squares of order 5: columns 0 and 1 (1 and
    // 2 in the middle row) and column 9 change halves, nothing else.
    std::vector<double> a(100), q(25);
    kern::magic_square(10, a.data());
    // The third argument is a row stride, as the last test shows; with stride 5 the order-5 square
    // fills q densely.
    kern::magic_odd(5, q.data(), 5);
    // Quadrant offsets added to the order-5 square: the upper half adds 0 on the left and 50 on
    // the right, the lower half adds 75 on the left and 25 on the right.
    const double shift[2][2] = {{0, 50}, {75, 25}};
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            int half = r / 5;
            // In the middle row of each half the taken columns move one to the right, so (2, 1)
            // reads q[2*5 + 1] + 75 from the lower half's offsets instead of + 0.
            bool swapped = (r % 5 == 2) ? (c == 1 || c == 2) : (c < 2);
            swapped = swapped || c == 9;
            int from = swapped ? 1 - half : half;
            double want = q[(r % 5) * 5 + c % 5] + shift[from][c / 5];
            EXPECT_EQ(a[r * 10 + c], want) << "(" << r << ", " << c << ")";
        }
    }
}

TEST(MagicSquares, SumsAndEntriesUpToForty) {
    for (int n = 3; n <= 40; ++n) {
        std::vector<double> a(n * n);
        kern::magic_square(n, a.data());
        // The magic sum n(n^2 + 1)/2, e.g. 3 * 10 / 2 = 15 for n = 3.
        double want = n * (double(n) * n + 1) / 2;
        // Index 0 is unused; with the range check below, a count of one for each of 1..n*n shows
        // the entries are a permutation.
        std::vector<int> seen(n * n + 1, 0);
        double d1 = 0, d2 = 0;
        for (int i = 0; i < n; ++i) {
            double row = 0, col = 0;
            for (int j = 0; j < n; ++j) {
                row += a[i * n + j];
                col += a[j * n + i];
                int v = static_cast<int>(a[i * n + j]);
                // v == a[...] rejects fractional entries, which the cast would truncate; ASSERT
                // stops before an out-of-range v indexes seen.
                ASSERT_TRUE(v >= 1 && v <= n * n && v == a[i * n + j]) << "n " << n;
                ++seen[v];
            }
            EXPECT_EQ(row, want) << "row " << i << " of n " << n;
            EXPECT_EQ(col, want) << "column " << i << " of n " << n;
            d1 += a[i * n + i];
            d2 += a[i * n + n - 1 - i];
        }
        EXPECT_EQ(d1, want) << "n " << n;
        EXPECT_EQ(d2, want) << "n " << n;
        for (int v = 1; v <= n * n; ++v)
            ASSERT_EQ(seen[v], 1) << v << " in n " << n;
    }
}

TEST(MagicSquares, OddSquareFillsCornerOfWiderArray) {
    std::vector<double> a(3 * 5, 0);
    // Stride 5 puts the 3-by-3 square in the first three columns of each 5-wide row and leaves the
    // other two at 0.
    kern::magic_odd(3, a.data(), 5);
    EXPECT_EQ(a, (std::vector<double>{8, 1, 6, 0, 0, 3, 5, 7, 0, 0, 4, 9, 2, 0, 0}));
}

} // namespace
