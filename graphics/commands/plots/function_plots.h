// fplot: a function of one variable written in the language, sampled
// adaptively and written as one line record (opcode 1) like plot. The
// worker never runs the interpreter: it posts each call of f and is called
// again with nin = ~results when f has returned, its sampling state on the
// stack and the samples in the list's free tail, counted from the list's
// base so that a move of the heap while f runs loses nothing.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// Where the open list lies: the instance whose list it is and the list's
// first slot in the graphics heap. With the write index it tells whether f
// wrote records or opened a figure between two calls.
struct ListPlace {
    int32_t instance;
    int32_t base;
};

// fplot(f, range, style, id, a1, a2, ...) and the named id. The default
// style is the figure's draw style (the built-in default when null).
int fplot_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                 ListPlace place, const PlotStyle* default_style);
