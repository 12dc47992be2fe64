// The engine's own builtin table: the builtins of the engine's library and
// its hook records, the error table first among them. It registers first of
// the system's tables (engine/core/libraries.cpp).
#pragma once

#include "engine/engine.h"

extern const BuiltinRecord kEngineLibraryTable[];
