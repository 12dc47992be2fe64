// Builtins of the engine's main table: interpolation along the first
// dimension (interp1), on n-dimensional grids (interpn), and the removal of
// 2*pi jumps from phase data (unwrap).
#pragma once

#include "engine/builtin.h"

int builtin_interp1(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_interpn(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_unwrap(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
