// factor and isprime. Trial division serves factor (32-bit arguments);
// isprime decides by a deterministic Miller-Rabin test, exact for every
// 64-bit integer, so integers beyond 32 bits are judged at their value.
#include <cmath>

#include "numlib/numtheory/numtheory.h"

namespace {

// The factors of n in ascending order with multiplicity (at most 32), their
// count returned. d > n / d ends the search without squaring d, which would
// wrap in 32 bits from d = 65536 on.
int prime_factors(uint32_t n, uint32_t* out) {
    int count = 0;
    if (n == 0) {
        for (; count < 32; ++count)
            if (out) out[count] = 2;
        return count;
    }
    uint32_t d = 2;
    while (n > 1 && count < 32) {
        if (n % d == 0) {
            if (out) out[count] = d;
            ++count;
            n /= d;
            continue;
        }
        if (d == 2)
            d = 3;
        else
            d += (d + 2) % 3 == 0 ? 4 : 2;
        if (d > n / d) break;
    }
    if (n > 1 && count < 32) {
        if (out) out[count] = n;
        ++count;
    }
    return count;
}

uint64_t mul_mod(uint64_t a, uint64_t b, uint64_t m) {
    return uint64_t((unsigned __int128)a * b % m);
}

uint64_t pow_mod(uint64_t a, uint64_t e, uint64_t m) {
    uint64_t r = 1;
    for (a %= m; e; e >>= 1) {
        if (e & 1) r = mul_mod(r, a, m);
        a = mul_mod(a, a, m);
    }
    return r;
}

// The first twelve primes as bases decide every n below 3.3e24.
bool is_prime_u64(uint64_t n) {
    static constexpr uint64_t kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    if (n < 2) return false;
    for (uint64_t p : kBases) {
        if (n % p == 0) return n == p;
    }
    uint64_t d = n - 1;
    int s = 0;
    while ((d & 1) == 0) {
        d >>= 1;
        ++s;
    }
    for (uint64_t a : kBases) {
        uint64_t x = pow_mod(a, d, n);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        for (int r = 1; r < s && composite; ++r) {
            x = mul_mod(x, x, n);
            if (x == n - 1) composite = false;
        }
        if (composite) return false;
    }
    return true;
}

// A double rounded to the nearest integer; negative values and NaN are
// not prime, and above 2^53 every double is even.
bool is_prime_double(double x) {
    if (!(x >= 1.5) || x > 0x1p53) return false;
    uint64_t n = 0;
    double_to_u64(std::round(x), &n);
    return is_prime_u64(n);
}

uint64_t int_element(const void* data, int64_t k, int size, bool is_unsigned, bool* negative) {
    int64_t v = 0;
    uint64_t u = 0;
    const auto* p = static_cast<const uint8_t*>(data);
    switch (size) {
    case 1:
        v = is_unsigned ? int64_t(p[k]) : int64_t(int8_t(p[k]));
        break;
    case 2:
        v = is_unsigned ? int64_t(reinterpret_cast<const uint16_t*>(p)[k])
                        : int64_t(reinterpret_cast<const int16_t*>(p)[k]);
        break;
    case 4:
        v = is_unsigned ? int64_t(reinterpret_cast<const uint32_t*>(p)[k])
                        : int64_t(reinterpret_cast<const int32_t*>(p)[k]);
        break;
    default:
        if (is_unsigned) {
            u = reinterpret_cast<const uint64_t*>(p)[k];
            *negative = false;
            return u;
        }
        v = reinterpret_cast<const int64_t*>(p)[k];
        break;
    }
    *negative = v < 0;
    return uint64_t(v);
}

} // namespace

int builtin_factor(EngineContext* ctx, int, int, uintptr_t) {
    int32_t raw = 0;
    if (int st = arg_get_int_scalar(ctx, 0, true, &raw)) return st;
    const auto n = uint32_t(raw);
    if (n == 0) return ST_BAD_ARGUMENT;
    uint32_t factors[32];
    const int count = n == 1 ? 0 : prime_factors(n, factors);
    double* re = nullptr;
    if (int st =
            count == 0 ? push_zeros(ctx, false, 0, 0) : push_matrix(ctx, 1, count, &re, nullptr))
        return st;
    for (int k = 0; k < count; ++k)
        re[k] = factors[k];
    stack_drop_below(ctx, 1, 1);
    return 0;
}

int builtin_isprime(EngineContext* ctx, int, int, uintptr_t) {
    int nd = 0;
    int32_t dims[kMaxDims];
    int64_t count = 0;
    double *re = nullptr, *im = nullptr;
    void* idata = nullptr;
    int size = 0;
    uint8_t is_unsigned = 0;
    const bool ints =
        arg_get_int_array(ctx, 0, &nd, dims, &count, &size, &is_unsigned, &idata) == 0;
    if (!ints) {
        if (int st = arg_get_ndarray(ctx, 0, &nd, dims, &count, &re, &im)) return as_overload(st);
    }
    uint8_t* out = nullptr;
    if (int st = push_logical_array(ctx, nd, dims, &out)) return st;
    for (int64_t k = 0; k < count; ++k) {
        if (ints) {
            bool negative = false;
            const uint64_t n = int_element(idata, k, size, is_unsigned != 0, &negative);
            out[k] = !negative && is_prime_u64(n);
        } else {
            out[k] = is_prime_double(re[k]);
        }
    }
    stack_drop_below(ctx, 1, 1);
    return 0;
}
