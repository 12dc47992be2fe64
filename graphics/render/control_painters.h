// The painters of figure controls: each draws one widget at a position the
// control rows computed, y being the row's centre line and x the left edge
// of the widget's column. A missing drawing operation drops what it would
// draw.
#pragma once

#include <cstdint>

#include "graphics/commands/figure_settings.h"
#include "graphics/render/control_theme.h"
#include "graphics/render/drawing_ops.h"

// A label starting a little right of x, centred on y, in `font` with the
// theme's label font for what the font leaves open: the name when empty,
// the size when not above 0, the style when its style has 0x20, the colour
// when it has 0x40. `style` is the style of the last font record: with
// 0x20 or 0x40 the text is black, otherwise in `colour` (null: the colour
// of the selected font).
void draw_control_label(const DrawingOps* ops, void* context, const ControlScale& scale,
                        const char* text, int32_t length, const FontSpec& font, int32_t style,
                        const ColorWord* colour, double x, double y);
