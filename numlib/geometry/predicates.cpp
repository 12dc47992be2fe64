// Exact signs of the orientation and in-circle determinants. A rounded
// determinant decides when it exceeds a bound on its rounding error; else
// the determinant is summed exactly as an expansion: a list of doubles in
// increasing magnitude whose bits do not overlap, so that the largest
// carries the sign. Every step (the sum and the product of two doubles,
// each with its rounding error) is exact under round-to-nearest without
// overflow or underflow. Points with exactly representable differences (a
// grid, say) keep the expansions a few terms long.
#include "numlib/geometry/predicates.h"

#include <cmath>

// The error-free product below, and the error bounds, assume every
// operation is rounded on its own.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace geom {

namespace {

constexpr double kEps = 1.1102230246251565e-16; // 2^-53, half an ulp of 1
// Bounds on the rounding error of the two rounded determinants, relative
// to the sum of the magnitudes of their terms.
constexpr double kOrientBound = (3 + 16 * kEps) * kEps;
constexpr double kCircleBound = (10 + 96 * kEps) * kEps;

// s + e == a + b exactly, s the rounded sum.
inline void two_sum(double a, double b, double* s, double* e) {
    const double x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    *s = x;
    *e = (a - av) + (b - bv);
}

// p + e == a * b exactly, p the rounded product.
inline void two_product(double a, double b, double* p, double* e) {
    const double x = a * b;
    *p = x;
#ifdef FP_FAST_FMA
    *e = std::fma(a, b, -x);
#else
    // Each factor split into two halves of 26 bits, whose products are
    // exact.
    constexpr double kSplitter = 134217729.0; // 2^27 + 1
    const double ca = kSplitter * a, cb = kSplitter * b;
    const double ahi = ca - (ca - a), bhi = cb - (cb - b);
    const double alo = a - ahi, blo = b - bhi;
    *e = ((ahi * bhi - x) + ahi * blo + alo * bhi) + alo * blo;
#endif
}

// An expansion with room for N terms; zero terms are dropped as they arise.
template <int N> struct Expansion {
    double t[N];
    int n = 0;

    // Adds b exactly. The running sum passes through the terms from the
    // smallest; the rounding errors left behind are the new small terms.
    void add(double b) {
        double q = b;
        int out = 0;
        for (int i = 0; i < n; ++i) {
            double s, e;
            two_sum(q, t[i], &s, &e);
            if (e != 0) t[out++] = e;
            q = s;
        }
        if (q != 0) t[out++] = q;
        n = out;
    }

    // Adds sign * x * y exactly.
    template <int A, int B>
    void add_product(const Expansion<A>& x, const Expansion<B>& y, double sign) {
        for (int i = 0; i < x.n; ++i)
            for (int j = 0; j < y.n; ++j) {
                double p, e;
                two_product(x.t[i], y.t[j], &p, &e);
                add(sign * e);
                add(sign * p);
            }
    }

    int sign() const { return n == 0 ? 0 : (t[n - 1] > 0 ? 1 : -1); }
};

// a - b exactly, in at most two terms.
Expansion<2> difference(double a, double b) {
    Expansion<2> d;
    two_sum(a, -b, &d.t[1], &d.t[0]);
    d.n = 0;
    if (d.t[0] != 0) d.n = 1;
    if (d.t[1] != 0) d.t[d.n++] = d.t[1];
    return d;
}

int orient_exact(const double* a, const double* b, const double* c) {
    // (ax - cx)(by - cy) - (ay - cy)(bx - cx), multiplied out: each
    // coordinate product is exact in two terms.
    const double terms[6][2] = {{a[0], b[1]},  {-a[0], c[1]}, {-c[0], b[1]},
                                {-a[1], b[0]}, {a[1], c[0]},  {c[1], b[0]}};
    Expansion<13> det;
    for (const auto& t : terms) {
        double p, e;
        two_product(t[0], t[1], &p, &e);
        det.add(e);
        det.add(p);
    }
    return det.sign();
}

// x^2 + y^2 for exact differences x and y.
Expansion<17> lift(const Expansion<2>& x, const Expansion<2>& y) {
    Expansion<17> l;
    l.add_product(x, x, 1);
    l.add_product(y, y, 1);
    return l;
}

// p * s - q * r for exact differences.
Expansion<17> cross(const Expansion<2>& p, const Expansion<2>& s, const Expansion<2>& q,
                    const Expansion<2>& r) {
    Expansion<17> c;
    c.add_product(p, s, 1);
    c.add_product(q, r, -1);
    return c;
}

int incircle_exact(const double* a, const double* b, const double* c, const double* d) {
    const Expansion<2> adx = difference(a[0], d[0]), ady = difference(a[1], d[1]);
    const Expansion<2> bdx = difference(b[0], d[0]), bdy = difference(b[1], d[1]);
    const Expansion<2> cdx = difference(c[0], d[0]), cdy = difference(c[1], d[1]);
    Expansion<1537> det;
    det.add_product(lift(adx, ady), cross(bdx, cdy, cdx, bdy), 1);
    det.add_product(lift(bdx, bdy), cross(cdx, ady, adx, cdy), 1);
    det.add_product(lift(cdx, cdy), cross(adx, bdy, bdx, ady), 1);
    return det.sign();
}

} // namespace

int orient2d(const double* a, const double* b, const double* c) {
    const double left = (a[0] - c[0]) * (b[1] - c[1]);
    const double right = (a[1] - c[1]) * (b[0] - c[0]);
    const double det = left - right;
    const double bound = kOrientBound * (std::fabs(left) + std::fabs(right));
    if (det > bound) return 1;
    if (det < -bound) return -1;
    return orient_exact(a, b, c);
}

int incircle(const double* a, const double* b, const double* c, const double* d) {
    const double adx = a[0] - d[0], ady = a[1] - d[1];
    const double bdx = b[0] - d[0], bdy = b[1] - d[1];
    const double cdx = c[0] - d[0], cdy = c[1] - d[1];
    const double bc1 = bdx * cdy, bc2 = cdx * bdy;
    const double ca1 = cdx * ady, ca2 = adx * cdy;
    const double ab1 = adx * bdy, ab2 = bdx * ady;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bc1 - bc2) + blift * (ca1 - ca2) + clift * (ab1 - ab2);
    const double permanent = (std::fabs(bc1) + std::fabs(bc2)) * alift +
                             (std::fabs(ca1) + std::fabs(ca2)) * blift +
                             (std::fabs(ab1) + std::fabs(ab2)) * clift;
    const double bound = kCircleBound * permanent;
    if (det > bound) return 1;
    if (det < -bound) return -1;
    return incircle_exact(a, b, c, d);
}

double plane_scale(const double* xy, int64_t n) {
    double top = 0;
    for (int64_t i = 0; i < n; ++i)
        top = std::fmax(top, std::fabs(xy[i]));
    if (top == 0) return 1;
    int e = 0;
    std::frexp(top, &e);
    return std::ldexp(1.0, 200 - e);
}

} // namespace geom
