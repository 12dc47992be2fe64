// Call frames: entering functions with their arguments bound to local slots,
// returning results, and unwinding frames after errors.
//
// enter_function builds the new frame in the free words above the stack top
// and binds every argument into its own variable block before anything on
// the stacks changes; only a complete frame is moved into place and made
// current, so every failure leaves the stacks and the variable area as they
// were. Results are pushed where the frame was, last output first, so that
// the first output ends on top.
#include <algorithm>
#include <cstring>

#include "engine/core/builtins.h"
#include "engine/core/containers.h"
#include "engine/core/errors.h"
#include "engine/core/frames.h"
#include "engine/core/interp.h"
#include "engine/core/names.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"

namespace {

int32_t* frame_ptr(EngineContext* ctx, int32_t f) {
    return ctx->desc_base + f;
}

int32_t slot_count(const int32_t* w) {
    return std::max(w[FRAME_LOCAL_COUNT], w[FRAME_INNER_NAMES]);
}

bool is_real_scalar_value(const ValueDescriptor* d) {
    return d->flags == 0 && d->size == 1 && d->kind == 1;
}

void store_real_scalar(uint64_t* at, uint64_t bits) {
    const ValueRecord head{0, 1, 1, 0};
    std::memcpy(at, &head, sizeof head);
    at[2] = bits;
}

bool is_base_frame(const int32_t* w) {
    return w[FRAME_CALLER_KIND] == FRAME_KIND_BASE;
}

// Payload units of the values whose descriptors lie in [from, to).
int64_t value_units(const EngineContext* ctx, int32_t from, int32_t to) {
    int64_t units = 0;
    for (int32_t at = from; at + 3 <= to; at += 3)
        units += ctx->desc_base[at + 1];
    return units;
}

void release_cell(EngineContext* ctx, int32_t cell) {
    if (cell >= 1 && cell < ctx->var_cells) varblock_release(ctx, cell);
}

// release_cell of a block that the next call may take again at once.
void keep_cell(EngineContext* ctx, int32_t cell) {
    if (cell >= 1 && cell < ctx->var_cells) varblock_keep_spare(ctx, cell);
}

void release_slots(EngineContext* ctx, int32_t* w) {
    int32_t* slots = w + kFrameHeaderWords;
    for (int32_t i = 0; i < slot_count(w); ++i) {
        release_cell(ctx, slots[i]);
        slots[i] = -1;
    }
}

// Pops the current frame with the values above it and its locals.
void pop_frame(EngineContext* ctx) {
    const int32_t f = ctx->frame;
    int32_t* w = frame_ptr(ctx, f);
    const int32_t link = w[FRAME_LINK];
    ctx->data_top -= int32_t(value_units(ctx, f + frame_words(ctx, f), ctx->desc_top));
    release_slots(ctx, w);
    ctx->desc_top = f;
    ctx->frame = link > 0 ? f - link : -1;
}

// The frame that returns, with its caller's location restored; null, and no
// location, when there is none (the base frame never returns).
int32_t* returning_frame(EngineContext* ctx) {
    ctx->location.kind = 0;
    if (ctx->frame < 0) return nullptr;
    int32_t* w = frame_ptr(ctx, ctx->frame);
    if (is_base_frame(w)) return nullptr;
    if (w[FRAME_CALLER_KIND] > 0)
        ctx->location = CodeLocation{uint32_t(w[FRAME_CALLER_KIND]), 0, w[FRAME_CALLER_OFFSET]};
    return w;
}

// Calls the resumable builtin whose call instruction {360 + k, nargin,
// nargout} precedes the restored location again, with nargin ~results.
int resume_builtin(EngineContext* ctx, bool resume, int results) {
    if (!resume || ctx->location.kind == 0 || ctx->location.offset < 6) return 0;
    const CodeWord* call = code_pointer(ctx) - 3;
    if (call[0] < kFirstBuiltinOpcode) return ST_ILLEGAL;
    return call_builtin_by_number(ctx, call[0], ~results, call[2]);
}

// ---------------------------------------------------------------------------
// Arguments of a call.

// One argument: a positional value (key 0) or the value of a named pair.
struct Arg {
    uint32_t flags;
    int32_t size;
    int32_t kind;
    const uint64_t* payload;
    int32_t key;
};

// Walks the nargin values on top of the stacks from the first (deepest) on,
// pairing a named-argument marker with the value directly above it.
class ArgWalk {
public:
    ArgWalk(EngineContext* ctx, int nargin) : ctx_(ctx), pos_(nargin - 1) {
        const int32_t from = ctx->desc_top - 3 * nargin;
        payload_ = ctx->data_base + ctx->data_top - value_units(ctx, from, ctx->desc_top);
    }
    bool next(Arg* a) {
        if (pos_ < 0) return false;
        const ValueDescriptor* d = value_desc(ctx_, pos_);
        a->key = 0;
        if (d->flags == VALUE_NAMED_ARG && pos_ >= 1) {
            a->key = d->kind;
            payload_ += d->size;
            --pos_;
            d = value_desc(ctx_, pos_);
        }
        a->flags = d->flags;
        a->size = d->size;
        a->kind = d->kind;
        a->payload = payload_;
        payload_ += d->size;
        --pos_;
        return true;
    }

private:
    EngineContext* ctx_;
    int pos_;
    const uint64_t* payload_;
};

void write_record(uint64_t* at, const Arg& a, int32_t name) {
    const ValueRecord head{a.flags, a.size, a.kind, name};
    std::memcpy(at, &head, sizeof head);
    std::memcpy(at + 2, a.payload, size_t(a.size) * 8);
}

// Copies one value into a new variable block for a slot; 131 when the slot
// is bound already, 5 when the variable area is full.
int bind_value(EngineContext* ctx, int32_t* slot, const Arg& a) {
    if (*slot != -1) return ST_NAMED_ARG_REASSIGN;
    int32_t cell;
    if (int st = alloc_variable(ctx, a.size + 2, &cell)) return st;
    write_record(varblock_data(ctx, cell), a, 0);
    *slot = cell;
    return 0;
}

// The arguments of a call as the function's inputs see them.
struct Binding {
    EngineContext* ctx;
    int nargin;
    const ValueRecord* bound; // value stored in the function value: the first argument
    const FunctionBlockHeader* block;
    int32_t* slots;
    int32_t fixed; // inputs filled by position
    bool named;
    bool varargin;

    // Calls fn(arg, index, ordinal) for the stored value and each argument,
    // first to last; ordinal counts the positional values (-1 for a pair).
    template <class Fn> int each(Fn fn) const {
        int index = 0, ordinal = 0;
        if (bound) {
            const Arg a{bound->flags, bound->size, bound->kind,
                        reinterpret_cast<const uint64_t*>(bound + 1), 0};
            if (int st = fn(a, index++, ordinal++)) return st;
        }
        ArgWalk walk(ctx, nargin);
        Arg a;
        while (walk.next(&a))
            if (int st = fn(a, index++, a.key ? -1 : ordinal++)) return st;
        return 0;
    }

    int32_t input_slot(int32_t input) const {
        return input >= 0 && input < block->inputs ? function_input_slots(block)[input] : -1;
    }

    // A container block of the given kind holding the values that pick
    // chooses, bound to the slot of `input` (dropped for an ignored input).
    template <class Pick> int bind_container(int32_t input, int32_t kind, Pick pick) const {
        const int32_t slot = input_slot(input);
        if (slot < 0) return 0;
        if (slots[slot] != -1) return ST_NAMED_ARG_REASSIGN;
        int64_t units = 0;
        Arg v;
        each([&](const Arg& a, int index, int ordinal) {
            if (pick(a, index, ordinal, &v)) units += 2 + int64_t(v.size);
            return 0;
        });
        if (units > int64_t(kVarSizeMask) - 2) return ST_TOO_LARGE;
        int32_t cell;
        if (int st = alloc_variable(ctx, int32_t(units) + 2, &cell)) return st;
        uint64_t* at = varblock_data(ctx, cell);
        const ValueRecord head{VALUE_CONTAINER, int32_t(units), kind, 0};
        std::memcpy(at, &head, sizeof head);
        at += 2;
        each([&](const Arg& a, int index, int ordinal) {
            if (!pick(a, index, ordinal, &v)) return 0;
            write_record(at, v, kind == CONTAINER_STRUCT ? v.key : 0);
            at += 2 + v.size;
            return 0;
        });
        slots[slot] = cell;
        return 0;
    }

    // The named pairs as one struct, as if each were set as a field in
    // turn: a key given twice keeps its first place and its last value.
    int bind_named_struct() const {
        return bind_container(block->inputs - 1, CONTAINER_STRUCT,
                              [&](const Arg& a, int index, int, Arg* out) {
                                  if (a.key == 0) return false;
                                  bool first = true;
                                  *out = a;
                                  each([&](const Arg& b, int other, int) {
                                      if (b.key != a.key) return 0;
                                      if (other < index) first = false;
                                      if (other > index) *out = b;
                                      return 0;
                                  });
                                  return first;
                              });
    }

    int bind_varargin() const {
        return bind_container(fixed, CONTAINER_LIST, [&](const Arg& a, int, int ordinal, Arg* out) {
            *out = a;
            return ordinal >= fixed;
        });
    }

    // A named pair of a function without named arguments binds to the input
    // of that name.
    int bind_by_name(const Arg& a) const {
        const char* names = function_local_names(block);
        const char* key;
        int len;
        if (names == nullptr || sym_name(ctx, a.key, &key, &len) != 0 || len > kName32)
            return ST_UNKNOWN_NAMED_ARG;
        for (int32_t j = 0; j < block->inputs; ++j) {
            const int32_t slot = input_slot(j);
            if (slot < 0) continue;
            const char* name = names + int64_t(kName32) * slot;
            if (name32_length(name) == len && std::memcmp(name, key, size_t(len)) == 0)
                return bind_value(ctx, slots + slot, a);
        }
        return ST_UNKNOWN_NAMED_ARG;
    }

    int bind_all() const {
        if (named)
            if (int st = bind_named_struct()) return st;
        if (varargin)
            if (int st = bind_varargin()) return st;
        return each([&](const Arg& a, int, int ordinal) {
            if (a.key != 0) return named ? 0 : bind_by_name(a);
            if (ordinal >= fixed) return 0; // in varargin
            const int32_t slot = input_slot(ordinal);
            return slot < 0 ? 0 : bind_value(ctx, slots + slot, a);
        });
    }
};

// The parts of the inline function at a position: its block and the value
// it stores, if any. False when the value is no well-formed inline function.
bool inline_function_parts(EngineContext* ctx, int position, const FunctionBlockHeader** block,
                           const ValueRecord** bound) {
    if (arg_get_inline_function(ctx, position, nullptr, nullptr, bound) != 0) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(value_payload(ctx, position));
    const int64_t bytes = 8 * int64_t(value_desc(ctx, position)->size);
    int16_t words;
    std::memcpy(&words, p, 2);
    if (words < kFunctionHeaderWords) return false;
    if (*bound) {
        const int64_t at = reinterpret_cast<const uint8_t*>(*bound) - p;
        if ((*bound)->size < 0 || at + 16 + 8 * int64_t((*bound)->size) > bytes) return false;
    }
    *block = reinterpret_cast<const FunctionBlockHeader*>(p + 2);
    return true;
}

// Where the block's local names lie, as a frame's names_at word.
int32_t names_at_of(EngineContext* ctx, const FunctionBlockHeader* block) {
    const char* names = block ? function_local_names(block) : nullptr;
    if (names == nullptr) return 0;
    CodeLocation at;
    if (!code_location_of(ctx, reinterpret_cast<const CodeWord*>(names), &at)) return -1;
    return at.kind == 1 ? at.offset / 2 : -at.offset;
}

bool valid_block(const FunctionBlockHeader* b) {
    if (b->locals < 0 || b->inputs < 0 || b->outputs < 0) return false;
    for (int32_t j = 0; j < b->inputs; ++j) {
        const int16_t s = function_input_slots(b)[j];
        if (s < -1 || s >= b->locals) return false;
    }
    const int32_t extra = ((b->flags & FB_VARARGIN) ? 1 : 0) + ((b->flags & FB_NAMEDARGIN) ? 1 : 0);
    return b->inputs >= extra;
}

// The fields of the struct on top: their number, or -1 when it is none.
int32_t struct_field_count(EngineContext* ctx) {
    int32_t fields;
    if (value_desc(ctx, 0)->kind != CONTAINER_STRUCT ||
        arg_get_container(ctx, 0, 's', nullptr, nullptr, nullptr, &fields, nullptr) != 0)
        return -1;
    return fields;
}

// Locals of a workspace frame from the fields of the struct on top.
int bind_fields(EngineContext* ctx, int32_t* w, int32_t fields) {
    int32_t* slots = w + kFrameHeaderWords;
    char* names = reinterpret_cast<char*>(slots + fields);
    uint64_t* r = value_payload(ctx, 0);
    for (int32_t i = 0; i < fields; ++i) {
        const auto* rec = reinterpret_cast<const ValueRecord*>(r);
        const char* text = "";
        int len = 0;
        if (rec->name != 0 && sym_name(ctx, rec->name, &text, &len) != 0) len = 0;
        name32_store(names + int64_t(kName32) * i, text, len);
        const Arg a{rec->flags, rec->size, rec->kind, r + 2, 0};
        if (int st = bind_value(ctx, slots + i, a)) return st;
        r = record_next(r);
    }
    return 0;
}

// Arguments a plain call binds without the general walk.
constexpr int kPlainArgsMax = 16;

// A call that plain_enter takes: a valid block without varargin, named
// arguments or a constant definition, and positional arguments only.
bool plain_call(EngineContext* ctx, const FunctionBlockHeader* block, int nargin) {
    if (block->flags & (FB_VARARGIN | FB_NAMEDARGIN | FB_CONSTANT)) return false;
    if (nargin > kPlainArgsMax || !valid_block(block)) return false;
    for (int position = 0; position < nargin; ++position)
        if (value_desc(ctx, position)->flags == VALUE_NAMED_ARG) return false;
    return true;
}

// enter_function of a plain call: each argument is copied into its own
// block first, then the frame is written where the arguments began.
int plain_enter(EngineContext* ctx, const CodeLocation* caller, const FunctionBlockHeader* block,
                int32_t call_param, int32_t method_class, int nargout, int nargin, bool resume) {
    if (nargin > block->inputs) return ST_TOO_MANY_INPUTS;
    const int32_t outputs = block->outputs;
    if (!(block->flags & FB_VARARGOUT) && nargout > outputs) return ST_TOO_MANY_OUTPUTS;
    const int32_t locals = block->locals;
    const int32_t words = kFrameHeaderWords + locals;
    if (int64_t(ctx->desc_top) + words >= ctx->desc_cap) return ST_STACK_OVERFLOW;

    const int32_t start = ctx->desc_top - 3 * nargin;
    int32_t cells[kPlainArgsMax];
    int32_t slots[kPlainArgsMax];
    int64_t units = 0;
    ArgWalk walk(ctx, nargin);
    Arg a;
    int st = 0;
    int bound = 0;
    for (int ordinal = 0; st == 0 && walk.next(&a); ++ordinal) {
        units += a.size;
        const int32_t slot = function_input_slots(block)[ordinal];
        if (slot < 0) continue;
        for (int k = 0; k < bound; ++k)
            if (slots[k] == slot) st = ST_NAMED_ARG_REASSIGN;
        if (st == 0) st = alloc_variable(ctx, a.size + 2, &cells[bound]);
        if (st) break;
        write_record(varblock_data(ctx, cells[bound]), a, 0);
        slots[bound++] = slot;
    }
    if (st) {
        for (int k = 0; k < bound; ++k)
            release_cell(ctx, cells[k]);
        return st;
    }

    int32_t* fw = frame_ptr(ctx, start);
    fw[FRAME_SANDBOXED] =
        caller && ctx->frame >= 0 ? frame_ptr(ctx, ctx->frame)[FRAME_SANDBOXED] : 0;
    fw[FRAME_CALLER_KIND] = caller ? int32_t(caller->kind) : 0;
    fw[FRAME_CALLER_OFFSET] = caller ? caller->offset : 0;
    fw[FRAME_LINK] = ctx->frame >= 0 ? start - ctx->frame : 0;
    fw[FRAME_TRY_KIND] = fw[FRAME_TRY_OFFSET] = fw[FRAME_TRY_KEEP] = 0;
    fw[FRAME_VIA_VALUE] = 0;
    fw[7] = fw[8] = fw[20] = 0;
    fw[FRAME_CALL_PARAM] = call_param;
    fw[FRAME_METHOD_CLASS] = method_class;
    fw[FRAME_LOCAL_COUNT] = locals;
    fw[FRAME_WANT_OUT] = nargout >= 0 ? nargout : outputs > 0 ? -1 : -2;
    fw[FRAME_IN_COUNT] = nargin;
    fw[FRAME_OUT_COUNT] = (block->flags & FB_VARARGOUT) ? outputs - 1 : nargout < 0 ? 1 : nargout;
    fw[FRAME_INNER_NAMES] = 0;
    fw[FRAME_RESUME] = resume ? 1 : 0;
    fw[FRAME_CUR_LINE] = -1;
    fw[FRAME_CUR_FUNCTION] = -1;
    fw[FRAME_NAMES_AT] = names_at_of(ctx, block);
    int32_t* frame_slots = fw + kFrameHeaderWords;
    std::fill(frame_slots, frame_slots + locals, -1);
    for (int k = 0; k < bound; ++k)
        frame_slots[slots[k]] = cells[k];
    ctx->data_top -= int32_t(units);
    ctx->desc_top = start + words;
    ctx->frame = start;
    return 0;
}

} // namespace

namespace {

// The input slots the nargin arguments of a scalar call bind to, -1 for
// an ignored input; false when two arguments would share a slot or the
// block is not valid_block (the general path reports it). The block has
// neither varargin nor named arguments, and at least nargin inputs.
bool scalar_call_slots(const FunctionBlockHeader* block, int nargin, int16_t* slots) {
    const int32_t locals = block->locals;
    if (locals < 0 || block->outputs < 0) return false;
    const int16_t* inputs = function_input_slots(block);
    for (int32_t j = 0; j < block->inputs; ++j)
        if (inputs[j] < -1 || inputs[j] >= locals) return false;
    for (int j = 0; j < nargin; ++j) {
        slots[j] = inputs[j];
        for (int k = 0; k < j && slots[j] >= 0; ++k)
            if (slots[k] == slots[j]) return false;
    }
    return true;
}

} // namespace

int enter_scalar_call(EngineContext* ctx, const FunctionBlockHeader* block, int32_t call_param,
                      int32_t method_class, int nargout, int nargin) {
    constexpr int16_t kNotPlain = FB_VARARGIN | FB_NAMEDARGIN | FB_VARARGOUT | FB_CONSTANT;
    if ((block->flags & kNotPlain) || nargin < 0 || nargin > block->inputs ||
        nargin > kPlainArgsMax || nargout < 0 || nargout > block->outputs)
        return kCallNotTaken;
    const int32_t locals = block->locals;
    const int32_t words = kFrameHeaderWords + locals;
    const int32_t start = ctx->desc_top - 3 * nargin;
    const int32_t caller = ctx->frame;
    const int32_t* cw = caller >= 0 ? ctx->desc_base + caller : nullptr;
    if (start < (cw ? caller + frame_words(ctx, caller) : 0) ||
        int64_t(ctx->desc_top) + words >= ctx->desc_cap)
        return kCallNotTaken;
    int16_t slots[kPlainArgsMax];
    if (!scalar_call_slots(block, nargin, slots)) return kCallNotTaken;
    // The names and the code follow each other in one area: one location
    // gives both.
    const CodeWord* first = function_first_code(block);
    CodeLocation code;
    if (!code_location_of(ctx, first, &code)) return kCallNotTaken;

    // Every block is taken before the stacks change.
    int32_t cells[kPlainArgsMax];
    for (int j = 0; j < nargin; ++j) {
        cells[j] = -1;
        if (slots[j] >= 0 && alloc_variable(ctx, 3, &cells[j]) != 0) {
            for (int k = 0; k < j; ++k)
                release_cell(ctx, cells[k]);
            return kCallNotTaken;
        }
    }
    const uint64_t* payload = ctx->data_base + ctx->data_top - nargin;
    for (int j = 0; j < nargin; ++j)
        if (cells[j] > 0) store_real_scalar(varblock_data(ctx, cells[j]), payload[j]);

    int32_t* fw = ctx->desc_base + start;
    int32_t sandboxed = cw ? cw[FRAME_SANDBOXED] : 0;
    if (block->flags & FB_TRUSTED) sandboxed = 0;
    if (block->flags & FB_SANDBOXED) sandboxed = 1;
    int32_t names_at = 0;
    if (!(block->flags & FB_NO_NAMES)) {
        const int32_t names = code.offset - 2 * kNameWords * locals;
        names_at = code.kind == 1 ? names / 2 : -names;
    }
    fw[FRAME_CALLER_KIND] = int32_t(ctx->location.kind);
    fw[FRAME_CALLER_OFFSET] = ctx->location.offset;
    fw[FRAME_LINK] = cw ? start - caller : 0;
    fw[FRAME_TRY_KIND] = fw[FRAME_TRY_OFFSET] = fw[FRAME_TRY_KEEP] = 0;
    fw[FRAME_VIA_VALUE] = fw[7] = fw[8] = 0;
    fw[FRAME_CALL_PARAM] = call_param;
    fw[FRAME_METHOD_CLASS] = method_class;
    fw[FRAME_LOCAL_COUNT] = locals;
    fw[FRAME_WANT_OUT] = nargout;
    fw[FRAME_IN_COUNT] = nargin;
    fw[FRAME_OUT_COUNT] = nargout;
    fw[FRAME_INNER_NAMES] = fw[FRAME_RESUME] = 0;
    fw[FRAME_SANDBOXED] = sandboxed;
    fw[FRAME_CUR_LINE] = fw[FRAME_CUR_FUNCTION] = -1;
    fw[20] = 0;
    fw[FRAME_NAMES_AT] = names_at;
    int32_t* frame_slots = fw + kFrameHeaderWords;
    for (int32_t i = 0; i < locals; ++i) // a few: a call of memset costs more
        frame_slots[i] = -1;
    for (int j = 0; j < nargin; ++j)
        if (slots[j] >= 0) frame_slots[slots[j]] = cells[j];
    ctx->data_top -= nargin;
    ctx->desc_top = start + words;
    ctx->frame = start;
    ctx->location = code;
    ctx->err_function = -1;
    return 0;
}

int32_t frame_words(const EngineContext* ctx, int32_t f) {
    const int32_t* w = ctx->desc_base + f;
    const int32_t n = slot_count(w);
    return kFrameHeaderWords + n + (w[FRAME_INNER_NAMES] > 0 ? 8 * n : 0);
}

namespace {

// Runaway recursion would grow the block to its limit (gigabytes, tens of
// seconds) before the stacks overflowed; past this depth a call short of
// room tells the host that growth cannot help, so the overflow stands at
// once. Counted only when room runs out, so calls that fit pay nothing.
constexpr int32_t kMaxCallDepth = 100000;

bool depth_reached(const EngineContext* ctx) {
    int32_t depth = 0;
    for (int32_t f = ctx->frame; f >= 0 && depth < kMaxCallDepth; ++depth) {
        const int32_t link = ctx->desc_base[f + FRAME_LINK];
        if (link <= 0) {
            ++depth;
            break;
        }
        f -= link;
    }
    return depth >= kMaxCallDepth;
}

int enter_frame(EngineContext* ctx, const CodeLocation* caller, const FunctionBlockHeader* block,
                int32_t call_param, int32_t method_class, int nargout, int nargin,
                FrameEntry entry) {
    const bool via_value = entry.via_value, variables = entry.variables;
    if (nargin < 0 || (variables && (via_value || nargin > 0))) return ST_ILLEGAL;
    const int values = nargin + (via_value || variables ? 1 : 0);
    if (int64_t(ctx->desc_top) - (ctx->frame >= 0 ? ctx->frame + frame_words(ctx, ctx->frame) : 0) <
        3 * int64_t(values))
        return ST_ILLEGAL;
    if (block && !via_value && !variables && plain_call(ctx, block, nargin))
        return plain_enter(ctx, caller, block, call_param, method_class, nargout, nargin,
                           entry.resume);

    const ValueRecord* bound = nullptr;
    if (via_value && !inline_function_parts(ctx, nargin, &block, &bound)) return ST_ILLEGAL;
    if (block && !valid_block(block)) return ST_ILLEGAL;

    // A constant definition runs without locals and gives one value.
    int32_t outputs = block ? block->outputs : 0;
    if (block && (block->flags & FB_CONSTANT)) {
        if (nargin > 0 || bound) return ST_TOO_MANY_INPUTS;
        if (via_value ? nargout != -1 && nargout != 1 : nargout > 1) return ST_TOO_MANY_OUTPUTS;
        if (nargout < 0) nargout = 1;
        block = nullptr;
        outputs = 1;
    }

    const int16_t flags = block ? block->flags : 0;
    const bool named = flags & FB_NAMEDARGIN;
    const bool varargin = flags & FB_VARARGIN;
    int32_t positional = bound ? 1 : 0;
    int32_t pairs = 0;
    int32_t fields = 0;
    if (block) {
        ArgWalk walk(ctx, nargin);
        Arg a;
        while (walk.next(&a))
            (a.key ? pairs : positional) += 1;
        if (!varargin &&
            (named ? positional > block->inputs - 1 : positional + pairs > block->inputs))
            return ST_TOO_MANY_INPUTS;
        if (!(flags & FB_VARARGOUT) && nargout > outputs) return ST_TOO_MANY_OUTPUTS;
    } else if (variables) {
        fields = struct_field_count(ctx);
        if (fields < 0) return ST_WRONG_TYPE;
    }

    const int32_t locals = block ? block->locals : fields;
    const int32_t words = kFrameHeaderWords + locals * (variables ? 9 : 1);
    if (int64_t(ctx->desc_top) + words >= ctx->desc_cap) return ST_STACK_OVERFLOW;

    // The frame starts where the arguments (and a function value) begin.
    const int32_t start = ctx->desc_top - 3 * values;
    const bool binds = block || variables;
    int32_t* fw = frame_ptr(ctx, binds ? ctx->desc_top : start);
    if (!binds) std::memmove(fw + words, fw, size_t(ctx->desc_top - start) * 4);

    fw[FRAME_CALLER_KIND] = caller ? int32_t(caller->kind) : 0;
    fw[FRAME_CALLER_OFFSET] = caller ? caller->offset : 0;
    fw[FRAME_LINK] = ctx->frame >= 0 ? start - ctx->frame : 0;
    fw[FRAME_TRY_KIND] = fw[FRAME_TRY_OFFSET] = fw[FRAME_TRY_KEEP] = 0;
    fw[FRAME_VIA_VALUE] = via_value ? 1 : 0;
    fw[7] = fw[8] = fw[20] = 0;
    fw[FRAME_CALL_PARAM] = call_param;
    fw[FRAME_METHOD_CLASS] = method_class;
    fw[FRAME_LOCAL_COUNT] = locals;
    fw[FRAME_WANT_OUT] = nargout >= 0 ? nargout : outputs > 0 ? -1 : -2;
    fw[FRAME_IN_COUNT] = block ? positional : nargin;
    fw[FRAME_OUT_COUNT] = (flags & FB_VARARGOUT) ? outputs - 1 : nargout < 0 ? 1 : nargout;
    fw[FRAME_INNER_NAMES] = variables ? locals : 0;
    fw[FRAME_RESUME] = entry.resume ? 1 : 0;
    fw[FRAME_SANDBOXED] =
        caller && ctx->frame >= 0 ? frame_ptr(ctx, ctx->frame)[FRAME_SANDBOXED] : 0;
    fw[FRAME_CUR_LINE] = -1;
    fw[FRAME_CUR_FUNCTION] = via_value ? -2 : -1;
    fw[FRAME_NAMES_AT] = names_at_of(ctx, block);
    for (int32_t i = 0; i < locals; ++i)
        fw[kFrameHeaderWords + i] = -1;

    if (binds) {
        int st;
        if (variables) {
            st = bind_fields(ctx, fw, fields);
        } else {
            const int32_t fixed = block->inputs - (varargin ? 1 : 0) - (named ? 1 : 0);
            const Binding b{ctx,   nargin, bound,   block, fw + kFrameHeaderWords,
                            fixed, named,  varargin};
            st = b.bind_all();
        }
        if (st) {
            for (int32_t i = 0; i < locals; ++i)
                release_cell(ctx, fw[kFrameHeaderWords + i]);
            return st;
        }
        // The arguments are bound: drop them and put the frame in their place,
        // under the function value.
        const int32_t args_from = ctx->desc_top - 3 * (variables ? 1 : nargin);
        ctx->data_top -= int32_t(value_units(ctx, args_from, ctx->desc_top));
        int32_t value[3];
        if (via_value) std::memcpy(value, frame_ptr(ctx, start), sizeof value);
        std::memmove(frame_ptr(ctx, start), fw, size_t(words) * 4);
        if (via_value) std::memcpy(frame_ptr(ctx, start + words), value, sizeof value);
        ctx->desc_top = start + words + (via_value ? 3 : 0);
    } else {
        ctx->desc_top += words;
    }
    ctx->frame = start;
    return 0;
}

} // namespace

int enter_function(EngineContext* ctx, const CodeLocation* caller, const FunctionBlockHeader* block,
                   int32_t call_param, int32_t method_class, int nargout, int nargin,
                   FrameEntry entry) {
    const int st =
        enter_frame(ctx, caller, block, call_param, method_class, nargout, nargin, entry);
    // At the depth limit growth cannot help, and the error is the stack's,
    // whichever area ran out there.
    if ((st == ST_STACK_OVERFLOW || st == ST_VARIABLE_OVERFLOW) && depth_reached(ctx)) {
        ctx->grow_bytes = -1;
        return ST_STACK_OVERFLOW;
    }
    return st;
}

namespace {

// The elements of the list or cell array stored at a cell; 36 for any other
// value.
int varargout_elements(EngineContext* ctx, int32_t cell, int32_t* count, uint64_t** first) {
    uint64_t* data = varblock_data(ctx, cell);
    // A record starts with the three words of a descriptor.
    const auto* d = reinterpret_cast<const ValueDescriptor*>(data);
    int64_t n;
    if (container_info(data + 2, nullptr, d, 'c', nullptr, nullptr, &n, first) != 0)
        return ST_BAD_VARARGOUT;
    *count = int32_t(n);
    return 0;
}

// A returned local as one word: the cell of its own block (released once
// copied), or minus the cell of the global variable it links to. 0 when the
// local is undefined. With take, a link is let go at once and its slot word
// cleared.
int returned_cell(EngineContext* ctx, int32_t i, bool take, int32_t* token) {
    *token = 0;
    if (i >= frame_ptr(ctx, ctx->frame)[FRAME_LOCAL_COUNT]) return 0;
    int32_t *slot, *home;
    if (int st = local_find(ctx, i, &slot, &home)) return st;
    if (*home == -1) return 0;
    *token = home == slot ? *slot : -*home;
    if (take && home != slot) {
        release_cell(ctx, *slot);
        *slot = -1;
    }
    return 0;
}

void release_token(EngineContext* ctx, int32_t token) {
    if (token > 0) release_cell(ctx, token);
}

// Pushes a copy of a variable's record; a full data stack is reported as
// the variable's overflow (4).
int push_returned(EngineContext* ctx, const void* record) {
    const int st = push_value_record(ctx, record);
    return st == ST_DATA_OVERFLOW ? ST_VAR_DATA_OVERFLOW : st;
}

int32_t record_units(const void* record) {
    return static_cast<const ValueRecord*>(record)->size;
}

// Room on the data stack for `units` of results once the frame's `dropped`
// units are gone, tested before a return changes anything: a host that
// grows the block then runs the return again (4 asks for it).
int room_for_results(EngineContext* ctx, int64_t dropped, int64_t units) {
    if (int64_t(ctx->data_top) - dropped + units <= ctx->data_cap) return 0;
    data_short_of(ctx, units - dropped);
    return ST_VAR_DATA_OVERFLOW;
}

} // namespace

namespace {

// The cell of the one result of a plain return: one output asked for and
// declared, held in the frame's own first slot as a block of its own (no
// global link); 0 otherwise.
int32_t plain_result(EngineContext* ctx, const int32_t* w) {
    if (w[FRAME_WANT_OUT] != 1 || w[FRAME_OUT_COUNT] < 1 || w[FRAME_LOCAL_COUNT] < 1 ||
        w[FRAME_INNER_NAMES] != 0)
        return 0;
    const int32_t cell = w[kFrameHeaderWords];
    if (cell < 1 || cell >= ctx->var_cells) return 0;
    return (reinterpret_cast<const ValueRecord*>(varblock_data(ctx, cell))->flags & VALUE_VARREF)
               ? 0
               : cell;
}

// return_from_function of a plain result: the frame goes, then the result
// is copied where it was.
int plain_return(EngineContext* ctx, int32_t* w, int32_t cell) {
    const int32_t f = ctx->frame;
    const bool resume = w[FRAME_RESUME] & 0xff;
    const int32_t link = w[FRAME_LINK];
    const int64_t dropped = value_units(ctx, f + frame_words(ctx, f), ctx->desc_top);
    if (int64_t(f) + 4 >= ctx->desc_cap) return ST_STACK_OVERFLOW;
    if (int st = room_for_results(ctx, dropped, record_units(varblock_data(ctx, cell)))) return st;
    ctx->data_top -= int32_t(dropped);
    w[kFrameHeaderWords] = -1;
    for (int32_t i = 1; i < w[FRAME_LOCAL_COUNT]; ++i) {
        keep_cell(ctx, w[kFrameHeaderWords + i]);
        w[kFrameHeaderWords + i] = -1;
    }
    ctx->desc_top = f;
    ctx->frame = link > 0 ? f - link : -1;
    const uint64_t* record = varblock_data(ctx, cell);
    int st = 0;
    if (is_real_scalar_value(reinterpret_cast<const ValueDescriptor*>(record)) &&
        ctx->data_top < ctx->data_cap) {
        int32_t* d = ctx->desc_base + f;
        d[0] = 0;
        d[1] = d[2] = 1;
        ctx->desc_top = f + 3;
        ctx->data_base[ctx->data_top++] = record[2];
    } else {
        st = push_returned(ctx, record);
    }
    keep_cell(ctx, cell);
    if (st) return st;
    return resume ? resume_builtin(ctx, resume, 1) : 0;
}

// return_from_function of any other result; kept out of line so that the
// plain return does not pay for its registers.
[[gnu::noinline]] int general_return(EngineContext* ctx, int32_t* w) {
    const int32_t f = ctx->frame;
    const int32_t want = w[FRAME_WANT_OUT];
    const int32_t outs = std::max(w[FRAME_OUT_COUNT], 0);
    const bool resume = w[FRAME_RESUME] & 0xff;

    // The varargout variable follows the outputs that are copied one by one.
    const bool has_vout = (want >= 0 && outs < want) || (want == -1 && outs == 0);
    int32_t vtoken = 0, vcount = 0;
    uint64_t* velem = nullptr;
    if (has_vout) {
        if (int st = returned_cell(ctx, outs, false, &vtoken)) return st;
        if (vtoken != 0)
            if (int st = varargout_elements(ctx, std::abs(vtoken), &vcount, &velem)) return st;
    }

    // Decide what is returned before anything changes.
    int32_t named = 0, from_vout = 0;
    bool marker = false;
    if (want == -2) {
        marker = !resume;
    } else if (want == -1) {
        if (outs >= 1) {
            int32_t token;
            if (int st = returned_cell(ctx, 0, false, &token)) return st;
            named = token != 0 ? 1 : 0;
        } else {
            from_vout = vcount >= 1 ? 1 : 0;
        }
        marker = named + from_vout == 0;
    } else {
        named = std::min(outs, want);
        for (int32_t i = 0; i < named; ++i) {
            int32_t token;
            if (int st = returned_cell(ctx, i, false, &token)) return st;
            if (token == 0) return err_format(ctx, ST_UNDEFINED_VARIABLE, i, 0, -1, nullptr);
        }
        from_vout = want - named;
        if (from_vout > vcount) return ST_FEW_VARARGOUT;
    }

    // Room for the results, before anything changes.
    const int32_t results = named + from_vout + (marker ? 1 : 0);
    const int64_t dropped = value_units(ctx, f + frame_words(ctx, f), ctx->desc_top);
    if (int64_t(f) + 3 * results + named >= ctx->desc_cap) return ST_STACK_OVERFLOW;
    int64_t units = 0;
    for (int32_t i = 0; i < named; ++i) {
        int32_t token;
        returned_cell(ctx, i, false, &token);
        units += record_units(varblock_data(ctx, token > 0 ? token : -token));
    }
    uint64_t* element = velem;
    for (int32_t j = 0; j < from_vout;
         ++j, element = j < from_vout ? record_next(element) : element)
        units += record_units(element);
    if (int st = room_for_results(ctx, dropped, units)) return st;

    // The returned locals become tokens in their own slot words.
    for (int32_t i = 0; i < named; ++i) {
        int32_t token;
        returned_cell(ctx, i, true, &token);
        w[kFrameHeaderWords + i] = token;
    }
    if (has_vout) {
        returned_cell(ctx, outs, true, &vtoken);
        if (vtoken > 0) w[kFrameHeaderWords + outs] = -1;
    }

    // Pop the frame; the tokens move above the place of the results, which
    // overwrite the frame.
    const int32_t link = w[FRAME_LINK];
    ctx->data_top -= int32_t(dropped);
    for (int32_t i = named; i < slot_count(w); ++i) {
        release_cell(ctx, w[kFrameHeaderWords + i]);
        w[kFrameHeaderWords + i] = -1;
    }
    ctx->desc_top = f;
    ctx->frame = link > 0 ? f - link : -1;
    int32_t* tokens = ctx->desc_base + int64_t(f) + 3 * results;
    std::memmove(tokens, w + kFrameHeaderWords, size_t(named) * 4);

    // Results from the last to the first, so that the first ends on top.
    int st = 0;
    for (int32_t j = from_vout - 1; j >= 0 && st == 0; --j) {
        uint64_t* r = velem;
        for (int32_t k = 0; k < j; ++k)
            r = record_next(r);
        st = push_returned(ctx, r);
    }
    for (int32_t i = named - 1; i >= 0; --i) {
        if (st == 0) {
            const int32_t cell = tokens[i] > 0 ? tokens[i] : -tokens[i];
            st = push_returned(ctx, varblock_data(ctx, cell));
        }
        release_token(ctx, tokens[i]);
    }
    release_token(ctx, vtoken);
    if (st == 0 && marker) st = push_null(ctx);
    if (st) return st;
    return resume_builtin(ctx, resume, results);
}

} // namespace

int return_from_function(EngineContext* ctx) {
    const CodeLocation running = ctx->location;
    const int32_t f = ctx->frame;
    int32_t* w = returning_frame(ctx);
    if (w == nullptr) return 0;
    const int32_t cell = plain_result(ctx, w);
    const int st = cell ? plain_return(ctx, w, cell) : general_return(ctx, w);
    // A return refused before its frame went leaves the function running
    // where it was: the instruction runs again there once the block grew,
    // and an error is the function's. The caller's area may be another one
    // (a handler's code on the data stack calling a compiled function).
    if (st != 0 && ctx->frame == f) ctx->location = running;
    return st;
}

int frame_exit(EngineContext* ctx) {
    const int32_t f = ctx->frame;
    int32_t* w = returning_frame(ctx);
    if (w == nullptr) return 0;
    const bool resume = w[FRAME_RESUME] & 0xff;
    const int32_t link = w[FRAME_LINK];
    const int32_t above = (ctx->desc_top - f - frame_words(ctx, f)) / 3;
    const int32_t want = w[FRAME_WANT_OUT];
    int32_t keep = want >= 0 ? want : want == -1 ? 1 : 0;
    keep = std::clamp(keep, 0, std::max(above - w[FRAME_VIA_VALUE], 0));
    stack_drop_below(ctx, keep, above - keep);
    release_slots(ctx, w);
    std::memmove(w, ctx->desc_base + ctx->desc_top - 3 * keep, size_t(3 * keep) * 4);
    ctx->desc_top = f + 3 * keep;
    ctx->frame = link > 0 ? f - link : -1;
    return resume_builtin(ctx, resume, keep);
}

namespace {

// Tells the builtin that posted the call of frame f (w) that the call
// failed: it is called with kUnwoundCall and sees the stacks as it left them
// (the values below the frame, data_top at `data_at`); they, the frame and
// the location are put back afterwards, and its status is not used.
void tell_unwound(EngineContext* ctx, const int32_t* w, int32_t f, int32_t data_at) {
    if (w[FRAME_CALLER_KIND] <= 0 || w[FRAME_CALLER_OFFSET] < 6) return;
    const CodeLocation location = ctx->location;
    const int32_t desc_top = ctx->desc_top, data_top = ctx->data_top, frame = ctx->frame;
    ctx->location = CodeLocation{uint32_t(w[FRAME_CALLER_KIND]), 0, w[FRAME_CALLER_OFFSET]};
    ctx->desc_top = f;
    ctx->data_top = data_at;
    ctx->frame = w[FRAME_LINK] > 0 ? f - w[FRAME_LINK] : -1;
    const CodeWord* call = code_pointer(ctx) - 3;
    if (call[0] >= kFirstBuiltinOpcode) call_builtin_by_number(ctx, call[0], kUnwoundCall, call[2]);
    ctx->location = location;
    ctx->desc_top = desc_top;
    ctx->data_top = data_top;
    ctx->frame = frame;
}

} // namespace

bool find_error_handler(EngineContext* ctx, bool security, CodeLocation* out) {
    int32_t f = ctx->frame;
    int32_t top = ctx->desc_top; // end of the values above frame f
    int64_t dropped = 0;         // payload units above the catch point
    while (f >= 0 && f < top) {
        int32_t* w = frame_ptr(ctx, f);
        const bool applies = w[FRAME_TRY_KIND] != 0 && !(security && w[FRAME_SANDBOXED]);
        const int32_t words = frame_words(ctx, f);
        if (applies || is_base_frame(w) || w[FRAME_CALLER_KIND] == 0) {
            if (!applies || out == nullptr) return applies;
            const int32_t keep = w[FRAME_VIA_VALUE] + std::max(w[FRAME_TRY_KEEP], 0);
            const int32_t cut = std::min(f + words + 3 * keep, top);
            dropped += value_units(ctx, cut, top);
            ctx->data_top -= int32_t(dropped);
            ctx->desc_top = cut;
            ctx->frame = f;
            ctx->location = CodeLocation{uint32_t(w[FRAME_TRY_KIND]), 0, w[FRAME_TRY_OFFSET]};
            *out = ctx->location;
            return true;
        }
        if (out) {
            if ((w[FRAME_RESUME] & 0xff) == kResumeGuarded) {
                const int64_t above = dropped + value_units(ctx, f + words, top);
                tell_unwound(ctx, w, f, ctx->data_top - int32_t(above));
            }
            release_slots(ctx, w);
            dropped += value_units(ctx, f + words, top);
        }
        top = f;
        if (w[FRAME_LINK] <= 0) return false;
        f -= w[FRAME_LINK];
    }
    return false;
}

int leave_frames(EngineContext* ctx, int32_t depth) {
    if (depth == 0) ctx->location.kind = 0;
    while (ctx->frame >= 0) {
        const int32_t* w = frame_ptr(ctx, ctx->frame);
        if (is_base_frame(w) || (depth > 0 && ctx->frame < depth)) break;
        const int32_t link = w[FRAME_LINK];
        pop_frame(ctx);
        if (link <= 0) break;
    }
    return 0;
}

int32_t frame_args_above(const EngineContext* ctx) {
    if (ctx->frame < 0) return 0;
    return (ctx->desc_top - ctx->frame - frame_words(ctx, ctx->frame)) / 3;
}

int stack_depth(EngineContext* ctx, int32_t* depth) {
    *depth = ctx->desc_top;
    return 0;
}

int code_location_get(EngineContext* ctx, CodeLocation* out) {
    *out = ctx->location;
    return 0;
}

int code_location_set(EngineContext* ctx, const CodeLocation* location) {
    ctx->location = CodeLocation{location->kind, 0, location->offset};
    return 0;
}

int push_frame_argcount(EngineContext* ctx, int which) {
    int32_t n = 0;
    if (ctx->frame >= 0)
        n = frame_ptr(ctx, ctx->frame)[which == 0 ? FRAME_IN_COUNT : FRAME_WANT_OUT];
    return push_real(ctx, n < 0 ? 0 : n);
}
