// The polynomial builtins of the engine's main table. A polynomial is a
// vector of coefficients, highest power first, real or complex.
#pragma once

#include "engine/builtin.h"

int builtin_polyval(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_roots(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_poly(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_polyder(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_polyint(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
