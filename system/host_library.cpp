// The system's host table, written once: the stopwatch, the date and time and
// the file dialogs in group "@OZM", the environment in group "@unix", the
// feature test in group "@Velkorn", then the lapack group of linear-algebra
// builtins, with the Fourier transforms on FFTW at its end, then launchurl
// and getenv, added later and so last. The console host registers it as it
// stands, right after the engine's own table. Runtime hosts register the same
// builtins in an order of their own, behind their hooks
// (kAppHostTableTemplate): each host's saved images number the records by
// its order, so both orders stay, and the runtime's is taken from this table
// by name, the lapack group from the same list.
#include "system/engine_library.h"

#include <array>
#include <cstring>
#include <iterator>

#include "engine/core/hooks.h"
#include "engine/corefun/engine_queries.h"
#include "engine/corefun/timing.h"
#include "numlib/fft/fft.h"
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
#include "system/host_lapack_group.inc"
    {nullptr, 0, 0, "@lnchurl", 0, 0, 0, 0},
    {handler_address(builtin_launchurl), 0, 0, "launchurl", 1, 1, 0, 1},
    {nullptr, 0, 0, "@unix", 0, 0, 0, 0},
    {handler_address(builtin_getenv), 0, 0, "getenv", 1, 1, 1, 1},
    BuiltinRecord{},
};

const BuiltinRecord* host_table_without_lapack() {
    // The same records without the group (from its marker to the next
    // library or group marker), made on first use, after the table itself
    // was initialised.
    static const auto table = [] {
        std::array<BuiltinRecord, std::size(kHostLibraryTable)> t{};
        bool in_group = false;
        size_t n = 0;
        for (size_t k = 0; kHostLibraryTable[k].name[0] != 0; ++k) {
            const char* name = kHostLibraryTable[k].name;
            if (std::strcmp(name, "!lapack") == 0)
                in_group = true;
            else if (name[0] == '!' || name[0] == '@')
                in_group = false;
            if (!in_group) t[n++] = kHostLibraryTable[k];
        }
        return t;
    }();
    return table.data();
}

namespace {

// The host table's record of that name. The template below is initialised
// after the table, in this file, so the table is there to be read.
BuiltinRecord host_record(const char* name) {
    for (const BuiltinRecord* r = kHostLibraryTable; r->name[0] != 0; ++r)
        if (std::strcmp(r->name, name) == 0) return *r;
    return BuiltinRecord{};
}

} // namespace

// The runtime hosts' order: their hooks, quit and vkfilepath as empty slots
// (install_app_hooks fills them in a host's copy), then the host table's
// builtins, the lapack group among them, under the groups of that order.
const BuiltinRecord kAppHostTableTemplate[] = {
    {nullptr, 0, 0, "!OZM", 0, 0, 0, 0},
    {nullptr, 0, 0, "+write", NEWLINE_LF, 0, 0, 0},
    {nullptr, 0, 0, "+iocbuffering", 0, 0, 0, 0},
    {nullptr, 0, 0, "+iocontrol", 0, 0, 0, 0},
    {nullptr, 0, 0, "@OZM", 0, 0, 0, 0},
    {nullptr, 0, 0, "@Velkorn", 0, 0, 0, 0},
    {nullptr, 0, 0, "quit", 0, 1, 0, 0},
    {nullptr, 0, 0, "vkfilepath", 0, 0, 1, 1},
    host_record("hasfeature"),
    {nullptr, 0, 0, "@OZM", 0, 0, 0, 0},
    host_record("clock"),
    host_record("posixtime"),
    host_record("tic"),
    host_record("toc"),
    {nullptr, 0, 0, "@VKdlg", 0, 0, 0, 0},
    host_record("getfile"),
    host_record("putfile"),
#include "system/host_lapack_group.inc"
    {nullptr, 0, 0, "@lnchurl", 0, 0, 0, 0},
    host_record("launchurl"),
    {nullptr, 0, 0, "@unix", 0, 0, 0, 0},
    host_record("getenv"),
    host_record("setenv"),
    host_record("unsetenv"),
    BuiltinRecord{},
};
static_assert(std::size(kAppHostTableTemplate) <= kAppHostTableCapacity);
