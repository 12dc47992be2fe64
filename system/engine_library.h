// The system's own builtin tables, which register in the order of
// system/libraries.cpp. The engine's table holds the builtins of the
// engine's library and its hook records, the error table first among them.
#pragma once

#include "engine/engine.h"

extern const BuiltinRecord kEngineLibraryTable[];

// The system's host table (system/host_library.cpp): tic, toc, clock,
// posixtime, getfile and putfile in group "@OZM", setenv and unsetenv in
// group "@unix".
extern const BuiltinRecord kHostLibraryTable[];
