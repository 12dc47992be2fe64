// exist: whether a name is a local variable, a compiled user function or a
// builtin, looked up the way compiled code would see it: the locals of the
// nearest frame that has them (a declared local counts without a value),
// the user functions visible from the calling library, the records of every
// registered library and the core functions.
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/compiler/inline_fun.h"
#include "engine/core/builtins.h"
#include "engine/core/callstack.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"
#include "engine/engine.h"

namespace {

bool compiled_function(EngineContext* ctx, const char* name, int32_t library) {
    const int index = find_function_qualified(kName32, name, ctx, library);
    return index > 0 && funtab_entry(ctx, index)->code > 0;
}

} // namespace

int32_t local_index_by_name(EngineContext* ctx, const char* name) {
    int32_t count;
    const char* names;
    frame_local_names(ctx, &count, &names);
    for (int32_t i = 0; i < count; ++i)
        if (name32_equal(names + int64_t(kName32) * i, name)) return i;
    return -1;
}

// Markers, hooks and feature records carry names too, but none is a builtin.
bool name_is_builtin(EngineContext* ctx, const char* name, int len) {
    const BuiltinRecord* rec = nullptr;
    while ((rec = find_library_record(ctx, name, rec, 0, nullptr)) != nullptr)
        if (!builtin_record_is_special(rec)) return true;
    return core_function_find(name, len) >= 0;
}

int core_exist(int nargin, EngineContext* ctx, int32_t library) {
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    if (nargin > 2) return ST_TOO_MANY_INPUTS;
    uint16_t* units;
    int32_t n;
    char kind = 0;
    if (nargin == 2) {
        if (int st = arg_get_string16(ctx, 0, &units, &n)) return st;
        if (n > 0 && units[0] < 0x80) kind = char(units[0]);
    }
    if (int st = arg_get_string16(ctx, nargin - 1, &units, &n)) return st;
    // Only text that can be a name may name something.
    char name[kName32 + 1];
    bool valid = n >= 1 && n <= kName32;
    for (int32_t i = 0; valid && i < n; ++i) {
        valid = units[i] != 0 && units[i] < 0x80;
        name[i] = char(units[i]);
    }
    name[valid ? n : 0] = 0;
    stack_drop_below(ctx, 0, nargin);

    const bool all = kind != 'v' && kind != 'f' && kind != 'b';
    bool found = false;
    if (valid && (all || kind == 'v')) found = local_index_by_name(ctx, name) >= 0;
    if (valid && !found && (all || kind == 'f')) found = compiled_function(ctx, name, library);
    if (valid && !found && (all || kind == 'b')) found = name_is_builtin(ctx, name, n);
    return push_bool(ctx, found);
}
