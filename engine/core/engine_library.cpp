// The engine's own builtin table. Its "+errmsgtable" record attaches the
// engine's error table, whose address the record's handler field holds.
#include "engine/core/engine_library.h"
#include "engine/core/errors.h"

const BuiltinRecord kEngineLibraryTable[] = {
    {kEngineErrorTable, 0, 0, "+errmsgtable", 0, 0, 0, 0},
    BuiltinRecord{},
};
