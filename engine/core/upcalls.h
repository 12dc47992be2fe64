// The only calls that go from the core up to the areas above it. The core
// declares them here and the areas above define them, so the core includes
// none of their headers:
//   run_data_opcode  the generated dispatch of instruction bodies (corefun)
//   compile_function compiling a function on its first call (compiler)
//   display_value    the built-in display of a value (textio)
//   core_concat      concatenation along a dimension (corefun), which the
//                    making of lists and the loops over containers use
// A new entry belongs here only when an instruction of the core cannot do
// without it; everything else reaches the bodies through run_data_opcode.
#pragma once

#include <cstdint>

#include "engine/code/code_operands.h"
#include "engine/engine.h"

// Runs data instruction `opcode` (0-332, and the error instructions 349-354)
// whose operand words start at operands; 0 or the status of the body.
// Instructions without a body answer 1000 (engine/corefun/dispatch.cpp).
int run_data_opcode(EngineContext* ctx, int opcode, const CodeWord* operands);

// Compiles function entry `index` from text (length bytes; null: its source,
// found by load_function_source, with several set) behind the code in use.
// several: the text may hold further definitions after this one; line: the
// line of the text's first line. 206 when the entry is compiled already;
// 122 naming the function when its source is missing; 1 when the source does
// not fit the free descriptor stack; else the compiler's status. A failure
// leaves the entry declared (0). (engine/compiler/funtab_compile.cpp)
int compile_function(EngineContext* ctx, int32_t index, const char* text, int64_t length,
                     bool several, int32_t line);

// Shows the top value on fd through the stream layer and drops it. The
// no-value marker is dropped silently. 47 for values that have no display of
// their own (named-argument markers, references, objects of native classes),
// 501 when the user stops it; on failure the value stays.
// (engine/textio/display.cpp)
int display_value(EngineContext* ctx, int fd);

// Replaces the top `count` values by their concatenation along `dim` (1
// rows, 2 columns, ...; -1: the deepest value gives it).
// (engine/corefun/concat.cpp)
int core_concat(EngineContext* ctx, int count, int dim);
