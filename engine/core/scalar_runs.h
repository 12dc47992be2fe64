// The fast paths of the interpreter loop (engine/core/interp.cpp) for real
// double scalars, and the registers of its scalar runs. Each fast path does
// exactly what the general instruction does for the cases it takes, and
// declines (false, nothing touched) for every other case, which the general
// instruction then runs. They work on the stacks through Regs, copies of the
// context's bases and tops held in registers: within a run of fast
// instructions nothing calls out, grows or fails, so the copies stay right,
// and they are written back before anything else runs.
//
// Only interp.cpp and the loop traces (loop_traces.cpp) include this
// header. Its contents keep the internal linkage of their own helpers (an
// anonymous namespace): the compiler then inlines and lays out the fast
// paths within the loop as it would in one file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/builtin.h"
#include "engine/core/builtins.h"
#include "engine/core/frame.h"
#include "engine/core/interp_ops.h"
#include "engine/core/loops.h"
#include "engine/core/range_count.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"

namespace {

struct Regs {
    int32_t* desc;
    uint64_t* data;
    int32_t dt; // stack tops
    int32_t vt;
    int32_t dcap;
    int32_t vcap;
    int32_t* frame; // the running frame's words, null outside any
    // The slot words of the running frame, looked up at the first local a
    // run of fast instructions reads or sets, with the variable area: none
    // of them calls, returns, or adds or clears a local, so the frame and
    // its slots stay where they were found.
    int32_t* slots;
    int32_t slot_count;
    bool slots_found;
    uint64_t* vars;
    uint32_t var_limit; // var_cells - 1, 0 when there are none
    // The blocks of the first locals, once found held in their own slots
    // with room for exactly a scalar: such a block stays so until a general
    // instruction runs.
    static constexpr int kCached = 8;
    uint64_t* scalar_blocks[kCached];
    // The bounds of the range state last found to be whole numbers below
    // 2^31: only a general instruction can make another state in that
    // place, and the run of fast instructions ends at it, or a pop.
    const uint64_t* range_checked;

    explicit Regs(EngineContext* ctx) { load(ctx); }
    // Entry into the loop, and after a general instruction the loop runs.
    void load(EngineContext* ctx) {
        desc = ctx->desc_base;
        data = ctx->data_base;
        dt = ctx->desc_top;
        vt = ctx->data_top;
        dcap = ctx->desc_cap;
        vcap = ctx->data_cap;
        frame = ctx->frame >= 0 ? ctx->desc_base + ctx->frame : nullptr;
        slot_count = 0;
        slots_found = false;
        std::fill(scalar_blocks, scalar_blocks + kCached, nullptr);
        range_checked = nullptr;
    }
    void find_slots(EngineContext* ctx) {
        slots = local_slots(ctx, &slot_count);
        slots_found = true;
        vars = ctx->var_base;
        var_limit = ctx->var_cells > 0 ? uint32_t(ctx->var_cells) - 1 : 0;
    }
    void store(EngineContext* ctx) const {
        ctx->desc_top = dt;
        ctx->data_top = vt;
    }
    // stmtinfo at ip: the function and line of the statement that begins.
    void statement(const CodeWord* ip) const {
        if (frame == nullptr) return;
        frame[FRAME_CUR_FUNCTION] = ip[1];
        frame[FRAME_CUR_LINE] = ip[2];
    }
    bool has_room() const { return int64_t(dt) + 3 < dcap && int64_t(vt) + 1 < vcap; }
    const ValueDescriptor* top(int position) const {
        return reinterpret_cast<const ValueDescriptor*>(desc + dt - 3 * (position + 1));
    }
    void push_unchecked(double x) {
        int32_t* d = desc + dt;
        d[0] = 0;
        d[1] = 1;
        d[2] = 1;
        dt += 3;
        std::memcpy(data + vt, &x, 8);
        vt += 1;
    }
};

// A descriptor of a real double 1-by-1 value.
[[gnu::always_inline]] inline bool is_real_scalar(const ValueDescriptor* d) {
    return d->flags == 0 && d->size == 1 && d->kind == 1;
}

// The block of a defined local held in its own slot (not linked to a
// global), or null.
[[gnu::always_inline]] inline uint64_t* own_local_block(EngineContext* ctx, Regs& g, int32_t i,
                                                        int32_t* cell) {
    if (uint32_t(i) >= uint32_t(g.slot_count)) {
        if (g.slots_found) return nullptr;
        g.find_slots(ctx);
        if (uint32_t(i) >= uint32_t(g.slot_count)) return nullptr;
    }
    const int32_t c = g.slots[i];
    if (uint32_t(c) - 1 >= g.var_limit) return nullptr; // not 1 <= c < var_cells
    uint64_t* block = g.vars + c;
    if (reinterpret_cast<const ValueRecord*>(block)->flags & VALUE_VARREF) return nullptr;
    *cell = c;
    return block;
}

// Data cells of the block named by cell.
[[gnu::always_inline]] inline int32_t block_cells(const Regs& g, int32_t cell) {
    return int32_t(*reinterpret_cast<const uint32_t*>(g.vars + cell - 1) & kVarSizeMask);
}

// The block of local i when a real scalar set into it keeps its size.
[[gnu::always_inline]] inline uint64_t* scalar_target(EngineContext* ctx, Regs& g, int32_t i) {
    const bool cached = uint32_t(i) < uint32_t(Regs::kCached);
    if (cached && g.scalar_blocks[i] != nullptr) return g.scalar_blocks[i];
    int32_t cell;
    uint64_t* block = own_local_block(ctx, g, i, &cell);
    if (block == nullptr || block_cells(g, cell) != 3) return nullptr;
    if (cached) g.scalar_blocks[i] = block;
    return block;
}

// The block of local i when it holds a real scalar, or null.
[[gnu::always_inline]] inline const uint64_t* scalar_source(EngineContext* ctx, Regs& g,
                                                            int32_t i) {
    const uint64_t* block = scalar_target(ctx, g, i);
    if (block == nullptr) {
        // A scalar in a larger block: no cache entry.
        int32_t cell;
        block = own_local_block(ctx, g, i, &cell);
        if (block == nullptr || block_cells(g, cell) < 3) return nullptr;
    }
    return is_real_scalar(reinterpret_cast<const ValueDescriptor*>(block)) ? block : nullptr;
}

[[gnu::always_inline]] inline void store_scalar(uint64_t* block, double x) {
    const ValueRecord head{0, 1, 1, 0};
    std::memcpy(block, &head, sizeof head);
    std::memcpy(block + 2, &x, 8);
}

// getvar of a real scalar local.
[[gnu::always_inline]] inline bool fast_get_local(EngineContext* ctx, Regs& g, int32_t i) {
    const uint64_t* block = scalar_source(ctx, g, i);
    if (block == nullptr || !g.has_room()) return false;
    double x;
    std::memcpy(&x, block + 2, 8);
    g.push_unchecked(x);
    return true;
}

// setvar of a real scalar into a local whose block has the size it needs.
[[gnu::always_inline]] inline bool fast_set_local(EngineContext* ctx, Regs& g, int32_t i) {
    if (g.dt < 3 || !is_real_scalar(g.top(0))) return false;
    uint64_t* block = scalar_target(ctx, g, i);
    if (block == nullptr) return false;
    double x;
    std::memcpy(&x, g.data + g.vt - 1, 8);
    store_scalar(block, x);
    g.dt -= 3;
    g.vt -= 1;
    return true;
}

// setvar of a real scalar into a local that has no block yet (its first
// assignment, as of a function's result): a block of exactly a scalar is
// taken as set_local takes it. False, nothing touched, when the local is
// defined or linked, or the variable area has no room (the general
// instruction then reports it).
[[gnu::always_inline]] inline bool fast_define_local(EngineContext* ctx, Regs& g, int32_t i) {
    if (g.dt < 3 || !is_real_scalar(g.top(0))) return false;
    if (uint32_t(i) >= uint32_t(g.slot_count)) {
        if (g.slots_found) return false;
        g.find_slots(ctx);
        if (uint32_t(i) >= uint32_t(g.slot_count)) return false;
    }
    int32_t cell;
    if (g.slots[i] != -1 || alloc_variable(ctx, 3, &cell) != 0) return false;
    double x;
    std::memcpy(&x, g.data + g.vt - 1, 8);
    store_scalar(g.vars + cell, x);
    g.slots[i] = cell;
    g.dt -= 3;
    g.vt -= 1;
    return true;
}

// The operator a scalar instruction at ip computes: an OP_ code of the
// core arithmetic, or 0. A builtin instruction {number, 2, 1} of the
// system's own mtimes, mrdivide or mldivide record (what *, / and the
// backslash compile to while the lapack group is registered) counts as the core
// operator: those records compute what the core operators compute on real
// scalars. The records are bound once in the context (bind_matrix_ops).
[[gnu::always_inline]] inline int arith_of(EngineContext* ctx, const CodeWord* ip) {
    const int op = ip[0];
    switch (op) {
    case OP_PLUS:
    case OP_MINUS:
    case OP_TIMES:
    case OP_MTIMES:
    case OP_RDIVIDE:
    case OP_MRDIVIDE:
    case OP_LDIVIDE:
    case OP_MLDIVIDE:
        return op;
    default:
        break;
    }
    if (op < kBuiltinOpcodeBase || ip[1] != 2 || ip[2] != 1) return 0;
    const int32_t* bound = matrix_ops(ctx);
    if (op == bound[MATRIX_MTIMES]) return OP_MTIMES;
    if (op == bound[MATRIX_MRDIVIDE]) return OP_MRDIVIDE;
    if (op == bound[MATRIX_MLDIVIDE]) return OP_MLDIVIDE;
    return 0;
}

[[gnu::always_inline]] inline double arith(int op, double a, double b) {
    switch (op) {
    case OP_PLUS:
        return a + b;
    case OP_MINUS:
        return a - b;
    case OP_TIMES:
    case OP_MTIMES:
        return a * b;
    case OP_LDIVIDE:
    case OP_MLDIVIDE:
        return b / a;
    default:
        return a / b;
    }
}
// The length of the arithmetic instruction at ip.
[[gnu::always_inline]] inline int arith_length(const CodeWord* ip) {
    return ip[0] >= kBuiltinOpcodeBase ? 3 : 1;
}

// Binary operator `op` (at ip) on the two real scalars on top: the result
// replaces them, or goes straight into the local of a setvar that follows
// when its block takes it.
[[gnu::always_inline]] inline bool fast_arith(Interp& r, Regs& g, int op, const CodeWord*& ip) {
    if (g.dt < 6 || !is_real_scalar(g.top(0)) || !is_real_scalar(g.top(1))) return false;
    auto* p = reinterpret_cast<double*>(g.data + g.vt - 2);
    const double x = arith(op, p[0], p[1]);
    ip += arith_length(ip);
    if (ip[0] == OP_SETVAR) {
        if (uint64_t* block = scalar_target(r.ctx, g, ip[1])) {
            store_scalar(block, x);
            g.dt -= 6;
            g.vt -= 2;
            ip += 2;
            return true;
        }
    }
    p[0] = x;
    g.dt -= 3;
    g.vt -= 1;
    return true;
}

// getcount of the common loop at ip, a real double row [first last] of
// whole numbers below 2^31 counting up by one: the pass range_next and
// run_loop_op make, without the calls; the element goes straight into the
// local of the setvar that follows when its block takes it. False, nothing
// touched, for every other state, for a state the loop's jump came back to
// before any pass, and when the next element needs room or, without
// may_push, must be pushed.
[[gnu::always_inline]] inline bool fast_range_next(Interp& r, Regs& g, const CodeWord*& ip,
                                                   bool may_push) {
    if (g.dt < 3) return false;
    auto* d = reinterpret_cast<ValueDescriptor*>(g.desc + g.dt - 3);
    const uint32_t passes = d->flags >> 7;
    if ((d->flags & kClassBits) != 0 || d->kind != 2 || d->size != 2 || passes >= kLoopFoldPasses)
        return false;
    if (passes == 0 && r.back_to == ip) return false;
    const uint64_t* bounds = g.data + g.vt - 2;
    const double* x = reinterpret_cast<const double*>(bounds);
    const double first = x[0], last = x[1];
    if (bounds != g.range_checked) {
        constexpr double kLimit = 2147483648.0;
        if (!(first > -kLimit && first < kLimit && last > -kLimit && last < kLimit)) return false;
        if (double(int64_t(first)) != first || double(int64_t(last)) != last) return false;
        g.range_checked = bounds;
    }
    const bool go_on = first + double(passes) <= last;
    if (!go_on) {
        r.back_to = nullptr;
        ip += 2 + ip[1];
        return true;
    }
    const double element = range_element(first, 1, passes);
    if (ip[2] == OP_SETVAR) {
        if (uint64_t* block = scalar_target(r.ctx, g, ip[3])) {
            r.back_to = nullptr;
            d->flags += kLoopPassUnit;
            store_scalar(block, element);
            ip += 4;
            return true;
        }
    }
    if (!may_push || !g.has_room()) return false;
    r.back_to = nullptr;
    d->flags += kLoopPassUnit;
    g.push_unchecked(element);
    ip += 2;
    return true;
}

// The comparison a scalar instruction computes.
[[gnu::always_inline]] inline bool compare(int op, double a, double b) {
    switch (op) {
    case OP_EQ:
        return a == b;
    case OP_NE:
        return a != b;
    case OP_LT:
        return a < b;
    case OP_GT:
        return a > b;
    case OP_LE:
        return a <= b;
    default:
        return a >= b;
    }
}

// The registers of a scalar run, and how many hold values.
constexpr int kRunRegisters = 4;

// The operands of a binary operator in a scalar run: the last two
// registers, or the only one with the real scalar on top of the stack
// before it (which the operator pops).
[[gnu::always_inline]] inline bool run_operands(Regs& g, const double* x, int& n, double* a,
                                                double* b) {
    if (n >= 2) {
        *a = x[n - 2];
        *b = x[n - 1];
        n -= 2;
        return true;
    }
    if (n == 0 || g.dt < 3 || !is_real_scalar(g.top(0))) return false;
    std::memcpy(a, g.data + g.vt - 1, 8);
    *b = x[0];
    g.dt -= 3;
    g.vt -= 1;
    n = 0;
    return true;
}

// A backward jump to `to` that needs no poll and no look at the slice's
// clock: counted as backward_jump counts it, true. False, nothing counted,
// when backward_jump must run.
[[gnu::always_inline]] inline bool quiet_backward_jump(Interp& r, const CodeWord* to) {
    // A loop head reached this way checks the state it finds.
    if (*to == OP_GETFOR || *to == OP_GETCOUNT) r.back_to = to;
    EngineContext* ctx = r.ctx;
    if (r.sliced && ctx->slice_countdown <= 1) return false;
    if (r.passed_head)
        r.passed_head = false;
    else if (ctx->break_passes > kBreakPollPasses)
        return false;
    else
        ++ctx->break_passes; // as count_break_pass counts
    if (r.sliced) --ctx->slice_countdown;
    return true;
}

// Hands the instruction at ip to the general code, with the state it
// expects: the context's tops, the instruction and where it began.
[[gnu::always_inline]] inline void general(Interp& r, const Regs& g, const CodeWord* ip) {
    g.store(r.ctx);
    r.at = ip;
    r.ip = ip + 1;
    r.opcode = *ip;
    r.desc_at = g.dt;
    r.data_at = g.vt;
}

} // namespace
