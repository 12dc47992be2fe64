// The host-hook table, the registration of a runtime host, and the
// wrapper's callbacks.
#include "runtime/host/app_hooks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/builtin.h"
#include "runtime/figure_library.h"
#include "runtime/graphics_library.h"
#include "runtime/instance_builtins.h"
#include "runtime/runtime_library.h"

// The block came from malloc or realloc in create_block or vk_grow_block.
AppWrapper::~AppWrapper() {
    std::free(block);
}

int AppWrapper::create_block(int64_t bytes, bool single_instance, int32_t line_end_mode) {
    // A size of 0 or less still allocates 1 byte.
    void* memory = std::malloc(size_t(bytes > 0 ? bytes : 1));
    if (memory == nullptr) return ST_INIT_FAILED;
    // allocated records the full allocation, not laid_out; vk_grow_block copies that many bytes
    // and never shrinks below it.
    allocated = bytes;
    // Memory asked for beyond the first layout is held for growth. Laid out
    // at once, every region would keep its share, and the one that later
    // fails could grow less within the limit than from the smallest first
    // block: more memory must never draw less.
    const int64_t laid_out = std::min(bytes, kFirstLayoutBytes);
    const int st =
        init_instance_block(laid_out, memory, &block, false, single_instance, 0, line_end_mode);
    // A null block means init failed, so the memory is released and the status returned.
    if (block == nullptr) {
        std::free(memory);
        allocated = 0;
        return st;
    }
    // The callbacks carry this as their context, so the wrapper must outlive the block and stay at
    // its address.
    block->callbacks.grow = vk_grow_block;
    block->callbacks.grow_context = this;
    block->callbacks.dialog_callback = vk_dialog_forward;
    block->callbacks.dialog_context = this;
    block->callbacks.progress_callback = vk_progress_forward;
    block->callbacks.progress_context = this;
    return st;
}

bool AppWrapper::dialog(const char*, int, const char*, int, char*, int, int*, bool, bool) {
    return false;
}

void AppWrapper::progress(int, double, double) {}

int builtin_quit(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    double status = 0;
    if (nargin > 0)
        if (int st = pop_real_scalar(ctx, &status)) return st;
    const auto* host = reinterpret_cast<const BuiltinEnvironment*>(engine_host_word(ctx));
    // A record without a data word is handed the host word instead.
    const auto quit =
        selector == engine_host_word(ctx) ? nullptr : reinterpret_cast<AppQuitFn>(selector);
    if (quit != nullptr && host != nullptr) {
        int32_t code = 0;
        // A status that is not an int32 becomes 1; for example, 2.5 gives 1.
        quit(host->block, double_is_i32(status, &code) ? code : 1);
    }
    // The result is always ST_CANCELLED, even when no quit callback was called.
    return ST_CANCELLED;
}

const BuiltinRecord* find_builtin_record(const BuiltinRecord* table, const char* name) {
    // The table ends at a record whose name starts with 0; strncmp is bounded by the name array,
    // so full-length names need no terminator.
    for (const BuiltinRecord* r = table; r->name[0] != 0; ++r)
        if (strncmp(r->name, name, sizeof r->name) == 0) return r;
    return nullptr;
}

BuiltinRecord* find_builtin_record(BuiltinRecord* table, const char* name) {
    return const_cast<BuiltinRecord*>(
        find_builtin_record(static_cast<const BuiltinRecord*>(table), name));
}

int install_app_hooks(AppWrapper* wrapper, const AppHostFunctions& host, const char* path,
                      int path_length, const BuiltinRecord* const* extensions, int n) {
    BuiltinRecord* table = wrapper->host_table;
    int count = 0;
    while (kAppHostTableTemplate[count].name[0] != 0)
        ++count;
    // count excludes the terminator record, so count + 1 records are copied to keep the table
    // terminated; host_table must have room for them.
    std::memcpy(table, kAppHostTableTemplate, sizeof(BuiltinRecord) * size_t(count + 1));
    const struct {
        const char* name;
        const void* handler;
        uintptr_t data;
    } fills[] = {
        {"+write", handler_address(host.write), host.data},
        {"+iocbuffering", handler_address(host.buffering), host.data},
        {"+iocontrol", handler_address(host.control), host.data},
        {"quit", handler_address(builtin_quit), reinterpret_cast<uintptr_t>(host.quit)},
        {"vkfilepath", handler_address(builtin_vkfilepath),
         reinterpret_cast<uintptr_t>(&wrapper->app_path)},
    };
    for (const auto& f : fills) {
        BuiltinRecord* r = find_builtin_record(table, f.name);
        r->handler = f.handler;
        r->selector = f.data;
    }
    // A null path or a length of 0 or less gives an empty path.
    wrapper->app_path.assign(path ? path : "", path && path_length > 0 ? size_t(path_length) : 0);

    InstanceBlockHeader** ref = &wrapper->block;
    const BuiltinRecord* figure =
        (*ref)->callbacks.create_window == nullptr ? kFigureLibraryTable : nullptr;
    int st;
    // Registration is retried after each growth while it overflows; when the growth fails, the
    // overflow status is returned.
    while ((st = register_app_libraries(block_engine(*ref), kRuntimeLibraryTable, table, figure,
                                        kGraphicsLibraryTable, extensions, n)) == ST_DATA_OVERFLOW)
        if (!grow_instance_block(ref, st)) break;
    HostCallbacks& slots = (*ref)->callbacks;
    // The window callbacks are cleared whatever the registration status.
    slots.create_window = nullptr;
    slots.window_op = nullptr;
    slots.window_context = nullptr;
    return st;
}

bool vk_grow_block(InstanceBlockHeader** block, int64_t* size, int64_t required, void* context) {
    auto* wrapper = static_cast<AppWrapper*>(context);
    int64_t next = 0;
    if (!grow_size_policy(wrapper->max_size, &next, required, *size)) {
        // The limit reached, which the runtime tells (0 stands for the largest).
        *size = wrapper->max_size > 0 ? wrapper->max_size : INT32_MAX;
        return false;
    }
    // A size that is already large enough succeeds without reallocating.
    if (next <= *size) return true;
    // Never below what the block already holds.
    const int64_t bytes = next > wrapper->allocated ? next : wrapper->allocated;
    void* moved;
    // always_move gives the block a fresh address on every growth, and the old bytes are
    // overwritten with 0xA5 before they are freed.
    if (wrapper->always_move) {
        moved = std::malloc(size_t(bytes));
        if (moved == nullptr) return false;
        std::memcpy(moved, *block, size_t(wrapper->allocated));
        std::memset(static_cast<void*>(*block), 0xA5, size_t(wrapper->allocated));
        std::free(*block);
    } else {
        moved = std::realloc(*block, size_t(bytes));
        if (moved == nullptr) return false;
    }
    *block = static_cast<InstanceBlockHeader*>(moved);
    *size = next;
    wrapper->allocated = bytes;
    return true;
}

bool vk_dialog_forward(const char* title, int title_length, const char* prompt, int prompt_length,
                       char* text, int capacity, int* length, bool edit, bool ok_default,
                       void* wrapper) {
    // The context is the AppWrapper that create_block registered.
    return static_cast<AppWrapper*>(wrapper)->dialog(title, title_length, prompt, prompt_length,
                                                     text, capacity, length, edit, ok_default);
}

// The context is the AppWrapper that create_block registered, so the call reaches its progress
// method.
void vk_progress_forward(int flag, double seconds, double fraction, void* wrapper) {
    static_cast<AppWrapper*>(wrapper)->progress(flag, seconds, fraction);
}
