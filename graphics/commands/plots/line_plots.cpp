// The line plots. Both workers check every argument and the room of all
// their records before they write the first one, so a failure leaves the
// list and the limits as they were; the room is summed in 64 bits, since
// broadcasting lets small inputs ask for more doubles than an int32 holds.
// The style doubles of a record are zeroed before the style is packed into
// them, so that a list depends only on what was plotted.
#include "graphics/commands/plots/line_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"

int take_plot_arguments(EngineContext* ctx, int* nin, double* id) {
    if (int st = args_check(ctx, *nin, nullptr)) return st;
    if (int st = take_named_id(ctx, nin, id)) return st;
    if (int st = parse_style_argument(ctx, nin)) return st;
    if (count_named_args(ctx, *nin) > 0) return ST_UNKNOWN_NAMED_ARG;
    return 0;
}

// The style leads every payload that has one.
static_assert(dl::Polyline::style == 0 && dl::InfiniteLine::style == 0 &&
              dl::InfiniteLine3::style == 0 && dl::Circles::style == 0 && dl::Bars::style == 0 &&
              dl::Branches::style == 0 && dl::Pcolor::style == 0 && dl::Polygons3::style == 0 &&
              dl::Grid::style == 0 && dl::GridLine::style == 0);

double* begin_plot_record(const ListView& list, int32_t opcode, double id, double index, int32_t n,
                          const PlotStyle& style, bool short_form) {
    const int32_t at = *list.write_index;
    double* r = list.data + at;
    r[0] = opcode;
    r[1] = id;
    r[2] = index;
    r[3] = n;
    const int32_t style_size = short_form ? kShortStyleSize : kLongStyleSize;
    std::fill(r + kRecordHeader, r + kRecordHeader + style_size, 0.0);
    pack_plot_style(style, at, list.data, short_form);
    *list.write_index = at + kRecordHeader + n;
    return r + kRecordHeader;
}

namespace {

constexpr int64_t kNoRoom = int64_t(1) << 62; // more than any list holds

// count records of `each` doubles; saturates far above any capacity.
int64_t room_for(int64_t count, int64_t each) {
    if (count == 0) return 0;
    if (count > INT32_MAX || each > INT32_MAX) return kNoRoom;
    return count * each;
}

} // namespace

int take_plot_args(EngineContext* ctx, int* nin, double* id, PlotStyles* styles,
                   const PlotStyle* default_style) {
    if (default_style)
        styles->base = *default_style;
    else
        init_plot_style(&styles->base);
    return take_plot_arguments(ctx, nin, id);
}

int read_top_style(EngineContext* ctx, PlotStyles* styles) {
    PlotStyle* read = nullptr;
    int32_t k = 0;
    if (int st = read_line_options(ctx, 0, &styles->base, &read, &k)) return st;
    styles->list = read;
    styles->count = k;
    return 0;
}

namespace {

// A data matrix of plot: a single row serves every line, a single column
// every point.
struct Series {
    const double* re = nullptr;
    int32_t rows = 0;
    int32_t cols = 0;

    const double* row(int64_t line) const { return re + (rows == 1 ? 0 : line) * cols; }
    int64_t step() const { return cols == 1 ? 0 : 1; }
};

int get_series(EngineContext* ctx, int position, Series* s) {
    double* re = nullptr;
    double* im = nullptr; // of a complex matrix only the real parts count
    int st = arg_get_matrix(ctx, position, &s->rows, &s->cols, &re, &im);
    s->re = re;
    return st;
}

// Row and column counts of the data fit L lines of m points.
bool series_fits(const Series& s, int32_t lines, int32_t points) {
    return (s.rows == 1 || s.rows == lines) && (s.cols == 1 || s.cols == points);
}

int64_t stairs_points(int64_t m) {
    return m == 0 ? 0 : 2 * m - 1;
}

// Doubles of one plot record after its header.
int64_t plot_payload(bool three_d, bool stairs, int64_t m) {
    if (three_d) return dl::Polyline::fixed + dl::rest_per<kOpPolyline3> * m;
    return dl::Polyline::fixed + dl::rest_per<kOpPolyline> * (stairs ? stairs_points(m) : m);
}

// The records of L lines whose styles cycle through the k styles: lines
// with the stairs flag are longer in 2-D.
int64_t plot_room(const PlotStyles& styles, bool three_d, int64_t lines, int64_t m) {
    const int64_t plain = kRecordHeader + plot_payload(three_d, false, m);
    const int64_t stairs = kRecordHeader + plot_payload(three_d, true, m);
    const int32_t k = styles.count > 0 ? styles.count : 1;
    int64_t total = 0;
    for (int32_t j = 0; j < k; ++j) {
        const int64_t with_j = lines / k + (j < lines % k ? 1 : 0);
        const bool is_stairs = (styles.of(j).flags & kStyleStairs) != 0;
        total += room_for(with_j, is_stairs ? stairs : plain);
        if (total >= kNoRoom) return kNoRoom;
    }
    return total;
}

// The coordinates of line `i` into out: x then y (then z), stairs expanded.
// Returns the number of points written.
int64_t write_coordinates(const Series* x, const Series& y, const Series* z, int64_t i, int64_t m,
                          bool stairs, double* out) {
    const double* yr = y.row(i);
    const int64_t ys = y.step();
    const double* xr = x ? x->row(i) : nullptr;
    const int64_t xs = x ? x->step() : 0;
    auto xv = [&](int64_t j) { return xr ? xr[j * xs] : double(j + 1); };
    if (!stairs || m == 0) {
        const int64_t count = m;
        for (int64_t j = 0; j < m; ++j) {
            out[j] = xv(j);
            out[count + j] = yr[j * ys];
        }
        if (z) {
            const double* zr = z->row(i);
            const int64_t zs = z->step();
            for (int64_t j = 0; j < m; ++j)
                out[2 * count + j] = zr[j * zs];
        }
        return count;
    }
    // Steps go horizontally first: x0 x1 x1 x2 x2 ..., y0 y0 y1 y1 ...
    const int64_t count = stairs_points(m);
    double* ox = out;
    double* oy = out + count;
    ox[0] = xv(0);
    for (int64_t j = 1; j < m; ++j)
        ox[2 * j - 1] = ox[2 * j] = xv(j);
    for (int64_t j = 0; j < m; ++j) {
        oy[2 * j] = yr[j * ys];
        if (j + 1 < m) oy[2 * j + 1] = yr[j * ys];
    }
    return count;
}

// 3-D stairs: the z limits include 0 while they are automatic.
void include_zero_z(SubplotRecord* s) {
    if (s->limit_state[2] > kLimitAuto) return;
    if (s->limit_min[2] > 0) s->limit_min[2] = 0;
    if (s->limit_max[2] < 0) s->limit_max[2] = 0;
    s->limit_state[2] = kLimitAuto;
    scale_autorange(s, kAutoMargin, true);
}

} // namespace

int plot_line_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, bool three_d,
                     const ListView& list, const PlotStyle* default_style) {
    double id = -1;
    PlotStyles styles;
    if (int st = take_plot_args(ctx, &nin, &id, &styles, default_style)) return st;

    // The first style-like input, the last or second-to-last one.
    int style_at = -1;
    for (int p = nin - 1; p >= 0; --p) {
        if (style_argument_kind(ctx, p)) {
            style_at = p;
            break;
        }
    }
    if (style_at > 1) return ST_WRONG_TYPE;
    const int data = style_at < 0 ? nin : nin - 1 - style_at;
    if (three_d ? data != 3 : (data < 1 || data > 2)) return ST_WRONG_TYPE;
    if (style_at == 1) {
        if (int st = pop_real_scalar(ctx, &id)) return st;
        --nin;
    }
    if (style_at >= 0)
        if (int st = read_top_style(ctx, &styles)) return st;

    // The data from the last: z, y, then x.
    const int first = style_at >= 0 ? 1 : 0;
    Series x, y, z;
    int p = first;
    if (three_d)
        if (int st = get_series(ctx, p++, &z)) return st;
    if (int st = get_series(ctx, p++, &y)) return st;
    const bool has_x = data >= 2;
    if (has_x)
        if (int st = get_series(ctx, p++, &x)) return st;

    int32_t lines = y.rows, points = y.cols;
    for (const Series* s : {has_x ? &x : nullptr, three_d ? &z : nullptr}) {
        if (!s) continue;
        lines = std::max(lines, s->rows);
        points = std::max(points, s->cols);
    }
    if (!series_fits(y, lines, points) || (has_x && !series_fits(x, lines, points)) ||
        (three_d && !series_fits(z, lines, points)))
        return ST_INCOMPATIBLE_SIZE;

    bool fresh = false;
    if (int st = list_begin_write(list, plot_room(styles, three_d, lines, points), &fresh))
        return st;
    if (fresh) scale_reset_limits(subplot, false);

    if (y.rows > 0 && (!has_x || x.rows > 0) && (!three_d || z.rows > 0)) {
        const int32_t opcode = three_d ? kOpPolyline3 : kOpPolyline;
        for (int64_t i = 0; i < lines; ++i) {
            const PlotStyle& style = styles.of(i);
            const bool stairs = !three_d && (style.flags & kStyleStairs);
            const int64_t payload = plot_payload(three_d, stairs, points);
            double* p =
                begin_plot_record(list, opcode, id, double(i + 1), int32_t(payload), style, false);
            const int64_t m = write_coordinates(has_x ? &x : nullptr, y, three_d ? &z : nullptr, i,
                                                points, stairs, p + dl::Polyline::fixed);
            p[dl::Polyline::count] = double(m);
            const double* cx = p + dl::Polyline::fixed;
            if (three_d) {
                subplot->is_3d = 1;
                scale_extend(subplot, cx, cx + m, cx + 2 * m, m);
                if (style.flags & kStyleStairs) include_zero_z(subplot);
            } else {
                scale_extend(subplot, cx, cx + m, nullptr, m);
                if (style.flags & kStyleStems) scale_include_zero(subplot, false, true, false);
            }
        }
    }
    return stack_drop_below(ctx, 0, nin);
}

namespace {

// The two planes of a 3-D line through q along p, by p's largest component
// (a tie of |p2| with the larger of the others does not count as larger).
void line_planes_through(const double* p, const double* q, double* out_first, double* out_second) {
    const double p1[4] = {p[1], -p[0], 0, q[0] * p[1] - q[1] * p[0]};
    const double p2[4] = {0, p[2], -p[1], q[1] * p[2] - q[2] * p[1]};
    const double p3[4] = {-p[2], 0, p[0], q[2] * p[0] - q[0] * p[2]};
    const double a0 = std::fabs(p[0]), a1 = std::fabs(p[1]), a2 = std::fabs(p[2]);
    const double* first = p1;
    const double* second = p3;
    if (a2 > a0 && a2 > a1)
        first = p2, second = p3;
    else if (a1 > a0)
        first = p1, second = p2;
    std::copy(first, first + 4, out_first);
    std::copy(second, second + 4, out_second);
}

// Two points that show the first line of an empty figure; false when the
// line gives none (a = b = 0, or coefficients that are not finite).
bool first_line_view(const double* v, const double* c, bool point_form, double* vx, double* vy) {
    if (point_form) {
        vx[0] = c[0] - 1, vy[0] = c[1] - 1;
        vx[1] = c[0] + 1, vy[1] = c[1] + 1;
    } else {
        const double a = v[0], b = v[1];
        if (a == 0 && b == 0) return false;
        if (std::fabs(b) <= std::fabs(a)) {
            const double l = std::fabs(c[0]) < 1e-6 ? 1 : c[0] / a;
            vx[0] = 0, vy[0] = l / 2, vx[1] = l, vy[1] = -l / 2;
        } else {
            const double l = std::fabs(c[0]) < 1e-6 ? 1 : c[0] / b;
            vx[0] = l / 2, vy[0] = 0, vx[1] = -l / 2, vy[1] = l;
        }
    }
    for (int i = 0; i < 2; ++i)
        if (!std::isfinite(vx[i]) || !std::isfinite(vy[i])) return false;
    return true;
}

} // namespace

int line_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, bool three_d,
                const ListView& list, const PlotStyle* default_style) {
    double id = -1;
    PlotStyles styles;
    if (int st = take_plot_args(ctx, &nin, &id, &styles, default_style)) return st;
    if (nin < 2 || nin > 4) return ST_WRONG_TYPE;
    if (nin == 4) {
        if (int st = pop_real_scalar(ctx, &id)) return st;
        --nin;
    }
    if (nin == 3)
        if (int st = read_top_style(ctx, &styles)) return st;

    const int first = nin == 3 ? 1 : 0;
    Series c, v;
    if (int st = get_series(ctx, first, &c)) return st;
    if (int st = get_series(ctx, first + 1, &v)) return st;
    const int32_t r = c.rows, f = v.rows;
    const int32_t dims = three_d ? 3 : 2;
    bool point_form = false;
    if (r > 0) {
        if (c.cols == dims)
            point_form = true;
        else if (c.cols != 1)
            return ST_BAD_SIZE;
    }
    if (f > 0 && v.cols != dims) return ST_BAD_SIZE;
    if ((f == 0 && r == 1) || (r == 0 && f == 1)) return stack_drop_below(ctx, 0, nin);
    if (f != r && f != 1 && r != 1) return ST_INCOMPATIBLE_SIZE;
    const int32_t n = std::max(f, r);
    const bool pairs = three_d && !point_form;
    if (three_d && n > 1 && (point_form || n % 2 != 0)) return ST_BAD_SIZE;

    const int32_t payload = three_d ? dl::InfiniteLine3::fixed : dl::InfiniteLine::fixed;
    const int64_t records = pairs ? (n + 1) / 2 : n;
    bool fresh = false;
    if (int st = list_begin_write(list, room_for(records, kRecordHeader + payload), &fresh))
        return st;
    if (fresh) scale_reset_limits(subplot, false);
    // Both empty: nothing to show or write, and no row 0 to read.
    if (n == 0) return stack_drop_below(ctx, 0, nin);

    const double* vrow0 = v.row(0);
    const double* crow0 = c.row(0);
    double vx[2], vy[2];
    if (fresh && !three_d && first_line_view(vrow0, crow0, point_form, vx, vy))
        scale_extend(subplot, vx, vy, nullptr, 2);

    const int32_t opcode = three_d ? kOpInfiniteLine3 : kOpInfiniteLine;
    const int32_t step = pairs ? 2 : 1;
    for (int32_t i = 0; i < n; i += step) {
        const double* vr = v.row(i);
        const double* cr = c.row(i);
        const double index = pairs ? double(i / 2 + 1) : double(i + 1);
        double* p = begin_plot_record(list, opcode, id, index, payload, styles.of(i), true);
        if (!three_d && point_form) {
            p[dl::InfiniteLine::a] = vr[1];
            p[dl::InfiniteLine::b] = -vr[0];
            p[dl::InfiniteLine::c] = cr[0] * vr[1] - cr[1] * vr[0];
        } else if (!three_d) {
            p[dl::InfiniteLine::a] = vr[0];
            p[dl::InfiniteLine::b] = vr[1];
            p[dl::InfiniteLine::c] = cr[0];
        } else if (point_form) {
            line_planes_through(vr, cr, p + dl::InfiniteLine3::first,
                                p + dl::InfiniteLine3::second);
        } else {
            // Each plane a, b, c, then d.
            double* first = p + dl::InfiniteLine3::first;
            double* second = p + dl::InfiniteLine3::second;
            std::copy(vr, vr + 3, first);
            first[3] = cr[0];
            if (i + 1 < n) {
                const double* v2 = v.row(i + 1);
                std::copy(v2, v2 + 3, second);
                second[3] = c.row(i + 1)[0];
            } else {
                std::fill(second, second + 4, 0.0);
            }
        }
    }
    return stack_drop_below(ctx, 0, nin);
}
