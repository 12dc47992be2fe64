// Counting and stepping ranges: colon, the literal range instruction and the
// range loops all count with these, so a loop runs over exactly the elements
// that colon gives.
#include "engine/core/range_count.h"

#include <bit>
#include <cfloat>
#include <cmath>

#include "engine/core/numeric.h"

namespace {

// 1 + 1000 * 2^-52: a quotient a few units in the last place below an
// integer counts as that integer (0:0.1:1 has 11 elements).
constexpr double kCountFactor = std::bit_cast<double>(uint64_t(0x3FF00000000003E8));
// Below this the factor moves a quotient by less than one.
constexpr double kCountFactorLimit = 4398046511104.0; // 2^42

// Whether element k of first:step:last still lies on the near side of last:
// its remaining distance projected on the step is not negative.
bool complex_point_in(const double first[2], const double step[2], const double last[2],
                      int64_t k) {
    const double re = range_element(first[0], step[0], k);
    const double im = range_element(first[1], step[1], k);
    return (last[0] - re) * step[0] + (last[1] - im) * step[1] >= 0;
}

} // namespace

float range_single(double x) {
    if (std::isnan(x) || std::fabs(x) <= double(FLT_MAX)) return float(x);
    return x < 0 ? -INFINITY : INFINITY;
}

bool colon_step_counts_down(EngineContext* ctx, int position) {
    ArrayView v;
    if (!array_view(ctx, position, &v) || v.kind != BLOCK_NUMERIC_ARRAY || !elem_is_int(v.code))
        return false;
    if ((v.code & ELEM_UNSIGNED) || v.count < 1) return false;
    return int64_t(int_elem_bits(v.data, v.code)) < 0;
}

int64_t range_count(double first, double step, double last) {
    if (step == 0) return 0;
    const double c = ((last - first) + step) / step;
    if (!(c >= 1)) return 0;
    if (!(c < double(kRangeCountMax))) return kRangeCountMax;
    double n = std::floor(c);
    if (c < kCountFactorLimit && std::floor(c * kCountFactor) > n) n += 1;
    int64_t count = 0;
    double_to_i64(n, &count);
    return count;
}

int64_t range_count_complex(const double first[2], const double step[2], const double last[2]) {
    if (first[0] == last[0] && first[1] == last[1]) return 1;
    const double norm = step[0] * step[0] + step[1] * step[1];
    const double ahead = (last[0] - first[0]) * step[0] + (last[1] - first[1]) * step[1];
    if (!(norm > 0) || !(ahead >= 0)) return 0;
    const double q = ahead / norm;
    if (!(q < double(kRangeCountMax))) return kRangeCountMax;
    int64_t k = 0;
    double_to_i64(std::floor(q), &k);
    // The quotient may be off by rounding: the test on the points decides.
    for (int i = 0; i < 4 && k >= 0 && !complex_point_in(first, step, last, k); ++i)
        --k;
    for (int i = 0; i < 4 && complex_point_in(first, step, last, k + 1); ++i)
        ++k;
    return k + 1;
}

uint64_t int_range_count(uint32_t code, uint64_t first, uint64_t step, uint64_t last, bool down) {
    const int bits = 8 * elem_bytes(code);
    const uint64_t mask = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    bool descending;
    uint64_t magnitude;
    bool out_of_order;
    if (code & ELEM_UNSIGNED) {
        first &= mask;
        last &= mask;
        step &= mask;
        if (step == 0) return 0;
        descending = down;
        magnitude = down ? (uint64_t(0) - step) & mask : step;
        out_of_order = descending ? first < last : last < first;
    } else {
        if (step == 0) return 0;
        descending = int64_t(step) < 0;
        magnitude = descending ? uint64_t(0) - step : step;
        out_of_order = descending ? int64_t(first) < int64_t(last) : int64_t(last) < int64_t(first);
    }
    if (out_of_order) return 0;
    // Ordered bounds: the modular difference is the true span.
    const uint64_t q = (descending ? first - last : last - first) / magnitude;
    return q == UINT64_MAX ? UINT64_MAX : q + 1;
}
