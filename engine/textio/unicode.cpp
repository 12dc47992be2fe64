// The run table and its lookup. The table is searched by binary search over
// the start of every record, computed once at compile time, so a lookup
// costs about eleven steps whatever the unit.
#include "engine/textio/unicode.h"

#include <array>

namespace {

// clang-format off
constexpr UnicodeRun kRunData[] = {
#include "engine/textio/unicode_runs.inc"
};
// clang-format on
constexpr int kRuns = int(sizeof kRunData / sizeof kRunData[0]);

// The first code point of every record; a long record's kind is its
// successor's, so its start is folded into that record's.
struct RunStarts {
    std::array<int32_t, kRuns + 1> start{};
};

constexpr RunStarts make_starts() {
    RunStarts s;
    int32_t end = 0;
    for (int k = 0; k < kRuns; ++k) {
        s.start[size_t(k)] = end;
        const UnicodeRun& r = kRunData[k];
        end += r.category == UC_LONG ? 256 * int32_t(r.run) : int32_t(r.run);
    }
    s.start[size_t(kRuns)] = end;
    return s;
}

constexpr RunStarts kStarts = make_starts();
static_assert(kStarts.start[size_t(kRuns)] == 0x10000, "the runs cover the plane");

struct Kind {
    int category;
    int32_t delta;
};

Kind kind_of(uint16_t unit) {
    int lo = 0;
    int hi = kRuns - 1;
    // The last record whose start is at or below the unit and whose run is
    // not empty.
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (kStarts.start[size_t(mid)] <= unit)
            lo = mid;
        else
            hi = mid - 1;
    }
    while (kStarts.start[size_t(lo) + 1] <= unit)
        ++lo;
    int k = lo;
    if (kUnicodeRunTable[k].category == UC_LONG) ++k;
    const UnicodeRun& r = kUnicodeRunTable[k];
    if (r.category != UC_ALTERNATING) return {r.category, r.delta};
    // A long record never precedes an alternating one.
    const bool even = ((unit - kStarts.start[size_t(k)]) & 1) == 0;
    return even ? Kind{UC_LU, r.delta} : Kind{UC_LL, -r.delta};
}

constexpr const char kCategoryNames[] =
    "LuLlLtLmLoMnMcMeNdNlNoPcPdPsPePiPfPoSmScSkSoZsZlZpCcCfCsCoCn";

} // namespace

const UnicodeRun* const kUnicodeRunTable = kRunData;
const int kUnicodeRunCount = kRuns;

int unicode_category(uint16_t unit) {
    return kind_of(unit).category;
}

uint16_t unicode_case_map(uint16_t unit, bool to_upper) {
    const Kind k = kind_of(unit);
    if (k.category != (to_upper ? UC_LL : UC_LU)) return unit;
    return uint16_t(int32_t(unit) + k.delta);
}

const char* unicode_category_name(int category) {
    if (category < 0 || category > UC_CN) category = UC_CN;
    return kCategoryNames + 2 * category;
}
