// Line, infinite-line and bar records. Every count is checked against the
// record's own length before a payload double is read: a count that does
// not fit means a corrupt record, of which nothing is drawn. Points far
// outside the plot are pulled in before they reach the host, and nothing
// non-finite is handed to it but the points that end a run.
#include "graphics/render/line_records.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/model/record_payload.h"
#include "graphics/model/scales.h"
#include "graphics/render/drawing/markers.h"
#include "graphics/render/scene/scene_painters.h"

namespace {

constexpr uint32_t kLogXFlags = 0x09;
constexpr uint32_t kLogYFlags = 0x12;
constexpr uint32_t kLogAltFlags = 0x180;
constexpr uint32_t kLogZFlags = 0x24;
constexpr int kSceneFull = 2;
// Corners a record's ear tests may visit; beyond, a huge polygon from a
// restored list is cut by the largest turn alone, so a draw stays bounded.
constexpr int64_t kEarTestBudget = 10000000;

// The points of a line record (opcodes 1, 2, 4 and 15) whose arrays fit
// it; -1 for a corrupt record.
int64_t line_count(const ListRecord& r) {
    return payload_fits(r) ? payload_i32(r.payload[dl::Polyline::count]) : -1;
}

bool finite(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

// Points transformed for one unit of drawing work: a transform is a few
// multiplications, a point drawn far more.
constexpr int64_t kTransformsPerUnit = 16;

// The record's points into drawing coordinates, a piece at a time with
// the break asked between pieces: millions of points take a while even
// before anything is drawn. False once the paint must stop.
bool transform_polled(const RecordPainter& p, const double* x, const double* y, const double* z,
                      int64_t m, double* X, double* Y, double* D) {
    constexpr int64_t piece = kPaintBreakEvery * kTransformsPerUnit;
    for (int64_t k = 0; k < m; k += piece) {
        const int64_t n = std::min(piece, m - k);
        transform_points(p.subplot, x + k, y + k, z ? z + k : nullptr, n, X + k, Y + k,
                         D ? D + k : nullptr);
        if (paint_halted(p.halt, (n + kTransformsPerUnit - 1) / kTransformsPerUnit)) return false;
    }
    return true;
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
        if (paint_halted(p.halt, 1)) return;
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
    plot_style_unpack(nullptr, record.payload + dl::Polyline::style, false, &style);
    const double* x = record.payload + dl::Polyline::fixed;
    double* X = p.scratch;
    double* Y = p.scratch + m;
    if (!transform_polled(p, x, x + m, nullptr, m, X, Y, nullptr)) return 0;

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

    // An area's last two points close it along its base. A gap in its own
    // points closes each run along the base on its own, so the fill leaves
    // the gap rather than bridging it.
    bool area = false;
    if (record.opcode == kOpArea && m >= 3)
        for (int64_t k = 0; k < m - 2 && !area; ++k)
            area = !finite(X[k], Y[k]);
    const int64_t own = area ? m - 2 : m;
    const double area_base = Y[m - 1];
    if (area && !std::isfinite(area_base)) return 0;
    int64_t i = 0;
    while (i < own) {
        if (!finite(X[i], Y[i])) {
            ++i;
            continue;
        }
        int64_t j = i;
        for (; j < own && finite(X[j], Y[j]); ++j)
            pull_in(r, &X[j], &Y[j]);
        int32_t n = int32_t(j - i);
        // The two points after a run (j + 1 < m) lend their slots to its
        // base corners for the call.
        double kept[4] = {};
        if (area) {
            kept[0] = X[j], kept[1] = Y[j], kept[2] = X[j + 1], kept[3] = Y[j + 1];
            X[j] = X[j - 1], Y[j] = area_base;
            X[j + 1] = X[i], Y[j + 1] = area_base;
            pull_in(r, &X[j], &Y[j]);
            pull_in(r, &X[j + 1], &Y[j + 1]);
            n += 2;
        }
        if (stems_drawn) draw_stems(p, stem_style, X + i, Y + i, n, base_x, base_y);
        draw_markers(X + i, Y + i, n, style, p.ops, p.context, p.halt);
        if (area) X[j] = kept[0], Y[j] = kept[1], X[j + 1] = kept[2], Y[j + 1] = kept[3];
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
    if (!payload_fits(record)) return 0;
    if (p.ops == nullptr || p.ops->draw_polyline == nullptr) return 0;
    const double* q = record.payload;
    const double a = q[dl::InfiniteLine::a], b = q[dl::InfiniteLine::b], c = q[dl::InfiniteLine::c];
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
    plot_style_unpack(nullptr, record.payload + dl::InfiniteLine::style, true, &style);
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
    if (!dl::Bars::fits(record)) return 0;
    const uint32_t kind = uint32_t(record.payload[dl::Bars::kind]);
    const int64_t m = payload_i32(record.payload[dl::Bars::count]);
    if (m <= 0 || p.ops == nullptr || p.ops->draw_polyline == nullptr) return 0;

    PlotStyle style;
    plot_style_unpack(nullptr, record.payload + dl::Bars::style, true, &style);
    const SubplotRecord* s = p.subplot;
    const double half = record.payload[dl::Bars::width] / 2;
    const double* positions = record.payload + dl::Bars::fixed;
    const double* values = positions + m;
    const double* bases = kind & dl::Bars::intervals ? values + m : nullptr;
    const bool horizontal = (kind & dl::Bars::horizontal) != 0;
    const double ex0 = std::fmin(s->plot_rect[0], s->plot_rect[1]);
    const double ex1 = std::fmax(s->plot_rect[0], s->plot_rect[1]);
    const double ey0 = std::fmin(s->plot_rect[2], s->plot_rect[3]);
    const double ey1 = std::fmax(s->plot_rect[2], s->plot_rect[3]);

    for (int64_t j = 0; j < m; ++j) {
        // A bar whose data are not finite is a gap, as a point of a line is.
        const double base = bases ? bases[j] : 0;
        if (!std::isfinite(positions[j]) || !std::isfinite(half) || !std::isfinite(values[j]) ||
            !std::isfinite(base))
            continue;
        // The first corner (low side, base) and the third (high side,
        // value) hold all four coordinates of the bar; each is transformed
        // on its own, so that no logarithmic axis borrows the other's value.
        double u[2] = {positions[j] - half, base};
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
        draw_markers(xs, ys, 5, style, p.ops, p.context, p.halt);
    }
    return 0;
}

// --- 3-D ------------------------------------------------------------------

namespace {

// One triangle of a polygon into the scene: vertices a, b and c of the
// transformed arrays.
int add_triangle(Scene3D* scene, const int32_t tags[3], const double* X, const double* Y,
                 const double* D, int32_t a, int32_t b, int32_t c, bool back, bool front,
                 int edges) {
    const float x[3] = {float(X[a]), float(X[b]), float(X[c])};
    const float y[3] = {float(Y[a]), float(Y[b]), float(Y[c])};
    const float z[3] = {float(D[a]), float(D[b]), float(D[c])};
    return scene3d_add_triangle(scene, tags, x, y, z, back, front, edges);
}

// The polygon's corners for ear clipping: vertex numbers of the set, the
// ring of corners still standing and each corner's turning angle.
struct Ears {
    const PolygonSetView* v;
    int64_t first; // of the polygon's vertex numbers
    const double* X;
    const double* Y;
    double* angle;
    int32_t* prev;
    int32_t* next;
    int32_t p;
    int64_t budget; // corner visits left for ear tests
    PaintBreak* halt;

    int32_t vertex(int32_t i) const { return polygon_vertex(*v, first + i); }
    double x(int32_t i) const { return X[vertex(i)]; }
    double y(int32_t i) const { return Y[vertex(i)]; }

    // atan2(cross, dot) of the edges into and out of corner i.
    void turn(int32_t i) {
        const int32_t a = prev[i], c = next[i];
        const double ux = x(i) - x(a), uy = y(i) - y(a);
        const double wx = x(c) - x(i), wy = y(c) - y(i);
        angle[i] = std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
    }

    // No other standing corner lies in the triangle of corner i and its
    // neighbours (corners on its edges count as inside, copies of its own
    // corners do not).
    bool empty_ear(int32_t i) {
        if (budget <= 0) return true;
        const int32_t a = prev[i], c = next[i];
        const double ax = x(a), ay = y(a), bx = x(i), by = y(i), cx = x(c), cy = y(c);
        for (int32_t q = next[c]; q != a; q = next[q]) {
            --budget;
            const double qx = x(q), qy = y(q);
            if ((qx == ax && qy == ay) || (qx == bx && qy == by) || (qx == cx && qy == cy))
                continue;
            const double d1 = (bx - ax) * (qy - ay) - (by - ay) * (qx - ax);
            const double d2 = (cx - bx) * (qy - by) - (cy - by) * (qx - bx);
            const double d3 = (ax - cx) * (qy - cy) - (ay - cy) * (qx - cx);
            const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
            const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
            if (!(negative && positive)) return false;
        }
        return true;
    }

    // Bit i when triangle edge i joins corners that follow each other on
    // the polygon.
    int edges(int32_t a, int32_t b, int32_t c) const {
        const auto joined = [&](int32_t from, int32_t to) { return (from + 1) % p == to; };
        return (joined(a, b) ? 1 : 0) | (joined(b, c) ? 2 : 0) | (joined(c, a) ? 4 : 0);
    }
};

// Cuts off the most convex corner that is an ear, or the most convex one
// when none is (a self-crossing polygon), until three remain.
int clip_ears(Ears& e, Scene3D* scene, const int32_t tags[3], const double* D, bool back,
              bool front) {
    const int32_t p = e.p;
    for (int32_t i = 0; i < p; ++i) {
        e.prev[i] = (i + p - 1) % p;
        e.next[i] = (i + 1) % p;
    }
    double total = 0;
    for (int32_t i = 0; i < p; ++i) {
        e.turn(i);
        total += e.angle[i];
    }
    const double orientation = total < 0 ? -1 : 1;
    int32_t start = 0;
    for (int32_t left = p; left > 3; --left) {
        // A pass visits every corner left, and tests ears over them again.
        if (paint_halted(e.halt, left)) return 0;
        int32_t ear = -1, any = -1;
        double ear_score = 0, any_score = 0;
        int32_t i = start;
        do {
            const double score = e.angle[i] * orientation;
            if (any < 0 || score > any_score) {
                any = i;
                any_score = score;
            }
            if (score > 0 && (ear < 0 || score > ear_score) && e.empty_ear(i)) {
                ear = i;
                ear_score = score;
            }
            i = e.next[i];
        } while (i != start);
        const int32_t cut = ear >= 0 ? ear : any;
        const int32_t a = e.prev[cut], c = e.next[cut];
        if (add_triangle(scene, tags, e.X, e.Y, D, e.vertex(a), e.vertex(cut), e.vertex(c), back,
                         front, e.edges(a, cut, c)) == kSceneFull)
            return kSceneFull;
        e.next[a] = c;
        e.prev[c] = a;
        if (start == cut) start = c;
        e.turn(a);
        e.turn(c);
    }
    const int32_t a = start, b = e.next[a], c = e.next[b];
    return add_triangle(scene, tags, e.X, e.Y, D, e.vertex(a), e.vertex(b), e.vertex(c), back,
                        front, e.edges(a, b, c));
}

bool non_convex(const PolygonSetView& v) {
    return (v.flags & dl::Polygons3::non_convex) && v.p >= 4;
}

} // namespace

int render_line_record_3d(const RecordPainter& p, Scene3D* scene, int32_t material,
                          const ListRecord& record) {
    const int64_t m = line_count(record);
    if (m <= 0) return 0;
    if (p.scratch_length < 3 * m) return kPlotOverflow;
    if (p.ops == nullptr || p.ops->draw_polyline == nullptr) return 0;

    PlotStyle style;
    plot_style_unpack(nullptr, record.payload + dl::Polyline::style, false, &style);
    const double* x = record.payload + dl::Polyline::fixed;
    const double* y = x + m;
    const double* z = record.opcode == kOpPolyline3 ? y + m : nullptr;
    double* X = p.scratch;
    double* Y = X + m;
    double* D = Y + m;
    if (!transform_polled(p, x, y, z, m, X, Y, D)) return 0;
    const double base = (p.subplot->scale_flags & kLogZFlags) ? 1 : 0;
    const bool stems = (style.flags & kStyleStems) != 0;
    // As in 2-D, the stems are the line: only the markers remain of the run.
    if (stems) style.line_style = 0;

    int64_t i = 0;
    while (i < m) {
        if (!finite(X[i], Y[i])) {
            ++i;
            continue;
        }
        int64_t j = i;
        while (j < m && finite(X[j], Y[j]))
            ++j;
        for (int64_t k = i; stems && k < j; ++k) {
            double bx = 0, by = 0, bd = 0;
            transform_points(p.subplot, &x[k], &y[k], &base, 1, &bx, &by, &bd);
            const int32_t tags[3] = {record.position, material, int32_t(k)};
            if (scene3d_add_segment(scene, tags, float(bx), float(by), float(bd), float(X[k]),
                                    float(Y[k]), float(D[k])) == kSceneFull)
                return kPlotOverflow;
        }
        if (scene_add_polyline(scene, record.position, material, X + i, Y + i, D + i,
                               int32_t(j - i), style) == kSceneFull)
            return kPlotOverflow;
        i = j;
    }
    return 0;
}

int render_infinite_line_3d(const RecordPainter& p, Scene3D* scene, int32_t material,
                            const ListRecord& record) {
    if (!payload_fits(record)) return 0;
    if (p.ops == nullptr || p.ops->draw_polyline == nullptr) return 0;
    // Each plane a x + b y + c z = d.
    const double* n1 = record.payload + dl::InfiniteLine3::first;
    const double* n2 = record.payload + dl::InfiniteLine3::second;
    const double a1 = n1[0], b1 = n1[1], c1 = n1[2], d1 = n1[3];
    const double a2 = n2[0], b2 = n2[1], c2 = n2[2], d2 = n2[3];
    // The direction, and the axis it runs along most.
    const double dx = b1 * c2 - c1 * b2, dy = c1 * a2 - a1 * c2, dz = a1 * b2 - b1 * a2;
    const double ax = std::fabs(dx), ay = std::fabs(dy), az = std::fabs(dz);
    const int axis = ax > ay && ax > az ? 0 : ay >= ax && ay > az ? 1 : 2;
    const double det = axis == 0 ? dx : axis == 1 ? -dy : dz;
    // Parallel planes (or a NaN) meet nowhere.
    if (!(det != 0) || !std::isfinite(det)) return 0;

    const SubplotRecord* s = p.subplot;
    double pt[3][2];
    for (int e = 0; e < 2; ++e) {
        const double t = e == 0 ? s->limit_min[axis] : s->limit_max[axis];
        // The other two coordinates u, w solve both planes (Cramer).
        const int u = axis == 0 ? 1 : 0, w = axis == 2 ? 1 : 2;
        const double r1 = d1 - n1[axis] * t, r2 = d2 - n2[axis] * t;
        pt[axis][e] = t;
        pt[u][e] = (r1 * n2[w] - n1[w] * r2) / det;
        pt[w][e] = (n1[u] * r2 - r1 * n2[u]) / det;
    }
    double X[2], Y[2], D[2];
    transform_points(s, pt[0], pt[1], pt[2], 2, X, Y, D);
    if (!finite(X[0], Y[0]) || !finite(X[1], Y[1])) return 0;
    PlotStyle style;
    plot_style_unpack(nullptr, record.payload + dl::InfiniteLine3::style, true, &style);
    if (scene == nullptr) {
        p.ops->draw_polyline(X, Y, 2, &style, p.context);
        return 0;
    }
    return scene_add_polyline(scene, record.position, material, X, Y, D, 2, style) == kSceneFull
               ? kPlotOverflow
               : 0;
}

int64_t polygon_set_scratch_need(const ListRecord& record) {
    PolygonSetView v;
    if (!read_polygon_set(record, &v) || v.count == 0 || v.p < 3) return 0;
    return 3 * int64_t(v.m) + (non_convex(v) ? 6 * int64_t(v.p) : 0);
}

int render_polygon_set(const RecordPainter& p, Scene3D* scene, int32_t material,
                       const ListRecord& record) {
    PolygonSetView v;
    if (!read_polygon_set(record, &v) || v.count == 0 || v.p < 3 || v.m == 0) return 0;
    if (p.scratch_length < 3 * int64_t(v.m)) return kPlotOverflow;
    if (p.ops == nullptr || p.ops->draw_polyline == nullptr) return 0;
    double* X = p.scratch;
    double* Y = X + v.m;
    double* D = Y + v.m;
    if (!transform_polled(p, v.x, v.y, v.z, v.m, X, Y, D)) return 0;
    const bool back = (v.flags & dl::Polygons3::letter_f) != 0,
               front = (v.flags & dl::Polygons3::letter_b) != 0;
    const bool ears = non_convex(v);
    if (ears && p.scratch_length < 3 * int64_t(v.m) + 6 * int64_t(v.p)) return kPlotOverflow;
    // The corners' angles after the transformed points, then their rings.
    Ears e{&v, 0, X, Y, nullptr, nullptr, nullptr, v.p, kEarTestBudget, p.halt};
    if (ears) {
        e.angle = D + v.m;
        e.prev = reinterpret_cast<int32_t*>(e.angle + v.p);
        e.next = e.prev + v.p;
    }

    for (int32_t j = 0; j < v.count; ++j) {
        // Millions of polygons take seconds to enter the scene.
        if (paint_halted(p.halt, v.p)) return 0;
        const int64_t first = int64_t(j) * v.p;
        bool inside = true;
        for (int32_t k = 0; inside && k < v.p; ++k) {
            const int32_t n = polygon_vertex(v, first + k);
            inside = n >= 0 && n < v.m;
        }
        if (!inside) continue;
        const int32_t tags[3] = {record.position, material, j};
        int st = 0;
        if (ears) {
            e.first = first;
            st = clip_ears(e, scene, tags, D, back, front);
        } else {
            const int32_t a = polygon_vertex(v, first);
            for (int32_t k = 1; k + 1 < v.p && st != kSceneFull; ++k) {
                const int edges = v.p == 3 ? 7 : k == 1 ? 3 : k + 2 == v.p ? 6 : 2;
                st = add_triangle(scene, tags, X, Y, D, a, polygon_vertex(v, first + k),
                                  polygon_vertex(v, first + k + 1), back, front, edges);
            }
        }
        if (st == kSceneFull) return kPlotOverflow;
    }
    return 0;
}

int64_t scene_primitives_of(const ListRecord& record) {
    switch (record.opcode) {
    case kOpPolyline:
    case kOpPolylineQ:
    case kOpArea:
    case kOpPolyline3: {
        const int64_t m = line_count(record);
        if (m <= 0) return 0;
        PlotStyle style;
        plot_style_unpack(nullptr, record.payload + dl::Polyline::style, false, &style);
        if (style.flags & kStyleStems) return (style.marker > ' ' ? m : 0) + m;
        return (style.line_style > ' ' ? m - 1 : 0) + (style.marker > ' ' ? m : 0);
    }
    case kOpInfiniteLine3:
        return 2;
    case kOpPolygons3: {
        PolygonSetView v;
        if (!read_polygon_set(record, &v) || v.p < 3) return 0;
        return int64_t(v.count) * (v.p - 2);
    }
    case kOpText:
    case kOpText3:
    case kOpMath:
    case kOpMath3:
        return 1;
    default:
        return 0;
    }
}
