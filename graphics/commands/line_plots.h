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

// What every plot worker does first: objects among the inputs refused
// (47), the named id read into *id, named line options gathered into a
// style structure, any other named argument refused (130). *nin counts the
// inputs left.
int take_plot_arguments(EngineContext* ctx, int* nin, double* id);
// Writes a record's header and its style, packed into zeroed slots, at the
// write index and moves the index past the n payload doubles; returns the
// first payload double after the style. The caller has checked the room.
double* begin_plot_record(const ListView& list, int32_t opcode, double id, double index, int32_t n,
                          const PlotStyle& style, bool short_form);
