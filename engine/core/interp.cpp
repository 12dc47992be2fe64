// The interpreter loop: the loop head, the fast continuation of the simplest
// instructions, the statuses that suspend or repeat an instruction, and the
// error path; also code locations and break polls. The fast paths and the
// registers of scalar runs are in engine/core/scalar_runs.h; the entries
// that run a function by name or a deferred call in
// engine/core/run_entries.cpp.
//
// Only the loop holds a raw instruction pointer. Wherever control may leave
// the loop (a call, a suspension, a deferred call) the pointer becomes an
// offset in the context's location and is read back afterwards, so a run
// survives moves of the block between two calls of engine_run.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/builtins.h"
#include "engine/core/callstack.h"
#include "engine/core/context.h"
#include "engine/core/errors.h"
#include "engine/core/frames.h"
#include "engine/core/interp_ops.h"
#include "engine/core/loop_traces.h"
#include "engine/core/loops.h"
#include "engine/core/names.h"
#include "engine/core/retry.h"
#include "engine/core/scalar_runs.h"
#include "engine/core/tasks.h"
#include "engine/core/varblock.h"

namespace {

const CodeWord* g_constant_origin = nullptr;

// Raised from a signal handler or another thread: lock-free, so that
// storing it is safe in a handler.
std::atomic<int> g_break_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

bool signal_raised() {
    return g_break_signal.load(std::memory_order_acquire) != 0;
}

// Marks the statuses after which the run goes on at ip.
constexpr int kGoOn = INT32_MIN;

const uint8_t* area_base(EngineContext* ctx, uint32_t kind) {
    switch (kind) {
    case 1:
        return reinterpret_cast<const uint8_t*>(code_origin(ctx));
    case 3:
        return reinterpret_cast<const uint8_t*>(ctx->data_base);
    case 4:
        return reinterpret_cast<const uint8_t*>(ctx->var_base);
    case 5:
        return reinterpret_cast<const uint8_t*>(g_constant_origin);
    default:
        return nullptr;
    }
}

bool in_range(const void* p, const void* begin, int64_t bytes, int32_t* offset) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t b = reinterpret_cast<uintptr_t>(begin);
    if (a < b || a - b >= uint64_t(bytes)) return false;
    *offset = int32_t(a - b);
    return true;
}

// Every exit of a run: a run inside a nested call leaves `running` to the
// run that called it; a retry is reported as a suspension.
int leave_run(Interp& r, int st) {
    // Hosts only ever see the main task: a task that failed ends, one that
    // suspends gives way.
    if (r.ctx->current_task != 0) {
        if (st != 0 && st != ST_SUSPENDED && st != ST_INPUT_NOT_READY)
            task_remove(r.ctx, r.ctx->current_task);
        else
            task_switch(0, r.ctx);
    }
    if (!r.ctx->location.flag) r.ctx->running = 0;
    return st == ST_INPUT_NOT_READY ? ST_SUSPENDED : st;
}

// A host that grows the block runs the instruction again, when it left the
// stacks as it found them; otherwise room is an error.
bool runs_again_after_growth(Interp& r, int st) {
    if (r.ctx->grow_in_run != 1 || r.opcode < 0 || !status_asks_growth(st) ||
        r.ctx->current_task != 0 || r.ctx->desc_top != r.desc_at || r.ctx->data_top != r.data_at)
        return false;
    r.ip = r.at;
    code_offset(r.ctx, r.ip);
    return true;
}

int error_path(Interp& r, int s) {
    EngineContext* ctx = r.ctx;
    if (r.opcode >= 0 && retry_triggered_by(s)) {
        const CodeWord* resume = nullptr;
        s = retry_failed_instruction(ctx, r.at, s, &resume);
        if (s == 0) {
            r.ip = resume;
            return kGoOn;
        }
        // A method short of room: the instruction runs again after growth.
        if (runs_again_after_growth(r, s)) return leave_run(r, s);
    }
    if (ctx->err_function < 0 && ctx->err_line <= 0) err_set_location(ctx, s, 0);
    if (ctx->err_where[0] == 0 && s != ST_USER_ERROR && s != ST_HALTED) {
        char name[kOpcodeNameBytes];
        opcode_name(r.opcode, ctx, name, true);
        name32_store(ctx->err_where, name, -1);
        ctx->err_where[kName32] = 0;
    }
    if (ctx->current_error <= 0) {
        char text[124];
        int len = 0;
        err_get_text(ctx, s, text, true, sizeof text, &len);
        err_set_message(ctx, s, text, len, false);
    }
    err_commit(ctx);
    if (s != ST_HALTED) {
        CodeLocation at;
        if (find_error_handler(ctx, s == ST_SECURITY || s == ST_SECURITY_GLOBAL, &at)) {
            r.ip = code_pointer(ctx);
            return kGoOn;
        }
    }
    ctx->location.kind = 0;
    if (s != ST_CANCELLED && !ctx->running_text) print_call_stack(ctx, s);
    return leave_run(r, s);
}

// Suspends at ip unless the host asks for a break.
int suspend(Interp& r) {
    if (poll_at_backward_jump(r.ctx) == ST_HALTED) return error_path(r, ST_HALTED);
    code_offset(r.ctx, r.ip);
    return leave_run(r, ST_SUSPENDED);
}

// What follows an instruction that did not succeed.
int after_status(Interp& r, int st) {
    switch (st) {
    case ST_SUSPENDED:
        return suspend(r);
    case ST_INPUT_NOT_READY:
        // The instruction runs again on the next call; meanwhile the main
        // task offers the processor to a task that is ready.
        r.ip = r.at;
        if (r.ctx->current_task != 0) {
            code_offset(r.ctx, r.ip);
            return leave_run(r, st);
        }
        if (save_code_location(r.ctx, &r.ip)) return leave_run(r, 0);
        if (r.ctx->current_task != 0) return kGoOn;
        return suspend(r);
    case ST_WAITING_FOR_INPUT:
        r.ip = r.at;
        code_offset(r.ctx, r.ip);
        return leave_run(r, st);
    default:
        if (runs_again_after_growth(r, st)) return leave_run(r, st);
        // The host could not grow for this one; later instructions may ask.
        if (r.ctx->grow_in_run == 2 && status_asks_growth(st)) r.ctx->grow_in_run = 1;
        return error_path(r, st);
    }
}

// The clock of time slices: seconds from the engine's first clock slot,
// which is only read.
double slice_clock(EngineContext* ctx) {
    return ctx->clock_fn(ctx->clock_slots, 0, 0, ctx->clock_arg);
}

// A sliced run starts its slice.
void begin_slice(EngineContext* ctx) {
    ctx->slice_countdown = 1;
    ctx->slice_interval = 1;
    ctx->slice_jumps = 0;
    ctx->slice_began = ctx->clock_fn != nullptr ? slice_clock(ctx) : 0;
}

// A backward jump counts as a pass of the loop head unless the loop head ran
// since the last one: a loop made only of fast instructions can then be
// halted, and no loop pays the poll more often. A sliced run suspends there
// once its slice is over.
int backward_jump(Interp& r) {
    if (r.sliced && slice_over(r.ctx)) return ST_SUSPENDED;
    const bool counted = r.passed_head;
    r.passed_head = false;
    return counted ? 0 : count_break_pass(r.ctx);
}

// The kinds of opcode words that run_instructions tells apart: the few it
// may run itself; NONE goes to the general code. One row per kind: its
// name, then the labels of run_instructions it goes to without tasks, with
// tasks, and inside a scalar run. The enum and the three label tables come
// from this one list, so that their orders cannot drift apart.
#define FAST_KIND_LIST(X)                                                                          \
    X(NONE, general_op, general_op, run_stop)                                                      \
    X(NOP, nop, nop, run_nop)                                                                      \
    X(PUSH01, push01, push01, run_push01)                                                          \
    X(POP, pop, pop, run_stop)                                                                     \
    X(JUMP, jump, jump, run_jump)                                                                  \
    X(DONOTJUMP, donotjump, donotjump, run_stop)                                                   \
    X(GETVAR, getvar, general_op, run_getvar)                                                      \
    X(SETVAR, setvar, general_op, run_setvar)                                                      \
    X(PUSHREALINT, literal, general_op, run_push)                                                  \
    X(PUSHREAL, literal, general_op, run_push)                                                     \
    X(ARITH, arith, general_op, run_arith)                                                         \
    X(GETCOUNT, getcount, general_op, run_getcount)                                                \
    X(STMTINFO, stmtinfo, stmtinfo, run_stmtinfo)                                                  \
    X(COMPARE, general_op, general_op, run_compare)                                                \
    X(BUILTIN, builtin, general_op, run_builtin) /* any opcode from kBuiltinOpcodeBase */          \
    X(UMINUS, general_op, general_op, run_uminus)

#define FAST_KIND_NAME(kind, fast, tasks, run) FAST_##kind,
enum FastKind : uint8_t { FAST_KIND_LIST(FAST_KIND_NAME) FAST_KINDS };
#undef FAST_KIND_NAME

// Indexed by the opcode word as unsigned, so that no opcode needs a range
// check: builtin numbers above the fixed opcodes, and negative words (never
// an opcode), have kinds of their own.
struct FastKinds {
    uint8_t of[65536] = {};
    constexpr FastKinds() {
        for (int op = kBuiltinOpcodeBase; op < 32768; ++op)
            of[op] = FAST_BUILTIN;
        of[OP_NOP] = FAST_NOP;
        of[OP_PUSH0] = of[OP_PUSH1] = FAST_PUSH01;
        of[OP_POP] = FAST_POP;
        of[OP_JUMP] = FAST_JUMP;
        of[OP_DONOTJUMP] = FAST_DONOTJUMP;
        of[OP_GETVAR] = FAST_GETVAR;
        of[OP_SETVAR] = FAST_SETVAR;
        of[OP_PUSHREALINT] = FAST_PUSHREALINT;
        of[OP_PUSHREAL] = FAST_PUSHREAL;
        of[OP_PLUS] = of[OP_MINUS] = of[OP_TIMES] = of[OP_MTIMES] = FAST_ARITH;
        of[OP_RDIVIDE] = of[OP_MRDIVIDE] = of[OP_LDIVIDE] = of[OP_MLDIVIDE] = FAST_ARITH;
        of[OP_GETCOUNT] = FAST_GETCOUNT;
        of[OP_STMTINFO] = FAST_STMTINFO;
        of[OP_EQ] = of[OP_NE] = of[OP_LT] = of[OP_GT] = of[OP_LE] = of[OP_GE] = FAST_COMPARE;
        of[OP_UMINUS] = FAST_UMINUS;
    }
};
constexpr FastKinds kFastKinds;

[[gnu::always_inline]] inline int fast_kind(int op) {
    return kFastKinds.of[uint16_t(op)];
}

// Runs the instruction at r.at (r.ip after its opcode) by the general code.
int run_general(Interp& r) {
    const int op = r.opcode;
    if (op >= kBuiltinOpcodeBase) return run_builtin_op(r);
    if (op < 0) return ST_NOT_SUPPORTED;
    return op >= OP_JUMP ? run_control_op(r) : run_data_op(r);
}

// An instruction at ip that run_instructions would hand to the general code
// at once: the loop runs it without setting up the fast paths.
int run_general_at(Interp& r) {
    EngineContext* ctx = r.ctx;
    r.at = r.ip;
    r.opcode = *r.ip;
    r.ip += 1;
    r.desc_at = ctx->desc_top;
    r.data_at = ctx->data_top;
    return run_general(r);
}

bool goes_to_general(int kind) {
    return kind == FAST_NONE || kind == FAST_COMPARE || kind == FAST_UMINUS;
}

// After a call or return, what the loop head would do when it has nothing
// to run first (a finished run, an error to release, a deferred call, a
// task) and no break to poll: false, nothing done, otherwise.
bool head_passed_after_call(Interp& r) {
    EngineContext* ctx = r.ctx;
    if (r.ip == nullptr || ctx->current_error > 0 || ctx->deferred_count > 0 ||
        ctx->task_list != 0 || ctx->break_passes > kBreakPollPasses || signal_raised())
        return false;
    ++ctx->break_passes;
    ctx->err_where[0] = 0;
    ctx->err_function = -1;
    ctx->err_line = -1;
    ctx->err_as_caller = 0;
    r.passed_head = true;
    return true;
}

// At a loop head: runs the loop's trace when it has one and gives where the
// run goes on, with the stack tops loaded into g again; null, nothing
// changed, when the head runs as usual.
[[gnu::always_inline]] inline const CodeWord* enter_loop_trace(Interp& r, Regs& g,
                                                               const CodeWord* head) {
    if (head == t_no_trace_head) return nullptr;
    g.store(r.ctx);
    const CodeWord* at = run_loop_trace(r, head);
    if (at != nullptr) g.load(r.ctx);
    return at;
}

// Runs instructions from ip, the simplest without leaving this loop, up to
// the first that takes the loop head: 0 when it succeeded, else its status.
//
// With tasks every instruction beyond the simplest goes back to the loop
// head, where the processor may turn over; without, the scalar fast paths
// and the range loop's next pass stay here too.
//
// A getvar or literal starts a scalar run: the real scalars the
// instructions push are held in registers instead of on the stack, and what
// is left of them is pushed at the first instruction the run does not take.
// It takes reads of real scalar locals, double literals, the arithmetic of
// fast_arith, assignments that fast_set_local makes, statement lines, and a
// comparison followed by a forward jumpiffalse; each does what the
// instruction does. The stacks are checked for the room of every register
// when the run starts, so the pushes at its end cannot fail.
//
// A loop made only of such instructions runs from its trace
// (engine/core/loop_traces.cpp), entered at a range loop's getcount and at the
// target of a scalar run's backward jump.
//
// The dispatch jumps through the tables of labels FAST_KIND_LIST gives,
// indexed by FastKind.
int run_instructions(Interp& r) {
#define FAST_LABEL(kind, fast, tasks, run) &&fast,
#define TASKS_LABEL(kind, fast, tasks, run) &&tasks,
#define RUN_LABEL(kind, fast, tasks, run) &&run,
    static const void* const kFast[] = {FAST_KIND_LIST(FAST_LABEL)};
    static const void* const kTasks[] = {FAST_KIND_LIST(TASKS_LABEL)};
    static const void* const kRun[] = {FAST_KIND_LIST(RUN_LABEL)};
#undef FAST_LABEL
#undef TASKS_LABEL
#undef RUN_LABEL

    EngineContext* ctx = r.ctx;
    const void* const* const table = ctx->task_list == 0 ? kFast : kTasks;
    Regs g(ctx);
    const CodeWord* ip = r.ip; // the opcode word of the next instruction
    const CodeWord* run_start = nullptr;
    double x[kRunRegisters]; // the registers of a scalar run
    int n = 0;               // those in use
    int op;
    int operation; // the core operator an arithmetic instruction computes
    int length;
    double a, b;

next:
    op = *ip;
    goto* table[fast_kind(op)];

nop:
    do
        ++ip;
    while (*ip == OP_NOP);
    goto next;

push01:
    if (!g.has_room()) {
        general(r, g, ip);
        return push_real(ctx, op == OP_PUSH1 ? 1 : 0);
    }
    g.push_unchecked(op == OP_PUSH1 ? 1 : 0);
    ip += 1;
    goto next;

pop:
    general(r, g, ip);
    stack_drop_below(ctx, 0, 1);
    g.load(ctx);
    ip += 1;
    goto next;

jump : {
    const int offset = ip[1];
    const CodeWord* to = ip + 2 + offset;
    if (offset < 0 && !quiet_backward_jump(r, to)) {
        general(r, g, ip);
        r.ip = to;
        if (int st = backward_jump(r)) return st;
    }
    ip = to;
    goto next;
}

donotjump:
    ip += 2;
    goto next;

stmtinfo:
    g.statement(ip);
    ip += 3;
    goto next;

setvar:
    if (!fast_set_local(ctx, g, ip[1]) && !fast_define_local(ctx, g, ip[1])) goto general_op;
    ip += 2;
    goto next;

arith:
    if (!fast_arith(r, g, op, ip)) goto general_op;
    goto next;

builtin:
    if ((operation = arith_of(ctx, ip)) == 0 || !fast_arith(r, g, operation, ip)) goto general_op;
    goto next;

getcount:
    // A range loop's head: its trace, when the loop has one.
    if (const CodeWord* at = enter_loop_trace(r, g, ip)) {
        ip = at;
        goto next;
    }
    if (fast_range_next(r, g, ip, true)) goto next;
    general(r, g, ip);
    if (int st = run_loop_op(r)) return st;
    g.load(ctx);
    ip = r.ip;
    goto next;

getvar:
literal:
    if (int64_t(g.dt) + 3 * kRunRegisters < g.dcap && int64_t(g.vt) + kRunRegisters < g.vcap) {
        run_start = ip;
        n = 0;
        goto run_next;
    }
single:
    // Room for one value, not for the registers of a run.
    if (op == OP_GETVAR) {
        if (!fast_get_local(ctx, g, ip[1])) goto general_op;
        ip += 2;
        goto next;
    }
    if (!g.has_room()) goto general_op;
    if (op == OP_PUSHREAL) {
        g.push_unchecked(code_read<double>(ip + 1));
        ip += 5;
    } else {
        g.push_unchecked(ip[1]);
        ip += 2;
    }
    goto next;

general_op:
    general(r, g, ip);
    if ((r.opcode == OP_CALL || r.opcode == OP_RET) && table == kFast) {
        // A call or return goes on here when the loop head has nothing to do.
        if (int st = r.opcode == OP_CALL ? call_named(r) : leave_frame(r, false)) return st;
        if (!head_passed_after_call(r)) return 0;
        g.load(ctx);
        ip = r.ip;
        goto next;
    }
    return run_general(r);

    // ---- the scalar run
run_next:
    op = *ip;
    goto* kRun[fast_kind(op)];

run_nop:
    ++ip;
    goto run_next;

run_stmtinfo:
    g.statement(ip);
    ip += 3;
    goto run_next;

run_getvar : {
    const uint64_t* block;
    if (n == kRunRegisters || (block = scalar_source(ctx, g, ip[1])) == nullptr) goto run_stop;
    std::memcpy(&x[n++], block + 2, 8);
    ip += 2;
    goto run_next;
}

run_push01:
    if (n == kRunRegisters) goto run_stop;
    x[n++] = op == OP_PUSH1 ? 1 : 0;
    ip += 1;
    goto run_next;

run_push:
    if (n == kRunRegisters) goto run_stop;
    if (op == OP_PUSHREAL) {
        x[n++] = code_read<double>(ip + 1);
        ip += 5;
    } else {
        x[n++] = ip[1];
        ip += 2;
    }
    goto run_next;

run_setvar : {
    uint64_t* block;
    if (n == 0 || (block = scalar_target(ctx, g, ip[1])) == nullptr) goto run_stop;
    store_scalar(block, x[--n]);
    ip += 2;
    goto run_next;
}

run_builtin:
    if ((operation = arith_of(ctx, ip)) == 0) goto run_stop;
    length = 3;
    goto run_binary;
run_arith:
    operation = op;
    length = 1;
run_binary:
    if (!run_operands(g, x, n, &a, &b)) goto run_stop;
    x[n++] = arith(operation, a, b);
    ip += length;
    goto run_next;

run_uminus:
    if (n == 0) goto run_stop;
    x[n - 1] = -x[n - 1];
    ip += 1;
    goto run_next;

run_compare:
    // The jump back of a loop goes through the general code, which may
    // suspend there.
    if (ip[1] != OP_JUMPIFFALSE || ip[2] < 0 || !run_operands(g, x, n, &a, &b)) goto run_stop;
    ip += 3;
    if (!compare(op, a, b)) ip += ip[-1];
    goto run_next;

run_jump : {
    const int offset = ip[1];
    const CodeWord* to = ip + 2 + offset;
    if (offset < 0 && (n != 0 || !quiet_backward_jump(r, to))) goto run_stop;
    ip = to;
    if (offset < 0 && *to != OP_GETCOUNT) goto trace;
    goto run_next;
}

run_getcount:
    if (n != 0) goto run_stop;
    if (const CodeWord* at = enter_loop_trace(r, g, ip)) {
        ip = at;
        goto next;
    }
    if (fast_range_next(r, g, ip, false)) goto run_next;
    goto run_stop;

run_stop:
    if (ip == run_start && n == 0) {
        op = *ip;
        goto single;
    }
    for (int k = 0; k < n; ++k)
        g.push_unchecked(x[k]);
    goto next;

trace:
    // The head of a loop other than a range's at ip, reached by the jump
    // back of a scalar run with no registers in use: its trace, or the run
    // goes on.
    if (const CodeWord* at = enter_loop_trace(r, g, ip)) {
        ip = at;
        goto next;
    }
    goto run_next;
}

int run_loop(Interp& r) {
    EngineContext* ctx = r.ctx;
    for (;;) {
        if (r.ip == nullptr) {
            // A finished task ends and the main task goes on where it was.
            ctx->location.kind = 0;
            if (ctx->current_task != 0) {
                task_remove(ctx, ctx->current_task);
                r.ip = code_pointer(ctx);
                if (r.ip != nullptr) continue;
            }
            return leave_run(r, 0);
        }
        if (ctx->current_error > 0) {
            varblock_release(ctx, ctx->current_error);
            ctx->current_error = -1;
        }
        ctx->err_where[0] = 0;
        ctx->err_function = -1;
        ctx->err_line = -1;
        ctx->err_as_caller = 0;
        if (ctx->deferred_count > 0) {
            run_deferred_callback(ctx, &r.ip);
            if (r.ip == nullptr) continue;
        }
        r.passed_head = true;
        r.opcode = -1;
        int st = count_break_pass(ctx);
        if (st == 0)
            st = goes_to_general(fast_kind(*r.ip)) ? run_general_at(r) : run_instructions(r);
        if (st == 0) {
            if (ctx->task_list != 0 && r.ip != nullptr && task_turn_over(ctx))
                if (save_code_location(ctx, &r.ip)) return leave_run(r, 0);
            continue;
        }
        st = after_status(r, st);
        if (st != kGoOn) return st;
    }
}

} // namespace

bool slice_over(EngineContext* ctx) {
    if (--ctx->slice_countdown > 0) return false;
    // Without a clock every backward jump ends the slice.
    if (ctx->clock_fn == nullptr) return true;
    ctx->slice_jumps += ctx->slice_interval;
    const double now = slice_clock(ctx);
    // A clock set back (its origin reset) ends the slice too, and so does
    // one that stands still, after a bounded count.
    if (now - ctx->slice_began >= kSliceSeconds || now < ctx->slice_began ||
        ctx->slice_jumps >= kSliceMaxJumps)
        return true;
    ctx->slice_interval = std::min(2 * ctx->slice_interval, kSliceMaxInterval);
    ctx->slice_countdown = ctx->slice_interval;
    return false;
}

int count_break_pass(EngineContext* ctx) {
    if (ctx->break_passes <= kBreakPollPasses && !signal_raised()) {
        ++ctx->break_passes;
        return 0;
    }
    ctx->break_passes = 0;
    return poll_break(ctx) ? ST_HALTED : 0;
}

const CodeWord* code_pointer(EngineContext* ctx) {
    const uint8_t* base = area_base(ctx, ctx->location.kind);
    if (base == nullptr) return nullptr;
    return reinterpret_cast<const CodeWord*>(base + ctx->location.offset);
}

int32_t code_offset(EngineContext* ctx, const CodeWord* ip) {
    const uint8_t* base = area_base(ctx, ctx->location.kind);
    if (base == nullptr || ip == nullptr) return 0;
    ctx->location.offset = int32_t(reinterpret_cast<const uint8_t*>(ip) - base);
    return ctx->location.offset;
}

bool code_location_of(EngineContext* ctx, const CodeWord* at, CodeLocation* out) {
    int32_t offset;
    const CodeWord* origin = code_origin(ctx);
    if (in_range(at, origin, 2 * (int64_t(ctx->code_units) - (origin - ctx->code_base)), &offset)) {
        *out = CodeLocation{1, 0, offset};
        return true;
    }
    if (in_range(at, ctx->data_base, 8 * int64_t(ctx->data_cap), &offset)) {
        *out = CodeLocation{3, 0, offset};
        return true;
    }
    return false;
}

bool save_code_location(EngineContext* ctx, const CodeWord** ip) {
    code_offset(ctx, *ip);
    task_switch(kChooseTask, ctx);
    if (ctx->location.kind != 0) {
        *ip = code_pointer(ctx);
        if (ctx->step_fn == nullptr) ctx->step_arg = 0;
        return false;
    }
    task_switch(0, ctx);
    return true;
}

int poll_break(EngineContext* ctx) {
    if (ctx->break_fn == nullptr || !ctx->break_fn(ctx->break_arg)) return 0;
    run_onabort_hooks(ctx);
    return 1;
}

bool break_signalled() {
    return signal_raised();
}

void engine_raise_break_signal() {
    g_break_signal.store(1, std::memory_order_release);
}

void engine_lower_break_signal() {
    g_break_signal.store(0, std::memory_order_release);
}

int poll_at_backward_jump(EngineContext* ctx) {
    return poll_break(ctx) ? ST_HALTED : ST_SUSPENDED;
}

void code_set_constant_origin(const CodeWord* origin) {
    g_constant_origin = origin;
}

int engine_run(EngineContext* ctx, uint8_t sliced) {
    if (ctx->running && !ctx->location.flag) return 0;
    run_deferred_callback(ctx, nullptr);
    if (ctx->location.kind == 0) task_switch(kChooseTask, ctx);
    if (ctx->location.kind == 0) return 0;
    if (ctx->task_list != 0 && ctx->clock_fn) ctx->clock_fn(ctx->clock_slots, 0, 1, ctx->clock_arg);
    Interp r{ctx, code_pointer(ctx), nullptr, -1, sliced != 0, true, 0, 0};
    // A nested run (str2obj, dialogs) keeps counting toward the next poll,
    // so that a loop of short nested runs still sees a break.
    if (!ctx->running) ctx->break_passes = 0;
    if (r.sliced) begin_slice(ctx);
    ctx->running = 1;
    return run_loop(r);
}
