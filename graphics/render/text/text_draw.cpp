// Fonts from FontSpecs, and plain text drawn and measured for the painters.
#include "graphics/render/text/text_draw.h"

#include <cmath>
#include <cstring>

#include "graphics/render/text/math_text.h"

namespace {

// The name up to its NUL within the 32 bytes, null when empty.
const char* font_name(const FontSpec& font) {
    return font.name[0] == 0 ? nullptr : font.name;
}

} // namespace

void select_font_spec(const DrawingOps* ops, const FontSpec& font, void* context) {
    if (ops == nullptr || ops->select_font == nullptr) return;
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
    const bool no_colour = (figfont.style & 0x40) != 0;
    ops->select_font(font_name(figfont) ? name : nullptr, figfont.size, figfont.style,
                     no_colour ? nullptr : &figfont.color, context);
}

void restore_default_font(const DrawingOps* ops, void* context) {
    if (ops != nullptr && ops->select_font != nullptr)
        ops->select_font(nullptr, 0.0, 0, nullptr, context);
}

namespace {

// A text the MathML layout takes as markup rather than as one plain run.
bool is_markup(const char* text, int32_t length) {
    return length >= 1 && (text[0] == '$' || text[0] == '<');
}

// The formula to lay out and the work area left for its layout: a TeX text
// is converted into the work area first. 0, or 10001 when the work area is
// too small. TeX the converter refuses is laid out as the plain text it is
// (*plain set), so that a label never leaves an empty place.
int formula_text(double* work, int32_t work_size, const char** text, int32_t* length, bool* plain,
                 double** rest, int32_t* rest_size) {
    *rest = work;
    *rest_size = work_size;
    *plain = !is_markup(*text, *length);
    if (*length < 1 || (*text)[0] != '$') return 0;
    const char* mathml = nullptr;
    int32_t n = 0;
    const int st = math_from_tex(work, work_size, *text, *length, &mathml, &n, rest, rest_size);
    if (st == 0) {
        *text = mathml;
        *length = n;
        return 0;
    }
    *rest = work;
    *rest_size = work_size;
    if (st > 0) return st;
    *plain = true;
    return 0;
}

double font_size_or_current(const FontSpec* font) {
    return font != nullptr ? font->size : -1.0;
}

} // namespace

int draw_rich_text(double* work, int32_t work_size, const char* text, int32_t length,
                   uint32_t align, const FontSpec* font, bool math, const DrawingOps* ops,
                   void* context, double x, double y) {
    if (ops == nullptr) return 0;
    int st = 0;
    // Without draw_text nothing is drawn, not even a formula's rules.
    if (ops->draw_text != nullptr && math) {
        bool plain = true;
        double* rest = nullptr;
        int32_t rest_size = 0;
        st = formula_text(work, work_size, &text, &length, &plain, &rest, &rest_size);
        if (st == 0)
            st = draw_math(rest, rest_size, ops, context, text, length, plain, align, nullptr,
                           false, font_size_or_current(font), x, y);
    } else if (ops->draw_text != nullptr) {
        if (font != nullptr) select_font_spec(ops, *font, context);
        ops->draw_text(x, y, text, length, align, nullptr, context);
    }
    if (font != nullptr) restore_default_font(ops, context);
    return st;
}

namespace {

// Width and height of a formula, or of a plain text under the math option.
void measure_formula(double* work, int32_t work_size, const char* text, int32_t length,
                     const FontSpec* font, const DrawingOps* ops, void* context, double* width,
                     double* height) {
    *width = *height = 0.0;
    bool plain = true;
    double* rest = nullptr;
    int32_t rest_size = 0;
    if (formula_text(work, work_size, &text, &length, &plain, &rest, &rest_size) == 0)
        measure_math(rest, rest_size, ops, context, text, length, plain, font_size_or_current(font),
                     width, height);
}

} // namespace

double measure_label(double* work, int32_t work_size, const char* text, int32_t length,
                     const FontSpec* font, bool math, bool horizontal, const SubplotRecord* s,
                     const DrawingOps* ops, void* context) {
    if (math && ops != nullptr) {
        double width = 0.0, height = 0.0;
        measure_formula(work, work_size, text, length, font, ops, context, &width, &height);
        if (!horizontal && height > 0) {
            double zero_width = 0.0, zero_height = 0.0;
            measure_math(work, work_size, ops, context, "0", 1, true, font_size_or_current(font),
                         &zero_width, &zero_height);
            height += zero_height / 2;
        }
        if (font != nullptr) restore_default_font(ops, context);
        return horizontal ? width : height;
    }
    if (ops == nullptr || ops->measure_text == nullptr) {
        if (horizontal) return s->plot_rect[0] - s->outer_rect[0] + s->tick_char_width;
        return std::fabs(s->plot_rect[2] - s->outer_rect[2]);
    }
    if (font != nullptr) select_font_spec(ops, *font, context);
    double width = 0.0, height = 0.0;
    ops->measure_text(text, length, &width, &height, nullptr, nullptr, context);
    if (font != nullptr) restore_default_font(ops, context);
    return horizontal ? s->tick_char_width + width : height;
}

bool measure_text_box(double* work, int32_t work_size, const char* text, int32_t length,
                      uint32_t align, const FontSpec* font, bool math, const DrawingOps* ops,
                      void* context, double x, double y, TextBox* box, const SubplotRecord* s) {
    if (ops == nullptr || ops->draw_text == nullptr || length <= 0) return false;
    double width = 0.0, height = 0.0;
    if (math) {
        // A formula's height is twice its larger half about the baseline:
        // its ink lies inside, whichever way it is anchored.
        measure_formula(work, work_size, text, length, font, ops, context, &width, &height);
    } else if (ops->measure_text != nullptr) {
        if (font != nullptr) select_font_spec(ops, *font, context);
        ops->measure_text(text, length, &width, &height, nullptr, nullptr, context);
    } else if (s != nullptr) {
        width = length * s->tick_char_width;
        height = std::fabs(s->tick_line_height);
    } else {
        width = length * (ops->char_width > 0 ? ops->char_width : 10.0);
        height = ops->char_height > 0 ? ops->char_height : 12.0;
    }
    if (font != nullptr) restore_default_font(ops, context);
    const double left = (align & kAlignStart) ? 0.0 : (align & kAlignEnd) ? -width : -width / 2;
    // Top and bottom are down and up the page, whichever way y runs.
    const double top = (align & kAlignTop) ? 0.0 : (align & kAlignBottom) ? -height : -height / 2;
    const double down = ops->y_axis_up ? -1.0 : 1.0;
    box->x0 = x + left;
    box->x1 = x + left + width;
    box->y0 = std::fmin(y + down * top, y + down * (top + height));
    box->y1 = std::fmax(y + down * top, y + down * (top + height));
    return true;
}
