// The frame every graphics builtin runs in: the current figure and its
// creation, the builtin figure, and the handler patterns that find the
// instance, its current subplot and the open display list before a worker
// appends to it. A builtin row of the graphics table names its pattern and
// its worker; the worker sees only what the pattern hands it.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "graphics/model/display_list.h"
#include "runtime/block/instance_record.h"

// Creates a figure, makes it current and opens its empty list for the code
// that runs (its environment becomes the figure's): 10043 when the host
// neither creates windows nor shows one instance at a time, 10044 when the
// host refuses the window (no instance is left behind), or the status of
// the instance's creation.
int ensure_current_figure(InstanceBlockHeader* block);

// figure() creates a figure (a displayed statement shows its id);
// figure(n) makes figure n current and reopens its list for appending.
int builtin_figure(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// What a pattern hands a worker: the instance, its current subplot and the
// list at the cursor. The subplot is null (and the list has no data) only
// for a response builtin asked for outputs outside any figure.
struct GraphicsTarget {
    InstanceBlockHeader* block;
    InstanceRecord* record;
    SubplotRecord* subplot;
    ListView list;
};
using GraphicsWorker = int (*)(EngineContext* ctx, int nargin, int nargout,
                               const GraphicsTarget& target);

// The patterns. P (plot): outside any instance with no current figure one
// is created; 400 unless the running instance's list is open and a subplot
// is current; DISPLAY_CHANGED on success. S (setting): as P, flagged only
// when it was given an input. R (response): with outputs it needs no
// subplot (and creates no figure), and is flagged only without outputs.
// C (camera): no figure is created and no list needed, only a current
// subplot; flagged when given an input.
enum class GraphicsPattern { plot, setting, response, camera };
int run_graphics_pattern(EngineContext* ctx, int nargin, int nargout, uintptr_t selector,
                         GraphicsPattern pattern, GraphicsWorker worker);

// One handler per pattern and worker, for the rows of a table.
template <GraphicsWorker W>
int pattern_p(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    return run_graphics_pattern(ctx, nargin, nargout, selector, GraphicsPattern::plot, W);
}
template <GraphicsWorker W>
int pattern_s(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    return run_graphics_pattern(ctx, nargin, nargout, selector, GraphicsPattern::setting, W);
}
template <GraphicsWorker W>
int pattern_r(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    return run_graphics_pattern(ctx, nargin, nargout, selector, GraphicsPattern::response, W);
}
template <GraphicsWorker W>
int pattern_c(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    return run_graphics_pattern(ctx, nargin, nargout, selector, GraphicsPattern::camera, W);
}
