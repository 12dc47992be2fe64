// The system's host table: the stopwatch, the date and time and the file
// dialogs in group "@OZM", the environment in group "@unix", the feature
// test in group "@Velkorn", then the lapack group of linear-algebra
// builtins. It registers right after the engine's own table.
#include "system/engine_library.h"

#include <array>
#include <cstring>
#include <iterator>

#include "engine/core/hooks.h"
#include "engine/corefun/engine_queries.h"
#include "engine/corefun/timing.h"
#include "numlib/lapack/lapack.h"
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
#define LAPACK_MARKER(name) {nullptr, 0, 0, name, 0, 0, 0, 0},
#define LAPACK_RECORD(handler, selector, name, min_in, max_in, min_out, max_out)                   \
    {handler_address(handler), selector, 0, name, min_in, max_in, min_out, max_out},
#include "numlib/lapack/lapack_records.def"
#undef LAPACK_MARKER
#undef LAPACK_RECORD
    BuiltinRecord{},
};

const BuiltinRecord* host_table_without_lapack() {
    // The same records up to the group's marker, made on first use, after
    // the table itself was initialised.
    static const auto table = [] {
        std::array<BuiltinRecord, std::size(kHostLibraryTable)> t{};
        for (size_t k = 0; kHostLibraryTable[k].name[0] != 0; ++k) {
            if (std::strcmp(kHostLibraryTable[k].name, "!lapack") == 0) break;
            t[k] = kHostLibraryTable[k];
        }
        return t;
    }();
    return table.data();
}
