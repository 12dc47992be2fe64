// Rounding and the elementary functions: exponentials and logarithms, square
// roots, the trigonometric and hyperbolic families with their reciprocals
// and inverses, sinc, atan2 and roundn. The one-argument bodies take only
// double arrays (47 for anything else, so that the interpreter retries on
// doubles) and compute in place; a real argument whose result is complex
// somewhere turns the whole result complex. An unknown selector is 12.
#pragma once

#include "engine/engine.h"

// 't' fix, 'f' floor, 'c' ceil, 'r' round (halves up: round(-2.5) is -2).
int core_round(EngineContext* ctx, int selector);
// roundn(x, n): x rounded to a multiple of 10^n, halves up.
int core_roundn(EngineContext* ctx);
// 'e' exp, 'E' expm1, 'l' log, '1' log10, 'L' log1p, '2' log2, 's' sqrt.
int core_elementary(EngineContext* ctx, int selector);
// reallog ('l') and realsqrt ('s'): the imaginary part dropped first, the
// result never complex.
int core_real_elementary(EngineContext* ctx, int selector);
// 's', 'c', 't' sin, cos, tan; 'S', 'C', 'T' their inverses; 'n' sinc. With
// the reciprocal flag a lower-case selector takes the reciprocal of the
// result (sec, csc, cot), an upper-case one of the argument (asec, acsc,
// acot).
int core_trig(EngineContext* ctx, int selector, bool reciprocal);
// The same for sinh, cosh, tanh and their inverses.
int core_hyperbolic(EngineContext* ctx, int selector, bool reciprocal);
// atan2(y, x) element by element, a scalar applying to every element.
int core_atan2(EngineContext* ctx);
