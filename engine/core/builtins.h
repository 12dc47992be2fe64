// Builtin libraries: registration of builtin tables, lookups by name and by
// builtin number, and the calls of builtins and hooks.
//
// The registered tables form a list behind the context, newest first. Record
// j of the library at list position i has the builtin number (records of
// libraries 0..i-1) + j, called by opcode 360 + number, and the class id
// 9 + 128 i + |class|. Registering a table therefore renumbers every older
// record: all tables register before anything is compiled or loaded
// (system/libraries.h), and `libraries_sealed` refuses later ones.
#pragma once

#include "engine/builtin.h"
#include "engine/core/context_fields.h"

constexpr int kFirstBuiltinOpcode = 360;
// Builtin opcodes are positive signed 16-bit code words (negative words are
// refused by the interpreter).
constexpr int32_t kMaxBuiltinRecords = 0x8000 - kFirstBuiltinOpcode;
constexpr int32_t kMaxRecordClass = 127;

// Adds a table as the newest library: 0, 3 (no room below the data stack;
// grow it and retry) or 600 (registered already, a class beyond +-127, too
// many records, or registration sealed). A table whose first name is empty
// is ignored.
int register_builtin_table(EngineContext* ctx, const BuiltinRecord* table);
// Registers the tables in order, the last becoming the newest; either all of
// them or, on any failure, none. The first `own` are the system's own tables
// (LibraryEntry::own), the rest extension tables.
int register_builtin_tables(EngineContext* ctx, const BuiltinRecord* const* tables, int n,
                            int own = 0);

// Record number n counted over the libraries (engine/builtin.h), with the
// library's position in *library and the record's index
// within it in *k (may be null).
const BuiltinRecord* locate_builtin(const EngineContext* ctx, int64_t n, int32_t* library,
                                    int32_t* k = nullptr);
// Calls fn(record, library position, builtin number) for every record in
// list order (newest library first, table order within one) until fn
// returns true; returns that record or null.
template <class Fn> const BuiltinRecord* find_builtin_record(const EngineContext* ctx, Fn fn) {
    int32_t number = 0;
    for (int32_t i = 0; i < ctx->library_count; ++i) {
        const LibraryEntry& e = ctx->libraries[i];
        for (int32_t j = 0; j < e.count; ++j, ++number)
            if (fn(e.records + j, i, number)) return e.records + j;
    }
    return nullptr;
}
// The table a library was registered from (a copied table keeps its
// source's address in the handler field of its terminator).
inline const BuiltinRecord* library_source(const LibraryEntry& e) {
    if (!e.copied) return e.records;
    return static_cast<const BuiltinRecord*>(e.records[e.count].handler);
}
// Moves the copied records to `to` and points the copied libraries there.
void move_copied_records(EngineContext* ctx, BuiltinRecord* to);
// Whether record n belongs to one of the system's own tables.
bool builtin_record_is_own(const EngineContext* ctx, int32_t n);
// Total records of all libraries: builtin numbers run from 0 below it.
int32_t builtin_record_count(const EngineContext* ctx);

// The system's own records of the matrix operators, which compute what the
// core operators compute on real scalars: the index of each in the
// context's matrix_ops.
enum MatrixOp { MATRIX_MTIMES, MATRIX_MRDIVIDE, MATRIX_MLDIVIDE, MATRIX_OPS };
// The context's matrix_ops, looked up in the registry the first time after
// a registration (the opcode of each record, -1 for none), so that the
// interpreter never looks them up by name at an instruction.
[[gnu::noinline]] const int32_t* bind_matrix_ops(EngineContext* ctx);
inline const int32_t* matrix_ops(EngineContext* ctx) {
    return ctx->matrix_ops[0] != 0 ? ctx->matrix_ops : bind_matrix_ops(ctx);
}

// The class id of a record with the given class field in library `library`.
inline int32_t builtin_class_id(int32_t library, int32_t cls) {
    return BLOCK_FIRST_NATIVE_CLASS + 128 * library + (cls < 0 ? -cls : cls);
}
// Library, group and class markers, feature names and hooks: records that
// are not builtins and must never be called as one.
bool builtin_record_is_special(const BuiltinRecord* rec);

// Calls every "+onabort" hook, in list order.
void run_onabort_hooks(EngineContext* ctx);

// Calls builtin number opcode - 360 with current_class set to its class id;
// 12 when there is no such record or it is not a callable builtin.
int call_builtin_by_number(EngineContext* ctx, int opcode, int nargin, int nargout);

// The class name of a native-class kind (without a leading '^'), copied into
// out; null for kinds that name no class.
const char* class_name_of_kind(EngineContext* ctx, int32_t kind, char out[33]);

// opcode_name fills kOpcodeNameBytes bytes: the name of what the opcode calls
// (a core function, or builtin record k for 360 + k), terminated and
// zero-filled; all zeros when nothing has that opcode. With operator_form,
// the function of an operator row gives the operator's symbol ("+" for plus).
// Returns the name's length.
constexpr int kOpcodeNameBytes = 33;
int opcode_name(int opcode, const EngineContext* ctx, char* out, bool operator_form);
