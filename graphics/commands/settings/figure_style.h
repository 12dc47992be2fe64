// The figure settings as values of the language: the elements by name,
// the font and margin structures, and the common body of figurestyle and
// defaultstyle.
#pragma once

#include "engine/builtin.h"
#include "graphics/model/figure_settings.h"

// Font options: Font, Size, Bold, Italic, Underline, Outline (hidden),
// Color. Margin options: Left 4, Right 1, Top 1.5, Bottom 1.5,
// CenteredLabelWidth 0, CenteredLabelHeight 0, FixedControlVPos false.
// Each ended by an OPT_END row.
extern const OptionDescriptor kFontOptionTable[];
extern const OptionDescriptor kMarginOptionTable[];

// Reads the font structure on top (which stays): the fields given over an
// empty name, size 0, black and no style bits; a font without Color gets
// the "no colour" bit 0x40. 110 for a name longer than 31 bytes.
int read_font_options(EngineContext* ctx, FontSpec* font);
// Reads the margin structure on top (which stays) into the seven stored
// margin words: the fields given over the defaults, never over the current
// margins.
int read_layout_options(double margins[7], EngineContext* ctx);
// Push a structure describing the font or the margins.
int write_font_options(const FontSpec& font, EngineContext* ctx);
int write_layout_options(EngineContext* ctx, const double margins[7]);

// Gets or sets one element of the settings: (element name) or (element
// name, value), the value also given by named options of the element. A
// value changes the element only when it was read whole; the element's
// value is pushed for one output, and for a statement that gives no value.
int figure_style_worker(FigureSettings* settings, EngineContext* ctx, int nargin, int nargout);
