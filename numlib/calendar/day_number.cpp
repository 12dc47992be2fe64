// Day numbers and civil dates; every '/' truncates toward zero.
#include "numlib/calendar/day_number.h"

int64_t day_number(int64_t y, int64_t m, int64_t d) {
    // a is -1 for January and February and 0 otherwise, so those months count as months 13 and 14
    // of the prior year.
    const int64_t a = (m - 14) / 12;
    const int64_t year = y + 4800 + a;
    return (1461 * year) / 4 + (367 * (m - 2 - 12 * a)) / 12 - (3 * ((year + 100) / 100)) / 4 + d -
           32075;
}

CivilDate civil_date(int64_t j) {
    int64_t l = j + 68569;
    const int64_t n = (4 * l) / 146097;
    l = l - (146097 * n + 3) / 4;
    const int64_t i = (4000 * (l + 1)) / 1461001;
    l = l - (1461 * i) / 4 + 31;
    const int64_t k = (80 * l) / 2447;
    const int64_t d = l - (2447 * k) / 80;
    // k of 11 or 12 gives l = 1, which makes January or February of the following year.
    l = k / 11;
    return CivilDate{100 * (n - 49) + i + l, k + 2 - 12 * l, d};
}
