// norm: vector and matrix norms. Sums of squares and powers are scaled by
// the largest modulus, so that norms of huge or tiny vectors neither
// overflow nor vanish.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "numlib/linalg/linalg.h"
#include "numlib/linalg/svd_factors.h"

using linalg::Mat;

namespace {

enum class Kind { Two, Fro, One, Inf, MinusInf, Power };

// Beyond these a number selects the infinity norms.
constexpr double kInfinite = 1e30;

double modulus(const Mat& a, int64_t k) {
    return a.im ? std::hypot(a.re[k], a.im[k]) : std::fabs(a.re[k]);
}

int read_kind(EngineContext* ctx, Kind* kind, double* p) {
    if (value_is_char(ctx, 0)) {
        char text[8];
        int32_t n = 0;
        if (arg_get_string8_copy(ctx, 0, text, sizeof text, &n) != 0) return ST_UNKNOWN_OPTION;
        if (n == 3 && std::memcmp(text, "fro", 3) == 0) {
            *kind = Kind::Fro;
        } else if (n == 3 && std::memcmp(text, "inf", 3) == 0) {
            *kind = Kind::Inf;
        } else {
            return ST_UNKNOWN_OPTION;
        }
        return 0;
    }
    if (int st = arg_get_real_scalar(ctx, 0, p)) return as_overload(st);
    if (*p == 1) {
        *kind = Kind::One;
    } else if (*p == 2) {
        *kind = Kind::Two;
    } else if (*p > kInfinite) {
        *kind = Kind::Inf;
    } else if (*p < -kInfinite) {
        *kind = Kind::MinusInf;
    } else {
        *kind = Kind::Power;
    }
    return 0;
}

// (sum |x_k|^p)^(1/p) over all elements, scaled by the largest modulus.
double scaled_power_sum(const Mat& a, double p) {
    double scale = 0;
    for (int64_t k = 0; k < a.count(); ++k) {
        const double x = modulus(a, k);
        if (std::isnan(x)) return x;
        scale = std::max(scale, x);
    }
    if (scale == 0 || std::isinf(scale)) return p > 0 ? scale : 0.0;
    double sum = 0;
    for (int64_t k = 0; k < a.count(); ++k) {
        const double x = modulus(a, k) / scale;
        sum += p == 2 ? x * x : std::pow(x, p);
    }
    return scale * (p == 2 ? std::sqrt(sum) : std::pow(sum, 1 / p));
}

double vector_norm(const Mat& a, Kind kind, double p) {
    switch (kind) {
    case Kind::Inf:
    case Kind::MinusInf: {
        double best = modulus(a, 0);
        for (int64_t k = 1; k < a.count(); ++k) {
            const double x = modulus(a, k);
            best = kind == Kind::Inf ? std::max(best, x) : std::min(best, x);
        }
        return best;
    }
    case Kind::One:
        return scaled_power_sum(a, 1);
    case Kind::Power:
        return scaled_power_sum(a, p);
    default:
        return scaled_power_sum(a, 2);
    }
}

// The largest sum of moduli along rows (by_rows) or columns.
double largest_sum(const Mat& a, bool by_rows) {
    const int64_t outer = by_rows ? a.rows : a.cols, inner = by_rows ? a.cols : a.rows;
    double best = 0;
    for (int64_t i = 0; i < outer; ++i) {
        double sum = 0;
        for (int64_t j = 0; j < inner; ++j)
            sum += modulus(a, by_rows ? i * a.cols + j : j * a.cols + i);
        if (std::isnan(sum)) return sum;
        best = std::max(best, sum);
    }
    return best;
}

// The largest singular value. The matrix (the argument's payload, removed
// afterwards) is first scaled by a power of two that brings its largest
// modulus near 1, so that the squares the decomposition forms neither
// overflow nor vanish; a NaN gives NaN and an infinite entry Inf.
int two_norm(const Mat& a, double* w, double* scratch, double* result) {
    double big = 0;
    for (int64_t k = 0; k < a.count(); ++k) {
        const double x = modulus(a, k);
        if (std::isnan(x)) {
            *result = x;
            return 0;
        }
        big = std::max(big, x);
    }
    if (big == 0 || std::isinf(big)) {
        *result = big;
        return 0;
    }
    int e = 0;
    std::frexp(big, &e);
    for (int64_t k = 0; k < a.count(); ++k) {
        a.re[k] = std::ldexp(a.re[k], -e);
        if (a.im) a.im[k] = std::ldexp(a.im[k], -e);
    }
    if (!linalg::singular_values(a, w, scratch)) return ST_NO_CONVERGENCE;
    *result = std::ldexp(w[0], e);
    return 0;
}

} // namespace

int builtin_norm(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    Kind kind = Kind::Two;
    double p = 2;
    if (nargin == 2)
        if (int st = read_kind(ctx, &kind, &p)) return st;
    Mat a;
    if (int st = linalg::get_mat_retry(ctx, nargin - 1, &a)) return st;
    double result = NAN;
    if (a.empty()) {
        if (int st = linalg::check_room(ctx, 1, 1, 0)) return st;
    } else if (a.rows == 1 || a.cols == 1) {
        if (int st = linalg::check_room(ctx, 1, 1, 0)) return st;
        result = vector_norm(a, kind, p);
    } else if (kind == Kind::Inf || kind == Kind::One) {
        if (int st = linalg::check_room(ctx, 1, 1, 0)) return st;
        result = largest_sum(a, kind == Kind::Inf);
    } else if (kind == Kind::Fro) {
        if (int st = linalg::check_room(ctx, 1, 1, 0)) return st;
        result = scaled_power_sum(a, 2);
    } else if (kind == Kind::Two) {
        const int64_t f = std::min(a.rows, a.cols);
        const int64_t scratch = f + linalg::values_scratch(a.rows, a.cols, a.im != nullptr);
        if (int st = linalg::check_room(ctx, 1, 1, scratch)) return st;
        double* w = linalg::reserve(ctx, scratch);
        if (int st = two_norm(a, w, w + f, &result)) return st;
    } else {
        return ST_UNKNOWN_OPTION;
    }
    stack_drop_below(ctx, 0, nargin);
    return push_real(ctx, result);
}
