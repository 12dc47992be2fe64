// The margin search. The closed loop's stability comes first (Schur-Cohn
// for a discrete loop; the eigenvalues of the balanced companion matrix for
// a continuous one). Then G is sampled on a grid built from the poles and
// zeros: logarithmic over their frequencies and three decades beyond,
// finer around each lightly damped one, where |G| may rise above 1 and fall
// back within a fraction of the frequency. Each sign change of |G| - 1 (a
// phase crossing) and of Im G (a gain crossing) between grid points is
// bisected until the bracket is two neighbouring doubles; a pair of them
// between two grid points shows as a dip of the measure, searched for the
// other sign. Both signs come from N conj(D), which stays finite at poles
// and zeros, evaluated so that nothing overflows: for |s| > 1 the
// polynomials are evaluated in 1/s.
#include "numlib/lti/margin.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/kernels/complex_arith.h"
#include "engine/kernels/roots.h"

namespace {

using kern::Cx;

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 0x1p-52;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Grid density: points per decade, and at most this many in all (the
// density falls when the roots span more than 700 decades).
constexpr double kPerDecade = 30;
constexpr int64_t kGlobalPoints = 21000;
// Uniform points over [0, pi] for discrete loops.
constexpr int64_t kUniformPoints = 400;
// Around a root with damping below kLightDamping: offsets from a quarter of
// its real part (at least 1e-12 of its modulus) growing by kWindowGrowth up
// to kWindowReach of its modulus, on both sides of its imaginary part.
constexpr double kLightDamping = 0.5;
constexpr double kWindowGrowth = 1.25;
constexpr double kWindowReach = 0.3;
constexpr double kWindowFloor = 1e-12;
constexpr int64_t kWindowPoints = 245;

// Highest coefficient first: c(x).
Cx horner(const double* c, ptrdiff_t deg, Cx x) {
    Cx v{c[0], 0};
    for (ptrdiff_t k = 1; k <= deg; ++k)
        v = v * x + Cx{c[k], 0};
    return v;
}

// c(x) / x^deg = sum c[k] t^k with t = 1/x.
Cx horner_reversed(const double* c, ptrdiff_t deg, Cx t) {
    Cx v{c[deg], 0};
    for (ptrdiff_t k = deg - 1; k >= 0; --k)
        v = v * t + Cx{c[k], 0};
    return v;
}

// i^k for any integer k.
Cx i_power(ptrdiff_t k) {
    switch (((k % 4) + 4) % 4) {
    case 0:
        return {1, 0};
    case 1:
        return {0, 1};
    case 2:
        return {-1, 0};
    default:
        return {0, -1};
    }
}

// The two signed measures of a point: (|N|^2 - |D|^2) / (|N|^2 + |D|^2),
// of the sign of |G| - 1, and Im(N conj D) / (|N|^2 + |D|^2), of the sign of
// Im G. Both lie in [-1, 1] and are continuous through poles and zeros.
struct Measure {
    double mag;
    double im;
};

struct Loop {
    const double* num;
    ptrdiff_t a;
    const double* den;
    ptrdiff_t n;
    bool discrete;

    // N and D at the point of frequency w, divided by one common factor so
    // that the larger part is at most 1 in magnitude.
    void at(double w, Cx* nv, Cx* dv) const {
        if (discrete) {
            const Cx z = w == kPi ? Cx{-1, 0} : Cx{std::cos(w), std::sin(w)};
            *nv = horner(num, a, z);
            *dv = horner(den, n, z);
        } else if (w <= 1) {
            *nv = horner(num, a, {0, w});
            *dv = horner(den, n, {0, w});
        } else {
            // N / s^n = s^(a - n) N(s) / s^a, D / s^n.
            const Cx t{0, -1 / w};
            const Cx f = std::pow(w, double(a - n)) * i_power(a - n);
            *nv = f * horner_reversed(num, a, t);
            *dv = horner_reversed(den, n, t);
        }
        scale(nv, dv);
    }

    // The limits for w to infinity, divided by s^n.
    void at_infinity(Cx* nv, Cx* dv) const {
        *nv = {a == n ? num[0] : 0.0, 0};
        *dv = {den[0], 0};
        scale(nv, dv);
    }

    static void scale(Cx* nv, Cx* dv) {
        const double m =
            std::max({std::fabs(nv->re), std::fabs(nv->im), std::fabs(dv->re), std::fabs(dv->im)});
        if (m > 0 && std::isfinite(m)) {
            *nv = (1 / m) * *nv;
            *dv = (1 / m) * *dv;
        }
    }

    static Measure measure(Cx nv, Cx dv) {
        const double pn = kern::norm2(nv), pd = kern::norm2(dv), sum = pn + pd;
        if (!(sum > 0)) return {0, 0};
        return {(pn - pd) / sum, (nv.im * dv.re - nv.re * dv.im) / sum};
    }

    Measure measure_at(double w) const {
        Cx nv, dv;
        at(w, &nv, &dv);
        return measure(nv, dv);
    }
};

// The running result: the nearest gain factors on either side of 1 and the
// least phase distance, each at the lowest frequency where it occurs.
struct Result {
    Margins m;

    Result(double top) {
        m.gain[0] = -kInf;
        m.gain[1] = kInf;
        m.gain_at[0] = 0;
        m.gain_at[1] = top;
    }

    // G = N/D is real here: k = -1/G = -Re(D conj N) / |N|^2.
    void gain(Cx nv, Cx dv, double w) {
        const double nn = kern::norm2(nv);
        if (nn == 0) return;
        const double k = -(dv.re * nv.re + dv.im * nv.im) / nn;
        if (!std::isfinite(k)) return;
        if (k >= 1 && (k < m.gain[1] || (k == m.gain[1] && w < m.gain_at[1]))) {
            m.gain[1] = k;
            m.gain_at[1] = w;
        }
        if (k <= 1 && (k > m.gain[0] || (k == m.gain[0] && w < m.gain_at[0]))) {
            m.gain[0] = k;
            m.gain_at[0] = w;
        }
    }

    // |G| = 1 here: the distance of the phase of N conj D from -pi.
    void phase(Cx nv, Cx dv, double w) {
        const Cx p = nv * kern::conj(dv);
        const double d = std::fabs(std::atan2(-p.im, -p.re));
        if (d < m.phase) {
            m.phase = d;
            m.phase_at = w;
        }
    }
};

bool same_sign(double x, double y) {
    return (x > 0) == (y > 0);
}

// Bisects [lo, hi], where the measure picked by `pick` has the sign of
// f_lo at lo and the other sign at hi, until the bracket is two neighbouring
// doubles; geometrically when lo > 0 (first shrinking a bracket from 0).
template <class Pick>
double refine(const Loop& loop, double lo, double hi, double f_lo, Pick pick) {
    if (lo == 0 && !loop.discrete) {
        double w = hi;
        while (w > 1e-300) {
            const double f = pick(loop.measure_at(w / 16));
            if (f == 0) return w / 16;
            if (same_sign(f, f_lo)) {
                lo = w / 16;
                break;
            }
            w /= 16;
            hi = w;
        }
        if (lo == 0) return hi;
    }
    for (int k = 0; k < 2200; ++k) {
        const double mid = lo > 0 && !loop.discrete ? lo * std::sqrt(hi / lo) : lo + (hi - lo) / 2;
        if (!(mid > lo && mid < hi)) break;
        const double f = pick(loop.measure_at(mid));
        if (f == 0) return mid;
        if (same_sign(f, f_lo))
            lo = mid;
        else
            hi = mid;
    }
    return lo + (hi - lo) / 2;
}

double pick_mag(Measure m) {
    return m.mag;
}
double pick_im(Measure m) {
    return m.im;
}

// Leading zero coefficients dropped.
ptrdiff_t strip_leading(const double** c, ptrdiff_t deg) {
    while (deg > 0 && (*c)[0] == 0) {
        ++*c;
        --deg;
    }
    return deg;
}

// The roots that shape the response: for a discrete loop their continuous
// equivalents ln z (roots at z = 0 and z = 1 left out), for a continuous one
// the roots themselves (roots at 0 left out). Returns how many were kept.
ptrdiff_t shaping_roots(const double* c, ptrdiff_t deg, bool discrete, double* re, double* im,
                        double* work) {
    deg = strip_leading(&c, deg);
    if (deg < 1 || c[0] == 0) return 0;
    if (!kern::poly_roots_companion(c, deg, {re, im}, work, nullptr)) return 0;
    ptrdiff_t kept = 0;
    for (ptrdiff_t k = 0; k < deg; ++k) {
        double x = re[k], y = im[k];
        if (discrete) {
            const double r = kern::modulus(x, y);
            if (r == 0 || !std::isfinite(r)) continue;
            const double arg = std::atan2(y, x);
            x = std::log(r);
            y = arg;
        }
        if (!(kern::modulus(x, y) > 0) || !std::isfinite(x) || !std::isfinite(y)) continue;
        re[kept] = x;
        im[kept] = y;
        ++kept;
    }
    return kept;
}

// The grid for roots s_k = re + i im (count of them): the frequencies in
// increasing order, 0 first; for a discrete loop pi last. Returns the count.
ptrdiff_t build_grid(const double* re, const double* im, ptrdiff_t count, bool discrete,
                     double* grid) {
    double lo = kInf, hi = 0;
    for (ptrdiff_t k = 0; k < count; ++k) {
        const double r = kern::modulus(re[k], im[k]);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    if (count == 0) {
        lo = 1;
        hi = 1;
    }
    lo /= 1000;
    hi *= 1000;
    if (discrete) {
        lo = std::min(lo, kPi / 1e4);
        hi = kPi;
    }
    ptrdiff_t g = 0;
    grid[g++] = 0;
    const double span = std::log(hi) - std::log(lo);
    const auto steps = ptrdiff_t(
        std::min<double>(double(kGlobalPoints - 1), std::ceil(span / std::log(10.0) * kPerDecade)));
    for (ptrdiff_t k = 0; k <= steps; ++k)
        grid[g++] =
            std::exp(std::log(lo) + span * double(k) / double(std::max<ptrdiff_t>(steps, 1)));
    if (discrete)
        for (ptrdiff_t k = 1; k < kUniformPoints; ++k)
            grid[g++] = kPi * double(k) / double(kUniformPoints);
    for (ptrdiff_t k = 0; k < count; ++k) {
        const double r = kern::modulus(re[k], im[k]);
        const double damping = std::fabs(re[k]) / r;
        if (!(damping < kLightDamping)) continue;
        const double centre = std::fabs(im[k]);
        grid[g++] = centre;
        for (double d = std::max(std::fabs(re[k]) / 4, kWindowFloor * r); d <= kWindowReach * r;
             d *= kWindowGrowth) {
            grid[g++] = centre - d;
            grid[g++] = centre + d;
        }
    }
    if (discrete) grid[g++] = kPi;
    // Only [0, pi] for a discrete loop, only non-negative frequencies.
    const double top = discrete ? kPi : kInf;
    g = std::remove_if(grid, grid + g, [&](double w) { return !(w >= 0 && w <= top); }) - grid;
    std::sort(grid, grid + g);
    return std::unique(grid, grid + g) - grid;
}

// Records the crossing at x as a gain or a phase crossing.
void record_crossing(const Loop& loop, double x, bool gain, Result* res) {
    Cx xn, xd;
    loop.at(x, &xn, &xd);
    if (gain)
        res->gain(xn, xd, x);
    else
        res->phase(xn, xd, x);
}

// Records a crossing of the measure picked by `pick` refined in [lo, hi],
// where it has the sign of f_lo at lo and the other at hi.
template <class Pick>
void crossing(const Loop& loop, double lo, double hi, double f_lo, Pick pick, bool gain,
              Result* res) {
    record_crossing(loop, refine(loop, lo, hi, f_lo, pick), gain, res);
}

// A pair of crossings closer than the grid step leaves the measure with
// one sign at the grid points around them, but with a sampled dip of its
// magnitude at mid. A golden-section search for the extremum over
// [lo, hi] stops at the first point of the other sign, which splits the
// dip into two sign changes.
template <class Pick>
void dip(const Loop& loop, double lo, double hi, double f_lo, Pick pick, bool gain, Result* res) {
    constexpr double kGolden = 0.6180339887498949;
    const double sign = f_lo > 0 ? 1 : -1;
    double a = lo, b = hi;
    double x1 = b - kGolden * (b - a), x2 = a + kGolden * (b - a);
    double f1 = sign * pick(loop.measure_at(x1)), f2 = sign * pick(loop.measure_at(x2));
    for (int k = 0; k < 200 && f1 > 0 && f2 > 0; ++k) {
        if (f1 < f2) {
            b = x2, x2 = x1, f2 = f1;
            x1 = b - kGolden * (b - a);
            if (!(x1 > a && x1 < x2)) return;
            f1 = sign * pick(loop.measure_at(x1));
        } else {
            a = x1, x1 = x2, f1 = f2;
            x2 = a + kGolden * (b - a);
            if (!(x2 > x1 && x2 < b)) return;
            f2 = sign * pick(loop.measure_at(x2));
        }
    }
    const double x = f1 <= 0 ? x1 : f2 <= 0 ? x2 : -1;
    if (x < 0) return;
    const double fx = pick(loop.measure_at(x));
    if (fx == 0) return record_crossing(loop, x, gain, res);
    crossing(loop, lo, x, f_lo, pick, gain, res);
    crossing(loop, x, hi, fx, pick, gain, res);
}

// A sampled dip of |f| at w1, the middle of three points of one sign,
// deep enough to be searched: the parabola through the three points falls
// at least halfway from f1 to 0 (a flat stretch whose rounding makes
// dips does not).
bool sampled_dip(double w0, double f0, double w1, double f1, double w2, double f2) {
    if (f0 == 0 || f1 == 0 || f2 == 0 || !same_sign(f0, f1) || !same_sign(f1, f2)) return false;
    const double s = f1 > 0 ? 1 : -1;
    f0 *= s, f1 *= s, f2 *= s;
    if (!(f1 <= f0 && f1 <= f2 && (f1 < f0 || f1 < f2))) return false;
    // f1 + b (w - w1) + a (w - w1)^2 through the three points.
    const double d0 = w0 - w1, d2 = w2 - w1;
    const double s0 = (f0 - f1) / d0, s2 = (f2 - f1) / d2;
    const double a = (s0 - s2) / (d0 - d2), b = s0 - a * d0;
    return a > 0 && b * b / (4 * a) >= 0.5 * f1;
}

// The search over the grid, then the limit at infinite frequency of a
// continuous loop.
void search(const Loop& loop, const double* grid, ptrdiff_t count, Result* res) {
    Measure prev{0, 0}, before{0, 0};
    for (ptrdiff_t i = 0; i < count; ++i) {
        const double w = grid[i];
        Cx nv, dv;
        loop.at(w, &nv, &dv);
        const Measure cur = Loop::measure(nv, dv);
        if (cur.im == 0) res->gain(nv, dv, w);
        if (cur.mag == 0) res->phase(nv, dv, w);
        if (i > 0) {
            const double lo = grid[i - 1];
            if (prev.im != 0 && cur.im != 0 && !same_sign(prev.im, cur.im))
                crossing(loop, lo, w, prev.im, pick_im, true, res);
            if (prev.mag != 0 && cur.mag != 0 && !same_sign(prev.mag, cur.mag))
                crossing(loop, lo, w, prev.mag, pick_mag, false, res);
        }
        if (i > 1) {
            const double lo = grid[i - 2];
            const double mid = grid[i - 1];
            if (sampled_dip(lo, before.im, mid, prev.im, w, cur.im))
                dip(loop, lo, w, before.im, pick_im, true, res);
            if (sampled_dip(lo, before.mag, mid, prev.mag, w, cur.mag))
                dip(loop, lo, w, before.mag, pick_mag, false, res);
        }
        before = prev;
        prev = cur;
    }
    if (loop.discrete || count == 0) return;
    // Beyond the grid |G| follows its asymptote: one more crossing of 1 at
    // most, bracketed by growing the frequency.
    Cx nv, dv;
    loop.at_infinity(&nv, &dv);
    const Measure end = Loop::measure(nv, dv);
    res->gain(nv, dv, kInf);
    if (end.mag == 0) res->phase(nv, dv, kInf);
    const double last = grid[count - 1];
    const double f_last = prev.mag;
    if (f_last == 0 || end.mag == 0 || same_sign(f_last, end.mag)) return;
    for (double w = last; w < 1e300; w *= 16) {
        const double f = loop.measure_at(w * 16).mag;
        if (f != 0 && same_sign(f, f_last)) continue;
        const double x = f == 0 ? w * 16 : refine(loop, w, w * 16, f_last, pick_mag);
        Cx xn, xd;
        loop.at(x, &xn, &xd);
        res->phase(xn, xd, x);
        return;
    }
}

// Roots this close to the axis, relative to their modulus, count as on it.
constexpr double kOnAxis = 1e-13;

// Stability of the continuous closed loop c (degree n): every root, an
// eigenvalue of the balanced companion matrix, strictly left of the axis.
// Any expanded image of c (a bilinear map for Schur-Cohn) rounds a stable
// loop of high order into one with roots outside. re and im hold n
// doubles, work poly_roots_companion_scratch(n).
bool hurwitz_stable(const double* c, ptrdiff_t n, double* re, double* im, double* work) {
    n = strip_leading(&c, n);
    if (c[0] == 0 || n == 0) return true;
    if (c[n] == 0) return false;
    if (!kern::poly_roots_companion(c, n, {re, im}, work, nullptr)) return false;
    for (ptrdiff_t k = 0; k < n; ++k)
        if (!(re[k] < -kOnAxis * kern::modulus(re[k], im[k]))) return false;
    return true;
}

bool margins(const double* den, ptrdiff_t n, const double* num, ptrdiff_t a, bool discrete,
             Margins* out, double* scratch) {
    double* closed = scratch;
    double* re = closed + n + 1;
    double* im = re + n + a;
    double* work = im + n + a;
    double* grid = work + n * n + 2 * n;
    std::copy(den, den + n + 1, closed);
    for (ptrdiff_t k = 0; k <= a; ++k)
        closed[n - a + k] += num[k];
    const bool stable =
        discrete ? poly_is_schur_stable(closed, n) : hurwitz_stable(closed, n, re, im, work);
    if (!stable) return false;
    ptrdiff_t count = shaping_roots(den, n, discrete, re, im, work);
    count += shaping_roots(num, a, discrete, re + count, im + count, work);
    const ptrdiff_t points = build_grid(re, im, count, discrete, grid);
    Result res(discrete ? kPi : kInf);
    search(Loop{num, a, den, n, discrete}, grid, points, &res);
    // A lower bound at the rounding of a pole at z = 1 is that pole's 0.
    if (std::fabs(res.m.gain[0]) < kEps && std::fabs(res.m.gain[0]) < std::fabs(den[0]) * kEps)
        res.m.gain[0] = 0;
    *out = res.m;
    return true;
}

} // namespace

int64_t margin_scratch(int64_t n, int64_t a) {
    const int64_t grid = 2 + kGlobalPoints + kUniformPoints + kWindowPoints * (n + a);
    return (n + 1) + 2 * (n + a) + grid + n * n + 2 * n;
}

bool poly_is_schur_stable(double* c, ptrdiff_t n) {
    ptrdiff_t first = 0;
    while (first <= n && c[first] == 0)
        ++first;
    if (first > n) return true;
    double* a = c + first;
    ptrdiff_t d = n - first;
    if (a[0] < 0)
        for (ptrdiff_t i = 0; i <= d; ++i)
            a[i] = -a[i];
    while (d > 0) {
        const double k = a[d] / a[0];
        for (ptrdiff_t i = 0; i < d - i; ++i) {
            const double lo = a[i], hi = a[d - i];
            a[i] = lo - k * hi;
            a[d - i] = hi - k * lo;
        }
        if (d % 2 == 0) a[d / 2] *= 1 - k;
        --d;
        if (!(a[0] > 0)) return false;
    }
    return true;
}

bool margin_continuous(const double* den, ptrdiff_t n, const double* num, ptrdiff_t a, Margins* out,
                       double* scratch) {
    return margins(den, n, num, a, false, out, scratch);
}

bool margin_discrete(const double* den, ptrdiff_t n, const double* num, ptrdiff_t a, Margins* out,
                     double* scratch) {
    return margins(den, n, num, a, true, out, scratch);
}
