// The system's own builtin tables, which register in the order of
// system/libraries.cpp. The engine's table holds the builtins of the
// engine's library and its hook records, the error table first among them.
#pragma once

#include "engine/engine.h"

extern const BuiltinRecord kEngineLibraryTable[];

// The system's host table (system/host_library.cpp): tic, toc, clock,
// posixtime, getfile and putfile in group "@OZM", setenv and unsetenv in
// group "@unix", hasfeature, the lapack group (numlib/lapack), launchurl in
// group "@lnchurl" and getenv in group "@unix". The
// host-hook table of runtime hosts (kAppHostTableTemplate, defined there
// too) takes its builtins in the runtime's order.
extern const BuiltinRecord kHostLibraryTable[];
// The host table without the lapack group, for tests of the builtins it
// shadows.
const BuiltinRecord* host_table_without_lapack();
