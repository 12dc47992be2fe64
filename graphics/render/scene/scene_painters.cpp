// The scene's painters. They run after the record loop, from tags alone,
// so each finds its record again in the list and reads it within its own
// length: a restored list may hold anything.
#include "graphics/render/scene/scene_painters.h"

#include <cmath>
#include <cstring>

#include "graphics/model/record_payload.h"
#include "graphics/render/drawing/image_painters.h"
#include "graphics/render/drawing/markers.h"
#include "graphics/render/text/math_text.h"

namespace {

constexpr double kDefaultAmbient = 0.2;
constexpr double kDefaultDiffuse = 0.8;
constexpr double kRgbScale = 255.9999;
constexpr int32_t kOutlined = 2; // triangle edge mark

bool line_opcode(int32_t opcode) {
    return opcode == kOpPolyline || opcode == kOpPolylineQ || opcode == kOpArea ||
           opcode == kOpPolyline3;
}

// The record a tag names, when it lies whole in the list.
bool record_at(const ScenePaintContext& c, int32_t position, ListRecord* r) {
    if (c.list == nullptr || position < 0 || int64_t(position) + kRecordHeader > c.length)
        return false;
    const double* h = c.list + position;
    int32_t opcode = 0, n = 0;
    if (!double_is_i32(h[0], &opcode) || !double_is_i32(h[3], &n) || n < 0 ||
        int64_t(position) + kRecordHeader + n > c.length)
        return false;
    *r = ListRecord{position, opcode, h[1], h[2], n, h + kRecordHeader};
    return true;
}

// The style of a record that draws lines: the long form, or the short one
// of a 3-D infinite line; false for a record too short to hold it.
bool record_style(const ListRecord& r, PlotStyle* style) {
    static_assert(dl::Polyline::style == 0 && dl::Polygons3::style == 0);
    const bool short_form = r.opcode == kOpInfiniteLine3;
    if (r.n < (short_form ? kShortStyleSize : kLongStyleSize)) return false;
    plot_style_unpack(nullptr, r.payload + (short_form ? dl::InfiniteLine3::style : 0), short_form,
                      style);
    return true;
}

// The justification bits of a text are the drawing table's alignment.
static_assert(dl::Text::left == kAlignStart && dl::Text::right == kAlignEnd &&
              dl::Text::top == kAlignTop && dl::Text::bottom == kAlignBottom);

uint32_t alignment_at(const ListRecord& r, int32_t at) {
    int32_t align = 0;
    if (!double_is_i32(r.payload[at], &align)) align = 0;
    return uint32_t(align) & (kAlignStart | kAlignEnd | kAlignTop | kAlignBottom);
}

void point_painter(void* context, const int32_t tags[3], float x, float y, float) {
    ScenePaintContext& c = *static_cast<ScenePaintContext*>(context);
    ListRecord r;
    if (!record_at(c, tags[0], &r)) return;
    const double X = x, Y = y;
    if (line_opcode(r.opcode)) {
        PlotStyle style;
        if (record_style(r, &style)) draw_markers(&X, &Y, 1, style, c.ops, c.context);
    } else if (r.opcode == kOpText || r.opcode == kOpText3) {
        // A text record carries no style: the default one's line colour.
        PlotStyle style;
        init_plot_style(&style);
        draw_record_text_at(r, X, Y, &style.line_color, c.ops, c.context);
    } else if (r.opcode == kOpMath || r.opcode == kOpMath3) {
        const int st =
            draw_record_formula_at(r, X, Y, c.scratch, c.scratch_length, c.ops, c.context);
        if (st != 0) c.status = st;
    }
}

void segment_painter(void* context, const int32_t tags[3], const float x[2], const float y[2],
                     const float[2], const int32_t[2]) {
    ScenePaintContext& c = *static_cast<ScenePaintContext*>(context);
    ListRecord r;
    if (c.ops->draw_polyline == nullptr || !record_at(c, tags[0], &r)) return;
    if (!line_opcode(r.opcode) && r.opcode != kOpInfiniteLine3 && r.opcode != kOpPolygons3) return;
    PlotStyle style;
    if (!record_style(r, &style)) return;
    if (style.flags & kStyleStems) style.line_style = '_';
    // The points carry the markers.
    style.marker = 0;
    const double X[2] = {x[0], x[1]}, Y[2] = {y[0], y[1]};
    c.ops->draw_polyline(X, Y, 2, &style, c.context);
}

// The ambient and diffuse factors of the material whose payload starts at
// `position`, or the defaults.
void material_at(const ScenePaintContext& c, int32_t position, double* ambient, double* diffuse) {
    *ambient = kDefaultAmbient;
    *diffuse = kDefaultDiffuse;
    if (c.list == nullptr || position < 0 ||
        int64_t(position) + dl::Material::diffuse + 1 > c.length)
        return;
    const double* m = c.list + position;
    if (std::isfinite(m[dl::Material::ambient])) *ambient = m[dl::Material::ambient];
    if (std::isfinite(m[dl::Material::diffuse])) *diffuse = m[dl::Material::diffuse];
}

// Ambient plus the diffuse share of every light the normal turns to, in
// [0, 1]; 1 without lights.
double brightness(const ScenePaintContext& c, const double normal[3], double ambient,
                  double diffuse) {
    if (c.light_count <= 0 || c.lights == nullptr) return 1;
    double b = ambient;
    for (int32_t k = 0; k < c.light_count; ++k) {
        const double* d = c.lights + dl::rest_per<kOpLight> * int64_t(k) + dl::Light::direction;
        const double lit = normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2];
        if (lit > 0) b += diffuse * lit;
    }
    if (!(b > 0)) return 0;
    return b < 1 ? b : 1;
}

// The unit normal of the polygon's first three vertices in data
// coordinates, towards the viewer; zero for a degenerate polygon.
void polygon_normal(const PolygonSetView& v, const int32_t* idx, bool facing_away,
                    double normal[3]) {
    const double ux = v.x[idx[1]] - v.x[idx[0]], uy = v.y[idx[1]] - v.y[idx[0]],
                 uz = v.z[idx[1]] - v.z[idx[0]];
    const double wx = v.x[idx[2]] - v.x[idx[0]], wy = v.y[idx[2]] - v.y[idx[0]],
                 wz = v.z[idx[2]] - v.z[idx[0]];
    double n[3] = {uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double k = length > 0 && std::isfinite(length) ? (facing_away ? 1 : -1) / length : 0;
    for (int i = 0; i < 3; ++i)
        normal[i] = n[i] * k;
}

uint32_t rgb_byte(double c, double b) {
    // Colour data outside [0, 1] (or NaN) would leave the byte.
    if (!(c > 0)) return 0;
    if (c > 1) c = 1;
    return uint32_t(std::floor(c * b * kRgbScale));
}

uint32_t scaled_byte(ColorWord w, int shift, double b) {
    return uint32_t(std::floor(double((w >> shift) & 0xff) * b + 0.5));
}

// The mean over the polygon's vertices of the values at `data` (m per
// run), the single value with one colour for all.
double polygon_mean(const PolygonSetView& v, int64_t first, const double* data) {
    if (v.flags & dl::Polygons3::one_colour) return data[0];
    double sum = 0;
    for (int32_t j = 0; j < v.p; ++j)
        sum += data[polygon_vertex(v, first + j)];
    return sum / v.p;
}

// The face colour of the polygon whose vertex numbers start at `first`,
// lit to brightness b; false when it has none (a NaN value).
bool face_colour(const ScenePaintContext& c, const PolygonSetView& v, int64_t first, double b,
                 ColorWord* out) {
    const uint32_t f = v.flags;
    if ((f & dl::Polygons3::rgb) && v.colour != nullptr) {
        const int64_t page = f & dl::Polygons3::one_colour ? 1 : v.m;
        const double red = polygon_mean(v, first, v.colour);
        const double green = polygon_mean(v, first, v.colour + page);
        const double blue = polygon_mean(v, first, v.colour + 2 * page);
        *out = 0xff000000u | rgb_byte(blue, b) << 16 | rgb_byte(green, b) << 8 | rgb_byte(red, b);
        return true;
    }
    double value = 0;
    if ((f & dl::Polygons3::values) && v.colour != nullptr) {
        value = polygon_mean(v, first, v.colour);
    } else if (v.z_range != nullptr) {
        PolygonSetView heights = v;
        heights.flags &= ~dl::Polygons3::one_colour;
        const double mean = polygon_mean(heights, first, v.z);
        const double range = v.z_range[1] - v.z_range[0];
        // A flat surface takes the first colour rather than 0/0.
        value = range != 0 ? (mean - v.z_range[0]) / range : 0;
    } else {
        return false;
    }
    ColorWord mapped = 0;
    if (!colormap_color(c.colormap, c.colormap_count, value, &mapped)) return false;
    *out = (mapped & 0xff000000u) | scaled_byte(mapped, 16, b) << 16 |
           scaled_byte(mapped, 8, b) << 8 | scaled_byte(mapped, 0, b);
    return true;
}

void triangle_painter(void* context, const int32_t tags[3], const float x[3], const float y[3],
                      const float[3], const int32_t marks[3], bool facing_away) {
    ScenePaintContext& c = *static_cast<ScenePaintContext*>(context);
    if (c.ops->draw_polyline == nullptr) return;
    if (c.set_position != tags[0]) {
        ListRecord r;
        c.set_position = -1;
        if (!record_at(c, tags[0], &r) || r.opcode != kOpPolygons3 ||
            !read_polygon_set(r, &c.set) || c.set.p < 3)
            return;
        plot_style_unpack(nullptr, c.set.style, false, &c.set_style);
        c.set_position = tags[0];
    }
    const PolygonSetView& v = c.set;
    if (tags[2] < 0 || tags[2] >= v.count) return;
    const int64_t first = int64_t(tags[2]) * v.p;
    for (int32_t j = 0; j < v.p; ++j) {
        const int32_t k = polygon_vertex(v, first + j);
        if (k < 0 || k >= v.m) return;
    }
    const int32_t idx[3] = {polygon_vertex(v, first), polygon_vertex(v, first + 1),
                            polygon_vertex(v, first + 2)};

    // Without lights every face is at full brightness: no normal to find.
    double b = 1;
    if (c.light_count > 0 && c.lights != nullptr) {
        double ambient = 0, diffuse = 0;
        material_at(c, tags[1], &ambient, &diffuse);
        double normal[3];
        polygon_normal(v, idx, facing_away, normal);
        b = brightness(c, normal, ambient, diffuse);
    }

    PlotStyle style = c.set_style;
    style.marker = 0;
    // The faces of a set meet edge to edge, and so do the pieces of a cut
    // face.
    style.draw_flags |= kDrawAbutting;
    ColorWord colour = style.fill_color;
    bool coloured = false;
    if (v.flags & (dl::Polygons3::faces_coloured | dl::Polygons3::edges_coloured))
        coloured = face_colour(c, v, first, b, &colour);

    const double X[4] = {x[0], x[1], x[2], x[0]}, Y[4] = {y[0], y[1], y[2], y[0]};
    if (v.flags & dl::Polygons3::faces_coloured) {
        if (coloured) {
            PlotStyle face = style;
            face.line_width = 0;
            face.line_style = 0;
            face.flags = kStyleFill;
            face.fill_color = colour;
            c.ops->draw_polyline(X, Y, 4, &face, c.context);
        }
    } else if (v.flags & dl::Polygons3::faces_filled) {
        c.ops->draw_polyline(X, Y, 4, &style, c.context);
    }

    if (!(v.flags & (dl::Polygons3::edges_coloured | dl::Polygons3::edges_styled))) return;
    int first_plain = -1;
    for (int i = 0; i < 3 && first_plain < 0; ++i)
        if (marks[i] != kOutlined) first_plain = i;
    double ex[4], ey[4];
    int32_t n = 0;
    if (first_plain < 0) {
        std::memcpy(ex, X, sizeof ex);
        std::memcpy(ey, Y, sizeof ey);
        n = 4;
    } else {
        // The outlined edges after the first plain one run on unbroken.
        for (int k = 1; k < 3; ++k) {
            const int e = (first_plain + k) % 3;
            if (marks[e] != kOutlined) {
                if (n > 0) break;
                continue;
            }
            if (n == 0) {
                ex[n] = x[e];
                ey[n++] = y[e];
            }
            ex[n] = x[(e + 1) % 3];
            ey[n++] = y[(e + 1) % 3];
        }
    }
    if (n < 2) return;
    PlotStyle edge = style;
    edge.flags &= uint8_t(~kStyleFill);
    if (edge.line_style <= ' ') edge.line_style = '_';
    if ((v.flags & dl::Polygons3::edges_coloured) && coloured) edge.line_color = colour;
    c.ops->draw_polyline(ex, ey, n, &edge, c.context);
}

} // namespace

bool read_polygon_set(const ListRecord& r, PolygonSetView* v) {
    namespace set = dl::Polygons3;
    if (!set::fits(r)) return false;
    const double* q = r.payload;
    const uint32_t flags = uint32_t(q[set::flags]);
    const int32_t p = payload_i32(q[set::per]);
    const int32_t m = payload_i32(q[set::vertices]);
    int64_t at = set::fixed + 3 * int64_t(m);
    const int64_t per_vertex = flags & set::rgb ? 3 : flags & set::values ? 1 : 0;
    const int64_t colours = per_vertex * (flags & set::one_colour ? 1 : m);
    const int64_t range = flags & set::height ? 2 : 0;
    v->style = q + set::style;
    v->flags = flags;
    v->p = p;
    v->m = m;
    v->x = q + set::fixed;
    v->y = v->x + m;
    v->z = v->y + m;
    v->colour = colours > 0 ? q + at : nullptr;
    at += colours;
    v->z_range = range > 0 ? q + at : nullptr;
    at += range;
    // The polygon count after the colours and the range.
    v->count = payload_i32(q[at]);
    v->numbers = reinterpret_cast<const unsigned char*>(q + at + 1);
    return true;
}

int32_t polygon_vertex(const PolygonSetView& v, int64_t k) {
    int32_t n = 0;
    std::memcpy(&n, v.numbers + 4 * k, sizeof n);
    return n;
}

int scene_add_polyline(Scene3D* scene, int32_t record, int32_t material, const double* x,
                       const double* y, const double* z, int32_t count, const PlotStyle& style) {
    if (style.line_style > ' ') {
        for (int32_t i = 1; i < count; ++i) {
            const int32_t tags[3] = {record, material, i - 1};
            if (scene3d_add_segment(scene, tags, float(x[i - 1]), float(y[i - 1]), float(z[i - 1]),
                                    float(x[i]), float(y[i]), float(z[i])) == 2)
                return 2;
        }
    }
    if (style.marker > ' ') {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t tags[3] = {record, material, i};
            if (scene3d_add_point(scene, tags, float(x[i]), float(y[i]), float(z[i])) == 2)
                return 2;
        }
    }
    return 0;
}

Scene3DPainters scene_painters(ScenePaintContext* c) {
    return Scene3DPainters{point_painter, segment_painter, triangle_painter, c};
}

void draw_record_text_at(const ListRecord& r, double x, double y, const ColorWord* colour,
                         const DrawingOps* ops, void* context) {
    namespace text = dl::Text;
    int32_t length = 0;
    if (ops->draw_text == nullptr || !payload_text_length(r, text::length, &length)) return;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    ops->draw_text(x, y, payload_text(r, text::fixed), length, alignment_at(r, text::align), colour,
                   context);
}

// A colour of 0 is none: the formula is black.
int draw_record_formula_at(const ListRecord& r, double x, double y, double* work, int32_t work_size,
                           const DrawingOps* ops, void* context) {
    namespace math = dl::Math;
    int32_t length = 0;
    if (!payload_text_length(r, math::length, &length)) return 0;
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    const double* q = r.payload;
    const double size = std::isfinite(q[math::size]) ? q[math::size] : 0.0;
    uint32_t colour = 0;
    if (!double_is_u32(q[math::colour], &colour)) colour = 0;
    return draw_math(work, work_size, ops, context, payload_text(r, math::fixed), length, false,
                     alignment_at(r, math::align), colour != 0 ? &colour : nullptr,
                     q[math::debug] != 0, size, x, y);
}
