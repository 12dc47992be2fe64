// Control instructions: conditional jumps, calls, returns, try handlers and
// statement information, and the calls of builtin records (360 + k).
//
// An instruction that moves control stores the location of the next
// instruction before it lets go (a call's frame returns there) and reloads
// ip from the location afterwards.
#include <cstring>

#include "engine/core/builtins.h"
#include "engine/core/calls.h"
#include "engine/core/errors.h"
#include "engine/core/frames.h"
#include "engine/core/hooks.h"
#include "engine/core/indexing/borrowed.h"
#include "engine/core/interp_ops.h"
#include "engine/core/loops.h"
#include "engine/core/names.h"
#include "engine/core/upcalls.h"

namespace {

int32_t* current_frame(EngineContext* ctx) {
    return ctx->frame >= 0 ? ctx->desc_base + ctx->frame : nullptr;
}

// Conditional jumps: the jump is taken when the truth of the top equals
// jump_when; the top stays when the jump is taken and keep is set, and is
// dropped otherwise. A taken backward jump of a time-sliced run suspends
// when may_suspend and the slice is over.
int jump_if(Interp& r, bool jump_when, bool keep, bool may_suspend) {
    bool truth;
    if (int st = arg_get_truth(r.ctx, 0, &truth)) return st;
    const int offset = r.ip[0];
    r.ip += 1;
    const bool take = truth == jump_when;
    if (!(take && keep)) stack_drop_below(r.ctx, 0, 1);
    if (!take) return 0;
    r.ip += offset;
    return offset < 0 && may_suspend && r.sliced && slice_over(r.ctx) ? ST_SUSPENDED : 0;
}

// setcatch {catch offset, values kept}: installs or removes the current
// frame's try handler; the catch code is kept as an offset of the code's
// own kind.
int set_catch(Interp& r) {
    EngineContext* ctx = r.ctx;
    const int offset = r.ip[0], keep = r.ip[1];
    r.ip += 2;
    int32_t* w = current_frame(ctx);
    if (w == nullptr) return 0;
    if (offset <= 0) {
        w[FRAME_TRY_KIND] = 0;
        return 0;
    }
    const CodeLocation running = ctx->location;
    w[FRAME_TRY_KIND] = int32_t(running.kind);
    w[FRAME_TRY_OFFSET] = code_offset(ctx, r.ip + offset);
    w[FRAME_TRY_KEEP] = keep;
    ctx->location = running;
    return 0;
}

// fevalfreelistargs {n, nargout}: a function value and its arguments, any
// of which may be a free list that stands for its elements. The function
// value comes on top, or under an empty placeholder on top when it was
// pushed first.
int feval_free_lists(Interp& r) {
    EngineContext* ctx = r.ctx;
    const int n = r.ip[0], nargout = r.ip[1];
    r.ip += 2;
    if (n < 1) return ST_TOO_FEW_INPUTS;
    const ValueDescriptor* top = value_desc(ctx, 0);
    int args = n - 1;
    if (top->flags == 0 && top->size == 0) {
        stack_drop_below(ctx, 0, 1);
        args = n - 2;
    } else {
        stack_roll(ctx, n, n - 1);
    }
    int count;
    if (int st = expand_free_lists(ctx, args, &count)) return st;
    const int32_t* w = current_frame(ctx);
    code_offset(ctx, r.ip);
    const int st = feval_value(count + 1, ctx, false, w ? w[FRAME_CALL_PARAM] : 0, nargout, true);
    r.ip = code_pointer(ctx);
    return st;
}

int assert_true(Interp& r) {
    EngineContext* ctx = r.ctx;
    const int n = r.ip[0];
    r.ip += 1;
    if (n < 1) return ST_TOO_FEW_INPUTS;
    bool truth;
    if (int st = arg_get_truth(ctx, n - 1, &truth)) return st;
    if (truth) return stack_drop_below(ctx, 0, n);
    if (n == 1) return ST_ASSERTION;
    // The other arguments describe the error, as for `error`.
    stack_drop_below(ctx, n - 1, 1);
    const CodeWord count = CodeWord(n - 1);
    return run_data_opcode(ctx, OP_ERROR, &count);
}

// In a sandboxed frame only records of '!' libraries run: the last marker
// before the record in its library must name a library, not a group.
bool allowed_in_sandbox(const LibraryEntry& lib, int32_t j) {
    for (int32_t i = j - 1; i >= 0; --i) {
        const char c = lib.records[i].name[0];
        if (c == '!' || c == '@') return c == '!';
    }
    return false;
}

bool is_hook_name(char c) {
    return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '?');
}

// A "+genericFun" hook claims a name that is neither a variable nor a known
// function: its first argument is that name.
int call_generic_fun(EngineContext* ctx, const BuiltinRecord* rec, int nargin, int nargout) {
    if (!name32_equal(rec->name, "+genericFun0") && !name32_equal(rec->name, "+genericFun"))
        return ST_ILLEGAL;
    char name[68];
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    if (int st = arg_get_string8_copy(ctx, nargin - 1, name, sizeof name, nullptr)) return st;
    const int st = call_generic_fun_hook(ctx, rec, nullptr, 0, 0, 1, nargin, nargout);
    if (st != 0 && st != ST_SUSPENDED) {
        name32_store(ctx->err_where, name, -1);
        ctx->err_where[kName32] = 0;
    }
    return st;
}

} // namespace

// -call {function symbol, nargin, nargout}: a user function by name.
int call_named(Interp& r) {
    EngineContext* ctx = r.ctx;
    const int32_t sym = r.ip[0];
    const int nargin = r.ip[1], nargout = r.ip[2];
    r.ip += 3;
    const int32_t* w = current_frame(ctx);
    const int32_t library = w ? w[FRAME_CALL_PARAM] : 0;
    const CodeLocation running = ctx->location;
    code_offset(ctx, r.ip);
    int st = call_user_symbol(ctx, sym, library, nargin, nargout);
    if (st == kNotTaken) {
        ctx->location = running;
        const char* text;
        int len;
        if (int found = sym_name(ctx, sym, &text, &len)) return found;
        if (len > kName32) return ST_UNDEFINED_FUNCTION;
        char name[kName32 + 1];
        name32_store(name, text, len);
        name[kName32] = 0;
        code_offset(ctx, r.ip);
        st = call_by_name(ctx, name, library, nargin, nargout, true, false, true);
    }
    // A call that failed left the caller running here: its error is located
    // here, and a call refused for room runs again once the block grew.
    if (st != 0 && st != ST_SUSPENDED && ctx->location.kind == 0) ctx->location = running;
    r.ip = code_pointer(ctx);
    return st;
}

// ret and retexpr: an outermost frame leaves no location, which ends the run.
int leave_frame(Interp& r, bool expression) {
    const int st = expression ? frame_exit(r.ctx) : return_from_function(r.ctx);
    r.ip = code_pointer(r.ctx);
    return st;
}

bool builtin_allowed_in_frame(EngineContext* ctx, int32_t number) {
    int32_t library, k;
    if (!locate_builtin(ctx, number, &library, &k)) return false;
    const int32_t* w = current_frame(ctx);
    return !(w && w[FRAME_SANDBOXED]) || allowed_in_sandbox(ctx->libraries[library], k);
}

int run_builtin_op(Interp& r) {
    if (runs_borrowed_builtin(r)) return run_borrowed_builtin(r);
    EngineContext* ctx = r.ctx;
    int32_t library;
    const BuiltinRecord* rec = locate_builtin(ctx, r.opcode - kBuiltinOpcodeBase, &library);
    if (rec == nullptr) return ST_NOT_SUPPORTED;
    if (!builtin_allowed_in_frame(ctx, r.opcode - kBuiltinOpcodeBase)) return ST_SECURITY;
    if (rec->cls > 0) return ST_WRONG_ARG_TYPE; // methods are reached by the object retry
    const int nargin = r.ip[0], nargout = r.ip[1];
    r.ip += 2;
    code_offset(ctx, r.ip);
    ctx->current_class = builtin_class_id(library, rec->cls);
    int st;
    if (is_hook_name(rec->name[0]))
        st = call_generic_fun(ctx, rec, nargin, nargout);
    else
        st = rec->handler ? call_builtin_handler(ctx, rec, nargin, nargout) : ST_ILLEGAL;
    if (st == 0 || st == ST_SUSPENDED) r.ip = code_pointer(ctx);
    return st;
}

int run_control_op(Interp& r) {
    switch (r.opcode) {
    case OP_JUMPIFTRUE:
        return jump_if(r, true, false, false);
    case OP_JUMPIFFALSE:
        return jump_if(r, false, false, true);
    case OP_JUMPOR:
        return jump_if(r, true, true, false);
    case OP_JUMPAND:
        return jump_if(r, false, true, false);
    case OP_CALL:
        return call_named(r);
    case OP_FEVALFREELISTARGS:
        return feval_free_lists(r);
    case OP_INFO:
        return push_string_bytes(r.ctx, 7, engine_version());
    case OP_RET:
        return leave_frame(r, false);
    case OP_RETEXPR:
        return leave_frame(r, true);
    case OP_ERROR:
    case OP_WARNING:
    case OP_RETHROW:
    case OP_LASTERR:
    case OP_LASTERROR:
    case OP_CATCHERROR: {
        // Bodies of the core functions; the operand word, when there is one,
        // is the input or output count.
        const CodeWord* operands = r.ip;
        r.ip = r.at + instruction_length_fast(r.at);
        return run_data_opcode(r.ctx, r.opcode, operands);
    }
    case OP_SETCATCH:
        return set_catch(r);
    case OP_ASSERT:
        return assert_true(r);
    case OP_JUMPIFDIFF:
    case OP_GETFOR:
    case OP_GETCOUNT:
    case OP_MAKEVEC:
    case OP_DISCARDCOUNT:
        return run_loop_op(r);
    case OP_ABORT:
        // With tasks, an aborted task would be removed and the main task
        // would go on.
        r.ctx->location.kind = 0;
        r.ip = nullptr;
        return 0;
    default:
        // Calls of local functions are not yet supported.
        return ST_NOT_SUPPORTED;
    }
}
