// The runtime's main table, registered right after the engine's own. The
// order of its records is part of saved applications.
#include "runtime/runtime_library.h"

#include "runtime/block/app_errors.h"
#include "runtime/block/embedded_files.h"
#include "runtime/block/instance_strings.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/handlers/handler_vars.h"
#include "runtime/import_export.h"
#include "runtime/instance_builtins.h"
#include "runtime/languages.h"
#include "runtime/vk/variable_hook.h"

// Lists the runtime's builtins for the engine, one BuiltinRecord each, closed by a
// default-constructed record. Each record pairs a handler address with a name and four counts; per
// the HANDLER_VAR parameters these are the least and most inputs, then the least and most outputs,
// so "dialog" takes 1 to 65 inputs and gives 0 to 65 outputs. Names starting with "+" tie handlers
// to hooks such as "+read" or "+fclose", and "+read" appears three times, once per stream source;
// "embedded_write" puts NEWLINE_LF in the first count. The records from handler_vars.def are
// spliced in by the macro in that file's order.
const BuiltinRecord kRuntimeLibraryTable[] = {
    {kVkErrorTable, 0, 0, "+errmsgtable", 0, 0, 0, 0},
    {handler_address(variable_hook), 0, 0, "+genericFun0", 1, 1, 1, 1},
    {handler_address(standard_input_hook), 0, 0, "+read", 0, 0, 0, 0},
    {handler_address(input_text_hook), 0, 0, "+read", 0, 0, 0, 0},
    {nullptr, 0, 0, "!Velkorn", 0, 0, 0, 0},
#define HANDLER_VAR(name, function, code, min_in, max_in, min_out, max_out)                        \
    {handler_address(function), 0, 0, name, min_in, max_in, min_out, max_out},
#include "runtime/handlers/handler_vars.def"
#undef HANDLER_VAR
    // Instances and the application.
    {handler_address(builtin_vkcall), 0, 0, "vkcall", 2, 3, 0, 1},
    {handler_address(builtin_vkcurrentinstance), 0, 0, "vkcurrentinstance", 0, 0, 1, 1},
    {handler_address(builtin_vkinstances), 0, 0, "vkinstances", 0, 0, 1, 1},
    {handler_address(builtin_vkinstancetitle), 0, 0, "vkinstancetitle", 1, 1, 1, 1},
    {handler_address(builtin_vkguicmd), 0, 0, "vkguicmd", 1, 3, 0, 2},
    {handler_address(builtin_vkselect), 0, 0, "vkselect", 0, 1, 0, 1},
    {handler_address(builtin_vktitle), 0, 0, "vktitle", 0, 1, 0, 1},
    {handler_address(builtin_vkversion), 0, 0, "vkversion", 0, 1, 0, 1},
    {handler_address(builtin_vkhelp), 0, 0, "vkhelp", 0, 1, 0, 1},
    {handler_address(builtin_cancel), 0, 0, "cancel", 0, 1, 0, 0},
    {handler_address(builtin_progress), 0, 0, "progress", 1, 1, 0, 0},
    {handler_address(builtin_dialogset), 0, 0, "dialogset", 0, 65, 1, 1},
    {handler_address(builtin_dialog), 0, 0, "dialog", 1, 65, 0, 65},
    {handler_address(builtin_idlestate), 0, 0, "idlestate", 0, 1, 0, 1},
    {handler_address(builtin_vkcurrentlanguage), 0, 0, "vkcurrentlanguage", 0, 1, 0, 2},
    // Embedded files.
    {handler_address(builtin_efopen), 0, 0, "efopen", 1, 2, 1, 1},
    {handler_address(embedded_read), 0, 0, "+read", 0, 0, 0, 0},
    {handler_address(embedded_write), 0, 0, "+write", NEWLINE_LF, 0, 0, 0},
    {handler_address(embedded_close), 0, 0, "+fclose", 0, 0, 0, 0},
    {handler_address(embedded_control), 0, 0, "+iocontrol", 0, 0, 0, 0},
    // Library reading.
    {handler_address(vk_readlib_hook), 0, 0, "+readlib", 0, 0, 0, 0},
    BuiltinRecord{},
};
