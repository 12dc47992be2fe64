// Status codes become text only at the top: error tables attached to the
// libraries turn codes into messages, detailed templates name the variable,
// field or function concerned, and the current and the last error live as
// records in the variable area together with their location.
//
// An ErrorRecord is a variable block: cell 0 the code as a double, then the
// NUL-terminated text. The context's current_error names the error being
// raised, last_error the committed one; -1 means none.
#pragma once

#include <cstdint>

#include "engine/engine.h"

struct ErrorTableEntry {
    int32_t code;
    const char* identifier; // "OZM:wrongType"
    const char* message;    // null ends a table
};

// The engine's table from errors.def: the short entries, the detailed
// templates, then the terminator.
extern const ErrorTableEntry kEngineErrorTable[];
constexpr int kEngineShortErrors = 163;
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

// Fills the error location from the frames; line < 1 takes the frame's line.
void err_set_location(EngineContext* ctx, int code, int line);
// err_code 0, err_line 0, err_function -1, err_where empty (API slot 10).
void err_clear_location(EngineContext* ctx);
// Makes a new current error (text null: the short message of the code; len
// < 0: terminated); with_location appends " (function;line)". 0 or 5.
int err_set_message(EngineContext* ctx, int code, const char* text, int len, bool with_location);
// The current error becomes the last error.
void err_commit(EngineContext* ctx);
// Raises code with its detailed message, filled from the name of local
// `variable` (-1 none), the field or function `symbol` (0 none), `number`
// (-1 none) and `text` (null none); returns code. The message is built in
// the free data stack and falls back to the short message where it lacks room.
int err_format(EngineContext* ctx, int code, int variable, int32_t symbol, int number,
               const char* text);
// Raises an error by identifier with a message (API slot 12); returns the
// code to return.
int err_raise_id(EngineContext* ctx, const char* identifier, int id_len, const char* message,
                 int msg_len);
// The text of the current, last or table error into dst (cap bytes,
// terminated); returns its length, also stored in len when given.
int err_get_text(EngineContext* ctx, int code, char* dst, bool commit, int cap, int* len);
// Writes the error with its location and a line end to descriptor 2.
int err_display(EngineContext* ctx, int code, bool commit);
// The located function's qualified name and err_where; returns err_line.
int current_function_location(EngineContext* ctx, char* dst, int dst_cap, char* where,
                              int where_cap);

// The text and code of an error record; null for a cell that holds none.
const char* error_record_text(EngineContext* ctx, int32_t cell, int* code);
