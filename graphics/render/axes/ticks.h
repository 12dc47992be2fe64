// Where ticks and labels go on an axis: the step rule of linear axes and
// the table choice of logarithmic ones, shared by the axes and the grid
// painters so that grid lines fall on ticks. Values are in tick units (data
// value times the axis' tick factor). Every walk over tick values is
// bounded: a step below the spacing of doubles, or a zoom that packs
// millions of ticks into an axis, still ends.
#pragma once

#include <cmath>
#include <cstdint>

struct TickChoice {
    double first_minor;
    double first_major;
    double label_step;
    double major_step;
    double minor_step;
    double first_label;
};

// A range too narrow for ticks: |hi - lo| not above kNarrowestTickRange
// times the larger magnitude of its ends (the digits of doubles could not
// step across it), or below kNarrowestTickSpan.
constexpr double kNarrowestTickRange = 1e-13;
constexpr double kNarrowestTickSpan = 1e-300;
bool too_narrow(double lo, double hi);

// lo and hi in either order, the label limit c (the largest value a label
// may take), the smallest tick distance and the smallest label distance.
// With labels false the label fields are left as they are. Labels that
// would show one value alone come at the largest finer step of 1, 2 or 5
// that shows two, when those keep half the smallest label distance. False for a
// degenerate range (NaN, too narrow, or |hi - lo| above 1e18), the
// outputs still set.
bool choose_ticks(double lo, double hi, double label_limit, double min_tick, double min_label,
                  bool labels, TickChoice* out);

// A logarithmic table: multipliers in [1, 10) ascending, then -k: the
// decade base times k, and the table again.
struct LogTicks {
    double base;
    const double* minor;
    const double* major;
    const double* label;
};
// lo, hi positive tick values; r and t the factors between two values one
// smallest tick (label) distance apart. False when the range is too
// narrow, and when the smaller of the two is not positive and finite (base
// is then that value, and no walk places a tick).
bool choose_log_ticks(double lo, double hi, double r, double t, LogTicks* out);

// The constant tables: one tick per decade, and every whole multiplier.
extern const double kLogTableDecade[2];
extern const double kLogTableWhole[10];
// The tables the choice walks, coarsest first, each list ended by null.
extern const double* const kLogTickSequence[];
extern const double* const kLogLabelSequence[];

// The largest power of ten not above x > 0 (finite), as the double
// nearest to it.
double power_of_ten_below(double x);

// The most ticks an axis length in drawing units gets: one a unit, plus 2.
int64_t tick_budget(double length);

// A tick factor that is not finite and positive leaves its axis without
// ticks, grid lines or labels.
inline bool usable_tick_factor(double f) {
    return std::isfinite(f) && f > 0;
}

// A label value that only the rounding of the step walk keeps from 0
// (within a hundredth of the step) shows and stands as 0.
inline double snap_label_to_zero(double v, double step) {
    return std::fabs(v / step) < 0.01 ? 0.0 : v;
}

// The tick values v = first + i x step while v < limit, at most max_count
// of them. Calls fn(v) for each.
template <typename Fn>
void walk_linear_ticks(double first, double step, double limit, int64_t max_count, Fn fn) {
    if (!(step > 0)) return;
    for (int64_t i = 0; i < max_count; ++i) {
        const double v = first + double(i) * step;
        if (!(v < limit)) break;
        fn(v);
    }
}

// The values m x v of a logarithmic table, v starting at base and growing
// at each terminator, while v < limit. fn(value) tells whether it placed a
// tick; the walk stops after max_count placed ones. The constant tables
// grow v at least tenfold a pass, so the walk ends on its own as well.
template <typename Fn>
void walk_log_ticks(const double* table, double base, double limit, int64_t max_count, Fn fn) {
    if (!(base > 0) || table == nullptr) return;
    double v = base;
    int32_t i = 0;
    int64_t placed = 0;
    while (v < limit && placed < max_count) {
        const double m = table[i];
        if (m <= 0) {
            if (!(-m > 1)) return;
            v *= -m;
            i = 0;
            continue;
        }
        if (fn(m * v)) ++placed;
        ++i;
    }
}
