// What binds the runtime to its host: the host-hook table with the host's
// output, control and quit functions, the one registration of every table,
// and the callbacks through which a host's wrapper serves the block's
// growth, dialogs and progress.
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "runtime/block/instance_block.h"

// quit's data word: the host's function, told the status (0 without an
// argument); the host finds its wrapper in the block's grow context.
using AppQuitFn = void (*)(InstanceBlockHeader* block, int status);
// quit([status]): tells the host's quit function and ends the run without
// showing an error (402).
int builtin_quit(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// The host's functions for the host-hook table.
struct AppHostFunctions {
    WriteHook write;
    IoBufferingHook buffering;
    IoControlHook control;
    uintptr_t data; // the data word of the three hooks
    AppQuitFn quit;
};

// The most of a first block that is laid out into regions at once: the
// smallest first block a host offers (the shell's minimum).
constexpr int64_t kFirstLayoutBytes = int64_t(8) << 20;

// The host's side of a block: it owns the memory (malloc'd, so that growth
// may reallocate it) and the host-hook table registered from it. Hosts
// derive from it to answer dialogs and show progress.
class AppWrapper {
public:
    AppWrapper() = default;
    AppWrapper(const AppWrapper&) = delete;
    AppWrapper& operator=(const AppWrapper&) = delete;
    virtual ~AppWrapper();

    // Allocates `bytes` and lays a block out there (init_instance_block),
    // with this wrapper in the grow, dialog and progress slots.
    int create_block(int64_t bytes, bool single_instance, int32_t line_end_mode);

    InstanceBlockHeader* block = nullptr;
    int64_t allocated = 0;
    int64_t max_size = INT32_MAX; // growth stops here
    bool always_move = false;     // every growth moves the block and poisons the old one
    std::string app_path;         // for vkfilepath
    BuiltinRecord host_table[kAppHostTableCapacity] = {};

    // The dialog slot: false (cancel) unless a host answers.
    virtual bool dialog(const char* title, int title_length, const char* prompt, int prompt_length,
                        char* text, int capacity, int* length, bool edit, bool ok_default);
    virtual void progress(int flag, double seconds, double fraction);
};

// Fills the host-hook table from the template with the host's functions,
// keeps the application path, registers every table in one call (the
// figure table only while the header's create_window is empty), growing
// the block while registration asks for room, and clears create_window,
// window_op and window_context. 0 or the registration's status.
int install_app_hooks(AppWrapper* wrapper, const AppHostFunctions& host, const char* path,
                      int path_length, const BuiltinRecord* const* extensions, int n);

// The first record named `name`, null at the end of the table.
const BuiltinRecord* find_builtin_record(const BuiltinRecord* table, const char* name);
BuiltinRecord* find_builtin_record(BuiltinRecord* table, const char* name);

// The wrapper's callbacks (context: the AppWrapper).
bool vk_grow_block(InstanceBlockHeader** block, int64_t* size, int64_t required, void* wrapper);
bool vk_dialog_forward(const char* title, int title_length, const char* prompt, int prompt_length,
                       char* text, int capacity, int* length, bool edit, bool ok_default,
                       void* wrapper);
void vk_progress_forward(int flag, double seconds, double fraction, void* wrapper);
