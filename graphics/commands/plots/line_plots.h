// The line plots: plot and plot3 (opcodes 1 and 15) through
// plot_line_worker, line and line3 (opcodes 5 and 16) through line_worker.
// Each takes its nin inputs off the stack, appends one record per line to
// the list and grows the subplot's automatic limits; the default style is
// the figure's draw style (the built-in default when null).
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// What the plot workers share.
//
// The styles read from a style argument, or none (every line takes the
// base style).
struct PlotStyles {
    const PlotStyle* list = nullptr;
    int32_t count = 0;
    PlotStyle base{};

    const PlotStyle& of(int64_t line) const { return count > 0 ? list[line % count] : base; }
};
// Objects refused, the named id taken, named line options gathered into a
// style structure, any other named argument refused (130). *nin counts the
// inputs left; the base style is the default style (built-in when null).
int take_plot_args(EngineContext* ctx, int* nin, double* id, PlotStyles* styles,
                   const PlotStyle* default_style);
// Reads the style argument on top of the stack; it stays there (its
// scratch holds the styles) until the worker removes its inputs.
int read_top_style(EngineContext* ctx, PlotStyles* styles);
// Writes the header and the zeroed, then packed, style field (payload
// position 0 in every layout with a style) of a record of n payload
// doubles at the write index, and moves the write index past the record
// (the caller has checked the room); returns the payload, whose other
// fields the caller fills.
double* begin_plot_record(const ListView& list, int32_t opcode, double id, double index, int32_t n,
                          const PlotStyle& style, bool short_form);

int plot_line_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, bool three_d,
                     const ListView& list, const PlotStyle* default_style);
int line_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, bool three_d,
                const ListView& list, const PlotStyle* default_style);

// What every plot worker does first: objects among the inputs refused
// (47), the named id read into *id, named line options gathered into a
// style structure, any other named argument refused (130). *nin counts the
// inputs left.
int take_plot_arguments(EngineContext* ctx, int* nin, double* id);
