// Compiling entries of the user-function table: the compiler's half of the
// table (engine/core/funtab.h holds the table itself). compile_function, which
// the core calls on a function's first call, is declared in
// engine/core/upcalls.h.
#pragma once

#include <cstdint>

#include "engine/core/funtab.h"
#include "engine/core/upcalls.h"

// define_cli_function is declared in the host face (engine/engine.h).
// Compiles every pending function entry. A missing source raises 207 naming
// it and the others are still compiled; then 207 is returned. A compilation
// error is returned at once.
int load_pending_functions(EngineContext* ctx);
