// Function values as data: moving values between outputs (deal), making
// function references from names, reading them back as text, testing for
// them, calling the one an index applies to, and `apply`, which calls a
// function with its arguments taken from a list.
//
// A function reference is a typed block of kind 4: {i16 name length; i16
// calling library; the name; 0}, byte-exact since it is saved with the
// variables. Names are kept as UTF-8 and never longer than a function's.
#pragma once

#include "engine/engine.h"

// Core-function bodies.
int core_deal(EngineContext* ctx, int nargin, int nargout); // 125
// str2fun (329, the current frame's library) and "str2funincontext" (330,
// the library compiled with the instruction); 46 for a value that is no
// text, 212 for a name longer than a function's. An empty name is taken: it
// fails only when called.
int core_str2fun(EngineContext* ctx, int32_t context);
// 331: the name of a reference or the source of an inline function (46
// when it keeps none), decoded from UTF-8; 47 for other values.
int core_fun2str(EngineContext* ctx);
int core_isfun(EngineContext* ctx); // 332

// apply(fun, args [, nargout] [, named]): one call of fun with the elements
// of the list or cell args, then the fields of the struct named as named
// arguments; the results as a list in output order. A resumable builtin:
// called again with ~results when the call returns.
int builtin_apply(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
