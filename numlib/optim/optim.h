// Optimisers and zero finding of the engine's main table: optimset, and the
// resumable builtins fminbnd, fminsearch, fsolve, lsqcurvefit, lsqnonlin,
// fmincon and fzero, which call a function written in the language once per
// posted call.
#pragma once

#include "engine/builtin.h"

// optimset: an options struct over OptimOptions.
int builtin_optimset(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// fminbnd(fun, x[, options[, p...]]): Brent's minimiser on an interval or
// from a start point.
int builtin_fminbnd(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The Nelder-Mead optimisers, by selector: fminsearch 'm', fsolve 's',
// lsqnonlin 'l', lsqcurvefit 'c', fmincon 'o'.
int builtin_simplex(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// fzero(fun, x[, options[, p...]]): Brent's root finder.
int builtin_fzero(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
