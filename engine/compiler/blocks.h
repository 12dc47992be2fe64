// The block generator, the second pass of every compilation: it walks the
// statement records (statements.h), compiles each text with the expression
// compiler (expr.h) and lays out the control structures: conditional and
// loop jumps, switch tests, try handlers, break and continue, stores, the
// display of results, statement information and the final return.
// optimize_jumps then shortens jump chains in the finished code.
//
// Open structures wait on a stack of seven-word entries in a caller array
// (the free descriptor stack); the expression compiler uses the words above
// them. Forward jumps whose target is not known yet are threaded through
// their own operands. Every operand the generator writes is checked against
// 16 bits: a jump that cannot reach its target gives 185, never a wrong jump.
#pragma once

#include <cstdint>

#include "engine/code/code_operands.h"

struct EngineContext;

// What generate_blocks makes of a unit's records.
struct BlockOptions {
    bool constant = false; // the unit is a constant definition (one value)
    // For mode -1, a number above 0 compiles the text as an expression giving
    // that many values; for mode -3, the outputs of its header.
    int values = 0;
    // The text is a list of expressions of one value each, whose number this
    // receives (may be null).
    int32_t* expr_count = nullptr;
    const char* names = nullptr; // the local variables (32-byte slots)
    int32_t name_count = 0;
    bool ans = false;          // an expression statement's value goes to local 0 named "ans"
    bool forward_refs = false; // an unknown name is a user function to be found later
};

// Compiles the records[0, record_cells) into code[*written, room) and
// advances *written.
//
// block_stack, block_room: the stack of open structures (int32 words).
// mode: as compile_unit's; -1 ends the code with retexpr.
//
// Statuses: 6 the code room is full, 126, 127, 185, 190, 192, 196-203, 205,
// 210, 219-221, 1000, and those of the expression compiler. Errors are
// raised with their details and located at the statement's line.
int generate_blocks(EngineContext* ctx, int32_t library, const int32_t* records,
                    int64_t record_cells, int32_t* block_stack, int64_t block_room, CodeWord* code,
                    int64_t room, int64_t* written, int mode, BlockOptions options);

// Rewrites code[0, count) in place: jumps to jumps, nop, donotjump and
// empty statement information go straight to their final target, and a jump
// to ret becomes ret; with `strong`, a range loop whose body is empty
// becomes the assignment of the range's last value (discardcount). Offsets
// that would not fit a code word are left as they are.
void optimize_jumps(CodeWord* code, int64_t count, bool strong);
