// The recording drawing table.
#include "graphics/render/drawing/recording_ops.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The figure's default size, selected again by a restore call and by clear; 12 is the size used
// when a font call carries no positive size but is not a restore.
constexpr double kFigureFontSize = 9.0;
constexpr double kDefaultFontSize = 12.0;

// Each callback receives, as its context, the recorder that context() returned.
DrawingRecorder& self(void* context) {
    return *static_cast<DrawingRecorder*>(context);
}

// The low byte is written first: 0xff0000ff gives "#ff0000ff", and 0x44332211 gives "#11223344".
// Ten characters fill the buffer with its terminator.
void put_color(std::string& out, ColorWord c) {
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", c & 0xff, (c >> 8) & 0xff,
                  (c >> 16) & 0xff, c >> 24);
    out += buffer;
}

void put_optional_color(std::string& out, const ColorWord* c) {
    if (c == nullptr)
        out += '-';
    else
        put_color(out, *c);
}

// Zero is written as '0' and a space as "sp", so that each field stays one space-separated token.
void put_char(std::string& out, char c) {
    if (c == 0)
        out += '0';
    else if (c == ' ')
        out += "sp";
    else
        out += c;
}

void put_hex_byte(std::string& out, uint8_t b) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02x", b);
    out += buffer;
}

// The width goes back from millionths to units, and both flag bytes are written as two hex digits.
void put_style(std::string& out, const PlotStyle* s) {
    if (s == nullptr) {
        out += '-';
        return;
    }
    out += '{';
    out += transcript_number(s->line_width * 1e-6);
    out += ' ';
    put_char(out, s->line_style);
    out += ' ';
    put_char(out, s->marker);
    out += ' ';
    put_hex_byte(out, s->flags);
    out += ' ';
    put_hex_byte(out, s->draw_flags);
    for (ColorWord c : {s->line_color, s->fill_color, s->marker_edge_color, s->marker_face_color}) {
        out += ' ';
        put_color(out, c);
    }
    out += '}';
}

// Quotes and backslashes are escaped, and control bytes become \xNN (a newline gives \x0a); bytes
// from 0x80 up pass unchanged, so UTF-8 text stays readable.
void put_text(std::string& out, const char* text, int32_t length) {
    out += '"';
    for (int32_t k = 0; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

void put_numbers(std::string& out, std::initializer_list<double> values) {
    for (double v : values) {
        out += ' ';
        out += transcript_number(v);
    }
}

// The 32-bit FNV-1a offset basis and prime; with n = 0 the hash is the offset basis itself.
uint32_t fnv1a(const uint8_t* bytes, int64_t n) {
    uint32_t h = 2166136261u;
    for (int64_t k = 0; k < n; ++k)
        h = (h ^ bytes[k]) * 16777619u;
    return h;
}

void record_clip(double x0, double x1, double y0, double y1, void* context) {
    std::string& out = self(context).out_;
    out += "clip";
    put_numbers(out, {x0, x1, y0, y1});
    out += '\n';
}

void record_unclip(void* context) {
    self(context).out_ += "unclip\n";
}

void record_polyline(const double* x, const double* y, int32_t n, const PlotStyle* style,
                     void* context) {
    std::string& out = self(context).out_;
    out += "polyline " + std::to_string(n) + ' ';
    put_style(out, style);
    for (int32_t k = 0; k < n; ++k) {
        out += ' ';
        out += transcript_number(x[k]);
        out += ',';
        out += transcript_number(y[k]);
    }
    out += '\n';
}

void record_ellipse(double cx, double cy, double rx, double ry, const PlotStyle* style,
                    void* context) {
    std::string& out = self(context).out_;
    out += "ellipse";
    put_numbers(out, {cx, cy, rx, ry});
    out += ' ';
    put_style(out, style);
    out += '\n';
}

// A negative length is recorded as empty text.
void record_text(double x, double y, const char* text, int32_t length, uint32_t align,
                 const ColorWord* colour, void* context) {
    std::string& out = self(context).out_;
    out += "text";
    put_numbers(out, {x, y});
    out += ' ' + std::to_string(align) + ' ';
    put_optional_color(out, colour);
    out += ' ';
    put_text(out, text, length < 0 ? 0 : length);
    out += '\n';
}

// Code points: every byte that does not continue a UTF-8 sequence.
int64_t code_points(const char* text, int32_t length) {
    int64_t n = 0;
    for (int32_t k = 0; k < length; ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xc0) != 0x80) ++n;
    return n;
}

// The fixed metrics, recorded or not.
void fixed_measure(const char* text, int32_t length, double* width, double* line_height,
                   double* descent, double* ascent_part, void* context) {
    const DrawingRecorder& r = self(context);
    if (length < 0) length = 0;
    // Empty text measures zero in every field. At the default size 9, em = 12: 7.2 per code point,
    // line height 14.4, descent -2.4 and ascent part 3.84. A null output pointer is skipped.
    const double em = length == 0 ? 0.0 : r.font_size_ * 4.0 / 3.0;
    if (width) *width = 0.6 * em * double(code_points(text, length));
    if (line_height) *line_height = 1.2 * em;
    if (descent) *descent = -0.2 * em;
    if (ascent_part) *ascent_part = 0.32 * em;
}

// The transcript line is written first, then the same metrics as in measuring_ops are returned, so
// a layout matches with and without recording.
void record_measure(const char* text, int32_t length, double* width, double* line_height,
                    double* descent, double* ascent_part, void* context) {
    DrawingRecorder& r = self(context);
    r.out_ += "measure ";
    put_text(r.out_, text, length < 0 ? 0 : length);
    r.out_ += '\n';
    fixed_measure(text, length, width, line_height, descent, ascent_part, context);
}

void fixed_font(const char* name, double size, int32_t, const ColorWord* colour, void* context) {
    DrawingRecorder& r = self(context);
    // A call with no name, no positive size and no colour restores 9. Otherwise a positive size is
    // used as given, and any other size becomes 12.
    const bool restore = name == nullptr && !(size > 0) && colour == nullptr;
    r.font_size_ = restore ? kFigureFontSize : size > 0 ? size : kDefaultFontSize;
}

void record_font(const char* name, double size, int32_t style, const ColorWord* colour,
                 void* context) {
    DrawingRecorder& r = self(context);
    r.out_ += "font ";
    if (name == nullptr)
        r.out_ += '-';
    else
        put_text(r.out_, name, int32_t(std::strlen(name)));
    put_numbers(r.out_, {size});
    r.out_ += ' ' + std::to_string(style) + ' ';
    put_optional_color(r.out_, colour);
    r.out_ += '\n';
    fixed_font(name, size, style, colour, context);
}

void record_rectangle(double x0, double y0, double x1, double y1, void* context) {
    std::string& out = self(context).out_;
    out += "rect";
    put_numbers(out, {x0, y0, x1, y1});
    out += '\n';
}

// Each plane is hashed over width × height bytes, a null plane is written "-", and a non-positive
// width or height hashes no bytes.
void record_image(double x, double y, int32_t width, int32_t height, int32_t xzoom, int32_t yzoom,
                  const uint8_t* red, const uint8_t* green, const uint8_t* blue, void* context) {
    std::string& out = self(context).out_;
    out += "image";
    put_numbers(out, {x, y});
    out += ' ' + std::to_string(width) + ' ' + std::to_string(height) + ' ' +
           std::to_string(xzoom) + ' ' + std::to_string(yzoom);
    const int64_t n = width > 0 && height > 0 ? int64_t(width) * height : 0;
    for (const uint8_t* plane : {red, green, blue}) {
        if (plane == nullptr) {
            out += " -";
            continue;
        }
        char buffer[12];
        std::snprintf(buffer, sizeof buffer, " %08x", fnv1a(plane, n));
        out += buffer;
    }
    out += '\n';
}

// One device pixel per drawing unit in both directions.
void record_scale(double* sx, double* sy, void* context) {
    self(context).out_ += "scale\n";
    if (sx) *sx = 1.0;
    if (sy) *sy = 1.0;
}

} // namespace

std::string transcript_number(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // The buffer holds the widest fixed-point double, about 309 digits and 2 decimals.
    char buffer[400];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
    std::string s(buffer, r.ptr);
    // Fixed output with 2 decimals always has a '.', so trimming stops there at worst. "1.50"
    // becomes "1.5", "100.00" becomes "100." and then "100", and "-0.00" ends as "-0" and is then
    // written as "0".
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

// Starting from the null table, every operation slot is filled and the numbers are set to the
// screen's. measuring_ is then derived from ops_, and its measure and font slots are replaced with
// the non-recording versions.
DrawingRecorder::DrawingRecorder() : ops_(kNullDrawingOps) {
    ops_.clip = record_clip;
    ops_.unclip = record_unclip;
    ops_.draw_polyline = record_polyline;
    ops_.draw_ellipse = record_ellipse;
    ops_.draw_text = record_text;
    ops_.measure_text = record_measure;
    ops_.select_font = record_font;
    ops_.draw_rectangle = record_rectangle;
    ops_.draw_rgb_image = record_image;
    ops_.query_scale = record_scale;
    set_screen_table_numbers(&ops_);
    measuring_ = measuring_only(ops_);
    measuring_.measure_text = fixed_measure;
    measuring_.select_font = fixed_font;
}

// The font size goes back to 9, as after construction.
void DrawingRecorder::clear() {
    out_.clear();
    font_size_ = kFigureFontSize;
}
