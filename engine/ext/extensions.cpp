// The extension loader (folder scan, both interfaces), the call of an
// old-style function with its protocol for lines of standard input, the
// deferred-call interface, and the check of a saved application's list of
// extensions against the registry.
//
// Old-style records are checked before they join the shared table: a name
// that would make a marker, hook or feature record is dropped, and so are
// records beyond the table's room. Lists never grow past their size.
#include "engine/ext/extensions.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/core/args.h"
#include "engine/core/builtins.h"
#include "engine/core/errors.h"
#include "engine/core/fields.h"
#include "engine/core/frames.h"
#include "engine/core/hooks.h"
#include "engine/core/names.h"
#include "engine/core/numeric.h"
#include "engine/core/stream.h"
#include "engine/core/strings.h"
#include "engine/corefun/structs.h"

// The interface header mirrors the engine's records exactly.
static_assert(offsetof(EngineContext, api) == 0, "the engine starts with its API table");
static_assert(OZM_API_SLOTS == kApiSlots);
static_assert(sizeof(OzmBuiltinRecord) == sizeof(BuiltinRecord));
static_assert(offsetof(OzmBuiltinRecord, selector) == offsetof(BuiltinRecord, selector));
static_assert(offsetof(OzmBuiltinRecord, cls) == offsetof(BuiltinRecord, cls));
static_assert(offsetof(OzmBuiltinRecord, name) == offsetof(BuiltinRecord, name));
static_assert(offsetof(OzmBuiltinRecord, max_out) == offsetof(BuiltinRecord, max_out));
static_assert(sizeof(ExtensionDescriptor) == 56, "name, function and four counts");
static_assert(offsetof(ExtensionCallbacks, engine) == 8 + 8 * OZM_EXT_CALLBACKS);
static_assert(sizeof(ExtValueRef) == 24 && sizeof(DeferApi) == 32);

namespace {

constexpr char kDefaultFolder[] = "OZMExt";
constexpr size_t kPathBytes = PATH_MAX;
constexpr int kMaxListed = 2 * kMaxExtensionLibraries;

// ---------------------------------------------------------------------------
// Paths and names.

// a "/" b into out; false when it does not fit (never a shorter path).
bool join_path(char* out, size_t capacity, const char* a, const char* b) {
    const size_t la = std::strlen(a), lb = std::strlen(b);
    const size_t sep = la > 0 && a[la - 1] != '/' ? 1 : 0;
    if (la + sep + lb + 1 > capacity) return false;
    std::memcpy(out, a, la);
    if (sep) out[la] = '/';
    std::memcpy(out + la + sep, b, lb + 1);
    return true;
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool same_ignoring_case(const char* a, const char* b, size_t n) {
    for (size_t k = 0; k < n; ++k)
        if (ascii_lower(a[k]) != ascii_lower(b[k])) return false;
    return true;
}

bool is_library_file(const char* name) {
    const size_t n = std::strlen(name);
    return n > 3 && same_ignoring_case(name + n - 3, ".so", 3);
}

const char* file_part(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The name a library is known by: its file name up to the first '.'.
size_t stem_length(const char* name, size_t n) {
    const void* dot = std::memchr(name, '.', n);
    return dot ? size_t(static_cast<const char*>(dot) - name) : n;
}

bool filter_matches(const char* file, const char* filter, int filter_len) {
    const size_t n = std::strlen(file);
    if (filter_len < 0 || size_t(filter_len) > n) return false;
    const char after = file[filter_len];
    return same_ignoring_case(file, filter, size_t(filter_len)) && (after == 0 || after == '.');
}

void refusal(EngineContext* ctx, const char* file, const char* why) {
    io_write(ctx, 2, "Extension library ", -1);
    io_write(ctx, 2, file, -1);
    io_write(ctx, 2, " not loaded: ", -1);
    io_write(ctx, 2, why, -1);
    io_write_newline(ctx, 2);
}

ExtensionLibrary library_entry(const char* file, const BuiltinRecord* table, void* shutdown) {
    ExtensionLibrary lib{};
    const size_t n =
        std::min(stem_length(file, std::strlen(file)), size_t(kExtensionNameBytes - 1));
    std::memcpy(lib.name, file, n);
    lib.table = table;
    lib.shutdown = shutdown;
    return lib;
}

// ---------------------------------------------------------------------------
// Loading.

template <class Fn> Fn symbol(void* library, const char* name) {
    return reinterpret_cast<Fn>(dlsym(library, name));
}

using VersionEntry = int (*)();
using InstallEntry = void (*)(OzmEngine*, int, const OzmBuiltinRecord**);
using InstallFnEntry = int (*)(ExtensionCallbacks*, const ExtensionDescriptor**);

bool name_starts_function(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The record of one old-style function, or false for a descriptor that
// cannot make one.
bool old_style_record(const ExtensionDescriptor& d, BuiltinRecord* r) {
    const bool method = d.name[0] == '<';
    const char* name = d.name + (method ? 1 : 0);
    const int len = int(std::min<size_t>(strnlen(name, kName32 - (method ? 1 : 0)), kName32 - 1));
    if (d.function == nullptr || len == 0 || !name_starts_function(name[0])) return false;
    *r = BuiltinRecord{};
    r->handler = handler_address(extension_trampoline);
    r->selector = reinterpret_cast<uintptr_t>(d.function);
    r->cls = method ? 1 : -1;
    std::memcpy(r->name, name, size_t(len));
    r->min_in = uint8_t(d.min_in);
    r->max_in = uint8_t(d.max_in);
    r->min_out = uint8_t(d.min_out);
    r->max_out = uint8_t(d.max_out);
    return true;
}

int install_old_style(ExtensionLoader* loader, void* library, const char* file,
                      EngineContext* ctx) {
    if (loader->old_count >= kMaxExtensionLibraries) {
        refusal(ctx, file, "too many old-style libraries");
        dlclose(library);
        return ST_INIT_FAILED;
    }
    ExtensionCallbacks cb;
    init_extension_callbacks(&cb, ctx);
    const ExtensionDescriptor* descriptors = nullptr;
    const int n = symbol<InstallFnEntry>(library, "InstallFn")(&cb, &descriptors);
    // One slot always stays for the terminator of the scan's table.
    const int32_t last = kExtensionRecords - 1;
    if (n > 0 && descriptors != nullptr && loader->record_fill < last) {
        BuiltinRecord& marker = loader->records[loader->record_fill++];
        marker = BuiltinRecord{};
        marker.name[0] = '@';
        std::memcpy(marker.name + 1, file,
                    std::min<size_t>(stem_length(file, std::strlen(file)), 30));
        for (int k = 0; k < n && loader->record_fill < last; ++k)
            if (old_style_record(descriptors[k], &loader->records[loader->record_fill]))
                loader->record_fill += 1;
    }
    loader->old_style[loader->old_count++] =
        library_entry(file, nullptr, dlsym(library, "ShutdownFn"));
    return 0;
}

// The old-style functions of a scan become one table, oldest first after
// the new-style tables loaded before.
void close_scan(ExtensionLoader* loader, int32_t first_record, int32_t first_library) {
    if (loader->record_fill == first_record) return;
    loader->records[loader->record_fill++] = BuiltinRecord{};
    const BuiltinRecord* table = loader->records + first_record;
    loader->tables[loader->table_count++] = table;
    for (int32_t k = first_library; k < loader->old_count; ++k)
        loader->old_style[k].table = table;
}

// ---------------------------------------------------------------------------
// Calls of old-style functions.

int invoke(EngineContext* ctx, ExtensionCallbacks* cb, ExtFunction function, int nargin,
           int nargout) {
    init_extension_callbacks(cb, ctx);
    cb->nargin = nargin;
    cb->nargout = std::max(nargout, 0);
    cb->scratch = reinterpret_cast<uint8_t*>(ctx->data_base + ctx->data_top);
    cb->scratch_bytes = 8 * (int64_t(ctx->data_cap) - ctx->data_top);
    return function(cb, nargin, cb->nargout);
}

// Replaces the named pairs on top (marker, then value) by one struct of
// their fields, made by the struct core function from copies of the pairs
// with the names as text. On failure the pairs stay as they were.
int pack_named_args(EngineContext* ctx, int pairs) {
    const int32_t top = ctx->desc_top;
    // The next pair to copy always lies 2 pairs - 1 and 2 pairs - 2 deep.
    const int marker = 2 * pairs - 1;
    int st = 0;
    for (int i = 0; i < pairs && st == 0; ++i) {
        const char* name;
        int len;
        st = sym_name(ctx, value_desc(ctx, marker)->kind, &name, &len);
        if (st == 0) st = push_string_bytes(ctx, len, name);
        if (st == 0) st = stack_dup(ctx, marker, 1);
    }
    if (st == 0) st = core_struct(ctx, 2 * pairs);
    if (st) {
        stack_drop_below(ctx, 0, (ctx->desc_top - top) / 3);
        return st;
    }
    return stack_drop_below(ctx, 1, 2 * pairs);
}

// Reads a line of standard input onto the stack as a character array
// without its line end. The `partial` characters of a read that was
// suspended lie on top and the read goes on behind them. On 502 and 503
// what was read stays on the stack under a marker holding its length, for
// the call that is made again; so it does when the buffer does not fit.
int read_stdin_line(EngineContext* ctx, int32_t partial) {
    if (partial > 0) pop_top(ctx); // its characters stay where the buffer begins
    int32_t units = -1;
    uint16_t* text;
    int st = push_string_buffer(ctx, &units, &text);
    if (st || units <= partial) {
        if (st == 0) pop_top(ctx);
        if (partial > 0) push_string(ctx, partial, nullptr);
        push_marker64(ctx, partial);
        return st ? st : ST_DATA_OVERFLOW;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(text + partial);
    int count = 0;
    st = io_read(ctx, 0, reinterpret_cast<char*>(bytes), units - partial, true, &count);
    count = std::clamp(count, 0, units - partial);
    // Widened from the last byte on: character i lies at or above byte i.
    for (int i = count - 1; i >= 0; --i)
        text[partial + i] = bytes[i];
    int32_t total = partial + count;
    if (st == ST_INPUT_NOT_READY || st == ST_WAITING_FOR_INPUT) {
        if (total > 0)
            top_finish_string16(ctx, total);
        else
            pop_top(ctx);
        push_marker64(ctx, total);
        return st;
    }
    if (st) {
        pop_top(ctx);
        return st;
    }
    if (total > 0 && text[total - 1] == '\n') --total;
    return top_finish_string16(ctx, total);
}

// A call that succeeded: the outputs wanted replace the inputs; a statement
// call keeps one value, the null value when nothing was pushed.
int finish_call(EngineContext* ctx, ExtensionCallbacks* cb, int inputs, int nargout) {
    if (cb->pending >= 0) {
        stack_drop_below(ctx, 0, cb->pushed);
        return ST_ILLEGAL;
    }
    if (cb->pushed < cb->nargout) {
        stack_drop_below(ctx, 0, cb->pushed);
        return ST_TOO_MANY_OUTPUTS;
    }
    const int keep = nargout < 0 ? 1 : nargout;
    if (cb->pushed == 0 && keep == 1) {
        if (int st = push_null_value(ctx)) return st;
        cb->pushed = 1;
    }
    return stack_drop_below(ctx, keep, cb->pushed - keep + inputs);
}

// ---------------------------------------------------------------------------
// Deferred calls.

EngineContext* defer_target(const DeferApi& api) {
    if (api.resolver) return reinterpret_cast<EngineContext*>(api.resolver(api.handle));
    return reinterpret_cast<EngineContext*>(api.handle);
}

int queue_deferred(const DeferApi& api, uintptr_t function, uintptr_t argument) {
    EngineContext* ctx = defer_target(api);
    if (ctx == nullptr || ctx->deferred_count < 0 || ctx->deferred_count >= 16) return 0;
    ctx->deferred[ctx->deferred_count++] = DeferredCall{function, argument};
    return 1;
}

int defer_call(DeferApi api, OzmDeferredFn function, uintptr_t argument) {
    if (function == nullptr) return 0;
    return queue_deferred(api, reinterpret_cast<uintptr_t>(function), argument);
}

int defer_value(DeferApi api, const void* buffer) {
    if (buffer == nullptr) return 0;
    return queue_deferred(api, 0, reinterpret_cast<uintptr_t>(buffer));
}

// Values above the current frame: those a builtin may take as arguments.
int32_t values_above_frame(const EngineContext* ctx) {
    return ctx->frame >= 0 ? frame_args_above(ctx) : ctx->desc_top / 3;
}

// The value at `position` and the `count` values on top must lie above the
// current frame.
bool export_positions_ok(EngineContext* ctx, int position, int count) {
    const int32_t above = values_above_frame(ctx);
    return position >= 0 && count >= 0 && position < above && count <= above;
}

// ---------------------------------------------------------------------------
// The image's list of extensions.

const BuiltinRecord* table_named(const ExtensionLoader* loader, const char* name, size_t n) {
    for (const ExtensionLibrary* lists : {loader->new_style, loader->old_style}) {
        const int32_t count = lists == loader->new_style ? loader->new_count : loader->old_count;
        for (int32_t k = 0; k < count; ++k) {
            const ExtensionLibrary& lib = lists[k];
            if (std::strlen(lib.name) == n && same_ignoring_case(lib.name, name, n))
                return lib.table;
        }
    }
    return nullptr;
}

} // namespace

bool ext_executable_folder(char* out, size_t capacity) {
    char path[kPathBytes];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || size_t(n) >= sizeof path) return false;
    path[n] = 0;
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return false;
    *slash = 0;
    const size_t len = size_t(slash - path);
    if (len + 1 > capacity) return false;
    std::memcpy(out, path, len + 1);
    return true;
}

int load_extension(ExtensionLoader* loader, const char* filter, const char* path,
                   EngineContext* ctx, int filter_len) {
    const char* file = file_part(path);
    if (filter != nullptr && !filter_matches(file, filter, filter_len)) return 0;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        refusal(ctx, file, why ? why : "cannot be opened");
        return ST_INIT_FAILED;
    }
    const auto version = symbol<VersionEntry>(library, "GetOZMExtensionsVersion");
    const auto install = symbol<InstallEntry>(library, "InstallOZMExtensions");
    if (version != nullptr && version() != OZM_EXTENSIONS_VERSION) {
        refusal(ctx, file, "built for another version of the extension interface");
        dlclose(library);
        return ST_INIT_FAILED;
    }
    if (version != nullptr && install != nullptr) {
        if (loader->new_count >= kMaxExtensionLibraries) {
            refusal(ctx, file, "too many libraries");
            dlclose(library);
            return ST_INIT_FAILED;
        }
        const OzmBuiltinRecord* table = nullptr;
        install(reinterpret_cast<OzmEngine*>(ctx), OZM_INSTALL_CODE, &table);
        const auto* records = reinterpret_cast<const BuiltinRecord*>(table);
        loader->new_style[loader->new_count++] =
            library_entry(file, records, dlsym(library, "ShutdownOZMExtensions"));
        if (records != nullptr && records->name[0] != 0)
            loader->tables[loader->table_count++] = records;
        return 0;
    }
    if (dlsym(library, "InstallFn") == nullptr) {
        refusal(ctx, file, "no extension interface");
        dlclose(library);
        return ST_INIT_FAILED;
    }
    return install_old_style(loader, library, file, ctx);
}

int ext_load_folder(ExtensionLoader* loader, const char* exe_folder, const char* folder,
                    EngineContext* ctx, const char* filter, int filter_len) {
    const char* name = folder ? folder : kDefaultFolder;
    char dir[kPathBytes];
    if (name[0] == '/') {
        if (std::strlen(name) + 1 > sizeof dir) return ST_INIT_FAILED;
        std::strcpy(dir, name);
    } else if (exe_folder == nullptr || !join_path(dir, sizeof dir, exe_folder, name)) {
        return ST_INIT_FAILED;
    }
    DIR* d = opendir(dir);
    if (d == nullptr) return 0;
    const int32_t first_record = loader->record_fill;
    const int32_t first_library = loader->old_count;
    // Files in the order of their names, so that builtin numbers do not
    // depend on the order of the directory.
    char last[NAME_MAX + 1] = {};
    for (;;) {
        char next[NAME_MAX + 1] = {};
        rewinddir(d);
        while (const dirent* e = readdir(d)) {
            if (!is_library_file(e->d_name) || std::strcmp(e->d_name, last) <= 0) continue;
            if (next[0] == 0 || std::strcmp(e->d_name, next) < 0) std::strcpy(next, e->d_name);
        }
        if (next[0] == 0) break;
        std::strcpy(last, next);
        if (loader->new_count >= kMaxExtensionLibraries) {
            refusal(ctx, next, "too many libraries");
            break;
        }
        char path[kPathBytes];
        if (!join_path(path, sizeof path, dir, next)) {
            refusal(ctx, next, "path too long");
            continue;
        }
        load_extension(loader, filter, path, ctx, filter_len);
    }
    closedir(d);
    close_scan(loader, first_record, first_library);
    return 0;
}

int ext_library_tables(const ExtensionLoader* loader, const BuiltinRecord* const** tables) {
    *tables = loader->tables;
    return loader->table_count;
}

int ext_check_image_list(const ExtensionLoader* loader, EngineContext* ctx, const char* list,
                         int32_t length) {
    // The tables the list names, in its order, one entry per table.
    const BuiltinRecord* listed[kMaxListed];
    int n = 0;
    for (int32_t at = 0; at < length;) {
        const void* sep = std::memchr(list + at, ';', size_t(length - at));
        const int32_t end = sep ? int32_t(static_cast<const char*>(sep) - list) : length;
        const size_t len = stem_length(list + at, size_t(end - at));
        if (len > 0) {
            const BuiltinRecord* t = table_named(loader, list + at, len);
            if (t == nullptr) return ST_INIT_FAILED;
            if (n == 0 || listed[n - 1] != t) {
                if (n == kMaxListed) return ST_INIT_FAILED;
                listed[n++] = t;
            }
        }
        at = end + 1;
    }
    // The extension tables registered, oldest first, must be those.
    int k = 0;
    for (int32_t i = ctx->library_count - 1; i >= 0; --i) {
        const BuiltinRecord* source = library_source(ctx->libraries[i]);
        const bool ours = std::find(loader->tables, loader->tables + loader->table_count, source) !=
                          loader->tables + loader->table_count;
        if (!ours) continue;
        if (k == n || listed[k] != source) return ST_INIT_FAILED;
        ++k;
    }
    return k == n ? 0 : ST_INIT_FAILED;
}

int extension_trampoline(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    return call_extension_function(ctx, reinterpret_cast<ExtFunction>(selector), nargin, nargout);
}

int call_extension_function(EngineContext* ctx, ExtFunction function, int nargin, int nargout) {
    const int32_t above = values_above_frame(ctx);
    if (function == nullptr || nargin < 0 || nargin > above) return ST_ILLEGAL;
    ExtensionCallbacks cb;
    int line = 0; // 1 while a line of input lies on top of the inputs
    int32_t partial = 0;
    bool packed = false;
    // A call made again after its read of a line was suspended reads on.
    bool reading = above > nargin && value_is_marker64(ctx, 0, &partial);
    int r = 2;
    if (reading) {
        stack_drop_below(ctx, 0, 1);
    } else {
        if (count_named_args(ctx, nargin) > 0) {
            const int pairs = named_args_to_end(ctx, nargin);
            if (int st = pack_named_args(ctx, pairs)) return st;
            nargin -= 2 * pairs - 1;
            packed = true;
        }
        r = invoke(ctx, &cb, function, nargin, nargout);
    }
    for (;;) {
        if (!reading) {
            if (r == 0) {
                stack_drop_below(ctx, 0, cb.pushed);
                return cb.last_error != 0 ? cb.last_error : ST_UNKNOWN_ERROR;
            }
            if (r != 2) return finish_call(ctx, &cb, nargin + line, nargout);
            stack_drop_below(ctx, 0, cb.pushed + line);
            if (packed)
                return err_raise_id(ctx, "OZM:badType", -1,
                                    "Stdin not supported with named arguments", -1);
            partial = 0;
        }
        reading = false;
        line = 0;
        if (int st = read_stdin_line(ctx, partial)) return st;
        line = 1;
        r = invoke(ctx, &cb, function, nargin + 1, nargout);
    }
}

int ext_get_defer_api(EngineContext* ctx, DeferApi* api) {
    api->resolver = reinterpret_cast<OzmResolverFn>(ctx->resolver_fn);
    api->defer_call = defer_call;
    api->defer_value = defer_value;
    api->handle = ctx->resolver_fn ? ctx->resolver_handle : reinterpret_cast<uintptr_t>(ctx);
    return 0;
}

int ext_args_size(EngineContext* ctx, int position, int count, int64_t* bytes) {
    if (!export_positions_ok(ctx, position, count)) return ST_TOO_FEW_INPUTS;
    int64_t units = 1 + value_desc(ctx, position)->size + 2;
    for (int p = 0; p < count; ++p)
        units += value_desc(ctx, p)->size + 2;
    *bytes = 8 * units;
    return 0;
}

int ext_export_args(EngineContext* ctx, int position, int count, DeferApi* api, void* records) {
    if (!export_positions_ok(ctx, position, count)) return ST_TOO_FEW_INPUTS;
    if (api) ext_get_defer_api(ctx, api);
    // {int32 count; int32 0}, the very form a deferred value entry reads.
    auto* out = static_cast<uint8_t*>(records);
    const int32_t head[2] = {count, 0};
    std::memcpy(out, head, 8);
    out += 8;
    for (int k = -1; k < count; ++k) {
        const int p = k < 0 ? position : count - 1 - k;
        value_to_record(ctx, p, out);
        out += 8 * (2 + int64_t(value_desc(ctx, p)->size));
    }
    return 0;
}
