// Area and bar plots. Both workers check every input and the room of all
// their records before the first is written, so a failure leaves the list
// and the limits as they were. Stacked series are written from the last
// down, each holding the running sum of the series up to it; the sums are
// built in the records themselves, from the first series up, so no input
// is changed. Room sums are in 64 bits: the counts multiplied are bounded
// by the elements of one input, so their products never wrap.
#include "graphics/commands/plots/area_bars.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/kernels/sort.h"
#include "graphics/commands/plots/line_plots.h"
#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"

namespace {

// A data matrix, stored row by row.
struct Matrix {
    const double* re = nullptr;
    int32_t rows = 0;
    int32_t cols = 0;

    double at(int64_t i, int64_t j) const { return re[i * cols + j]; }
    bool empty() const { return rows == 0 || cols == 0; }
};

int get_matrix(EngineContext* ctx, int position, Matrix* m) {
    double* re = nullptr;
    double* im = nullptr; // of a complex matrix only the real parts count
    int st = arg_get_matrix(ctx, position, &m->rows, &m->cols, &re, &im);
    m->re = re;
    return st;
}

// The position (from the top) of the first input, counted from the first
// towards the last, that can be a style, or of a character array when
// `text` is set; -1 when there is none.
int first_style_input(EngineContext* ctx, int nin, bool text) {
    for (int p = nin - 1; p >= 0; --p)
        if ((text && value_is_char(ctx, p)) || style_argument_kind(ctx, p)) return p;
    return -1;
}

// True when m holds values above and below 0.
bool mixed_signs(const Matrix& m) {
    const int64_t n = int64_t(m.rows) * m.cols;
    return std::any_of(m.re, m.re + n, [](double v) { return v > 0; }) &&
           std::any_of(m.re, m.re + n, [](double v) { return v < 0; });
}

// Writes a record at slot `at` rather than at the write index, which stays.
double* record_at(const ListView& list, int64_t at, int32_t opcode, double id, double index,
                  int32_t n, const PlotStyle& style, bool short_form) {
    int32_t cursor = int32_t(at);
    const ListView slot{list.data, list.capacity, &cursor};
    return begin_plot_record(slot, opcode, id, index, n, style, short_form);
}

} // namespace

int area_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    double id = -1;
    if (int st = take_plot_arguments(ctx, &nin, &id)) return st;

    // The data, then a style, then an id.
    const int style_at = first_style_input(ctx, nin, false);
    const int data = style_at < 0 ? nin : nin - 1 - style_at;
    if (data < 1 || data > 3 || style_at > 1) return ST_BAD_ARGUMENT;
    if (style_at == 1) {
        if (int st = pop_real_scalar(ctx, &id)) return st;
        --nin;
    }
    PlotStyle* styles = nullptr;
    int32_t k = 0;
    if (style_at >= 0) {
        PlotStyle start;
        init_plot_style(&start);
        start.flags |= kStyleFill;
        if (int st = read_line_options(ctx, 0, &start, &styles, &k)) return st;
    }

    // From the last data input: base, y, then x.
    int p = style_at >= 0 ? 1 : 0;
    double base = 0;
    if (data == 3)
        if (int st = arg_get_real_scalar(ctx, p++, &base)) return st;
    Matrix x, y;
    if (int st = get_matrix(ctx, p++, &y)) return st;
    const bool has_x = data >= 2;
    if (has_x)
        if (int st = get_matrix(ctx, p++, &x)) return st;

    // A row is a point and a column a series.
    if (has_x && x.rows > 0 && y.rows > 0 && x.rows != y.rows) return ST_INCOMPATIBLE_SIZE;
    if (has_x && x.cols != 1 && x.cols != y.cols && y.cols != 1) return ST_INCOMPATIBLE_SIZE;
    const int64_t series = has_x ? std::max(x.cols, y.cols) : y.cols;
    const int64_t points = has_x ? x.rows : y.rows;
    const bool empty = y.empty() || (has_x && x.empty());
    const bool stacked = !has_x || x.cols == 1;

    // Closed along the base. Stacked values of both signs make bands, each
    // layer between the sums before it and its own (its points out and
    // back, then the first lower point twice where a plain area has its
    // base corners), so that a layer of the other sign is not hidden under
    // the sum; of one sign, the areas from the base nest without seams.
    const bool bands = stacked && series > 1 && mixed_signs(y);
    const int64_t count = bands ? 2 * points + 2 : points + 2;
    const int64_t payload = dl::Polyline::fixed + dl::rest_per<kOpArea> * count;
    if (payload > INT32_MAX) return kPlotOverflow; // no list holds it
    const int32_t n = int32_t(payload);
    const int64_t size = kRecordHeader + payload;
    // Bands of opposite signs overlap: they are written from the largest
    // (by the area between their bounds) to the smallest, so the smaller
    // is painted over the larger. Keys, order and slots lie on the free
    // data stack.
    int32_t* slot_of = nullptr;
    if (bands && !empty) {
        const int64_t bytes = series * int64_t(sizeof(double) + 2 * sizeof(int32_t));
        int64_t free_bytes = 0;
        void* start = nullptr;
        data_free_space(ctx, &free_bytes, &start);
        if (free_bytes < bytes) return data_short_of(ctx, (bytes + 7) / 8);
        double* keys = static_cast<double*>(start);
        int32_t* order = reinterpret_cast<int32_t*>(keys + series);
        slot_of = order + series;
        const auto x_of = [&](int64_t i) { return has_x ? x.at(i, 0) : double(i + 1); };
        for (int64_t j = 0; j < series; ++j) {
            double twice = 0;
            for (int64_t i = 0; i + 1 < points; ++i)
                twice += (x_of(i + 1) - x_of(i)) * (y.at(i, j) + y.at(i + 1, j));
            keys[j] = -std::fabs(twice);
            order[j] = int32_t(j);
        }
        kern::sort_values_int_index(series, order, keys, 1);
        for (int64_t k = 0; k < series; ++k)
            slot_of[order[k]] = int32_t(k);
    }
    bool fresh = false;
    if (int st = list_begin_write(list, empty ? 0 : series * size, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);
    if (empty) return stack_drop_below(ctx, 0, nin);

    PlotStyle plain;
    init_plot_style(&plain);
    plain.line_style = 0;
    const int64_t first = *list.write_index;
    const double* below = nullptr; // the sums of the series before
    for (int64_t j = 0; j < series; ++j) {
        PlotStyle style = k > 0 ? styles[j % k] : plain;
        if (!(style.flags & kStyleFill)) {
            style.flags = uint8_t((style.flags | kStyleFill) & ~kStyleDefaultColor);
            style.fill_color = series_palette(j);
        }
        const int64_t slot = slot_of ? slot_of[j] : series - 1 - j;
        double* p =
            record_at(list, first + slot * size, kOpArea, id, double(j + 1), n, style, false);
        p[dl::Polyline::count] = double(count);
        double* xs = p + dl::Polyline::fixed;
        double* ys = xs + count;
        const int64_t xj = has_x && x.cols > 1 ? j : 0;
        const int64_t yj = y.cols > 1 ? j : 0;
        for (int64_t i = 0; i < points; ++i) {
            xs[i] = has_x ? x.at(i, xj) : double(i + 1);
            ys[i] = stacked && below ? below[i] + y.at(i, yj) : y.at(i, yj);
        }
        if (bands) {
            for (int64_t i = 0; i < points; ++i) {
                xs[2 * points - 1 - i] = xs[i];
                ys[2 * points - 1 - i] = below ? below[i] : base;
            }
            xs[2 * points] = xs[2 * points + 1] = xs[0];
            ys[2 * points] = ys[2 * points + 1] = ys[2 * points - 1];
        } else {
            xs[points] = xs[points - 1];
            xs[points + 1] = xs[0];
            ys[points] = ys[points + 1] = base;
        }
        below = ys;
        scale_extend(subplot, xs, ys, nullptr, count);
    }
    *list.write_index = int32_t(first + series * size);
    return stack_drop_below(ctx, 0, nin);
}

namespace {

enum class BarKind { grouped, stacked, interval };

// The kind string at `position`: its first letter, case aside; empty is
// grouped. 109 for another letter.
int read_bar_kind(EngineContext* ctx, int position, BarKind* kind) {
    uint16_t* units = nullptr;
    int32_t length = 0;
    if (int st = arg_get_string16(ctx, position, &units, &length)) return st;
    *kind = BarKind::grouped;
    if (length == 0) return 0;
    switch (units[0]) {
    case 'g':
    case 'G':
        return 0;
    case 's':
    case 'S':
        *kind = BarKind::stacked;
        return 0;
    case 'i':
    case 'I':
        *kind = BarKind::interval;
        return 0;
    default:
        return ST_UNKNOWN_OPTION;
    }
}

// The smallest and largest of the positions before any offset: the bar
// positions 1 ... m without x. False when none is finite.
bool position_range(const Matrix* x, int32_t m, double* lo, double* hi) {
    if (!x) {
        *lo = 1;
        *hi = m;
        return m > 0;
    }
    *lo = INFINITY;
    *hi = -INFINITY;
    const int64_t count = int64_t(x->rows) * x->cols;
    for (int64_t i = 0; i < count; ++i) {
        if (!std::isfinite(x->re[i])) continue;
        *lo = std::min(*lo, x->re[i]);
        *hi = std::max(*hi, x->re[i]);
    }
    return *lo <= *hi;
}

// The distance of the first two positions, which sizes the bars; when it
// is not finite (a position overflowed), that of the first neighbours
// whose distance is, so one bad position cannot widen every bar.
double bar_spacing(const Matrix* x, int32_t m) {
    if (!x || m < 2) return 1;
    for (int32_t j = 0; j + 1 < m; ++j) {
        const double d = x->at(0, j + 1) - x->at(0, j);
        if (std::isfinite(d)) return d;
    }
    return 1;
}

} // namespace

int bar_worker(EngineContext* ctx, bool horizontal, int nin, SubplotRecord* subplot,
               const ListView& list) {
    double id = -1;
    if (int st = take_plot_arguments(ctx, &nin, &id)) return st;
    if (nin >= 4 && desc_is_plain(value_descriptor(ctx, 0))) {
        if (int st = pop_real_scalar(ctx, &id)) return st;
        --nin;
    }

    // The data, then a kind string, then a style; or the style at once.
    const int found = first_style_input(ctx, nin, true);
    const int data = found < 0 ? nin : nin - 1 - found;
    if (data < 1 || data > 3) return ST_BAD_ARGUMENT;
    BarKind kind = BarKind::grouped;
    bool has_style = found >= 0;
    if (found >= 0 && value_is_char(ctx, found)) {
        if (found > 1) return ST_BAD_ARGUMENT;
        if (int st = read_bar_kind(ctx, found, &kind)) return st;
        has_style = found == 1;
    } else if (found > 0) {
        return ST_BAD_ARGUMENT;
    }
    PlotStyle start;
    init_plot_style(&start);
    start.line_style = 0;
    PlotStyle* styles = nullptr;
    int32_t k = 0;
    if (has_style) {
        if (int st = read_line_options(ctx, 0, &start, &styles, &k)) return st;
        for (int32_t i = 0; i < k; ++i) {
            PlotStyle& s = styles[i];
            if (uint8_t(s.line_style) <= ' ' && !(s.flags & kStyleDefaultColor)) {
                s.flags |= kStyleFill;
                s.fill_color = s.line_color;
            }
        }
    }

    // From the last data input: w, y, then x.
    int p = nin - data;
    double width = 0.8, group = 0.8;
    if (data == 3) {
        Matrix w;
        if (int st = get_matrix(ctx, p++, &w)) return st;
        const int64_t elements = int64_t(w.rows) * w.cols;
        if (elements > 2) return ST_BAD_SIZE;
        if (elements >= 1) width = w.re[0];
        if (elements == 2) group = w.re[1];
    }
    Matrix y, xm;
    if (int st = get_matrix(ctx, p++, &y)) return st;
    if (data >= 2)
        if (int st = get_matrix(ctx, p++, &xm)) return st;
    // A row is a series and a column a bar position; an empty x is none.
    const Matrix* x = data >= 2 && !xm.empty() ? &xm : nullptr;
    const int32_t m = y.cols;
    if (x && x->cols != m) return ST_INCOMPATIBLE_SIZE;
    const bool interval = kind == BarKind::interval;
    if (interval && y.rows % 2 != 0) return ST_BAD_SIZE;
    const int64_t records = interval ? y.rows / 2 : y.rows;
    if (x && x->rows != 1 && x->rows != records) return ST_INCOMPATIBLE_SIZE;

    // Geometry: with N records side by side, record r sits r steps after
    // the first offset.
    const double spacing = bar_spacing(x, m);
    double bar_width = width * spacing, offset = 0, step = 0;
    if (kind != BarKind::stacked && records > 1) {
        step = group * spacing / (double(records - 1) + width);
        bar_width = width * step;
        offset = bar_width / 2 - group * spacing / 2;
    }

    const int64_t values = interval ? 2 * int64_t(m) : m;
    const int64_t payload = dl::Bars::fixed + m + values;
    if (payload > INT32_MAX) return kPlotOverflow; // no list holds it
    const int32_t n = int32_t(payload);
    const int64_t size = kRecordHeader + payload;
    bool fresh = false;
    if (int st = list_begin_write(list, records * size, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);

    PlotStyle plain = start;
    plain.flags = kStyleFill | kStyleDefaultColor;
    const uint32_t code =
        (horizontal ? dl::Bars::horizontal : 0) | (interval ? dl::Bars::intervals : 0);
    const bool stacked = kind == BarKind::stacked;
    const int64_t first = *list.write_index;
    const double* below = nullptr; // the sums of the series before
    for (int64_t i = 0; i < records; ++i) {
        PlotStyle style = k > 0 ? styles[i % k] : plain;
        if (k <= 1 && (style.flags & kStyleDefaultColor)) {
            style.flags &= uint8_t(~kStyleDefaultColor);
            style.line_color = style.fill_color = series_palette(i);
        }
        const int64_t slot = stacked ? records - 1 - i : i;
        const double index = interval ? double(2 * i + 1) : double(i + 1);
        double* p = record_at(list, first + slot * size, kOpBars, id, index, n, style, true);
        p[dl::Bars::kind] = code;
        p[dl::Bars::width] = bar_width;
        p[dl::Bars::count] = m;
        double* at = p + dl::Bars::fixed;
        double* value = at + m;
        const int64_t xr = x && x->rows > 1 ? i : 0;
        const double shift = offset + double(i) * step;
        for (int64_t j = 0; j < m; ++j)
            at[j] = (x ? x->at(xr, j) : double(j + 1)) + shift;
        if (interval) {
            for (int64_t j = 0; j < m; ++j) {
                value[j] = y.at(2 * i + 1, j);
                value[m + j] = y.at(2 * i, j);
            }
        } else {
            for (int64_t j = 0; j < m; ++j)
                value[j] = stacked && below ? below[j] + y.at(i, j) : y.at(i, j);
        }
        below = value;
    }
    *list.write_index = int32_t(first + records * size);

    // Limits: the values (and 0 unless intervals) on the value axis, every
    // bar's extent on the position axis.
    for (int64_t i = 0; i < records; ++i) {
        const double* value = list.data + first + i * size + kRecordHeader + dl::Bars::fixed + m;
        scale_extend(subplot, horizontal ? value : nullptr, horizontal ? nullptr : value, nullptr,
                     values);
    }
    if (!interval) scale_include_zero(subplot, horizontal, !horizontal, false);
    double lo = 0, hi = 0;
    if (records > 0 && position_range(x, m, &lo, &hi)) {
        const double spread = double(records - 1) * step;
        const double half = std::fabs(bar_width) / 2;
        const double ends[2] = {lo + offset + std::min(0.0, spread) - half,
                                hi + offset + std::max(0.0, spread) + half};
        scale_extend(subplot, horizontal ? nullptr : ends, horizontal ? ends : nullptr, nullptr, 2);
    }
    return stack_drop_below(ctx, 0, nin);
}
