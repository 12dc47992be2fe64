// The runtime's main table: its group and error table, and the runtime's
// builtins as they are written.
#pragma once

#include "engine/engine.h"

extern const BuiltinRecord kRuntimeLibraryTable[];
