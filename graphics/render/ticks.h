// Where ticks and labels go on an axis: the step rule of linear axes and
// the table choice of logarithmic ones, shared by the axes and the grid
// painters so that grid lines fall on ticks. Values are in tick units (data
// value times the axis' tick factor).
#pragma once

#include <cstdint>

struct TickChoice {
    double first_minor;
    double first_major;
    double label_step;
    double major_step;
    double minor_step;
    double first_label;
};

// lo and hi in either order, the label limit c (the largest value a label
// may take), the smallest tick distance and the smallest label distance.
// With labels false the label fields are left as they are. False for a
// degenerate range (NaN, or |hi - lo| below 1e-8 or above 1e18), the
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
// smallest tick (label) distance apart. False when |hi - lo| < 1e-8.
bool choose_log_ticks(double lo, double hi, double r, double t, LogTicks* out);

// The constant tables: one tick per decade, and every whole multiplier.
extern const double kLogTableDecade[2];
extern const double kLogTableWhole[10];

// The tick values v of a linear axis: v = first + i x step while v < limit,
// at most max_count of them (so a step below the spacing of doubles still
// ends). Calls fn(v, data) for each.
template <typename Fn>
void walk_linear_ticks(double first, double step, double limit, int64_t max_count, Fn fn) {
    if (!(step > 0)) return;
    for (int64_t i = 0; i < max_count; ++i) {
        const double v = first + double(i) * step;
        if (!(v < limit)) break;
        fn(v);
    }
}

// The values m x base of a logarithmic table up to the limit, in tick
// units, at most max_count of them; a table entry <= 0 multiplies the base.
template <typename Fn>
void walk_log_ticks(const double* table, double base, double limit, int64_t max_count, Fn fn) {
    if (!(base > 0) || table == nullptr) return;
    double v = base;
    int32_t i = 0;
    for (int64_t count = 0; v < limit && count < max_count; ++count) {
        const double m = table[i];
        if (m <= 0) {
            if (!(-m > 1)) return;
            v *= -m;
            i = 0;
            continue;
        }
        fn(m * v);
        ++i;
    }
}
