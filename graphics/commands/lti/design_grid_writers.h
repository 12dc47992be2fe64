// The grids of control design: zgrid, sgrid, hgrid and ngrid append a grid
// record (opcodes 49-52: the short style) or one grid-line record per
// value given (53-56: the short style and the value), which the renderer
// draws under the subplot's grid level. The records are never picked.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// What one grid builtin writes: its grid record, and the opcodes of the
// values of its first and second argument (-1 when it takes no values).
struct GridOpcodes {
    int32_t grid;
    int32_t first;
    int32_t second;
};
inline constexpr GridOpcodes kZgridOpcodes{kOpZgrid, kOpZgridLines2, kOpZgridLines};
inline constexpr GridOpcodes kSgridOpcodes{kOpSgrid, kOpSgridLines2, kOpSgridLines};
inline constexpr GridOpcodes kHgridOpcodes{kOpHgrid, -1, -1};
inline constexpr GridOpcodes kNgridOpcodes{kOpNgrid, -1, -1};

// Takes the nin inputs off the stack: a trailing style (string, structure
// or named line options) over the default style (the built-in light grey
// when null), then up to two plain double arrays of values. Without values
// the grid record, else the second argument's records before the first's,
// each in storage order. The subplot's limits get a sensible view when it
// has none yet, every grid level becomes applicable, and the grid level
// 0x20000 is chosen unless the application chose one. Every check and the
// room of all records come before the first write: a failure changes
// nothing.
int grid_plot_worker(EngineContext* ctx, const GridOpcodes& opcodes, int nin,
                     SubplotRecord* subplot, const ListView& list, const PlotStyle* default_style);
