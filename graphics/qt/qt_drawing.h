// The drawing table on QPainter: what the window paints with, and what
// ozm-app writes pictures with (PNG, SVG, PDF). Colours become QColors
// only here; fonts are DejaVu faces chosen by name, so pictures are the
// same on every machine.
#pragma once

#include <QFont>
#include <QPainter>

#include "graphics/render/drawing/drawing_ops.h"

// The host context of every operation of the table.
struct DrawingContext {
    QPainter* painter = nullptr;
    QFont font;
    ColorWord colour = 0xff000000u;
    bool colour_set = false;
    int clip_depth = 0; // clips not yet undone; unclip beyond them does nothing
    QRectF target;      // the device's area in drawing units
    double pixel = 1.0; // a device pixel in drawing units
    // The drawing units of a screen pixel, by which pen widths grow: the
    // drawing table's line unit (the printer's dots to a screen pixel).
    double line_unit = 1.0;
    // Points to the device's points: a point is 4/3 of a drawing unit on
    // every device (96 per inch), so that text takes the same room in a
    // PNG, an SVG (90 per inch), a PDF (72) and the window.
    double point_scale = 1.0;
    // What a vector picture may still take (kVectorUnits at most), below 0
    // for no bound: a call that finds too little left draws nothing and
    // sets over_budget.
    int64_t units_left = -1;
    bool over_budget = false;
    // The font of text that names none (the figure font; a page's printer
    // font), in points, and the size of text that names a face alone (0:
    // in proportion to the figure font, 12 points to its default 11).
    QFont figure;
    double unsized_points = 0;
};

// The size of an SVG or PDF, in points and characters drawn, a call
// counting as 16 of them and 4 pixels of an image as one: about 26 000
// filled triangles of a surface. Qt writes a vector picture out in one
// piece when its painting ends, and no break stops that; bounded, the
// writing out stays short, and a figure beyond it is refused (a PNG holds
// it).
constexpr int64_t kVectorUnits = int64_t(1) << 19;

// The point size of the figure font (the window's default figure font is
// 11 units high, taken as points), and the font itself.
constexpr double kFigureFontPoints = 11.0;
QFont figure_font();
// The window's choice of figure font replaces it for every later context.
void set_figure_font(const QFont& font);
// The window's Thick Lines preference: a pen without a width of its own is
// 2 pixels wide (4 for an upper-case style letter) instead of 1 (2).
void set_thick_lines(bool on);
bool thick_lines_on();
// The DejaVu face a family name stands for: "Times" the serif, "Courier"
// the monospaced, "Arial", "Symbol", any other and none the sans face.
QString font_family_for(const char* name);
QColor color_from_word(ColorWord c);

// The screen table (and the one copies and pictures use): every slot, the
// screen's numbers.
const DrawingOps& qt_drawing_ops();

// A context drawing with the painter over a device of the given size, the
// figure font current.
void init_drawing_context(DrawingContext* context, QPainter* painter, const QRectF& target);

// A context for measuring text between paints (the mouse runners measure
// with it, installed with the screen table): the figure font on a device of
// the screen's resolution. free_measure_context ends it.
DrawingContext* make_measure_context();
void free_measure_context(DrawingContext* context);
