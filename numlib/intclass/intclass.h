// The integer-class builtins of the engine's main table.
#pragma once

#include "engine/builtin.h"

// intmax ('a') and intmin ('i') of a class named by text.
int builtin_intlimit(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_map2int(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_inthist(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

namespace intclass {

// "int8" to "int64", with an optional leading 'u': the element size and
// whether the class is unsigned, or 109.
int parse_int_class_name(const char* text, int32_t length, int* elem_size, bool* is_unsigned);

// The class named by the text argument at a position: 47 for another
// value, 109 for a name of no class.
int arg_int_class(EngineContext* ctx, int position, int* elem_size, bool* is_unsigned);

} // namespace intclass
