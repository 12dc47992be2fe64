// The state of one run of the block generator and the emitter that every
// word of its code goes through, shared by the control structures
// (blocks.cpp) and the expression statements (block_statements.cpp).
//
// A pending forward jump keeps, in its own operand, the distance back to the
// previous operand of the same chain (0 ends the chain); the chain's head is
// the position of its last operand. Distances, offsets and every other word
// are checked against 16 bits as they are written.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/compiler/expr.h"
#include "engine/compiler/statements.h"

// Words of an open structure on the block stack.
enum BlockWord : int {
    BW_TYPE = 1,
    BW_LINE = 2,
    BW_PENDING = 3,  // if, switch: the pending test; loops: their start; try: its setcatch chain
    BW_EXIT = 4,     // the chain of jumps to the end; try: the jump over the catch part
    BW_CONTINUE = 5, // repeat: the chain of continue jumps
    kBlockWords = 7,
};

enum BlockType : int32_t {
    BLOCK_IF = 23,
    BLOCK_SWITCH = 24,
    BLOCK_WHILE = 25,
    BLOCK_FOR = 26,
    BLOCK_PARFOR = 27,
    BLOCK_REPEAT = 28,
    BLOCK_SPMD = 29,
    BLOCK_TRY = 30,
};

struct BlockGen {
    EngineContext* ctx;
    int32_t library;
    int32_t* stack;
    int64_t stack_room; // words
    int32_t depth;      // open structures
    CodeWord* code;
    int64_t room;
    int64_t pos;
    int64_t unit_offset; // words from the code area's start, -1 elsewhere
    int mode;
    const char* names;
    int32_t name_count;
    bool ans;
    bool forward_refs;
    int32_t line; // of the record being generated
};

inline int32_t* gen_block(BlockGen* g, int32_t i) {
    return g->stack + int64_t(kBlockWords) * i;
}

// Symbols interned while the unit compiles in the code area take room from
// its end: the room shrinks to what they leave.
void gen_clamp_room(BlockGen* g);
// Appends whole words: 6 when they do not fit, 185 when one is beyond 16
// bits; nothing is written on failure.
int gen_emit(BlockGen* g, std::initializer_list<int64_t> words);
// A one-operand jump to an earlier position.
int gen_jump_back(BlockGen* g, int opcode, int64_t target);
// A one-operand jump whose operand joins *chain.
int gen_jump_pending(BlockGen* g, int opcode, int32_t* chain);
// setcatch {handler, 0} whose handler joins *chain; without a chain,
// setcatch {0, 0}, which removes the handler.
int gen_setcatch(BlockGen* g, int32_t* chain);
// Makes every operand of the chain at head reach `target`: the offset counts
// from the word `operand_words` after the operand; keep >= 0 is written
// into the word after each operand.
int gen_patch(BlockGen* g, int32_t head, int64_t target, int operand_words, int keep);

// Compiles text[pos, end) at the code position, asking for `requested`
// values. A failure with status `unraised` is returned for the caller to
// handle (209: the expression ended at a ',' or closing bracket, its code
// complete); every other failure is raised, a missing value naming
// `keyword` when given.
int gen_expression(BlockGen* g, const char* text, int pos, int end, int requested, int flags,
                   ExprJob* job, int unraised = 0, const char* keyword = nullptr);
// Raises a failure that names n bytes of text (%S), copied out first: the
// message is built in the free data stack, where the records lie.
int gen_name_error(BlockGen* g, int status, const char* text, int n);
// Interns a name, refusing one that would reach the code written (6).
int gen_intern(BlockGen* g, const char* name, int len, int32_t* sym);
// The start of the last instruction of the code from `from`; -1 when none.
int64_t gen_last_instruction(const BlockGen* g, int64_t from);
// Locates an error at the line being generated; returns status.
int gen_located(BlockGen* g, int status);

// Expression statements, global and persistent, and units that are one
// expression (block_statements.cpp).
int gen_expression_statement(BlockGen* g, const StatementView& r);
int gen_declaration(BlockGen* g, const StatementView& r);
int gen_expression_unit(BlockGen* g, const int32_t* records, int64_t cells, int values,
                        bool constant, int32_t* expr_count);
// s = [s, x] with x not naming s, compiled from `start`: reads s by reference,
// so that the concatenation appends in place (engine/compiler/self_append.cpp).
void gen_self_append(BlockGen* g, const StatementView& r, int64_t start);
