// Formulas in figures: the MathML layout's host callbacks over the drawing
// table, and the entries that measure and draw one formula. Every byte the
// layout needs comes from a work area the caller lends; nothing is
// allocated. Formulas are set in "Times", scripts at 0.75 of the size,
// scripts of scripts at 0.6.
#pragma once

#include <cstdint>

#include "formats/mathml/layout/mathml_layout.h"
#include "graphics/render/drawing/drawing_ops.h"

// The data every layout callback receives.
struct MathHost {
    char* pool; // 16-byte aligned
    int64_t capacity;
    int64_t used;
    double size; // points
    ColorWord colour;
    const DrawingOps* ops;
    double ys[64]; // negated y values of a short polyline
    void* context;
    bool out_of_room; // a polygon found no room for its y values
};

// The callbacks, with a MathHost as their data.
void text_extent(const void* text, int32_t length, int32_t level, int32_t italic, int32_t bold,
                 MathBox* box, void* host);
bool math_draw_text(const void* text, int32_t length, int32_t level, int32_t italic, int32_t bold,
                    const uint8_t* rgb, double x, double y, void* host);
bool math_draw_lines(const double* xs, const double* ys, int32_t n, int32_t width_code,
                     const uint8_t* rgb, int32_t fill, void* host);
// Hands out base + used, every block rounded up to 16 bytes; null when the
// pool cannot hold it. The pool is given back whole when the formula is
// done, so a single block is never freed.
void* math_pool_alloc(int64_t size, void* host);
void math_pool_free(void* pointer, void* host);

// The width and height (twice the larger of depth and height) of a
// formula, or of a plain text with `plain`. A size <= 0 takes the current
// font's. 0, or 10001 when the work area is too small; 0 and zeros when the
// text is no formula.
int measure_math(double* work, int32_t work_size, const DrawingOps* ops, void* context,
                 const char* text, int32_t length, bool plain, double size, double* width,
                 double* height);
// Draws a formula at (x, y) with the alignment bits of draw_text; colour
// null is opaque black. debug outlines every box and marks every origin.
// 0, or 10001 when the work area is too small (nothing is drawn then).
int draw_math(double* work, int32_t work_size, const DrawingOps* ops, void* context,
              const char* text, int32_t length, bool plain, uint32_t align, const ColorWord* colour,
              bool debug, double size, double x, double y);

// A TeX text ("$...$") converted to MathML at the start of the work area,
// with the aligned rest of the area (in doubles) for the layout. 0,
// 10001 when the work area is too small, or -1 when the TeX cannot be
// converted.
int math_from_tex(double* work, int32_t work_size, const char* text, int32_t length,
                  const char** mathml, int32_t* mathml_length, double** rest, int32_t* rest_size);

// Scratch, in doubles, that a formula record of `length` bytes of MathML
// should find: enough for most formulas; a larger one asks again.
int64_t math_scratch_need(int32_t length);
