// The registration order of a runtime host: the engine's table, the
// runtime's main table, the host-hook table, the file back-end, the figure
// table when the host creates no windows, the graphics table, then the
// extensions. The host-hook
// table is a host's copy of kAppHostTableTemplate (system/host_library.cpp:
// the system's host table in the runtime's order), its hooks, quit and
// vkfilepath filled (install_app_hooks).
#include <array>

#include "engine/core/builtins.h"
#include "system/engine_library.h"
#include "system/fileio.h"

int register_app_libraries(EngineContext* ctx, const BuiltinRecord* main,
                           const BuiltinRecord* host_hooks, const BuiltinRecord* figure,
                           const BuiltinRecord* graphics, const BuiltinRecord* const* extensions,
                           int n) {
    std::array<const BuiltinRecord*, kMaxLibraries> order{};
    int own = 0;
    order[own++] = kEngineLibraryTable;
    order[own++] = main;
    order[own++] = host_hooks;
    order[own++] = kFileioLibraryTable;
    if (figure != nullptr) order[own++] = figure;
    order[own++] = graphics;
    if (n < 0 || n > kMaxLibraries - own) return ST_INIT_FAILED;
    for (int k = 0; k < n; ++k)
        order[own + k] = extensions[k];
    return register_builtin_tables(ctx, order.data(), own + n, own);
}
