// Classes and objects: the class name of a value, structures made into
// objects of a class (with their parents), the tests of class membership,
// and the listings of parents and methods.
//
// A parent lies in an object as a field named by the parent's class symbol
// whose value is the parent itself (a container whose kind equals that
// name); the parents given to `class` come first, in argument order, before
// the object's own fields.
#include "engine/corefun/classes.h"

#include <cstring>

#include "engine/core/builtins.h"
#include "engine/core/containers.h"
#include "engine/core/funtab.h"
#include "engine/core/numeric.h"
#include "engine/core/stream.h"
#include "engine/core/strings.h"
#include "engine/corefun/structs.h"

namespace {

constexpr int kMaxClassName = 32;
constexpr int kMaxSymbolName = 255; // no symbol is longer

struct ClassNameRecord {
    int32_t code;
    const char* name;
};

// The record {0, ""} ends the table.
constexpr ClassNameRecord kClassNames[] = {
    {10, "double"}, {11, "char"},   {13, "list"}, {14, "struct"}, {15, "cell"}, {16, "structarray"},
    {17, "inline"}, {18, "funref"}, {19, "null"}, {20, "binary"}, {0, ""},
};

enum ClassCode : int32_t {
    CODE_DOUBLE = 10,
    CODE_LIST = 13, // to 16 structarray, by container kind
    CODE_INLINE = 17,
    CODE_FUNREF = 18,
    CODE_NULL = 19,
    CODE_BINARY = 20,
};

bool name_of_code(int32_t code, const char** name, int* length) {
    for (const ClassNameRecord* r = kClassNames; r->code != 0; ++r) {
        if (r->code != code) continue;
        *name = r->name;
        *length = int(std::strlen(r->name));
        return true;
    }
    return false;
}

// The class name of a typed value (an ArrayBlock or another typed block).
bool typed_class_name(EngineContext* ctx, int position, char buffer[33], const char** name,
                      int* length) {
    const int32_t kind = value_desc(ctx, position)->kind;
    const char* text = nullptr;
    switch (kind) {
    case BLOCK_LOGICAL_ARRAY:
        text = "logical";
        break;
    case BLOCK_CHAR_ARRAY:
        text = "char";
        break;
    case BLOCK_INLINE_FUNCTION:
        return name_of_code(CODE_INLINE, name, length);
    case BLOCK_FUNCTION_REF:
        return name_of_code(CODE_FUNREF, name, length);
    case BLOCK_NULL:
        return name_of_code(CODE_NULL, name, length);
    case BLOCK_NUMERIC_ARRAY: {
        ArrayView v;
        if (array_view(ctx, position, &v)) text = element_class(v.code);
        break;
    }
    default:
        // A native class without a name is binary data like any other block.
        if (kind >= BLOCK_FIRST_NATIVE_CLASS) text = class_name_of_kind(ctx, kind, buffer);
        break;
    }
    if (text == nullptr) return name_of_code(CODE_BINARY, name, length);
    *name = text;
    *length = int(std::strlen(text));
    return true;
}

bool is_object_kind(int32_t kind) {
    return kind < CONTAINER_LIST || kind > CONTAINER_FREE_LIST;
}

// A parent embedded in an object: a container field whose kind is its name.
bool is_parent_record(const ValueRecord* r) {
    return (r->flags & kClassBits) == VALUE_CONTAINER && r->name != 0 && r->kind == r->name;
}

// The character array at a position as 8-bit text: the low bytes of at most
// kMaxSymbolName units into out, and its full length. 46 for other values.
int arg_name_text(EngineContext* ctx, int position, char out[kMaxSymbolName], int32_t* length) {
    uint16_t* units;
    int32_t n;
    if (int st = arg_get_string16(ctx, position, &units, &n)) return st;
    for (int32_t i = 0; i < n && i < kMaxSymbolName; ++i)
        out[i] = char(units[i] & 0xff);
    *length = n;
    return 0;
}

// The symbol of a class name that may exist; 0 when it was never interned.
int32_t class_symbol(EngineContext* ctx, const char* name, int32_t length) {
    return length > 0 && length <= kMaxSymbolName ? sym_find(ctx, name, length) : 0;
}

// ---------------------------------------------------------------------------
// class(s, name, parent1, ...)

// Only a structure or an object becomes an object: the records of other
// containers are elements or extents, not named fields.
bool may_become_object(const ValueDescriptor* d) {
    return desc_class(d) == VALUE_CONTAINER &&
           (d->kind == CONTAINER_STRUCT || is_object_kind(d->kind));
}

// True when one of the object's own fields is named `name`.
bool has_field(EngineContext* ctx, int position, int32_t name) {
    uint64_t* p = value_payload(ctx, position);
    const uint64_t* end = p + value_desc(ctx, position)->size;
    for (; p < end; p = record_next(p))
        if (reinterpret_cast<const ValueRecord*>(p)->name == name) return true;
    return false;
}

// Checks the parents at positions count - 1 (the first) to 0 against the
// structure at s_pos and gives the units their fields take.
int check_parents(EngineContext* ctx, int count, int s_pos, int64_t* units) {
    *units = 0;
    for (int i = 0; i < count; ++i) {
        const int pos = count - 1 - i;
        if (!value_is_object(ctx, pos)) return ST_NON_OBJECT_ARG;
        const ValueDescriptor* d = value_desc(ctx, pos);
        if (has_field(ctx, s_pos, d->kind)) return ST_UNDEFINED_FIELD;
        for (int j = 0; j < i; ++j)
            if (value_desc(ctx, count - 1 - j)->kind == d->kind) return ST_UNDEFINED_FIELD;
        *units += 2 + int64_t(d->size);
    }
    if (int64_t(ctx->data_top) + *units + 1 > ctx->data_cap) return ST_DATA_OVERFLOW;
    if (value_desc(ctx, s_pos)->size + *units > INT32_MAX) return ST_TOO_LARGE;
    return 0;
}

// The structure on top takes the parents at positions count (the first) to
// 1 as its leading fields; the room was checked.
void embed_parents(EngineContext* ctx, int count, int64_t units) {
    const int64_t own = value_desc(ctx, 0)->size;
    top_resize(ctx, own + units);
    uint64_t* p = value_payload(ctx, 0);
    std::memmove(p + units, p, size_t(own) * 8);
    for (int pos = count; pos >= 1; --pos) {
        const ValueDescriptor* d = value_desc(ctx, pos);
        *reinterpret_cast<ValueRecord*>(p) =
            ValueRecord{d->flags & kClassBits, d->size, d->kind, d->kind};
        std::memcpy(p + 2, value_payload(ctx, pos), size_t(d->size) * 8);
        p += 2 + d->size;
    }
}

int make_object(EngineContext* ctx, int nargin) {
    const int parents = nargin - 2;
    const int s_pos = nargin - 1;
    if (!may_become_object(value_desc(ctx, s_pos))) return ST_WRONG_ARG_TYPE;
    uint16_t* units;
    int32_t n;
    if (int st = arg_get_string16(ctx, parents, &units, &n)) return st;
    if (n > kMaxClassName) return ST_NAME_TOO_LONG;
    int64_t added = 0;
    if (int st = check_parents(ctx, parents, s_pos, &added)) return st;
    // Interning comes last: it changes no value, so a failure leaves the
    // arguments as they were.
    int32_t cls = 0;
    if (n > 0)
        if (int st = arg_field_symbol(ctx, parents, true, &cls)) return st;
    roll_to_top(ctx, s_pos);
    if (parents > 0) embed_parents(ctx, parents, added);
    if (cls != 0) value_desc(ctx, 0)->kind = cls;
    return stack_drop_below(ctx, 1, nargin - 1);
}

// ---------------------------------------------------------------------------
// isa(x, name)

bool is_plain(EngineContext* ctx, int position) {
    return desc_is_plain(value_desc(ctx, position));
}

bool is_typed(EngineContext* ctx, int position, int32_t kind) {
    const ValueDescriptor* d = value_desc(ctx, position);
    return desc_class(d) == VALUE_TYPED && d->kind == kind;
}

// The groups of classes isa knows by name; false when name is none of them.
bool isa_group(EngineContext* ctx, int position, const char* name, int32_t length, bool* yes) {
    auto named = [&](const char* group) {
        return length == int32_t(std::strlen(group)) &&
               std::memcmp(name, group, size_t(length)) == 0;
    };
    ArrayView v;
    const bool array = array_view(ctx, position, &v) && !is_plain(ctx, position);
    if (named("numeric")) {
        *yes = is_plain(ctx, position) || is_typed(ctx, position, BLOCK_NUMERIC_ARRAY);
    } else if (named("integer")) {
        *yes = array && elem_is_int(v.code);
    } else if (named("float")) {
        *yes = is_plain(ctx, position) ||
               (is_typed(ctx, position, BLOCK_NUMERIC_ARRAY) && array && elem_is_float(v.code));
    } else if (named("cell")) {
        *yes = value_is_list_or_cell(ctx, position);
    } else {
        return false;
    }
    return true;
}

// An object is of its own class and of the class of every parent at any
// depth.
int object_isa(EngineContext* ctx, int position, const char* name, int32_t length, bool* yes) {
    *yes = false;
    const int32_t cls = class_symbol(ctx, name, length);
    if (cls == 0) return 0;
    const ValueDescriptor* d = value_desc(ctx, position);
    if (d->kind == cls) {
        *yes = true;
        return 0;
    }
    int64_t offset, units;
    const int st = container_find_field(ctx, d->kind, value_payload(ctx, position), d->size, cls,
                                        &offset, &units);
    if (st == ST_UNDEFINED_FIELD) return 0;
    *yes = st == 0;
    return st;
}

int isa_test(EngineContext* ctx, const char* name, int32_t length, bool* yes) {
    *yes = false;
    if (length == 0 || length > kMaxSymbolName) return 0;
    if (value_is_object(ctx, 1)) return object_isa(ctx, 1, name, length, yes);
    if (isa_group(ctx, 1, name, length, yes)) return 0;
    char buffer[33];
    const char* own;
    int own_length;
    if (class_name(ctx, 1, buffer, &own, &own_length))
        *yes = own_length == length && std::memcmp(own, name, size_t(length)) == 0;
    return 0;
}

// ---------------------------------------------------------------------------
// methods(name)

// Calls fn(text, length) with the name of every method of class cls that
// the running code may list, in table order, until fn returns a status.
template <class Fn> int each_method(EngineContext* ctx, int32_t cls, Fn fn) {
    if (cls == 0) return 0;
    const int32_t n = ctx->fun_count < ctx->fun_max ? ctx->fun_count : ctx->fun_max;
    for (int32_t i = 1; i < n; ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        if (!funtab_is_function(e) || e->cls != cls) continue;
        if ((uint32_t(e->flags) & kFunPrivate) && !ctx->ignore_private) continue;
        const char* text;
        int len;
        if (sym_name(ctx, e->name, &text, &len)) continue;
        if (int st = fn(text, len)) return st;
    }
    return 0;
}

// The names as a list pushed on top.
int push_method_list(EngineContext* ctx, int32_t cls) {
    int pushed = 0;
    int st = each_method(ctx, cls, [&](const char* text, int len) {
        const int s = push_string_bytes(ctx, len, text);
        if (s == 0) ++pushed;
        return s;
    });
    if (st == 0) st = push_list_or_struct(ctx, pushed, false, nullptr, 0);
    if (st) stack_drop_below(ctx, 0, pushed);
    return st;
}

// The text of the name at position 0 written to standard output, in chunks
// of at most kMaxSymbolName bytes.
int write_name(EngineContext* ctx) {
    char chunk[kMaxSymbolName];
    for (int32_t done = 0;;) {
        uint16_t* units;
        int32_t n;
        if (int st = arg_get_string16(ctx, 0, &units, &n)) return st;
        const int32_t len = n - done < kMaxSymbolName ? n - done : kMaxSymbolName;
        if (len <= 0) return 0;
        for (int32_t i = 0; i < len; ++i)
            chunk[i] = char(units[done + i] & 0xff);
        if (int st = io_write(ctx, 1, chunk, len)) return st;
        done += len;
    }
}

int write_method_list(EngineContext* ctx, int32_t cls) {
    if (cls == 0) {
        static const char kNone[] = "No method for class ";
        if (int st = io_write(ctx, 1, kNone, int(sizeof kNone) - 1)) return st;
        if (int st = write_name(ctx)) return st;
        return io_write_newline(ctx, 1);
    }
    if (int st = io_set_buffering(ctx, 1, 1)) return st;
    const int st = each_method(ctx, cls, [&](const char* text, int len) {
        if (int s = io_write(ctx, 1, text, len)) return s;
        return io_write_newline(ctx, 1);
    });
    const int closed = io_set_buffering(ctx, 1, 0);
    return st ? st : closed;
}

} // namespace

const char* element_class(uint32_t code) {
    switch (code) {
    case ELEM_INT8:
        return "int8";
    case ELEM_INT16:
        return "int16";
    case ELEM_INT32:
        return "int32";
    case ELEM_INT64:
        return "int64";
    case ELEM_UINT8:
        return "uint8";
    case ELEM_UINT16:
        return "uint16";
    case ELEM_UINT32:
        return "uint32";
    case ELEM_UINT64:
        return "uint64";
    case ELEM_DOUBLE:
    case ELEM_DOUBLE_COMPLEX:
        return "double";
    case ELEM_SINGLE:
    case ELEM_SINGLE_COMPLEX:
        return "single";
    default:
        return nullptr;
    }
}

bool class_name(EngineContext* ctx, int position, char buffer[33], const char** name, int* length) {
    const ValueDescriptor* d = value_desc(ctx, position);
    switch (desc_class(d)) {
    case VALUE_TYPED:
        return typed_class_name(ctx, position, buffer, name, length);
    case VALUE_CONTAINER:
        if (d->kind >= CONTAINER_LIST && d->kind <= CONTAINER_STRUCT_ARRAY)
            return name_of_code(CODE_LIST + d->kind, name, length);
        // A value sequence names no class, nor does an object kind that is
        // no symbol.
        return is_object_kind(d->kind) && sym_name(ctx, d->kind, name, length) == 0;
    default:
        return desc_is_plain(d) && name_of_code(CODE_DOUBLE, name, length);
    }
}

int core_class(EngineContext* ctx, int nargin) {
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    if (nargin >= 2) return make_object(ctx, nargin);
    char buffer[33];
    const char* name;
    int length;
    if (!class_name(ctx, 0, buffer, &name, &length)) {
        name = "???";
        length = 3;
    }
    if (int st = push_string_bytes(ctx, length, name)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int core_isobject(EngineContext* ctx) {
    return replace_by_bool(ctx, 1, value_is_object(ctx, 0));
}

int core_isnull(EngineContext* ctx) {
    return replace_by_bool(ctx, 1, value_is_null(ctx, 0));
}

int core_isa(EngineContext* ctx) {
    char name[kMaxSymbolName];
    int32_t length;
    if (int st = arg_name_text(ctx, 0, name, &length)) return st;
    bool yes;
    if (int st = isa_test(ctx, name, length, &yes)) return st;
    return replace_by_bool(ctx, 2, yes);
}

int core_superclasses(EngineContext* ctx) {
    if (!value_is_object(ctx, 0)) return ST_WRONG_ARG_TYPE;
    const int64_t size = value_desc(ctx, 0)->size;
    int pushed = 0;
    int st = 0;
    for (int64_t at = 0; at + 2 <= size && st == 0;) {
        // The object sinks under the names pushed so far.
        const auto* r = reinterpret_cast<const ValueRecord*>(value_payload(ctx, pushed) + at);
        at += 2 + int64_t(r->size);
        if (!is_parent_record(r)) continue;
        const char* text = "";
        int len = 0;
        sym_name(ctx, r->name, &text, &len);
        st = push_string_bytes(ctx, len, text);
        if (st == 0) ++pushed;
    }
    if (st == 0) st = push_list_or_struct(ctx, pushed, false, nullptr, 0);
    if (st) {
        stack_drop_below(ctx, 0, pushed);
        return st;
    }
    return stack_drop_below(ctx, 1, 1);
}

int core_methods(EngineContext* ctx, int nargout) {
    char name[kMaxSymbolName];
    int32_t length;
    if (int st = arg_name_text(ctx, 0, name, &length)) return st;
    const int32_t cls = class_symbol(ctx, name, length);
    if (nargout >= 1) {
        if (int st = push_method_list(ctx, cls)) return st;
        return stack_drop_below(ctx, 1, 1);
    }
    if (int st = write_method_list(ctx, cls)) return st;
    pop_top(ctx);
    return nargout < 0 ? push_null(ctx) : 0;
}
