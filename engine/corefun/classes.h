// Classes and objects: the class name of any value, the objects of classes
// written in the language (containers whose kind word is the class name's
// symbol, with their parents embedded as fields named after the parent's
// class), and the precedence entries between classes that method dispatch
// reads.
//
// Bodies follow the core-function convention: arguments on top of the
// stacks, the first deepest, replaced by the results on success; a body that
// fails leaves its arguments as it found them (only symbols it interned
// remain).
#pragma once

#include <cstdint>

#include "engine/engine.h"

// The class name of the value at a position: a pointer to its text (static,
// in the symbol store, or in buffer) and its length; false when the value
// has none (a value sequence, a no-value marker, a reference).
bool class_name(EngineContext* ctx, int position, char buffer[33], const char** name, int* length);

// The class of a numeric array by its element code; null for other codes.
const char* element_class(uint32_t code);

int core_class(EngineContext* ctx, int nargin);                    // 317
int core_isobject(EngineContext* ctx);                             // 318
int core_isa(EngineContext* ctx);                                  // 319
int core_methods(EngineContext* ctx, int nargout);                 // 320
int core_superclasses(EngineContext* ctx);                         // 321
int core_precedence(EngineContext* ctx, int superior, int nargin); // 322 (0), 323 (1)
int core_isnull(EngineContext* ctx);                               // 324
