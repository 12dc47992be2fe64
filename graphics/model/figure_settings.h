// The figure settings: the styles, fonts and margins of a figure. The block
// header holds the settings new instances take, and every instance record
// a copy; both are saved byte for byte, so the layout is fixed (624 bytes,
// little-endian, no pointer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/model/plot_style.h"

struct FontSpec {
    char name[32]; // NUL-terminated; empty: the default font
    double size;   // points; 0 the default
    ColorWord color;
    uint8_t style; // bits 1, 2, 4, 0x40, 0x80
    uint8_t unused[3];
};
static_assert(sizeof(FontSpec) == 48);
static_assert(offsetof(FontSpec, size) == 32 && offsetof(FontSpec, style) == 44);

// Styles in the order draw, winbg, plotbg, controlbg, grid, xygrid, frame,
// hilight, legend, scaleoverview; fonts titlefont, tickfont, labelfont,
// legendfont, figfont, controlfont.
enum FigureStyleIndex : int {
    kDrawStyle,
    kWinbgStyle,
    kPlotbgStyle,
    kControlbgStyle,
    kGridStyle,
    kXygridStyle,
    kFrameStyle,
    kHilightStyle,
    kLegendStyle,
    kScaleOverviewStyle,
};
enum FigureFontIndex : int {
    kTitleFont,
    kTickFont,
    kLabelFont,
    kLegendFont,
    kFigFont,
    kControlFont,
};
struct FigureSettings {
    PlotStyle styles[10];
    FontSpec fonts[6];
    double plot_margins[7];
};
static_assert(sizeof(FigureSettings) == 624);
static_assert(offsetof(FigureSettings, fonts) == 280);
static_assert(offsetof(FigureSettings, plot_margins) == 568);

// The settings a new block starts from.
extern const FigureSettings kDefaultFigureSettings;
