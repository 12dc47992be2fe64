// The painters of figure controls: each draws one widget at a position the
// control rows computed, y being the row's centre line and x the left edge
// of the widget's column. A missing drawing operation drops what it would
// draw.
#pragma once

#include <cstdint>

#include "graphics/model/figure_settings.h"
#include "graphics/render/controls/control_theme.h"
#include "graphics/render/drawing/drawing_ops.h"

// A label starting a little right of x, centred on y, in `font` with the
// theme's label font for what the font leaves open: the name when empty,
// the size when not above 0, the style when its style has 0x20, the colour
// when it has 0x40. `style` is the style of the last font record: with
// 0x20 or 0x40 the text is black, otherwise in `colour` (null: the colour
// of the selected font).
void draw_control_label(const DrawingOps* ops, void* context, const ControlScale& scale,
                        const char* text, int32_t length, const FontSpec& font, int32_t style,
                        const ColorWord* colour, double x, double y);
// How far right of x such a label ends (10 units a character without
// measure_text). Leaves the label's font selected.
double control_label_extent(const DrawingOps* ops, void* context, const ControlScale& scale,
                            const char* text, int32_t length, const FontSpec& font);

// The widgets. `colour` is the control's colour: null or the word 1 for
// the default (no tint, black lines). With draw_rgb_image they are the
// theme's bitmaps composed in the canvas's scratch and drawn as one image,
// else lines and text in ems. Those that compose answer 0, or 10001 when
// the scratch cannot hold the widget (then it is not drawn).

// state 0 off, 1 on, 2 pressed.
int draw_check_box(const ControlCanvas& canvas, const ColorWord* colour, int32_t state, double x,
                   double y);
// A check box on a host without draw_ellipse.
int draw_radio_button(const ControlCanvas& canvas, const ColorWord* colour, int32_t state, double x,
                      double y);
// The text centred and never shortened.
int draw_push_button(const ControlCanvas& canvas, const ColorWord* colour, bool pressed,
                     const char* text, int32_t length, double x, double y);
// The text right-aligned in `width`, losing whole characters at its start
// when wider; p1 is the caret or the selection's start and p2 its end (-1
// and -1 when the field is not edited). Never tinted.
int draw_text_field(const ControlCanvas& canvas, const char* text, int32_t length, int32_t p1,
                    int32_t p2, double width, double x, double y);
// The selected item left-aligned in `width`, losing whole characters at
// its end when wider.
int draw_popup_box(const ControlCanvas& canvas, const ColorWord* colour, const char* text,
                   int32_t length, double width, double x, double y);

// The open list's size: the widest item plus a margin, the heights above
// and below the row (the selected item on it), the item count. Items run
// to each NUL byte; an empty item after the last NUL does not count.
struct PopupListSize {
    double width;
    double above;
    double below;
    int32_t count;
};
PopupListSize measure_popup_list(const ControlCanvas& canvas, const char* items, int32_t length,
                                 int32_t selected);
// Draws it with item `selected` on the row and `highlighted` (-1: none)
// in the highlight band; *rect gets its left, right, top and bottom.
int draw_popup_list(const ControlCanvas& canvas, const char* items, int32_t length,
                    int32_t selected, int32_t highlighted, double x, double y, double rect[4]);

// A track `length` long and a thumb at each fraction (0 ... 1 of the
// track) in its colour (ColorWords as doubles; 1 the default). One thumb
// outside 0 ... 1 is not drawn; of several, what lies outside the image
// is cut off.
int draw_slider(const ControlCanvas& canvas, const double* values, const double* colours,
                int32_t count, double length, double x, double y);
