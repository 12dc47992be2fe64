// Fonts from FontSpecs, and plain text drawn and measured for the painters.
#include "graphics/render/text_draw.h"

#include <cmath>
#include <cstring>

namespace {

// The name up to its NUL within the 32 bytes, null when empty.
const char* font_name(const FontSpec& font) {
    // Only the first byte is tested; a full 32-byte name has no NUL, and the callers' copy adds
    // one.
    return font.name[0] == 0 ? nullptr : font.name;
}

} // namespace

void select_font_spec(const DrawingOps* ops, const FontSpec& font, void* context) {
    if (ops == nullptr || ops->select_font == nullptr) return;
    // The copy is one byte longer, so the name is ended even when all 32 bytes are used.
    char name[sizeof font.name + 1];
    std::memcpy(name, font.name, sizeof font.name);
    name[sizeof font.name] = 0;
    ops->select_font(font_name(font) ? name : nullptr, font.size, font.style, &font.color, context);
}

void select_figure_font(const DrawingOps* ops, const FontSpec& figfont, void* context) {
    if (ops == nullptr || ops->select_font == nullptr) return;
    char name[sizeof figfont.name + 1];
    std::memcpy(name, figfont.name, sizeof figfont.name);
    name[sizeof figfont.name] = 0;
    // Style bit 0x40 passes a null colour, keeping the current one; the style itself still goes
    // through whole, that bit included.
    const bool no_colour = (figfont.style & 0x40) != 0;
    ops->select_font(font_name(figfont) ? name : nullptr, figfont.size, figfont.style,
                     no_colour ? nullptr : &figfont.color, context);
}

void restore_default_font(const DrawingOps* ops, void* context) {
    if (ops != nullptr && ops->select_font != nullptr)
        ops->select_font(nullptr, 0.0, 0, nullptr, context);
}

// The work area and the math flag are ignored, so every text is drawn as plain text in the given
// font.
void draw_rich_text(double*, int32_t, const char* text, int32_t length, uint32_t align,
                    const FontSpec* font, bool, const DrawingOps* ops, void* context, double x,
                    double y) {
    if (ops == nullptr) return;
    if (ops->draw_text != nullptr) {
        if (font != nullptr) select_font_spec(ops, *font, context);
        ops->draw_text(x, y, text, length, align, nullptr, context);
    }
    // The default font is restored whenever a font was given, even when draw_text is missing.
    if (font != nullptr) restore_default_font(ops, context);
}

double measure_label(double*, int32_t, const char* text, int32_t length, const FontSpec* font, bool,
                     bool horizontal, const SubplotRecord* s, const DrawingOps* ops,
                     void* context) {
    // This fallback reads s, so s must be non-null when measure_text is absent. Horizontally it
    // gives the gap between the rectangles' first entries plus one tick character; vertically, the
    // distance between plot_rect[2] and outer_rect[2].
    if (ops == nullptr || ops->measure_text == nullptr) {
        if (horizontal) return s->plot_rect[0] - s->outer_rect[0] + s->tick_char_width;
        return std::fabs(s->plot_rect[2] - s->outer_rect[2]);
    }
    if (font != nullptr) select_font_spec(ops, *font, context);
    double width = 0.0, height = 0.0;
    ops->measure_text(text, length, &width, &height, nullptr, nullptr, context);
    if (font != nullptr) restore_default_font(ops, context);
    // Horizontally one tick character width is added, so a text 50 wide with tick_char_width 12
    // needs 62.
    return horizontal ? s->tick_char_width + width : height;
}
