// Plots whose records are not plain curves of a matrix: polar (a line per
// row of polar coordinates, opcode 1), circle (opcode 6), activeregion (an
// invisible area the hit test reports, opcode 14) and quiver (a shaft and
// a head per arrow, two opcode-1 records). Each takes its nin inputs off
// the stack and writes nothing when it fails; all but activeregion grow the
// subplot's automatic limits, and all but activeregion start from the
// default style (the figure's draw style, the built-in default when null).
#pragma once

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// The equal-aspect bit of the subplot's scale flags, which polar sets.
constexpr uint32_t kScaleEqualAspect = 0x40;

int polar_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                 const PlotStyle* default_style);
int circle_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                  const PlotStyle* default_style);
int activeregion_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);
// A field of R x C vectors: row i at the y of row i, column j at the x of
// column j. With a single row or column the missing spacing is the other
// direction's, and a single vector takes spacing 1.
int quiver_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                  const PlotStyle* default_style);
