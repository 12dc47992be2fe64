// The system's host table: the stopwatch, the date and time and the file
// dialogs in group "@OZM", the environment in group "@unix", the feature
// test in group "@Velkorn". It registers right after the engine's
// own table.
#include "system/engine_library.h"

#include "engine/core/hooks.h"
#include "engine/corefun/engine_queries.h"
#include "engine/corefun/timing.h"
#include "system/host_builtins.h"

const BuiltinRecord kHostLibraryTable[] = {
    {nullptr, 0, 0, "@OZM", 0, 0, 0, 0},
    {handler_address(builtin_tic), 0, 0, "tic", 0, 0, 0, 0},
    {handler_address(builtin_toc), 0, 0, "toc", 0, 0, 0, 1},
    {handler_address(builtin_clock), 0, 0, "clock", 0, 0, 1, 1},
    {handler_address(builtin_posixtime), 0, 0, "posixtime", 0, 0, 1, 1},
    {handler_address(builtin_getfile), 0, 0, "getfile", 0, 2, 1, 1},
    {handler_address(builtin_putfile), 0, 0, "putfile", 0, 2, 1, 1},
    {nullptr, 0, 0, "@unix", 0, 0, 0, 0},
    {handler_address(not_supported_stub), 0, 0, "setenv", 2, 2, 0, 0},
    {handler_address(not_supported_stub), 0, 0, "unsetenv", 1, 1, 0, 0},
    {nullptr, 0, 0, "@Velkorn", 0, 0, 0, 0},
    {handler_address(builtin_hasfeature), 0, 0, "hasfeature", 1, 1, 1, 1},
    BuiltinRecord{},
};
