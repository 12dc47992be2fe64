// The registration order of the system's builtin tables. New tables of the
// system are added to kSystemTables, in this order: the main table, the hook
// table, the file back-end, the figure functions; extension libraries come
// after them through register_system_libraries' argument.
#include <array>

#include "engine/core/builtins.h"
#include "system/engine_library.h"
#include "system/fileio.h"
#include "system/libraries.h"

namespace {

// Oldest first.
const std::array<const BuiltinRecord*, 3> kSystemTables{kEngineLibraryTable, kHostLibraryTable,
                                                        kFileioLibraryTable};

} // namespace

int system_library_tables(const BuiltinRecord* const** tables) {
    *tables = kSystemTables.data();
    return int(kSystemTables.size());
}

namespace {

int register_in_order(EngineContext* ctx, const BuiltinRecord* const* extensions, int n,
                      bool lapack) {
    const int own = int(kSystemTables.size());
    if (n < 0 || n > kMaxLibraries - own) return ST_INIT_FAILED;
    std::array<const BuiltinRecord*, kMaxLibraries> order{};
    for (int k = 0; k < own; ++k)
        order[k] = kSystemTables[k];
    if (!lapack) order[1] = host_table_without_lapack();
    for (int k = 0; k < n; ++k)
        order[own + k] = extensions[k];
    return register_builtin_tables(ctx, order.data(), own + n, own);
}

} // namespace

int register_system_libraries(EngineContext* ctx, const BuiltinRecord* const* extensions, int n) {
    return register_in_order(ctx, extensions, n, true);
}

int register_system_libraries_without_lapack(EngineContext* ctx,
                                             const BuiltinRecord* const* extensions, int n) {
    return register_in_order(ctx, extensions, n, false);
}
