// The level machine quad and integral share. Level 1 takes f(a) and f(b);
// level k >= 2 takes 2^(k-2) midpoints; each finished level gives the
// trapezoid value T(k) and the extrapolated S(k) = (4 T(k) - T(k-1)) / 3.
// The state is a real row whose fields a layout names; integral keeps each
// complex field as two elements, quad one.
//
// Samples on a halving grid can all miss the integrand (sin(16 pi x)^2 on
// [0, 1] is 0 at every dyadic point, a narrow peak falls between the
// points), and then successive S(k) agree on a wrong value. So a level that
// passes the convergence test is checked off the grid: the two-point Gauss
// rule on the level's 2^(k-1) panels, whose nodes no dyadic grid holds, must
// agree with S(k); otherwise the halving goes on.
#pragma once

#include <complex>

#include "engine/builtin.h"

using Cx = std::complex<double>;

struct SimpsonLayout {
    bool complex;
    int level, new_points, count, a, b, x, sum, t, t_prev, s_prev;
    // The check: values taken so far plus 1 (0 outside it), their sum, and
    // the S(k) under test.
    int checked, check_sum, candidate;
};

// quad's QuadState and integral's IntegralState; field 0 is the input count.
// The fields after the tolerances hold the check.
constexpr SimpsonLayout kQuadLayout{false, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15};
constexpr SimpsonLayout kIntegralLayout{true, 1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 21, 22, 24};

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

// Starts the check of S(k) (level k passed the convergence test): sets the
// first abscissa.
void simpson_check_start(double* s, const SimpsonLayout& L, Cx sk);
bool simpson_checking(const double* s, const SimpsonLayout& L);
// Takes a value of the check. True when all are in: *g is the Gauss value,
// and the check is over. Otherwise the next abscissa is set.
bool simpson_check_take(double* s, const SimpsonLayout& L, Cx y, Cx* g);

// The last level: a level beyond it fails (4097 values at most).
constexpr int kSimpsonLastLevel = 13;
// Convergence is tested from level 4 on.
constexpr int kSimpsonFirstTest = 4;
// The check agrees when within this many times the convergence test's
// bound: the Gauss value is the more accurate of the two, and a value
// missed by the grid differs from S(k) by far more.
constexpr double kCheckSlack = 10;

// Refusals that say why (OZM:noConvergence): a function value that is not
// finite, at x (an end or a singular point); the last level passed without
// convergence.
int simpson_refuse_value(EngineContext* ctx, Cx x);
int simpson_refuse_cap(EngineContext* ctx);
