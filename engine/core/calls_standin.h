// Calls by name and through function values, in the least form the
// interpreter needs until name resolution exists: a user function is found
// by its name symbol in the function table and compiled on its first call, a
// builtin record by its name; no classes, no core functions by name.
//
// Every call is only prepared: it leaves the context's location at the
// first instruction to run and returns 0; the interpreter runs it. A failure
// after the location was touched leaves its kind 0.
#pragma once

#include "engine/compiler/code_operands.h"
#include "engine/core/frames.h"
#include "engine/engine.h"

// Enters the user function `name` or, unless user_only, writes a call stub
// for the builtin record of that name, with nargin arguments on the stack.
// nargout -1: a statement. save_location: return to the current location.
int call_by_name(EngineContext* ctx, const char* name, int32_t library, int nargin, int nargout,
                 bool user_only, bool builtins_only, bool save_location);
// Runs count code words (ending in retexpr once copied) in a new frame with
// extra_slots locals, taking nargin arguments and leaving nargout values.
int enter_code_fragment(int extra_slots, int nargout, EngineContext* ctx, const CodeWord* code,
                        int32_t count, int nargin, int32_t library);
// Calls the function value that lies under count - 1 arguments: an inline
// function is entered, a function reference called by its name.
int feval_value(int count, EngineContext* ctx, bool name_only, int32_t library, int nargout,
                bool save_location);
// The compiled block of function-table entry `index`; null when the entry is
// no compiled function.
const FunctionBlockHeader* compiled_function_block(EngineContext* ctx, int32_t index);
// The compiled block of the user function `name` and its table index,
// compiling it when it has no code yet; 121 when no function has that name,
// else the compilation's status.
int find_compiled_function(EngineContext* ctx, const char* name, const FunctionBlockHeader** block,
                           int32_t* index);
// The name (into 33 bytes, terminated) and the calling library of the
// function reference at `position`; 211 when it holds no name.
int function_ref_target(EngineContext* ctx, int position, char* name, int32_t* library);
// The inputs and outputs a function declares: a user function (of class cls
// when given, else "name" or "Class::name"; compiled when needed), else the
// first builtin record of that name, else the core function; 122 naming it
// when none. A count without a limit is 32767.
int get_function_signature(EngineContext* ctx, const char* name, const char* cls, int32_t library,
                           bool use_list, int* inputs, int* outputs, bool* varargin,
                           bool* namedargin, bool* varargout);
