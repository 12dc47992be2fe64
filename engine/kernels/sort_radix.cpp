// Least significant digit first, 11 bits a pass over keys that order like
// the values, so six passes at most; a digit every key shares is skipped.
#include "engine/kernels/sort_radix.h"

#include <cstring>
#include <utility>

namespace kern {
namespace {

// Six 11-bit digits cover 66 bits, enough for a 64-bit key; the top digit uses only 9 bits.
constexpr int kDigitBits = 11;
constexpr int kDigits = 6;
constexpr uint32_t kBuckets = 1u << kDigitBits;
// Below 64 values, the insertion sort is used instead of building six histograms of 2048 buckets.
constexpr ptrdiff_t kShort = 64;

// Unsigned keys in the sort's order: both zeros share one key and every NaN
// the largest, which no number reaches in either direction.
inline uint64_t key_of(double x, bool descending) {
    // x != x holds only for NaN; every NaN gets the all-ones key, which stays above any number's
    // key even after the descending flip.
    if (x != x) return ~uint64_t(0);
    uint64_t u;
    std::memcpy(&u, &x, 8);
    // Clearing the bits of -0 gives it the same key as 0, so the two keep their input order.
    if (x == 0) u = 0;
    // Negative numbers have all bits flipped, which reverses their order, and the rest get the
    // sign bit set so they lie above every negative; 0 maps to 1 << 63.
    const uint64_t k = (u >> 63) ? ~u : u | (uint64_t(1) << 63);
    return descending ? ~k : k;
}

inline uint32_t digit(uint64_t key, int d) {
    return uint32_t(key >> (d * kDigitBits)) & (kBuckets - 1);
}

void insertion_sort(ptrdiff_t n, double* v, int32_t* index, bool descending) {
    for (ptrdiff_t k = 1; k < n; ++k) {
        const double x = v[k];
        const int32_t i = index ? index[k] : 0;
        const uint64_t kx = key_of(x, descending);
        ptrdiff_t j = k;
        // The strict > keeps equal keys in input order, so the short path is stable like the radix
        // path.
        for (; j > 0 && key_of(v[j - 1], descending) > kx; --j) {
            v[j] = v[j - 1];
            if (index) index[j] = index[j - 1];
        }
        v[j] = x;
        if (index) index[j] = i;
    }
}

} // namespace

void sort_values_stable(ptrdiff_t n, double* values, int32_t* index, bool descending, double* work,
                        int32_t* work_index) {
    if (n < kShort) {
        insertion_sort(n, values, index, descending);
        return;
    }
    // All six histograms are filled in one read of the data.
    uint32_t counts[kDigits][kBuckets] = {};
    for (ptrdiff_t k = 0; k < n; ++k) {
        const uint64_t key = key_of(values[k], descending);
        for (int d = 0; d < kDigits; ++d)
            ++counts[d][digit(key, d)];
    }
    double *from = values, *to = work;
    int32_t *from_index = index, *to_index = work_index;
    for (int d = 0; d < kDigits; ++d) {
        uint32_t* c = counts[d];
        bool shared = false;
        uint32_t sum = 0;
        for (uint32_t b = 0; b < kBuckets; ++b) {
            // A bucket holding all n means every key shares this digit; the pass would move
            // nothing, so it is skipped without swapping buffers.
            shared = shared || c[b] == uint32_t(n);
            const uint32_t here = c[b];
            // The running sum turns the counts into the start offset of each bucket.
            c[b] = sum;
            sum += here;
        }
        if (shared) continue;
        if (index) {
            for (ptrdiff_t k = 0; k < n; ++k) {
                // Scanning from in order and bumping the bucket offset keeps equal digits in input
                // order, so each pass, and the whole sort, is stable.
                const uint32_t at = c[digit(key_of(from[k], descending), d)]++;
                to[at] = from[k];
                to_index[at] = from_index[k];
            }
            std::swap(from_index, to_index);
        } else {
            for (ptrdiff_t k = 0; k < n; ++k)
                to[c[digit(key_of(from[k], descending), d)]++] = from[k];
        }
        std::swap(from, to);
    }
    // After an odd number of passes that ran, the result sits in work and is copied back.
    if (from != values) {
        std::memcpy(values, from, size_t(n) * 8);
        if (index) std::memcpy(index, from_index, size_t(n) * 4);
    }
}

} // namespace kern
