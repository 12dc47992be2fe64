// Builtins of the probability distributions, chosen by name: pdf, cdf and
// icdf (one handler, selectors 'p', 'c', 'i') and random draws.
#pragma once

#include "engine/builtin.h"

int builtin_distribution(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_random(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
