// Loop traces: the body of a loop made only of scalar statements, decoded
// once into steps that the interpreter loop (engine/core/interp.cpp) runs
// with the values in registers, without decoding an opcode again. A trace
// runs from the loop's head (its getcount, or the target of a backward
// jump) to the jump back; each step does what the fast paths of
// engine/core/scalar_runs.h do for its instruction, and where a guard
// fails (a value that is no longer a real scalar, a local without a block of
// its own, a break to poll) the run leaves the trace at that instruction,
// with the registers still in use pushed, as a scalar run leaves.
//
// Traces are a cache: a few per thread, each with a copy of the code words
// it was made from, compared whenever the loop is entered, so that a loop
// whose code moved or was replaced is translated again (or not at all).
// They hold offsets from the head, never pointers into the block.
#include "engine/core/loop_traces.h"

#include <cstdint>
#include <cstring>

#include "engine/core/context_fields.h"
#include "engine/core/scalar_runs.h"

thread_local constinit const CodeWord* t_no_trace_head = nullptr;

namespace {

enum TraceKind : uint8_t {
    T_HEAD, // getcount with the setvar of the loop variable
    T_LINE, // stmtinfo
    T_GET,  // getvar of a real scalar local
    T_CONST,
    T_ADD,
    T_SUB,
    T_MUL,
    T_DIV,
    T_LDIV, // b / a of the operands a, b
    T_ADDK, // a literal and the operator after it
    T_SUBK,
    T_MULK,
    T_DIVK,
    T_LDIVK,
    T_NEG,
    T_SET,
    T_EQ, // a comparison with the jumpiffalse after it
    T_NE,
    T_LT,
    T_GT,
    T_LE,
    T_GE,
    T_JUMP, // a forward jump
    T_BACK, // the jump back to the head, with the stmtinfo before it
    T_KINDS
};

struct TraceStep {
    const void* label; // where run_instructions runs the step
    double k;          // the literal of T_CONST
    int32_t at;        // the instruction's offset from the head, in words
    // T_GET, T_SET: the local and its place among the trace's locals;
    // T_LINE: the function and line words;
    // jumps: the step jumped to (-1: out of the trace) and the offset of
    // the target; T_BACK: the words of the stmtinfo before it.
    int32_t a;
    int32_t b;
    uint8_t depth; // registers in use before the step
    uint8_t kind;
    // T_BACK: 1 when the stmtinfo before it is its own (a, b) and must be
    // set before the loop head; 2 when it is its own but the step after
    // the head sets a line anyway (the statement's line is set only when
    // the loop ends).
    uint8_t line;
};

constexpr int kTraceRegisters = 8;
// Locals a trace reads or sets, whose blocks it finds once per run.
constexpr int kTraceLocals = 16;
constexpr int kTraceWords = 120;
constexpr int kTraceSteps = 48;
// Words a loop that has no trace compares: only a stale answer of "no
// trace" can come of a shorter comparison, never a wrong run.
constexpr int kNoTraceWords = 4; // one 8-byte comparison
// Guards that fail in a row before the loop runs without its trace.
constexpr int kTraceMisses = 8;

struct Trace {
    const CodeWord* head; // null: unused
    const EngineContext* ctx;
    int32_t matrix_ops[MATRIX_OPS]; // the context's records the trace's arithmetic took
    int32_t words;                  // code words compared
    int16_t steps;                  // 0: the loop has no trace
    uint8_t depth;                  // registers the trace needs
    uint8_t misses;
    bool skip; // the head runs once outside the trace
    CodeWord code[kTraceWords];
    TraceStep step[kTraceSteps];
};

constexpr int kTraceSlots = 16;
thread_local Trace t_traces[kTraceSlots];

[[gnu::always_inline]] inline Trace& trace_slot(const CodeWord* head) {
    const uintptr_t h = reinterpret_cast<uintptr_t>(head) >> 1;
    return t_traces[(h ^ (h >> 5) ^ (h >> 11)) & (kTraceSlots - 1)];
}

// The stmtinfo of a step.
[[gnu::always_inline]] inline void trace_line(const Regs& g, const TraceStep& step) {
    if (g.frame == nullptr) return;
    g.frame[FRAME_CUR_FUNCTION] = step.a;
    g.frame[FRAME_CUR_LINE] = step.b;
}

// The step of the instruction at offset `to` (nops skipped) of a trace
// whose instructions end at `end`: its index, -1 beyond the end, -2 when no
// step begins there or its registers differ from `depth`.
inline int trace_target(const CodeWord* head, const TraceStep* steps, int count, int32_t end,
                        int32_t to, int depth, int32_t* target) {
    while (to < end && head[to] == OP_NOP)
        ++to;
    *target = to;
    if (to >= end) return -1;
    for (int k = 0; k < count; ++k)
        if (steps[k].at == to) return steps[k].depth == depth ? k : -2;
    return -2;
}

// Decodes the loop at head into t; false when some instruction has no step
// (t then holds the words up to it, to be compared as a loop with no trace).
[[gnu::noinline]] bool translate_trace(Interp& r, const CodeWord* head, Trace& t) {
    TraceStep* steps = t.step;
    int count = 0, depth = 0, max_depth = 0;
    const CodeWord* p = head;
    bool done = false;
    int32_t locals[kTraceLocals];
    int local_count = 0;
    // The place of local i among the trace's, -1 when they are too many.
    auto local = [&](int32_t i) {
        for (int k = 0; k < local_count; ++k)
            if (locals[k] == i) return k;
        if (local_count == kTraceLocals) return -1;
        locals[local_count] = i;
        return local_count++;
    };
    auto add = [&](int kind, int32_t a, int32_t b) -> TraceStep& {
        TraceStep& s = steps[count++];
        s = TraceStep{nullptr, 0, int32_t(p - head), a, b, uint8_t(depth), uint8_t(kind), 0};
        return s;
    };
    if (*p == OP_GETCOUNT) {
        if (p[2] != OP_SETVAR) return false;
        add(T_HEAD, p[3], 0);
        p += 4;
    }
    while (!done) {
        if (p - head + 5 > kTraceWords || count + 1 >= kTraceSteps) break;
        const int op = *p;
        int operation = 0;
        if (op == OP_NOP) {
            ++p;
        } else if (op == OP_STMTINFO) {
            add(T_LINE, p[1], p[2]);
            p += 3;
        } else if (op == OP_GETVAR || op == OP_PUSHREAL || op == OP_PUSHREALINT || op == OP_PUSH0 ||
                   op == OP_PUSH1) {
            if (depth == kTraceRegisters) break;
            if (op == OP_GETVAR) {
                const int place = local(p[1]);
                if (place < 0) break;
                add(T_GET, p[1], place);
                p += 2;
            } else if (op == OP_PUSHREAL) {
                add(T_CONST, 0, 0).k = code_read<double>(p + 1);
                p += 5;
            } else {
                add(T_CONST, 0, 0).k = op == OP_PUSHREALINT ? p[1] : op == OP_PUSH1 ? 1 : 0;
                p += op == OP_PUSHREALINT ? 2 : 1;
            }
            max_depth = std::max(max_depth, ++depth);
        } else if ((operation = arith_of(r.ctx, p)) != 0) {
            if (depth < 2) break;
            const int kind = operation == OP_PLUS                                  ? T_ADD
                             : operation == OP_MINUS                               ? T_SUB
                             : operation == OP_TIMES || operation == OP_MTIMES     ? T_MUL
                             : operation == OP_LDIVIDE || operation == OP_MLDIVIDE ? T_LDIV
                                                                                   : T_DIV;
            // A literal's step takes the operator on it: x op literal.
            if (count > 0 && steps[count - 1].kind == T_CONST) {
                TraceStep& s = steps[count - 1];
                s.kind = uint8_t(kind + (T_ADDK - T_ADD));
            } else {
                add(kind, 0, 0);
            }
            p += arith_length(p);
            --depth;
        } else if (op == OP_UMINUS) {
            if (depth < 1) break;
            add(T_NEG, 0, 0);
            p += 1;
        } else if (op == OP_SETVAR) {
            const int place = local(p[1]);
            if (depth < 1 || place < 0) break;
            add(T_SET, p[1], place);
            p += 2;
            --depth;
        } else if (op == OP_EQ || op == OP_NE || op == OP_LT || op == OP_GT || op == OP_LE ||
                   op == OP_GE) {
            if (depth < 2 || p[1] != OP_JUMPIFFALSE || p[2] < 0) break;
            const int kind = op == OP_EQ   ? T_EQ
                             : op == OP_NE ? T_NE
                             : op == OP_LT ? T_LT
                             : op == OP_GT ? T_GT
                             : op == OP_LE ? T_LE
                                           : T_GE;
            add(kind, 0, int32_t(p + 3 + p[2] - head));
            p += 3;
            depth -= 2;
        } else if (op == OP_JUMP) {
            if (p[1] >= 0) {
                add(T_JUMP, 0, int32_t(p + 2 + p[1] - head));
                p += 2;
            } else {
                if (p + 2 + p[1] != head || depth != 0) break;
                if (count > 0 && steps[count - 1].kind == T_LINE) {
                    // The jump back takes over the line (and its place).
                    TraceStep& s = steps[count - 1];
                    s.kind = T_BACK;
                    s.line = 1;
                } else {
                    add(T_BACK, 0, 0);
                }
                p += 2;
                done = true;
            }
        } else {
            break;
        }
    }
    t.words = int32_t(p - head) + (done ? 0 : 1);
    if (!done) return false;
    // The jumps within the trace go to steps that expect their registers.
    const int32_t end = int32_t(p - head) - 2;
    for (int k = 0; k < count; ++k) {
        TraceStep& s = steps[k];
        if (s.kind < T_EQ || s.kind > T_JUMP) continue;
        const int after = s.kind == T_JUMP ? s.depth : s.depth - 2;
        int32_t to = 0;
        const int target = trace_target(head, steps, count, end + 2, s.b, after, &to);
        if (target == -2 || to <= s.at) return false;
        s.a = target;
        s.b = to;
    }
    TraceStep& back = steps[count - 1];
    const int first = steps[0].kind == T_HEAD ? 1 : 0;
    if (back.line == 1 && first < count - 1 && steps[first].kind == T_LINE) back.line = 2;
    t.steps = int16_t(count);
    t.depth = uint8_t(max_depth);
    return true;
}

// Makes the trace of the loop at head in its slot t.
[[gnu::noinline]] Trace* make_trace(Interp& r, const CodeWord* head, Trace& t) {
    t.head = head;
    t.ctx = r.ctx;
    t.steps = 0;
    t.misses = 0;
    t.skip = false;
    const bool made = translate_trace(r, head, t);
    std::memcpy(t.matrix_ops, matrix_ops(r.ctx), sizeof t.matrix_ops);
    if (!made) t.steps = 0;
    std::memcpy(t.code, head, 2 * size_t(made ? t.words : std::min(t.words, kNoTraceWords)));
    return made ? &t : nullptr;
}

// Runs the trace t of the loop at head, from its first step, up to the
// end of the loop or a guard that fails: where the run goes on, with the
// registers in use pushed. When the first guard of the head fails, its
// instruction runs once outside the trace.
[[gnu::noinline]] const CodeWord* run_trace(Interp& r, Trace& t, const CodeWord* head) {
    // Copies of the stack tops of its own (run_instructions keeps its
    // copies in machine registers); only the pushes when it leaves change
    // them.
    Regs g(r.ctx);
    // In the order of TraceKind.
    static const void* const kTrace[] = {
        &&t_head, &&t_line, &&t_get,  &&t_const, &&t_add,  &&t_sub,   &&t_mul,  &&t_div,
        &&t_ldiv, &&t_addk, &&t_subk, &&t_mulk,  &&t_divk, &&t_ldivk, &&t_neg,  &&t_set,
        &&t_eq,   &&t_ne,   &&t_lt,   &&t_gt,    &&t_le,   &&t_ge,    &&t_jump, &&t_back};
    static_assert(sizeof kTrace / sizeof *kTrace == T_KINDS);
    if (t.step[0].label == nullptr)
        for (int k = 0; k < t.steps; ++k)
            t.step[k].label = kTrace[t.step[k].kind];
    double x[kTraceRegisters];
    int n;
    const CodeWord* ip = head;
    // The range loop, once its head ran: the state's descriptor, its bounds
    // and the block of the loop variable. Only the trace's steps run
    // meanwhile, and they leave all of them in place.
    ValueDescriptor* range = nullptr;
    double range_first = 0, range_last = 0;
    uint64_t* range_variable = nullptr;
    // The blocks of the trace's locals, once found to hold a real scalar
    // (readable) or to take one (writable, a 3-cell block of its own): only
    // the steps, which set real scalars into such blocks, change them
    // meanwhile.
    const uint64_t* readable[kTraceLocals] = {};
    uint64_t* writable[kTraceLocals] = {};
    const TraceStep* step = t.step;
    goto * step->label;

t_head:
    if (!fast_range_next(r, g, ip, false)) {
        t.skip = true;
        goto miss;
    }
    if (ip != head + 4) return ip; // the loop has ended
    range = reinterpret_cast<ValueDescriptor*>(g.desc + g.dt - 3);
    std::memcpy(&range_first, g.data + g.vt - 2, 8);
    std::memcpy(&range_last, g.data + g.vt - 1, 8);
    range_variable = scalar_target(r.ctx, g, head[3]);
    ++step;
    goto * step->label;

t_line:
    trace_line(g, *step);
    ++step;
    goto * step->label;

t_get : {
    const uint64_t* block = readable[step->b];
    if (block == nullptr) {
        block = scalar_source(r.ctx, g, step->a);
        if (block == nullptr) goto miss;
        readable[step->b] = block;
    }
    std::memcpy(&x[step->depth], block + 2, 8);
    ++step;
    goto * step->label;
}

t_const:
    x[step->depth] = step->k;
    ++step;
    goto * step->label;

#define TRACE_BINARY(name, expression)                                                             \
    name : {                                                                                       \
        double& a = x[step->depth - 2];                                                            \
        const double b = x[step->depth - 1];                                                       \
        a = expression;                                                                            \
        ++step;                                                                                    \
        goto * step->label;                                                                        \
    }
    TRACE_BINARY(t_add, a + b)
    TRACE_BINARY(t_sub, a - b)
    TRACE_BINARY(t_mul, a * b)
    TRACE_BINARY(t_div, a / b)
    TRACE_BINARY(t_ldiv, b / a)
#undef TRACE_BINARY

#define TRACE_LITERAL(name, expression)                                                            \
    name : {                                                                                       \
        double& a = x[step->depth - 1];                                                            \
        const double b = step->k;                                                                  \
        a = expression;                                                                            \
        ++step;                                                                                    \
        goto * step->label;                                                                        \
    }
    TRACE_LITERAL(t_addk, a + b)
    TRACE_LITERAL(t_subk, a - b)
    TRACE_LITERAL(t_mulk, a * b)
    TRACE_LITERAL(t_divk, a / b)
    TRACE_LITERAL(t_ldivk, b / a)
#undef TRACE_LITERAL

t_neg:
    x[step->depth - 1] = -x[step->depth - 1];
    ++step;
    goto * step->label;

t_set : {
    uint64_t* block = writable[step->b];
    if (block == nullptr) {
        block = scalar_target(r.ctx, g, step->a);
        if (block == nullptr) goto miss;
        writable[step->b] = block;
        readable[step->b] = block;
    }
    store_scalar(block, x[step->depth - 1]);
    ++step;
    goto * step->label;
}

#define TRACE_COMPARE(name, test)                                                                  \
    name : {                                                                                       \
        const double a = x[step->depth - 2];                                                       \
        const double b = x[step->depth - 1];                                                       \
        if (test) {                                                                                \
            ++step;                                                                                \
            goto * step->label;                                                                    \
        }                                                                                          \
        goto t_jump;                                                                               \
    }
    TRACE_COMPARE(t_eq, a == b)
    TRACE_COMPARE(t_ne, a != b)
    TRACE_COMPARE(t_lt, a < b)
    TRACE_COMPARE(t_gt, a > b)
    TRACE_COMPARE(t_le, a <= b)
    TRACE_COMPARE(t_ge, a >= b)
#undef TRACE_COMPARE

t_jump:
    if (step->a >= 0) {
        step = t.step + step->a;
        goto * step->label;
    }
    // Out of the loop, with the registers the target expects.
    ip = head + step->b;
    n = step->kind == T_JUMP ? step->depth : step->depth - 2;
    goto leave;

t_back:
    // As quiet_backward_jump counts the pass; a break to poll, or a look at
    // the time slice's clock, leaves the trace.
    if (r.sliced && r.ctx->slice_countdown <= 1) goto jump_back;
    if (r.passed_head)
        r.passed_head = false;
    else if (r.ctx->break_passes > kBreakPollPasses)
        goto miss;
    else
        ++r.ctx->break_passes;
    if (r.sliced) --r.ctx->slice_countdown;
    t.misses = 0;
    if (step->line == 1 || (step->line == 2 && range == nullptr)) trace_line(g, *step);
    if (range != nullptr) {
        // The range loop's next pass, as fast_range_next makes it.
        const uint32_t passes = range->flags >> 7;
        if (passes < kLoopFoldPasses) {
            const double element = range_element(range_first, 1, passes);
            if (!(range_first + double(passes) <= range_last)) {
                if (step->line == 2) trace_line(g, *step);
                return head + 2 + head[1];
            }
            range->flags += kLoopPassUnit;
            store_scalar(range_variable, element);
            step = t.step + 1;
            goto * step->label;
        }
        if (step->line == 2) trace_line(g, *step);
    }
    if (*head == OP_GETCOUNT) r.back_to = head;
    ip = head;
    step = t.step;
    goto * step->label;

miss:
    // The instruction runs as it would outside the trace; a trace whose
    // guards keep failing is given up.
    if (++t.misses >= kTraceMisses) t.steps = 0;
jump_back:
    ip = head + step->at;
    n = step->depth;
leave:
    for (int k = 0; k < n; ++k)
        g.push_unchecked(x[k]);
    g.store(r.ctx);
    return ip;
}

// run_loop_trace for a loop that is not known to have no trace.
[[gnu::noinline]] const CodeWord* run_new_trace(Interp& r, const CodeWord* head, Trace& t) {
    const EngineContext* ctx = r.ctx;
    if (int64_t(ctx->desc_top) + 3 * kTraceRegisters >= ctx->desc_cap ||
        int64_t(ctx->data_top) + kTraceRegisters >= ctx->data_cap)
        return nullptr;
    if (t.head != head || t.ctx != r.ctx || t.steps == 0 ||
        std::memcmp(t.code, head, 2 * size_t(t.words)) != 0 ||
        std::memcmp(t.matrix_ops, matrix_ops(r.ctx), sizeof t.matrix_ops) != 0) {
        if (make_trace(r, head, t) == nullptr) return nullptr;
    } else if (t.skip) {
        t.skip = false;
        return nullptr;
    }
    return run_trace(r, t, head);
}

} // namespace

const CodeWord* run_loop_trace(Interp& r, const CodeWord* head) {
    Trace& t = trace_slot(head);
    if (t.head == head && t.ctx == r.ctx && t.steps == 0) {
        // A loop known to have none, when its first words are the same.
        if (t.words >= kNoTraceWords) {
            uint64_t known, now;
            std::memcpy(&known, t.code, 8);
            std::memcpy(&now, head, 8);
            if (known == now) {
                t_no_trace_head = head;
                return nullptr;
            }
        } else if (std::equal(t.code, t.code + t.words, head)) {
            t_no_trace_head = head;
            return nullptr;
        }
    }
    t_no_trace_head = nullptr;
    return run_new_trace(r, head, t);
}
