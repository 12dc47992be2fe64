// Contour lines. Every line is traced with the larger values on its
// right-hand side, from the grid's border inward or, for closed lines, from
// an interior vertical edge. Each edge a line crosses gets a mark, and
// meeting a marked edge ends the line: that closes a closed line where it
// started and ends any line at a level that equals grid values, where the
// start rules and the turns can disagree on which side a point lies. A
// trace also stops after twice the number of edges of the grid.
//
// The points of a line go straight into the list: x after the record's
// header, y in the second half of the free room, moved next to x when the
// line is done. A line that does not fit gives 10001, never a cut line.
//
// Filled, the polygons are painted from the largest to the smallest over a
// rectangle in the colour of the highest level below the whole border. A
// closed line around a pit (the larger values outside, so it runs the
// other way round) bounds a hole in its level's region: it is painted in
// the colour of the next lower level, or the plot's background below the
// lowest, so that the pit does not take the colour of the region around it.
//
// Filled, a gap (NaN or an infinity) lies below every level: lines run
// round it through the grid points beside it, so every polygon stays
// closed, and a last pass paints the pits of the gaps themselves in the
// background, so a hole stays unfilled whatever levels circle it.
#include "graphics/commands/plots/contours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/kernels/sort.h"
#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"

namespace {

constexpr int32_t kMaxLevels = 100;
constexpr int32_t kDefaultLevels = 7;
// Header and fixed fields of a line record; the coordinates follow.
constexpr int32_t kLineHead = kRecordHeader + dl::Polyline::fixed;
// The point count, from the record's start.
constexpr int32_t kLineCount = kRecordHeader + dl::Polyline::count;
// A background record: the head and four points.
constexpr int32_t kBackgroundSize = kLineHead + dl::rest_per<kOpPolyline> * 4;

// The colours of levels with the default colour, by level mod 7: black,
// blue, red, magenta, dark green, cyan, yellow.
constexpr ColorWord kPalette[7] = {0xff000000, 0xffff0000, 0xff0000ff, 0xffff00ff,
                                   0xff008000, 0xffffff00, 0xff00ffff};

// One byte per grid point: bit 1 marks the vertical edge (i, j)-(i + 1, j),
// bit 2 the horizontal edge (i, j)-(i, j + 1), once a line crossed it.
constexpr uint8_t kVerticalMark = 1;
constexpr uint8_t kHorizontalMark = 2;

struct Node {
    int32_t i; // row, along y
    int32_t j; // column, along x
};

struct Grid {
    const double* z; // r x c, row by row
    int32_t r;
    int32_t c;
    double x0, kx; // x = x0 + kx * j
    double y0, ky; // y = y0 + ky * i

    // An infinite value is a gap, as NaN is: never above a level, and the
    // crossing on an edge to it is no point. (The NaN is the one x86's
    // arithmetic gives, so that lists show the same bits for both.)
    double at(Node p) const {
        const double w = z[int64_t(p.i) * c + p.j];
        return std::isinf(w) ? std::copysign(NAN, -1.0) : w;
    }
    bool inside(Node p) const { return p.i >= 0 && p.i < r && p.j >= 0 && p.j < c; }
};

// Where a line's points go: x[k] and x[cap + k].
struct LineOut {
    double* x;
    int64_t cap;
    int64_t n;

    bool add(double px, double py) {
        if (n >= cap) return false;
        x[n] = px;
        x[cap + n] = py;
        ++n;
        return true;
    }
};

struct Tracer {
    Grid g;
    uint8_t* marks;
    double v;
    bool filled;
    bool pits_only; // the gaps' pass: other polygons are dropped
    int64_t step_limit;

    // z < v and z <= v, a gap counting as below when filled (drawn, its
    // crossings are no points).
    bool below(double z) const { return z < v || (filled && std::isnan(z)); }
    bool at_most(double z) const { return z <= v || (filled && std::isnan(z)); }

    // Sets the mark of the edge between the neighbours a and b; true when
    // it was set already.
    bool mark(Node a, Node b) const {
        if (b.i < a.i || b.j < a.j) std::swap(a, b);
        uint8_t* m = marks + int64_t(a.i) * g.c + a.j;
        const uint8_t bit = a.i == b.i ? kHorizontalMark : kVerticalMark;
        const bool was = (*m & bit) != 0;
        *m |= bit;
        return was;
    }
    bool marked(Node a, Node b) const {
        if (b.i < a.i || b.j < a.j) std::swap(a, b);
        const uint8_t bit = a.i == b.i ? kHorizontalMark : kVerticalMark;
        return (marks[int64_t(a.i) * g.c + a.j] & bit) != 0;
    }
    // The level's point on the edge, at the fraction (v - z0) / (z1 - z0)
    // from the point of lower index (0 when both are equal); filled, the
    // grid point itself beside a gap.
    bool add_crossing(LineOut* out, Node a, Node b) const {
        if (b.i < a.i || b.j < a.j) std::swap(a, b);
        const double z0 = g.at(a), z1 = g.at(b);
        double t = z1 == z0 ? 0.0 : (v - z0) / (z1 - z0);
        if (filled && std::isnan(z0)) t = 1;
        if (filled && std::isnan(z1)) t = 0;
        const double fi = a.i == b.i ? double(a.i) : a.i + t;
        const double fj = a.j == b.j ? double(a.j) : a.j + t;
        return out->add(g.x0 + g.kx * fj, g.y0 + g.ky * fi);
    }
    bool add_point(LineOut* out, Node p) const {
        return out->add(g.x0 + g.kx * p.j, g.y0 + g.ky * p.i);
    }

    // Traces one line entering the grid through the edge L-R in the
    // direction (di, dj), R on the right-hand side. 0 or 10001.
    int trace(LineOut* out, Node L, Node R, int32_t di, int32_t dj) const;
};

int Tracer::trace(LineOut* out, Node L, Node R, int32_t di, int32_t dj) const {
    mark(L, R);
    if (!add_crossing(out, L, R)) return kPlotOverflow;
    int64_t steps = 0;
    while (steps++ < step_limit) {
        const Node al{L.i + di, L.j + dj};
        const Node ar{R.i + di, R.j + dj};
        Node nl{}, nr{};
        int32_t ni = 0, nj = 0;
        if (!g.inside(al) || !g.inside(ar)) {
            if (!filled) return 0;
            // Along the border with the grid on the right, from R to the
            // next edge the level crosses; the corners join the polygon.
            Node p = R;
            int32_t wi = -dj, wj = di;
            for (;;) {
                const Node q{p.i + wi, p.j + wj};
                if (!g.inside(q)) {
                    if (!add_point(out, p)) return kPlotOverflow;
                    const int32_t t = wi;
                    wi = -wj, wj = t;
                } else if (g.at(q) > v) {
                    p = q;
                } else {
                    nl = q, nr = p, ni = -wj, nj = wi;
                    break;
                }
                if (steps++ >= step_limit) return 0;
            }
        } else if (!(g.at(ar) > v)) { // NaN is never above the level
            nl = ar, nr = R, ni = -dj, nj = di;
        } else if (g.at(al) > v) {
            nl = L, nr = al, ni = dj, nj = -di;
        } else {
            nl = al, nr = ar, ni = di, nj = dj;
        }
        const bool closed = mark(nl, nr);
        if (!add_crossing(out, nl, nr)) return kPlotOverflow;
        if (closed) return 0;
        L = nl, R = nr, di = ni, dj = nj;
    }
    return 0;
}

// Header and style of a line record at the write index.
void write_head(const ListView& list, int32_t opcode, int64_t payload, const PlotStyle& style) {
    const int32_t at = *list.write_index;
    double* r = list.data + at;
    r[0] = opcode;
    r[1] = -1;
    r[2] = -1;
    r[3] = double(payload);
    static_assert(dl::Polyline::style == 0); // where pack_plot_style writes
    std::fill(r + kRecordHeader, r + kRecordHeader + kLongStyleSize, 0.0);
    pack_plot_style(style, at, list.data, false);
}

// Twice the signed area of a polygon, by the shoelace formula: with x
// growing to the right and y upward, positive when it runs clockwise.
double shoelace(const double* x, const double* y, int64_t n) {
    double sum = 0;
    for (int64_t k = 0; k < n; ++k) {
        const int64_t k1 = k + 1 == n ? 0 : k + 1;
        sum += (x[k1] - x[k]) * (y[k1] + y[k]);
    }
    return sum;
}

// True when the traced polygon has the larger values outside: it runs
// round a pit. Lines keep the larger values on their right, so a region
// above the level is circled clockwise in grid coordinates; an extent that
// runs backwards along one axis mirrors that.
bool circles_pit(const Grid& g, const LineOut& out) {
    const double turn = shoelace(out.x, out.x + out.cap, out.n);
    return (g.kx * g.ky > 0) ? turn < 0 : turn > 0;
}

// Traces the line from the edge L-R into a record at the write index; a
// polygon round a pit takes the hole style when there is one.
int write_line(const Tracer& tr, const ListView& list, bool three_d, const PlotStyle& style,
               const PlotStyle* hole, Node L, Node R, int32_t di, int32_t dj) {
    const int32_t at = *list.write_index;
    const int64_t free = int64_t(list.capacity) - at - kLineHead;
    LineOut out{list.data + at + kLineHead, free > 0 ? free / (three_d ? 3 : 2) : 0, 0};
    if (int st = tr.trace(&out, L, R, di, dj)) return st;
    const bool pit = hole != nullptr && circles_pit(tr.g, out);
    if (tr.pits_only && !pit) return 0;
    const int64_t n = out.n;
    std::memmove(out.x + n, out.x + out.cap, size_t(n) * sizeof(double));
    if (three_d) std::fill(out.x + 2 * n, out.x + 3 * n, tr.v);
    const int32_t per = three_d ? dl::rest_per<kOpPolyline3> : dl::rest_per<kOpPolyline>;
    const int64_t payload = dl::Polyline::fixed + per * n;
    write_head(list, three_d ? kOpPolyline3 : kOpPolyline, payload, pit ? *hole : style);
    list.data[at + kLineCount] = double(n);
    *list.write_index = int32_t(at + kRecordHeader + payload);
    return 0;
}

// Every line of level v, in the order of their starts: the bottom row, the
// top row, the left column, the right column, then the interior vertical
// edges row by row.
int trace_level(const Tracer& tr, const ListView& list, bool three_d, const PlotStyle& style,
                const PlotStyle* hole) {
    const Grid& g = tr.g;
    const double v = tr.v;
    const int32_t r = g.r, c = g.c;
    std::memset(tr.marks, 0, size_t(int64_t(r) * c));
    auto start = [&](Node L, Node R, int32_t di, int32_t dj) {
        if (tr.marked(L, R)) return 0;
        return write_line(tr, list, three_d, style, hole, L, R, di, dj);
    };
    for (int32_t j = 0; j + 1 < c; ++j) {
        const Node a{0, j}, b{0, j + 1};
        if (tr.at_most(g.at(a)) && v < g.at(b))
            if (int st = start(a, b, 1, 0)) return st;
    }
    for (int32_t j = 0; j + 1 < c; ++j) {
        const Node a{r - 1, j}, b{r - 1, j + 1};
        if (tr.below(g.at(b)) && v <= g.at(a))
            if (int st = start(b, a, -1, 0)) return st;
    }
    for (int32_t i = 0; i + 1 < r; ++i) {
        const Node a{i, 0}, b{i + 1, 0};
        if (tr.below(g.at(b)) && v <= g.at(a))
            if (int st = start(b, a, 0, 1)) return st;
    }
    for (int32_t i = 0; i + 1 < r; ++i) {
        const Node a{i, c - 1}, b{i + 1, c - 1};
        if (tr.at_most(g.at(a)) && v < g.at(b))
            if (int st = start(a, b, 0, -1)) return st;
    }
    for (int32_t i = 0; i + 1 < r; ++i) {
        const uint8_t* m = tr.marks + int64_t(i) * c;
        for (int32_t j = 1; j + 1 < c; ++j) {
            const double here = g.at(Node{i, j}), above = g.at(Node{i + 1, j});
            if (!(tr.below(above) && v <= here) || (m[j] & kVerticalMark)) continue;
            if (int st =
                    write_line(tr, list, three_d, style, hole, Node{i + 1, j}, Node{i, j}, 0, 1))
                return st;
        }
    }
    return 0;
}

// Twice the shoelace area of a record's polygon (its sign the direction).
double record_area(const double* record) {
    const double* d = record + kLineHead;
    const int64_t n = int64_t(record[kLineCount]);
    return shoelace(d, d + n, n);
}

// The records from `first` to the write index, rewritten from the largest
// polygon to the smallest; the copy goes through the list's free tail, the
// keys and positions lie on the free data stack.
int order_by_area(EngineContext* ctx, const ListView& list, int32_t first) {
    const int32_t end = *list.write_index;
    int64_t count = 0;
    for (int32_t p = first; p < end; p += kRecordHeader + int32_t(list.data[p + 3]))
        ++count;
    if (count < 2) return 0;
    const int64_t bytes = count * int64_t(sizeof(double) + sizeof(int32_t));
    int64_t free_bytes = 0;
    void* start = nullptr;
    data_free_space(ctx, &free_bytes, &start);
    if (free_bytes < bytes) return data_short_of(ctx, (bytes + 7) / 8);
    const int64_t total = int64_t(end) - first;
    if (!list_has_room(list, total)) return kPlotOverflow;
    double* keys = static_cast<double*>(start);
    int32_t* positions = reinterpret_cast<int32_t*>(keys + count);
    int64_t k = 0;
    for (int32_t p = first; p < end; p += kRecordHeader + int32_t(list.data[p + 3]), ++k) {
        keys[k] = -0.5 * std::fabs(record_area(list.data + p));
        positions[k] = p;
    }
    kern::sort_values_int_index(count, positions, keys, 1);
    double* tail = list.data + end;
    for (k = 0; k < count; ++k) {
        const double* rec = list.data + positions[k];
        const int64_t size = kRecordHeader + int64_t(rec[3]);
        std::memcpy(tail, rec, size_t(size) * sizeof(double));
        tail += size;
    }
    std::memmove(list.data + first, list.data + end, size_t(total) * sizeof(double));
    return 0;
}

// The level's style: cycled through the styles given, the default colour
// taken from the palette.
PlotStyle level_style(const PlotStyle* styles, int32_t count, const PlotStyle& base, int64_t k) {
    PlotStyle s = count > 0 ? styles[k % count] : base;
    if (s.flags & kStyleDefaultColor) {
        s.flags = uint8_t(s.flags & ~kStyleDefaultColor);
        s.line_color = s.fill_color = kPalette[k % 7];
    }
    return s;
}

// The level highest below v (NaN: none), -1 when there is none.
int64_t level_below(const double* levels, int64_t count, double v) {
    int64_t below = -1;
    for (int64_t k = 0; k < count; ++k)
        if (levels[k] < v && (below < 0 || levels[k] > levels[below])) below = k;
    return below;
}

// The smallest value on the grid's border; NaN counts as below every level.
double border_min(const Grid& g) {
    double m = INFINITY;
    auto see = [&](Node p) {
        const double w = g.at(p);
        m = std::isnan(w) ? -INFINITY : std::min(m, w);
    };
    for (int32_t j = 0; j < g.c; ++j) {
        see(Node{0, j});
        see(Node{g.r - 1, j});
    }
    for (int32_t i = 0; i < g.r; ++i) {
        see(Node{i, 0});
        see(Node{i, g.c - 1});
    }
    return m;
}

// A level count as given: a count that is not a number or below 1 gives
// none, and no more than 100.
int32_t level_count(double n) {
    if (!(n >= 1)) return 0;
    return n >= kMaxLevels ? kMaxLevels : int32_t(n);
}

} // namespace

int contour_lines(EngineContext* ctx, int nin, SubplotRecord* subplot, bool three_d,
                  const ListView& list, const PlotStyle* default_style, ColorWord background) {
    if (nin < 1 || nin > 4) return ST_WRONG_TYPE;
    if (int st = args_check(ctx, nin, nullptr)) return st;
    PlotStyle base;
    if (default_style)
        base = *default_style;
    else
        init_plot_style(&base);
    PlotStyle* styles = nullptr;
    int32_t style_count = 0;
    if (nin == 4)
        if (int st = read_line_options(ctx, 0, &base, &styles, &style_count)) return st;

    // The levels: given, one level twice, or a count (7 without one).
    const double* given = nullptr;
    int64_t levels = kDefaultLevels;
    bool computed = true;
    if (nin >= 3) {
        int32_t lr = 0, lc = 0;
        double* re = nullptr;
        if (int st = arg_get_matrix(ctx, nin - 3, &lr, &lc, &re, nullptr)) return st;
        const int64_t numel = int64_t(lr) * lc;
        if (numel == 1) {
            levels = level_count(re[0]);
        } else if (numel > 0) {
            computed = false;
            given = re;
            levels = numel == 2 && re[0] == re[1] ? 1 : numel;
        }
    }
    double extent[4] = {0, 0, 0, 0};
    bool has_extent = false;
    if (nin >= 2) {
        int32_t er = 0, ec = 0;
        double* re = nullptr;
        if (int st = arg_get_matrix(ctx, nin - 2, &er, &ec, &re, nullptr)) return st;
        const int64_t numel = int64_t(er) * ec;
        if (numel != 0 && numel != 4) return ST_BAD_SIZE;
        if (numel == 4) {
            std::copy(re, re + 4, extent);
            has_extent = extent[0] != extent[1] && extent[2] != extent[3];
        }
    }
    int32_t r = 0, c = 0;
    double* z = nullptr;
    if (int st = arg_get_matrix(ctx, nin - 1, &r, &c, &z, nullptr)) return st;
    const int64_t points = int64_t(r) * c;
    int64_t free_bytes = 0;
    void* free_start = nullptr;
    data_free_space(ctx, &free_bytes, &free_start);
    if (free_bytes < points) return data_short_of(ctx, (points + 7) / 8);
    if (!has_extent) {
        extent[0] = 1, extent[1] = c;
        extent[2] = 1, extent[3] = r;
    }

    bool fresh = false;
    if (int st = list_begin_write(list, 0, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);
    const int32_t first = *list.write_index;

    // The extremes of the finite numbers in z (NaN when there is none): an
    // infinity is a gap, as NaN is, not a level.
    double zmin = NAN, zmax = NAN;
    for (int64_t k = 0; k < points; ++k) {
        const double w = z[k];
        if (!std::isfinite(w)) continue;
        if (std::isnan(zmin)) zmin = zmax = w;
        zmin = std::min(zmin, w);
        zmax = std::max(zmax, w);
    }
    double spaced[kMaxLevels];
    if (computed) {
        if (std::isnan(zmin)) levels = 0;
        for (int64_t k = 0; k < levels; ++k)
            spaced[k] = zmin + (zmax - zmin) * double(k + 1) / double(levels + 1);
        given = spaced;
    }

    if (three_d) subplot->is_3d = 1;
    if (points > 0) {
        const double xs[2] = {extent[0], extent[1]};
        const double ys[2] = {extent[2], extent[3]};
        double zs[2] = {zmin, zmax};
        if (!computed) zs[0] = given[0], zs[1] = given[levels - 1];
        scale_extend(subplot, xs, ys, three_d ? zs : nullptr, 2);
    }
    // A single row or column has no cells, and no spacing along it.
    if (r < 2 || c < 2) return stack_drop_below(ctx, 0, nin);

    bool filled = false;
    const int64_t used_styles = std::min<int64_t>(levels, style_count > 0 ? style_count : 1);
    for (int64_t k = 0; k < used_styles; ++k)
        filled = filled || (level_style(styles, style_count, base, k).flags & kStyleFill);

    Tracer tr;
    tr.g = Grid{z,
                r,
                c,
                extent[0],
                (extent[1] - extent[0]) / (c - 1),
                extent[2],
                (extent[3] - extent[2]) / (r - 1)};
    tr.marks = static_cast<uint8_t*>(free_start);
    tr.filled = filled;
    tr.pits_only = false;
    tr.step_limit = 2 * (int64_t(r) * (c - 1) + int64_t(r - 1) * c);
    const bool painted = filled && !three_d;
    for (int64_t k = 0; k < levels; ++k) {
        tr.v = given[k];
        const PlotStyle style = level_style(styles, style_count, base, k);
        // A pit's polygon shows what lies below the level.
        PlotStyle hole = style;
        if (const int64_t below = level_below(given, levels, tr.v); below >= 0) {
            hole = level_style(styles, style_count, base, below);
        } else {
            hole.flags = uint8_t((hole.flags | kStyleFill) & ~kStyleDefaultColor);
            hole.fill_color = background;
        }
        if (int st = trace_level(tr, list, three_d, style, painted ? &hole : nullptr)) return st;
    }

    if (painted) {
        // The highest level below the whole border paints the extent first:
        // its region is everything but the pits it holds.
        const int64_t below = level_below(given, levels, border_min(tr.g));
        if (below >= 0) {
            if (!list_has_room(list, kBackgroundSize)) return kPlotOverflow;
            const PlotStyle style = level_style(styles, style_count, base, below);
            write_head(list, kOpPolyline, kBackgroundSize - kRecordHeader, style);
            double* r = list.data + *list.write_index;
            r[kLineCount] = 4;
            double* d = r + kLineHead;
            const double corners[8] = {extent[0], extent[0], extent[1], extent[1],
                                       extent[2], extent[3], extent[3], extent[2]};
            std::copy(corners, corners + 8, d);
            *list.write_index += kBackgroundSize;
        }
        if (int st = order_by_area(ctx, list, first)) return st;
        // Last, the gaps: every finite value is above -Inf, so the pits of
        // this pass are the gaps, painted in the background over whatever
        // level circled them.
        if (std::any_of(z, z + points, [](double w) { return !std::isfinite(w); })) {
            PlotStyle gap = base;
            gap.flags = uint8_t((gap.flags | kStyleFill) & ~kStyleDefaultColor);
            gap.fill_color = gap.line_color = background;
            gap.line_style = 0;
            gap.marker = 0;
            tr.v = -INFINITY;
            tr.pits_only = true;
            if (int st = trace_level(tr, list, false, gap, &gap)) return st;
        }
    }
    return stack_drop_below(ctx, 0, nin);
}
