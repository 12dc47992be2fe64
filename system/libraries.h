// The one place where the system's builtin tables register, in one fixed
// order. Builtin numbers and native class ids count over this order, and
// compiled code and saved images hold them, so every table of the system
// (extension libraries last) registers here, before anything is compiled or
// loaded.
#pragma once

#include "engine/engine.h"

// Tables registered by one call at the most, extension libraries included.
constexpr int kMaxLibraries = 256;

// Registers the system's own tables, oldest first, then the given extension
// tables in their order. Either all of them register or none: 3 asks the
// host to grow the data stack and call again; 600 as register_builtin_table.
int register_system_libraries(EngineContext* ctx, const BuiltinRecord* const* extensions, int n);

// The system's own tables in registration order; returns their number.
int system_library_tables(const BuiltinRecord* const** tables);
