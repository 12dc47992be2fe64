// The builtin registry: registration of tables in the region below the data
// stack, lookups by name and by number, and calls of builtins and hooks.
//
// Region layout (the same that engine_from_offsets re-lays out): the library
// list at the start of the region behind the context, the copied records
// behind it, the named blocks, then the data stack. Registration moves the
// parts up, highest first, so nothing is overwritten.
//
// A copied table keeps the address of the table it was copied from in the
// handler field of its copied terminator, so that a table registered twice is
// recognised in both modes.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/builtins.h"

#include "engine/code/opcodes.h"
#include "engine/core/context.h"
#include "engine/core/hooks.h"
#include "engine/core/names.h"

namespace {

constexpr int64_t kDataReserveUnits = 100;

uint8_t* region_start(EngineContext* ctx) {
    return reinterpret_cast<uint8_t*>(ctx) + kContextBytes;
}

int64_t list_units(int64_t libraries) {
    return libraries == 0 ? 0 : library_list_units(int32_t(libraries));
}

int64_t copy_units(int64_t records) {
    return records == 0 ? 0 : copied_record_units(int32_t(records));
}

bool is_registered(const EngineContext* ctx, const BuiltinRecord* table) {
    for (int32_t i = 0; i < ctx->library_count; ++i)
        if (library_source(ctx->libraries[i]) == table) return true;
    return false;
}

// Records before the terminating empty name, or -1 when a class is out of
// range or the table has more records than builtin numbers exist.
int32_t count_records(const BuiltinRecord* table) {
    int32_t n = 0;
    for (; table[n].name[0] != 0; ++n) {
        if (n >= kMaxBuiltinRecords) return -1;
        if (table[n].cls < -kMaxRecordClass || table[n].cls > kMaxRecordClass) return -1;
    }
    return n;
}

// Moves the data stack, the named blocks and the copied records up to make
// room for a list of `libraries` entries and `copies` copied records.
void make_room(EngineContext* ctx, int64_t libraries, int64_t copies) {
    uint8_t* lib_at = region_start(ctx);
    auto* copies_at = reinterpret_cast<BuiltinRecord*>(lib_at + 8 * list_units(libraries));
    uint8_t* named_at = reinterpret_cast<uint8_t*>(copies_at) + 8 * copy_units(copies);
    auto* data_at = reinterpret_cast<uint64_t*>(named_at + 8 * int64_t(ctx->named_units));
    int64_t moved = data_at - ctx->data_base;

    std::memmove(data_at, ctx->data_base, size_t(ctx->data_top) * 8);
    ctx->data_base = data_at;
    ctx->data_cap -= int32_t(moved);
    if (ctx->named_blocks) {
        std::memmove(named_at, ctx->named_blocks, size_t(ctx->named_units) * 8);
        ctx->named_blocks = named_at;
    }
    if (ctx->copied_records) move_copied_records(ctx, copies_at);
    if (copies > 0) ctx->copied_records = copies_at;
    ctx->libraries = reinterpret_cast<LibraryEntry*>(lib_at);
}

// Puts a table first in the list, copying it when the context asks for it;
// room was made before.
void add_library(EngineContext* ctx, const BuiltinRecord* table, int32_t count, bool own) {
    const BuiltinRecord* records = table;
    if (ctx->copy_tables) {
        BuiltinRecord* copy = ctx->copied_records + ctx->copied_count;
        std::memcpy(copy, table, size_t(count + 1) * sizeof(BuiltinRecord));
        copy[count].handler = table;
        ctx->copied_count += count + 1;
        records = copy;
    }
    std::memmove(ctx->libraries + 1, ctx->libraries,
                 size_t(ctx->library_count) * sizeof(LibraryEntry));
    ctx->libraries[0] =
        LibraryEntry{records, count, uint8_t(ctx->copy_tables ? 1 : 0), uint8_t(own)};
    ctx->library_count += 1;
}

// Runs a builtin with current_class set to its class id, and gives the
// caller its own class back: a builtin that calls another must still make
// objects of its own class afterwards.
int call_with_class(EngineContext* ctx, const BuiltinRecord* rec, int32_t class_id, int nargin,
                    int nargout) {
    int32_t saved = ctx->current_class;
    ctx->current_class = class_id;
    int st = call_builtin_handler(ctx, rec, nargin, nargout);
    ctx->current_class = saved;
    return st;
}

// The first operator row whose function is the name; null when none.
const char* operator_symbol(const char* name, int len) {
    for (const OperatorRecord* r = kOperatorRecords; r->kind != OPER_END; ++r) {
        const int flen = int(strnlen(r->function, sizeof r->function));
        if (flen == len && std::memcmp(r->function, name, size_t(len)) == 0) return r->symbol;
    }
    return nullptr;
}

// The record a builtin opcode calls; null without a context.
const BuiltinRecord* record_of_opcode(const EngineContext* ctx, int opcode) {
    int32_t library;
    return ctx ? locate_builtin(ctx, int64_t(opcode) - kBuiltinOpcodeBase, &library) : nullptr;
}

} // namespace

int register_builtin_tables(EngineContext* ctx, const BuiltinRecord* const* tables, int n,
                            int own) {
    if (ctx->libraries_sealed) return ST_INIT_FAILED;
    int64_t libraries = ctx->library_count;
    int64_t copies = ctx->copied_count;
    int64_t total = builtin_record_count(ctx);
    for (int k = 0; k < n; ++k) {
        const BuiltinRecord* t = tables[k];
        if (t == nullptr || t->name[0] == 0) continue;
        if (is_registered(ctx, t)) return ST_INIT_FAILED;
        for (int earlier = 0; earlier < k; ++earlier)
            if (tables[earlier] == t) return ST_INIT_FAILED;
        int32_t count = count_records(t);
        if (count < 0) return ST_INIT_FAILED;
        total += count;
        if (total > kMaxBuiltinRecords) return ST_INIT_FAILED;
        libraries += 1;
        if (ctx->copy_tables) copies += count + 1;
    }
    if (libraries == ctx->library_count) return 0;

    int64_t need = list_units(libraries) + copy_units(copies) + ctx->named_units -
                   (ctx->data_base - reinterpret_cast<uint64_t*>(region_start(ctx)));
    if (int64_t(ctx->data_cap) - ctx->data_top - kDataReserveUnits < need) return ST_DATA_OVERFLOW;
    make_room(ctx, libraries, copies);
    // The numbers of the records already registered change.
    std::fill(std::begin(ctx->matrix_ops), std::end(ctx->matrix_ops), 0);
    for (int k = 0; k < n; ++k) {
        const BuiltinRecord* t = tables[k];
        if (t != nullptr && t->name[0] != 0) add_library(ctx, t, count_records(t), k < own);
    }
    return 0;
}

int register_builtin_table(EngineContext* ctx, const BuiltinRecord* table) {
    return register_builtin_tables(ctx, &table, 1, 0);
}

int32_t builtin_record_count(const EngineContext* ctx) {
    int32_t total = 0;
    for (int32_t i = 0; i < ctx->library_count; ++i)
        total += ctx->libraries[i].count;
    return total;
}

bool builtin_record_is_special(const BuiltinRecord* rec) {
    return rec->name[0] != 0 && std::strchr("!@=^+", rec->name[0]) != nullptr;
}

const BuiltinRecord* builtin_record_by_index(EngineContext* ctx, int32_t n) {
    int32_t library;
    return locate_builtin(ctx, n, &library);
}

const BuiltinRecord* locate_builtin(const EngineContext* ctx, int64_t n, int32_t* library,
                                    int32_t* k) {
    if (n < 0) return nullptr;
    for (int32_t i = 0; i < ctx->library_count; ++i) {
        const LibraryEntry& e = ctx->libraries[i];
        if (n < e.count) {
            *library = i;
            if (k) *k = int32_t(n);
            return e.records + n;
        }
        n -= e.count;
    }
    return nullptr;
}

void move_copied_records(EngineContext* ctx, BuiltinRecord* to) {
    BuiltinRecord* from = ctx->copied_records;
    std::memmove(to, from, size_t(ctx->copied_count) * sizeof(BuiltinRecord));
    ctx->copied_records = to;
    for (int32_t i = 0; i < ctx->library_count; ++i) {
        LibraryEntry& e = ctx->libraries[i];
        if (e.copied) e.records = to + (e.records - from);
    }
}

const int32_t* bind_matrix_ops(EngineContext* ctx) {
    static constexpr const char* kNames[MATRIX_OPS] = {"mtimes", "mrdivide", "mldivide"};
    for (int op = 0; op < MATRIX_OPS; ++op) {
        const BuiltinRecord* rec = nullptr;
        int32_t k = 0, library = 0;
        ctx->matrix_ops[op] = -1;
        while ((rec = find_library_record(ctx, kNames[op], rec, 0, &k)) != nullptr) {
            if (rec->cls <= 0 && locate_builtin(ctx, k, &library) && ctx->libraries[library].own) {
                ctx->matrix_ops[op] = kBuiltinOpcodeBase + k;
                break;
            }
        }
    }
    return ctx->matrix_ops;
}

bool builtin_record_is_own(const EngineContext* ctx, int32_t n) {
    int32_t library;
    return locate_builtin(ctx, n, &library) != nullptr && ctx->libraries[library].own;
}

const BuiltinRecord* find_library_record(EngineContext* ctx, const char* name,
                                         const BuiltinRecord* after, int32_t class_id,
                                         int32_t* index) {
    if (name == nullptr) return nullptr;
    int64_t want = class_id < 0 ? -int64_t(class_id) : class_id;
    bool passed = after == nullptr;
    int32_t found = -1;
    const BuiltinRecord* rec =
        find_builtin_record(ctx, [&](const BuiltinRecord* r, int32_t lib, int32_t k) {
            if (!passed) {
                passed = r == after;
                return false;
            }
            if (!name32_equal(r->name, name)) return false;
            if (want != 0 && builtin_class_id(lib, r->cls) != want) return false;
            found = k;
            return true;
        });
    if (rec && index) *index = found;
    return rec;
}

int ext_call_hook(EngineContext* ctx, const char* name, int32_t code, uintptr_t arg) {
    const BuiltinRecord* rec =
        find_builtin_record(ctx, [&](const BuiltinRecord* r, int32_t, int32_t) {
            return r->cls == code && r->handler != nullptr && name32_equal(r->name, name);
        });
    if (rec == nullptr) return ST_UNKNOWN_FUNCTION;
    return call_ext_hook(ctx, rec, arg);
}

void run_onabort_hooks(EngineContext* ctx) {
    find_builtin_record(ctx, [&](const BuiltinRecord* r, int32_t, int32_t) {
        if (r->handler != nullptr && name32_equal(r->name, "+onabort")) call_onabort_hook(ctx, r);
        return false;
    });
}

int call_builtin_by_number(EngineContext* ctx, int opcode, int nargin, int nargout) {
    // Builtin numbers come from code words, possibly of a loaded image: a
    // number naming a marker or a hook (whose handler may be data) is refused.
    int32_t library;
    const BuiltinRecord* rec =
        locate_builtin(ctx, uint16_t(opcode - kFirstBuiltinOpcode), &library);
    if (rec == nullptr || rec->handler == nullptr || builtin_record_is_special(rec))
        return ST_ILLEGAL;
    return call_with_class(ctx, rec, builtin_class_id(library, rec->cls), nargin, nargout);
}

int call_builtin_by_handler(EngineContext* ctx, BuiltinHandler handler, int nargin, int nargout) {
    const void* address = handler_address(handler);
    int32_t library = 0;
    const BuiltinRecord* rec =
        find_builtin_record(ctx, [&](const BuiltinRecord* r, int32_t lib, int32_t) {
            library = lib;
            return r->handler == address;
        });
    if (rec == nullptr) return handler(ctx, nargin, nargout, ctx->host_word);
    return call_with_class(ctx, rec, builtin_class_id(library, rec->cls), nargin, nargout);
}

int32_t current_class_id(const EngineContext* ctx) {
    return ctx->current_class;
}

int push_object_block(EngineContext* ctx, int64_t bytes, void** data) {
    return push_block(ctx, bytes, ctx->current_class, data);
}

int arg_get_own_object(EngineContext* ctx, int position, int64_t* bytes, void** data) {
    int64_t size;
    int32_t kind;
    void* payload;
    if (int st = arg_get_block(ctx, &size, position, &kind, &payload)) return st;
    if (kind != ctx->current_class) return ST_WRONG_TYPE;
    if (bytes) *bytes = size;
    if (data) *data = payload;
    return 0;
}

const char* class_name_of_kind(EngineContext* ctx, int32_t kind, char out[33]) {
    if (kind < BLOCK_FIRST_NATIVE_CLASS) return nullptr;
    // Plain functions (class 0) name no class.
    const BuiltinRecord* rec =
        find_builtin_record(ctx, [&](const BuiltinRecord* r, int32_t lib, int32_t) {
            return r->cls != 0 && builtin_class_id(lib, r->cls) == kind;
        });
    if (rec == nullptr) return nullptr;
    int skip = rec->name[0] == '^' ? 1 : 0;
    int len = name32_length(rec->name) - skip;
    std::memcpy(out, rec->name + skip, size_t(len));
    out[len] = 0;
    return out;
}

int opcode_name(int opcode, const EngineContext* ctx, char* out, bool operator_form) {
    // Table names may fill their field without a terminator: copy them into a
    // terminated buffer before anything reads them as text.
    char name[kOpcodeNameBytes] = {};
    int len = 0;
    const int core = core_function_by_opcode(opcode);
    if (core >= 0) {
        const CoreFunctionRecord& r = kCoreFunctions[core];
        len = int(strnlen(r.name, sizeof r.name));
        std::memcpy(name, r.name, size_t(len));
    } else if (opcode >= kBuiltinOpcodeBase) {
        if (const BuiltinRecord* r = record_of_opcode(ctx, opcode)) {
            name32_copy(name, r->name);
            len = name32_length(r->name);
        }
    }
    if (operator_form && len > 0) {
        if (const char* symbol = operator_symbol(name, len)) {
            len = int(strnlen(symbol, sizeof(OperatorRecord::symbol)));
            std::memset(name, 0, sizeof name);
            std::memcpy(name, symbol, size_t(len));
        }
    }
    std::memcpy(out, name, sizeof name);
    return len;
}
