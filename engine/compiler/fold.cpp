// Constant folding of the code of one expression: short instruction
// patterns on literals become the literal they compute, and nop words go.
//
// A pass reads at r and writes at w <= r. Until the first jump it compacts
// (nops dropped, a double literal re-aligned to a multiple of four words from
// the unit's start); from the first jump on, for this pass and every later
// one, nothing shrinks: a pattern is padded with nops to its old length, and
// the jump was preceded by nops that make w and r equal modulo 4, so jump
// offsets and double alignment both survive. A pattern never spans a place
// where a jump lands (the value there may come from another path), and the
// unary pairs fold only on a literal operand: on an object they are method
// calls.
#include <cmath>
#include <initializer_list>

#include "engine/code/opcodes.h"
#include "engine/compiler/expr.h"

namespace {

bool is_jump(CodeWord op) {
    return op == OP_JUMP || op == OP_JUMPIFFALSE || op == OP_JUMPAND || op == OP_JUMPOR;
}

bool is_double_literal(CodeWord op) {
    return op >= OP_PUSHREAL && op <= OP_PUSHSINGLEIMAG;
}

bool is_unary_sign(CodeWord op) {
    return op == OP_UMINUS || op == OP_UPLUS;
}

// A number, character or logical literal (no size arguments).
bool pushes_constant(const CodeWord* at) {
    const CodeWord op = at[0];
    if (op >= OP_PUSH0 && op <= OP_PUSHGOLDENRATIO) return true;
    if ((op >= OP_PUSHINF && op <= OP_EPS) || op == OP_PUSHTRUE || op == OP_PUSHFALSE)
        return at[1] == 0;
    return op >= OP_PUSHREALINT && op <= OP_PUSHBYTES;
}

// The literal that a conversion int8 .. uint64 of a small integer gives.
CodeWord int_literal_of(CodeWord conversion) {
    static const CodeWord kLiteral[] = {OP_PUSHINT8,   OP_PUSHINT16,  OP_PUSHINT32, OP_PUSHUINT8,
                                        OP_PUSHUINT16, OP_PUSHUINT32, OP_PUSHINT64, OP_PUSHUINT64};
    return kLiteral[conversion - OP_INT8];
}

bool is_conversion(CodeWord op) {
    return op >= OP_INT8 && op <= OP_UINT64;
}

// The word of the literal: int8 and uint8 keep the low byte the way the
// run-time cast wraps; wider types take the word as it is.
CodeWord converted_word(CodeWord conversion, int32_t n) {
    if (conversion == OP_INT8) return CodeWord(int8_t(uint8_t(n & 0xff)));
    if (conversion == OP_UINT8) return CodeWord(n & 0xff);
    return CodeWord(n);
}

struct Pass {
    CodeWord* code;
    int64_t start;
    int64_t end;
    int64_t r = 0;
    int64_t w = 0;
    int64_t last = -1; // where the last instruction was written
    bool padding = false;
    bool changed = false;

    int64_t next(int64_t at) const { return at + instruction_length(code + at); }

    // True when a jump written before lands in [from, to) of the code read.
    bool jump_lands_in(int64_t from, int64_t to) const {
        if (!padding) return false;
        for (int64_t j = start; j < w; j = next(j)) {
            if (!is_jump(code[j])) continue;
            const int64_t target = j + 2 + code[j + 1] + (r - w);
            if (target >= from && target < to) return true;
        }
        return false;
    }

    // Writes a replacement for the `old` words at r.
    void put(std::initializer_list<CodeWord> words, int64_t old) {
        last = w;
        for (CodeWord x : words)
            code[w++] = x;
        if (padding) {
            while (w < last + old)
                code[w++] = OP_NOP;
        }
        r += old;
        changed = true;
    }

    void put_double(CodeWord opcode, double x, int64_t old) {
        if (!padding) {
            for (int pad = code_double_padding(w); pad > 0; --pad)
                code[w++] = OP_NOP;
        }
        const int64_t at = w;
        code[w] = opcode;
        code_write<double>(code + w + 1, x);
        w += 5;
        last = at;
        if (padding) {
            while (w < at + old)
                code[w++] = OP_NOP;
        }
        r += old;
        changed = true;
    }

    void copy() {
        const int64_t len = instruction_length(code + r);
        if (!padding && is_double_literal(code[r])) {
            for (int pad = code_double_padding(w); pad > 0; --pad)
                code[w++] = OP_NOP;
        }
        last = w;
        for (int64_t i = 0; i < len; ++i)
            code[w + i] = code[r + i];
        w += len;
        r += len;
    }

    bool fold();
    bool fold_real_int(int64_t second);
    bool fold_double(int64_t second);
    void run();
};

bool Pass::fold_real_int(int64_t second) {
    const int32_t n = code[r + 1];
    const CodeWord op = code[second];
    const int64_t old = second + 1 - r;
    if (is_conversion(op)) {
        put({int_literal_of(op), converted_word(op, n)}, old);
        return true;
    }
    if (op == OP_SQRT && n == -1) {
        put({OP_PUSHJ}, old);
        return true;
    }
    if (op == OP_PUSHJ && second + 1 < end && code[second + 1] == OP_MTIMES &&
        !jump_lands_in(second + 1, second + 2)) {
        put({OP_PUSHINTIMAG, CodeWord(n)}, old + 1);
        return true;
    }
    if (n == INT16_MIN) return false;
    switch (op) {
    case OP_UPLUS:
    case OP_DOUBLE:
        put({OP_PUSHREALINT, CodeWord(n)}, old);
        return true;
    case OP_UMINUS:
        put({OP_PUSHREALINT, CodeWord(-n)}, old);
        return true;
    case OP_ABS:
        put({OP_PUSHREALINT, CodeWord(n < 0 ? -n : n)}, old);
        return true;
    case OP_SIGN:
        put({OP_PUSHREALINT, CodeWord((n > 0) - (n < 0))}, old);
        return true;
    default:
        return false;
    }
}

bool Pass::fold_double(int64_t second) {
    const double d = code_read<double>(code + r + 1);
    const int64_t old = second + 1 - r;
    switch (code[second]) {
    case OP_UMINUS:
        put_double(OP_PUSHREAL, -d, old);
        return true;
    case OP_CONJ:
    case OP_REAL:
        put_double(OP_PUSHREAL, d, old);
        return true;
    case OP_IMAG:
        put({OP_PUSH0}, old);
        return true;
    case OP_ABS:
        put_double(OP_PUSHREAL, std::fabs(d), old);
        return true;
    case OP_SIGN:
        if (d < 0) {
            put({OP_PUSHREALINT, -1}, old);
        } else {
            put({d > 0 ? CodeWord(OP_PUSH1) : CodeWord(OP_PUSH0)}, old);
        }
        return true;
    case OP_EXP:
        put_double(OP_PUSHREAL, std::exp(d), old);
        return true;
    case OP_SIN:
        put_double(OP_PUSHREAL, std::sin(d), old);
        return true;
    case OP_COS:
        put_double(OP_PUSHREAL, std::cos(d), old);
        return true;
    case OP_TAN:
        put_double(OP_PUSHREAL, std::tan(d), old);
        return true;
    case OP_ATAN:
        put_double(OP_PUSHREAL, std::atan(d), old);
        return true;
    default:
        return false;
    }
}

// Tries the patterns at r; true when one was replaced.
bool Pass::fold() {
    const CodeWord op = code[r];
    const int64_t second = next(r);
    if (second >= end || jump_lands_in(r + 1, second + 1)) return false;
    const CodeWord op2 = code[second];
    if (is_unary_sign(op) && is_unary_sign(op2)) {
        if (last < start || !pushes_constant(code + last) || jump_lands_in(r, r + 1)) return false;
        // The whole run of signs becomes one in this pass (one pair per pass
        // would make a long run quadratic).
        bool minus = false;
        int64_t q = r;
        while (q < end && is_unary_sign(code[q]) && (q == r || !jump_lands_in(q, q + 1))) {
            minus = minus != (code[q] == OP_UMINUS);
            q = next(q);
        }
        put({minus ? CodeWord(OP_UMINUS) : CodeWord(OP_UPLUS)}, q - r);
        return true;
    }
    switch (op) {
    case OP_PUSH1:
        if (op2 == OP_UMINUS) {
            put({OP_PUSHREALINT, -1}, 2);
            return true;
        }
        [[fallthrough]];
    case OP_PUSH0:
        if (!is_conversion(op2)) return false;
        put({int_literal_of(op2), CodeWord(op == OP_PUSH1)}, 2);
        return true;
    case OP_PUSHREALINT:
        return fold_real_int(second);
    case OP_PUSHINTIMAG:
        if (op2 != OP_UMINUS || code[r + 1] == INT16_MIN) return false;
        put({OP_PUSHINTIMAG, CodeWord(-code[r + 1])}, 3);
        return true;
    case OP_PUSHREAL:
        return fold_double(second);
    case OP_PUSHIMAG:
        if (op2 != OP_UMINUS) return false;
        put_double(OP_PUSHIMAG, -code_read<double>(code + r + 1), 6);
        return true;
    case OP_PUSHJ:
        if (op2 != OP_PUSHREALINT || next(second) >= end || code[next(second)] != OP_MTIMES ||
            jump_lands_in(next(second), next(second) + 1))
            return false;
        put({OP_PUSHINTIMAG, code[second + 1]}, 4);
        return true;
    default:
        return false;
    }
}

void Pass::run() {
    r = w = start;
    while (r < end) {
        const CodeWord op = code[r];
        if (!padding && op == OP_NOP) {
            ++r;
        } else if (is_jump(op)) {
            if (!padding) {
                padding = true;
                while ((r - w) & 3)
                    code[w++] = OP_NOP;
            }
            copy();
        } else if (!fold()) {
            copy();
        }
    }
}

} // namespace

void expr_fold_constants(CodeWord* code, int64_t start, int64_t* end) {
    bool padding = false;
    for (;;) {
        Pass pass{code, start, *end};
        pass.padding = padding;
        pass.run();
        padding = pass.padding;
        const bool shrunk = pass.w != *end;
        *end = pass.w;
        if (!pass.changed && !shrunk) return;
    }
}
