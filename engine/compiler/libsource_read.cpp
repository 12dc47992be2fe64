// Reading source texts through the host's hooks: the hook search, the final
// line end, byte-order marks, character-set conversion and the expansion of
// include statements, and the text of one function for its compilation.
//
// Everything happens inside the caller's buffer. An included text is read
// behind the text that includes it and spliced in place of the statement,
// between a pragma that numbers its lines from 1 and one that gives the
// lines after it their own numbers again.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/compiler/libsource.h"
#include "engine/compiler/libsource_scan.h"
#include "engine/core/errors.h"
#include "engine/core/funtab.h"
#include "engine/core/hooks.h"
#include "engine/core/names.h"

namespace {

constexpr char kFunctionExtensions[] = "m\0";
constexpr int64_t kIncludeGap = 32; // bytes between a text and one it includes
constexpr char kIncludePrefix[] = "\n_pragma line 0\n";
constexpr int kPrefixLength = int(sizeof kIncludePrefix) - 1;

// Asks the hooks of the kind for the text; 300 when none has it.
int ask_hooks(EngineContext* ctx, const char* name, const char* extensions, bool library,
              const char* folder, char* buffer, int64_t capacity, int64_t* length, int32_t* line,
              uint8_t* sandboxed) {
    const int size = int(std::min<int64_t>(capacity, INT32_MAX));
    int result = ST_NOT_HERE;
    for_each_hook(ctx, library ? "+readlib" : "+readfn", [&](const BuiltinRecord* rec) {
        const char* ext = extensions;
        do {
            int count = 0;
            int first = 1;
            uint8_t flag = 0;
            result = call_read_source_hook(ctx, rec, name, ext, folder, buffer, size, &count, 0,
                                           &first, &flag);
            if (result == ST_NOT_HERE) continue;
            // A count the buffer cannot hold is refused: the text is not used.
            if (result == ST_OK && (count < 0 || count > size)) result = ST_ILLEGAL;
            *length = count;
            *line = first;
            *sandboxed = flag;
            return true;
        } while (ext != nullptr && *(ext += std::strlen(ext) + 1) != 0);
        return false;
    });
    return result;
}

// The line a `_pragma line n` writes so that the line after it is `line`.
int write_line_pragma(char* out, int32_t line) {
    char digits[12];
    int n = 0;
    uint32_t v = uint32_t(std::max<int32_t>(line - 1, 0));
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    static const char kWord[] = "_pragma line ";
    const int w = int(sizeof kWord) - 1;
    if (out != nullptr) {
        std::memcpy(out, kWord, size_t(w));
        for (int k = 0; k < n; ++k)
            out[w + k] = digits[n - 1 - k];
        out[w + n] = '\n';
    }
    return w + n + 1;
}

// Replaces text[at, at + stmt) (the include statement, on line `line`) by
// the prefix, the included text lying kIncludeGap bytes behind the text,
// and the pragma that restores the numbering. *length grows accordingly.
int splice_include(char* text, int64_t capacity, int64_t* length, int64_t at, int64_t stmt,
                   int64_t included, int32_t line) {
    const int suffix = write_line_pragma(nullptr, line);
    const int64_t len = *length;
    const int64_t grown = len - stmt + kPrefixLength + included + suffix;
    if (grown > capacity) return ST_DATA_OVERFLOW;
    // [statement][tail][gap][included] becomes [statement][included][tail].
    char* tail = text + at + stmt;
    std::rotate(tail, text + len + kIncludeGap, text + len + kIncludeGap + included);
    const int64_t tail_len = len - at - stmt;
    char* incl = text + at + stmt;
    const int64_t incl_to = at + kPrefixLength;
    const int64_t tail_to = incl_to + included + suffix;
    char* tail_now = incl + included;
    if (kPrefixLength >= stmt) {
        std::memmove(text + tail_to, tail_now, size_t(tail_len));
        std::memmove(text + incl_to, incl, size_t(included));
    } else {
        std::memmove(text + incl_to, incl, size_t(included));
        std::memmove(text + tail_to, tail_now, size_t(tail_len));
    }
    std::memcpy(text + at, kIncludePrefix, size_t(kPrefixLength));
    write_line_pragma(text + incl_to + included, line);
    *length = grown;
    return ST_OK;
}

// Expands the include statements of text[0, *length) at options.include_depth.
int expand_includes(EngineContext* ctx, SourceOptions options, char* text, int64_t capacity,
                    int64_t* length) {
    const int depth = options.include_depth;
    int64_t pos = -1;
    int32_t line = 1;
    for (;;) {
        int64_t stmt = 0, name_at = 0;
        bool if_exists = false;
        int name_len = 0;
        if (int st = scan_include(*length, text, ctx, &pos, &line, &stmt, &if_exists, &name_at,
                                  &name_len))
            return st;
        if (pos < 0) return ST_OK;
        if (depth <= 0) {
            ctx->err_line = line;
            return ST_INCLUDE_DEPTH;
        }
        const int64_t room = capacity - *length - kIncludeGap;
        if (room < 1) return ST_DATA_OVERFLOW;
        char* into = text + *length + kIncludeGap;
        int64_t included = 0;
        int32_t first = 1;
        uint8_t sandboxed = 0;
        SourceOptions inner = options;
        inner.include_depth = depth - 1;
        inner.quiet = if_exists;
        int st = read_source_text(ctx, text + name_at, name_len, inner, into, room, &included,
                                  &first, &sandboxed);
        if (if_exists && (st == ST_SOURCE_NOT_FOUND || st == ST_LIBRARY_NOT_FOUND)) {
            st = ST_OK;
            included = 0;
        }
        if (st) return st;
        if (int s = splice_include(text, capacity, length, pos, stmt, included, line)) return s;
        pos += kPrefixLength + included + write_line_pragma(nullptr, line);
    }
}

} // namespace

int read_source_text(EngineContext* ctx, const char* name, int name_len, SourceOptions options,
                     char* buffer, int64_t capacity, int64_t* length, int32_t* line,
                     uint8_t* sandboxed) {
    const bool library = options.library;
    *length = 0;
    *line = 1;
    *sandboxed = 0;
    char key[kName32 + 1] = {};
    std::memcpy(key, name, size_t(std::clamp(name_len, 0, kName32)));
    if (capacity < 0) return ST_DATA_OVERFLOW;

    int st = ask_hooks(ctx, key, options.extensions, library, options.folder, buffer, capacity,
                       length, line, sandboxed);
    if (st == ST_NOT_HERE) {
        const int code = library ? ST_LIBRARY_NOT_FOUND : ST_SOURCE_NOT_FOUND;
        if (!options.quiet) {
            err_format(ctx, code, -1, 0, int(std::strlen(key)), key);
            err_commit(ctx);
        }
        return code;
    }
    if (st || *length == 0) return st;

    if (options.include_depth >= 0 && !lex_is_line_end(buffer[*length - 1])) {
        if (*length >= capacity) return ST_DATA_OVERFLOW;
        buffer[(*length)++] = '\n';
    }
    if (ctx->bom_length_fn) {
        const int bom = ctx->bom_length_fn(reinterpret_cast<const uint8_t*>(buffer),
                                           int(std::min<int64_t>(*length, INT32_MAX)));
        if (bom > 0 && bom <= *length) {
            std::memmove(buffer, buffer + bom, size_t(*length - bom));
            *length -= bom;
        }
    }
    if (options.convert) {
        for_each_hook(ctx, "+convertcharset", [&](const BuiltinRecord* rec) {
            int count = int(std::min<int64_t>(*length, INT32_MAX));
            st = call_convert_charset_hook(ctx, rec, buffer,
                                           int(std::min<int64_t>(capacity, INT32_MAX)), &count);
            if (st == ST_OK && (count < 0 || count > capacity)) st = ST_ILLEGAL;
            if (st == ST_OK) *length = count;
            return true;
        });
        if (st) return st;
    }
    if (options.include_depth < 0) return ST_OK;
    return expand_includes(ctx, options, buffer, capacity, length);
}

namespace {

// The text of function `name` (class cls) of library `library`, from its
// definition on; 222 when the library's text does not define it.
int library_function_source(EngineContext* ctx, int32_t library, const char* name, int name_len,
                            const char* cls, int cls_len, char* buffer, int64_t capacity,
                            int64_t* length, int32_t* line) {
    uint8_t sandboxed = 0;
    const UserFunctionEntry* lib =
        library < ctx->fun_count && library < ctx->fun_max ? funtab_entry(ctx, library) : nullptr;
    const char* lib_name;
    int lib_len;
    if (lib == nullptr || lib->name != FUN_ENTRY_LIBRARY ||
        sym_name(ctx, lib->flags, &lib_name, &lib_len) != 0)
        return ST_SOURCE_NOT_FOUND;
    const LibraryExtensions ext(ctx);
    int32_t first = 1;
    if (int st = read_source_text(ctx, lib_name, lib_len,
                                  {.extensions = ext.list,
                                   .library = true,
                                   .include_depth = kMaxIncludeDepth,
                                   .convert = true,
                                   .quiet = true},
                                  buffer, capacity, length, &first, &sandboxed))
        return st == ST_LIBRARY_NOT_FOUND ? ST_SOURCE_NOT_FOUND : st;

    int64_t pos = -1;
    int32_t at_line = 1;
    bool is_private = false, hidden = false;
    SourceDefinition d{};
    for (;;) {
        const int st =
            scan_definition(*length, buffer, ctx, &pos, &at_line, &d, &is_private, &hidden, true);
        if (st == ST_END_OF_FILE) return ST_SOURCE_NOT_FOUND;
        if (st) return st;
        if (d.name_len != name_len || std::memcmp(d.name, name, size_t(name_len)) != 0) continue;
        if (d.cls_len != cls_len || (cls_len > 0 && std::memcmp(d.cls, cls, size_t(cls_len)) != 0))
            continue;
        // d points into the buffer, which the move below overwrites.
        std::memmove(buffer, buffer + pos, size_t(*length - pos));
        *length -= pos;
        *line = at_line + first - 1;
        return ST_OK;
    }
}

} // namespace

int load_function_source(int32_t index, EngineContext* ctx, char* buffer, int64_t capacity,
                         int64_t* length, int32_t* line) {
    *line = 1;
    if (index < 1 || index >= ctx->fun_count || index >= ctx->fun_max) return ST_UNDEFINED_NAME;
    const UserFunctionEntry* e = funtab_entry(ctx, index);
    const char *name, *cls = nullptr;
    int name_len, cls_len = 0;
    if (!funtab_is_function(e) || sym_name(ctx, e->name, &name, &name_len) != 0 ||
        (e->cls != 0 && sym_name(ctx, e->cls, &cls, &cls_len) != 0))
        return ST_UNDEFINED_NAME;
    const int32_t library = int32_t(uint32_t(e->flags) & kFunLibraryMask);
    uint8_t sandboxed = 0;
    const auto function_file = [&] {
        return read_source_text(ctx, name, name_len,
                                {.extensions = kFunctionExtensions, .convert = true, .quiet = true},
                                buffer, capacity, length, line, &sandboxed);
    };
    if (library == 0) return function_file();
    // A name that the code of a library calls and its text does not define
    // is a function file, as from the command line.
    const int st = library_function_source(ctx, library, name, name_len, cls, cls_len, buffer,
                                           capacity, length, line);
    return st == ST_SOURCE_NOT_FOUND && cls_len == 0 ? function_file() : st;
}
