// The expression compiler: one left-to-right pass over the gathered text of
// an expression (lexer.h) that writes code words (opcodes.h) without tokens
// or a syntax tree. Pending operators, brackets, calls and indexes wait on an
// explicit stack of seven-word entries in a caller-given int32 array (the
// free descriptor stack) and become code when a later token forces them off.
//
// Operators are calls by name: a user function named like an operator's
// function and visible from the library being compiled replaces it, then a
// library builtin, then the core opcode. Nothing is allocated: the code goes
// to the caller's unit and the stack to the caller's array, whose sizes bound
// the code (6) and the nesting (186). On failure the code written is to be
// discarded and the position in the text is left where the problem was found.
#pragma once

#include <cstdint>

#include "engine/code/code_operands.h"

struct EngineContext;

// Flags of compile_expression.
enum ExprFlags : int {
    EXPR_STATEMENT = 1,    // a call at the very end may be asked for 0 or -1 (all) outputs
    EXPR_FORWARD_REFS = 2, // an unknown name is a user function to be found later
    EXPR_TARGET = 4,       // the target of an assignment
    EXPR_LOOP_RANGE = 8,   // a range at the top level stays a range (makevec)
};

// What an error message names besides its code: a count or a character code
// (%i, %c; the length of the name for %S; -1 when none) and a function or
// other name (%n, %S; empty when none), of at most 33 characters.
struct ExprError {
    int32_t number = -1;
    char name[34] = {};
};

struct ExprJob {
    EngineContext* ctx = nullptr;
    int32_t library = 0; // library entry whose functions the text may call
    const char* text = nullptr;
    int end = 0; // the expression is text[pos, end)
    int pos = 0; // in: where it starts; out: where the compiler stopped
    CodeWord* code = nullptr;
    int64_t code_cap = 0; // words of the unit
    int64_t code_pos = 0; // in and out: the next word to write
    int32_t* entries = nullptr;
    int32_t entry_cap = 0;       // int32 words
    int requested = 1;           // values wanted
    const char* names = nullptr; // local variables: slots of 32 bytes (lex_declare_name)
    int32_t name_count = 0;
    int flags = 0; // ExprFlags

    // Results.
    int produced = 0;    // values the code leaves: 1, 0, or the outputs of a final call
    int64_t target = -1; // code position of the instruction naming the target variable
    ExprError error;     // details of a failure
};

// Compiles job->text[job->pos, job->end), appending code at job->code_pos.
// With the context's optimization level 4 or more the code is folded
// (expr_fold_constants). Statuses besides those of the literals: 6 the unit
// is full; 29 a 17th lone ':'; 121 an operator's function is missing; 133
// isdefined of something other than a variable; 165 incomplete; 171-176
// misplaced separators, closing brackets and colons; 179 an unrecognized
// character; 180-184 misplaced index keywords; 185 a count or jump beyond a
// code word; 186 the stack is full; 191, 192 argument or output counts
// (error.number and error.name tell which call); 193 a named argument the
// function does not take; 205 the function table is full; 208 unknown name;
// 209 a ')', ',', ']' or '}' with nothing open (the expression may end
// there); 212 a name over 32 characters; 213, 214 bad function references.
int compile_expression(ExprJob* job);

// Raises the failure of compile_expression (err_format with its details);
// returns status.
int expr_raise(EngineContext* ctx, int status, const ExprError& error);

// Top-level commas + 1 between just after an opening bracket (text) and its
// closing bracket, strings skipped; 1 when no closing bracket is found.
int expr_count_indices(const char* text, int length);

// Slot of the variable whose name stands at text (identifier characters, at
// most 32) in the table of `count` 32-byte names; -1 when none. *name_length
// receives the length of the name at text.
int expr_find_variable(const char* names, int32_t count, const char* text, int length,
                       int* name_length);

// Rewrites the code[start, *end) of one expression in place: instruction
// patterns on literals become the literal they compute and nop words go,
// until a pass changes nothing. Double operands stay on multiples of four
// words counted from code[0]; once a jump was met nothing shrinks any more
// (patterns are padded with nops), so jump offsets stay valid. *end shrinks
// by the words removed.
void expr_fold_constants(CodeWord* code, int64_t start, int64_t* end);
