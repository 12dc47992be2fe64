// The operator side of the expression compiler: the main loop, operators
// and their precedence, groups, matrix and list literals, ranges, the
// short-circuit and conditional operators, and the end of an expression.
//
// Entries of equal precedence are reduced before a new one is pushed, so
// every binary operator is left-associative; prefix operators are pushed
// without reducing, so their operand takes every tighter operator after it.
// Jump operands are patched when their entry is reduced and count from the
// word after the operand.
#include <climits>
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/compiler/expr_pass.h"
#include "engine/compiler/lexer.h"
#include "engine/compiler/literals.h"
#include "engine/core/builtins.h"
#include "engine/core/errors.h"
#include "engine/core/names.h"

namespace {

// strnlen is bounded by the field size, so a symbol that fills its record's field completely is
// still measured correctly.
int symbol_length(int row) {
    return int(strnlen(kOperatorRecords[row].symbol, sizeof kOperatorRecords[row].symbol));
}

// The offending character is passed as the error number, cast through unsigned char so that bytes
// above 127 are not negative.
int unrecognized(ExprPass* p) {
    return expr_fail(p, ST_UNRECOGNIZED_TOKEN, static_cast<unsigned char>(p->text[p->pos]));
}

// A literal function failed: name the character where it stopped.
int literal_failed(ExprPass* p, int st) {
    // A character can be named only while pos is still inside the text; at the end the literal's
    // own status is reported instead.
    if (st == ST_UNRECOGNIZED_TOKEN && p->pos < p->end) return unrecognized(p);
    return expr_fail(p, st);
}

// Makes the jump whose operand is at `operand` land on the next word written.
int patch_jump(ExprPass* p, int64_t operand) {
    // The offset counts from the word after the operand: an operand at 10 with cp at 14 gives 3.
    // Only the upper bound is checked, because these jumps always go forward.
    const int64_t offset = p->cp - (operand + 1);
    if (offset > INT16_MAX) return expr_fail(p, ST_COMPILE_OVERFLOW);
    p->code[operand] = CodeWord(offset);
    return ST_OK;
}

// A jump with its operand still to be patched; *operand receives its place.
int emit_pending_jump(ExprPass* p, int opcode, int64_t* operand) {
    // The operand is written as 0 and patched later; it is the last word written, at cp - 1.
    if (int st = expr_emit(p, {opcode, 0})) return st;
    *operand = p->cp - 1;
    return ST_OK;
}

// ---------------------------------------------------------------------------
// Where an operand is expected.

int open_literal(ExprPass* p, int32_t outer_prec, int32_t outer, int32_t collector) {
    // The bracket or brace entry sits under a collector for its first row or element; the closing
    // character later reduces down to the bracket's precedence.
    if (int st = expr_push(p, outer_prec, outer, 0)) return st;
    if (int st = expr_push(p, PREC_COLLECTOR, collector, 0)) return st;
    ++p->pos;
    return ST_OK;
}

// "[]" and "{}": a collector without elements directly on its bracket.
int close_empty_literal(ExprPass* p, int32_t outer, int32_t collector, int refusal) {
    // This is reached only where an operand is expected. "[]" passes, but "[1,]" fails with the
    // refusal, because its collector already counts one comma.
    const int32_t* top = expr_top(p);
    if (expr_depth(p) < 2 || top[EW_KIND] != collector || top[EW_COUNT] != 0 ||
        expr_entry(p, 1)[EW_KIND] != outer)
        return expr_fail(p, refusal);
    const bool bracket = outer == EK_BRACKET;
    const int st = bracket ? expr_emit(p, {OP_PUSHEMPTYA}) : expr_emit(p, {OP_MAKELIST, 0});
    if (st) return st;
    if (int told = expr_notify(p, 'c', 0, 1, bracket ? "$empty" : "$makeList", -1)) return told;
    // Both the collector and its bracket are removed; the empty literal then stands as a finished
    // operand.
    expr_pop(p);
    expr_pop(p);
    ++p->pos;
    p->operand_expected = false;
    return ST_OK;
}

// After verbatim text shown at once, the marker of a "?" record (the bytes
// after its name's terminator) starts a call of that record whose argument
// is the rest of the expression.
int verbatim_call(ExprPass* p) {
    // operand_expected is cleared first, so when no marker follows, the verbatim literal simply
    // stands as an operand.
    p->operand_expected = false;
    if (!p->ctx->verbatim_flag) return ST_OK;
    const BuiltinRecord* rec = nullptr;
    int32_t k = 0;
    // Each "?" record is tried in turn; the marker starts two bytes into its name, past "?" and
    // its terminator. Records with an empty marker are skipped, and the first one whose marker
    // matches the text wins.
    while ((rec = find_library_record(p->ctx, "?", rec, 0, &k)) != nullptr) {
        const char* marker = rec->name + 2;
        const int len = int(strnlen(marker, sizeof rec->name - 2));
        if (len == 0 || p->end - p->pos < len ||
            std::memcmp(p->text + p->pos, marker, size_t(len)) != 0)
            continue;
        p->pos += len;
        p->operand_expected = true;
        // The record index k is kept as the entry's operand; finish emits the call if this entry
        // is the last one left.
        return expr_push(p, PREC_VERBATIM_CALL, EK_VERBATIM_CALL, k);
    }
    return ST_OK;
}

int operand(ExprPass* p) {
    const char c = p->text[p->pos];
    // The code position before the literal is remembered so that the hook can be told about the
    // literal once it has been written.
    const int64_t literal = p->cp;
    int st = ST_OK;
    // A '.' starts a number only when a digit follows it, as in ".5".
    if (lex_is_digit(c) || (c == '.' && p->pos + 1 < p->end && lex_is_digit(p->text[p->pos + 1]))) {
        st = lex_numeric_literal(p->text, p->end, &p->pos, p->code, p->cap, &p->cp);
    } else if (lex_verbatim_at(p->ctx, p->text, p->end, p->pos)) {
        st = lex_verbatim_literal(p->ctx, p->text, p->end, &p->pos, p->code, p->cap, &p->cp);
        if (st == ST_OK) return verbatim_call(p);
    } else if (c == '\'') {
        st = lex_string_literal(p->ctx, p->text, p->end, &p->pos, p->code, p->cap, &p->cp);
    } else if (c == '(') {
        ++p->pos;
        return expr_push(p, PREC_GROUP, EK_GROUP, 0);
    } else if (c == '[') {
        return open_literal(p, PREC_BRACKET, EK_BRACKET, EK_ROW_COLLECTOR);
    } else if (c == '{') {
        return open_literal(p, PREC_BRACE, EK_BRACE, EK_LIST_COLLECTOR);
    } else if (c == ']') {
        return close_empty_literal(p, EK_BRACKET, EK_ROW_COLLECTOR, ST_UNEXPECTED_RIGHT_BRACKET);
    } else if (c == '}') {
        return close_empty_literal(p, EK_BRACE, EK_LIST_COLLECTOR, ST_UNEXPECTED_RIGHT_BRACE);
    } else if (c == ':') {
        return expr_lone_colon(p);
    } else if (c == '@') {
        return expr_at_form(p);
    } else if (lex_is_name_start(c)) {
        return expr_operand_name(p);
    } else {
        // Anything else must be a prefix operator (true selects prefix matching). It is pushed
        // without reducing, so it binds to the operand that follows.
        const int row = lex_match_operator(p->text, p->end, p->pos, true);
        if (row < 0) return unrecognized(p);
        p->pos += symbol_length(row);
        return expr_push(p, kOperatorRecords[row].precedence, EK_PREFIX, row);
    }
    if (st) return literal_failed(p, st);
    p->operand_expected = false;
    return expr_notify_literal(p, literal);
}

// ---------------------------------------------------------------------------
// Where an operator is expected.

int binary(ExprPass* p, int row) {
    const int32_t prec = kOperatorRecords[row].precedence;
    // Pending entries of equal or higher precedence are compiled first. For "a-b-c", the second
    // '-' reduces the first, so a-b is emitted before c is read.
    if (int st = expr_reduce(p, prec)) return st;
    if (int st = expr_push(p, prec, EK_INFIX, row, 0, 1)) return st;
    p->pos += symbol_length(row);
    p->operand_expected = true;
    return ST_OK;
}

int postfix(ExprPass* p, int row) {
    // A postfix operator applies at once to the finished operand before it: it emits a
    // one-argument call, pushes no entry and leaves operand_expected false.
    if (int st = expr_reduce(p, PREC_POSTFIX)) return st;
    if (int st = expr_emit_operator_call(p, row, 1)) return st;
    p->pos += symbol_length(row);
    return ST_OK;
}

// "&&", "||" and "?": the left operand decides at run time whether the code
// of the right one runs.
int special(ExprPass* p, int row) {
    const OperatorRecord& r = kOperatorRecords[row];
    const bool conditional = r.symbol[0] == '?';
    // The left operand's pending operators are compiled before the jump, so the jump tests its
    // complete value.
    if (int st = expr_reduce(p, conditional ? PREC_RANGE_COLON : r.precedence)) return st;
    const int opcode = conditional ? OP_JUMPIFFALSE : r.symbol[0] == '&' ? OP_JUMPAND : OP_JUMPOR;
    int64_t operand;
    if (int st = emit_pending_jump(p, opcode, &operand)) return st;
    const int32_t kind = conditional ? EK_CONDITIONAL : EK_SHORT_CIRCUIT;
    // The entry keeps the code position of the jump's operand, so the jump can be patched when the
    // entry is reduced.
    if (int st = expr_push(p, r.precedence, kind, int32_t(operand))) return st;
    p->pos += symbol_length(row);
    p->operand_expected = true;
    return ST_OK;
}

// The ':' of "c ? a : b": the false branch starts after a jump over it.
int conditional_colon(ExprPass* p) {
    int32_t* top = expr_top(p);
    int64_t jump;
    // The jump emitted here ends the true branch. The conditional's jump is patched to land just
    // after it, at the false branch; the new jump is kept in the mask, and a count of 1 marks the
    // ':' as seen.
    if (int st = emit_pending_jump(p, OP_JUMP, &jump)) return st;
    top = expr_top(p);
    if (int st = patch_jump(p, top[EW_OPERAND])) return st;
    top[EW_MASK] = int32_t(jump);
    top[EW_COUNT] = 1;
    return ST_OK;
}

int colon(ExprPass* p) {
    if (int st = expr_reduce(p, PREC_RANGE_COLON)) return st;
    // A range that already has a step is complete, so another ':' compiles it and starts a new
    // range. "1:2:3:4" becomes a three-operand colon call, followed later by a two-operand one.
    if (expr_top_kind(p) == EK_RANGE && expr_top(p)[EW_COUNT] == 1) {
        if (int st = expr_reduce(p, PREC_RANGE)) return st;
    }
    int st = ST_OK;
    if (expr_top_kind(p) == EK_CONDITIONAL) {
        if (expr_top(p)[EW_COUNT] == 1) {
            // The inner conditional is complete; this ':' must belong to an
            // enclosing one that still waits for it.
            if ((st = expr_reduce(p, PREC_RANGE))) return st;
            if (expr_top_kind(p) != EK_CONDITIONAL || expr_top(p)[EW_COUNT] != 0)
                return expr_fail(p, ST_UNEXPECTED_COLON);
        }
        st = conditional_colon(p);
    } else if (expr_top_kind(p) == EK_RANGE && expr_top(p)[EW_COUNT] == 0) {
        expr_top(p)[EW_COUNT] = 1;
    } else {
        // The first ':' opens a range whose first operand is what has been compiled before it.
        st = expr_push(p, PREC_RANGE, EK_RANGE, 0);
    }
    if (st) return st;
    ++p->pos;
    p->operand_expected = true;
    return ST_OK;
}

bool takes_comma(int32_t kind) {
    return kind == EK_ROW_COLLECTOR || kind == EK_LIST_COLLECTOR || expr_is_call_kind(kind) ||
           kind == EK_INDEX_PAREN || kind == EK_INDEX_BRACE;
}

int comma(ExprPass* p) {
    if (int st = expr_reduce(p, PREC_COMMA)) return st;
    // A comma with no open entry ends the expression; run turns this status into a normal finish.
    if (p->height == 0) return expr_fail(p, ST_UNEXPECTED_EXPR_END);
    if (!takes_comma(expr_top_kind(p))) return expr_fail(p, ST_UNEXPECTED_COMMA);
    // The count holds commas seen, so the number of elements is count + 1.
    ++expr_top(p)[EW_COUNT];
    ++p->pos;
    p->operand_expected = true;
    return ST_OK;
}

int semicolon(ExprPass* p) {
    // The current row's collector must already have been reduced here, since the bracket has to be
    // on top. The row-0 infix entry then joins the finished row to the next, and a new collector
    // starts that row: "[1,2;3]" gives horzcat of 2, then horzcat of 1, then the row-0 call on
    // both.
    if (int st = expr_reduce(p, PREC_ROW_SEPARATOR)) return st;
    const int32_t kind = expr_top_kind(p);
    if (kind != EK_BRACKET && kind != EK_BRACE) return expr_fail(p, ST_UNEXPECTED_SEMICOLON);
    if (int st = expr_push(p, PREC_ROW_SEPARATOR, EK_INFIX, 0, 0, 1)) return st;
    const int32_t collector = kind == EK_BRACKET ? EK_ROW_COLLECTOR : EK_LIST_COLLECTOR;
    if (int st = expr_push(p, PREC_COLLECTOR, collector, 0)) return st;
    ++p->pos;
    p->operand_expected = true;
    return ST_OK;
}

int close_bracket(ExprPass* p) {
    if (int st = expr_reduce(p, PREC_BRACKET)) return st;
    // With nothing open, the bracket belongs to text outside this expression, and the status tells
    // run that the expression ends here.
    if (p->height == 0) return expr_fail(p, ST_UNEXPECTED_EXPR_END);
    if (expr_top_kind(p) != EK_BRACKET) return expr_fail(p, ST_UNEXPECTED_RIGHT_BRACKET);
    expr_pop(p);
    ++p->pos;
    return ST_OK;
}

int close_brace(ExprPass* p) {
    if (int st = expr_reduce(p, PREC_BRACE)) return st;
    if (p->height == 0) return expr_fail(p, ST_UNEXPECTED_EXPR_END);
    if (expr_top_kind(p) == EK_INDEX_BRACE) return expr_close_brace_index(p);
    if (expr_top_kind(p) != EK_BRACE) return expr_fail(p, ST_UNEXPECTED_RIGHT_BRACE);
    expr_pop(p);
    ++p->pos;
    return ST_OK;
}

int close_paren(ExprPass* p) {
    if (int st = expr_reduce(p, PREC_GROUP)) return st;
    if (p->height == 0) return expr_fail(p, ST_UNEXPECTED_EXPR_END);
    // Any other kind on top, such as a call or a parenthesised index, is closed by
    // expr_close_paren.
    if (expr_top_kind(p) != EK_GROUP) return expr_close_paren(p);
    expr_pop(p);
    ++p->pos;
    return ST_OK;
}

int operator_(ExprPass* p) {
    const char c = p->text[p->pos];
    const char next = p->pos + 1 < p->end ? p->text[p->pos + 1] : 0;
    // Right after an operand, '(' or '{', or '.' followed by a name or '(', indexes the operand.
    // Operators such as ".^" fall through, because their next character is not a name start.
    if (c == '(' || c == '{' || (c == '.' && (lex_is_name_start(next) || next == '(')))
        return expr_after_operand(p);
    switch (c) {
    case ')':
        return close_paren(p);
    case ',':
        return comma(p);
    case ';':
        return semicolon(p);
    case ']':
        return close_bracket(p);
    case '}':
        return close_brace(p);
    case ':':
        return colon(p);
    default:
        break;
    }
    // false asks for an operator in the infix position.
    const int row = lex_match_operator(p->text, p->end, p->pos, false);
    if (row < 0) return unrecognized(p);
    switch (kOperatorRecords[row].kind) {
    case OPER_POSTFIX:
        return postfix(p, row);
    case OPER_SPECIAL:
        return special(p, row);
    default:
        return binary(p, row);
    }
}

// ---------------------------------------------------------------------------
// Reductions.

int reduce_range(ExprPass* p, const int32_t* e, int level) {
    const int n = e[EW_COUNT] ? 3 : 2;
    // Only a loop range reduced by finish (level 0) becomes a vector instruction; nested ranges,
    // and ranges reduced at any other level, call "colon".
    if ((p->flags & EXPR_LOOP_RANGE) && level == 0) {
        if (int st = expr_emit(p, {OP_MAKEVEC, n})) return st;
        return expr_notify(p, 'c', n, 1, "$makeRange", -1);
    }
    return expr_emit_named_call(p, "colon", n);
}

int reduce_conditional(ExprPass* p, const int32_t* e) {
    // A '?' whose ':' never came is reported as calling "?" with the wrong number of inputs.
    if (e[EW_COUNT] == 0) return expr_fail(p, ST_WRONG_NARGIN, 2, "?");
    if (int st = patch_jump(p, e[EW_MASK])) return st;
    return expr_notify(p, 'c', 3, 1, "?:", 2);
}

int reduce_short_circuit(ExprPass* p, const int32_t* e) {
    if (int st = patch_jump(p, e[EW_OPERAND])) return st;
    // The jump's opcode sits in the word before its operand, which tells "&&" from "||".
    const bool both = p->code[e[EW_OPERAND] - 1] == OP_JUMPAND;
    return expr_notify(p, 'c', 2, 1, both ? "&&" : "||", 2);
}

int reduce_collector(ExprPass* p, const int32_t* e) {
    const bool row = e[EW_KIND] == EK_ROW_COLLECTOR;
    const int64_t n = int64_t(e[EW_COUNT]) + 1;
    if (int st = expr_emit(p, {row ? OP_HORZCAT : OP_MAKELIST, n})) return st;
    return expr_notify(p, 'c', int(n), 1, row ? "horzcat" : "$makeList", -1);
}

int reduce_one(ExprPass* p, const int32_t* e, int level) {
    switch (e[EW_KIND]) {
    case EK_INFIX:
        return expr_emit_operator_call(p, e[EW_OPERAND], 2);
    case EK_PREFIX:
        return expr_emit_operator_call(p, e[EW_OPERAND], 1);
    case EK_RANGE:
        return reduce_range(p, e, level);
    case EK_SHORT_CIRCUIT:
        return reduce_short_circuit(p, e);
    case EK_CONDITIONAL:
        return reduce_conditional(p, e);
    case EK_ROW_COLLECTOR:
    case EK_LIST_COLLECTOR:
        return reduce_collector(p, e);
    case EK_VARREF:
        return expr_reduce_varref(p, e);
    default:
        return ST_OK;
    }
}

// Groups, brackets, calls and verbatim calls are not listed here, so a reduction stops at them and
// the operators inside cannot reach past them.
bool reduces(int32_t kind) {
    switch (kind) {
    case EK_INFIX:
    case EK_PREFIX:
    case EK_RANGE:
    case EK_SHORT_CIRCUIT:
    case EK_CONDITIONAL:
    case EK_ROW_COLLECTOR:
    case EK_LIST_COLLECTOR:
    case EK_VARREF:
    case EK_ANON:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// The end of the expression.

int finish(ExprPass* p) {
    if (int st = expr_reduce(p, 0)) return st;
    int produced = 1;
    // When the code ends exactly where the last construct with a known value count ended, that
    // count replaces 1.
    if (p->final_end == p->cp) produced = p->final_count;
    // A verbatim call that remains as the only entry is emitted as its builtin's opcode with one
    // argument and no outputs, so it produces nothing.
    if (expr_depth(p) == 1 && expr_top_kind(p) == EK_VERBATIM_CALL) {
        const int32_t k = expr_top(p)[EW_OPERAND];
        if (int st = expr_emit(p, {kFirstBuiltinOpcode + k, 1, 0})) return st;
        if (int st = expr_notify_record(p, builtin_record_by_index(p->ctx, k), 1, 0)) return st;
        expr_pop(p);
        produced = 0;
    }
    // An entry still open, such as an unclosed group or bracket, makes the expression incomplete.
    if (p->height > 0) return expr_fail(p, ST_INCOMPLETE_EXPR);
    if (p->discarded && p->cp == p->start) produced = 0;
    p->job->produced = produced;
    // For example, a statement that requests one value but compiles to a verbatim call with 0
    // results fails here.
    if (produced < p->requested) return expr_fail(p, ST_WRONG_NARGOUT, p->requested);
    // Constant folding runs only at optimization level 4 and above, after everything else has been
    // checked.
    if (p->ctx != nullptr && p->ctx->optimization >= 4)
        expr_fold_constants(p->code, p->start, &p->cp);
    return ST_OK;
}

int run(ExprPass* p) {
    while (p->pos < p->end) {
        // Room for one more entry is checked before every step, one word earlier than expr_push
        // requires.
        if (p->height + kEntryWords >= p->st_cap) return expr_fail(p, ST_TOO_MANY_NESTED_SUBEXPR);
        const int st = p->operand_expected ? operand(p) : operator_(p);
        if (st == ST_UNEXPECTED_EXPR_END) {
            // The expression ends before this character: complete it for a
            // caller that accepts an end here.
            const int end = p->end;
            // End is cut to pos so that finish sees only the text before this character; it is
            // then restored, and the end status is returned on success so the caller knows the
            // expression stopped early, at pos.
            p->end = p->pos;
            const int done = finish(p);
            p->end = end;
            return done ? done : st;
        }
        if (st) return st;
    }
    // Text that runs out while an operand is still expected, as in "a +", is incomplete.
    if (p->operand_expected) return expr_fail(p, ST_INCOMPLETE_EXPR);
    return finish(p);
}

} // namespace

int expr_push(ExprPass* p, int32_t prec, int32_t kind, int32_t operand, int32_t mask, int32_t count,
              int32_t indices) {
    if (int64_t(p->height) + kEntryWords > p->st_cap)
        return expr_fail(p, ST_TOO_MANY_NESTED_SUBEXPR);
    int32_t* e = p->st + p->height;
    e[EW_PREC] = prec;
    e[EW_KIND] = kind;
    e[EW_ALWAYS_M1] = -1;
    e[EW_OPERAND] = operand;
    e[EW_MASK] = mask;
    e[EW_COUNT] = count;
    e[EW_INDICES] = indices;
    p->height += kEntryWords;
    return ST_OK;
}

int expr_emit(ExprPass* p, std::initializer_list<int64_t> words) {
    // Room and the 16-bit range of every word are checked before any word is written, so a failure
    // leaves the code unchanged. A word of 40000 fails as a compile overflow.
    if (p->cap - p->cp < int64_t(words.size())) return expr_fail(p, ST_CODE_OVERFLOW);
    for (int64_t w : words)
        if (w < INT16_MIN || w > INT16_MAX) return expr_fail(p, ST_COMPILE_OVERFLOW);
    for (int64_t w : words)
        p->code[p->cp++] = CodeWord(w);
    return ST_OK;
}

// The status is returned unchanged, so callers can write `return expr_fail(...)`; the name is
// zero-filled and then copied, at most kName32 + 1 bytes.
int expr_fail(ExprPass* p, int status, int number, const char* name, int name_len) {
    ExprError& e = p->job->error;
    e.number = number;
    std::memset(e.name, 0, sizeof e.name);
    if (name != nullptr) {
        if (name_len < 0) name_len = int(strnlen(name, kName32));
        if (name_len > kName32 + 1) name_len = kName32 + 1;
        std::memcpy(e.name, name, size_t(name_len));
    }
    return status;
}

int expr_fail_name(ExprPass* p, int status, const char* name, int len) {
    // The length that is kept also becomes the error's number.
    const int kept = len < kName32 + 1 ? len : kName32 + 1;
    return expr_fail(p, status, kept, name, kept);
}

int expr_raise(EngineContext* ctx, int status, const ExprError& error) {
    return err_format(ctx, status, -1, 0, error.number, error.name[0] ? error.name : nullptr);
}

int expr_reduce(ExprPass* p, int level) {
    bool reduced = false; // an entry of an anonymous body was completed here
    while (p->height > 0) {
        int32_t e[kEntryWords];
        // The top entry is copied before it is popped, so its words are read from the copy while
        // it is being reduced.
        std::memcpy(e, expr_top(p), sizeof e);
        // Reduction stops at the first entry below the level, or at a kind that does not reduce.
        if (e[EW_PREC] < level || !reduces(e[EW_KIND])) break;
        if (e[EW_KIND] == EK_ANON) {
            // An anonymous-body entry is not popped here; expr_reduce_anon is told whether it is
            // the first entry completed in this call.
            if (int st = expr_reduce_anon(p, !reduced)) return st;
        } else {
            expr_pop(p);
            if (int st = reduce_one(p, e, level)) return st;
        }
        reduced = true;
        // A ':' compiles only the innermost complete conditional.
        if (e[EW_KIND] == EK_CONDITIONAL && level == PREC_RANGE) break;
    }
    return ST_OK;
}

int expr_count_indices(const char* text, int length) {
    int depth = 0, commas = 0;
    // prev starts as '(' so a quote at the very start opens a string. A quote after a name
    // character, '.', ')' or ']' is taken as a transpose.
    char prev = '(';
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\'' && !(lex_is_ident(prev) || prev == '.' || prev == ')' || prev == ']')) {
            // A string: '' and \' do not end it.
            for (++i; i < length; ++i) {
                if (text[i] == '\\') {
                    ++i;
                } else if (text[i] == '\'') {
                    if (i + 1 < length && text[i + 1] == '\'') {
                        ++i;
                    } else {
                        break;
                    }
                }
            }
            prev = '\'';
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            // The closer that takes depth below zero ends the list. "a,b(1,2),c)" gives 3; text
            // with no such closer counts as one index.
            if (depth-- == 0) return commas + 1;
        } else if (c == ',' && depth == 0) {
            ++commas;
        }
        prev = c;
    }
    return 1;
}

int compile_expression(ExprJob* job) {
    job->produced = 0;
    job->target = -1;
    job->error = ExprError{};
    ExprPass pass{};
    ExprPass* p = &pass;
    p->job = job;
    p->ctx = job->ctx;
    p->text = job->text;
    p->end = job->end;
    p->pos = job->pos;
    p->code = job->code;
    // The code capacity is clamped so that positions fit in 32 bits.
    p->cap = job->code_cap < INT32_MAX ? job->code_cap : INT32_MAX;
    p->cp = job->code_pos;
    p->start = job->code_pos;
    p->st = job->entries;
    p->st_cap = job->entry_cap;
    p->flags = job->flags;
    p->requested = job->requested;
    p->operand_expected = true;
    // -1 marks that no call and no final construct have been seen yet.
    p->call_pos = p->call_end = p->final_end = -1;
    p->final_count = 1;
    // Code now holds builtin numbers: the registry must not change.
    if (p->ctx != nullptr) p->ctx->libraries_sealed = 1;
    const int st = (p->cp < 0 || p->cp > p->cap) ? expr_fail(p, ST_CODE_OVERFLOW) : run(p);
    // The position and code position are handed back even on failure, so the caller sees where
    // compilation stopped.
    job->pos = p->pos;
    job->code_pos = p->cp;
    return st;
}
