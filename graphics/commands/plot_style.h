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
