// The statement compiler, the first pass of every compilation: it reads a
// source text statement by statement, compiles the function or constant
// header, recognises keyword statements and command syntax, and writes one
// statement record per statement into a scratch area, with the statement's
// text in normal form (lexer.h). It also builds the table of local
// variables: the header's outputs and inputs and every name a statement
// assigns. Code comes later, from the block generator (blocks.h).
//
// A record is a run of int32 cells: {kind, line, targets, left length, text
// length}, then the left part (assignment targets, declared names or the
// catch variable) padded to a multiple of 4 bytes, then the text (the
// expression, condition, range or built call) padded likewise.
#pragma once

#include <cstdint>

#include "engine/code/code_operands.h"
#include "engine/compiler/compile_unit.h"

struct EngineContext;

enum StatementKind : int32_t {
    STMT_SILENT = 0, // expression or assignment ended by ';'
    STMT_SHOWN = 1,  // expression or assignment whose result is shown; a command
    STMT_IF = 3,
    STMT_ELSEIF = 4,
    STMT_ELSE = 5,
    STMT_END = 6,
    STMT_SWITCH = 7,
    STMT_CASE = 8,
    STMT_OTHERWISE = 9,
    STMT_FOR = 10,
    STMT_WHILE = 11,
    STMT_REPEAT = 12,
    STMT_UNTIL = 13,
    STMT_BREAK = 14,
    STMT_CONTINUE = 15,
    STMT_PARFOR = 16,
    STMT_SPMD = 17,
    STMT_RETURN = 18,
    STMT_TRY = 20,
    STMT_CATCH = 21,
    STMT_GLOBAL = 22,
    STMT_PERSISTENT = 23,
};

constexpr int kRecordHeaderCells = 5;

// A record read back from the area; the parts point into it.
struct StatementView {
    int32_t kind;
    int32_t line;
    int32_t targets;
    const char* left;
    int32_t left_length;
    const char* text;
    int32_t text_length;
};

// Reads the record at cell `at` of an area of `cells` cells in use: the cell
// after it, or -1 when the record does not lie whole within the area.
int64_t statement_read(const int32_t* records, int64_t cells, int64_t at, StatementView* out);

// Compiles text[0, length) into records at records[0, capacity) and stores
// the cells used in *used.
//
// mode: 0 and above or -2, a function text whose first statement is its
// `function` or `define` header: the header, the input slots and the local
// names are written at dest (room words), *written receives their words
// (5 + inputs + 16 x locals), and the local table is built there (names,
// name_count and max_added are unused). -1, a fragment run in an existing
// frame: the options' names is that frame's table of name_count 32-byte
// names, which grows by at most max_added names (0: an unknown target is an
// error). -3, a body without a header and without locals.
//
// Of the unit's options it takes first_line, names, name_count, max_added,
// several and skip_definitions. The statement's line is kept in the context's err_line; errors from
// gathering or declaring names also name the line and the mode in the
// current frame. Statuses: 150, 152-158, 160, 163, 164, 166-168, 179, 185,
// 187, 188, 195, 204, 212, 215-218, 1000, and those of the lexer.
int compile_statements(EngineContext* ctx, int32_t* records, int64_t capacity, int64_t* used,
                       const char* text, int64_t length, CodeWord* dest, int64_t room,
                       int64_t* written, int mode, UnitOptions options);

// The most locals a function text compiled into `room` words may declare: one
// input slot and a 32-byte name each, after the header and a margin.
int32_t statement_max_locals(int64_t room);

// Locates a compile error at `line`: err_line, and the current frame's line
// and function words (the function being compiled is named by the mode).
// Returns status.
int compile_error_at(EngineContext* ctx, int status, int32_t line, int mode);
