// Status codes become text only at the top: error tables attached to the
// libraries turn codes into messages, detailed templates name the variable,
// field or function concerned, and the current and the last error live as
// records in the variable area together with their location.
//
// An ErrorRecord is a variable block: cell 0 the code as a double, then the
// NUL-terminated text. The context's current_error names the error being
// raised, last_error the committed one; -1 means none. Raising errors from
// builtins (engine/builtin.h) and showing them (engine/engine.h) are
// declared in the faces.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/runtime_face.h"

// The engine's table from errors.def: the short entries, the detailed
// templates, then the terminator.
extern const ErrorTableEntry kEngineErrorTable[];
constexpr int kEngineShortErrors = 171;
constexpr int kEngineDetailedErrors = 37;

// The entry for a code over the registered "+errmsgtable" records, newest
// library first; with detailed, a later entry of the same table with that
// code (a template) is preferred. Without any table: a built-in entry for
// every code but 0. Null when no table has the code.
const ErrorTableEntry* errtable_lookup_code(EngineContext* ctx, int code, bool detailed);
// The code of an identifier known to a table, else 0 (len < 0: terminated).
int errtable_lookup_id(const char* identifier, EngineContext* ctx, int len);

// The code that raising an error by identifier gives: the table's code, or
// the interned identifier's (negative) symbol for one no table knows. The
// language never raises a protocol code (500 to 503, 505, 600): those give
// 10, and record (the code to store in the error record) receives the
// identifier's symbol, so that its text is kept. message receives the
// table's short message for the identifier (null for an unknown one).
// Returns 0 or the status of interning.
int err_code_of_identifier(EngineContext* ctx, const char* identifier, int len, int* code,
                           int* record, const char** message);

// Makes a new current error (text null: the short message of the code; len
// < 0: terminated); with_location appends " (function;line)". 0 or 5.
int err_set_message(EngineContext* ctx, int code, const char* text, int len, bool with_location);
// err_format for a code whose %n names a function given whole (a
// terminated name taken from a value or a text, which may hold characters
// no name has): the message shows all of it.
int err_format_whole_name(EngineContext* ctx, int code, const char* name);
// The current error becomes the last error.
void err_commit(EngineContext* ctx);
// The located function's qualified name and err_where; returns err_line.
// A library whose name begins with '_' is a host's own (an application's
// functions): its name means nothing to the user, who wrote the functions
// in the application's file, and a function of it whose name begins with
// '_' is one the host generated from the user's lines, so that the line
// alone locates the error. Drops those names from a qualified name.
void drop_host_names(char* name);

int current_function_location(EngineContext* ctx, char* dst, int dst_cap, char* where,
                              int where_cap);

// The text and code of an error record; null for a cell that holds none.
const char* error_record_text(EngineContext* ctx, int32_t cell, int* code);
