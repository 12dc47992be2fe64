// Extension libraries: shared objects in the folder "VKRuntimeExt" (or
// "OZMExt") next to the executable that add builtin functions. A new-style
// library hands back a table of builtin records and calls the engine through
// its API table; an old-style library describes its functions, which the
// engine calls through a common trampoline with a record of callbacks that
// hides the stacks (engine/ext/extension_abi.h).
//
// The loader only collects tables: the host registers them after its own,
// through register_system_libraries, in the order ext_library_tables gives.
// Libraries stay loaded until the process ends, and the tables of a loader
// point into it and into the libraries, so a loader lives as long as the
// engine that registered its tables. Paths are UTF-8 and built whole or not
// at all, only from the folders given and the names the folder lists: a name
// from a saved application is a filter, compared and never joined into a
// path. The loader never changes the current directory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "engine/ext/extension_abi.h"

constexpr int kMaxExtensionLibraries = 64; // of each interface
constexpr int kExtensionRecords = 256;     // the table shared by old-style functions
constexpr int kExtensionNameBytes = 64;

struct ExtensionLibrary {
    char name[kExtensionNameBytes]; // the file name up to its first '.'
    const BuiltinRecord* table;     // the table that holds its records
    void* shutdown;                 // recorded, never called
};

struct ExtensionLoader {
    ExtensionLibrary new_style[kMaxExtensionLibraries];
    int32_t new_count;
    ExtensionLibrary old_style[kMaxExtensionLibraries];
    int32_t old_count;
    BuiltinRecord records[kExtensionRecords]; // old-style functions, a group per scan
    int32_t record_fill;
    const BuiltinRecord* tables[2 * kMaxExtensionLibraries]; // to register, oldest first
    int32_t table_count;
};

// The folder of the running executable (/proc/self/exe up to its last '/');
// false when it cannot be read or does not fit.
bool ext_executable_folder(char* out, size_t capacity);

// Loads the libraries ("*.so", in the order of their names) of `folder`, a
// path relative to exe_folder or absolute; null means "OZMExt". With a
// filter, only the file whose name is the first filter_len characters of
// filter (ignoring ASCII case), alone or followed by '.'. Stops at 64
// new-style libraries. The old-style functions of one scan form one table.
// 0, or 600 when the folder's path is too long.
int ext_load_folder(ExtensionLoader* loader, const char* exe_folder, const char* folder,
                    EngineContext* ctx, const char* filter, int filter_len);
// Loads one library file: 0 when loaded or skipped by the filter; 600 when it
// cannot be loaded, offers neither interface, answers another version or
// finds the list of its interface full (with a message on descriptor 2).
int load_extension(ExtensionLoader* loader, const char* filter, const char* path,
                   EngineContext* ctx, int filter_len);
// The tables of the loaded libraries in the order they must register.
int ext_library_tables(const ExtensionLoader* loader, const BuiltinRecord* const** tables);
// 0 when the ';'-separated library names of a saved application are exactly
// the extension tables registered, in their order; else 600.
int ext_check_image_list(const ExtensionLoader* loader, EngineContext* ctx, const char* list,
                         int32_t length);

// The handler of every old-style function; the selector is its address.
int extension_trampoline(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// Calls an old-style function with the nargin values on top: named
// arguments packed into a struct, lines of standard input handed over when
// it asks (resumable after 502 and 503), results left in place of the inputs.
int call_extension_function(EngineContext* ctx, ExtFunction function, int nargin, int nargout);
// A callback record for ctx with no arguments and no scratch.
void init_extension_callbacks(ExtensionCallbacks* record, EngineContext* ctx);

// API slots 129-131: deferred calls of new-style libraries.
int ext_get_defer_api(EngineContext* ctx, DeferApi* api);
// Bytes of the exported records of the value at `position` and the `count`
// values on top.
int ext_args_size(EngineContext* ctx, int position, int count, int64_t* bytes);
int ext_export_args(EngineContext* ctx, int position, int count, DeferApi* api, void* records);
