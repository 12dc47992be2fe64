// The builtins of linear time-invariant models in the engine's main table:
// conversions between transfer functions, state space and zeros, poles and
// gain, and between continuous and discrete time.
#pragma once

#include "engine/builtin.h"

int builtin_ss2tf(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_tf2ss(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_zp2ss(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// c2dm (selector 'c') and d2cm ('d').
int builtin_c2dm(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// margin (selector 'c') and dmargin ('d').
int margin_common(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// care (selector 'c') and dare ('d').
int builtin_riccati(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_lyap(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_dlyap(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
