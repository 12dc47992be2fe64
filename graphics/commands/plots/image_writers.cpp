// The image, pcolor and colormap workers. Every argument is checked and the
// room of the record is known before anything is written, so a failure
// leaves the list as it was (but for the start record of an empty list,
// and the colour maps colormap removes before its room check). Samples are
// packed as raw bytes into the record's doubles, in memory order.
#include "graphics/commands/plots/image_writers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/commands/settings/style_args.h"
#include "graphics/model/record_payload.h"
#include "graphics/model/scales.h"

namespace {

// --- image ------------------------------------------------------------------

enum class SampleKind { real64, real32, u8, u16, logical };

// One input array of samples: its kind, shape and data.
struct Samples {
    SampleKind kind = SampleKind::real64;
    int ndims = 0;
    int32_t dims[kMaxDims] = {};
    int64_t count = 0;
    const void* data = nullptr;
};

int get_samples(EngineContext* ctx, int position, Samples* s) {
    double* re = nullptr;
    double* im = nullptr;
    if (arg_get_ndarray(ctx, position, &s->ndims, s->dims, &s->count, &re, &im) == 0) {
        if (im != nullptr) return ST_WRONG_TYPE;
        s->kind = SampleKind::real64;
        s->data = re;
        return 0;
    }
    float* fre = nullptr;
    float* fim = nullptr;
    if (arg_get_single_ndarray(ctx, position, &s->ndims, s->dims, &s->count, &fre, &fim) == 0) {
        if (fim != nullptr) return ST_WRONG_TYPE;
        s->kind = SampleKind::real32;
        s->data = fre;
        return 0;
    }
    if (value_is_char(ctx, position)) return ST_WRONG_TYPE;
    int size = 0;
    uint8_t is_unsigned = 0;
    void* data = nullptr;
    if (arg_get_int_array(ctx, position, &s->ndims, s->dims, &s->count, &size, &is_unsigned,
                          &data) != 0 ||
        !is_unsigned || (size != 1 && size != 2))
        return ST_WRONG_TYPE;
    s->kind = value_is_logical(ctx, position) ? SampleKind::logical
              : size == 1                     ? SampleKind::u8
                                              : SampleKind::u16;
    s->data = data;
    return 0;
}

// A double or single sample: trunc(255.9 v), saturated to 0 .. 255 so
// that a value beyond 0 .. 1 takes the nearer end (the low 8 bits would
// wrap 1.5 round to a dark grey); NaN 0, its pixel masked.
uint8_t real_to_byte(double v) {
    const double b = 255.9 * v;
    if (!(b > 0)) return 0;
    return b >= 255 ? 255 : uint8_t(b);
}

// True when a double or single plane holds NaN: those samples have no
// value, and the record then carries a mask.
bool has_nan(const Samples& s, int64_t first, int64_t count) {
    if (s.kind == SampleKind::real64) {
        const double* d = static_cast<const double*>(s.data) + first;
        return std::any_of(d, d + count, [](double v) { return std::isnan(v); });
    }
    if (s.kind == SampleKind::real32) {
        const float* f = static_cast<const float*>(s.data) + first;
        return std::any_of(f, f + count, [](float v) { return std::isnan(v); });
    }
    return false;
}

// Sets the mask bit of every NaN sample of a plane.
void mask_plane(const Samples& s, int64_t first, int64_t count, uint8_t* mask) {
    if (s.kind != SampleKind::real64 && s.kind != SampleKind::real32) return;
    for (int64_t i = 0; i < count; ++i) {
        const bool nan = s.kind == SampleKind::real64
                             ? std::isnan(static_cast<const double*>(s.data)[first + i])
                             : std::isnan(static_cast<const float*>(s.data)[first + i]);
        if (nan) mask[i / 8] = uint8_t(mask[i / 8] | (1u << (i % 8)));
    }
}

// Packs `count` samples of s from element `first` at byte `at` of out.
void pack_plane(const Samples& s, int64_t first, int64_t count, uint8_t* out) {
    switch (s.kind) {
    case SampleKind::real64: {
        const double* d = static_cast<const double*>(s.data) + first;
        for (int64_t i = 0; i < count; ++i)
            out[i] = real_to_byte(d[i]);
        break;
    }
    case SampleKind::real32: {
        const float* f = static_cast<const float*>(s.data) + first;
        for (int64_t i = 0; i < count; ++i)
            out[i] = real_to_byte(double(f[i]));
        break;
    }
    case SampleKind::logical: {
        const uint8_t* b = static_cast<const uint8_t*>(s.data) + first;
        for (int64_t i = 0; i < count; ++i)
            out[i] = b[i] ? 255 : 0;
        break;
    }
    case SampleKind::u8:
        std::memcpy(out, static_cast<const uint8_t*>(s.data) + first, size_t(count));
        break;
    case SampleKind::u16:
        std::memcpy(out, static_cast<const uint16_t*>(s.data) + first, size_t(2 * count));
        break;
    }
}

// The option string's first character: 'e' integer zoom, '1' bilinear,
// '3' bicubic; anything else nearest.
uint32_t image_option_flags(const char* text, int32_t length) {
    if (length < 1) return 0;
    switch (text[0]) {
    case 'e':
        return dl::Image::integer_zoom;
    case '1':
        return 1u << dl::Image::sampling_shift;
    case '3':
        return 3u << dl::Image::sampling_shift;
    default:
        return 0;
    }
}

} // namespace

int image_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    if (int st = args_check(ctx, nin, nullptr)) return st;
    double id = -1;
    if (int st = take_named_id(ctx, &nin, &id)) return st;
    if (count_named_args(ctx, nin) > 0) return ST_UNKNOWN_NAMED_ARG;

    // The option string, with the id after it.
    uint32_t flags = 0;
    if (nin >= 3 && value_is_char(ctx, 1)) {
        if (int st = pop_real_scalar(ctx, &id)) return st;
        --nin;
    }
    if (nin >= 1 && value_is_char(ctx, 0)) {
        char* text = nullptr;
        int32_t length = 0;
        if (int st = arg_get_string8(ctx, 0, &text, &length)) return st;
        flags |= image_option_flags(text, length);
        if (int st = stack_drop_below(ctx, 0, 1)) return st;
        --nin;
    }
    if (nin < 1 || nin > 4) return ST_WRONG_TYPE;

    // The rectangle [x0 x1 y0 y1] on top, when given.
    const bool has_rect = nin == 2 || nin == 4;
    double rect[4] = {0, 0, 0, 0};
    if (has_rect) {
        int32_t rows = 0, cols = 0;
        double* re = nullptr;
        double* im = nullptr;
        if (int st = arg_get_matrix(ctx, 0, &rows, &cols, &re, &im)) return st;
        if (int64_t(rows) * cols != 4) return ST_BAD_SIZE;
        std::copy(re, re + 4, rect);
    }
    const int first = has_rect ? 1 : 0;
    const int planes = nin >= 3 ? 3 : 1;

    Samples s[3];
    int32_t rows = 0, cols = 0;
    bool rgb = false;
    if (planes == 1) {
        if (int st = get_samples(ctx, first, &s[0])) return st;
        if (s[0].ndims == 3 && s[0].dims[2] == 3)
            rgb = true;
        else if (s[0].ndims != 2)
            return ST_BAD_SIZE;
        rows = s[0].dims[0];
        cols = s[0].dims[1];
    } else {
        // R deepest, B on top of them.
        for (int k = 0; k < 3; ++k)
            if (int st = get_samples(ctx, first + 2 - k, &s[k])) return st;
        for (int k = 0; k < 3; ++k)
            if (s[k].ndims != 2) return ST_BAD_SIZE;
        for (int k = 1; k < 3; ++k) {
            if (s[k].dims[0] != s[0].dims[0] || s[k].dims[1] != s[0].dims[1])
                return ST_INCOMPATIBLE_SIZE;
            if (s[k].kind != s[0].kind) return ST_WRONG_TYPE;
        }
        rgb = true;
        rows = s[0].dims[0];
        cols = s[0].dims[1];
    }
    if (!has_rect) {
        rect[1] = cols;
        rect[3] = rows;
    }

    const bool wide = s[0].kind == SampleKind::u16;
    const int64_t plane_count = int64_t(rows) * cols;
    // The k-th plane: one array of three pages, or three arrays.
    const auto source = [&](int k) -> const Samples& { return planes == 3 ? s[k] : s[0]; };
    const auto first_of = [&](int k) { return planes == 3 ? 0 : k * plane_count; };
    bool masked = false;
    for (int k = 0; k < (rgb ? 3 : 1) && !masked; ++k)
        masked = has_nan(source(k), first_of(k), plane_count);
    const int64_t sample_doubles = dl::Image::sample_doubles(plane_count, rgb, wide);
    const int64_t n =
        dl::Image::fixed + sample_doubles + (masked ? dl::Image::mask_doubles(plane_count) : 0);
    if (n > INT32_MAX) return kPlotOverflow;
    bool fresh = false;
    if (int st = list_begin_write(list, kRecordHeader + n, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);

    const int32_t at = *list.write_index;
    double* r = list.data + at;
    r[0] = wide ? kOpImageRgb : kOpImage;
    r[1] = id;
    r[2] = 0;
    r[3] = double(n);
    double* p = r + kRecordHeader;
    p[dl::Image::flags] =
        double(flags | (rgb ? dl::Image::rgb : 0) | (masked ? dl::Image::masked : 0));
    p[dl::Image::rows] = rows;
    p[dl::Image::columns] = cols;
    p[dl::Image::x0] = rect[0];
    p[dl::Image::y0] = rect[2];
    p[dl::Image::width] = rect[1] - rect[0];
    p[dl::Image::height] = rect[3] - rect[2];
    std::fill(p + dl::Image::fixed, p + n, 0.0);
    auto* out = reinterpret_cast<uint8_t*>(p + dl::Image::fixed);
    const int64_t plane_bytes = plane_count * (wide ? 2 : 1);
    auto* mask = reinterpret_cast<uint8_t*>(p + dl::Image::fixed + sample_doubles);
    for (int k = 0; k < (rgb ? 3 : 1); ++k) {
        pack_plane(source(k), first_of(k), plane_count, out + k * plane_bytes);
        if (masked) mask_plane(source(k), first_of(k), plane_count, mask);
    }
    *list.write_index = at + kRecordHeader + int32_t(n);

    const double cx[2] = {rect[0], rect[1]};
    const double cy[2] = {rect[2], rect[3]};
    scale_extend(subplot, cx, cy, nullptr, 2);
    return stack_drop_below(ctx, 0, nin);
}

// --- pcolor -----------------------------------------------------------------

namespace {

// x or y of pcolor: none, a vector of `along` values, or a matrix like c.
struct Axis {
    const double* values = nullptr;
    int64_t count = 0;
    uint32_t flag = 0;
};

int get_axis(EngineContext* ctx, int position, int32_t rows, int32_t cols, int32_t along,
             uint32_t vector_flag, uint32_t matrix_flag, Axis* a) {
    int32_t r = 0, c = 0;
    double* re = nullptr;
    double* im = nullptr;
    if (int st = arg_get_matrix(ctx, position, &r, &c, &re, &im)) return st;
    const int64_t count = int64_t(r) * c;
    if (r == rows && c == cols && !((r == 1 || c == 1) && count == along)) {
        a->flag = matrix_flag;
    } else if ((r == 1 || c == 1) && count == along) {
        a->flag = vector_flag;
    } else {
        return ST_INCOMPATIBLE_SIZE;
    }
    a->values = re;
    a->count = count;
    return 0;
}

} // namespace

int pcolor_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    if (int st = args_check(ctx, nin, "$R*")) return st;
    double id = -1;
    if (int st = take_named_id(ctx, &nin, &id)) return st;
    if (count_named_args(ctx, nin) > 0) return ST_UNKNOWN_NAMED_ARG;
    if (nin < 1) return ST_WRONG_TYPE;

    // pcolor(c [, style [, id]]) or pcolor(x, y, c [, style [, id]]); the
    // positions below count from the deepest input.
    const bool plain = nin == 1 || style_argument_kind(ctx, nin - 2);
    const int data = plain ? 1 : 3;
    if (!plain && nin < 3) return ST_WRONG_TYPE;
    if (nin > data + 2) return ST_TOO_MANY_INPUTS;
    if (nin == data + 2) {
        if (int st = pop_real_scalar(ctx, &id)) return st;
        --nin;
    }
    PlotStyle style;
    init_plot_style(&style);
    style.line_style = 0;
    if (nin == data + 1) {
        if (!style_argument_kind(ctx, 0)) return ST_WRONG_TYPE;
        PlotStyle* read = nullptr;
        int32_t k = 0;
        if (int st = read_line_options(ctx, 0, &style, &read, &k)) return st;
        if (k > 0) style = read[0];
    }
    const int top = nin - data; // position of the last data input

    int32_t rows = 0, cols = 0;
    double* c = nullptr;
    double* im = nullptr;
    if (int st = arg_get_matrix(ctx, top, &rows, &cols, &c, &im)) return st;
    Axis x, y;
    if (data == 3) {
        if (int st = get_axis(ctx, top + 2, rows, cols, cols, dl::Pcolor::x_vector,
                              dl::Pcolor::x_matrix, &x))
            return st;
        if (int st = get_axis(ctx, top + 1, rows, cols, rows, dl::Pcolor::y_vector,
                              dl::Pcolor::y_matrix, &y))
            return st;
    }
    const int64_t values = int64_t(rows) * cols;
    const int64_t n = dl::Pcolor::fixed + x.count + y.count + values;
    if (n > INT32_MAX) return kPlotOverflow;
    bool fresh = false;
    if (int st = list_begin_write(list, kRecordHeader + n, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);

    const int32_t at = *list.write_index;
    double* r = list.data + at;
    r[0] = kOpPcolor;
    r[1] = id;
    r[2] = 0;
    r[3] = double(n);
    double* p = r + kRecordHeader;
    static_assert(dl::Pcolor::style == 0); // where pack_plot_style writes
    std::fill(p, p + kShortStyleSize, 0.0);
    pack_plot_style(style, at, list.data, true);
    p[dl::Pcolor::flags] = double(x.flag | y.flag);
    p[dl::Pcolor::rows] = rows;
    p[dl::Pcolor::columns] = cols;
    double* out = p + dl::Pcolor::fixed;
    std::copy(x.values, x.values + x.count, out);
    std::copy(y.values, y.values + y.count, out + x.count);
    std::copy(c, c + values, out + x.count + y.count);
    *list.write_index = at + kRecordHeader + int32_t(n);

    if (x.count > 0) {
        scale_extend(subplot, out, nullptr, nullptr, x.count);
    } else {
        const double ends[2] = {1, double(cols)};
        scale_extend(subplot, ends, nullptr, nullptr, 2);
    }
    if (y.count > 0) {
        scale_extend(subplot, nullptr, out + x.count, nullptr, y.count);
    } else {
        const double ends[2] = {1, double(rows)};
        scale_extend(subplot, nullptr, ends, nullptr, 2);
    }
    return stack_drop_below(ctx, 0, nin);
}

// --- colormap ---------------------------------------------------------------

namespace {

// Removes the colour maps of the section that starts at the last subplot
// start record, moving the later records down as raw doubles.
void remove_section_colormaps(const ListView& list) {
    const int32_t used = *list.write_index;
    int32_t start = 0;
    {
        ListReader reader(list.data, used);
        ListRecord r;
        while (reader.next(&r))
            if (r.opcode == kOpSubplotStart) start = r.position;
    }
    ListReader reader(list.data, used, start);
    ListRecord r;
    int32_t end = used;
    int32_t removed = 0;
    while (reader.next(&r)) {
        if (r.opcode != kOpColormap) continue;
        // Positions after a removal are read from the moved records, so the
        // walk restarts where the removed record was.
        const int32_t size = kRecordHeader + r.n;
        const int32_t from = r.position + size;
        std::memmove(list.data + r.position, list.data + from, size_t(end - from) * sizeof(double));
        end -= size;
        removed += size;
        reader = ListReader(list.data, end, r.position);
    }
    *list.write_index = used - removed;
}

// The colours of the last colour map of the list as an m x 3 matrix; []
// when there is none.
int push_last_colormap(EngineContext* ctx, const ListView& list) {
    const double* found = nullptr;
    int32_t m = 0;
    if (list.data != nullptr) {
        ListReader reader(list.data, *list.write_index);
        ListRecord r;
        while (reader.next(&r)) {
            if (r.opcode == kOpColormap && payload_fits(r)) {
                found = r.payload + dl::Colormap::fixed;
                m = payload_i32(r.payload[dl::Colormap::count]);
            }
        }
    }
    if (found == nullptr) return push_empty(ctx);
    double* re = nullptr;
    if (int st = push_matrix(ctx, m, 3, &re, nullptr)) return st;
    for (int32_t i = 0; i < m; ++i)
        for (int k = 0; k < 3; ++k)
            re[3 * i + k] = found[int64_t(k) * m + i];
    return 0;
}

} // namespace

int colormap_worker(EngineContext* ctx, int nin, int nout, SubplotRecord* subplot,
                    const ListView& list) {
    if (int st = args_check(ctx, nin, nullptr)) return st;
    if (nin == 0) return nout != 0 ? push_last_colormap(ctx, list) : 0;

    int32_t m = 0, cols = 0;
    double* re = nullptr;
    double* im = nullptr;
    if (arg_get_matrix(ctx, 0, &m, &cols, &re, &im) != 0 || im != nullptr) return ST_WRONG_ARG_TYPE;
    if (m > 0 && cols != 3) return ST_BAD_SIZE;
    for (int64_t i = 0; i < int64_t(m) * cols; ++i)
        if (!(re[i] >= 0 && re[i] <= 1)) return ST_OUT_OF_RANGE;

    if (*list.write_index > 0) remove_section_colormaps(list);
    const int64_t n = dl::Colormap::fixed + dl::rest_per<kOpColormap> * int64_t(m);
    bool fresh = false;
    if (int st = list_begin_write(list, kRecordHeader + n, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);
    double* p = append_header(list, kOpColormap, n);
    p[dl::Colormap::count] = m;
    // The reds, the greens, then the blues.
    double* colours = p + dl::Colormap::fixed;
    for (int32_t i = 0; i < m; ++i)
        for (int k = 0; k < 3; ++k)
            colours[int64_t(k) * m + i] = re[3 * i + k];

    if (int st = stack_drop_below(ctx, 0, 1)) return st;
    if (nout > 0) return push_last_colormap(ctx, list);
    return nout < 0 ? push_null(ctx) : 0;
}
