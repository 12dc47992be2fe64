// Until the value getters exist: the two the interpreter calls, under their
// final names and signatures. Replaced by engine/core/numeric.h and
// engine/core/strings.h, which this file and values_standin.cpp give way to.
#pragma once

#include "engine/engine.h"

// Not empty and every element nonzero (plain double matrices and logical
// arrays here); 45 for other values.
int arg_get_truth(EngineContext* ctx, int position, bool* b);
// The low bytes of a character array, terminated when n is null; 46 for
// other values, 110 when it does not fit.
int arg_get_string8_copy(EngineContext* ctx, int position, char* buffer, int32_t capacity,
                         int32_t* n);
