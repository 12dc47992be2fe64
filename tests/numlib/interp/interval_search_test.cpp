// The interval search: implicit and explicit coordinates, both directions,
// queries on every coordinate and just outside, NaN, and the short grids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "numlib/interp/interval_search.h"

namespace {

// One query: q is searched among n coordinates x, and expected is the interval index, or -1 when q
// falls outside or is NaN.
struct Case {
    const char* what;
    std::vector<double> x; // empty: implicit coordinates 1..n
    int64_t n;
    double q;
    int64_t expected;
};

// From the rows, a result k means q lies from x[k] up to x[k+1], in either direction. For up {1,
// 2, 4, 8} and q = 3, the query lies between x[1] = 2 and x[2] = 4, giving 1. For down, q = 5 lies
// between 8 and 4, giving 0. An explicit grid's last coordinate belongs to the last interval, n -
// 2, while with implicit coordinates q = n is outside. On a repeated coordinate the later interval
// wins: {1, 2, 2, 3} with q = 2 gives 2, skipping the empty interval 1.
TEST(IntervalSearch, Table) {
    const double up[] = {1, 2, 4, 8};
    const double down[] = {8, 4, 2, 1};
    const double nan = std::nan("");
    // One ulp past either end of the explicit grids, 1 and 8.
    const double below = std::nextafter(1.0, 0.0), above = std::nextafter(8.0, 9.0);
    // clang-format off
    const std::vector<Case> cases = {
        {"implicit, first", {}, 4, 1, 0},
        {"implicit, inner", {}, 4, 2.5, 1},
        {"implicit, on 3", {}, 4, 3, 2},
        {"implicit, before n", {}, 4, std::nextafter(4.0, 0.0), 2},
        {"implicit, n is outside", {}, 4, 4, -1},
        {"implicit, below 1", {}, 4, below, -1},
        {"implicit, NaN", {}, 4, nan, -1},
        {"implicit, huge", {}, 4, 1e300, -1},
        {"implicit, n = 1", {}, 1, 1, -1},
        {"implicit, n = 2", {}, 2, 1.5, 0},
        {"implicit, n = 2 at 2", {}, 2, 2, -1},
        {"up, on 1", {up, up + 4}, 4, 1, 0},
        {"up, on 2", {up, up + 4}, 4, 2, 1},
        {"up, on 4", {up, up + 4}, 4, 4, 2},
        {"up, on the last", {up, up + 4}, 4, 8, 2},
        {"up, inner", {up, up + 4}, 4, 3, 1},
        {"up, just below", {up, up + 4}, 4, below, -1},
        {"up, just above", {up, up + 4}, 4, above, -1},
        {"up, NaN", {up, up + 4}, 4, nan, -1},
        {"down, on 8", {down, down + 4}, 4, 8, 0},
        {"down, on 4", {down, down + 4}, 4, 4, 1},
        {"down, on 2", {down, down + 4}, 4, 2, 2},
        {"down, on the last", {down, down + 4}, 4, 1, 2},
        {"down, inner", {down, down + 4}, 4, 5, 0},
        {"down, just above", {down, down + 4}, 4, above, -1},
        {"down, just below", {down, down + 4}, 4, below, -1},
        {"down, NaN", {down, down + 4}, 4, nan, -1},
        {"n = 1", {3}, 1, 3, -1},
        {"n = 2 up, on the last", {1, 2}, 2, 2, 0},
        {"n = 2 up, outside", {1, 2}, 2, 2.5, -1},
        {"n = 2 down, on the last", {2, 1}, 2, 1, 0},
        {"repeat, inner", {1, 2, 2, 3}, 4, 2, 2},
        {"repeat, last", {1, 2, 2}, 3, 2, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // An empty vector becomes a null pointer, which selects the implicit coordinates.
        const double* x = c.x.empty() ? nullptr : c.x.data();
        EXPECT_EQ(interval_search(c.n, c.q, x), c.expected) << c.what;
    }
}

} // namespace
