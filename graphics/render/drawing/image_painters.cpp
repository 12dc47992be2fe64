// Images and colour cells. Pixel sizes, offsets and the image's extent in
// device pixels stay doubles however deep the zoom; only the visible
// width and height, bounded by the plot rectangle, become int32. Records
// come back from saved states, so every count is checked against n.
#include "graphics/render/drawing/image_painters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/builtin.h"
#include "graphics/model/record_payload.h"
#include "graphics/model/scales.h"
#include "graphics/render/drawing/markers.h"

namespace {

constexpr double kColourScale = 255.9999;
constexpr ColorWord kOpaque = 0xff000000u;
// More visible pixels (8192 x 8192) come only from absurd pixel sizes or
// plot rectangles, as a damaged saved state may hold; they are not drawn,
// so that a draw stays bounded.
constexpr double kMostPixels = double(1 << 26);

ColorWord rgb_word(uint32_t r, uint32_t g, uint32_t b) {
    return kOpaque | (b << 16) | (g << 8) | r;
}

// A component in [0, 1] as a byte; a restored map's NaN gives 0.
uint32_t component_byte(double c) {
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    return uint32_t(std::floor(kColourScale * c));
}

// --- Resampling -------------------------------------------------------------

// Where output pixel i of a direction reads: sample k, and the weight f of
// the samples after it.
struct Tap {
    int32_t k;
    float f;
};

// One direction of the visible part: W pixels of the whole image (a double:
// deep zooms make it huge), L of them dropped before the visible ones.
struct Span {
    double whole;   // W or H
    double dropped; // L or T
    int32_t samples;
    bool interpolate;

    Tap tap(int32_t i) const {
        const double u = dropped + i;
        if (!interpolate) {
            const double k = std::floor(u * samples / whole);
            return {int32_t(std::min(k, double(samples - 1))), 0.0f};
        }
        const double p = u * (samples - 1) / (whole - 1);
        double k = std::floor(p);
        double f = p - k;
        if (k >= samples - 1) {
            k = samples - 2;
            f = 1;
        }
        return {int32_t(k), float(f)};
    }
};

// Catmull-Rom weights of the samples k - 1 to k + 2.
void cubic_weights(double f, double* w) {
    const double f2 = f * f, f3 = f2 * f;
    w[0] = -f / 2 + f2 - f3 / 2;
    w[1] = 1 - 2.5 * f2 + 1.5 * f3;
    w[2] = f / 2 + 2 * f2 - 1.5 * f3;
    w[3] = -f2 / 2 + f3 / 2;
}

// Reads samples of one plane.
struct Plane {
    const uint8_t* data;
    int32_t columns;
    bool wide;

    int32_t at(int32_t row, int32_t column) const {
        const int64_t i = int64_t(row) * columns + column;
        if (!wide) return data[i];
        uint16_t v = 0;
        std::memcpy(&v, data + 2 * i, 2);
        return v;
    }
};

int32_t clamp_index(int32_t k, int32_t count) {
    return std::min(std::max(k, 0), count - 1);
}

// The value of one plane at an output pixel, in the sample range.
int32_t sample_value(const Plane& p, int32_t sampling, const Tap& tx, const Tap& ty, int32_t rows,
                     int32_t top) {
    if (sampling == 1) {
        const int32_t c1 = std::min(tx.k + 1, p.columns - 1);
        const int32_t r1 = std::min(ty.k + 1, rows - 1);
        const double a = p.at(ty.k, tx.k) + tx.f * double(p.at(ty.k, c1) - p.at(ty.k, tx.k));
        const double b = p.at(r1, tx.k) + tx.f * double(p.at(r1, c1) - p.at(r1, tx.k));
        return int32_t(std::floor(a + ty.f * (b - a) + 0.5));
    }
    double wx[4], wy[4];
    cubic_weights(tx.f, wx);
    cubic_weights(ty.f, wy);
    double v = 0;
    for (int a = 0; a < 4; ++a) {
        const int32_t row = clamp_index(ty.k - 1 + a, rows);
        double line = 0;
        for (int b = 0; b < 4; ++b)
            line += wx[b] * p.at(row, clamp_index(tx.k - 1 + b, p.columns));
        v += wy[a] * line;
    }
    v = std::floor(v + 0.5);
    return int32_t(std::min(std::max(v, 0.0), double(top)));
}

// The sample nearest to a tap.
int32_t nearest_of(const Tap& t, int32_t count) {
    return t.f >= 0.5f ? std::min(t.k + 1, count - 1) : t.k;
}

bool masked_at(const ImageRaster& im, int32_t row, int32_t column) {
    const int64_t i = int64_t(row) * im.columns + column;
    return (im.mask[i / 8] >> (i % 8)) & 1;
}

// True when a sample that weighs in the interpolation at (tx, ty) has no
// value: the pixel then takes its nearest sample's, so that no made-up
// value bleeds from the hole into its border.
bool near_hole(const ImageRaster& im, const Tap& tx, const Tap& ty) {
    const int32_t reach = im.sampling == 3 ? 1 : 0;
    for (int32_t a = -reach; a <= 1 + reach; ++a)
        for (int32_t b = -reach; b <= 1 + reach; ++b)
            if (masked_at(im, clamp_index(ty.k + a, im.rows), clamp_index(tx.k + b, im.columns)))
                return true;
    return false;
}

// The scratch of one draw: the colour table, the column taps, the planes
// of a band and, for an image with a mask, the band's holes (1 where a
// pixel is left unpainted).
struct Layout {
    const uint8_t* table[3] = {nullptr, nullptr, nullptr};
    Tap* columns = nullptr;
    uint8_t* out[3] = {nullptr, nullptr, nullptr};
    uint8_t* holes = nullptr;
    int32_t planes = 0;
    int32_t band_rows = 0;
};

// Resamples output rows [from, to) of the visible part into the band.
void resample_band(const ImageRaster& im, const Layout& lay, const Span& sy, int32_t width,
                   int32_t from, int32_t to) {
    const int32_t source_planes = im.rgb ? 3 : 1;
    const int64_t plane_bytes = int64_t(im.rows) * im.columns * (im.wide ? 2 : 1);
    const int32_t top = im.wide ? 65535 : 255;
    const bool nearest = im.sampling != 1 && im.sampling != 3;
    int32_t last_row = -1;
    for (int32_t j = from; j < to; ++j) {
        const Tap ty = sy.tap(j);
        const int64_t o = int64_t(j - from) * width;
        if (nearest && j > from && ty.k == last_row) {
            for (int32_t q = 0; q < lay.planes; ++q)
                std::memcpy(lay.out[q] + o, lay.out[q] + o - width, size_t(width));
            if (lay.holes) std::memcpy(lay.holes + o, lay.holes + o - width, size_t(width));
            continue;
        }
        last_row = ty.k;
        const int32_t near_row = nearest_of(ty, im.rows);
        if (lay.holes)
            for (int32_t i = 0; i < width; ++i)
                lay.holes[o + i] = masked_at(im, near_row, nearest_of(lay.columns[i], im.columns));
        for (int32_t q = 0; q < source_planes; ++q) {
            const Plane p{im.samples + q * plane_bytes, im.columns, im.wide};
            for (int32_t i = 0; i < width; ++i) {
                const Tap& tx = lay.columns[i];
                int32_t v = 0;
                if (nearest)
                    v = p.at(ty.k, tx.k);
                else if (lay.holes && near_hole(im, tx, ty))
                    v = p.at(near_row, nearest_of(tx, im.columns));
                else
                    v = sample_value(p, im.sampling, tx, ty, im.rows, top);
                if (lay.table[0] != nullptr) {
                    lay.out[0][o + i] = lay.table[0][v];
                    lay.out[1][o + i] = lay.table[1][v];
                    lay.out[2][o + i] = lay.table[2][v];
                } else if (!im.wide) {
                    lay.out[q][o + i] = uint8_t(v);
                } else {
                    lay.out[q][o + i] = uint8_t(nearest ? v / 257 : (v + 128) / 257);
                }
            }
        }
    }
}

// The visible part along one direction of the plot rectangle [lo, hi]:
// the pixels dropped before it and the count that remains.
bool visible_part(double start, double end, double whole, double lo, double hi, double* dropped,
                  double* count) {
    const double length = end - start;
    double before = 0, after = 0;
    if (start < lo) before = std::trunc((lo - start) / length * whole);
    if (end > hi) after = std::trunc((end - hi) / length * whole);
    *dropped = before;
    *count = whole - before - after;
    return *count >= 1 && *count <= kMostPixels;
}

} // namespace

bool colormap_color(const double* colormap, int32_t n, double v, ColorWord* out) {
    if (std::isnan(v)) return false;
    if (n < 1 || colormap == nullptr) {
        const uint32_t g = v <= 0 ? 0 : v >= 1 ? 255 : uint32_t(std::floor(kColourScale * v));
        *out = rgb_word(g, g, g);
        return true;
    }
    int32_t k = 0;
    if (v >= 1)
        k = n - 1;
    else if (v >= 0)
        k = std::min(int32_t(std::floor(v * n)), n - 1);
    *out = rgb_word(component_byte(colormap[k]), component_byte(colormap[n + k]),
                    component_byte(colormap[2 * int64_t(n) + k]));
    return true;
}

int draw_image(const ImageRaster& im, const double* colormap, int32_t colormap_count,
               double* scratch, int32_t scratch_length, const SubplotRecord* s,
               const DrawingOps* ops, void* context, double x, double y, double w, double h,
               PaintBreak* halt) {
    if (ops == nullptr || ops->draw_rgb_image == nullptr || im.rows < 1 || im.columns < 1) return 0;
    double X = 0, Y = 0, dw = 0, dh = 0;
    transform_points(s, &x, &y, nullptr, 1, &X, &Y, nullptr);
    transform_lengths(s, 1, &w, &h, &dw, &dh);
    // The drawing rectangle [a, b] x [c, d]; the first row at c.
    double a = std::min(X, X + dw), b = std::max(X, X + dw);
    double c = std::min(Y, Y + dh), d = std::max(Y, Y + dh);
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) return 0;
    const double* pr = s->plot_rect;
    const double left = std::min(pr[0], pr[1]), right = std::max(pr[0], pr[1]);
    const double upper = std::min(pr[2], pr[3]), lower = std::max(pr[2], pr[3]);
    if (b <= left || a >= right || d <= upper || c >= lower) return 0;

    double px = 1.0, py = 1.0;
    if (ops->query_scale) ops->query_scale(&px, &py, context);
    if (!(px > 0 && std::isfinite(px))) px = 1.0;
    if (!(py > 0 && std::isfinite(py))) py = 1.0;
    double W = std::trunc((b - a) / px), H = std::trunc((d - c) / py);
    if (!(W >= 1 && H >= 1 && std::isfinite(W) && std::isfinite(H))) return 0;
    if (im.integer_zoom) {
        if (W > im.columns) {
            const double k = std::floor(W / im.columns), r = W - k * im.columns;
            a += r * px / 2;
            b -= r * px / 2;
            W = k * im.columns;
        }
        if (H > im.rows) {
            const double k = std::floor(H / im.rows), r = H - k * im.rows;
            c += r * py / 2;
            d -= r * py / 2;
            H = k * im.rows;
        }
    }
    double L = 0, T = 0, visible_w = 0, visible_h = 0;
    if (!visible_part(a, b, W, left, right, &L, &visible_w) ||
        !visible_part(c, d, H, upper, lower, &T, &visible_h))
        return 0;
    if (visible_w * visible_h > kMostPixels) return 0;
    const int32_t width = int32_t(visible_w), height = int32_t(visible_h);

    // The scratch: colour table, column taps, then bands of whole rows.
    const bool mapped = !im.rgb && colormap_count >= 1 && colormap != nullptr;
    const int64_t entries = im.wide ? 65536 : 256;
    const int64_t table_bytes = mapped ? 3 * entries : 0;
    const int64_t taps_bytes = int64_t(sizeof(Tap)) * width;
    Layout lay;
    lay.planes = im.rgb || mapped ? 3 : 1;
    const int64_t have = 8 * int64_t(std::max(scratch_length, 0));
    const bool holed = im.mask != nullptr;
    const int64_t row_bytes = int64_t(lay.planes + (holed ? 1 : 0)) * width;
    const int64_t rows_fit = (have - table_bytes - taps_bytes) / row_bytes;
    if (have < table_bytes + taps_bytes || rows_fit < 1) return kPlotOverflow;
    lay.band_rows = int32_t(
        std::min<int64_t>({rows_fit, height, std::max<int64_t>(1, kImageBandPixels / width)}));

    auto* base = reinterpret_cast<uint8_t*>(scratch);
    lay.columns = reinterpret_cast<Tap*>(base);
    uint8_t* table = base + taps_bytes;
    uint8_t* band = table + table_bytes;
    if (mapped) {
        for (int q = 0; q < 3; ++q)
            lay.table[q] = table + q * entries;
        for (int64_t v = 0; v < entries; ++v) {
            ColorWord colour = kOpaque;
            colormap_color(colormap, colormap_count, double(v) / double(entries - 1), &colour);
            table[v] = uint8_t(colour);
            table[entries + v] = uint8_t(colour >> 8);
            table[2 * entries + v] = uint8_t(colour >> 16);
        }
    }
    for (int32_t q = 0; q < lay.planes; ++q)
        lay.out[q] = band + int64_t(q) * lay.band_rows * width;
    if (holed) lay.holes = band + int64_t(lay.planes) * lay.band_rows * width;

    const bool bilinear_or_cubic = im.sampling == 1 || im.sampling == 3;
    const Span sx{W, L, im.columns, bilinear_or_cubic && im.columns >= 2 && W >= 2};
    const Span sy{H, T, im.rows, bilinear_or_cubic && im.rows >= 2 && H >= 2};
    for (int32_t i = 0; i < width; ++i)
        lay.columns[i] = sx.tap(i);

    // The top edge on a whole pixel when pixels are whole units.
    double t = c;
    if (t - std::floor(t - 1e-6) > 0.999998) t += 2e-6;
    if (py == std::floor(py)) t = std::floor(t + 0.5);
    const double x_drawn = a + L * (b - a) / W;
    const double y_drawn = t + T * (d - c) / H;
    const bool grey = lay.planes == 1;
    for (int32_t from = 0; from < height; from += lay.band_rows) {
        const int32_t to = std::min(height, from + lay.band_rows);
        // A unit of the break poll is about a point drawn: some 64 pixels.
        if (paint_halted(halt, int64_t(to - from) * width / 64)) return 0;
        resample_band(im, lay, sy, width, from, to);
        const int64_t pixels = int64_t(to - from) * width;
        if (!holed || std::find(lay.holes, lay.holes + pixels, 1) == lay.holes + pixels) {
            ops->draw_rgb_image(x_drawn, y_drawn + from * py, width, to - from, 1, 1, lay.out[0],
                                grey ? nullptr : lay.out[1], grey ? nullptr : lay.out[2], context);
            continue;
        }
        // The painted runs of each row; the holes keep what lies below.
        for (int32_t j = 0; j < to - from; ++j) {
            const int64_t o = int64_t(j) * width;
            const uint8_t* hole = lay.holes + o;
            for (int32_t i = 0; i < width;) {
                if (hole[i]) {
                    ++i;
                    continue;
                }
                const int32_t start = i;
                while (i < width && !hole[i])
                    ++i;
                const auto at = [&](int q) { return grey ? nullptr : lay.out[q] + o + start; };
                ops->draw_rgb_image(x_drawn + start * px, y_drawn + (from + j) * py, i - start, 1,
                                    1, 1, lay.out[0] + o + start, at(1), at(2), context);
            }
        }
    }
    return 0;
}

// --- Records ----------------------------------------------------------------

namespace {

// The raster of an image record whose samples lie inside it.
bool read_image(const ListRecord& r, ImageRaster* im) {
    if (!dl::Image::fits(r)) return false;
    const int32_t flags = payload_i32(r.payload[dl::Image::flags]);
    im->rows = payload_i32(r.payload[dl::Image::rows]);
    im->columns = payload_i32(r.payload[dl::Image::columns]);
    im->wide = r.opcode == kOpImageRgb;
    im->rgb = (flags & dl::Image::rgb) != 0;
    im->integer_zoom = (flags & dl::Image::integer_zoom) != 0;
    im->sampling = (flags >> dl::Image::sampling_shift) & 3;
    im->samples = reinterpret_cast<const uint8_t*>(r.payload + dl::Image::fixed);
    im->mask = nullptr;
    if (flags & dl::Image::masked) {
        const int64_t samples = int64_t(im->rows) * im->columns;
        im->mask = reinterpret_cast<const uint8_t*>(
            r.payload + dl::Image::fixed + dl::Image::sample_doubles(samples, im->rgb, im->wide));
    }
    return true;
}

// How a colour-cell record gives its corners.
struct Cells {
    uint32_t flags = 0;
    int32_t m = 0; // rows of corners
    int32_t n = 0; // columns
    int64_t x_count = 0;
    int64_t y_count = 0;
    const double* x = nullptr; // null: 1 .. n
    const double* y = nullptr; // null: 1 .. m
    const double* c = nullptr;
    bool x_matrix() const { return (flags & dl::Pcolor::x_matrix) != 0; }
    bool y_matrix() const { return (flags & dl::Pcolor::y_matrix) != 0; }
};

bool read_cells(const ListRecord& r, Cells* cells) {
    if (!dl::Pcolor::fits(r)) return false;
    const int32_t flags = payload_i32(r.payload[dl::Pcolor::flags]);
    cells->m = payload_i32(r.payload[dl::Pcolor::rows]);
    cells->n = payload_i32(r.payload[dl::Pcolor::columns]);
    cells->flags = uint32_t(flags);
    const int64_t values = int64_t(cells->m) * cells->n;
    cells->x_count = cells->x_matrix() ? values : (flags & dl::Pcolor::x_vector) ? cells->n : 0;
    cells->y_count = cells->y_matrix() ? values : (flags & dl::Pcolor::y_vector) ? cells->m : 0;
    const double* at = r.payload + dl::Pcolor::fixed;
    if (cells->x_count > 0) cells->x = at;
    if (cells->y_count > 0) cells->y = at + cells->x_count;
    cells->c = at + cells->x_count + cells->y_count;
    return true;
}

// The drawn coordinates: x (n or m x n) and y (m or m x n), and room for
// the points of one column.
int64_t cells_scratch(const Cells& cells) {
    const int64_t xs = cells.x_matrix() ? int64_t(cells.m) * cells.n : cells.n;
    const int64_t ys = cells.y_matrix() ? int64_t(cells.m) * cells.n : cells.m;
    return xs + ys + (cells.x_matrix() ? 2 * int64_t(cells.m) : 0);
}

// The drawn coordinates of an axis: given values, or 1 .. count.
void place(const SubplotRecord* s, const double* given, int64_t count, bool along_x, double* out) {
    if (given == nullptr)
        for (int64_t i = 0; i < count; ++i)
            out[i] = double(i + 1);
    else
        std::copy(given, given + count, out);
    if (along_x)
        transform_points(s, out, nullptr, nullptr, count, out, nullptr, nullptr);
    else
        transform_points(s, nullptr, out, nullptr, count, nullptr, out, nullptr);
}

ColorWord cell_grey(double mean) {
    const double v = std::min(std::max(mean, 0.0), 1.0);
    const uint32_t g = uint32_t(std::trunc(255.49 * v)) & 0xff;
    return rgb_word(g, g, g);
}

bool finite(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

// The lines through the points (x[k], y[k]), each run of finite points
// apart: a point that is not finite is a gap, as the cells there are.
void draw_runs(const double* x, const double* y, int64_t count, const PlotStyle& style,
               const DrawingOps* ops, void* context, PaintBreak* halt) {
    int64_t k = 0;
    while (k < count) {
        if (!finite(x[k], y[k])) {
            ++k;
            continue;
        }
        const int64_t first = k;
        while (k < count && finite(x[k], y[k]))
            ++k;
        if (k - first > 1 || style.marker != 0)
            draw_markers(x + first, y + first, int32_t(k - first), style, ops, context, halt);
    }
}

// The line along the values v[k x stride] at `at` across them (a row's x
// at its y, or a column's y at its x): from the least to the largest of
// each run of finite values.
void draw_spans(const double* v, int64_t count, int64_t stride, double at, bool along_x,
                const PlotStyle& style, const DrawingOps* ops, void* context, PaintBreak* halt) {
    if (!std::isfinite(at)) return;
    int64_t k = 0;
    while (k < count) {
        if (!std::isfinite(v[k * stride])) {
            ++k;
            continue;
        }
        double lo = v[k * stride], hi = lo;
        for (; k < count && std::isfinite(v[k * stride]); ++k) {
            lo = std::min(lo, v[k * stride]);
            hi = std::max(hi, v[k * stride]);
        }
        const double a[2] = {lo, hi}, b[2] = {at, at};
        draw_markers(along_x ? a : b, along_x ? b : a, 2, style, ops, context, halt);
    }
}

} // namespace

int draw_image_record(const ListRecord& r, const double* colormap, int32_t colormap_count,
                      double* scratch, int32_t scratch_length, const SubplotRecord* s,
                      const DrawingOps* ops, void* context, PaintBreak* halt) {
    ImageRaster im{};
    if (!read_image(r, &im)) return 0;
    return draw_image(im, colormap, colormap_count, scratch, scratch_length, s, ops, context,
                      r.payload[dl::Image::x0], r.payload[dl::Image::y0],
                      r.payload[dl::Image::width], r.payload[dl::Image::height], halt);
}

int draw_color_cells(const ListRecord& r, const double* colormap, int32_t colormap_count,
                     double* scratch, int32_t scratch_length, const SubplotRecord* s,
                     const DrawingOps* ops, void* context, PaintBreak* halt) {
    Cells cells;
    if (ops == nullptr || ops->draw_polyline == nullptr || !read_cells(r, &cells)) return 0;
    if (cells_scratch(cells) > scratch_length) return kPlotOverflow;
    const int32_t m = cells.m, n = cells.n;
    const int64_t xs = cells.x_matrix() ? int64_t(m) * n : n;
    double* X = scratch;
    double* Y = scratch + xs;
    place(s, cells.x, xs, true, X);
    place(s, cells.y, cells.y_matrix() ? int64_t(m) * n : m, false, Y);
    const auto x_at = [&](int64_t i, int64_t j) { return cells.x_matrix() ? X[i * n + j] : X[j]; };
    const auto y_at = [&](int64_t i, int64_t j) { return cells.y_matrix() ? Y[i * n + j] : Y[i]; };

    PlotStyle fill;
    init_plot_style(&fill);
    fill.line_style = 0;
    fill.marker = 0;
    fill.flags = kStyleFill;
    fill.draw_flags = kDrawAbutting;
    for (int64_t i = 1; i < m; ++i) {
        for (int64_t j = 1; j < n; ++j) {
            const double* c0 = cells.c + (i - 1) * n;
            const double* c1 = cells.c + i * n;
            const double mean = (c0[j - 1] + c0[j] + c1[j] + c1[j - 1]) / 4;
            ColorWord colour = kOpaque;
            if (colormap_count >= 1) {
                if (!colormap_color(colormap, colormap_count, mean, &colour)) continue;
            } else {
                if (std::isnan(mean)) continue;
                colour = cell_grey(mean);
            }
            const double qx[4] = {x_at(i - 1, j - 1), x_at(i - 1, j), x_at(i, j), x_at(i, j - 1)};
            const double qy[4] = {y_at(i - 1, j - 1), y_at(i - 1, j), y_at(i, j), y_at(i, j - 1)};
            bool finite = true;
            for (int k = 0; k < 4; ++k)
                finite = finite && std::isfinite(qx[k]) && std::isfinite(qy[k]);
            if (!finite) continue;
            if (paint_halted(halt, 1)) return 0;
            fill.fill_color = fill.line_color = colour;
            ops->draw_polyline(qx, qy, 4, &fill, context);
        }
    }

    PlotStyle style;
    plot_style_unpack(nullptr, r.payload + dl::Pcolor::style, true, &style);
    if (uint8_t(style.line_style) >= 32) {
        // Rows of corners, then columns.
        for (int64_t i = 0; i < m; ++i) {
            const double* row_x = cells.x_matrix() ? X + i * n : X;
            if (cells.y_matrix())
                draw_runs(row_x, Y + i * n, n, style, ops, context, halt);
            else
                draw_spans(row_x, n, 1, Y[i], true, style, ops, context, halt);
        }
        double* column_x = Y + (cells.y_matrix() ? int64_t(m) * n : m);
        double* column_y = column_x + m;
        for (int64_t j = 0; j < n; ++j) {
            if (cells.x_matrix()) {
                for (int64_t i = 0; i < m; ++i) {
                    column_x[i] = X[i * n + j];
                    column_y[i] = y_at(i, j);
                }
                draw_runs(column_x, column_y, m, style, ops, context, halt);
            } else if (cells.y_matrix()) {
                draw_spans(Y + j, m, n, X[j], false, style, ops, context, halt);
            } else {
                draw_spans(Y, m, 1, X[j], false, style, ops, context, halt);
            }
        }
    }
    if (style.marker != 0) {
        for (int64_t i = 0; i < m; ++i) {
            const double* row_x = cells.x_matrix() ? X + i * n : X;
            if (cells.y_matrix()) {
                draw_markers(row_x, Y + i * n, n, style, ops, context, halt);
                continue;
            }
            for (int64_t j = 0; j < n; ++j) {
                const double px = row_x[j], py = Y[i];
                draw_markers(&px, &py, 1, style, ops, context, halt);
            }
        }
    }
    return 0;
}

int64_t image_record_scratch_need(const ListRecord& r) {
    ImageRaster im{};
    if (!read_image(r, &im) || im.rgb) return 0;
    return im.wide ? 3 * 65536 / 8 : 3 * 256 / 8;
}

int64_t color_cells_scratch_need(const ListRecord& r) {
    Cells cells;
    return read_cells(r, &cells) ? cells_scratch(cells) : 0;
}
