// The interpreter loop: the loop head, the fast continuation of the simplest
// instructions, the statuses that suspend or repeat an instruction, and the
// error path; also code locations, deferred calls, break polls and the entry
// that runs a user function by name.
//
// Only the loop holds a raw instruction pointer. Wherever control may leave
// the loop (a call, a suspension, a deferred call) the pointer becomes an
// offset in the context's location and is read back afterwards, so a run
// survives moves of the block between two calls of engine_run.
#include <algorithm>
#include <cstring>

#include "engine/core/builtins.h"
#include "engine/core/calls.h"
#include "engine/core/callstack.h"
#include "engine/core/context.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/interp_ops.h"
#include "engine/core/loops.h"
#include "engine/core/names.h"
#include "engine/core/range_count.h"
#include "engine/core/retry.h"
#include "engine/core/tasks.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"

namespace {

const CodeWord* g_constant_origin = nullptr;

// Marks the statuses after which the run goes on at ip.
constexpr int kGoOn = INT32_MIN;
constexpr int kBreakPollPasses = 501; // the 503rd pass asks the host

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
    if (s != ST_CANCELLED) print_call_stack(ctx, s);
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

// A backward jump outside a time slice counts as a pass of the loop head
// unless the loop head ran since the last one: a loop made only of fast
// instructions can then be halted, and no loop pays the poll more often.
int backward_jump(Interp& r) {
    if (r.sliced) return ST_SUSPENDED;
    const bool counted = r.passed_head;
    r.passed_head = false;
    return counted ? 0 : count_break_pass(r.ctx);
}

// ---------------------------------------------------------------------------
// Fast paths for real double scalars. Each one does exactly what the general
// instruction does for the cases it takes, and declines (false, nothing
// touched) for every other case, which the general instruction then runs.

// A descriptor of a real double 1-by-1 value.
bool is_real_scalar(const ValueDescriptor* d) {
    return d->flags == 0 && d->size == 1 && d->kind == 1;
}

// The slot words of the running frame, looked up once per run of fast
// instructions: none of them calls, returns, or adds or clears a local, so
// the frame and its slots stay where they were found.
struct LocalSlots {
    int32_t* base = nullptr;
    int32_t count = -1; // not looked up yet
};

const int32_t* slot_word(EngineContext* ctx, LocalSlots& s, int32_t i) {
    if (s.count < 0) s.base = local_slots(ctx, &s.count);
    return i >= 0 && i < s.count ? s.base + i : nullptr;
}

// The block of a defined local held in its own slot (not linked to a
// global), or null.
uint64_t* own_local_block(EngineContext* ctx, LocalSlots& s, int32_t i, int32_t* cell) {
    const int32_t* slot = slot_word(ctx, s, i);
    if (slot == nullptr || *slot < 1 || *slot >= ctx->var_cells) return nullptr;
    uint64_t* block = varblock_data(ctx, *slot);
    if (reinterpret_cast<const ValueRecord*>(block)->flags & VALUE_VARREF) return nullptr;
    *cell = *slot;
    return block;
}

bool has_room(const EngineContext* ctx) {
    return int64_t(ctx->desc_top) + 3 < ctx->desc_cap && int64_t(ctx->data_top) + 1 < ctx->data_cap;
}

void push_scalar_unchecked(EngineContext* ctx, double x) {
    int32_t* d = ctx->desc_base + ctx->desc_top;
    d[0] = 0;
    d[1] = 1;
    d[2] = 1;
    ctx->desc_top += 3;
    std::memcpy(ctx->data_base + ctx->data_top, &x, 8);
    ctx->data_top += 1;
}

bool fast_push_real(EngineContext* ctx, double x) {
    if (!has_room(ctx)) return false;
    push_scalar_unchecked(ctx, x);
    return true;
}

// getvar of a real scalar local.
bool fast_get_local(EngineContext* ctx, LocalSlots& s, int32_t i) {
    int32_t cell;
    const uint64_t* block = own_local_block(ctx, s, i, &cell);
    if (block == nullptr || varblock_cells(ctx, cell) < 3 || !has_room(ctx)) return false;
    if (!is_real_scalar(reinterpret_cast<const ValueDescriptor*>(block))) return false;
    double x;
    std::memcpy(&x, block + 2, 8);
    push_scalar_unchecked(ctx, x);
    return true;
}

// setvar of a real scalar into a local whose block has the size it needs.
bool fast_set_local(EngineContext* ctx, LocalSlots& s, int32_t i) {
    if (ctx->desc_top < 3 || !is_real_scalar(value_descriptor(ctx, 0))) return false;
    int32_t cell;
    uint64_t* block = own_local_block(ctx, s, i, &cell);
    if (block == nullptr || varblock_cells(ctx, cell) != 3) return false;
    const ValueRecord head{0, 1, 1, 0};
    std::memcpy(block, &head, sizeof head);
    block[2] = ctx->data_base[ctx->data_top - 1];
    ctx->desc_top -= 3;
    ctx->data_top -= 1;
    return true;
}

// The real scalar operands of a binary operator, the second on top.
bool scalar_operands(EngineContext* ctx, double** a, double* b) {
    if (ctx->desc_top < 6 || !is_real_scalar(value_descriptor(ctx, 0)) ||
        !is_real_scalar(value_descriptor(ctx, 1)))
        return false;
    auto* p = reinterpret_cast<double*>(ctx->data_base + ctx->data_top - 2);
    *a = p;
    *b = p[1];
    return true;
}

// + - .* * ./ / of two real scalars: the result replaces the first operand.
bool fast_arith(EngineContext* ctx, int op) {
    double* a;
    double b;
    if (!scalar_operands(ctx, &a, &b)) return false;
    switch (op) {
    case OP_PLUS:
        *a += b;
        break;
    case OP_MINUS:
        *a -= b;
        break;
    case OP_TIMES:
    case OP_MTIMES:
        *a *= b;
        break;
    case OP_RDIVIDE:
    case OP_MRDIVIDE:
        *a /= b;
        break;
    default:
        return false;
    }
    ctx->desc_top -= 3;
    ctx->data_top -= 1;
    return true;
}

// getcount of the common loop, a real double row [first last] of whole
// numbers below 2^31 counting up by one: the pass range_next and
// run_loop_op make, without the calls. False, nothing touched, for every
// other state, for a state the loop's jump came back to before any pass,
// and when the next element needs room.
bool fast_range_next(Interp& r) {
    EngineContext* ctx = r.ctx;
    if (ctx->desc_top < 3) return false;
    ValueDescriptor* d = value_descriptor(ctx, 0);
    const uint32_t passes = d->flags >> 7;
    if ((d->flags & kClassBits) != 0 || d->kind != 2 || d->size != 2 || passes >= kLoopFoldPasses)
        return false;
    if (passes == 0 && r.back_to == r.at) return false;
    const double* x = reinterpret_cast<const double*>(ctx->data_base + ctx->data_top) - 2;
    const double first = x[0], last = x[1];
    constexpr double kLimit = 2147483648.0;
    if (!(first > -kLimit && first < kLimit && last > -kLimit && last < kLimit)) return false;
    if (double(int64_t(first)) != first || double(int64_t(last)) != last) return false;
    const bool go_on = first + double(passes) <= last;
    if (go_on && !has_room(ctx)) return false;
    r.back_to = nullptr;
    const int offset = r.ip[0];
    r.ip += 1;
    if (!go_on) {
        r.ip += offset;
        return true;
    }
    push_scalar_unchecked(ctx, range_element(first, 1, passes));
    value_descriptor(ctx, 1)->flags += kLoopPassUnit;
    return true;
}

// The opcode of the first record named `name` in one of the system's own
// tables, -1 when there is none.
int32_t own_record_opcode(EngineContext* ctx, const char* name) {
    const BuiltinRecord* rec = nullptr;
    int32_t k = 0, library = 0;
    while ((rec = find_library_record(ctx, name, rec, 0, &k)) != nullptr)
        if (rec->cls <= 0 && locate_builtin(ctx, k, &library) && ctx->libraries[library].own)
            return kBuiltinOpcodeBase + k;
    return -1;
}

// A builtin instruction {number, 2, 1} of the system's own mtimes or
// mrdivide record (the records * and / compile to while the lapack group
// is registered) on two real scalars: those records compute what the core
// operators compute, so the operators keep the loop's fast path.
bool fast_builtin_arith(Interp& r, int op) {
    if (r.mtimes_op == 0) {
        r.mtimes_op = own_record_opcode(r.ctx, "mtimes");
        r.mrdivide_op = own_record_opcode(r.ctx, "mrdivide");
    }
    if (op != r.mtimes_op && op != r.mrdivide_op) return false;
    if (r.ip[0] != 2 || r.ip[1] != 1) return false;
    return fast_arith(r.ctx, op == r.mtimes_op ? OP_MTIMES : OP_MRDIVIDE);
}

// After a call or return, what the loop head would do when it has nothing
// to run first (a finished run, an error to release, a deferred call, a
// task) and no break to poll: false, nothing done, otherwise.
bool head_passed_after_call(Interp& r) {
    EngineContext* ctx = r.ctx;
    if (r.ip == nullptr || ctx->current_error > 0 || ctx->deferred_count > 0 ||
        ctx->task_list != 0 || ctx->break_passes > kBreakPollPasses)
        return false;
    ++ctx->break_passes;
    ctx->err_where[0] = 0;
    ctx->err_function = -1;
    ctx->err_line = -1;
    ctx->err_as_caller = 0;
    r.passed_head = true;
    return true;
}

// Runs instructions from ip, the simplest without leaving this loop, up to
// the first that takes the loop head: 0 when it succeeded, else its status.
//
// With tasks every instruction beyond the simplest goes back to the loop
// head, where the processor may turn over; without, the scalar fast paths
// and the range loop's next pass stay here too.
int run_instructions(Interp& r) {
    EngineContext* ctx = r.ctx;
    const bool fast = ctx->task_list == 0;
    LocalSlots slots;
    for (;;) {
        r.at = r.ip;
        r.desc_at = ctx->desc_top;
        r.data_at = ctx->data_top;
        const int op = *r.ip++;
        r.opcode = op;
        switch (op) {
        case OP_NOP:
            continue;
        case OP_PUSH0:
        case OP_PUSH1:
            if (int st = push_real(ctx, op == OP_PUSH1 ? 1 : 0)) return st;
            continue;
        case OP_POP:
            stack_drop_below(ctx, 0, 1);
            continue;
        case OP_JUMP: {
            const int offset = r.ip[0];
            r.ip += 1 + offset;
            if (offset < 0) {
                // A loop head reached this way checks the state it finds.
                if (*r.ip == OP_GETFOR || *r.ip == OP_GETCOUNT) r.back_to = r.ip;
                if (int st = backward_jump(r)) return st;
            }
            continue;
        }
        case OP_DONOTJUMP:
            r.ip += 1;
            continue;
        case OP_GETVAR:
            if (fast && fast_get_local(ctx, slots, r.ip[0])) {
                r.ip += 1;
                continue;
            }
            return run_data_op(r);
        case OP_SETVAR:
            if (fast && fast_set_local(ctx, slots, r.ip[0])) {
                r.ip += 1;
                continue;
            }
            return run_data_op(r);
        case OP_PUSHREALINT:
            if (fast && fast_push_real(ctx, r.ip[0])) {
                r.ip += 1;
                continue;
            }
            return run_data_op(r);
        case OP_PUSHREAL:
            if (fast && fast_push_real(ctx, code_read<double>(r.ip))) {
                r.ip += 4;
                continue;
            }
            return run_data_op(r);
        case OP_PLUS:
        case OP_MINUS:
        case OP_TIMES:
        case OP_MTIMES:
        case OP_RDIVIDE:
        case OP_MRDIVIDE:
            if (fast && fast_arith(ctx, op)) {
                r.ip += instruction_length_fast(r.at) - 1;
                continue;
            }
            return run_data_op(r);
        case OP_GETCOUNT:
            if (!fast) return run_control_op(r);
            if (fast_range_next(r)) continue;
            if (int st = run_loop_op(r)) return st;
            continue;
        case OP_CALL:
        case OP_RET:
            if (!fast) return run_control_op(r);
            if (int st = run_control_op(r)) return st;
            if (!head_passed_after_call(r)) return 0;
            slots = LocalSlots{};
            continue;
        case OP_STMTINFO:
            if (ctx->frame >= 0) {
                ctx->desc_base[ctx->frame + FRAME_CUR_FUNCTION] = r.ip[0];
                ctx->desc_base[ctx->frame + FRAME_CUR_LINE] = r.ip[1];
            }
            r.ip += 2;
            continue;
        default:
            if (op >= kBuiltinOpcodeBase) {
                if (fast && fast_builtin_arith(r, op)) {
                    r.ip += 2;
                    continue;
                }
                return run_builtin_op(r);
            }
            if (op < 0) return ST_NOT_SUPPORTED;
            return op >= OP_JUMP ? run_control_op(r) : run_data_op(r);
        }
    }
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
        if (st == 0) st = run_instructions(r);
        if (st == 0) {
            if (ctx->task_list != 0 && r.ip != nullptr && task_turn_over(ctx))
                if (save_code_location(ctx, &r.ip)) return leave_run(r, 0);
            continue;
        }
        st = after_status(r, st);
        if (st != kGoOn) return st;
    }
}

// A deferred value entry: exported records {int32 n; int32 0; n + 1 value
// records}, the function value and its arguments, called with no results.
// A call that cannot be set up is dropped and leaves the stacks and the
// location as they were.
void run_deferred_value(EngineContext* ctx, uintptr_t argument) {
    const auto* list = reinterpret_cast<const uint8_t*>(argument);
    int32_t count;
    std::memcpy(&count, list, 4);
    if (count < 0) return;
    const CodeLocation saved = ctx->location;
    const int32_t depth = ctx->desc_top;
    const uint8_t* record = list + 8;
    int st = 0;
    for (int32_t i = 0; i <= count && st == 0; ++i) {
        ValueRecord head;
        std::memcpy(&head, record, sizeof head);
        st = push_value_record(ctx, record);
        record += sizeof head + 8 * int64_t(head.size);
    }
    if (st == 0) st = feval_value(count + 1, ctx, false, 0, 0, true);
    if (st == 0) return;
    leave_frames(ctx, depth > 0 ? depth : -1);
    if (ctx->desc_top > depth) stack_drop_below(ctx, 0, (ctx->desc_top - depth) / 3);
    ctx->location = saved;
}

} // namespace

int count_break_pass(EngineContext* ctx) {
    if (ctx->break_passes <= kBreakPollPasses) {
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

void run_deferred_callback(EngineContext* ctx, const CodeWord** ip) {
    if (ctx->deferred_count <= 0) return;
    const DeferredCall call = ctx->deferred[0];
    const int32_t n = std::min<int32_t>(ctx->deferred_count, 16);
    std::memmove(ctx->deferred, ctx->deferred + 1, size_t(n - 1) * sizeof(DeferredCall));
    ctx->deferred_count = n - 1;
    if (ip) code_offset(ctx, *ip);
    if (call.function != 0)
        reinterpret_cast<DeferredFn>(call.function)(ctx, call.argument);
    else
        run_deferred_value(ctx, call.argument);
    if (ip) *ip = code_pointer(ctx);
}

int poll_break(EngineContext* ctx) {
    if (ctx->break_fn == nullptr || !ctx->break_fn(ctx->break_arg)) return 0;
    run_onabort_hooks(ctx);
    return 1;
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
    ctx->running = 1;
    return run_loop(r);
}

namespace {

// Runs the function of entry `index` (< 0: the first compiled one named
// `name`), as run_by_name tells.
int run_entry(EngineContext* ctx, const char* name, int32_t index, int32_t call_param, int nargin,
              int nargout, bool sandboxed) {
    // Setting up a call in the middle of a run would move the location of
    // the code that runs: refused unless the caller marked the call nested.
    if (ctx->running && !ctx->location.flag) return ST_BUSY;
    const CodeLocation saved = ctx->location;
    const uint8_t was_running = ctx->running;
    const FunctionBlockHeader* block = nullptr;
    int st = index < 0 ? find_compiled_function(ctx, name, &block, &index)
                       : user_function_block(ctx, index, &block);
    if (st == 0) st = enter_function(ctx, nullptr, block, call_param, 0, nargout, nargin);
    if (st) {
        name32_store(ctx->err_where, name, -1);
        ctx->err_where[kName32] = 0;
        ctx->err_function = -1;
        ctx->err_line = 0;
        ctx->err_as_caller = 0;
        err_display(ctx, st, true);
        ctx->location.kind = 0;
    } else {
        if (sandboxed) ctx->desc_base[ctx->frame + FRAME_SANDBOXED] = 1;
        code_location_of(ctx, function_first_code(block), &ctx->location);
        ctx->location.flag = saved.flag;
        st = engine_run(ctx, 0);
    }
    // A nested run leaves the run that called it as it found it.
    if (saved.flag) {
        ctx->location = saved;
        ctx->running = was_running;
    }
    return st;
}

} // namespace

int run_by_name(EngineContext* ctx, const char* name, int32_t call_param, int nargin, int nargout,
                bool sandboxed) {
    return run_entry(ctx, name, -1, call_param, nargin, nargout, sandboxed);
}

int run_in_library(EngineContext* ctx, const char* name, int32_t library, int nargin, int nargout,
                   bool sandboxed) {
    const int n = int(std::strlen(name));
    const int32_t index =
        n > kName32 ? -1 : find_function(nullptr, name, n, ctx, 0, library, false, nullptr);
    if (index < 0) return ST_UNDEFINED_FUNCTION;
    return run_entry(ctx, name, index, library, nargin, nargout, sandboxed);
}
