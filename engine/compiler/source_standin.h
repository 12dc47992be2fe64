// Function sources until library sources are read from files: texts
// registered here, each holding function definitions, serve the functions of
// the library they were registered for. The reader of library sources
// replaces this file and keeps load_function_source's contract.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Serves the definitions in text (length bytes, kept by the caller) to the
// functions of library `library` (0: functions of no library), replacing an
// earlier text of that library; 110 when too many libraries have texts.
int source_standin_register(int32_t library, const char* text, int64_t length);
// Forgets every registered text.
void source_standin_clear();

// Copies the source of function entry `index`, from its definition to the
// end of its text, into buffer (capacity bytes); *line receives the line of
// the definition. 122 for an index that names no function, 222 when no text
// defines it, 3 when the buffer is too small.
int load_function_source(int32_t index, EngineContext* ctx, char* buffer, int64_t capacity,
                         int64_t* length, int32_t* line);
