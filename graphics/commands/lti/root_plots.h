// Roots of polynomials in the complex plane: plotroots marks the roots of
// each row of a matrix (a polynomial record, opcode 45 or 46, then its
// roots as a marker line, opcode 1), and erlocus stores a polynomial with
// uncertain coefficients (opcode 48) whose shading the renderer computes
// at each paint. Both check the room of everything they write, the root
// finder's copy and scratch included, before the first write.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// plotroots(p[, style[, id]]); the style starts from the default style
// (the built-in one when null) without a line, with the marker "x".
int plotroots_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                     const PlotStyle* default_style);

// The polynomial record of degree d (im null: real) and the roots record
// after it, at the write index; the limits grow with the roots. 10001 when
// the records and the root finder's scratch do not fit (nothing written),
// 9 when the root finder fails (nothing kept).
int plotroots_plot(const ListView& list, const double* re, const double* im, int32_t d,
                   const PlotStyle& style, SubplotRecord* subplot, double id, int32_t index);

// The doubles plotroots_plot needs at the write index for degree d.
int64_t plotroots_room(int32_t d, bool complex);

// erlocus(p, P[, levels, colours]).
int erlocus_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);

// A colour component in [0, 1] as a byte: scaled by 255, truncated,
// clamped to 0..255; NaN gives 0.
uint8_t erlocus_colour_byte(double c);
