// The stopwatch builtins and the stub of builtins this platform does not
// offer; the host table of the system (system/host_library.cpp) holds them.
#pragma once

#include "engine/engine.h"

// tic / toc through the context's clock callback; 12 without one.
int builtin_tic(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_toc(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// 1000 ("Not supported") for builtins this platform does not offer.
int not_supported_stub(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
