// The style every line, marker and filled shape is drawn with. Stored inside
// the figure settings and so in saved application states: 28 bytes,
// little-endian, no pointer.
#pragma once

#include <cstddef>
#include <cstdint>

// 0xAABBGGRR: byte 0 red, byte 3 alpha (255 opaque).
using ColorWord = uint32_t;

struct PlotStyle {
    int32_t line_width;  // x 10^6; 0 the drawing operations' default
    int32_t marker_size; // x 10^6; 0 default
    char line_style;     // 0 or ' ' no line, '_' solid, '-', ':', '!', 'n'
    char marker;         // 0 none
    uint8_t flags;       // 0x01 default colour ... 0x80 no face colour
    uint8_t draw_flags;
    ColorWord line_color;
    ColorWord fill_color;
    ColorWord marker_edge_color;
    ColorWord marker_face_color;
};
static_assert(sizeof(PlotStyle) == 28);
static_assert(offsetof(PlotStyle, line_style) == 8);
static_assert(offsetof(PlotStyle, line_color) == 12);
static_assert(offsetof(PlotStyle, marker_face_color) == 24);

// Flag bits of PlotStyle::flags.
constexpr uint8_t kStyleDefaultColor = 0x01;
constexpr uint8_t kStyleThick = 0x02;
constexpr uint8_t kStyleFill = 0x04;
constexpr uint8_t kStyleArrowStart = 0x08;
constexpr uint8_t kStyleArrowEnd = 0x10;
constexpr uint8_t kStyleStems = 0x20;
constexpr uint8_t kStyleStairs = 0x40;
constexpr uint8_t kStyleNoFaceColor = 0x80;

// The colours of series that have none of their own, by series number
// modulo 7: blue, red, green, yellow, black, cyan, magenta.
inline constexpr ColorWord kSeriesPalette[7] = {0xffff0000, 0xff0000ff, 0xff008000, 0xff00ffff,
                                                0xff000000, 0xffffff00, 0xffff00ff};
inline ColorWord series_palette(int64_t series) {
    return kSeriesPalette[series % 7];
}

// The default style: no width or size, solid line, no marker, default
// colour, black line, fill and edge, white face.
void init_plot_style(PlotStyle* style);

// Style strings ("r-o", "h(ff000080)f"). With n < 0 counts the elements
// into *count and leaves the style; with n >= 0 applies element n to the
// style (109 when the text has no element n). 0 or 109.
int parse_style_string(const char* text, int64_t length, int32_t n, int32_t* count,
                       PlotStyle* style);
// The style starts as a copy of base (the default style when null); a
// non-empty text applies its element (index mod count). 0 or 109.
int style_from_string_cycled(const char* text, int64_t length, int64_t index, const PlotStyle* base,
                             PlotStyle* style);
// A colour name (case-insensitive) or "#rgb", "#rgba", "#rrggbb",
// "#rrggbbaa": true with the colour.
bool color_from_text(const char* text, int64_t length, ColorWord* color);
// The first colour name of exactly this colour (opaque: every named colour
// is), or null.
const char* color_name_of(ColorWord color);

// The same readers over the 16-bit units of a character array; units
// beyond ASCII match nothing.
int parse_style_string(const uint16_t* text, int64_t length, int32_t n, int32_t* count,
                       PlotStyle* style);
int style_from_string_cycled(const uint16_t* text, int64_t length, int64_t index,
                             const PlotStyle* base, PlotStyle* style);
bool color_from_text(const uint16_t* text, int64_t length, ColorWord* color);
// Every element of a text at once: styles[i] = base with element i applied,
// for the first `count` elements (count as parse_style_string gives it).
// One pass however many elements. 0 or 109.
int parse_style_elements(const uint16_t* text, int64_t length, const PlotStyle* base,
                         PlotStyle* styles, int32_t count);
