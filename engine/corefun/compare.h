// Element-wise predicates, casts and comparisons: absolute value, phase and
// sign; class and shape tests; cast, typecast, char and swapbytes; the
// comparison and logical operators; floating-point and character-class
// tests; ASCII case conversion; and the equality tests same and isequal.
//
// Every body takes the context and, where its opcode needs them, a selector
// or the argument count; its inputs are the top values (the first argument
// deepest) and on success its result replaces them. Bodies that take only
// double arrays answer 47 for other classes, so that the interpreter converts
// integer, char and logical operands to double and runs them again; 46 is
// raised as it is.
#pragma once

#include "engine/engine.h"

// ---------------------------------------------------------------------------
// Element functions and class tests (predicates.cpp).

int core_uplus(EngineContext* ctx); // 127: char to uint16, logical to uint8
int core_abs(EngineContext* ctx);   // 133
int core_angle(EngineContext* ctx); // 134
int core_sign(EngineContext* ctx);  // 135

// 215, 294, 228-231: the argument is replaced by a 1-by-1 logical.
int core_ischar(EngineContext* ctx);
int core_islogical(EngineContext* ctx);
int core_isnumeric(EngineContext* ctx);
int core_isfloat(EngineContext* ctx);
int core_isinteger(EngineContext* ctx);
int core_isscalar(EngineContext* ctx);
// 232-235: 'v' isvector, 'c' iscolumn, 'r' isrow, 'm' ismatrix.
int core_is_shape(EngineContext* ctx, int selector);

int core_not(EngineContext* ctx);       // 284
int core_swapbytes(EngineContext* ctx); // 236
// 296-298: 'f' isfinite, 'i' isinf, 'n' isnan (double arrays).
int core_float_predicate(EngineContext* ctx, int selector);
// 239, 241, 242: 'l' isletter, 'd' isdigit, 's' isspace (char arrays, ASCII).
int core_char_class(EngineContext* ctx, int selector);
// 243, 244: 'u' upper, 'l' lower (char arrays, ASCII letters only).
int core_case_convert(EngineContext* ctx, int selector);

// ---------------------------------------------------------------------------
// Class conversions (casts.cpp).

// 237 cast (selector 0) and 238 typecast (1): x and a class name.
int core_cast(EngineContext* ctx, int selector);
// 217 char (n = nargin) and 216 setstr (n = 1).
int core_char(EngineContext* ctx, int n);

// ---------------------------------------------------------------------------
// Comparisons and equality (compare.cpp).

// 272, 273, 277-280: '=' eq, '~' ne, '<' lt, '>' gt, 'L' le, 'G' ge. The
// operands are brought to their common class; a one-element operand applies
// to every element of the other, other shapes must agree (20).
int core_compare(EngineContext* ctx, int selector);
// 281-283: '&' and, '|' or, '^' xor.
int core_logical_op(EngineContext* ctx, int selector);
// 274 same (selector 0) and 275 unsame (1): identical class, shape and bits.
int core_same(EngineContext* ctx, int selector);
// 276: the n values on top are equal in value (classes and field order aside).
int core_isequal(EngineContext* ctx, int n);
