// The method half of the retry of failed instructions. An operation on an
// object of a class written in the language calls the method of that class
// named after the operation (operators and functions by their names,
// subsref and subsasgn for indexing, end and its kin inside an index, disp
// for display); an operation on an object of a native class calls the
// builtin record of that class with the operation's name whose count
// limits take the call.
//
// Indexing hands the method a subs struct: {type ".", subs name} for a
// field, {subs list, type "()" or "{}"} for an index, each colon given as
// the text ":". An assignment calls subsasgn with the object, the subs
// struct and the value, and the result goes back through the variable
// reference that the assignment chain holds: the reference stays under the
// arguments and the store that follows the failing instruction in the
// compiled code (or, after setvarindfromref, one of the retry's own) puts
// the result into the variable.
#include <algorithm>
#include <cstring>

#include "engine/core/builtins.h"
#include "engine/core/calls.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/frames.h"
#include "engine/core/hooks.h"
#include "engine/core/indexing/indexref.h"
#include "engine/core/indexing/subscripts.h"
#include "engine/core/indexing/varref.h"
#include "engine/core/interp_ops.h"
#include "engine/core/names.h"
#include "engine/core/retry.h"
#include "engine/core/upcalls.h"

namespace {

constexpr int kAnyCount = 64;      // a record's maximum count of 64 or more: no limit
constexpr int kWhereClassMax = 28; // of the class name in "Class::method"

bool is_bound_opcode(int op) {
    return op >= OP_GETEXPRBEG && op <= OP_MATRIXCOL;
}

bool is_display(const RetryPlan& plan) {
    return plan.shape == RETRY_DISPLAY || plan.opcode == OP_SHOW;
}

int push_text(EngineContext* ctx, const char* text) {
    return push_string_bytes(ctx, int32_t(std::strlen(text)), text);
}

// ---------------------------------------------------------------------------
// The arguments of indexing methods.

// The name on top becomes {type ".", subs name}.
int field_subs(EngineContext* ctx) {
    if (int st = push_empty_struct(ctx)) return st;
    if (int st = push_text(ctx, ".")) return st;
    if (int st = struct_set_field(ctx, ctx->sym_type)) return st;
    stack_roll(ctx, 2, 1);
    return struct_set_field(ctx, ctx->sym_subs);
}

// The pushed subscripts of t (colons are marked in the mask and were never
// pushed) become {subs list, type}, a ":" text in each colon's place.
int index_subs(EngineContext* ctx, int t, uint32_t mask, const char* type) {
    if (t < 0 || t > kMaxSubscripts) return ST_ILLEGAL;
    int later = subscripts_pushed(t, mask); // pushed subscripts after position j
    for (int j = 0; j < t; ++j) {
        if (!((mask >> j) & 1)) {
            --later;
            continue;
        }
        if (int st = push_text(ctx, ":")) return st;
        stack_move_top_under(ctx, later + 1);
    }
    if (int st = push_list_or_struct(ctx, t, false, nullptr, 0)) return st;
    if (int st = push_empty_struct(ctx)) return st;
    stack_roll(ctx, 2, 1);
    if (int st = struct_set_field(ctx, ctx->sym_subs)) return st;
    if (int st = push_text(ctx, type)) return st;
    return struct_set_field(ctx, ctx->sym_type);
}

// The subs struct of the failing step from the values it left above the
// indexed value: none for a.name, the name for a.(name), the subscripts
// for a(...) and a{...}.
int push_subs_struct(EngineContext* ctx, const CodeWord* at) {
    switch (at[0]) {
    case OP_EXTRACTFIELD: {
        const char* text;
        int len;
        if (int st = sym_name(ctx, at[1], &text, &len)) return st;
        if (int st = push_string_bytes(ctx, len, text)) return st;
        return field_subs(ctx);
    }
    case OP_EXTRACTINDFIELD:
        return field_subs(ctx);
    case OP_EXTRACTLISTEL:
        return index_subs(ctx, at[1], uint16_t(at[2]), "{}");
    case OP_EXTRACTMAT:
    case OP_GETVARINDFROMREF:
    case OP_SETVARINDFROMREF:
        return index_subs(ctx, at[1], uint16_t(at[2]), "()");
    default:
        return ST_INVALID_FIELD_ACCESS;
    }
}

// A variable reference at the position becomes a copy of the variable.
int deref_at(EngineContext* ctx, int position) {
    if (!value_is_varref(ctx, position)) return 0;
    stack_roll(ctx, position + 1, 1);
    const int st = deref_variable(ctx, running_library(ctx));
    stack_move_top_under(ctx, position + 1);
    return st;
}

// end(obj, k, n) and its kin: a copy of the indexed value (operand 1
// values down), the position of the subscript and the number of them.
int push_bound_args(EngineContext* ctx, const CodeWord* at) {
    if (int st = stack_dup(ctx, at[1], 1)) return st;
    if (int st = deref_at(ctx, 0)) return st;
    if (int st = push_real(ctx, at[2])) return st;
    return push_real(ctx, at[3]);
}

// The arguments of subsref or end on top of the values of the failing read.
int arrange_index(EngineContext* ctx, const RetryPlan& plan) {
    if (is_bound_opcode(plan.opcode)) return push_bound_args(ctx, plan.at);
    if (int st = push_subs_struct(ctx, plan.at)) return st;
    return deref_at(ctx, 1);
}

// The value v, the reference and the step's own values (plan.candidate of
// them) become: reference, object, subs struct, v.
int arrange_assignment(EngineContext* ctx, const RetryPlan& plan) {
    const int p = plan.candidate;
    if (!value_is_varref(ctx, p)) return ST_ILLEGAL;
    if (int st = stack_dup(ctx, p, 1)) return st;
    if (int st = deref_at(ctx, 0)) return st;
    stack_move_top_under(ctx, p + 1);
    if (int st = push_subs_struct(ctx, plan.at)) return st;
    return stack_roll(ctx, 4, 1);
}

// ---------------------------------------------------------------------------
// Methods of classes written in the language.

// "Class::method" as the error's where text, the class name cut first.
void set_method_where(EngineContext* ctx, int32_t cls, const char* method) {
    char where[2 * kName32 + 2];
    const char* text = "";
    int len = 0;
    if (sym_name(ctx, cls, &text, &len) != 0) len = 0;
    len = std::min(len, kWhereClassMax);
    std::memcpy(where, text, size_t(len));
    where[len] = ':';
    where[len + 1] = ':';
    const int n = len + 2 + int(strnlen(method, kName32));
    std::memcpy(where + len + 2, method, size_t(n - len - 2));
    name32_store(ctx->err_where, where, std::min(n, kName32));
    ctx->err_where[kName32] = 0;
}

// Calls the method with the n arguments on top, returning after the failing
// instruction; the location is left as it was when the call fails.
int call_method(EngineContext* ctx, const RetryPlan& plan, const char* method, int n, int m,
                const CodeWord** resume) {
    const CodeLocation saved = ctx->location;
    code_offset(ctx, plan.next);
    const int st = call_by_name(ctx, method, running_library(ctx), n, m, true, false, true);
    if (st) {
        ctx->location = saved;
        return st;
    }
    *resume = code_pointer(ctx);
    return 0;
}

// subsasgn(object, subs, v) with the reference under them, run as a code
// fragment that makes the call (its `call_words` words) and then puts the
// result under the reference for the store; the store of setvarindfromref
// is the fragment's own. A method may thus give its result only after code
// of its own ran.
int enter_subsasgn(EngineContext* ctx, const RetryPlan& plan, const CodeWord* call_words,
                   int call_count, const CodeWord** resume) {
    CodeWord code[8];
    int n = 0;
    for (int k = 0; k < call_count; ++k)
        code[n++] = call_words[k];
    for (CodeWord w : {CodeWord(OP_ROLLN), CodeWord(2), CodeWord(1), CodeWord(OP_SETVARFROMREF)})
        code[n++] = w;
    const bool stores = plan.opcode == OP_SETVARINDFROMREF;
    const CodeLocation saved = ctx->location;
    code_offset(ctx, plan.next);
    const int st = enter_code_fragment(0, stores ? 0 : 2, ctx, code, stores ? n : n - 1, 4,
                                       running_library(ctx));
    if (st) {
        ctx->location = saved;
        return st;
    }
    *resume = code_pointer(ctx);
    return 0;
}

// A class of the language: its subsasgn called by name.
int call_subsasgn(EngineContext* ctx, const RetryPlan& plan, const CodeWord** resume) {
    int32_t cls, user;
    if (int st = resolve_function(&cls, ctx, plan.method, running_library(ctx), 3, -1, &user,
                                  nullptr, nullptr, nullptr))
        return st;
    const int32_t sym = sym_find(ctx, plan.method, -1);
    if (sym == 0) return ST_UNDEFINED_FUNCTION;
    const CodeWord call[] = {OP_CALL, CodeWord(sym), 3, 1};
    return enter_subsasgn(ctx, plan, call, 4, resume);
}

// disp of the class, else display; without either the built-in display
// shows the object and the run goes on after the failing instruction.
int display_object(EngineContext* ctx, const RetryPlan& plan, const char** method,
                   const CodeWord** resume) {
    for (const char* name : {"disp", "display"}) {
        *method = name;
        const int st = call_method(ctx, plan, name, plan.nargin, 0, resume);
        if (st != ST_UNDEFINED_NAME) return st;
    }
    if (int st = display_value(ctx, 1)) return st;
    *resume = plan.next;
    return 0;
}

int user_method(EngineContext* ctx, const RetryPlan& plan, const CodeWord** resume) {
    const char* method = plan.method;
    int st;
    if (is_display(plan)) {
        st = display_object(ctx, plan, &method, resume);
    } else if (plan.shape == RETRY_CALL) {
        st = call_method(ctx, plan, method, plan.nargin, plan.nargout, resume);
    } else if (plan.shape == RETRY_INDEX) {
        st = arrange_index(ctx, plan);
        if (st == 0) st = call_method(ctx, plan, method, plan.nargin, plan.nargout, resume);
    } else {
        st = arrange_assignment(ctx, plan);
        if (st == 0) st = call_subsasgn(ctx, plan, resume);
    }
    if (st == 0) return 0;
    // A class without the method: the call names the function it lacks.
    if (st == ST_UNDEFINED_NAME) st = err_format(ctx, ST_UNDEFINED_FUNCTION, -1, 0, -1, method);
    set_method_where(ctx, plan.user_class, method);
    return st;
}

// ---------------------------------------------------------------------------
// Methods of native classes.

bool takes(int n, int lo, int hi) {
    return n >= lo && (hi >= kAnyCount || n <= hi);
}

// The first record of the class, newest library first, named `name` whose
// limits take n inputs and m outputs (m below 0: a statement, which takes
// a record that may give one).
const BuiltinRecord* native_record(EngineContext* ctx, int32_t kind, const char* name, int n, int m,
                                   int32_t* number) {
    for (const BuiltinRecord* r = nullptr; (r = find_library_record(ctx, name, r, kind, number));) {
        if (builtin_record_is_special(r) || r->handler == nullptr) continue;
        if (!takes(n, r->min_in, r->max_in)) continue;
        if (m < 0 ? r->min_out <= 1 : takes(m, r->min_out, r->max_out)) return r;
    }
    return nullptr;
}

// The handler runs at once: its result is on top when it returns. An
// assignment calls the record by its number from a fragment instead, since
// the method may run code of its own before its result exists; the call
// there reaches the method through this retry once more.
// What an index on a native object looked like before the retry arranged
// it: the object or its reference on top (kept when small, as references
// are) and the location of the failing instruction. A method short of room
// gets that back, so that the instruction runs again once the block grew.
class IndexUndo {
public:
    void save(EngineContext* ctx) {
        const ValueDescriptor* d = value_desc(ctx, 0);
        kept_ = d->size <= kUnits;
        if (kept_) {
            const ValueRecord head{d->flags, d->size, d->kind, 0};
            std::memcpy(record_, &head, sizeof head);
            std::memcpy(record_ + 2, value_payload(ctx, 0), size_t(d->size) * 8);
        }
        desc_top_ = ctx->desc_top;
        data_top_ = ctx->data_top;
        location_ = ctx->location;
    }
    // After the arrangement: only the subs struct was pushed above the value.
    void arranged(EngineContext* ctx) {
        kept_ = kept_ && ctx->desc_top == desc_top_ + 3;
        arranged_desc_ = ctx->desc_top;
        arranged_data_ = ctx->data_top;
    }
    // The method failed with st, leaving the arranged stacks as they were.
    void restore(EngineContext* ctx, int st) const {
        if (!kept_ || !status_asks_growth(st) || ctx->desc_top != arranged_desc_ ||
            ctx->data_top != arranged_data_)
            return;
        stack_drop_to(ctx, desc_top_ - 3);
        if (push_value_record(ctx, record_) != 0) return;
        if (ctx->desc_top == desc_top_ && ctx->data_top == data_top_) ctx->location = location_;
    }

private:
    static constexpr int kUnits = 8;
    uint64_t record_[2 + kUnits] = {};
    bool kept_ = false;
    int32_t desc_top_ = 0, data_top_ = 0, arranged_desc_ = 0, arranged_data_ = 0;
    CodeLocation location_{};
};

int native_method(EngineContext* ctx, const RetryPlan& plan, const CodeWord** resume) {
    const int m = plan.shape == RETRY_ASSIGN ? 1 : plan.nargout;
    int32_t number = 0;
    const BuiltinRecord* rec =
        native_record(ctx, plan.typed_kind, plan.method, plan.nargin, m, &number);
    if (rec == nullptr) return kRetryDeclined;
    // The handler is called here, not through its call instruction, so the
    // sandbox is checked as that instruction checks it.
    if (!builtin_allowed_in_frame(ctx, number)) return ST_SECURITY;
    if (plan.shape == RETRY_ASSIGN) {
        if (int st = arrange_assignment(ctx, plan)) return st;
        const CodeWord call[] = {CodeWord(kFirstBuiltinOpcode + number), 3, 1};
        return enter_subsasgn(ctx, plan, call, 3, resume);
    }
    IndexUndo undo;
    if (plan.shape == RETRY_INDEX) {
        const bool plain = !is_bound_opcode(plan.opcode) && ctx->desc_top >= 3;
        if (plain) undo.save(ctx);
        if (int st = arrange_index(ctx, plan)) return st;
        if (plain) undo.arranged(ctx);
    }
    code_offset(ctx, plan.next);
    ctx->current_class = plan.typed_kind;
    // The failure that led here is the method's to report now: its message
    // must not stand for a code the method returns without one.
    err_set_message(ctx, 0, nullptr, 0, false);
    err_clear_location(ctx);
    if (int st = call_builtin_handler(ctx, rec, plan.nargin, m)) {
        undo.restore(ctx, st);
        return st;
    }
    *resume = code_pointer(ctx);
    return 0;
}

} // namespace

int retry_as_method(EngineContext* ctx, const RetryPlan& plan, int, const CodeWord** resume) {
    if (plan.user_class != 0) return user_method(ctx, plan, resume);
    if (plan.typed_kind >= BLOCK_FIRST_NATIVE_CLASS && ctx->library_count > 0)
        return native_method(ctx, plan, resume);
    return kRetryDeclined;
}
