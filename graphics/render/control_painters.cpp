// The widget painters.
#include "graphics/render/control_painters.h"

#include <cstring>

namespace {

constexpr uint8_t kStyleNone = 0x20;  // the font's style is left to the theme
constexpr uint8_t kColourNone = 0x40; // the font's colour is left to the theme
constexpr ColorWord kLabelColour = 0xff000000u;

// The theme's label font: the default family and size, black, plain.
constexpr FontSpec kLabelFont = {{}, 0.0, kLabelColour, 0, {}};

// Selects `font` with the label font standing in for what it leaves open.
void select_label_font(const DrawingOps* ops, void* context, const FontSpec& font) {
    if (ops->select_font == nullptr) return;
    const FontSpec& name_from = font.name[0] != 0 ? font : kLabelFont;
    char name[sizeof font.name + 1];
    std::memcpy(name, name_from.name, sizeof font.name);
    name[sizeof font.name] = 0;
    const double size = font.size > 0 ? font.size : kLabelFont.size;
    const int32_t style = (font.style & kStyleNone) ? kLabelFont.style : font.style;
    const ColorWord colour = (font.style & kColourNone) ? kLabelFont.color : font.color;
    ops->select_font(name[0] != 0 ? name : nullptr, size, style, &colour, context);
}

} // namespace

void draw_control_label(const DrawingOps* ops, void* context, const ControlScale& scale,
                        const char* text, int32_t length, const FontSpec& font, int32_t style,
                        const ColorWord* colour, double x, double y) {
    if (ops == nullptr || ops->draw_text == nullptr) return;
    select_label_font(ops, context, font);
    const bool theme_colour = (style & (kStyleNone | kColourNone)) != 0;
    const ColorWord* text_colour = theme_colour ? &kLabelColour : colour;
    ops->draw_text(x + double(2 / scale.divisor), y, text, length, kAlignStart, text_colour,
                   context);
}
