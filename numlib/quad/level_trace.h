// The trace line of a level of quad and integral that did not converge.
#pragma once

#include "engine/builtin.h"
#include "numlib/quad/simpson.h"

// "Phase k: n points, y=S" on the error stream, n = 2^(k-1) + 1; a
// non-zero imaginary part follows with its sign and the number format's
// imaginary unit.
void trace_level(EngineContext* ctx, int k, Cx sk);
