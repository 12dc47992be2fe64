// Polygon sets. Both workers read every input and check the room of the
// record before they write, so a failure leaves the list and the limits as
// they were. Reading a style replaces its argument on the stack, which can
// move the values above it, so the data are looked up only after that.
// Vertex numbers are int32 and the record's sizes are summed in 64 bits:
// a count of triangles or quadrilaterals never wraps, and a strip or fan of
// fewer than 3 vertices holds no triangle.
#include "graphics/commands/plots/surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/commands/plots/line_plots.h"
#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"

int64_t polygon_color_count(uint32_t flags, int64_t m) {
    if (flags & dl::Polygons3::height) return 0;
    const int64_t per = (flags & dl::Polygons3::rgb) ? 3 : 1;
    return (flags & dl::Polygons3::one_colour) ? per : per * m;
}

int polygon_set_payload(int64_t m, int64_t polygons, int64_t per, int64_t colors, bool z_range,
                        int32_t* n) {
    if (m < 0 || m > INT32_MAX) return ST_TOO_LARGE;
    // Each factor is below 2^31 or the record is refused before the product.
    if (polygons < 0 || per < 0 || polygons > INT32_MAX || per > INT32_MAX) return kPlotOverflow;
    const int64_t numbers = polygons * per;
    const int64_t payload =
        dl::Polygons3::fixed + 3 * m + colors + (z_range ? 2 : 0) + 1 + numbers / 2 + 1;
    if (payload > INT32_MAX - kRecordHeader) return kPlotOverflow; // no list holds it
    *n = int32_t(payload);
    return 0;
}

namespace {

// A double array's values in storage order and its shape.
struct Array {
    const double* re = nullptr;
    int ndims = 0;
    int32_t dims[kMaxDims] = {};
    int64_t count = 0;

    bool matrix(int64_t rows, int64_t cols) const {
        return ndims == 2 && dims[0] == rows && dims[1] == cols;
    }
    bool vector(int64_t count_wanted) const {
        return ndims == 2 && (dims[0] == 1 || dims[1] == 1) && count == count_wanted;
    }
};

// A real double array (complex 46, other classes as the getter says).
int get_array(EngineContext* ctx, int position, Array* a) {
    double* re = nullptr;
    double* im = nullptr;
    if (int st = arg_get_ndarray(ctx, position, &a->ndims, a->dims, &a->count, &re, &im)) return st;
    if (im != nullptr) return ST_WRONG_TYPE;
    a->re = re;
    return 0;
}

// The data inputs: real double arrays, else 47.
int get_data(EngineContext* ctx, int position, Array* a) {
    return get_array(ctx, position, a) ? ST_WRONG_ARG_TYPE : 0;
}

bool is_double_array(EngineContext* ctx, int position) {
    Array a;
    return arg_get_ndarray(ctx, position, &a.ndims, a.dims, &a.count, nullptr, nullptr) == 0;
}

// The face bits of a face string: 'f' 1, 'b' 2 and, when stars are
// allowed, '*' 4 ("*" alone both faces as well); 109 for another
// character. An empty string keeps *bits.
int read_faces(EngineContext* ctx, int position, bool stars, uint32_t* bits) {
    uint16_t* units = nullptr;
    int32_t length = 0;
    if (int st = arg_get_string16(ctx, position, &units, &length)) return st;
    if (length == 0) return 0;
    uint32_t b = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (units[i] == 'f')
            b |= dl::Polygons3::letter_f;
        else if (units[i] == 'b')
            b |= dl::Polygons3::letter_b;
        else if (stars && units[i] == '*')
            b |= dl::Polygons3::non_convex;
        else
            return ST_UNKNOWN_OPTION;
    }
    *bits = b == dl::Polygons3::non_convex
                ? (dl::Polygons3::letter_f | dl::Polygons3::letter_b | dl::Polygons3::non_convex)
                : b;
    return 0;
}

// The style both workers start from: the default style without a line.
PlotStyle starting_style() {
    PlotStyle s;
    init_plot_style(&s);
    s.line_style = 0;
    return s;
}

// Edges drawn in the line colour need a line to draw with.
void edges_need_a_line(uint32_t flags, PlotStyle* style) {
    if ((flags & dl::Polygons3::edges_styled) && style->line_style == 0) style->line_style = '_';
}

// The smallest and largest finite value; 0 and 0 when there is none.
void finite_range(const double* v, int64_t n, double* lo, double* hi) {
    double a = INFINITY, b = -INFINITY;
    for (int64_t i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) continue;
        a = std::min(a, v[i]);
        b = std::max(b, v[i]);
    }
    if (a > b) a = b = 0;
    *lo = a;
    *hi = b;
}

void put_le32(uint8_t* at, int32_t v) {
    const auto u = uint32_t(v);
    at[0] = uint8_t(u);
    at[1] = uint8_t(u >> 8);
    at[2] = uint8_t(u >> 16);
    at[3] = uint8_t(u >> 24);
}

// Writes the record whose coordinates, colour data and z range the caller
// fills through the returned pointer (x at 0); *numbers is where the
// packed vertex numbers go, zeroed, after P.
double* begin_polygon_set(const ListView& list, double id, int32_t n, const PlotStyle& style,
                          uint32_t flags, int64_t per, int64_t m, int64_t polygons,
                          uint8_t** numbers) {
    namespace set = dl::Polygons3;
    double* p = begin_plot_record(list, kOpPolygons3, id, 1, n, style, false);
    p[set::flags] = double(flags);
    p[set::per] = double(per);
    p[set::vertices] = double(m);
    double* xyz = p + set::fixed;
    double* tail = xyz + 3 * m + polygon_color_count(flags, m) + ((flags & set::height) ? 2 : 0);
    tail[0] = double(polygons);
    std::fill(tail + 1, tail + 1 + polygons * per / 2 + 1, 0.0);
    *numbers = reinterpret_cast<uint8_t*>(tail + 1);
    return xyz;
}

// The start of a list and the limits of a fresh one; 10001 without room.
int make_room(const ListView& list, SubplotRecord* subplot, int32_t n) {
    bool fresh = false;
    if (int st = list_begin_write(list, int64_t(kRecordHeader) + n, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);
    return 0;
}

// After the coordinates are in place: the colour data or the z range.
void finish_vertices(SubplotRecord* subplot, double* xyz, int64_t m, uint32_t flags,
                     const double* colors) {
    double* after = xyz + 3 * m;
    if (flags & dl::Polygons3::height)
        finite_range(xyz + 2 * m, m, after, after + 1);
    else
        std::copy(colors, colors + polygon_color_count(flags, m), after);
    subplot->is_3d = 1;
    scale_extend(subplot, xyz, xyz + m, xyz + 2 * m, m);
}

enum class Kind { strip, fan, indices };

// The kind input: "strip", "fan", or a matrix of vertex numbers from 1
// (one polygon per row, at least 3 columns when it has any).
int read_kind(EngineContext* ctx, int position, int64_t m, Kind* kind, Array* indices) {
    if (value_is_char(ctx, position)) {
        uint16_t* units = nullptr;
        int32_t length = 0;
        if (int st = arg_get_string16(ctx, position, &units, &length)) return st;
        auto is = [&](const char* word) {
            int32_t i = 0;
            for (; word[i] != 0; ++i)
                if (i >= length || units[i] != uint16_t(word[i])) return false;
            return i == length;
        };
        if (is("strip"))
            *kind = Kind::strip;
        else if (is("fan"))
            *kind = Kind::fan;
        else
            return ST_UNKNOWN_OPTION;
        return 0;
    }
    *kind = Kind::indices;
    if (!desc_is_plain(value_descriptor(ctx, position))) return ST_WRONG_TYPE;
    if (int st = get_array(ctx, position, indices)) return st;
    if (indices->dims[1] > 0 && indices->dims[1] < 3) return ST_BAD_SIZE;
    for (int64_t i = 0; i < indices->count; ++i) {
        const double v = indices->re[i];
        if (v != std::floor(v)) return ST_NON_INTEGER_INDEX; // NaN too
        if (v < 1 || v > double(m)) return ST_INDEX_OUT_OF_RANGE;
    }
    return 0;
}

// The colour bits of plotpoly's colour array of `count` elements.
int plotpoly_color_bits(const Array& c, int64_t m, uint32_t* bits) {
    if (c.count == 3 && m == 3 && c.matrix(1, 3))
        *bits = dl::Polygons3::rgb | dl::Polygons3::one_colour;
    else if (c.count == m)
        *bits = dl::Polygons3::values;
    else if (c.count == 3 * m)
        *bits = dl::Polygons3::rgb;
    else if (c.count == 1)
        *bits = dl::Polygons3::values | dl::Polygons3::one_colour;
    else if (c.count == 3)
        *bits = dl::Polygons3::rgb | dl::Polygons3::one_colour;
    else
        return ST_INCOMPATIBLE_SIZE;
    return 0;
}

} // namespace

int plotpoly_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    double id = -1;
    if (int st = take_plot_arguments(ctx, &nin, &id)) return st;
    if (nin < 4) return ST_TOO_FEW_INPUTS;
    // The position of input k, counted from 1.
    auto at = [&](int k) { return nin - k; };

    Array x, y, z;
    for (int k = 1; k <= 3; ++k)
        if (int st = get_data(ctx, at(k), k == 1 ? &x : k == 2 ? &y : &z)) return st;
    const int64_t m = x.count;
    if (m > INT32_MAX) return ST_TOO_LARGE;

    // A double array before a kind that is neither text nor a structure is
    // the colour; an empty one is none, but the kind still follows it.
    const bool color_input = nin >= 5 && !value_is_char(ctx, at(5)) &&
                             !value_is_struct(ctx, at(5)) && is_double_array(ctx, at(4));
    const int kind_input = color_input ? 5 : 4;
    uint32_t faces = dl::Polygons3::letter_f;
    const int face_input = kind_input + 1;
    if (face_input <= nin && !value_is_struct(ctx, at(face_input)))
        if (int st = read_faces(ctx, at(face_input), true, &faces)) return st;

    // The style is the last input when it is a structure after the kind;
    // then the id, when enough inputs are left.
    const bool has_style = nin > kind_input && value_is_struct(ctx, 0);
    const int left = has_style ? nin - 1 : nin;
    if (left >= (color_input ? 8 : 7))
        if (int st = arg_get_real_scalar(ctx, has_style ? 1 : 0, &id)) return st;
    PlotStyle style = starting_style();
    if (has_style) {
        PlotStyle* styles = nullptr;
        int32_t k = 0;
        const PlotStyle start = style;
        if (int st = read_line_options(ctx, 0, &start, &styles, &k)) return st;
        if (k > 0) style = styles[0];
    }

    // The data again: the style may have moved them.
    for (int k = 1; k <= 3; ++k)
        get_data(ctx, at(k), k == 1 ? &x : k == 2 ? &y : &z);
    Kind kind = Kind::strip;
    Array indices;
    if (int st = read_kind(ctx, at(kind_input), m, &kind, &indices)) return st;
    if (y.count != m || z.count != m) return ST_INCOMPATIBLE_SIZE;
    Array color;
    if (color_input)
        if (int st = get_array(ctx, at(4), &color)) return st;
    uint32_t color_bits = dl::Polygons3::height;
    if (color.count > 0)
        if (int st = plotpoly_color_bits(color, m, &color_bits)) return st;

    int64_t per = 3, polygons = std::max<int64_t>(0, m - 2);
    if (kind == Kind::indices) {
        per = indices.dims[1];
        polygons = per > 0 ? indices.dims[0] : 0;
    }
    const bool has_color = !(color_bits & dl::Polygons3::height);
    uint32_t flags = faces | color_bits;
    flags |= has_color || !(style.flags & kStyleFill) ? dl::Polygons3::faces_coloured
                                                      : dl::Polygons3::faces_filled;
    if ((has_style && !(style.flags & kStyleFill)) || uint8_t(style.line_style) > ' ')
        flags |= dl::Polygons3::edges_styled;
    edges_need_a_line(flags, &style);

    int32_t n = 0;
    if (int st =
            polygon_set_payload(m, polygons, per, polygon_color_count(flags, m), !has_color, &n))
        return st;
    if (int st = make_room(list, subplot, n)) return st;

    uint8_t* numbers = nullptr;
    double* xyz = begin_polygon_set(list, id, n, style, flags, per, m, polygons, &numbers);
    std::copy(x.re, x.re + m, xyz);
    std::copy(y.re, y.re + m, xyz + m);
    std::copy(z.re, z.re + m, xyz + 2 * m);
    int64_t k = 0;
    auto put = [&](int64_t v) {
        put_le32(numbers + 4 * k, int32_t(v));
        ++k;
    };
    for (int64_t t = 0; t < polygons; ++t) {
        if (kind == Kind::strip) {
            // Every other triangle turned so that all wind the same way.
            put(t % 2 == 0 ? t : t + 1);
            put(t % 2 == 0 ? t + 1 : t);
            put(t + 2);
        } else if (kind == Kind::fan) {
            put(0);
            put(t + 1);
            put(t + 2);
        } else {
            for (int64_t j = 0; j < per; ++j)
                put(int64_t(indices.re[t * per + j]) - 1);
        }
    }
    finish_vertices(subplot, xyz, m, flags, color.re);
    return stack_drop_below(ctx, 0, nin);
}

int surface_worker(EngineContext* ctx, bool surf, int nin, SubplotRecord* subplot,
                   const ListView& list) {
    double id = -1;
    if (int st = take_plot_arguments(ctx, &nin, &id)) return st;
    if (nin < 1) return ST_TOO_FEW_INPUTS;
    auto at = [&](int k) { return nin - k; };

    // x, y and z when the second and third inputs are numbers; else z alone,
    // so that a colour array may follow z.
    const bool xyz_form =
        nin > 2 && desc_is_plain(value_descriptor(ctx, at(2))) && is_double_array(ctx, at(3));
    const int z_input = xyz_form ? 3 : 1;
    Array x, y, z;
    if (int st = get_data(ctx, at(z_input), &z)) return st;
    if (z.ndims != 2) return ST_BAD_SIZE;
    const int64_t rows = z.dims[0], cols = z.dims[1];
    bool x_full = false, y_full = false;
    if (xyz_form) {
        if (int st = get_data(ctx, at(1), &x)) return st;
        if (int st = get_data(ctx, at(2), &y)) return st;
        // y by rows and x by columns, or both over the whole grid.
        y_full = y.matrix(rows, cols);
        if (!y_full && !y.vector(rows)) return ST_INCOMPATIBLE_SIZE;
        x_full = y_full;
        if (x_full ? !x.matrix(rows, cols) : !x.vector(cols)) return ST_INCOMPATIBLE_SIZE;
    }

    int next = z_input + 1;
    uint32_t color_bits = dl::Polygons3::height;
    const int color_input = next <= nin && is_double_array(ctx, at(next)) ? next++ : 0;
    if (color_input) {
        Array c;
        if (int st = get_array(ctx, at(color_input), &c)) return st;
        if (c.ndims > 3 || (c.ndims == 3 && c.dims[2] != 3)) return ST_BAD_SIZE;
        const bool one = c.dims[0] == 1 && c.dims[1] == 1;
        if (!one && (c.dims[0] != rows || c.dims[1] != cols)) return ST_INCOMPATIBLE_SIZE;
        color_bits = (c.ndims == 3 ? dl::Polygons3::rgb : dl::Polygons3::values) |
                     (one ? dl::Polygons3::one_colour : 0);
    }
    uint32_t faces = dl::Polygons3::letter_f | dl::Polygons3::letter_b;
    if (next <= nin && value_is_char(ctx, at(next)))
        if (int st = read_faces(ctx, at(next++), false, &faces)) return st;
    const int style_input = next <= nin ? next++ : 0;
    if (next <= nin)
        if (int st = arg_get_real_scalar(ctx, 0, &id)) return st;
    PlotStyle style = starting_style();
    if (style_input) {
        PlotStyle* styles = nullptr;
        int32_t k = 0;
        const PlotStyle start = style;
        if (int st = read_line_options(ctx, at(style_input), &start, &styles, &k)) return st;
        if (k > 0) style = styles[0];
    }
    if (rows <= 1 || cols <= 1) return stack_drop_below(ctx, 0, nin);

    const bool has_color = color_input != 0;
    uint32_t flags = faces | color_bits;
    if (!surf) {
        flags |=
            has_color || !style_input ? dl::Polygons3::edges_coloured : dl::Polygons3::edges_styled;
    } else {
        flags |= has_color || !(style.flags & kStyleFill) ? dl::Polygons3::faces_coloured
                                                          : dl::Polygons3::faces_filled;
        if (style_input && !(style.flags & kStyleFill)) flags |= dl::Polygons3::edges_styled;
    }
    edges_need_a_line(flags, &style);

    const int64_t m = rows * cols;
    const int64_t quads = (rows - 1) * (cols - 1);
    int32_t n = 0;
    if (int st = polygon_set_payload(m, quads, 4, polygon_color_count(flags, m), !has_color, &n))
        return st;
    if (int st = make_room(list, subplot, n)) return st;

    // The style may have moved the data.
    get_data(ctx, at(z_input), &z);
    if (xyz_form) {
        get_data(ctx, at(1), &x);
        get_data(ctx, at(2), &y);
    }
    Array c;
    if (color_input) get_array(ctx, at(color_input), &c);

    uint8_t* numbers = nullptr;
    double* out = begin_polygon_set(list, id, n, style, flags, 4, m, quads, &numbers);
    double* xs = out;
    double* ys = out + m;
    for (int64_t i = 0; i < rows; ++i) {
        for (int64_t j = 0; j < cols; ++j) {
            const int64_t v = i * cols + j;
            xs[v] = !xyz_form ? double(j + 1) : x_full ? x.re[v] : x.re[j];
            ys[v] = !xyz_form ? double(i + 1) : y_full ? y.re[v] : y.re[i];
        }
    }
    std::copy(z.re, z.re + m, out + 2 * m);
    int64_t k = 0;
    for (int64_t i = 0; i + 1 < rows; ++i) {
        for (int64_t j = 0; j + 1 < cols; ++j) {
            const int64_t v = i * cols + j;
            for (int64_t corner : {v, v + 1, v + cols + 1, v + cols})
                put_le32(numbers + 4 * k++, int32_t(corner));
        }
    }
    finish_vertices(subplot, out, m, flags, c.re);
    return stack_drop_below(ctx, 0, nin);
}
