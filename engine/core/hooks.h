// Typed calls through a builtin record's handler field. The one field holds
// a builtin handler, a hook function of one of several signatures, or a data
// address (an error table), according to the record's name; each kind has its
// own function type and call helper here, so that no call goes through a
// function type other than the one the record was filled with.
#pragma once

#include "engine/engine.h"

// "+genericFun0": (ctx, name, name length, library index, run flag, nargin,
// nargout, selector). The compiler asks with run flag 0 whether the hook
// claims a name; the interpreter calls it with run flag 1 and the name as the
// first argument on the stack.
using GenericFunHook = int (*)(EngineContext* ctx, const char* name, int name_len, int library,
                               int run, int nargin, int nargout, uintptr_t selector);
// Records called by ext_call_hook: (ctx, argument, selector).
using ExtHook = int (*)(EngineContext* ctx, uintptr_t arg, uintptr_t selector);
// "+onabort": (ctx, selector); the result is not used.
using OnAbortHook = void (*)(EngineContext* ctx, uintptr_t selector);

// The address a table stores for a handler or hook function.
template <class Fn> const void* handler_address(Fn* fn) {
    return reinterpret_cast<const void*>(fn);
}

// The function of a record, as the type its kind calls it with.
template <class Fn> Fn record_function(const BuiltinRecord* rec) {
    return reinterpret_cast<Fn>(const_cast<void*>(rec->handler));
}

// The data a hook record points to instead of a function ("+errmsgtable").
template <class T> const T* record_data(const BuiltinRecord* rec) {
    return static_cast<const T*>(rec->handler);
}

// The selector handed to a record's handler: its own, or the host's word.
inline uintptr_t record_selector(const EngineContext* ctx, const BuiltinRecord* rec) {
    return rec->selector != 0 ? rec->selector : ctx->host_word;
}

inline int call_builtin_handler(EngineContext* ctx, const BuiltinRecord* rec, int nargin,
                                int nargout) {
    return record_function<BuiltinHandler>(rec)(ctx, nargin, nargout, record_selector(ctx, rec));
}

inline int call_generic_fun_hook(EngineContext* ctx, const BuiltinRecord* rec, const char* name,
                                 int name_len, int library, int run, int nargin, int nargout) {
    return record_function<GenericFunHook>(rec)(ctx, name, name_len, library, run, nargin, nargout,
                                                record_selector(ctx, rec));
}

inline int call_ext_hook(EngineContext* ctx, const BuiltinRecord* rec, uintptr_t arg) {
    return record_function<ExtHook>(rec)(ctx, arg, record_selector(ctx, rec));
}

inline void call_onabort_hook(EngineContext* ctx, const BuiltinRecord* rec) {
    record_function<OnAbortHook>(rec)(ctx, record_selector(ctx, rec));
}
