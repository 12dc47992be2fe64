// Integer helpers for every area of the system: wrapping arithmetic of the
// language's integer classes, division that cannot trap, checked conversions
// of doubles to integers and checked products of array extents.
//
// Nothing here has undefined behaviour for any input: wrapping is done in
// unsigned types, and a double reaches an integer type only after it has been
// shown finite and in range. No other file converts a double to an integer
// with a raw cast.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/base/status.h"

namespace intops_detail {

// The unsigned type in which T's arithmetic wraps: at least unsigned int, so
// that small types never promote to a signed int that could overflow.
template <class T> using Wide = std::make_unsigned_t<std::common_type_t<T, int>>;

constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

} // namespace intops_detail

// ---------------------------------------------------------------------------
// Wrapping arithmetic (modulo 2^bits of T).

template <class T> constexpr T wrap_add(T a, T b) {
    using U = intops_detail::Wide<T>;
    return T(U(a) + U(b));
}

template <class T> constexpr T wrap_sub(T a, T b) {
    using U = intops_detail::Wide<T>;
    return T(U(a) - U(b));
}

template <class T> constexpr T wrap_mul(T a, T b) {
    using U = intops_detail::Wide<T>;
    return T(U(a) * U(b));
}

template <class T> constexpr T wrap_neg(T a) {
    using U = intops_detail::Wide<T>;
    return T(U(0) - U(a));
}

// ---------------------------------------------------------------------------
// Division. A zero divisor gives 0 (callers that give division by zero a
// meaning of their own test for it first); the most negative value divided
// by -1 wraps to itself, and its remainder is 0.

template <class T> constexpr T trunc_div(T a, T b) {
    if (b == 0) return 0;
    if constexpr (std::is_signed_v<T>) {
        if (b == -1) return wrap_neg(a);
    }
    return T(a / b);
}

template <class T> constexpr T trunc_rem(T a, T b) {
    if (b == 0) return 0;
    if constexpr (std::is_signed_v<T>) {
        if (b == -1) return 0;
    }
    return T(a % b);
}

// The remainder with the sign of the divisor; mod(a, 0) is a.
template <class T> constexpr T floor_mod(T a, T b) {
    if (b == 0) return a;
    T r = trunc_rem(a, b);
    if constexpr (std::is_signed_v<T>) {
        // r and b have opposite signs here, so r + b cannot overflow.
        if (r != 0 && ((r < 0) != (b < 0))) r = T(r + b);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Checked conversions of doubles. Each reports whether the value fits; the
// output is written only when it does.

// trunc(x) as int64 when x is finite and -2^63 <= trunc(x) < 2^63.
inline bool double_to_i64(double x, int64_t* out) {
    double t = std::trunc(x);
    if (!(t >= -intops_detail::kTwo63 && t < intops_detail::kTwo63)) return false;
    *out = static_cast<int64_t>(t);
    return true;
}

// trunc(x) as uint64 when x is finite and 0 <= trunc(x) < 2^64.
inline bool double_to_u64(double x, uint64_t* out) {
    double t = std::trunc(x);
    if (!(t > -1.0 && t < intops_detail::kTwo64)) return false;
    *out = static_cast<uint64_t>(t);
    return true;
}

// x itself as int32, when x is integral and inside the int32 range (it
// survives truncation to a 32-bit signed integer unchanged).
inline bool double_is_i32(double x, int32_t* out) {
    if (!(x >= -intops_detail::kTwo31 && x < intops_detail::kTwo31)) return false;
    if (std::trunc(x) != x) return false;
    *out = static_cast<int32_t>(x);
    return true;
}

// x itself as uint32, when x is integral and 0 <= x < 2^32.
inline bool double_is_u32(double x, uint32_t* out) {
    if (!(x >= 0.0 && x < intops_detail::kTwo32)) return false;
    if (std::trunc(x) != x) return false;
    *out = static_cast<uint32_t>(x);
    return true;
}

// The bits that a 64-bit cast gives for a double outside its range, NaN and
// the infinities: the smallest int64 for both int64 and uint64.
constexpr uint64_t kInt64CastInvalid = 0x8000000000000000ull;

// The language's cast of a double to the integer type T: truncation toward
// zero and wrapping, never rounding or saturation.
//   8 and 16 bits: the remainder modulo 2^bits (sign kept), truncated, low
//     bits kept; NaN and infinities give 0.
//   32 bits: the same modulo 2^32.
//   int64: trunc(x) when inside the int64 range, else kInt64CastInvalid.
//   uint64: trunc(x) when 0 <= x < 2^64 (exact); a negative value inside the
//     int64 range wraps (-1 gives 2^64 - 1); everything else, NaN and
//     2^64 and above included, gives kInt64CastInvalid.
template <class T> T double_to_int_wrap(double x) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 8);
    using U = std::make_unsigned_t<T>;
    if constexpr (sizeof(T) <= 4) {
        if (!std::isfinite(x)) return 0;
        constexpr double modulus =
            sizeof(T) == 4 ? intops_detail::kTwo32 : double(1u << (8 * sizeof(T)));
        // |r| < 2^32, so the conversion below is in range.
        double r = std::trunc(std::fmod(x, modulus));
        return T(U(uint64_t(static_cast<int64_t>(r))));
    } else if constexpr (std::is_signed_v<T>) {
        int64_t v;
        return double_to_i64(x, &v) ? v : int64_t(kInt64CastInvalid);
    } else {
        uint64_t u;
        if (x >= 0 && double_to_u64(x, &u)) return u;
        int64_t v;
        if (double_to_i64(x, &v)) return uint64_t(v);
        return kInt64CastInvalid;
    }
}

// A double rounded to single precision. Beyond the largest single the value
// rounds to it or to an infinity, as round-to-nearest gives, and never passes
// through an out-of-range (undefined) conversion; NaN stays NaN.
inline float double_to_single(double x) {
    if (std::isnan(x) || std::fabs(x) <= double(FLT_MAX)) return float(x);
    // Halfway between FLT_MAX and 2^128 and above rounds to infinity.
    constexpr double kInfinityBound = 340282356779733661637539395458142568448.0;
    float big = std::fabs(x) >= kInfinityBound ? INFINITY : FLT_MAX;
    return x < 0 ? -big : big;
}

// Rounds half up: floor(x + 0.5) without the error of the addition. The
// sign of a zero result follows floor's (-0.4 gives -0).
inline double round_half_up(double x) {
    const double f = std::floor(x);
    return x - f >= 0.5 ? f + 1 : f;
}

// ---------------------------------------------------------------------------
// Extents of arrays (at most 16 dimensions).

constexpr int kMaxDims = 16;

// The product of n extents in 64 bits; 110 when n is outside 0..16, an
// extent is negative, or the product exceeds `limit`. Any zero extent makes
// the product 0, whatever the others are.
inline int extents_product(const int32_t* dims, int n, int64_t limit, int64_t* out) {
    if (n < 0 || n > kMaxDims) return ST_TOO_LARGE;
    for (int i = 0; i < n; ++i) {
        if (dims[i] < 0) return ST_TOO_LARGE;
        if (dims[i] == 0) {
            *out = 0;
            return 0;
        }
    }
    int64_t p = 1;
    for (int i = 0; i < n; ++i) {
        if (__builtin_mul_overflow(p, int64_t(dims[i]), &p) || p > limit) return ST_TOO_LARGE;
    }
    *out = p;
    return 0;
}

inline int extents_product(const int32_t* dims, int n, int64_t* out) {
    return extents_product(dims, n, std::numeric_limits<int64_t>::max(), out);
}
