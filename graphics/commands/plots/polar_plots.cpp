// Polar lines, circles, active regions and arrow fields. Every worker
// checks its arguments and the room of all its records before it writes
// the first one, so a failure leaves the list, the limits and the subplot's
// flags as they were. Room is summed in 64 bits: the counts come from
// matrices the engine holds, so the products stay far below the int64
// range.
#include "graphics/commands/plots/polar_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/commands/plots/line_plots.h"
#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"

namespace {

// A circles record of n circles, its header included.
constexpr int64_t circles_size(int64_t n) {
    return kRecordHeader + dl::Circles::fixed + dl::rest_per<kOpCircles> * n;
}

// Doubles of a line record of m points: header, long style, count, x, y.
constexpr int64_t line_record_size(int64_t m) {
    return kRecordHeader + dl::Polyline::fixed + dl::rest_per<kOpPolyline> * m;
}

// A matrix whose single row serves every line.
struct Rows {
    const double* re = nullptr;
    int32_t rows = 0;
    int32_t cols = 0;

    const double* row(int64_t i) const { return re + (rows == 1 ? 0 : i) * cols; }
};

int get_rows(EngineContext* ctx, int position, Rows* m) {
    double* re = nullptr;
    double* im = nullptr; // of a complex matrix only the real parts count
    int st = arg_get_matrix(ctx, position, &m->rows, &m->cols, &re, &im);
    m->re = re;
    return st;
}

// Grows the limits by the bounding boxes of circles, a batch at a time so
// that the limits are ranged once per batch, not once per circle.
class CircleBoxes {
public:
    explicit CircleBoxes(SubplotRecord* s) : s_(s) {}
    ~CircleBoxes() { flush(); }
    void add(double x, double y, double r) {
        if (n_ + 2 > kBatch) flush();
        x_[n_] = x - r, y_[n_] = y - r;
        x_[n_ + 1] = x + r, y_[n_ + 1] = y + r;
        n_ += 2;
    }
    void flush() {
        if (n_ > 0) scale_extend(s_, x_, y_, nullptr, n_);
        n_ = 0;
    }

private:
    static constexpr int kBatch = 128;
    SubplotRecord* s_;
    double x_[kBatch];
    double y_[kBatch];
    int n_ = 0;
};

} // namespace

int polar_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                 const PlotStyle* default_style) {
    double id = -1;
    PlotStyles styles;
    if (int st = take_plot_args(ctx, &nin, &id, &styles, default_style)) return st;
    if (nin < 2) return ST_TOO_FEW_INPUTS;
    if (nin > 4) return ST_TOO_MANY_INPUTS;
    for (int p : {nin - 1, nin - 2})
        if (!desc_is_plain(value_descriptor(ctx, p))) return ST_WRONG_ARG_TYPE;
    if (nin == 4) {
        if (int st = pop_real_scalar(ctx, &id)) return st;
        --nin;
    }
    if (nin == 3)
        if (int st = read_top_style(ctx, &styles)) return st;

    const int first = nin == 3 ? 1 : 0;
    Rows rho, theta;
    if (int st = get_rows(ctx, first, &rho)) return st;
    if (int st = get_rows(ctx, first + 1, &theta)) return st;
    // Both must have the same points: rho without columns has none to
    // give theta's.
    const bool rows_fit = theta.rows == rho.rows || theta.rows == 1 || rho.rows == 1;
    if (!rows_fit || theta.cols != rho.cols) return ST_INCOMPATIBLE_SIZE;
    const int64_t lines = theta.rows == 0 || rho.rows == 0 ? 0 : std::max(theta.rows, rho.rows);
    const int64_t m = theta.cols;

    bool fresh = false;
    if (int st = list_begin_write(list, lines * line_record_size(m), &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);
    subplot->scale_flags |= kScaleEqualAspect;

    for (int64_t i = 0; i < lines; ++i) {
        subplot->polar = 1;
        const PlotStyle& style = styles.of(i);
        double* p = begin_plot_record(list, kOpPolyline, id, double(i + 1),
                                      int32_t(line_record_size(m) - kRecordHeader), style, false);
        p[dl::Polyline::count] = double(m);
        double* x = p + dl::Polyline::fixed;
        double* y = x + m;
        const double* t = theta.row(i);
        const double* r = rho.row(i);
        for (int64_t j = 0; j < m; ++j) {
            x[j] = r[j] * std::cos(t[j]);
            y[j] = r[j] * std::sin(t[j]);
        }
        scale_extend(subplot, x, y, nullptr, m);
        if (style.flags & kStyleStems) scale_include_zero(subplot, true, true, false);
    }
    return stack_drop_below(ctx, 0, nin);
}

int circle_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                  const PlotStyle* default_style) {
    double id = -1;
    PlotStyles styles;
    if (int st = take_plot_args(ctx, &nin, &id, &styles, default_style)) return st;
    if (nin < 3) return ST_TOO_FEW_INPUTS;
    if (nin > 5) return ST_TOO_MANY_INPUTS;
    if (nin == 5) {
        if (int st = pop_real_scalar(ctx, &id)) return st;
        --nin;
    }
    if (nin == 4) {
        if (int st = read_top_style(ctx, &styles)) return st;
        // Under x, so that x, y and r are the top three operands.
        stack_move_top_under(ctx, 4);
    }

    double* re[3];
    uint8_t non_scalar[3];
    int ndims;
    int32_t dims[kMaxDims];
    int64_t n = 0;
    if (int st = args_binary_operands(ctx, 3, &ndims, dims, &n, re, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, non_scalar))
        return st;
    if (nin == 4) styles.list = reinterpret_cast<const PlotStyle*>(value_payload(ctx, 3));
    const double* r = re[0];
    const double* y = re[1];
    const double* x = re[2];
    const int64_t sr = non_scalar[0], sy = non_scalar[1], sx = non_scalar[2];

    const bool one_record = styles.count <= 1;
    const int64_t need = n == 0 ? 0 : (one_record ? circles_size(n) : n * circles_size(1));
    bool fresh = false;
    if (int st = list_begin_write(list, need, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);
    if (n == 0) return stack_drop_below(ctx, 0, nin);

    CircleBoxes boxes(subplot);
    if (one_record) {
        double* p = begin_plot_record(list, kOpCircles, id, -1, int32_t(need - kRecordHeader),
                                      styles.of(0), true);
        p[dl::Circles::count] = double(n);
        double* centres_x = p + dl::Circles::fixed;
        for (int64_t k = 0; k < n; ++k) {
            centres_x[k] = x[k * sx];
            centres_x[n + k] = y[k * sy];
            centres_x[2 * n + k] = r[k * sr];
            boxes.add(x[k * sx], y[k * sy], r[k * sr]);
        }
    } else {
        for (int64_t k = 0; k < n; ++k) {
            double* p =
                begin_plot_record(list, kOpCircles, id, double(k + 1),
                                  int32_t(circles_size(1) - kRecordHeader), styles.of(k), true);
            p[dl::Circles::count] = 1;
            double* circle = p + dl::Circles::fixed; // x, y, r
            circle[0] = x[k * sx];
            circle[1] = y[k * sy];
            circle[2] = r[k * sr];
            boxes.add(circle[0], circle[1], circle[2]);
        }
    }
    boxes.flush();
    return stack_drop_below(ctx, 0, nin);
}

namespace {

// The region inside the polygon of m corners; 10001 without room.
int write_region(const ListView& list, SubplotRecord* subplot, double id, const double* x,
                 const double* y, int64_t m) {
    const int64_t n = dl::ActiveRegion::fixed + dl::rest_per<kOpActiveRegion> * m;
    bool fresh = false;
    if (int st = list_begin_write(list, kRecordHeader + n, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);
    double* r = list.data + *list.write_index;
    r[0] = kOpActiveRegion;
    r[1] = id;
    r[2] = -1;
    r[3] = double(n);
    double* p = r + kRecordHeader;
    p[dl::ActiveRegion::count] = double(m);
    std::copy(x, x + m, p + dl::ActiveRegion::fixed);
    std::copy(y, y + m, p + dl::ActiveRegion::fixed + m);
    *list.write_index += int32_t(kRecordHeader + n);
    return 0;
}

} // namespace

int activeregion_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    if (int st = args_check(ctx, nin, nullptr)) return st;
    double id = -1;
    bool named_id = false;
    if (int st = take_named_id(ctx, &nin, &id, &named_id)) return st;
    if (count_named_args(ctx, nin) > 0) return ST_UNKNOWN_NAMED_ARG;
    // The id counts among the inputs: 3 for a polygon, 5 for a rectangle.
    const int inputs = named_id ? nin + 1 : nin;
    if (inputs == 4) return ST_TOO_FEW_INPUTS;
    if (inputs != 3 && inputs != 5) return ST_ILLEGAL;
    if (!named_id) {
        if (int st = pop_real_scalar(ctx, &id)) return st;
        --nin;
    }

    if (nin == 2) {
        int ndims;
        int32_t dims[kMaxDims];
        int64_t m = 0, my = 0;
        double *x, *y, *im;
        if (int st = arg_get_ndarray(ctx, 1, &ndims, dims, &m, &x, &im)) return st;
        if (int st = arg_get_ndarray(ctx, 0, &ndims, dims, &my, &y, &im)) return st;
        if (m != my) return ST_INCOMPATIBLE_SIZE;
        if (int st = write_region(list, subplot, id, x, y, m)) return st;
        return stack_drop_below(ctx, 0, nin);
    }

    double v[4]; // xmin, xmax, ymin, ymax
    for (int k = 0; k < 4; ++k)
        if (int st = arg_get_real_scalar(ctx, 3 - k, &v[k])) return st;
    // The corners counter-clockwise from the lower left.
    const double x[4] = {v[0], v[1], v[1], v[0]};
    const double y[4] = {v[2], v[2], v[3], v[3]};
    if (int st = write_region(list, subplot, id, x, y, 4)) return st;
    return stack_drop_below(ctx, 0, nin);
}

namespace {

// Doubles of one arrow: the shaft's record (2 points) and the head's (3).
constexpr int64_t kArrowSize = line_record_size(2) + line_record_size(3);

// A line record of the m points (x, y) that is never picked.
void write_arrow_line(const ListView& list, const PlotStyle& style, const double* x,
                      const double* y, int32_t m) {
    double* p = begin_plot_record(list, kOpPolyline, -1, -1,
                                  int32_t(line_record_size(m) - kRecordHeader), style, false);
    p[dl::Polyline::count] = m;
    std::copy(x, x + m, p + dl::Polyline::fixed);
    std::copy(y, y + m, p + dl::Polyline::fixed + m);
}

// x or y of a quiver: a matrix of the field's size, or a vector of one
// value per column (x) or per row (y).
struct Coordinate {
    const double* v = nullptr;
    int32_t rows = 0;
    int32_t cols = 0;
    bool matrix = false;
    bool along_rows = false; // y: one value per row

    double at(int64_t i, int64_t j) const {
        if (v == nullptr) return double((along_rows ? i : j) + 1);
        if (matrix) return v[i * cols + j];
        return v[along_rows ? i : j];
    }
};

int get_coordinate(EngineContext* ctx, int position, int32_t R, int32_t C, Coordinate* c) {
    double* re = nullptr;
    double* im = nullptr;
    if (int st = arg_get_matrix(ctx, position, &c->rows, &c->cols, &re, &im)) return st;
    c->v = re;
    const int32_t count = c->along_rows ? R : C;
    if (c->rows == R && c->cols == C)
        c->matrix = true;
    else if ((c->rows != 1 && c->cols != 1) || int64_t(c->rows) * c->cols != count)
        return ST_INCOMPATIBLE_SIZE;
    return 0;
}

// The extremes of a coordinate over the field: only finite values count,
// an infinite one is a gap as NaN is.
void extremes(const Coordinate& c, int32_t R, int32_t C, double* lo, double* hi) {
    *lo = HUGE_VAL;
    *hi = -HUGE_VAL;
    const int64_t rows = c.along_rows || c.matrix ? R : 1;
    const int64_t cols = !c.along_rows || c.matrix ? C : 1;
    for (int64_t i = 0; i < rows; ++i)
        for (int64_t j = 0; j < cols; ++j) {
            const double v = c.at(i, j);
            if (!std::isfinite(v)) continue;
            if (v < *lo) *lo = v;
            if (v > *hi) *hi = v;
        }
}

} // namespace

int quiver_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                  const PlotStyle* default_style) {
    PlotStyles styles;
    if (default_style)
        styles.base = *default_style;
    else
        init_plot_style(&styles.base);
    if (int st = args_check(ctx, nin, nullptr)) return st;
    if (int st = parse_style_argument(ctx, &nin)) return st;
    if (count_named_args(ctx, nin) > 0) return ST_UNKNOWN_NAMED_ARG;
    if (nin < 2) return ST_TOO_FEW_INPUTS;
    if (nin > 6) return ST_TOO_MANY_INPUTS;

    // (u, v, scale, style) when the fourth input is a style, else x and y
    // come first.
    const bool with_xy = nin >= 4 && !style_argument_kind(ctx, nin - 4);
    if (!with_xy && nin > 4) return ST_TOO_MANY_INPUTS;
    const int data = with_xy ? 4 : 2; // inputs before the scale
    if (nin == data + 2)
        if (int st = read_top_style(ctx, &styles)) return st;
    auto position = [nin](int k) { return nin - 1 - k; }; // input k from the first

    double *u, *v, *im;
    int32_t R, C, rv, cv;
    const int uk = with_xy ? 2 : 0;
    if (int st = arg_get_matrix(ctx, position(uk), &R, &C, &u, &im)) return st;
    if (int st = arg_get_matrix(ctx, position(uk + 1), &rv, &cv, &v, &im)) return st;
    if (rv != R || cv != C) return ST_INCOMPATIBLE_SIZE;
    Coordinate x, y;
    y.along_rows = true;
    if (with_xy) {
        if (int st = get_coordinate(ctx, position(0), R, C, &x)) return st;
        if (int st = get_coordinate(ctx, position(1), R, C, &y)) return st;
    }
    double scale = 1;
    if (nin > data)
        if (int st = arg_get_real_scalar(ctx, position(data), &scale)) return st;

    const int64_t arrows = int64_t(R) * C;
    bool fresh = false;
    if (int st = list_begin_write(list, kArrowSize * arrows, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);
    if (arrows == 0) return stack_drop_below(ctx, 0, nin);

    // The spacing of the grid; a single row or column takes the other
    // direction's, a single vector 1.
    double xmin, xmax, ymin, ymax;
    extremes(x, R, C, &xmin, &xmax);
    extremes(y, R, C, &ymin, &ymax);
    double dx = C > 1 ? (xmax - xmin) / (C - 1) : 0;
    double dy = R > 1 ? (ymax - ymin) / (R - 1) : 0;
    if (C == 1) dx = R > 1 ? dy : 1;
    if (R == 1) dy = dx;
    const double corner_x[2] = {xmin - dx, xmax + dx};
    const double corner_y[2] = {ymin - dy, ymax + dy};
    scale_extend(subplot, corner_x, corner_y, nullptr, 2);

    const double s = std::min(dx, dy);
    // The longest finite arrow sets the scale; an infinite component
    // leaves its own arrow out rather than shrinking every other to 0.
    double longest = 0;
    for (int64_t k = 0; k < arrows; ++k) {
        const double l = std::hypot(u[k], v[k]);
        if (std::isfinite(l)) longest = std::max(longest, l);
    }
    const double lmax = std::max(longest, std::sqrt(std::ldexp(1.0, -52)));
    const double head = (scale != 0 ? scale : 1) * s * 0.3;
    const double factor = scale != 0 ? s / lmax * scale * 0.9 : 1;

    const PlotStyle& style = styles.of(0);
    for (int64_t i = 0; i < R; ++i) {
        for (int64_t j = 0; j < C; ++j) {
            const double du = u[i * C + j], dv = v[i * C + j];
            const double x0 = x.at(i, j), y0 = y.at(i, j);
            const double x1 = x0 + factor * du, y1 = y0 + factor * dv;
            const double a = head / lmax * du, b = head / lmax * dv;
            const double shaft_x[2] = {x0, x1}, shaft_y[2] = {y0, y1};
            write_arrow_line(list, style, shaft_x, shaft_y, 2);
            const double tip_x[3] = {x1 - a - b / 2, x1, x1 - a + b / 2};
            const double tip_y[3] = {y1 - b + a / 2, y1, y1 - b - a / 2};
            write_arrow_line(list, style, tip_x, tip_y, 3);
            // The whole arrow in view, not only its base: a long arrow
            // (true lengths, or a scale above 1) reaches past the grid.
            scale_extend(subplot, tip_x, tip_y, nullptr, 3);
        }
    }
    return stack_drop_below(ctx, 0, nin);
}
