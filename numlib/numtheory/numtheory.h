// Builtins of the engine's main table: integer functions (nchoosek, factor,
// isprime, gcd, lcm), the dilogarithm and the elliptic functions.
#pragma once

#include "engine/builtin.h"

int builtin_nchoosek(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_factor(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_isprime(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// 'd' gcd, 'm' lcm.
int builtin_gcd_lcm(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_diln(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_ellipke(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// 'f' ellipf, 'e' ellipe.
int builtin_ellip_incomplete(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// 'a' ellipam, 'j' ellipj.
int builtin_ellip_jacobi(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
