// nchoosek, gcd and lcm: element-wise over whole doubles, exact wherever the
// result is a double integer.
#include <cmath>

#include "numlib/gammafun/kernels.h"
#include "numlib/numtheory/elementwise.h"
#include "numlib/numtheory/numtheory.h"

namespace {

constexpr double kExactLimit = 0x1p53;

bool is_whole(double x) {
    return std::isfinite(x) && x == std::floor(x);
}

// C(n, k) as a product of exact integer steps, C(n-k+j, j) from
// C(n-k+j-1, j-1), while it stays below 2^53; the logarithm of the gamma
// function only beyond, where a double cannot hold every integer anyway.
double binomial(double n, double k) {
    if (n - k < k) k = n - k;
    if (n <= kExactLimit) {
        uint64_t base = 0, steps = 0;
        double_to_u64(n - k, &base);
        double_to_u64(k, &steps);
        unsigned __int128 r = 1;
        uint64_t j = 1;
        for (; j <= steps && r < (unsigned __int128)1 << 53; ++j)
            r = r * (base + j) / j;
        if (j > steps && r <= (unsigned __int128)1 << 53) return double(uint64_t(r));
    }
    const double l = log_gamma(n + 1) - log_gamma(k + 1) - log_gamma(n - k + 1);
    return std::floor(std::exp(l) + 0.5);
}

int nchoosek_pair(double n, double k, double* r) {
    if (n != std::floor(n) || k != std::floor(k)) return ST_NON_INTEGER;
    if (n < 0 || k < 0 || n < k) return ST_BAD_ARGUMENT;
    *r = binomial(n, k);
    return 0;
}

// Euclid by remainders, exact for every whole double.
double gcd_of(double a, double b) {
    double x = std::fabs(a), y = std::fabs(b);
    while (y != 0) {
        const double t = std::fmod(x, y);
        x = y;
        y = t;
    }
    return x;
}

} // namespace

int builtin_nchoosek(EngineContext* ctx, int, int, uintptr_t) {
    return binary_in_place(ctx, nchoosek_pair);
}

int builtin_gcd_lcm(EngineContext* ctx, int, int, uintptr_t selector) {
    const bool lcm = selector == 'm';
    return binary_in_place(ctx, [lcm](double a, double b, double* r) {
        if (!is_whole(a) || !is_whole(b)) return int(ST_BAD_ARGUMENT);
        const double g = gcd_of(a, b);
        if (!lcm)
            *r = g;
        else
            *r = g == 0 || a == 0 || b == 0 ? 0 : (a / g) * b;
        return 0;
    });
}
