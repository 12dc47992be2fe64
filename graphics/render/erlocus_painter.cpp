// The extended root-locus painter. Columns and rows are counted before the
// loops, from the view and the size of a pixel in data units, so that a
// zero pixel size or a deep zoom far from 0 (where x + dx == x) draws
// nothing or a bounded number of pixels instead of looping for ever. Row
// positions count from a pixel-aligned edge of the view, not from the real
// axis, which may lie too far away for its drawing coordinate to keep any
// precision.
#include "graphics/render/erlocus_painter.h"

#include <algorithm>
#include <cmath>

#include "graphics/model/record_payload.h"
#include "graphics/model/scales.h"

namespace {

// More columns or rows than any plot rectangle has device pixels.
constexpr double kMostPixels = 65536;
// The largest zoom of a row on a host with device pixels finer than a
// drawing unit.
constexpr double kMostZoom = 64;

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kWhite{255, 255, 255};

Rgb default_colour(double e) {
    if (e <= 0.01) return {0, 0, 0};
    if (e <= 0.25) return {0, 0, 255};
    if (e <= 1) return {102, 102, 255};
    if (e <= 4) return {204, 204, 204};
    return kWhite;
}

// The levels are stored squared: e is compared with them as they are.
Rgb colour_of(const ErlocusData& e, double value) {
    if (e.d == 0) return default_colour(value);
    for (int32_t i = 0; i < e.d; ++i)
        if (value < e.levels[i]) {
            const uint8_t* c = e.colours + 3 * int64_t(i);
            return {c[0], c[1], c[2]};
        }
    return kWhite;
}

// A device pixel size from the host, 1 when it gives none that is usable;
// finer pixels are grouped `zoom` at a time into at least one unit.
void pixel_cell(double given, double* cell, int32_t* zoom) {
    const double px = std::isfinite(given) && given > 0 ? given : 1.0;
    const double z = px < 1 ? std::min(std::ceil(1 / px), kMostZoom) : 1.0;
    *zoom = int32_t(z);
    *cell = z * px;
}

// How many of v0, v0 + step, ... lie below v1 (in the direction of the
// step); 0 when that is not a usable number.
int32_t count_steps(double v0, double v1, double step) {
    const double t = (v1 - v0) / step;
    if (!(t > 0) || !(t <= kMostPixels)) return 0;
    return int32_t(std::ceil(t));
}

} // namespace

bool erlocus_read_record(const ListRecord& r, ErlocusData* out) {
    if (!dl::Erlocus::fits(r)) return false;
    const int32_t m = payload_i32(r.payload[dl::Erlocus::degree]);
    out->m = m;
    out->p = r.payload + dl::Erlocus::fixed;
    out->cov = out->p + m + 1;
    const double* count = out->cov + int64_t(m) * m;
    out->d = payload_i32(*count);
    out->levels = count + 1;
    out->colours = reinterpret_cast<const uint8_t*>(out->levels + out->d);
    return true;
}

double erlocus_margin(const ErlocusData& e, double a, double b, double* powers) {
    const int32_t m = e.m;
    double* vr = powers;
    double* vi = powers + m;
    // v = (s^(m-1), ..., s, 1) from its end.
    vr[m - 1] = 1;
    vi[m - 1] = 0;
    for (int32_t k = m - 2; k >= 0; --k) {
        vr[k] = vr[k + 1] * a - vi[k + 1] * b;
        vi[k] = vr[k + 1] * b + vi[k + 1] * a;
    }
    double o = 0, c = 0; // p(s) by Horner's rule
    for (int32_t k = 0; k <= m; ++k) {
        const double t = o * a - c * b + e.p[k];
        c = o * b + c * a;
        o = t;
    }
    double qa = 0, qb = 0, qc = 0;
    for (int32_t i = 0; i < m; ++i) {
        const double* row = e.cov + int64_t(i) * m;
        double pr = 0, pi = 0; // row i of P times vr and vi
        for (int32_t j = 0; j < m; ++j) {
            pr += row[j] * vr[j];
            pi += row[j] * vi[j];
        }
        qa += vr[i] * pr;
        qb += vi[i] * pi;
        qc += vr[i] * pi;
    }
    if (b == 0) return o * o / qa;
    return (c * c * qa + o * o * qb - 2 * c * o * qc) / (qa * qb - qc * qc);
}

int painter_erlocus(const ListRecord& r, const SubplotRecord* s, double* scratch,
                    int32_t scratch_length, const DrawingOps* ops, void* context) {
    ErlocusData e;
    if (ops == nullptr || ops->draw_rgb_image == nullptr || !erlocus_read_record(r, &e)) return 0;
    double px = 1, py = 1;
    if (ops->query_scale) ops->query_scale(&px, &py, context);
    double cell_x = 1, cell_y = 1;
    int32_t zoom_x = 1, zoom_y = 1;
    pixel_cell(px, &cell_x, &zoom_x);
    pixel_cell(py, &cell_y, &zoom_y);

    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    scale_visible_x(s, &x0, &x1);
    scale_visible_y(s, &y0, &y1);
    double dx = 0, dy_signed = 0;
    drawing_delta_to_data(s, cell_x, cell_y, &dx, &dy_signed);
    const double dy = std::fabs(dy_signed);
    const int32_t w = count_steps(x0, x1, dx);
    if (w == 0) return 0;
    if ((3 * int64_t(w) + 8) / 8 + 2 * int64_t(e.m) > scratch_length) return kPlotOverflow;

    // Magnitudes from yb to ya: the upper half-plane of the view, or its
    // mirror image when the view lies below the axis.
    const bool axis_in_view = y0 * y1 <= 0;
    const double ya = std::max(std::fabs(y0), std::fabs(y1));
    const double yb = axis_in_view ? 0 : std::min(std::fabs(y0), std::fabs(y1));
    // One row more than the magnitudes below ya: the row that reaches the
    // view's far edge, which the rows below ya leave unpainted.
    const int32_t below = count_steps(yb, ya, dy);
    if (below == 0) return 0;
    const int32_t rows = below + 1;

    // The drawing y of the row nearest the axis, on a device pixel, and the
    // drawing step of a row away from the axis on the side in view.
    const double side = axis_in_view || y0 > 0 ? 1 : -1;
    const double near_x = 0, near_y = side * yb;
    double near_X = 0, near_Y = 0;
    transform_points(s, &near_x, &near_y, nullptr, 1, &near_X, &near_Y, nullptr);
    const double py_ok = cell_y / zoom_y;
    const double start = std::floor(near_Y / py_ok + 0.5) * py_ok;
    const double step = (dy_signed > 0 ? 1 : -1) * side * cell_y;
    if (!std::isfinite(start) || !std::isfinite(dx) || !std::isfinite(x0)) return 0;

    const double* pr = s->plot_rect;
    const double left = std::min(pr[0], pr[1]);
    const double top = std::min(pr[2], pr[3]), bottom = std::max(pr[2], pr[3]);
    // A row is drawn where any of it lies inside the plot rectangle.
    auto shown = [&](double y) { return y + cell_y > top && y < bottom; };
    double* powers = scratch;
    uint8_t* red = reinterpret_cast<uint8_t*>(scratch + 2 * int64_t(e.m));
    uint8_t* green = red + w;
    uint8_t* blue = green + w;
    for (int32_t k = 0; k < rows; ++k) {
        const double at = start + k * step;
        // The mirror row of the real axis's own row is the row itself.
        const double mirror = start - k * step;
        const bool draw_at = shown(at);
        const bool draw_mirror = axis_in_view && k > 0 && shown(mirror);
        if (!draw_at && !draw_mirror) continue;
        double y = yb + k * dy;
        if (y < dy) y = 0;
        for (int32_t j = 0; j < w; ++j) {
            const Rgb c = colour_of(e, erlocus_margin(e, x0 + j * dx, y, powers));
            red[j] = c.r;
            green[j] = c.g;
            blue[j] = c.b;
        }
        if (draw_at) ops->draw_rgb_image(left, at, w, 1, zoom_x, zoom_y, red, green, blue, context);
        if (draw_mirror)
            ops->draw_rgb_image(left, mirror, w, 1, zoom_x, zoom_y, red, green, blue, context);
    }
    return 0;
}
