// The block generator's control structures: if, switch, while, for,
// repeat, try, break, continue and return, the stack of open structures,
// and the emitter with its jump chains.
//
// A try keeps the chain of setcatch operands that must receive its handler:
// its own setcatch at the start and those of break and continue statements
// that leave a nested loop while the try is still active. The handler keeps
// as many values as the switch and for structures around the try hold.
#include "engine/compiler/blocks.h"

#include <climits>

#include "engine/code/opcodes.h"
#include "engine/compiler/block_gen.h"
#include "engine/compiler/lexer.h"
#include "engine/core/context_fields.h"
#include "engine/core/errors.h"
#include "engine/engine.h"

namespace {

// The name of a structure in "Unbounded language construct"; repeat and
// spmd have none.
const char* block_name(int32_t type) {
    switch (type) {
    case BLOCK_IF:
        return "if";
    case BLOCK_SWITCH:
        return "switch";
    case BLOCK_WHILE:
        return "while";
    case BLOCK_FOR:
        return "for";
    case BLOCK_PARFOR:
        return "parfor";
    case BLOCK_TRY:
        return "try";
    default:
        return nullptr;
    }
}

int push_block(BlockGen* g, int32_t type, int64_t pending) {
    if ((int64_t(g->depth) + 1) * kBlockWords > g->stack_room) return ST_TOO_MANY_NESTED_BLOCKS;
    int32_t* b = gen_block(g, g->depth++);
    b[0] = 0;
    b[BW_TYPE] = type;
    b[BW_LINE] = g->line;
    b[BW_PENDING] = int32_t(pending);
    b[BW_EXIT] = -1;
    b[BW_CONTINUE] = -1;
    b[6] = 0;
    return ST_OK;
}

int32_t* top_block(BlockGen* g, int32_t type) {
    if (g->depth == 0) return nullptr;
    int32_t* b = gen_block(g, g->depth - 1);
    return b[BW_TYPE] == type ? b : nullptr;
}

bool is_open_try(const int32_t* b) {
    return b[BW_TYPE] == BLOCK_TRY && b[BW_EXIT] < 0;
}

bool is_loop(int32_t type) {
    return type == BLOCK_WHILE || type == BLOCK_FOR || type == BLOCK_PARFOR ||
           type == BLOCK_REPEAT || type == BLOCK_SPMD;
}

// The handler that is active below structure `below`: that of the innermost
// try whose catch part has not begun. setcatch installs it, or removes the
// handler when there is none.
int restore_handler(BlockGen* g, int32_t below) {
    for (int32_t i = below - 1; i >= 0; --i) {
        int32_t* b = gen_block(g, i);
        if (is_open_try(b)) return gen_setcatch(g, &b[BW_PENDING]);
    }
    return gen_setcatch(g, nullptr);
}

// Values that the switch and for structures below `below` keep on the stack.
int kept_values(BlockGen* g, int32_t below) {
    int n = 0;
    for (int32_t i = 0; i < below; ++i) {
        const int32_t type = gen_block(g, i)[BW_TYPE];
        n += type == BLOCK_SWITCH || type == BLOCK_FOR || type == BLOCK_PARFOR;
    }
    return n;
}

// An instruction whose operand joins *chain (setcatch: and its count of
// kept values, set when the chain is patched).
int emit_linked(BlockGen* g, int opcode, int32_t* chain, bool setcatch) {
    const int64_t operand = g->pos + 1;
    const int64_t link = *chain < 0 ? 0 : operand - *chain;
    const int st = setcatch ? gen_emit(g, {opcode, link, 0}) : gen_emit(g, {opcode, link});
    if (st) return st;
    *chain = int32_t(operand);
    return ST_OK;
}

int statement_info(BlockGen* g) {
    if (!g->ctx->lang_extensions || g->room - g->pos < 3) return ST_OK;
    return gen_emit(g, {OP_STMTINFO, g->ctx->err_function, g->line});
}

// A condition and the opcode of its test, a jump taken when it is false: a
// constant condition becomes an unconditional jump or donotjump, whose
// operand stays.
int condition(BlockGen* g, const StatementView& r, const char* keyword, int* opcode) {
    const int64_t start = g->pos;
    ExprJob job;
    if (int st = gen_expression(g, r.text, 0, r.text_length, 1, 0, &job, 0, keyword)) return st;
    if (job.produced != 1)
        return err_format(g->ctx, ST_WRONG_NARGOUT, -1, 0, job.produced, keyword);
    *opcode = OP_JUMPIFFALSE;
    if (g->ctx->optimization < 1) return ST_OK;
    const CodeWord* c = g->code + start;
    const int64_t n = g->pos - start;
    if ((n == 1 && c[0] == OP_PUSH0) || (n == 2 && c[0] == OP_PUSHFALSE && c[1] == 0)) {
        *opcode = OP_JUMP;
        g->pos = start;
    } else if ((n == 1 && c[0] == OP_PUSH1) || (n == 2 && c[0] == OP_PUSHTRUE && c[1] == 0)) {
        *opcode = OP_DONOTJUMP;
        g->pos = start;
    }
    return ST_OK;
}

// The value of switch or case.
int case_value(BlockGen* g, const StatementView& r, const char* keyword) {
    ExprJob job;
    if (int st = gen_expression(g, r.text, 0, r.text_length, 1, 0, &job, 0, keyword)) return st;
    if (job.produced != 1)
        return err_format(g->ctx, ST_WRONG_NARGOUT, -1, 0, job.produced, keyword);
    return ST_OK;
}

int if_statement(BlockGen* g, const StatementView& r) {
    int opcode;
    if (int st = condition(g, r, "if", &opcode)) return st;
    int32_t test = -1;
    if (int st = gen_jump_pending(g, opcode, &test)) return st;
    return push_block(g, BLOCK_IF, test);
}

// elseif and else: the branch before ends with a jump to the end, and the
// pending test lands here.
int else_statement(BlockGen* g, const StatementView& r) {
    int32_t* b = top_block(g, BLOCK_IF);
    if (b == nullptr || b[BW_PENDING] < 0) return ST_UNEXPECTED_ELSE;
    if (int st = gen_jump_pending(g, OP_JUMP, &b[BW_EXIT])) return st;
    if (int st = gen_patch(g, b[BW_PENDING], g->pos, 1, -1)) return st;
    b[BW_PENDING] = -1;
    if (r.kind == STMT_ELSE) return ST_OK;
    if (int st = statement_info(g)) return st;
    int opcode;
    if (int st = condition(g, r, "elseif", &opcode)) return st;
    return gen_jump_pending(g, opcode, &b[BW_PENDING]);
}

int switch_statement(BlockGen* g, const StatementView& r) {
    if (int st = case_value(g, r, "switch")) return st;
    int32_t pending = -1;
    if (int st = gen_jump_pending(g, OP_JUMP, &pending)) return st;
    return push_block(g, BLOCK_SWITCH, pending);
}

// case and otherwise: the previous case's body ends with a jump to the end,
// and the previous failed test lands here.
int case_statement(BlockGen* g, const StatementView& r) {
    int32_t* b = top_block(g, BLOCK_SWITCH);
    if (b == nullptr) return ST_UNEXPECTED_CASE;
    if (int st = gen_jump_pending(g, OP_JUMP, &b[BW_EXIT])) return st;
    if (int st = gen_patch(g, b[BW_PENDING], g->pos, 1, -1)) return st;
    b[BW_PENDING] = -1;
    if (r.kind == STMT_OTHERWISE) return ST_OK;
    if (int st = statement_info(g)) return st;
    if (int st = case_value(g, r, "case")) return st;
    return gen_jump_pending(g, OP_JUMPIFDIFF, &b[BW_PENDING]);
}

int while_statement(BlockGen* g, const StatementView& r) {
    if (int st = push_block(g, BLOCK_WHILE, g->pos)) return st;
    if (int st = statement_info(g)) return st;
    int opcode;
    if (int st = condition(g, r, "while", &opcode)) return st;
    return gen_jump_pending(g, opcode, &gen_block(g, g->depth - 1)[BW_EXIT]);
}

// for and parfor: the range or array, then getcount (a range) or getfor
// at the loop's start, and the store into the loop variable.
int for_statement(BlockGen* g, const StatementView& r) {
    const char* keyword = r.kind == STMT_FOR ? "for" : "parfor";
    const int64_t start = g->pos;
    ExprJob job;
    if (int st = gen_expression(g, r.text, 0, r.text_length, 1, EXPR_LOOP_RANGE, &job, 0, keyword))
        return st;
    if (job.produced != 1)
        return err_format(g->ctx, ST_WRONG_NARGOUT, -1, 0, job.produced, keyword);
    int n = 0;
    const int slot = expr_find_variable(g->names, g->name_count, r.left, r.left_length, &n);
    if (slot < 0 || n != r.left_length) return ST_BAD_FOR_VARIABLE;
    const int64_t last = gen_last_instruction(g, start);
    const int opcode = last >= 0 && g->code[last] == OP_MAKEVEC ? OP_GETCOUNT : OP_GETFOR;
    if (int st = push_block(g, r.kind == STMT_FOR ? BLOCK_FOR : BLOCK_PARFOR, g->pos)) return st;
    if (int st = gen_jump_pending(g, opcode, &gen_block(g, g->depth - 1)[BW_EXIT])) return st;
    return gen_emit(g, {OP_SETVAR, slot});
}

int until_statement(BlockGen* g, const StatementView& r) {
    int32_t* b = top_block(g, BLOCK_REPEAT);
    if (b == nullptr) return ST_UNEXPECTED_UNTIL;
    if (int st = gen_patch(g, b[BW_CONTINUE], g->pos, 1, -1)) return st;
    int opcode;
    if (int st = condition(g, r, "until", &opcode)) return st;
    if (int st = gen_jump_back(g, opcode, b[BW_PENDING])) return st;
    if (int st = gen_patch(g, b[BW_EXIT], g->pos, 1, -1)) return st;
    --g->depth;
    return ST_OK;
}

// break and continue: switch values between here and the loop leave the
// stack, and a try left on the way hands over to the handler beyond the
// loop.
int jump_out(BlockGen* g, bool is_break) {
    int32_t i = g->depth - 1;
    bool left_try = false;
    for (; i >= 0; --i) {
        const int32_t* b = gen_block(g, i);
        if (is_loop(b[BW_TYPE])) break;
        if (is_open_try(b)) left_try = true;
        if (b[BW_TYPE] == BLOCK_SWITCH)
            if (int st = gen_emit(g, {OP_POP})) return st;
    }
    if (i < 0) return ST_UNEXPECTED_BREAK;
    int32_t* loop = gen_block(g, i);
    if (loop[BW_TYPE] == BLOCK_PARFOR || loop[BW_TYPE] == BLOCK_SPMD) return ST_PARALLEL_BREAK;
    if (left_try)
        if (int st = restore_handler(g, i)) return st;
    if (is_break) return gen_jump_pending(g, OP_JUMP, &loop[BW_EXIT]);
    if (loop[BW_TYPE] == BLOCK_REPEAT) return gen_jump_pending(g, OP_JUMP, &loop[BW_CONTINUE]);
    return gen_jump_back(g, OP_JUMP, loop[BW_PENDING]);
}

int try_statement(BlockGen* g) {
    int32_t chain = -1;
    if (int st = gen_setcatch(g, &chain)) return st;
    return push_block(g, BLOCK_TRY, chain);
}

// The catch variable receives the error: a declared local filling the whole
// left part, or '~'.
int catch_variable(BlockGen* g, const StatementView& r) {
    if (r.left_length == 1 && r.left[0] == '~') return ST_OK;
    int n = 0;
    if (int st = lex_scan_name(r.left, r.left_length, 0, &n))
        return st == ST_NAME_TOO_LONG ? gen_name_error(g, st, r.left, n) : st;
    const int slot = expr_find_variable(g->names, g->name_count, r.left, n, nullptr);
    if (slot < 0) return gen_name_error(g, ST_VAR_NOT_FOUND, r.left, n);
    if (n != r.left_length) return ST_BAD_CATCH_VARIABLE;
    return gen_emit(g, {OP_CATCHERROR, OP_SETVAR, slot});
}

// The try part ends: its handler goes back to the enclosing one, a jump
// passes over the catch part, and the handler (which keeps the values of the
// structures around) starts here by restoring the enclosing one too.
int catch_statement(BlockGen* g, const StatementView& r) {
    int32_t* b = g->depth > 0 ? gen_block(g, g->depth - 1) : nullptr;
    if (b == nullptr || !is_open_try(b)) return ST_UNEXPECTED_CATCH;
    const int32_t i = g->depth - 1;
    if (int st = restore_handler(g, i)) return st;
    if (int st = gen_jump_pending(g, OP_JUMP, &b[BW_EXIT])) return st;
    if (int st = gen_patch(g, b[BW_PENDING], g->pos, 2, kept_values(g, i))) return st;
    b[BW_PENDING] = -1;
    if (int st = restore_handler(g, i)) return st;
    return r.targets > 0 ? catch_variable(g, r) : ST_OK;
}

int end_statement(BlockGen* g) {
    if (g->depth == 0) return ST_UNEXPECTED_END;
    const int32_t i = g->depth - 1;
    int32_t* b = gen_block(g, i);
    int st = ST_OK;
    switch (b[BW_TYPE]) {
    case BLOCK_IF:
    case BLOCK_SWITCH:
        if ((st = gen_patch(g, b[BW_PENDING], g->pos, 1, -1))) return st;
        if ((st = gen_patch(g, b[BW_EXIT], g->pos, 1, -1))) return st;
        if (b[BW_TYPE] == BLOCK_SWITCH) st = gen_emit(g, {OP_POP});
        break;
    case BLOCK_WHILE:
    case BLOCK_FOR:
    case BLOCK_PARFOR:
        if ((st = gen_jump_back(g, OP_JUMP, b[BW_PENDING]))) return st;
        if ((st = gen_patch(g, b[BW_EXIT], g->pos, 1, -1))) return st;
        if (b[BW_TYPE] != BLOCK_WHILE) st = gen_emit(g, {OP_POP});
        break;
    case BLOCK_REPEAT:
        return ST_UNEXPECTED_END;
    case BLOCK_TRY:
        if (b[BW_EXIT] >= 0) {
            st = gen_patch(g, b[BW_EXIT], g->pos, 1, -1);
        } else {
            // Without catch, an error in the try part goes on after it.
            if ((st = gen_patch(g, b[BW_PENDING], g->pos, 2, kept_values(g, i)))) return st;
            st = restore_handler(g, i);
        }
        break;
    default: // spmd
        break;
    }
    if (st == ST_OK) --g->depth;
    return st;
}

int statement(BlockGen* g, const StatementView& r) {
    switch (r.kind) {
    case STMT_SILENT:
    case STMT_SHOWN:
        return gen_expression_statement(g, r);
    case STMT_IF:
        return if_statement(g, r);
    case STMT_ELSEIF:
    case STMT_ELSE:
        return else_statement(g, r);
    case STMT_END:
        return end_statement(g);
    case STMT_SWITCH:
        return switch_statement(g, r);
    case STMT_CASE:
    case STMT_OTHERWISE:
        return case_statement(g, r);
    case STMT_FOR:
    case STMT_PARFOR:
        return for_statement(g, r);
    case STMT_WHILE:
        return while_statement(g, r);
    case STMT_REPEAT:
        return push_block(g, BLOCK_REPEAT, g->pos);
    case STMT_UNTIL:
        return until_statement(g, r);
    case STMT_BREAK:
    case STMT_CONTINUE:
        return jump_out(g, r.kind == STMT_BREAK);
    case STMT_SPMD:
        return push_block(g, BLOCK_SPMD, -1);
    case STMT_RETURN:
        return gen_emit(g, {g->mode == -1 ? OP_RETEXPR : OP_RET});
    case STMT_TRY:
        return try_statement(g);
    case STMT_CATCH:
        return catch_statement(g, r);
    case STMT_GLOBAL:
    case STMT_PERSISTENT:
        return gen_declaration(g, r);
    default:
        return ST_NOT_SUPPORTED;
    }
}

bool has_own_statement_info(int32_t kind) {
    return kind == STMT_ELSEIF || kind == STMT_CASE || kind == STMT_WHILE || kind == STMT_REPEAT;
}

int statement_list(BlockGen* g, const int32_t* records, int64_t cells) {
    for (int64_t at = 0; at < cells;) {
        StatementView r;
        const int64_t next = statement_read(records, cells, at, &r);
        if (next < 0) return ST_ILLEGAL;
        g->line = r.line;
        if (!has_own_statement_info(r.kind))
            if (int st = statement_info(g)) return gen_located(g, st);
        if (int st = statement(g, r)) return gen_located(g, st);
        at = next;
    }
    if (g->depth > 0) {
        const int32_t* b = gen_block(g, g->depth - 1);
        g->line = b[BW_LINE];
        err_format(g->ctx, ST_UNBOUNDED_CONSTRUCT, -1, 0, -1, block_name(b[BW_TYPE]));
        return gen_located(g, ST_UNBOUNDED_CONSTRUCT);
    }
    return gen_emit(g, {g->mode == -1 ? OP_RETEXPR : OP_RET});
}

} // namespace

void gen_clamp_room(BlockGen* g) {
    if (g->unit_offset < 0) return;
    const int64_t limit = (2 * int64_t(g->ctx->code_units) + g->ctx->sym_bytes) / 2;
    if (limit - g->unit_offset < g->room) g->room = limit - g->unit_offset;
}

int gen_emit(BlockGen* g, std::initializer_list<int64_t> words) {
    gen_clamp_room(g);
    if (g->room - g->pos < int64_t(words.size())) return ST_CODE_OVERFLOW;
    for (int64_t w : words)
        if (w < INT16_MIN || w > INT16_MAX) return ST_COMPILE_OVERFLOW;
    for (int64_t w : words)
        g->code[g->pos++] = CodeWord(w);
    return ST_OK;
}

int gen_jump_back(BlockGen* g, int opcode, int64_t target) {
    return gen_emit(g, {opcode, target - (g->pos + 2)});
}

int gen_jump_pending(BlockGen* g, int opcode, int32_t* chain) {
    return emit_linked(g, opcode, chain, false);
}

int gen_setcatch(BlockGen* g, int32_t* chain) {
    if (chain == nullptr) return gen_emit(g, {OP_SETCATCH, 0, 0});
    return emit_linked(g, OP_SETCATCH, chain, true);
}

int gen_patch(BlockGen* g, int32_t head, int64_t target, int operand_words, int keep) {
    if (keep > INT16_MAX) return ST_COMPILE_OVERFLOW;
    for (int64_t at = head; at >= 0;) {
        const int64_t link = g->code[at];
        const int64_t offset = target - (at + operand_words);
        if (offset < INT16_MIN || offset > INT16_MAX) return ST_COMPILE_OVERFLOW;
        g->code[at] = CodeWord(offset);
        if (keep >= 0) g->code[at + 1] = CodeWord(keep);
        at = link > 0 ? at - link : -1;
    }
    return ST_OK;
}

int gen_located(BlockGen* g, int status) {
    return compile_error_at(g->ctx, status, g->line, g->mode);
}

int generate_blocks(EngineContext* ctx, int32_t library, const int32_t* records,
                    int64_t record_cells, int32_t* block_stack, int64_t block_room, CodeWord* code,
                    int64_t room, int64_t* written, int mode, BlockOptions options) {
    BlockGen g{};
    g.ctx = ctx;
    g.library = library;
    g.stack = block_stack;
    g.stack_room = block_room < INT32_MAX ? block_room : INT32_MAX;
    g.code = code;
    g.room = room < INT32_MAX ? room : INT32_MAX;
    g.pos = *written;
    const uintptr_t base = reinterpret_cast<uintptr_t>(ctx->code_base);
    const uintptr_t at = reinterpret_cast<uintptr_t>(code);
    const bool in_code_area = at >= base && at < base + 2 * uintptr_t(ctx->code_units);
    g.unit_offset = in_code_area ? int64_t((at - base) / 2) : -1;
    g.mode = mode;
    g.names = options.names;
    g.name_count = options.names != nullptr ? options.name_count : 0;
    g.ans = options.ans;
    g.forward_refs = options.forward_refs;
    g.line = ctx->err_line;
    if (g.pos < 0 || g.pos > g.room) return ST_CODE_OVERFLOW;

    const bool constant = options.constant;
    const bool expression = mode == -3 || (mode == -1 && options.values > 0) || constant;
    const int st =
        expression ? gen_expression_unit(&g, records, record_cells, constant ? 1 : options.values,
                                         constant, options.expr_count)
                   : statement_list(&g, records, record_cells);
    *written = g.pos;
    return st;
}
