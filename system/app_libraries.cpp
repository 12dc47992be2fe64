// The registration order of a runtime host: the engine's table, the
// runtime's main table, the host-hook table, the file back-end, the figure
// table when the host creates no windows, then the extensions. The host-hook
// table is a template here: its hooks, quit and vkfilepath get their
// handlers in a host's copy (install_app_hooks).
#include <array>

#include "engine/core/builtins.h"
#include "engine/corefun/engine_queries.h"
#include "engine/corefun/timing.h"
#include "system/engine_library.h"
#include "system/fileio.h"
#include "system/host_builtins.h"

const BuiltinRecord kAppHostTableTemplate[] = {
    {nullptr, 0, 0, "!OZM", 0, 0, 0, 0},
    {nullptr, 0, 0, "+write", NEWLINE_LF, 0, 0, 0},
    {nullptr, 0, 0, "+iocbuffering", 0, 0, 0, 0},
    {nullptr, 0, 0, "+iocontrol", 0, 0, 0, 0},
    {nullptr, 0, 0, "@OZM", 0, 0, 0, 0},
    {nullptr, 0, 0, "@Velkorn", 0, 0, 0, 0},
    {nullptr, 0, 0, "quit", 0, 1, 0, 0},
    {nullptr, 0, 0, "vkfilepath", 0, 0, 1, 1},
    {handler_address(builtin_hasfeature), 0, 0, "hasfeature", 1, 1, 1, 1},
    {nullptr, 0, 0, "@OZM", 0, 0, 0, 0},
    {handler_address(builtin_clock), 0, 0, "clock", 0, 0, 1, 1},
    {handler_address(builtin_posixtime), 0, 0, "posixtime", 0, 0, 1, 1},
    {handler_address(builtin_tic), 0, 0, "tic", 0, 0, 0, 0},
    {handler_address(builtin_toc), 0, 0, "toc", 0, 0, 0, 1},
    {nullptr, 0, 0, "@VKdlg", 0, 0, 0, 0},
    {handler_address(builtin_getfile), 0, 0, "getfile", 0, 2, 1, 1},
    {handler_address(builtin_putfile), 0, 0, "putfile", 0, 2, 1, 1},
    {nullptr, 0, 0, "@unix", 0, 0, 0, 0},
    {handler_address(not_supported_stub), 0, 0, "setenv", 2, 2, 0, 0},
    {handler_address(not_supported_stub), 0, 0, "unsetenv", 1, 1, 0, 0},
    BuiltinRecord{},
};
static_assert(sizeof kAppHostTableTemplate / sizeof kAppHostTableTemplate[0] <=
              kAppHostTableCapacity);

int register_app_libraries(EngineContext* ctx, const BuiltinRecord* main,
                           const BuiltinRecord* host_hooks, const BuiltinRecord* figure,
                           const BuiltinRecord* const* extensions, int n) {
    std::array<const BuiltinRecord*, kMaxLibraries> order{};
    int own = 0;
    order[own++] = kEngineLibraryTable;
    order[own++] = main;
    order[own++] = host_hooks;
    order[own++] = kFileioLibraryTable;
    if (figure != nullptr) order[own++] = figure;
    if (n < 0 || n > kMaxLibraries - own) return ST_INIT_FAILED;
    for (int k = 0; k < n; ++k)
        order[own + k] = extensions[k];
    return register_builtin_tables(ctx, order.data(), own + n, own);
}
