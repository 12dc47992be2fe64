// Function values made from source text, and the test whether a name is
// known: the core functions inline (328) and exist (299), which work on
// text and on the compiler's tables.
//
// An inline-function value is a typed block of kind 3 whose payload is, in
// order and byte-exact (it is stored in variables and saved images): i16 L,
// L code words (a function block: header, input slots, names, code), i16 T,
// T bytes of the source text, zero bytes up to a multiple of 8 of the whole
// so far, and, when values were captured, one ValueRecord holding them (a
// single value or a list), which a call passes before its arguments.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/runtime_face.h"

// inline(text, names..., captured, passthrough): arguments deepest first, the
// source text, then optional parameter names, then optionally one value that
// is no character array (the captured values: a struct of them, or with a
// text that begins with "function" or "define" any value to bind), then
// optionally a logical (the pass-through flag of an anonymous function).
// Replaces its arguments by the inline-function value. library: the calling
// library (the current frame's call parameter). Statuses: 47 the text is no
// character array, or the captured values no struct; 108 a text of nothing
// but blanks and comments, or a parameter name that is no name; 124 more
// than a value to bind after a definition; 1, 3 no room; 151 a pass-through
// body that does not compile (the error cleared); a compilation's status.
int core_inline(EngineContext* ctx, int32_t library, int nargin);

// exist(name, kind): true when the name is a local variable of the nearest
// frame with locals ('v'), a compiled user function visible from library
// ('f'), or a builtin record or core function ('b'); the first character of
// the kind chooses one, otherwise all three are tried. Replaces its
// arguments by a logical scalar; 46 when an argument is no character array.
int core_exist(int nargin, EngineContext* ctx, int32_t library);

// True when name (terminated, len bytes) is a builtin record that is no
// marker, hook or feature record, or a core function.
bool name_is_builtin(EngineContext* ctx, const char* name, int len);
// The index of the local called `name` in the nearest frame that has
// locals; -1 when none.
int32_t local_index_by_name(EngineContext* ctx, const char* name);
