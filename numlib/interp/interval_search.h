// Locating a query among grid coordinates, shared by interp1 and interpn.
#pragma once

#include <cstdint>

// The interval k (0-based, 0..n-2) of the n coordinates x whose ends
// x[k], x[k+1] enclose q, or -1 when q lies outside. x null means the
// implicit coordinates 1..n, where q = n counts as outside. x ascends when
// x[n-1] is not below x[0], else it descends; the last coordinate belongs
// to the last interval. A NaN query lies outside.
int64_t interval_search(int64_t n, double q, const double* x);
