// The graphics table: the graphics builtins of every runtime host,
// registered after the figure table and before the extensions.
#pragma once

#include "engine/engine.h"

extern const BuiltinRecord kGraphicsLibraryTable[];
