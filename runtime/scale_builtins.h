// The builtins of the subplots' interactive properties: subplotprops and
// subplotsync read and set those of every subplot of the running instance
// at once (a data block's layout values go to them), scalesync groups
// subplots whose scales move together, scaleoverview sets the current
// subplot's overview rectangle. Each finds its instance through the
// BuiltinEnvironment of its selector.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// subplotprops: [P, C] = the properties, limits and overview of every
// subplot (5 or 9 columns) and the camera rows of the 3-D ones (17
// columns); subplotprops(P [, C]) sets them, row by row (a failure leaves
// the rows before it applied).
int builtin_subplotprops(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// subplotsync: [code group] per subplot (0 none, 1 x, 2 y, 3 both), or the
// empty array when none is synchronised; subplotsync(S) sets them.
int builtin_subplotsync(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// scalesync(indices [, 'x'|'y'|'xy']): the 1-based subplots form a new
// group; 29 (nothing changed) for an index outside the grid.
int builtin_scalesync(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// scaleoverview([x0 x1 y0 y1]) or ([a b], 'x'|'y'): the current 2-D
// subplot's overview rectangle.
int builtin_scaleoverview(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
