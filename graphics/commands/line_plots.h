// The line plots: plot and plot3 (opcodes 1 and 15) through
// plot_line_worker, line and line3 (opcodes 5 and 16) through line_worker.
// Each takes its nin inputs off the stack, appends one record per line to
// the list and grows the subplot's automatic limits; the default style is
// the figure's draw style (the built-in default when null).
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/commands/display_list.h"
#include "graphics/render/subplot_record.h"

int plot_line_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, bool three_d,
                     const ListView& list, const PlotStyle* default_style);
int line_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, bool three_d,
                const ListView& list, const PlotStyle* default_style);
