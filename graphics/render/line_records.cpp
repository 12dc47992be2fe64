// Line, infinite-line and bar records. Every count is checked against the
// record's own length before a payload double is read: a count that does
// not fit means a corrupt record, of which nothing is drawn. Points far
// outside the plot are pulled in before they reach the host, and nothing
// non-finite is handed to it but the points that end a run.
#include "graphics/render/line_records.h"

#include <cmath>
#include <utility>

#include "graphics/render/markers.h"
#include "graphics/render/scales.h"

namespace {

constexpr uint32_t kLogXFlags = 0x09;
constexpr uint32_t kLogYFlags = 0x12;
constexpr uint32_t kLogAltFlags = 0x180;

// Payload positions of the line records: the long style, then m, x[m],
// y[m] (and a third array for opcodes 2 and 15).
constexpr int32_t kLineCountAt = kLongStyleSize;
// Of the bar record: the short style, kind, width, m, positions, values
// and, for intervals, bases.
constexpr int32_t kBarKindAt = kShortStyleSize;
constexpr int32_t kBarWidthAt = kShortStyleSize + 1;
constexpr int32_t kBarCountAt = kShortStyleSize + 2;
constexpr uint32_t kBarHorizontal = 1;
constexpr uint32_t kBarIntervals = 2;
// Of the infinite line: the short style, then a, b, c.
constexpr int32_t kLineCoefficientsAt = kShortStyleSize;

// The count at payload[at] when it is a whole number and its `per` arrays
// fit the record after it; -1 for a corrupt record.
int64_t record_count(const ListRecord& r, int32_t at, int32_t per) {
    if (r.n <= at) return -1;
    const double v = r.payload[at];
    if (!(v >= 0 && v <= r.n) || std::trunc(v) != v) return -1;
    const int64_t m = int64_t(v);
    return int64_t(at) + 1 + per * m <= r.n ? m : -1;
}

int64_t line_count(const ListRecord& r) {
    const bool three_arrays = r.opcode == kOpPolylineQ || r.opcode == kOpPolyline3;
    return record_count(r, kLineCountAt, three_arrays ? 3 : 2);
}

bool finite(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

// Far points come closer, so that the host never meets huge coordinates:
// beyond R in x the point moves towards the origin, else y stops at R.
void pull_in(double r, double* x, double* y) {
    const double ax = std::fabs(*x);
    if (ax > r) {
        const double f = r / (ax + std::fabs(*y));
        *x *= f;
        *y *= f;
    } else if (std::fabs(*y) > r) {
        *y = std::copysign(r, *y);
    }
}

// The axis bases of the records being drawn: 1 on a logarithmic axis.
bool log_x(const SubplotRecord* s) {
    return (s->scale_flags & kLogXFlags) != 0;
}

bool log_y(const SubplotRecord* s) {
    return (s->scale_flags & (s->alt_current ? kLogAltFlags : kLogYFlags)) != 0;
}

// The stems of one run: vertical from the base level, or in a polar
// subplot from the transformed origin.
void draw_stems(const RecordPainter& p, const PlotStyle& style, const double* x, const double* y,
                int32_t n, double base_x, double base_y) {
    const bool polar = p.subplot->polar != 0;
    for (int32_t k = 0; k < n; ++k) {
        const double xs[2] = {polar ? base_x : x[k], x[k]};
        const double ys[2] = {base_y, y[k]};
        p.ops->draw_polyline(xs, ys, 2, &style, p.context);
    }
}

// Coordinates outside the plot rectangle fold to one plot size beyond its
// edges, so a bar reaching far out keeps its visible part and its edge.
double fold(double v, double e0, double e1) {
    if (v < e0) return 2 * e0 - e1;
    if (v > e1) return 2 * e1 - e0;
    return v;
}

} // namespace

int64_t line_record_scratch_need(const ListRecord& record) {
    const int64_t m = line_count(record);
    return m > 0 ? 3 * m : 0;
}

int render_line_record(const RecordPainter& p, const ListRecord& record) {
    const int64_t m = line_count(record);
    if (m <= 0) return 0;
    if (p.scratch_length < 3 * m) return kPlotOverflow;
    if (p.ops == nullptr || p.ops->draw_polyline == nullptr) return 0;

    PlotStyle style;
    plot_style_unpack(nullptr, record.payload, false, &style);
    const double* x = record.payload + kLineCountAt + 1;
    double* X = p.scratch;
    double* Y = p.scratch + m;
    transform_points(p.subplot, x, x + m, nullptr, m, X, Y, nullptr);

    const double r = p.pull_in;
    const bool stems = (style.flags & kStyleStems) != 0;
    PlotStyle stem_style = style;
    double base_x = 0, base_y = 0;
    if (stems) {
        stem_style.marker = 0;
        const double bx = log_x(p.subplot) ? 1 : 0, by = log_y(p.subplot) ? 1 : 0;
        transform_points(p.subplot, &bx, &by, nullptr, 1, &base_x, &base_y, nullptr);
        if (p.subplot->polar)
            pull_in(r, &base_x, &base_y);
        else if (std::fabs(base_y) > r)
            base_y = std::copysign(r, base_y);
        // Only the markers remain of the line itself.
        style.line_style = 0;
    }
    const bool stems_drawn = stems && finite(base_x, base_y);

    int64_t i = 0;
    while (i < m) {
        if (!finite(X[i], Y[i])) {
            ++i;
            continue;
        }
        int64_t j = i;
        for (; j < m && finite(X[j], Y[j]); ++j)
            pull_in(r, &X[j], &Y[j]);
        const int32_t n = int32_t(j - i);
        if (stems_drawn) draw_stems(p, stem_style, X + i, Y + i, n, base_x, base_y);
        draw_markers(X + i, Y + i, n, style, p.ops, p.context);
        i = j;
    }

    if (m >= 2) {
        if ((style.flags & kStyleArrowStart) && finite(X[0], Y[0]) && finite(X[1], Y[1]))
            draw_arrow_head(style, X[0], Y[0], X[1], Y[1], p.ops, p.context);
        const int64_t e = m - 1;
        if ((style.flags & kStyleArrowEnd) && finite(X[e], Y[e]) && finite(X[e - 1], Y[e - 1]))
            draw_arrow_head(style, X[e], Y[e], X[e - 1], Y[e - 1], p.ops, p.context);
    }
    return 0;
}

int render_infinite_line(const RecordPainter& p, const ListRecord& record) {
    if (record.n < kLineCoefficientsAt + 3) return 0;
    if (p.ops == nullptr || p.ops->draw_polyline == nullptr) return 0;
    const double* coefficients = record.payload + kLineCoefficientsAt;
    const double a = coefficients[0], b = coefficients[1], c = coefficients[2];
    // No line at all; its points would be NaN.
    if (a == 0 && b == 0) return 0;

    const SubplotRecord* s = p.subplot;
    double xs[2], ys[2];
    const bool along_x = std::fabs(a) < std::fabs(b);
    if (along_x) {
        scale_visible_x(s, &xs[0], &xs[1]);
        for (int k = 0; k < 2; ++k)
            ys[k] = (c - a * xs[k]) / b;
    } else {
        scale_visible_y(s, &ys[0], &ys[1]);
        for (int k = 0; k < 2; ++k)
            xs[k] = (c - b * ys[k]) / a;
    }
    if (log_x(s) && !(xs[0] > 0 && xs[1] > 0)) return 0;
    if (log_y(s) && !(ys[0] > 0 && ys[1] > 0)) return 0;

    double X[4], Y[4];
    transform_points(s, xs, ys, nullptr, 2, X, Y, nullptr);
    if (!finite(X[0], Y[0]) || !finite(X[1], Y[1])) return 0;

    PlotStyle style;
    plot_style_unpack(nullptr, record.payload, true, &style);
    int32_t n = 2;
    if (style.flags & kStyleFill) {
        // The half plane a x + b y <= c, closed along the plot's edge.
        if (along_x) {
            X[2] = X[1];
            X[3] = X[0];
            Y[2] = Y[3] = b > 0 ? s->plot_rect[3] : s->plot_rect[2];
        } else {
            Y[2] = Y[1];
            Y[3] = Y[0];
            X[2] = X[3] = a > 0 ? s->plot_rect[0] : s->plot_rect[1];
        }
        n = 4;
    }
    p.ops->draw_polyline(X, Y, n, &style, p.context);
    return 0;
}

int render_bars(const RecordPainter& p, const ListRecord& record) {
    if (record.n <= kBarCountAt) return 0;
    const double kind_value = record.payload[kBarKindAt];
    if (!(kind_value == 0 || kind_value == 1 || kind_value == 2 || kind_value == 3)) return 0;
    const uint32_t kind = uint32_t(kind_value);
    const int64_t m = record_count(record, kBarCountAt, kind & kBarIntervals ? 3 : 2);
    if (m <= 0 || p.ops == nullptr || p.ops->draw_polyline == nullptr) return 0;

    PlotStyle style;
    plot_style_unpack(nullptr, record.payload, true, &style);
    const SubplotRecord* s = p.subplot;
    const double half = record.payload[kBarWidthAt] / 2;
    const double* positions = record.payload + kBarCountAt + 1;
    const double* values = positions + m;
    const double* bases = kind & kBarIntervals ? values + m : nullptr;
    const bool horizontal = (kind & kBarHorizontal) != 0;
    const double ex0 = std::fmin(s->plot_rect[0], s->plot_rect[1]);
    const double ex1 = std::fmax(s->plot_rect[0], s->plot_rect[1]);
    const double ey0 = std::fmin(s->plot_rect[2], s->plot_rect[3]);
    const double ey1 = std::fmax(s->plot_rect[2], s->plot_rect[3]);

    for (int64_t j = 0; j < m; ++j) {
        // The first corner (low side, base) and the third (high side,
        // value) hold all four coordinates of the bar; each is transformed
        // on its own, so that no logarithmic axis borrows the other's value.
        double u[2] = {positions[j] - half, bases ? bases[j] : 0};
        double v[2] = {positions[j] + half, values[j]};
        if (horizontal) {
            std::swap(u[0], u[1]);
            std::swap(v[0], v[1]);
        }
        double x0, y0, x1, y1;
        transform_points(s, &u[0], &u[1], nullptr, 1, &x0, &y0, nullptr);
        transform_points(s, &v[0], &v[1], nullptr, 1, &x1, &y1, nullptr);
        if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) continue;
        x0 = fold(x0, ex0, ex1);
        x1 = fold(x1, ex0, ex1);
        y0 = fold(y0, ey0, ey1);
        y1 = fold(y1, ey0, ey1);
        // Base edge first, then across to the value: the corner order of an
        // upright bar, with x and y exchanged for a sideways one.
        const double xs[5] = {x0, horizontal ? x0 : x1, x1, horizontal ? x1 : x0, x0};
        const double ys[5] = {y0, horizontal ? y1 : y0, y1, horizontal ? y0 : y1, y0};
        draw_markers(xs, ys, 5, style, p.ops, p.context);
    }
    return 0;
}
