// Typed calls through a builtin record's handler field. The one field holds
// a builtin handler, a hook function of one of several signatures, or a data
// address (an error table), according to the record's name; each kind has its
// own function type (declared with the hooks in engine/engine.h) and call
// helper here, so that no call goes through a function type other than the
// one the record was filled with.
#pragma once

#include "engine/core/builtins.h"
#include "engine/core/context_fields.h"
#include "engine/core/names.h"
#include "engine/engine.h"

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

// Calls fn(record) for every record named `name` whose handler field is set,
// newest library first and in table order within a library, until fn returns
// true; returns that record or null. One pass over the registry.
template <class Fn>
const BuiltinRecord* for_each_hook(const EngineContext* ctx, const char* name, Fn fn) {
    return find_builtin_record(ctx, [&](const BuiltinRecord* r, int32_t, int32_t) {
        if (r->name[0] != name[0] || r->handler == nullptr) return false;
        return name32_equal(r->name, name) && fn(r);
    });
}

// True when some record is named `name`, with or without a handler.
inline bool hook_exists(const EngineContext* ctx, const char* name) {
    return find_builtin_record(ctx, [&](const BuiltinRecord* r, int32_t, int32_t) {
               return name32_equal(r->name, name);
           }) != nullptr;
}

inline int call_write_hook(EngineContext* ctx, const BuiltinRecord* rec, int fd, const char* bytes,
                           int length) {
    return record_function<WriteHook>(rec)(ctx, fd, bytes, length, record_selector(ctx, rec));
}

inline int call_read_hook(EngineContext* ctx, const BuiltinRecord* rec, int fd, char* buffer,
                          int length, int* count) {
    return record_function<ReadHook>(rec)(ctx, fd, buffer, length, count,
                                          record_selector(ctx, rec));
}

inline int call_fclose_hook(EngineContext* ctx, const BuiltinRecord* rec, int fd) {
    return record_function<FcloseHook>(rec)(ctx, fd, record_selector(ctx, rec));
}

inline int call_iocontrol_hook(EngineContext* ctx, const BuiltinRecord* rec, int fd, int request,
                               int64_t* value) {
    return record_function<IoControlHook>(rec)(ctx, fd, request, value, record_selector(ctx, rec));
}

inline int call_iocbuffering_hook(EngineContext* ctx, const BuiltinRecord* rec, int fd, int mode) {
    return record_function<IoBufferingHook>(rec)(ctx, fd, mode, record_selector(ctx, rec));
}

inline int call_read_source_hook(EngineContext* ctx, const BuiltinRecord* rec, const char* name,
                                 const char* extension, const char* directory, char* buffer,
                                 int size, int* count, int offset, int* aux, uint8_t* is_url) {
    return record_function<ReadSourceHook>(rec)(ctx, name, extension, directory, buffer, size,
                                                count, offset, aux, is_url,
                                                record_selector(ctx, rec));
}

inline int call_convert_charset_hook(EngineContext* ctx, const BuiltinRecord* rec, char* buffer,
                                     int size, int* count) {
    return record_function<ConvertCharsetHook>(rec)(ctx, buffer, size, count,
                                                    record_selector(ctx, rec));
}
