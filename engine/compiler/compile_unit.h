// The one entry of every compilation except a typed command line: the
// statement compiler writes records, the block generator turns them into
// code, and optimize_jumps finishes it at optimisation level 2 and above.
#pragma once

#include <cstdint>

#include "engine/code/code_operands.h"

struct EngineContext;

// Modes of compile_unit (0 and above: the function of that table entry,
// whose text begins with its header).
enum CompileMode : int {
    COMPILE_FRAGMENT = -1,       // evaluated text run in an existing frame
    COMPILE_INLINE = -2,         // a function text without a table entry
    COMPILE_MADE_UP_HEADER = -3, // a body; compile_unit writes the header
};

// What a unit's text may hold, where it begins and how its names are taken.
struct UnitOptions {
    int32_t first_line = 1; // the line number of the text's first line
    // Outputs of the made-up header (mode -3), or for a fragment a number
    // above 0 compiles the text as an expression giving that many values;
    // expr_count (may be null) then receives the number of expressions of a
    // list.
    int values = 0;
    int32_t* expr_count = nullptr;
    // For a fragment, the local names of its frame (32-byte slots) and their
    // count, which grows by at most max_added names; else null.
    char* names = nullptr;
    int32_t* name_count = nullptr;
    int32_t max_added = 0;
    bool several = false;          // a second header ends the unit instead of failing
    bool ans = false;              // an expression statement's value goes to local "ans"
    bool forward_refs = false;     // an unknown name is a user function to be found later
    bool skip_definitions = false; // `function` ... `endfunction` blocks are passed over
};

// Compiles text[0, length) to dest (room words), storing the words written,
// header included, in *written. Returns the first failure of its passes;
// what was written is left for the caller to discard.
int compile_unit(CodeWord* dest, EngineContext* ctx, int32_t library, const char* text,
                 int64_t length, int64_t room, int64_t* written, int mode, UnitOptions options);
