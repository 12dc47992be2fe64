// Images and colour cells. An image is resampled here, into the lent
// scratch, to exactly the device pixels visible inside the plot rectangle,
// and handed to draw_rgb_image unscaled; colour cells are filled
// quadrilaterals whose colours come from the subplot's colour map.
#pragma once

#include <cstdint>

#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/drawing/drawing_ops.h"
#include "graphics/render/drawing/paint_break.h"

// The colour of v through a colour map of n entries given as three runs of
// n components in [0, 1] (red, green, blue); n < 1 gives grey. v < 0 takes
// the first entry, v >= 1 the last. False for NaN, which has no colour.
bool colormap_color(const double* colormap, int32_t n, double v, ColorWord* out);

// A raster: one plane (grey, or indices into the colour map) or red, green
// and blue planes of rows x columns samples each, row by row, one byte a
// sample or two (little-endian) when wide.
struct ImageRaster {
    const uint8_t* samples;
    int32_t rows;
    int32_t columns;
    bool wide;
    bool rgb;
    bool integer_zoom;
    int32_t sampling; // 1 bilinear, 3 bicubic, anything else nearest
    // A bit a sample (row by row, bit 0 of each byte first) set where the
    // sample has no value; null when every sample has one.
    const uint8_t* mask = nullptr;
};

// Draws the raster over the data rectangle from (x, y) with extents w and
// h (the first row at y + h). A pixel whose nearest sample is masked is
// not painted. The visible pixels are drawn in bands of
// whole rows that fit the scratch (and at most kImageBandPixels, so that
// a break is asked between bands), a one-plane image with a colour map
// through a colour table kept first in the scratch: 0, or 10001 when the
// table and one row do not fit. A rectangle that maps to NaN or an
// infinity draws nothing.
constexpr int64_t kImageBandPixels = int64_t(1) << 20;
int draw_image(const ImageRaster& image, const double* colormap, int32_t colormap_count,
               double* scratch, int32_t scratch_length, const SubplotRecord* s,
               const DrawingOps* ops, void* context, double x, double y, double w, double h,
               PaintBreak* halt = nullptr);

// The renderer's branches for an image record (opcodes 10 and 11) and a
// colour-cell record (opcode 12). A record whose counts run past its n is
// skipped; 10001 when the scratch is too small. Both stop drawing once
// halt says stop.
int draw_image_record(const ListRecord& r, const double* colormap, int32_t colormap_count,
                      double* scratch, int32_t scratch_length, const SubplotRecord* s,
                      const DrawingOps* ops, void* context, PaintBreak* halt = nullptr);
int draw_color_cells(const ListRecord& r, const double* colormap, int32_t colormap_count,
                     double* scratch, int32_t scratch_length, const SubplotRecord* s,
                     const DrawingOps* ops, void* context, PaintBreak* halt = nullptr);

// The scratch, in doubles, that a record needs whatever the subplot: the
// colour table of a one-plane image, the coordinates of colour cells.
int64_t image_record_scratch_need(const ListRecord& r);
int64_t color_cells_scratch_need(const ListRecord& r);
