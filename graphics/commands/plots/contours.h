// Contour lines: contour (opcode 1) and contour3 (opcode 15, each point at
// the height of its level) trace the level lines of a matrix z sampled on
// a regular grid, rows along y and columns along x, and append one record
// per line. A style with the fill flag closes the lines along the grid's
// border into polygons around the regions above each level; in 2-D they
// are then reordered from the largest to the smallest, after a background
// rectangle in the colour of the highest level below the whole border, and
// a polygon round a pit takes the colour of the level below its own (the
// background colour below the lowest level).
#pragma once

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// contour(z), contour(z, extent), contour(z, extent, levels) and
// contour(z, extent, levels, style) with its nin inputs on the stack; the
// default style is the figure's draw style (the built-in default when
// null), the background the plot's fill colour. A line, the background or the reordering without
// room in the list gives 10001 (the runtime grows the block and draws again), marks or the
// reordering's index without room on the data stack 3.
int contour_lines(EngineContext* ctx, int nin, SubplotRecord* subplot, bool three_d,
                  const ListView& list, const PlotStyle* default_style, ColorWord background);
