// The figure layout builtins: subplot, clf and redraw lay a figure out from
// a figure script or code that made the figure; subplots, subplotsize,
// subplotpos, subplotspring and subplotparam read and change the layout of
// the instance whose code runs (a data block's layout values go to them).
// Each finds its instance through the BuiltinEnvironment of its selector.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "runtime/block/instance_record.h"

// The instance of the running code, a figure made first when code outside
// any instance runs with no current figure: 400 when there is none.
int ensured_record(uintptr_t selector, InstanceBlockHeader** block, InstanceRecord** record);
// The real matrix on top: 21 unless it has `columns` columns and a row per
// subplot of the grid; *rows 0 for an empty one.
int read_subplot_rows(EngineContext* ctx, const InstanceRecord* r, int columns, int32_t* rows,
                      const double** values);

// subplot(mnp), subplot('mnp') or subplot(m, n, p): subplot p of an m x n
// grid (1..4 each) becomes the one the next builtins write to; a new grid
// drops the records written so far.
int builtin_subplot(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// One subplot and an empty list.
int builtin_clf(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// Asks for the instance to be drawn again.
int builtin_redraw(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The figure entries the grid shows as text: names separated by tabs, rows
// by line feeds.
int builtin_subplots(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The figure window's client size [w h] from the host's window operation
// 's' ([] without one); an input [w h] asks the host for that size ('S').
int builtin_vkwindowsize(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The layout's size: [w h] in characters or w, h in drawing units.
int builtin_subplotsize(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The subplots' rectangles of the free layout, one row x0 x1 y0 y1 each, in
// characters from the figure's corner.
int builtin_subplotpos(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The subplots' springs, one row of two groups of three weights each.
int builtin_subplotspring(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The subplots' `_param` values as a list.
int builtin_subplotparam(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
