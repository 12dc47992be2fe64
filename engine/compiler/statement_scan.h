// The state of one pass of the statement compiler, shared by the statement
// loop (statements.cpp) and the function header (statement_header.cpp).
#pragma once

#include <cstdint>

#include "engine/compiler/statements.h"

struct StatementScan {
    EngineContext* ctx;
    const char* text;
    int length;
    int pos;
    int32_t line; // the line counter
    int32_t first_line;
    int32_t stmt_line; // line of the statement being read
    int mode;
    bool several;
    bool skip_definitions;
    bool function_text;
    bool header_expected;
    bool constant; // a `define` text

    // Records.
    int32_t* records;
    int64_t capacity; // cells
    int64_t used;

    // Local variables (lex_declare_name): lookup only when maximum < 1.
    char* names;
    int32_t* count;
    int32_t maximum;
    int32_t own_count; // the count of a function text's own table

    // The header of a function text: five words, input slots at dest + 5,
    // the names at dest + 5 + maximum until the end moves them down.
    CodeWord* dest;
    int64_t room;
    int32_t flags;
    int32_t inputs;
    int32_t outputs;
};

// Room for the parts of a new record: *parts receives where its left part
// starts and *bytes how many bytes may follow; 185 when not even its five
// header cells fit.
int scan_record_room(StatementScan* s, char** parts, int* bytes);
// Completes the record whose parts were written: header cells and padding.
void scan_record_end(StatementScan* s, int32_t kind, int32_t targets, int left_length,
                     int text_length);
// Declares every target of a left part as a local.
int scan_declare_targets(StatementScan* s, const char* left, int length, int targets);
// A failure to read the statement: located at its line in the current frame.
int scan_located(StatementScan* s, int status);
// A failure of lex_declare_name for the name at text[from]: a function text
// whose table is full gives 187; 195 and 212 name the name.
int scan_declare_failed(StatementScan* s, int status, const char* text, int from, int length);

// After "function": the header of a function text, its default-value
// records, and the header words at dest.
int scan_function_header(StatementScan* s);
// After "define": the header of a constant definition, up to its '='.
int scan_constant_header(StatementScan* s);
