// The engine's own builtin table. Its "+errmsgtable" record attaches the
// engine's error table, whose address the record's handler field holds.
#include "system/engine_library.h"
#include "engine/core/errors.h"
#include "engine/core/hooks.h"
#include "engine/corefun/evalfuns.h"
#include "engine/corefun/funvalues.h"
#include "engine/textio/files.h"

const BuiltinRecord kEngineLibraryTable[] = {
    {kEngineErrorTable, 0, 0, "+errmsgtable", 0, 0, 0, 0},
    {nullptr, 0, 0, "!OZM", 0, 0, 0, 0},
    {handler_address(builtin_split), 0, 0, "split", 2, 2, 1, 1},
    {handler_address(builtin_findstr), 0, 0, "findstr", 2, 2, 1, 1},
    {handler_address(builtin_str2obj), 0, 0, "str2obj", 1, 1, 1, 64},
    {handler_address(builtin_apply), 0, 0, "apply", 2, 4, 0, 1},
    {handler_address(builtin_fionread), 0, 0, "fionread", 1, 1, 0, 1},
    {nullptr, 0, 0, "@OZM", 0, 0, 0, 0},
    {handler_address(builtin_sandbox), 0, 0, "sandbox", 1, 2, 0, 1},
    {handler_address(builtin_sandboxtrust), 0, 0, "sandboxtrust", 1, 1, 0, 0},
    BuiltinRecord{},
};
