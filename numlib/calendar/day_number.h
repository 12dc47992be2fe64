// The day numbers of Fliegel and Van Flandern. The divisions truncate toward
// zero, as the algorithm is defined; the arithmetic is 64-bit, so that no
// int32 date and no day number below 2^53 overflows.
#pragma once

#include <cstdint>

struct CivilDate {
    int64_t year;
    int64_t month;
    int64_t day;
};

// The day number of the date (months and days outside their ranges enter
// the formula as they are).
int64_t day_number(int64_t y, int64_t m, int64_t d);
// The date of day number j, |j| < 2^53.
CivilDate civil_date(int64_t j);
