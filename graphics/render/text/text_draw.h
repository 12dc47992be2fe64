// Text in figures: fonts selected from the figure settings' FontSpecs, and
// the two entries painters draw and measure labels with. Under the
// mathematical-text option a text beginning with '$' is TeX, one beginning
// with '<' MathML, and any other is laid out as plain text by the formula
// layout, so that it matches the formulas around it.
#pragma once

#include <cstdint>

#include "graphics/model/figure_settings.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/drawing/drawing_ops.h"

// Makes the FontSpec's font current: its name (null when empty), size,
// style and colour. Nothing without select_font.
void select_font_spec(const DrawingOps* ops, const FontSpec& font, void* context);
// Selects the figure font again after a font of one's own: as
// select_font_spec, but without colour when its style has 0x40.
void select_figure_font(const DrawingOps* ops, const FontSpec& figfont, void* context);
// select_font with every argument empty: the figure's default font.
void restore_default_font(const DrawingOps* ops, void* context);

// One text at (x, y) with the alignment bits, in the font given (or the
// current one), then the default font again when a font was given. With
// `math` the text is a formula in the font's size, laid out in the work
// area (doubles): 0, or 10001 when that is too small. TeX the converter
// refuses is laid out as the plain text it is.
int draw_rich_text(double* work, int32_t work_size, const char* text, int32_t length,
                   uint32_t align, const FontSpec* font, bool math, const DrawingOps* ops,
                   void* context, double x, double y);
// The room a label takes: horizontally the tick character width plus its
// width, vertically its line height. Without measure_text, the subplot's
// margins stand in. A formula (`math`) takes its width, or its height plus
// half that of "0"; refused TeX is measured as its plain text.
double measure_label(double* work, int32_t work_size, const char* text, int32_t length,
                     const FontSpec* font, bool math, bool horizontal, const SubplotRecord* s,
                     const DrawingOps* ops, void* context);

// The box, in drawing units (x0 <= x1, y0 <= y1), that draw_rich_text
// fills with the same arguments: the text's width and line height (a
// formula's full height) placed by the alignment bits about (x, y). Without
// measure_text a character is the subplot's tick character (the table's
// character unit without a subplot). False when nothing would be drawn.
struct TextBox {
    double x0, x1, y0, y1;
};
bool measure_text_box(double* work, int32_t work_size, const char* text, int32_t length,
                      uint32_t align, const FontSpec* font, bool math, const DrawingOps* ops,
                      void* context, double x, double y, TextBox* box,
                      const SubplotRecord* s = nullptr);
