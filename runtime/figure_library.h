// The figure table: the builtins that make and show figures, registered
// only for hosts that create no windows themselves.
#pragma once

#include "engine/engine.h"

extern const BuiltinRecord kFigureLibraryTable[];
