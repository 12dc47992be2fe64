// The face of the engine for builtin classes whose values are kept as
// parts, double arrays inside an object of a native class (the quaternions
// of numlib/quaternion): the core functions, indexed assignments and dumps
// they apply part by part. No other area outside the engine includes it
// (scripts/include-rules.txt); the engine's own headers include it where
// they define what it declares.
#pragma once

#include <cstdint>

#include "engine/builtin.h"

// Core functions run by builtins on values of their own (a class that keeps
// double arrays inside applies them part by part): the row of the
// core-function table named `name`, -1 when none; the row's body run on the
// nargin values on top, which its result replaces, and its status (its
// arguments stay on a failure). (engine/corefun/dispatch.cpp)
int core_function_row(const char* name);
int run_core_function(EngineContext* ctx, int row, int nargin);

// The indexed assignment of a value kept as parts: with a_1, v_1, ...,
// a_parts, v_parts and the subs struct s on top, and `below` values under
// them, enters a code fragment that the interpreter runs next: it assigns
// subsasgn(a_k, s, v_k) for each part and calls builtin number `join` on the
// parts, whose result (none for nargout 0) then replaces all these values
// when the call that asks returns. A refusal for room (1, 3) changes
// nothing. (engine/core/indexing/subsasgn.cpp)
int enter_parts_assignment(EngineContext* ctx, int parts, int32_t join, int below, int nargout);

// The object a "+dump" hook is writing (the hook's class): the dump reads
// values in place and hands the hook the free rest of its text buffer, so
// the object stays where it is; 46 outside such a hook or for another class.
// (engine/corefun/dump_value.cpp)
int dump_get_own_object(EngineContext* ctx, int64_t* bytes, void** data);
// Appends a 1-by-n real row (0-by-0 when n is 0) as source text that reads
// back bit for bit, at buffer[*at] below capacity units; 3 when it does not
// fit. (engine/corefun/dump_array.cpp)
int dump_real_row_text(EngineContext* ctx, const double* v, int64_t n, uint16_t* buffer,
                       int32_t capacity, int32_t* at);
