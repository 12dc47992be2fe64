// What the files of the layout engine share: memory through the host, the
// host's measure in its encoding, the text of a token element as both
// passes see it, the parser callbacks and the layout and drawing rules.
#pragma once

#include <cstdint>

#include "formats/mathml/layout/mathml_layout.h"

// Host memory in sizes rounded up to 16 bytes; null when refused.
void* mathml_alloc(MathLayout* layout, int64_t size);
void mathml_release(MathLayout* layout, void* pointer);

inline double layout_em(const MathLayout* layout, int32_t level) {
    return level == 0 ? layout->em : layout->script_em;
}
// Measures an ASCII string (such as "M") in the host's encoding; a zero box
// without a measure callback.
void mathml_measure_ascii(const MathLayout* layout, const char* text, int32_t level, MathBox* box);
void mathml_measure(const MathLayout* layout, const void* text, int32_t length, int32_t level,
                    int32_t italic, int32_t bold, MathBox* box);

bool mathml_is_space(uint16_t u);
// Trims space, tab, CR and LF (and with invisible set the three invisible
// operators) at both ends.
void mathml_trim_blanks(const uint16_t** text, int32_t* length, bool invisible);
// n units as UTF-8 in host memory (a surrogate pair one 4-byte sequence, a
// lone surrogate U+FFFD); false when memory is refused.
bool mathml_text_to_utf8(MathLayout* layout, const uint16_t* units, int32_t n, char** out,
                         int32_t* out_length);

// The text of a token element as the host gets it, with its style.
struct TokenText {
    const void* text;
    int32_t length;
    uint32_t first; // its character when it is a single one, else 0
    int32_t italic;
    int32_t bold;
    int32_t level; // the level it is measured and drawn at
    bool drawable; // a token element that shows its text
    char* owned;   // host memory to release
};
// Prepares the text of the open node k; false when memory is refused.
bool mathml_token_text(LayoutState* state, int32_t k, const uint16_t* text, int32_t length,
                       TokenText* out);
void mathml_token_done(LayoutState* state, TokenText* token);

bool mathml_element_start(const uint16_t* name, int32_t name_length, const uint16_t* attrs,
                          int empty, void* data);
bool mathml_element_text(const uint16_t* text, int32_t length, void* data);
bool mathml_element_end(const uint16_t* name, int32_t name_length, int empty, void* data);
// The open node of a callback: the stack's top, -1 with no element open.
int32_t mathml_open_node(const LayoutState* state);
// The node whose end tag this is; -1 for an end that matches no open element.
int32_t mathml_ending_node(const LayoutState* state, const uint16_t* name, int32_t length);

void layout_row(LayoutState* state, int32_t k);
void layout_table(LayoutState* state, int32_t k);
double layout_fence_width(const MathLayout* layout, int32_t level, double height, double depth);
// The drawing pass's text for a single-character mo that stretches or is large.
bool mathml_is_vertical_fence(uint32_t c, int32_t stretchy);

bool render_element_start(const uint16_t* name, int32_t name_length, const uint16_t* attrs,
                          int empty, void* data);
bool render_element_text(const uint16_t* text, int32_t length, void* data);
bool render_element_end(const uint16_t* name, int32_t name_length, int empty, void* data);

// The drawing context of one node: its width code and colour.
struct ShapePen {
    LayoutState* state;
    int32_t width_code;
    const uint8_t* rgb;
};
// Stroke thickness of a stretched shape spanning L at em e.
double render_thickness(double span, double e);
bool render_polyline(const ShapePen& pen, const double* xs, const double* ys, int32_t n,
                     int32_t fill);
bool render_curve(const ShapePen& pen, const double* xs, const double* ys, int32_t n, int32_t fill);
bool render_segment(const ShapePen& pen, double x0, double y0, double x1, double y1);
bool render_corner(const ShapePen& pen, double x0, double y0, double x1, double y1, double x2,
                   double y2);
bool render_origin_mark(LayoutState* state, double x, double y);
bool render_vertical_fence(const ShapePen& pen, int32_t stretchy, uint32_t c, double x, double y,
                           double depth, double height, double e);
bool render_horizontal_stretch(const ShapePen& pen, int32_t stretchy, uint32_t c, double x0,
                               double x1, double y, double e);
bool render_large_operator(const ShapePen& pen, const TokenText& token, double x, double w,
                           double bottom, double top, double e);
bool render_radical(const ShapePen& pen, double x, double y, double depth, double height,
                    double width, double m, double e);
