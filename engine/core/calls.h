// Calls by name and through function values: what a name means at a call
// (user functions with class dispatch, builtin records, core functions), and
// the preparation of calls without running them.
//
// Every preparing operation leaves the context's location at the first
// instruction to run and returns 0; the interpreter runs it. A failure after
// the location was touched leaves its kind 0, so that nothing runs. Code
// that runs in a frame of its own without a compiled block (a call stub, a
// code fragment) lies on the data stack as a plain row under the arguments
// and is addressed by a location of kind 3, so that it survives moves of
// the block.
#pragma once

#include "engine/builtin.h"
#include "engine/code/opcodes.h"
#include "engine/core/frames.h"
#include "engine/runtime_face.h"

// The longest function name; longer names name no function (never a
// function whose name is a prefix).
constexpr int kFunctionNameMax = 32;

// ---------------------------------------------------------------------------
// Names (engine/core/calls.cpp).

// What `name` means at a call from library `library` with nargin arguments
// on the stack (first deepest) and nargout outputs (-1: not checked). Each
// kind of function is looked for only when its out pointer is given:
//   user (with out_class): a method of the class of the object arguments
//   (the class of highest precedence; a method of a parent object's class
//   when the class lacks it), else a plain user function; out_class
//   receives the dispatch class (0 none);
//   builtin and number: the first builtin record in registry order that
//   takes the counts (only methods of the class of the first native-class
//   object argument when there is one), with its opcode 360 + k;
//   core: the core function of that name.
// Nothing found: 121 naming the function, or 191 / 192 when a candidate had
// the name but not the counts (raised).
int resolve_function(int32_t* out_class, EngineContext* ctx, const char* name, int32_t library,
                     int nargin, int nargout, int32_t* user, const BuiltinRecord** builtin,
                     int32_t* number, const CoreFunctionRecord** core);

// Prepares the call of `name` with nargin arguments on the stack: enters a
// user function (compiled first when needed), or writes a call stub for a
// builtin record or core function. nargout -1: a statement. user_only: 122
// unless a user function; builtins_only: user functions are not looked for.
// save_location: the call returns to the current location.
int call_by_name(EngineContext* ctx, const char* name, int32_t library, int nargin, int nargout,
                 bool user_only, bool builtins_only, bool save_location);

// call_by_name of a user function, save_location set, by the symbol of its
// name: kNotTaken, nothing changed, unless no argument is an object and a
// plain function has the name; then the status of entering it.
constexpr int kNotTaken = -1;
int call_user_symbol(EngineContext* ctx, int32_t sym, int32_t library, int nargin, int nargout);

// True when class a (SymbolId) takes precedence over class b according to
// the class-precedence entries of the function table, in table order.
bool class_precedence(EngineContext* ctx, int32_t a, int32_t b);

// The inputs and outputs a function declares: a user function (of class
// cls when given, else "name" or "Class::name"), compiled when needed; else
// the first builtin record of that name; else the core function. A count
// without a limit is 32767. 122 naming it when nothing has the name.
int get_function_signature(EngineContext* ctx, const char* name, const char* cls, int32_t library,
                           bool use_list, int* inputs, int* outputs, bool* varargin,
                           bool* namedargin, bool* varargout);

// Runs count code words (retexpr is added) in a new frame with extra_slots
// locals, taking the nargin arguments on the stack and leaving nargout
// values; the call returns to the current location.
int enter_code_fragment(int extra_slots, int nargout, EngineContext* ctx, const CodeWord* code,
                        int32_t count, int nargin, int32_t library);

// The compiled block of function-table entry `index`; null when the entry
// is no compiled function.
const FunctionBlockHeader* compiled_function_block(EngineContext* ctx, int32_t index);
// The compiled block of function-table entry `index`, compiling it first
// when it has no code yet; the compiler's status, or 121 naming it when it
// still has none.
int user_function_block(EngineContext* ctx, int32_t index, const FunctionBlockHeader** block);
// The compiled block of the user function `name` of any library and its
// table index, compiled when needed; 121 when no function has that name.
int find_compiled_function(EngineContext* ctx, const char* name, const FunctionBlockHeader** block,
                           int32_t* index);

// ---------------------------------------------------------------------------
// Function values (engine/core/function_values.cpp).

// The name (into 33 bytes, terminated) and calling library of the function
// reference at `position`; 211 when it holds no name, 207 when its name is
// longer than any function's.
int function_ref_target(EngineContext* ctx, int position, char* name, int32_t* library);

// The kind-8 value at `position` (a value naming a function) is replaced in
// place by the values it carries; the name (33 bytes) and symbol of the
// function it names are given, and *values (may be null) the number of
// values now in its place. 12 when it carries no name.
int value_function_name(int position, EngineContext* ctx, char* name, int32_t* sym, int* values);

// Every value sequence among the top n values is replaced in place by its
// elements; *count receives the number of values they become.
int expand_free_lists(EngineContext* ctx, int n, int* count);

// Calls the function value at the bottom of the top n values with the n - 1
// above it as its arguments, as feval does; 125 when n < 1.
int call_function_argument(EngineContext* ctx, int n, int32_t call_param, int nargout);
