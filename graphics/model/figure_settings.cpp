// The default figure settings.
#include "graphics/model/figure_settings.h"

namespace {

// Builds a PlotStyle with its first, second and fourth fields zero, so each row below gives only
// the line kind, the two flag bytes and the four colours, in field order.
constexpr PlotStyle style(char line, uint8_t flags, uint8_t draw_flags, ColorWord a, ColorWord b,
                          ColorWord c, ColorWord d) {
    return PlotStyle{0, 0, line, 0, flags, draw_flags, a, b, c, d};
}

// A font with an empty name and size 0, which the header reads as the default font at the default
// size; only the style byte differs between entries, and all six share one colour.
constexpr FontSpec font(uint8_t style) {
    return FontSpec{{}, 0.0, 0xff000000u, style, {}};
}

} // namespace

// Rows follow the FigureStyleIndex and FigureFontIndex order, so each index constant picks its row
// directly; moving a row changes which setting every index names in new blocks.
const FigureSettings kDefaultFigureSettings = {
    {
        style('_', 1, 0, 0xff000000u, 0xff000000u, 0xffffffffu, 0xffffffffu), // draw
        style(0, 4, 1, 0xffeeeeeeu, 0xffeeeeeeu, 0xff000000u, 0xffeeeeeeu),   // winbg
        style(0, 4, 1, 0xffffffffu, 0xffffffffu, 0xff000000u, 0xffffffffu),   // plotbg
        style(0, 4, 1, 0xffeeeeeeu, 0xffeeeeeeu, 0xff000000u, 0xffeeeeeeu),   // controlbg
        style('n', 0, 0, 0xffc0c0c0u, 0xffffffffu, 0xffffffffu, 0xffffffffu), // grid
        style('n', 0, 0, 0xffc0c0c0u, 0xffffffffu, 0xffffffffu, 0xffffffffu), // xygrid
        style('_', 1, 0, 0xff000000u, 0xff000000u, 0xffffffffu, 0xffffffffu), // frame
        style('_', 1, 0, 0xff0000ffu, 0xff000000u, 0xffffffffu, 0xffffffffu), // hilight
        style('_', 5, 3, 0xff000000u, 0xffffffffu, 0xffffffffu, 0xffffffffu), // legend
        style(0, 4, 1, 0xffc0c0c0u, 0xffc0c0c0u, 0xff000000u, 0xffc0c0c0u),   // scaleoverview
    },
    {font(0x41), font(0x40), font(0x40), font(0x40), font(0x40), font(0x40)},
    {4.0, 1.0, 1.5, 1.5, 0.0, 0.0, 0.0},
};
