// The interval search: a binary search that ends with the largest k <= n - 2
// whose coordinate is not beyond q.
#include "numlib/interp/interval_search.h"

#include <cmath>

#include "engine/builtin.h"

int64_t interval_search(int64_t n, double q, const double* x) {
    // NaN would pass the range tests below and land in the last interval,
    // where nearest, previous and next would give it a data value.
    if (n < 2 || std::isnan(q)) return -1;
    if (!x) {
        int64_t k = 0;
        return q >= 1 && q < double(n) && double_to_i64(q, &k) ? k - 1 : -1;
    }
    const bool ascending = !(x[n - 1] < x[0]);
    if (ascending ? !(x[0] <= q && q <= x[n - 1]) : !(x[n - 1] <= q && q <= x[0])) return -1;
    int64_t lo = 0, hi = n - 1;
    while (lo < hi) {
        const int64_t mid = (lo + hi) / 2;
        if (ascending ? q < x[mid] : q > x[mid]) {
            hi = mid;
        } else {
            if (lo == mid) break;
            lo = mid;
        }
    }
    return lo;
}
