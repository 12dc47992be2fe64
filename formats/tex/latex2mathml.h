// The latex2mathml builtin: TeX text to MathML text, run in the free data
// stack.
#pragma once

#include <cstdint>

struct EngineContext;

int builtin_latex2mathml(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
