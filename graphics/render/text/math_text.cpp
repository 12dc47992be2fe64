// Formulas laid out by the MathML layout and drawn through the drawing table.
#include "graphics/render/text/math_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/tex/tex.h"
#include "graphics/model/display_list.h"

namespace {

constexpr ColorWord kOpaqueBlack = 0xff000000u;
constexpr ColorWord kOpaqueWhite = 0xffffffffu;
// The pool's start and every pool block are kept on 16-byte boundaries.
constexpr int64_t kPoolAlign = 16;
constexpr double kScriptScale = 0.75;
constexpr double kScriptScriptScale = 0.6; // scripts of scripts
constexpr double kRootMargin = 0.1;
constexpr double kDefaultMathSize = 14.0;
// The width_code that math_draw_lines draws as a hairline.
constexpr int32_t kHairline = 1000;
constexpr uint32_t kAlignBaseline = kAlignStart | kAlignBottom; // draw_text: start, bottom
constexpr int32_t kStyleBold = 1;
constexpr int32_t kStyleItalic = 2;

// The layout's y grows upward; the drawing table's downward unless it
// says otherwise.
double host_y(const MathHost& h, double y) {
    return h.ops->y_axis_up ? y : -y;
}

ColorWord colour_of(const MathHost& h, const uint8_t* rgb) {
    // Red goes into the low byte, then green and blue, with alpha 0xff on top: {255, 128, 0} gives
    // 0xff0080ff. A null rgb takes the formula's colour.
    if (rgb == nullptr) return h.colour;
    return ColorWord(rgb[0]) | ColorWord(rgb[1]) << 8 | ColorWord(rgb[2]) << 16 | kOpaqueBlack;
}

void select_math_font(const MathHost& h, int32_t level, int32_t italic, int32_t bold,
                      ColorWord colour) {
    if (h.ops->select_font == nullptr) return;
    // Level 0 keeps the size, level 1 scales it by 0.75 and any other level by 0.6. At size 16 a
    // level-1 script is set at 12 and a level-2 one at 9.6.
    const double size = h.size * (level == 0   ? 1.0
                                  : level == 1 ? kScriptScale
                                               : kScriptScriptScale);
    // Italic and bold together give style 3.
    const int32_t style = (italic ? kStyleItalic : 0) | (bold ? kStyleBold : 0);
    h.ops->select_font("Times", size, style, &colour, h.context);
}

// The figure's font again: a size of 0 restores it, any other size would
// leave the default family current for the text records after a formula.
void restore_font(const MathHost& h) {
    if (h.ops->select_font != nullptr) h.ops->select_font(nullptr, 0.0, 0, nullptr, h.context);
}

// An empty text returns true, so "" counts as free of both ascenders and descenders.
bool all_of(const char* text, int32_t length, bool (*in_class)(unsigned char)) {
    for (int32_t k = 0; k < length; ++k)
        if (!in_class(static_cast<unsigned char>(text[k]))) return false;
    return true;
}

bool without_ascender(unsigned char c) {
    // The c != 0 test keeps strchr from matching the string's own terminator.
    return c != 0 && std::strchr("acegmnopqrsuvwxyz.-:= ", c) != nullptr;
}

bool without_descender(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("abcdehiklmnorstuvwxz.!?+-*:= ", c) != nullptr);
}

// Moves to the next 16-byte boundary, or stays put when already on one. An address ending in 8
// moves by 8; one on a boundary moves by (16 - 0) % 16 = 0.
char* align_up(char* p) {
    const auto address = reinterpret_cast<uintptr_t>(p);
    return p + ((kPoolAlign - int64_t(address % kPoolAlign)) % kPoolAlign);
}

// The font size of a formula: the given one, else that of the current font.
double math_size(const DrawingOps* ops, void* context, double size) {
    // Without a size, the line height of "M" divided by 1.25 is used, so a line height of 20 gives
    // 16. With no measure_text the size is 14.
    if (size > 0) return size;
    if (ops->measure_text == nullptr) return kDefaultMathSize;
    double line_height = 0.0;
    ops->measure_text("M", 1, nullptr, &line_height, nullptr, nullptr, context);
    return line_height / 1.25;
}

void open_layout(MathHost* h, MathLayout* layout, double* work, int32_t work_size,
                 const DrawingOps* ops, void* context, bool plain, double size, ColorWord colour) {
    // work_size counts doubles, so 100 of them are 800 bytes. When the start needs 8 bytes to
    // align, capacity is 792; the max keeps a tiny area from going negative.
    char* base = reinterpret_cast<char*>(work);
    const int64_t bytes = work != nullptr && work_size > 0 ? int64_t(work_size) * 8 : 0;
    char* pool = bytes > 0 ? align_up(base) : base;
    h->pool = pool;
    h->capacity = std::max<int64_t>(bytes - (pool - base), 0);
    h->used = 0;
    h->size = size;
    h->colour = colour;
    h->ops = ops;
    h->context = context;
    h->out_of_room = false;
    // Defaults are set first, then the callbacks and their data, so every callback the layout
    // makes receives this MathHost.
    mathml_layout_init(layout);
    layout->plain_text = plain ? 1 : 0;
    layout->measure = text_extent;
    layout->draw_text = math_draw_text;
    layout->lines = math_draw_lines;
    layout->host_data = h;
    layout->allocate = math_pool_alloc;
    layout->release = math_pool_free;
    layout->allocator_data = h;
}

} // namespace

void text_extent(const void* text, int32_t length, int32_t level, int32_t italic, int32_t bold,
                 MathBox* box, void* host) {
    const MathHost& h = *static_cast<const MathHost*>(host);
    const char* s = static_cast<const char*>(text);
    // Without measure_text every character is 10 wide, in a box 20 high with depth -5.
    if (length < 0) length = 0;
    if (h.ops->measure_text == nullptr) {
        box->depth = -5.0;
        box->height = 20.0;
        box->width = 10.0 * length;
        return;
    }
    // The font is selected only for the measure and the figure's font is restored at once, so
    // measuring leaves the current font as it was.
    select_math_font(h, level, italic, bold, h.colour);
    double w = 0.0, d = 0.0, a = 0.0;
    h.ops->measure_text(s, length, &w, nullptr, &d, &a, h.context);
    restore_font(h);
    // The box of the ink as math_draw_text places it: the glyphs' baseline
    // lies a (0.4 ascent) below the layout's, which thus runs through the
    // middle of the letters. Capitals and ascenders reach 0.8 ascent (2 a)
    // above the glyphs' baseline, small letters 0.56 ascent (1.4 a); the
    // descent hangs below it.
    box->depth = all_of(s, length, without_descender) ? -a : d - a;
    box->height = all_of(s, length, without_ascender) ? 0.4 * a : a;
    box->width = w;
}

bool math_draw_text(const void* text, int32_t length, int32_t level, int32_t italic, int32_t bold,
                    const uint8_t* rgb, double x, double y, void* host) {
    const MathHost& h = *static_cast<const MathHost*>(host);
    if (h.ops->draw_text == nullptr) return true;
    const char* s = static_cast<const char*>(text);
    // A y-down table gets y negated before the baseline shift, which is then added in the table's
    // own direction.
    y = host_y(h, y);
    select_math_font(h, level, italic, bold, colour_of(h, rgb));
    uint32_t align = kAlignStart;
    if (h.ops->measure_text != nullptr) {
        double d = 0.0, a = 0.0;
        h.ops->measure_text(s, length, nullptr, nullptr, &d, &a, h.context);
        // In either orientation the shift moves the text a - d down the page, and the text is then
        // anchored at its bottom. Without measure_text it is start-aligned at the unshifted y.
        y += h.ops->y_axis_up ? d - a : a - d;
        align = kAlignBaseline;
    }
    h.ops->draw_text(x, y, s, length, align, nullptr, h.context);
    restore_font(h);
    return true;
}

bool math_draw_lines(const double* xs, const double* ys, int32_t n, int32_t width_code,
                     const uint8_t* rgb, int32_t fill, void* host) {
    MathHost& h = *static_cast<MathHost*>(host);
    // An n of zero or less draws nothing and counts as success.
    if (n < 1) return true;
    const ColorWord colour = colour_of(h, rgb);
    PlotStyle style;
    // At size 14, a width_code below 1 gives 875000, any other non-hairline code 736834, and the
    // hairline 1000000.
    style.line_width = width_code == kHairline ? 1000000
                       : width_code < 1        ? int32_t(std::lround(62500 * h.size))
                                               : int32_t(std::lround(52631 * h.size));
    style.marker_size = 0;
    style.line_style = '_';
    style.marker = 0;
    style.flags = kStyleDefaultColor;
    style.draw_flags = 3;
    style.line_color = colour;
    style.fill_color = kOpaqueBlack;
    style.marker_edge_color = kOpaqueBlack;
    style.marker_face_color = kOpaqueWhite;
    // A single point becomes a filled dot of radius line_width / 2e6: 0.5 for a hairline, or
    // 0.4375 for a width_code below 1 at size 14. Without draw_ellipse it falls through to
    // draw_polyline as a one-point line.
    if (n == 1 && h.ops->draw_ellipse != nullptr) {
        style.fill_color = colour;
        style.flags = kStyleDefaultColor | kStyleFill;
        style.line_style = ' ';
        const double r = style.line_width / 2e6;
        h.ops->draw_ellipse(xs[0], host_y(h, ys[0]), r, r, &style, h.context);
        return true;
    }
    if (h.ops->draw_polyline == nullptr) return true;
    if (fill) {
        style.fill_color = colour;
        style.flags = kStyleDefaultColor | kStyleFill;
    }
    // A y-up table takes the layout's coordinates unchanged.
    if (h.ops->y_axis_up) {
        h.ops->draw_polyline(xs, ys, n, &style, h.context);
        return true;
    }
    // A polygon is drawn whole: a long one (an integral sign has over 100
    // points) negates into the pool, which takes the block back after.
    const int64_t mark = h.used;
    double* negated = h.ys;
    // Up to 64 points fit in the host's ys; more ask the pool for n doubles. When the pool has no
    // room the polygon is skipped, and out_of_room makes draw_math report overflow.
    if (n > int32_t(sizeof h.ys / sizeof h.ys[0])) {
        negated = static_cast<double*>(math_pool_alloc(int64_t(n) * int64_t(sizeof(double)), &h));
        if (negated == nullptr) {
            h.out_of_room = true;
            return false;
        }
    }
    for (int32_t k = 0; k < n; ++k)
        negated[k] = -ys[k];
    h.ops->draw_polyline(xs, negated, n, &style, h.context);
    h.used = mark;
    return true;
}

void* math_pool_alloc(int64_t size, void* host) {
    MathHost& h = *static_cast<MathHost*>(host);
    if (size < 0) return nullptr;
    // Sizes round up to 16, so 20 bytes take 32. A size of 0 returns the current end without
    // advancing it.
    const int64_t rounded = (size + kPoolAlign - 1) / kPoolAlign * kPoolAlign;
    // Comparing against capacity - used, rather than adding, keeps used + rounded from
    // overflowing.
    if (rounded > h.capacity - h.used) return nullptr;
    void* p = h.pool + h.used;
    h.used += rounded;
    return p;
}

// Space comes back only when used is lowered or the host goes out of scope.
void math_pool_free(void*, void*) {}

int measure_math(double* work, int32_t work_size, const DrawingOps* ops, void* context,
                 const char* text, int32_t length, bool plain, double size, double* width,
                 double* height) {
    *width = *height = 0.0;
    if (ops == nullptr) return 0;
    MathHost host;
    MathLayout layout;
    open_layout(&host, &layout, work, work_size, ops, context, plain, math_size(ops, context, size),
                kOpaqueBlack);
    MathBox* box = nullptr;
    const int st = mathml_layout(&layout, text, length, &box);
    // Height is twice the larger half: depth -3 and height 7 give 14. Any error other than an
    // allocation failure returns 0 with both values zero.
    if (st == 0) {
        *width = box->width;
        *height = 2 * std::max(-box->depth, box->height);
    }
    // Runs on every path, after the box's numbers have been read.
    mathml_free(&layout);
    return st == XML_ALLOCATION_ERROR ? kPlotOverflow : 0;
}

int draw_math(double* work, int32_t work_size, const DrawingOps* ops, void* context,
              const char* text, int32_t length, bool plain, uint32_t align, const ColorWord* colour,
              bool debug, double size, double x, double y) {
    if (ops == nullptr) return 0;
    MathHost host;
    MathLayout layout;
    open_layout(&host, &layout, work, work_size, ops, context, plain, math_size(ops, context, size),
                colour != nullptr ? *colour : kOpaqueBlack);
    // The root margin is set only when drawing; measure_math leaves the layout's default.
    layout.margin = kRootMargin;
    MathBox* box = nullptr;
    int st = mathml_layout(&layout, text, length, &box);
    if (st == 0) {
        // kAlignStart wins when both start and end are set. With neither, the formula is centred:
        // a width of 40 at x = 100 starts at 80.
        box->x = (align & kAlignStart) ? x
                 : (align & kAlignEnd) ? x - box->width
                                       : x - box->width / 2;
        // The box's y is in layout terms, so a y-down table's y is negated. kAlignTop wins over
        // kAlignBottom, and with neither the baseline sits at y.
        box->y = ops->y_axis_up ? y : -y;
        if (align & kAlignTop)
            box->y -= box->height;
        else if (align & kAlignBottom)
            box->y -= box->depth;
        // debug switches on both the box outlines and the origin marks.
        layout.box_aid = layout.origin_aid = debug ? 1 : 0;
        st = mathml_render(&layout, text, length);
    }
    mathml_free(&layout);
    // A polygon that found no pool room reports overflow even when the layout itself succeeded.
    return st == XML_ALLOCATION_ERROR || host.out_of_room ? kPlotOverflow : 0;
}

int math_from_tex(double* work, int32_t work_size, const char* text, int32_t length,
                  const char** mathml, int32_t* mathml_length, double** rest, int32_t* rest_size) {
    *mathml = nullptr;
    *mathml_length = 0;
    *rest = nullptr;
    *rest_size = 0;
    if (work == nullptr || work_size <= 0) return kPlotOverflow;
    const int64_t bytes = int64_t(work_size) * 8;
    // The converter counts its area in 4-byte units, so 100 doubles give 200, capped to fit an
    // int32_t.
    const auto units = int32_t(std::min<int64_t>(bytes / 4, INT32_MAX));
    TexConverter conv{};
    int st = tex_to_mathml(&conv, reinterpret_cast<int32_t*>(work), text, length,
                           utf8_next_codepoint, tex_emit_mathml, nullptr, kTexDisplayFlags, units);
    const char* out = nullptr;
    int32_t n = 0;
    if (st == 0) st = tex_output_utf8(&conv, &out, &n);
    // Init, stack and write overflows all mean the area is too small; any other failure gives -1.
    if (st == TEX_INIT || st == TEX_STACK_OVERFLOW || st == TEX_WRITE_OVERFLOW)
        return kPlotOverflow;
    if (st != 0) return -1;
    // The text lies behind the converter's output; at the area's start it
    // is clear of the layout, which parses it again while it draws.
    char* start = reinterpret_cast<char*>(work);
    // memmove is used because the output lies inside the same work area and may overlap its start.
    std::memmove(start, out, size_t(n));
    // The rest starts at the next 16-byte boundary after the text. With start on a boundary and n
    // = 37, the rest begins 48 bytes in, and 8000 bytes leave (8000 - 48) / 8 = 994 doubles.
    char* after = align_up(start + n);
    *mathml = start;
    *mathml_length = n;
    *rest = reinterpret_cast<double*>(after);
    *rest_size = int32_t(std::max<int64_t>(bytes - (after - start), 0) / 8);
    return 0;
}

// A negative length counts as 0, giving 1536; a length of 640 adds 20 times sizeof(LayoutNode).
int64_t math_scratch_need(int32_t length) {
    // The layout's parse buffers and first node tables, then about one
    // node per eight bytes of MathML, doubled as the tables grow.
    return 1536 + int64_t(std::max(length, 0)) * 2 * int64_t(sizeof(LayoutNode)) / 64;
}
