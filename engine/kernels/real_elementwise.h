// Element-wise arithmetic and the sum of real doubles in one pass, shared by
// the operators' in-place and borrowed paths. An operand steps by 1, or by 0
// when it is one element. The output may start at or before the operands'
// elements in memory (a result built in the place of its operands): element
// k is written only after every element at k or before it was read.
#pragma once

#include <cmath>
#include <cstdint>

namespace kern {

enum RealOp { REAL_PLUS, REAL_MINUS, REAL_TIMES, REAL_RDIVIDE, REAL_LDIVIDE, REAL_REM, REAL_MOD };

// The remainder of x / y with the sign of x, bit for bit fmod's, at a
// fraction of its time. With the quotient's integral part t (below 2^52)
// x - t * y is exact in one fma when t is right; a t one off (x / y
// rounded across an integer) leaves the remainder out of range, and such
// elements, zero divisors, infinities, NaN and huge quotients take fmod.
inline double real_rem(double x, double y) {
    const double q = x / y;
    if (std::fabs(q) < 0x1p52) {
        const double t = double(int64_t(q));
        const double r = std::fma(-t, y, x);
        if (std::fabs(r) < std::fabs(y) && (r == 0 || (r < 0) == (x < 0)))
            return std::copysign(r, x);
    }
    return std::fmod(x, y);
}

// The modulus with the sign of the divisor: the remainder, plus the divisor
// when their signs differ. Adding only then keeps exact results exact
// (mod(0.3, 1) is 0.3). A zero divisor gives x.
inline double real_mod(double x, double y) {
    if (y == 0) return x;
    double r = real_rem(x, y);
    if (r != 0 && (r < 0) != (y < 0)) r += y;
    return r;
}

template <class Op>
void real_each(const double* a, int64_t as, const double* b, int64_t bs, double* out, int64_t n,
               Op op) {
    if (as == 0) {
        const double x = a[0];
        for (int64_t k = 0; k < n; ++k)
            out[k] = op(x, b[k]);
    } else if (bs == 0) {
        const double y = b[0];
        for (int64_t k = 0; k < n; ++k)
            out[k] = op(a[k], y);
    } else {
        for (int64_t k = 0; k < n; ++k)
            out[k] = op(a[k], b[k]);
    }
}

// out[k] = a[k] op b[k]; \ divides b by a.
inline void real_elementwise(RealOp op, const double* a, int64_t as, const double* b, int64_t bs,
                             double* out, int64_t n) {
    switch (op) {
    case REAL_PLUS:
        return real_each(a, as, b, bs, out, n, [](double x, double y) { return x + y; });
    case REAL_MINUS:
        return real_each(a, as, b, bs, out, n, [](double x, double y) { return x - y; });
    case REAL_TIMES:
        return real_each(a, as, b, bs, out, n, [](double x, double y) { return x * y; });
    case REAL_RDIVIDE:
        return real_each(a, as, b, bs, out, n, [](double x, double y) { return x / y; });
    case REAL_LDIVIDE:
        return real_each(a, as, b, bs, out, n, [](double x, double y) { return y / x; });
    case REAL_REM:
        return real_each(a, as, b, bs, out, n, [](double x, double y) { return real_rem(x, y); });
    case REAL_MOD:
        return real_each(a, as, b, bs, out, n, [](double x, double y) { return real_mod(x, y); });
    }
}

// The sum in element order from 0, as the reductions add a line.
inline double real_sum(const double* x, int64_t n) {
    double s = 0;
    for (int64_t k = 0; k < n; ++k)
        s += x[k];
    return s;
}

} // namespace kern
