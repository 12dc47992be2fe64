// The MathML writer builtins: mathml(x, maxsize, wrap, Format=, NPrec=) and
// mathmlpoly(coefficients, variable, powers, wrap, Format=, NPrec=).
#pragma once

#include "engine/engine.h"

int builtin_mathml(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_mathmlpoly(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
