// Builtins of the gamma, beta and error functions, element by element on
// double arrays, real results (imaginary parts are ignored). They compute in
// the buffer of an argument of the full size and leave it as the result.
#pragma once

#include "engine/builtin.h"

// gamma (1), gammaln (2), factorial (3).
int builtin_gamma(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// gammainc(x, a) = P(a, x).
int builtin_gammainc(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// beta (1), betaln (2).
int builtin_beta(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// betainc(x, a, b); the selector holds the kernel (BetaKernel).
int builtin_betainc(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
using BetaKernel = bool (*)(double x, double a, double b, double* result);
uintptr_t betainc_selector();
// erf (1), erfc (2), erfcx (3), erfinv (11), erfcinv (12).
int builtin_erf(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
