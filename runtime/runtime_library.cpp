// The runtime's main table, registered right after the engine's own. The
// order of its records is part of saved applications.
#include "runtime/runtime_library.h"

#include "runtime/app_errors.h"
#include "runtime/handler_call.h"
#include "runtime/handler_vars.h"
#include "runtime/import_export.h"
#include "runtime/variable_hook.h"

const BuiltinRecord kRuntimeLibraryTable[] = {
    {kVkErrorTable, 0, 0, "+errmsgtable", 0, 0, 0, 0},
    {handler_address(variable_hook), 0, 0, "+genericFun0", 1, 1, 1, 1},
    {handler_address(standard_input_hook), 0, 0, "+read", 0, 0, 0, 0},
    {handler_address(input_text_hook), 0, 0, "+read", 0, 0, 0, 0},
    {nullptr, 0, 0, "!Velkorn", 0, 0, 0, 0},
#define HANDLER_VAR(name, function, code, min_in, max_in, min_out, max_out)                        \
    {handler_address(function), 0, 0, name, min_in, max_in, min_out, max_out},
#include "runtime/handler_vars.def"
#undef HANDLER_VAR
    {handler_address(builtin_cancel), 0, 0, "cancel", 0, 1, 0, 0},
    BuiltinRecord{},
};
