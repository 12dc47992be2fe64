// The system's own builtin tables in their one registration order
// (system/libraries.cpp). Hosts register them, extension libraries last,
// through register_system_libraries, declared in the host face
// (engine/engine.h).
#pragma once

#include "engine/engine.h"

// The system's own tables in registration order; returns their number.
int system_library_tables(const BuiltinRecord* const** tables);
