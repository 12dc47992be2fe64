// Builtins of the engine's main table: calendar dates with a time of day to
// Julian dates and back (proleptic Gregorian calendar).
#pragma once

#include "engine/builtin.h"

int builtin_cal2julian(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_julian2cal(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
