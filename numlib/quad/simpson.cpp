// The shared level machine of quad and integral.
#include "numlib/quad/simpson.h"

#include <cmath>
#include <cstdio>
#include <limits>

// Complex layouts keep the imaginary part at field + 1; real layouts read it as 0.
Cx simpson_get(const double* s, const SimpsonLayout& L, int field) {
    return {s[field], L.complex ? s[field + 1] : 0.0};
}

void simpson_set(double* s, const SimpsonLayout& L, int field, Cx v) {
    s[field] = v.real();
    if (L.complex) s[field + 1] = v.imag();
}

// Level 1 with count 0 means the first value taken is f(a). The infinite T(0) and S(0) are never
// tested, since the test starts at level 4.
void simpson_start(double* s, const SimpsonLayout& L, Cx a, Cx b) {
    const double inf = std::numeric_limits<double>::infinity();
    s[L.level] = 1;
    s[L.new_points] = 0;
    s[L.count] = 0;
    simpson_set(s, L, L.a, a);
    simpson_set(s, L, L.b, b);
    simpson_set(s, L, L.x, a);
    simpson_set(s, L, L.sum, 0);
    simpson_set(s, L, L.t, 0);
    simpson_set(s, L, L.t_prev, inf);
    simpson_set(s, L, L.s_prev, inf);
    s[L.checked] = 0;
}

// At level 1 the first call stores f(a) and moves x to b. The second call gives T(1) = (f(a) +
// f(b))(b - a)/2.
bool simpson_take(double* s, const SimpsonLayout& L, Cx y, Cx* sk) {
    const Cx a = simpson_get(s, L, L.a), b = simpson_get(s, L, L.b);
    const Cx t_prev = simpson_get(s, L, L.t_prev);
    Cx t;
    if (s[L.level] == 1) {
        if (s[L.count] == 0) {
            simpson_set(s, L, L.sum, y);
            simpson_set(s, L, L.x, b);
            s[L.count] = 1;
            return false;
        }
        t = (simpson_get(s, L, L.sum) + y) * (b - a) / 2.0;
    } else {
        // At level k >= 2 the midpoints are summed, x stepping by (b - a)/np. T(k) averages T(k-1)
        // with the midpoint rule of the new points: with a = 0, b = 1 and level 3, np = 2, the
        // points are 1/4 and 3/4, and T(3) = (sum/2 + T(2))/2.
        const Cx sum = simpson_get(s, L, L.sum) + y;
        const double np = s[L.new_points];
        simpson_set(s, L, L.sum, sum);
        s[L.count] += 1;
        if (s[L.count] < np) {
            simpson_set(s, L, L.x, simpson_get(s, L, L.x) + (b - a) / np);
            return false;
        }
        t = ((b - a) * sum / np + t_prev) / 2.0;
    }
    simpson_set(s, L, L.t, t);
    // Component by component, so that the infinite T(0) of level 1 leaves
    // the imaginary part alone.
    *sk = Cx((4 * t.real() - t_prev.real()) / 3, (4 * t.imag() - t_prev.imag()) / 3);
    return true;
}

void simpson_next_level(double* s, const SimpsonLayout& L, Cx sk) {
    const Cx a = simpson_get(s, L, L.a), b = simpson_get(s, L, L.b);
    simpson_set(s, L, L.t_prev, simpson_get(s, L, L.t));
    simpson_set(s, L, L.s_prev, sk);
    s[L.level] += 1;
    s[L.sum] = 0;
    if (L.complex) s[L.sum + 1] = 0;
    s[L.count] = 0;
    // np = 2^(level - 2) after the increment. Reaching level 3 gives np = 2 and a first x of a +
    // (b - a)/4.
    const double np = std::ldexp(1.0, int(s[L.level]) - 2);
    s[L.new_points] = np;
    simpson_set(s, L, L.x, a + (b - a) / 2.0 / np);
}

namespace {

// Abscissa j of the check: node j mod 2 of panel j / 2, at 1/2 -+ 1/(2 sqrt 3)
// of the panel.
Cx check_point(const double* s, const SimpsonLayout& L, double j) {
    constexpr double kGaussNode = 0.21132486540518713; // 1/2 - 1/(2 sqrt 3)
    const Cx a = simpson_get(s, L, L.a), b = simpson_get(s, L, L.b);
    // At level k there are 2^(k-1) panels. j = 3 means panel 1 at its second node.
    const double panels = std::ldexp(1.0, int(s[L.level]) - 1);
    const double panel = std::floor(j / 2);
    const double offset = std::fmod(j, 2) == 0 ? kGaussNode : 1 - kGaussNode;
    return a + (b - a) * ((panel + offset) / panels);
}

} // namespace

void simpson_check_start(double* s, const SimpsonLayout& L, Cx sk) {
    simpson_set(s, L, L.candidate, sk);
    simpson_set(s, L, L.check_sum, 0);
    // checked = 1 means no value is taken yet; the first abscissa is node j = 0.
    s[L.checked] = 1;
    simpson_set(s, L, L.x, check_point(s, L, 0));
}

bool simpson_checking(const double* s, const SimpsonLayout& L) {
    return s[L.checked] != 0;
}

// The value at node j arrives while checked is j + 1. points = 2^k, two nodes for each of the
// 2^(k-1) panels.
bool simpson_check_take(double* s, const SimpsonLayout& L, Cx y, Cx* g) {
    const Cx sum = simpson_get(s, L, L.check_sum) + y;
    simpson_set(s, L, L.check_sum, sum);
    const double taken = s[L.checked];
    const double points = std::ldexp(1.0, int(s[L.level]));
    if (taken < points) {
        s[L.checked] = taken + 1;
        simpson_set(s, L, L.x, check_point(s, L, taken));
        return false;
    }
    // Resetting checked to 0 ends the check, so simpson_checking is false afterwards.
    s[L.checked] = 0;
    const Cx a = simpson_get(s, L, L.a), b = simpson_get(s, L, L.b);
    *g = (b - a) * sum / points;
    return true;
}

int simpson_refuse_value(EngineContext* ctx, Cx x) {
    char text[128];
    // A complex x prints its imaginary part with an explicit sign.
    if (x.imag() == 0)
        std::snprintf(text, sizeof text, "Integrand is not finite at x = %.10g", x.real());
    else
        std::snprintf(text, sizeof text, "Integrand is not finite at x = %.10g%+.10gi", x.real(),
                      x.imag());
    return err_raise_id(ctx, "OZM:noConvergence", -1, text, -1);
}

// 4097 = 2^12 + 1, the points counted at level 13.
int simpson_refuse_cap(EngineContext* ctx) {
    return err_raise_id(ctx, "OZM:noConvergence", -1,
                        "Integral did not converge within 4097 function values (the integrand "
                        "varies too fast or oscillates for the tolerance)",
                        -1);
}
