// Builtins that query the engine. They only read the engine's tables; names are
// compared exactly and cut to 32 bytes the way the compiler cuts them.
#include "engine/corefun/engine_queries.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/builtin.h"
#include "engine/compiler/inline_fun.h"
#include "engine/core/frame_walk.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"
#include "engine/corefun/engine_listings.h"

namespace {

// The 32 reserved words, in the order `iskeyword` with no argument pushes them; `is_keyword` scans
// the same array linearly.
constexpr const char* kKeywords[] = {
    "break",
    "case",
    "catch",
    "classdef",
    "continue",
    "else",
    "elseif",
    "end",
    "endfunction",
    "for",
    "function",
    "global",
    "goto",
    "hideimplementation",
    "if",
    "include",
    "includeifexists",
    "otherwise",
    "parfor",
    "persistent",
    "private",
    "public",
    "repeat",
    "return",
    "spmd",
    "switch",
    "try",
    "until",
    "use",
    "useifexists",
    "while",
    "_pragma",
};
// `builtin_iskeyword` passes the literal 32 to `push_list_or_struct`, so this assert keeps that
// count in step with the array.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 32, "the keyword list has 32 names");

constexpr const char* kVersion = "OZM 7.0";

// The comparison is exact and case-sensitive: "while" is a keyword, "While" is not.
bool is_keyword(std::string_view name) {
    for (const char* k : kKeywords)
        if (name == k) return true;
    return false;
}

// The argument on top as a name of at most 32 bytes (longer text names
// nothing: *valid false), popped.
int pop_name(EngineContext* ctx, char* name, bool* valid) {
    // The buffer is two bytes wider than a name, so a text longer than kName32 is told apart from
    // one that just fits.
    int32_t n = 0;
    char buffer[kName32 + 2];
    const int st = arg_get_string8_copy(ctx, 0, buffer, int32_t(sizeof buffer), &n);
    // A too-large status is not a failure here; it only makes the name invalid, and the argument
    // is still popped.
    if (st != 0 && st != ST_TOO_LARGE) return st;
    *valid = st == 0 && n <= kName32 && std::memchr(buffer, 0, size_t(n)) == nullptr;
    // A text with a zero byte inside is refused, since later `strlen` and C-string comparisons
    // would see only the part before it. An invalid name is left empty.
    std::memcpy(name, buffer, size_t(*valid ? n : 0));
    name[*valid ? n : 0] = 0;
    // The argument is popped in every success case, so each caller consumes exactly one value
    // whatever the name was.
    pop_top(ctx);
    return 0;
}

// Joins a prefix and a name into one string, cutting the second piece first and then the first at
// the buffer size; `which` uses it for results such as "(var)/x".
int push_text(EngineContext* ctx, std::string_view a, std::string_view b) {
    char text[kFullNameBytes + 16];
    const size_t na = std::min(a.size(), sizeof text), nb = std::min(b.size(), sizeof text - na);
    std::memcpy(text, a.data(), na);
    std::memcpy(text + na, b.data(), nb);
    return push_string_bytes(ctx, int32_t(na + nb), text);
}

// Writes one line as the label, the size with its unit from `print_byte_size`, and a newline.
void write_line(EngineContext* ctx, int fd, const char* label, int64_t bytes) {
    io_write(ctx, fd, label, -1);
    print_byte_size(ctx, fd, bytes);
    io_write_newline(ctx, fd);
}

// Byte counts of the engine's block: the parts in use and the total capacity.
struct MemoryUse {
    int64_t data, descr, variables, max;
};

// Data and variable cells count 8 bytes each and descriptors 4. For example, data_top 1000,
// desc_top 200 and 50 variable cells give 8000 + 800 + 400 = 9200 bytes used.
MemoryUse memory_use(EngineContext* ctx) {
    MemoryUse m;
    m.data = 8 * int64_t(ctx->data_top);
    m.descr = 4 * int64_t(ctx->desc_top);
    m.variables = 8 * int64_t(variable_cells_used(ctx));
    m.max = 4 * int64_t(ctx->desc_cap) + 8 * int64_t(ctx->data_cap) + 8 * int64_t(ctx->var_cells);
    return m;
}

// Adds one real-valued field. The struct must already be directly under the pushed value, because
// `struct_set_field` runs after the push.
int push_field(EngineContext* ctx, const char* field, double x) {
    int32_t id;
    if (int st = sym_intern(ctx, field, -1, kName32, &id)) return st;
    if (int st = push_real(ctx, x)) return st;
    return struct_set_field(ctx, id);
}

// With no output the sizes are written between buffering on and off; otherwise they are pushed as
// a struct with "used" and "max", plus the three parts when details is set.
int memory(EngineContext* ctx, bool details, int nargout, int fd) {
    const MemoryUse m = memory_use(ctx);
    const int64_t used = m.data + m.descr + m.variables;
    if (nargout < 1) {
        io_set_buffering(ctx, fd, 1);
        write_line(ctx, fd, "Used: ", used);
        write_line(ctx, fd, "Max: ", m.max);
        if (details) {
            write_line(ctx, fd, "Data: ", m.data);
            write_line(ctx, fd, "Descr: ", m.descr);
            write_line(ctx, fd, "Variables: ", m.variables);
        }
        io_set_buffering(ctx, fd, 0);
        return 0;
    }
    if (int st = push_empty_struct(ctx)) return st;
    int st = push_field(ctx, "used", double(used));
    if (st == 0) st = push_field(ctx, "max", double(m.max));
    if (st == 0 && details) st = push_field(ctx, "data", double(m.data));
    if (st == 0 && details) st = push_field(ctx, "descr", double(m.descr));
    if (st == 0 && details) st = push_field(ctx, "variables", double(m.variables));
    // If any field fails, the half-built struct is popped so the stack is as the call found it.
    if (st) pop_top(ctx);
    return st;
}

// Mode s: the sizes of the platform's types and its layouts.
int sizes(EngineContext* ctx, int nargout, int fd) {
    struct Size {
        const char* name;
        int bytes;
    };
    // Only the pointer size is measured; the other three sizes are fixed numbers.
    const Size list[] = {{"int", 4}, {"double", 8}, {"single", 4}, {"ptr", int(sizeof(void*))}};
    if (nargout < 1) {
        io_set_buffering(ctx, fd, 1);
        for (const Size& s : list) {
            io_write(ctx, fd, s.name, -1);
            io_write(ctx, fd, ": ", 2);
            io_write_number(ctx, fd, s.bytes);
            io_write(ctx, fd, " bytes", -1);
            io_write_newline(ctx, fd);
        }
        io_write(ctx, fd, "little-endian", -1);
        io_write_newline(ctx, fd);
        io_write(ctx, fd, "array layout: row-wise", -1);
        io_write_newline(ctx, fd);
        io_set_buffering(ctx, fd, 0);
        return 0;
    }
    if (int st = push_empty_struct(ctx)) return st;
    int st = 0;
    for (const Size& s : list)
        if (st == 0) st = push_field(ctx, s.name, s.bytes);
    // The "be" and "columnwise" flags are always false, matching the little-endian and row-wise
    // lines printed above.
    for (const char* flag : {"be", "columnwise"}) {
        int32_t id;
        if (st == 0) st = sym_intern(ctx, flag, -1, kName32, &id);
        if (st == 0) st = push_bool(ctx, false);
        if (st == 0) st = struct_set_field(ctx, id);
    }
    if (st) pop_top(ctx);
    return st;
}

// Pushes the version text when an output is wanted; otherwise it writes it to fd.
int version(EngineContext* ctx, int nargout, int fd) {
    if (nargout >= 1) return push_string_bytes(ctx, -1, kVersion);
    io_set_buffering(ctx, fd, 1);
    io_write(ctx, fd, kVersion, -1);
    io_write_newline(ctx, fd);
    io_set_buffering(ctx, fd, 0);
    return 0;
}

// The arguments of info, inmem and memory: the descriptor that the named
// argument fd chooses (no other name is taken) and the position of the one
// argument that is not named (-1 when there is none). Nothing is removed, so
// that a call refused for room runs again as it was.
struct InfoArgs {
    int fd = 1;
    int plain = 0; // arguments that are not named
    int position = -1;
};

// Scans from the deepest argument up. A named marker at p has its value at p-1, so p must be at
// least 1. If "fd" was never interned (sym_find gives 0), every named argument is unknown.
int read_info_args(EngineContext* ctx, int nargin, InfoArgs* a) {
    const int32_t fd_name = sym_find(ctx, "fd", 2);
    for (int p = nargin - 1; p >= 0; --p) {
        if (p >= 1 && value_is_named_marker(ctx, p)) {
            if (fd_name == 0 || value_desc(ctx, p)->kind != fd_name) return ST_UNKNOWN_NAMED_ARG;
            int32_t fd;
            if (int st = arg_get_int_scalar(ctx, p - 1, false, &fd)) return st;
            a->fd = fd;
            --p; // its value
            continue;
        }
        ++a->plain;
        // Because the scan runs downward, position ends at the lowest plain argument; callers
        // refuse more than one plain argument anyway.
        a->position = p;
    }
    return 0;
}

// The mode an info argument names ('n' for "internal"); 109 for a text that
// names none.
int info_mode(EngineContext* ctx, int position, char* mode) {
    // Reads at most 8 bytes. Only the full word "internal" selects 'n'; otherwise the first letter
    // decides, so "vars" gives 'v'. An initial 'I' is refused because that mode is reached only
    // through inmem.
    char word[9] = {};
    int32_t n = 0;
    if (int st = arg_get_string8_copy(ctx, position, word, 8, &n); st != 0 && st != ST_TOO_LARGE)
        return st;
    const bool internal = n == 8 && std::memcmp(word, "internal", 8) == 0;
    if (n == 0 || word[0] == 'I' || (!internal && !std::strchr("vlfmgpubeots", word[0])))
        return ST_UNKNOWN_OPTION;
    *mode = internal ? 'n' : word[0];
    return 0;
}

// True only for the exact 7-byte text "details"; a longer text such as "detailsx" gives n other
// than 7.
bool is_details(EngineContext* ctx, int position) {
    char word[9] = {};
    int32_t n = 0;
    const int st = arg_get_string8_copy(ctx, position, word, 8, &n);
    return (st == 0 || st == ST_TOO_LARGE) && n == 7 && std::memcmp(word, "details", 7) == 0;
}

} // namespace

// Below 65536 the exact count is written. Otherwise it is divided down: 70000 gives 68 KB, and
// 100000000 gives 95 MB.
void print_byte_size(EngineContext* ctx, int fd, int64_t n) {
    if (n < 65536) {
        io_write_number(ctx, fd, double(n));
        io_write(ctx, fd, " bytes", -1);
    } else if (n < 0x4000000) {
        io_write_number(ctx, fd, double(n / 1024));
        io_write(ctx, fd, " KB", -1);
    } else {
        io_write_number(ctx, fd, double(n / 1048576));
        io_write(ctx, fd, " MB", -1);
    }
}

// Ignores its arguments and pushes true only when the selector is 't'.
int builtin_platform_flag(EngineContext* ctx, int, int, uintptr_t selector) {
    return push_bool(ctx, selector == 't');
}

// With no argument, all 32 keywords are pushed and then packed into one list. With an argument, a
// name that is invalid under `pop_name` gives false.
int builtin_iskeyword(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin == 0) {
        for (const char* k : kKeywords)
            if (int st = push_string_bytes(ctx, -1, k)) return st;
        return push_list_or_struct(ctx, 32, false, nullptr, 0);
    }
    char name[kName32 + 1];
    bool valid;
    if (int st = pop_name(ctx, name, &valid)) return st;
    return push_bool(ctx, valid && is_keyword(name));
}

// The name must be non-empty and shorter than kName32, so "=" plus the name plus the terminator
// fits in the kName32+1 byte record buffer.
int builtin_hasfeature(EngineContext* ctx, int, int, uintptr_t) {
    char name[kName32 + 1];
    bool valid;
    if (int st = pop_name(ctx, name, &valid)) return st;
    bool found = false;
    if (valid && name[0] != 0 && std::strlen(name) < kName32) {
        char record[kName32 + 1] = "=";
        std::strcat(record, name);
        found = find_library_record(ctx, record, nullptr, 0, nullptr) != nullptr;
    }
    return push_bool(ctx, found);
}

// A name that is invalid or not a local gives false, and so does a negative slot word. Otherwise,
// the first four bytes of the variable's block hold its flags, and the VALUE_VARREF bit marks a
// global.
int builtin_isglobal(EngineContext* ctx, int, int, uintptr_t) {
    char name[kName32 + 1];
    bool valid;
    if (int st = pop_name(ctx, name, &valid)) return st;
    const int32_t i = valid ? local_index_by_name(ctx, name) : -1;
    const int32_t* slot = i >= 0 ? local_slot_word(ctx, i) : nullptr;
    bool global = false;
    if (slot != nullptr && *slot >= 0) {
        uint32_t flags;
        std::memcpy(&flags, varblock_data(ctx, *slot), 4);
        global = (flags & VALUE_VARREF) != 0;
    }
    return push_bool(ctx, global);
}

// Looks the name up in order: local variable, then a function in the running library (an index of
// 0 or less counts as not found), then builtin, then keyword. The first match wins, and no match
// gives an empty string.
int builtin_which(EngineContext* ctx, int, int, uintptr_t) {
    char name[kName32 + 1];
    bool valid;
    if (int st = pop_name(ctx, name, &valid)) return st;
    const int len = int(std::strlen(name));
    if (!valid || len == 0) return push_string_bytes(ctx, 0, "");
    if (local_index_by_name(ctx, name) >= 0) return push_text(ctx, "(var)/", name);
    const int index = find_function_qualified(kName32, name, ctx, running_library(ctx));
    if (index > 0) {
        char full[kFullNameBytes];
        int n;
        function_full_name(&n, ctx, index, full);
        return push_text(ctx, std::string_view(full, size_t(n)), "");
    }
    if (name_is_builtin(ctx, name, len)) return push_text(ctx, "(native)/", name);
    if (is_keyword(name)) return push_text(ctx, "(keyword)/", name);
    return push_string_bytes(ctx, 0, "");
}

// Selector 'm' (inmem) takes no plain argument and lists mode 'I'. 'M' (memory) takes only
// "details": any other char gives unknown-option and any other type wrong-type. `info` without a
// mode reports the version.
int builtin_info(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    InfoArgs a;
    if (int st = read_info_args(ctx, nargin, &a)) return st;
    if (a.plain > (selector == 'm' ? 0 : 1)) return ST_BAD_ARGUMENT;
    char mode = 0;
    if (selector == 'm') {
        mode = 'I';
    } else if (selector == 'M') {
        if (a.plain == 1 && !is_details(ctx, a.position))
            return value_is_char(ctx, a.position) ? ST_UNKNOWN_OPTION : ST_WRONG_TYPE;
    } else if (a.plain == 1) {
        if (int st = info_mode(ctx, a.position, &mode)) return st;
    }
    const bool collect = nargout >= 1;
    int st;
    if (selector == 'M')
        st = memory(ctx, a.plain == 1, nargout, a.fd);
    else if (mode == 0)
        st = version(ctx, nargout, a.fd);
    else if (mode == 's')
        st = sizes(ctx, nargout, a.fd);
    else
        st = info_listing(ctx, mode, collect, a.fd);
    // The arguments are dropped only after success, so a refused call finds them in place when it
    // runs again.
    if (st) return st;
    // The arguments go from under the result.
    stack_drop_below(ctx, collect ? 1 : 0, nargin);
    // A call used as a statement gets a null pushed, so a value stands where the call was.
    return nargout < 0 ? push_null(ctx) : 0;
}
