// The margin scan: the closed loop's stability by the Schur-Cohn test, then
// the crossings of the real axis (gain margins) and of the unit circle
// (phase margin) by G = num/den at z = e^(i theta), each refined by 20
// bisections.
#include "numlib/lti/margin.h"

#include <cmath>
#include <limits>

#include "numlib/lti/lti_convert.h"
#include "numlib/lti/lti_eval.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = kPi / 200;
// 1.01 pi: the scan runs a little past z = -1.
constexpr double kScanEnd = 3.173008580125691;
constexpr double kEps = 0x1p-52;
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Loop {
    const double* num;
    ptrdiff_t a;
    const double* den;
    ptrdiff_t n;

    void at(double theta, double* re, double* im) const {
        tf_eval_complex(num, a, den, n, std::cos(theta), std::sin(theta), re, im);
    }
};

// A crossing of the real axis at x: the gain factor -1/x replaces the upper
// or the lower margin where it is the nearer one.
void record_crossing(double x, double w, Margins* m) {
    const double g = -1 / x;
    if (x < -1 / m->gain[1] && (x > -1 || m->gain[1] < 1)) {
        m->gain[1] = g;
        m->gain_at[1] = w;
    } else if (x > -1 / m->gain[0] && (m->gain[0] > 1 || x < 1)) {
        m->gain[0] = g;
        m->gain_at[0] = w;
    }
}

// Bisects [theta - step, theta] 20 times, keeping the end whose test agrees
// with the new value; the midpoint of what is left.
template <class Test> double bisect(double theta, bool want, Test test) {
    double lo = theta - kStep, hi = theta;
    for (int k = 0; k < 20; ++k) {
        const double mid = (lo + hi) / 2;
        if (test(mid) == want)
            hi = mid;
        else
            lo = mid;
    }
    return (lo + hi) / 2;
}

} // namespace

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

bool margin_unit_circle(const double* den, ptrdiff_t n, const double* num, ptrdiff_t a,
                        Margins* out, double* scratch) {
    for (ptrdiff_t k = 0; k <= n; ++k)
        scratch[k] = den[k];
    for (ptrdiff_t k = 0; k <= a; ++k)
        scratch[n - a + k] += num[k];
    if (!poly_is_schur_stable(scratch, n)) return false;
    const Loop loop{num, a, den, n};
    Margins m;
    m.gain[0] = -kInf;
    m.gain[1] = kInf;
    m.gain_at[0] = 0;
    m.gain_at[1] = kPi;
    double sum = 0, sum_abs = 0;
    for (ptrdiff_t k = 0; k <= n; ++k) {
        sum += den[k];
        sum_abs += std::fabs(den[k]);
    }
    // A pole at z = 1 (an integrator) starts with infinite margins; other
    // loops start below 0 so that the scan sees the crossing at 0.
    const bool integrator = std::fabs(sum) / sum_abs < 1e-6;
    bool found = integrator;
    double theta = integrator ? kStep : -kStep;
    double re, im;
    loop.at(theta, &re, &im);
    bool negative = im < 0, inside = re * re + im * im < 1;
    auto negative_at = [&](double w) {
        double r, i;
        loop.at(w, &r, &i);
        return i < 0;
    };
    auto inside_at = [&](double w) {
        double r, i;
        loop.at(w, &r, &i);
        return r * r + i * i < 1;
    };
    while ((theta += kStep) <= kScanEnd) {
        loop.at(theta, &re, &im);
        const bool now_negative = negative ? im < kEps : im < -kEps;
        const bool now_inside = re * re + im * im < 1;
        if (now_negative != negative || im == 0) {
            double w = theta;
            if (now_negative != negative && im != 0)
                w = theta < kPi ? bisect(theta, now_negative, negative_at) : kPi;
            double x, y;
            loop.at(w, &x, &y);
            if (!found) {
                found = true;
                m.gain[0] = m.gain[1] = -1 / x;
                m.gain_at[0] = m.gain_at[1] = w;
            } else {
                record_crossing(x, w, &m);
            }
        }
        if (now_inside != inside) {
            const double w = bisect(theta, now_inside, inside_at);
            double x, y;
            loop.at(w, &x, &y);
            const double distance = std::fabs(std::atan2(-y, -x));
            if (distance < m.phase) {
                m.phase = distance;
                m.phase_at = w;
            }
        }
        negative = now_negative;
        inside = now_inside;
    }
    // z = -1 exactly, where the loop is real.
    double x;
    tf_eval_complex(num, a, den, n, -1, 0, &x, &im);
    record_crossing(x, kPi, &m);
    if (std::isinf(m.gain[0]))
        m.gain[0] = -kInf;
    else if (std::fabs(m.gain[0]) < kEps && std::fabs(m.gain[0]) < den[0] * kEps)
        m.gain[0] = 0;
    if (std::isinf(m.gain[1])) m.gain[1] = kInf;
    *out = m;
    return true;
}

bool margin_continuous(const double* den, ptrdiff_t n, const double* num, ptrdiff_t a, Margins* out,
                       double* scratch) {
    double* num_z = scratch + n + 1;
    double* den_z = num_z + n + 1;
    tf_bilinear_subst(num, a, den, n, 1, -1, 1, 1, num_z, den_z, scratch);
    if (!margin_unit_circle(den_z, n, num_z, n, out, scratch)) return false;
    out->phase_at = std::tan(out->phase_at / 2);
    for (double& w : out->gain_at)
        w = w == kPi ? kInf : std::tan(w / 2);
    return true;
}
