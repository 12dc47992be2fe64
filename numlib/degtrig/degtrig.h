// Builtins of the engine's main table: trigonometry in degrees, hypot, the
// coordinate conversions and nthroot.
#pragma once

#include "engine/builtin.h"

// 's' sind, 'c' cosd, 't' tand; upper case takes the reciprocal of the
// result (cscd, secd, cotd).
int builtin_degree_forward(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// 's' asind, 'c' acosd, 't' atand; upper case takes the reciprocal of the
// argument first (acscd, asecd, acotd).
int builtin_degree_inverse(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_atan2d(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_hypot(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// 'p' cart2pol, 'P' pol2cart, 's' cart2sph, 'S' sph2cart.
int builtin_coordinates(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_nthroot(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
