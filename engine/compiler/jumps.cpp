// The jump optimiser: passes over finished code that send every jump
// straight to where control ends up, until a pass changes nothing.
//
// Only operands that stay within 16 bits and targets inside the code are
// ever written. A jump to itself is never followed, so a cycle of jumps
// ends with one of them jumping to itself; the number of passes is bounded
// besides.
#include <climits>

#include "engine/code/opcodes.h"
#include "engine/compiler/blocks.h"

namespace {

bool is_jump(int op) {
    return op == OP_JUMP || op == OP_JUMPIFTRUE || op == OP_JUMPIFFALSE || op == OP_JUMPIFDIFF ||
           op == OP_GETFOR || op == OP_GETCOUNT;
}

bool skippable_after_info(int op) {
    return op == OP_NOP || op == OP_JUMP || op == OP_DONOTJUMP || op == OP_STMTINFO;
}

// How far past its target the jump at i may go: the words of a jump's own
// jump (whose target it takes over), a nop, a donotjump or statement
// information followed by one of those. 0 when the target must stay.
int64_t extra_distance(const CodeWord* code, int64_t count, int64_t target) {
    switch (code[target]) {
    case OP_JUMP:
        if (target + 1 < count && code[target + 1] != -2) return int64_t(code[target + 1]) + 2;
        return 0;
    case OP_NOP:
        return 1;
    case OP_DONOTJUMP:
        return 2;
    case OP_STMTINFO:
        return target + 3 < count && skippable_after_info(code[target + 3]) ? 3 : 0;
    default:
        return 0;
    }
}

// A range loop {getcount exit; setvar k; body; jump back; pop} whose body
// holds only nop and statement information becomes {discardcount; setvar k;
// jump past the old pop}, which assigns the range's last value, or nothing
// for an empty range, as the loop would.
bool empty_loop(CodeWord* code, int64_t count, int64_t g) {
    const int64_t exit = g + 2 + code[g + 1];
    if (g + 4 > count || exit > count - 1 || exit < g + 6) return false;
    if (code[g + 2] != OP_SETVAR || code[exit] != OP_POP) return false;
    const int64_t back = exit - 2;
    if (code[back] != OP_JUMP || back + 2 + code[back + 1] != g) return false;
    for (int64_t i = g + 4; i != back;) {
        if (i > back || (code[i] != OP_NOP && code[i] != OP_STMTINFO)) return false;
        i += instruction_length(code + i);
    }
    const CodeWord slot = code[g + 3];
    code[g] = OP_DISCARDCOUNT;
    code[g + 1] = OP_SETVAR;
    code[g + 2] = slot;
    code[g + 3] = OP_JUMP;
    code[g + 4] = CodeWord(exit - (g + 4));
    for (int64_t i = g + 5; i <= exit; ++i)
        code[i] = OP_NOP;
    return true;
}

bool improve(CodeWord* code, int64_t count, int64_t i, bool strong) {
    const int op = code[i];
    const int64_t target = i + 2 + code[i + 1];
    if (target < 0 || target >= count) return false;
    const int64_t extra = extra_distance(code, count, target);
    if (extra != 0) {
        const int64_t offset = int64_t(code[i + 1]) + extra;
        const int64_t landing = i + 2 + offset;
        if (offset < INT16_MIN || offset > INT16_MAX || landing < 0 || landing >= count)
            return false;
        code[i + 1] = CodeWord(offset);
        return true;
    }
    if (op == OP_JUMP && code[target] == OP_RET) {
        code[i] = OP_RET;
        code[i + 1] = OP_NOP;
        return true;
    }
    return strong && op == OP_GETCOUNT && empty_loop(code, count, i);
}

} // namespace

void optimize_jumps(CodeWord* code, int64_t count, bool strong) {
    for (int64_t pass = 0; pass <= count; ++pass) {
        bool changed = false;
        for (int64_t i = 0; i < count;) {
            const int64_t n = instruction_length_within(code + i, count - i);
            if (n <= 0) break;
            if (n == 2 && is_jump(code[i]) && improve(code, count, i, strong)) changed = true;
            i += instruction_length(code + i);
        }
        if (!changed) return;
    }
}
