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
//
// Only interp.cpp includes this header (after scalar_runs.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/scalar_runs.h"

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
    T_ADDK, // a literal and the operator after it
    T_SUBK,
    T_MULK,
    T_DIVK,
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
    // T_GET, T_SET: the local; T_LINE: the function and line words;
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
constexpr int kTraceWords = 120;
constexpr int kTraceSteps = 48;
// Words a loop that has no trace compares: only a stale answer of "no
// trace" can come of a shorter comparison, never a wrong run.
constexpr int kNoTraceWords = 8;
// Guards that fail in a row before the loop runs without its trace.
constexpr int kTraceMisses = 8;

struct Trace {
    const CodeWord* head; // null: unused
    const EngineContext* ctx;
    int32_t mtimes_op; // the Interp's records the trace's arithmetic took
    int32_t mrdivide_op;
    int32_t words; // code words compared
    int16_t steps; // 0: the loop has no trace
    uint8_t depth; // registers the trace needs
    uint8_t misses;
    CodeWord code[kTraceWords];
    TraceStep step[kTraceSteps];
};

constexpr int kTraceSlots = 16;
thread_local Trace t_traces[kTraceSlots];

[[gnu::always_inline]] inline Trace& trace_slot(const CodeWord* head) {
    const uintptr_t h = reinterpret_cast<uintptr_t>(head) >> 1;
    return t_traces[(h ^ (h >> 5) ^ (h >> 11)) & (kTraceSlots - 1)];
}

// Whether a trace may start: never in a time slice (its jump back would
// always leave it), and only with room for all its registers on the stacks.
[[gnu::always_inline]] inline bool trace_room(const Interp& r, const Regs& g) {
    return !r.sliced && int64_t(g.dt) + 3 * kTraceRegisters < g.dcap &&
           int64_t(g.vt) + kTraceRegisters < g.vcap;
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
inline bool translate_trace(Interp& r, const CodeWord* head, Trace& t, const void* const* labels) {
    TraceStep* steps = t.step;
    int count = 0, depth = 0, max_depth = 0;
    const CodeWord* p = head;
    bool done = false;
    auto add = [&](int kind, int32_t a, int32_t b) -> TraceStep& {
        TraceStep& s = steps[count++];
        s = TraceStep{labels[kind], 0, int32_t(p - head), a, b, uint8_t(depth), uint8_t(kind), 0};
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
                add(T_GET, p[1], 0);
                p += 2;
            } else if (op == OP_PUSHREAL) {
                add(T_CONST, 0, 0).k = code_read<double>(p + 1);
                p += 5;
            } else {
                add(T_CONST, 0, 0).k = op == OP_PUSHREALINT ? p[1] : op == OP_PUSH1 ? 1 : 0;
                p += op == OP_PUSHREALINT ? 2 : 1;
            }
            max_depth = std::max(max_depth, ++depth);
        } else if ((operation = arith_of(r, p)) != 0) {
            if (depth < 2) break;
            const int kind = operation == OP_PLUS                              ? T_ADD
                             : operation == OP_MINUS                           ? T_SUB
                             : operation == OP_TIMES || operation == OP_MTIMES ? T_MUL
                                                                               : T_DIV;
            // A literal's step takes the operator on it: x op literal.
            if (count > 0 && steps[count - 1].kind == T_CONST) {
                TraceStep& s = steps[count - 1];
                s.kind = uint8_t(kind + (T_ADDK - T_ADD));
                s.label = labels[s.kind];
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
            if (depth < 1) break;
            add(T_SET, p[1], 0);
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
                    s.label = labels[T_BACK];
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

// The trace of the loop whose head is at `head`, made at the first entry;
// null when the loop has none.
inline Trace* find_trace(Interp& r, const CodeWord* head, const void* const* labels) {
    Trace& t = trace_slot(head);
    if (t.head == head && t.ctx == r.ctx) {
        if (t.steps == 0) {
            if (std::memcmp(t.code, head, 2 * std::min(t.words, kNoTraceWords)) == 0)
                return nullptr;
        } else if (std::memcmp(t.code, head, 2 * size_t(t.words)) == 0 &&
                   t.mtimes_op == r.mtimes_op && t.mrdivide_op == r.mrdivide_op) {
            return &t;
        }
    }
    t.head = head;
    t.ctx = r.ctx;
    t.steps = 0;
    t.misses = 0;
    const bool made = translate_trace(r, head, t, labels);
    t.mtimes_op = r.mtimes_op;
    t.mrdivide_op = r.mrdivide_op;
    if (!made) t.steps = 0;
    std::memcpy(t.code, head, 2 * size_t(made ? t.words : std::min(t.words, kNoTraceWords)));
    return made ? &t : nullptr;
}

} // namespace
