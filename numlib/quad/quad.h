// Quadrature builtins of the engine's main table: quad and integral,
// resumable builtins that integrate a function written in the language by
// successive halving of the trapezoidal rule with one Richardson step per
// level (Simpson's rule).
#pragma once

#include "engine/builtin.h"

// quad(fun, a, b[, tol[, trace[, p...]]]): a real integral.
int builtin_quad(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// integral(fun, a, b[, options]): along the segment between real or
// complex limits.
int builtin_integral(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
