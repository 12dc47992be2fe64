// Bit functions: builtins of the engine's library on the bits of integer
// arrays and of double arrays holding integers.
//
// Integer classes work in their own width w (8 to 64 bits) and keep their
// class; character and logical arrays count as uint16 and uint8. A double is
// truncated to int64 (NaN and values outside its range give the most
// negative int64), of which the low 32 bits are used (w = 32), and comes
// back as an unsigned 32-bit value; the Gray-code pair uses all 64 bits.
// Shifts by w bits or more and masks of w bits or more are defined: they
// empty the value (all sign bits for a right shift of a negative signed
// value) or keep all w bits.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// bitand, bitor, bitxor (selector '&', '|', '^'): the operation on the
// common class of a and b, with scalar expansion.
int builtin_bitop(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// bitget(a, n) and bitset(a, n [, v]): bit n (1 to w, else 29) of a, or a
// with it set (cleared when v is false).
int builtin_bitget(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_bitset(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// bitcmp(a [, n]): all w bits of an integer a complemented, or the low n
// bits of a complemented and the higher ones cleared.
int builtin_bitcmp(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// bitshift(a, k [, n]): a shifted left by k (right by -k, arithmetic for
// the signed classes), then masked to its low n bits.
int builtin_bitshift(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// bitall, bitany (selector '&', '|'): AND or OR of the elements of a along
// a dimension (the first whose extent exceeds 1 without one).
int builtin_bitreduce(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// graycode (selector 'g') and igraycode ('i').
int builtin_graycode(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// The inverses of the Gray code x ^ (x >> 1) on 32 and 64 bits.
uint32_t gray_decode32(uint32_t x);
uint64_t gray_decode64(uint64_t x);
