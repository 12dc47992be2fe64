// The runtime's main table, registered right after the engine's own. The
// order of its records is part of saved applications.
#include "runtime/runtime_library.h"

#include "runtime/app_errors.h"
#include "runtime/handler_call.h"
#include "runtime/handler_vars.h"
#include "runtime/instance_strings.h"
#include "runtime/languages.h"
#include "runtime/variable_hook.h"

const BuiltinRecord kRuntimeLibraryTable[] = {
    {kVkErrorTable, 0, 0, "+errmsgtable", 0, 0, 0, 0},
    {handler_address(variable_hook), 0, 0, "+genericFun0", 1, 1, 1, 1},
    {nullptr, 0, 0, "!Velkorn", 0, 0, 0, 0},
#define HANDLER_VAR(name, function, code, min_in, max_in, min_out, max_out)                        \
    {handler_address(function), 0, 0, name, min_in, max_in, min_out, max_out},
#include "runtime/handler_vars.def"
#undef HANDLER_VAR
    {handler_address(builtin_cancel), 0, 0, "cancel", 0, 1, 0, 0},
    // Languages, library reading and the instance texts.
    {handler_address(vk_readlib_hook), 0, 0, "+readlib", 0, 0, 0, 0},
    {handler_address(builtin_vktitle), 0, 0, "vktitle", 0, 1, 0, 1},
    {handler_address(builtin_vkversion), 0, 0, "vkversion", 0, 1, 0, 1},
    {handler_address(builtin_vkhelp), 0, 0, "vkhelp", 0, 1, 0, 1},
    BuiltinRecord{},
};
