// The level machine quad and integral share. Level 1 takes f(a) and f(b);
// level k >= 2 takes 2^(k-2) midpoints; each finished level gives the
// trapezoid value T(k) and the extrapolated S(k) = (4 T(k) - T(k-1)) / 3.
// The state is a real row whose fields a layout names; integral keeps each
// complex field as two elements, quad one.
#pragma once

#include <complex>

using Cx = std::complex<double>;

struct SimpsonLayout {
    bool complex;
    int level, new_points, count, a, b, x, sum, t, t_prev, s_prev;
};

// quad's QuadState and integral's IntegralState; field 0 is the input count.
constexpr SimpsonLayout kQuadLayout{false, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr SimpsonLayout kIntegralLayout{true, 1, 2, 3, 4, 6, 8, 10, 12, 14, 16};

Cx simpson_get(const double* s, const SimpsonLayout& L, int field);
void simpson_set(double* s, const SimpsonLayout& L, int field, Cx v);

// Level 1 before any value: T(0) and S(0) infinite, the first abscissa a.
void simpson_start(double* s, const SimpsonLayout& L, Cx a, Cx b);

// Takes the value at the pending abscissa. True when it finished level k:
// *sk is S(k), and the state still holds S(k-1) for the convergence test.
// Otherwise the next abscissa is set.
bool simpson_take(double* s, const SimpsonLayout& L, Cx y, Cx* sk);

// Moves on to level k + 1 after a level that did not converge.
void simpson_next_level(double* s, const SimpsonLayout& L, Cx sk);

// The last level: a level beyond it fails (4097 values at most).
constexpr int kSimpsonLastLevel = 13;
// Convergence is tested from level 4 on.
constexpr int kSimpsonFirstTest = 4;
