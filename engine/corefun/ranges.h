// Ranges first:step:last and the small matrix functions isempty, magic,
// cross and dot.
//
// Every range counts and steps with engine/core/range_count.h, which the
// range loops of the interpreter use too, so a loop runs over exactly the
// elements that colon gives.
#pragma once

#include <cstdint>

#include "engine/core/range_count.h"
#include "engine/engine.h"

// ---------------------------------------------------------------------------
// Core-function bodies.

// Opcode 33 and the double and single paths of colon: the 1-by-count row of
// first:step:last (single with the flag), [] when empty; 110 above 2^31 - 1
// elements.
int core_range(EngineContext* ctx, bool single, double first, double last, double step);
// Complex bounds, each given as {real, imaginary}: the points first + k * step
// whose remaining distance projects onto the step without turning negative;
// equal bounds give first itself. 110 above 2^30 - 1 elements.
int core_range_complex(EngineContext* ctx, bool single, const double first[2], const double last[2],
                       const double step[2]);
int core_colon(EngineContext* ctx, int nargin); // 92
int core_isempty(EngineContext* ctx);           // 293
int core_magic(EngineContext* ctx);             // 91
int core_cross(EngineContext* ctx, int nargin); // 289
int core_dot(EngineContext* ctx, int nargin);   // 290
