// movezero: moves a zero of a real polynomial (a transfer function's
// numerator while the user drags the zero), keeping the polynomial real.
#pragma once

#include <cstdint>

#include "engine/engine.h"

int builtin_movezero(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
