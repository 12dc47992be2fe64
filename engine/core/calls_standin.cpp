// Calls by name and function values until name resolution exists (see
// calls_standin.h). Code that runs in a frame of its own without a compiled
// block (a builtin's call stub, a code fragment) is copied to the data stack
// as a plain row under the arguments and run from there (location kind 3).
#include <algorithm>
#include <cstring>

#include "engine/compiler/funtab.h"
#include "engine/compiler/opcodes.h"
#include "engine/core/builtins.h"
#include "engine/core/calls_standin.h"
#include "engine/core/errors.h"
#include "engine/core/frame_walk.h"
#include "engine/core/interp.h"
#include "engine/core/names.h"

namespace {

// Below 64 a record's input or output count is a real limit. get_function_signature reads 64 as
// varargin and 65 as varargin with named arguments.
constexpr int kAnyCount = 64; // a maximum count of 64 or more: no limit

// Enters a frame without a block whose code is `count` words, followed by
// retexpr, copied to the data stack under the nargin arguments.
int enter_copied_code(EngineContext* ctx, const CodeWord* code, int32_t count, int32_t extra_slots,
                      int32_t library, int nargin, int nargout, bool save_location) {
    // Negative counts are refused before either stack is touched, so the caller's location stays
    // as it was.
    if (count < 0 || extra_slots < 0) return ST_ILLEGAL;
    // The row holds count code words plus the added retexpr, four 16-bit words to an 8-byte unit,
    // rounded up. A three-word stub with retexpr fills 1 unit; a four-word one fills 2.
    const int64_t units = (int64_t(count) + 1 + 3) / 4;
    // Both capacities are checked before enter_function, so an overflow builds no frame. The
    // descriptor check covers the frame header, the extra locals and the row's own three-word
    // descriptor.
    if (int64_t(ctx->desc_top) + kFrameHeaderWords + extra_slots + 3 >= ctx->desc_cap)
        return ST_STACK_OVERFLOW;
    if (int64_t(ctx->data_top) + units >= ctx->data_cap) return ST_DATA_OVERFLOW;
    // A null caller means the new frame does not return to the current location.
    const CodeLocation* caller = save_location ? &ctx->location : nullptr;
    if (int st =
            enter_function(ctx, caller, nullptr, library, 0, nargout, nargin, false, false, false))
        return st;
    // The argument descriptors, three words each, follow the frame header. They move up by
    // extra_slots words, and the freed words become locals marked -1. For example, with 2 locals
    // and 1 argument, words 0..2 move to 2..4 and words 0 and 1 become -1.
    if (extra_slots > 0) {
        int32_t* slots = ctx->desc_base + ctx->frame + kFrameHeaderWords;
        std::memmove(slots + extra_slots, slots, size_t(3 * nargin) * 4);
        std::fill(slots, slots + extra_slots, -1);
        ctx->desc_base[ctx->frame + FRAME_LOCAL_COUNT] = extra_slots;
        ctx->desc_top += extra_slots;
    }
    double* row;
    // The row is pushed only after the frame is entered, so it first lies above the arguments. Its
    // payload is then read as code words.
    push_matrix(ctx, 1, int32_t(units), &row, nullptr);
    auto* words = reinterpret_cast<CodeWord*>(row);
    // Zeroing the whole row first leaves the padding after retexpr as zero words.
    std::memset(words, 0, size_t(units) * 8);
    std::memmove(words, code, size_t(count) * 2);
    words[count] = OP_RETEXPR;
    // Moving the row under the nargin arguments puts it at stack position nargin, which
    // value_payload reads next. The location then addresses the copied code on the data stack, not
    // a compiled block.
    stack_move_top_under(ctx, nargin + 1);
    code_location_of(ctx, reinterpret_cast<const CodeWord*>(value_payload(ctx, nargin)),
                     &ctx->location);
    // Code without a function of its own gets cleared error fields. err_function -1 lies outside
    // the table indexes, which start at 1 in find_compiled_function.
    ctx->err_line = 0;
    ctx->err_function = -1;
    ctx->err_as_caller = 0;
    return 0;
}

// Enters the block of table entry index, which must already be compiled; nothing is compiled here.
// The frame's library is the entry's second word under kFunctionLibraryMask, and the location is
// set to the block's first code.
int call_user_function(EngineContext* ctx, int32_t index, int nargin, int nargout,
                       bool save_location) {
    const FunctionBlockHeader* block = compiled_function_block(ctx, index);
    if (block == nullptr) return ST_UNDEFINED_FUNCTION;
    const CodeLocation* caller = save_location ? &ctx->location : nullptr;
    const int32_t library = int32_t(uint32_t(function_entry(ctx, index)[1]) & kFunctionLibraryMask);
    if (int st =
            enter_function(ctx, caller, block, library, 0, nargout, nargin, false, false, false))
        return st;
    int32_t* w = ctx->desc_base + ctx->frame;
    // FB_SANDBOXED is tested after FB_TRUSTED, so a block with both flags runs with
    // FRAME_SANDBOXED 1. With neither flag, the frame keeps what enter_function wrote.
    if (block->flags & FB_TRUSTED) w[FRAME_SANDBOXED] = 0;
    if (block->flags & FB_SANDBOXED) w[FRAME_SANDBOXED] = 1;
    code_location_of(ctx, function_first_code(block), &ctx->location);
    ctx->err_function = -1;
    return 0;
}

// The call stub of a builtin record: {360 + k, nargin, outputs}, pushvoid
// for a statement that gives no value, retexpr. Surplus outputs that the
// record must give lie under the ones asked for, and the frame's return
// keeps only those.
int call_builtin_record(EngineContext* ctx, const char* name, int32_t library, int nargin,
                        int nargout, bool save_location) {
    // st stays ST_UNDEFINED_FUNCTION when no usable record has the name. It becomes
    // ST_WRONG_NARGIN when a record had the name but not the argument count; a later record that
    // fits still wins.
    int st = ST_UNDEFINED_FUNCTION;
    int32_t k = -1;
    const BuiltinRecord* rec = nullptr;
    for (const BuiltinRecord* r = nullptr; (r = find_library_record(ctx, name, r, 0, &k));) {
        // Special records, class methods (cls > 0) and records without a handler are passed over;
        // a stub cannot reach them.
        if (builtin_record_is_special(r) || r->cls > 0 || r->handler == nullptr) continue;
        if (nargin < r->min_in || (r->max_in < kAnyCount && nargin > r->max_in)) {
            st = ST_WRONG_NARGIN;
            continue;
        }
        rec = r;
        break;
    }
    if (rec == nullptr) return st;
    // A statement (nargout -1) asks for one output only when the record must give one. For
    // example, min_out 2 with nargout -1 gives outputs 1.
    const int outputs = nargout >= 0 ? nargout : rec->min_out > 0 ? 1 : 0;
    if (rec->max_out < kAnyCount && outputs > rec->max_out) return ST_TOO_MANY_OUTPUTS;
    CodeWord stub[4];
    int n = 0;
    stub[n++] = CodeWord(kFirstBuiltinOpcode + k);
    stub[n++] = CodeWord(nargin);
    // The stub asks the record for at least min_out values. With nargout 1 and min_out 2 it asks
    // for 2, and the frame, told outputs 1, returns only one.
    stub[n++] = CodeWord(std::max<int>(outputs, rec->min_out));
    // A statement whose record gives nothing gets pushvoid, so the frame still has the single
    // value it is told to return (nargout 1 below).
    if (nargout < 0 && outputs == 0) stub[n++] = OP_PUSHVOID;
    return enter_copied_code(ctx, stub, n, 0, library, nargin, nargout < 0 ? 1 : outputs,
                             save_location);
}

} // namespace

// An entry gives a block only when word 0 is negative and word 2 positive. Word 2 is a 1-based
// offset from code_origin, so 1 is the origin itself.
const FunctionBlockHeader* compiled_function_block(EngineContext* ctx, int32_t index) {
    const int32_t* e = function_entry(ctx, index);
    if (e == nullptr || e[0] >= 0 || e[2] <= 0) return nullptr;
    return reinterpret_cast<const FunctionBlockHeader*>(code_origin(ctx) + e[2] - 1);
}

int find_compiled_function(EngineContext* ctx, const char* name, const FunctionBlockHeader** block,
                           int32_t* index) {
    // A symbol of 0 means no symbol has the name, so no table entry can carry it.
    const int32_t sym = sym_find(ctx, name, -1);
    if (sym == 0) return ST_UNDEFINED_FUNCTION;
    // The table is walked from index 1 until function_entry gives null. Only the first entry whose
    // word 0 equals the symbol is tried.
    for (int32_t i = 1; const int32_t* e = function_entry(ctx, i); ++i) {
        if (e[0] != sym) continue;
        *index = i;
        // An entry without code (word 2 ≤ 0) is compiled first. A compiler failure returns its own
        // status, and call_by_name passes it on without trying builtins.
        if (e[2] <= 0)
            if (int st = compile_function(ctx, i, nullptr, 0, true, 1)) return st;
        *block = compiled_function_block(ctx, i);
        return *block ? 0 : ST_UNDEFINED_FUNCTION;
    }
    return ST_UNDEFINED_FUNCTION;
}

int call_by_name(EngineContext* ctx, const char* name, int32_t library, int nargin, int nargout,
                 bool user_only, bool builtins_only, bool save_location) {
    // With builtins_only the user lookup is skipped. st then stays ST_UNDEFINED_FUNCTION, which
    // sends the call to the builtin records.
    int st = ST_UNDEFINED_FUNCTION;
    const FunctionBlockHeader* block;
    int32_t index;
    if (!builtins_only) st = find_compiled_function(ctx, name, &block, &index);
    // The block is read after the compilation, which may have moved the code.
    if (st == 0)
        st = call_user_function(ctx, index, nargin, nargout, save_location);
    else if (st == ST_UNDEFINED_FUNCTION)
        st = user_only ? ST_UNDEFINED_NAME
                       : call_builtin_record(ctx, name, library, nargin, nargout, save_location);
    // This covers failures from both branches, a compiler status included.
    if (st) ctx->location.kind = 0;
    return st;
}

int function_ref_target(EngineContext* ctx, int position, char* name, int32_t* library) {
    // {i16 length; i16 calling library; the name; 0}
    const auto* p = reinterpret_cast<const uint8_t*>(value_payload(ctx, position));
    int16_t len, from;
    std::memcpy(&len, p, 2);
    std::memcpy(&from, p + 2, 2);
    // The 4 header bytes plus the name must fit in size 8-byte units, so a 2-unit payload allows
    // names of up to 12 bytes. A length under 1 is no name.
    if (len < 1 || 4 + int64_t(len) > 8 * int64_t(value_descriptor(ctx, position)->size))
        return ST_NULL_NAME;
    // name32_store gets the stored length; the terminator at kName32 is written whatever it
    // stored.
    name32_store(name, reinterpret_cast<const char*>(p + 4), len);
    name[kName32] = 0;
    *library = from;
    return 0;
}

int get_function_signature(EngineContext* ctx, const char* name, const char* cls, int32_t library,
                           bool use_list, int* inputs, int* outputs, bool* varargin,
                           bool* namedargin, bool* varargout) {
    const int len = int(std::strlen(name));
    // With cls the lookup goes through find_function with the class name, without it through
    // find_function_qualified. A negative index falls through to builtin records and core
    // functions.
    const int32_t index =
        cls ? find_function(cls, name, len, ctx, int(std::strlen(cls)), library, use_list, nullptr)
            : find_function_qualified(len, name, ctx, library);
    if (index >= 0) {
        // The block is fetched again after compile_function, because compiling may move the code.
        if (compiled_function_block(ctx, index) == nullptr)
            if (int st = compile_function(ctx, index, nullptr, 0, true, 1)) return st;
        const FunctionBlockHeader* h = compiled_function_block(ctx, index);
        if (h == nullptr) return ST_UNDEFINED_FUNCTION;
        *inputs = h->inputs;
        *outputs = h->outputs;
        *varargin = (h->flags & FB_VARARGIN) != 0;
        *namedargin = (h->flags & FB_NAMEDARGIN) != 0;
        *varargout = (h->flags & FB_VARARGOUT) != 0;
        return 0;
    }
    constexpr int kUnlimited = 32767;
    int32_t k;
    // Only the first record of the name counts, whatever its class or counts. Its counts are
    // returned as stored: max_in 64 marks varargin, 65 varargin with named arguments, and any
    // max_out from 64 up marks varargout.
    if (const BuiltinRecord* r = find_library_record(ctx, name, nullptr, 0, &k)) {
        *inputs = r->max_in;
        *outputs = r->max_out;
        *varargin = r->max_in == kAnyCount || r->max_in == kAnyCount + 1;
        *namedargin = r->max_in == kAnyCount + 1;
        *varargout = r->max_out >= kAnyCount;
        return 0;
    }
    const int core = core_function_find(name, len);
    if (core < 0) return err_format(ctx, ST_UNDEFINED_NAME, -1, 0, -1, name);
    const CoreFunctionRecord& c = kCoreFunctions[core];
    // countspec_max is negative for a count without a limit. That becomes 32767 with the matching
    // vararg flag set. Named arguments are marked only by the input spec kCountNamed.
    const int in_max = countspec_max(c.in), out_max = countspec_max(c.out);
    *inputs = in_max < 0 ? kUnlimited : in_max;
    *outputs = out_max < 0 ? kUnlimited : out_max;
    *varargin = in_max < 0;
    *namedargin = c.in == kCountNamed;
    *varargout = out_max < 0;
    return 0;
}

int enter_code_fragment(int extra_slots, int nargout, EngineContext* ctx, const CodeWord* code,
                        int32_t count, int nargin, int32_t library) {
    return enter_copied_code(ctx, code, count, extra_slots, library, nargin, nargout, true);
}

int feval_value(int count, EngineContext* ctx, bool name_only, int32_t library, int nargout,
                bool save_location) {
    // count includes the function value, so count 1 is a call without arguments.
    if (count < 1) return ST_TOO_FEW_INPUTS;
    const int position = count - 1;
    const ValueDescriptor* d = value_descriptor(ctx, position);
    // Only typed values can be inline functions or references; any other value is read as a
    // function name text.
    const bool typed = (d->flags & kClassBits) == VALUE_TYPED;
    char name[kName32 + 1];
    int32_t context = library;
    // An inline function is entered directly with count - 1 arguments. Its code is read from the
    // value's payload 2 bytes in, past the 16-bit code count that arg_get_inline_function also
    // reads first.
    if (!name_only && typed && d->kind == BLOCK_INLINE_FUNCTION) {
        const CodeLocation* caller = save_location ? &ctx->location : nullptr;
        if (int st = enter_function(ctx, caller, nullptr, library, 0, nargout, count - 1, true,
                                    false, false))
            return st;
        // The function value now lies just above the new frame.
        const auto* block = reinterpret_cast<const FunctionBlockHeader*>(
            reinterpret_cast<const uint8_t*>(value_payload(ctx, 0)) + 2);
        code_location_of(ctx, function_first_code(block), &ctx->location);
        return 0;
    }
    // A function reference supplies both the name and the library to call with, in place of
    // library.
    if (!name_only && typed && d->kind == BLOCK_FUNCTION_REF) {
        if (int st = function_ref_target(ctx, position, name, &context)) return st;
    } else {
        // The text is narrowed in place: the value goes in any case.
        char* text;
        int32_t len;
        if (arg_get_string8(ctx, position, &text, &len) != 0) return ST_WRONG_ARG_TYPE;
        // An empty text names nothing; ST_NULL_NAME is returned before any stack change.
        if (len == 0) return ST_NULL_NAME;
        name32_store(name, text, len);
    }
    name[kName32] = 0;
    // The function value under the count - 1 arguments is dropped, so the call sees only its
    // arguments.
    stack_drop_below(ctx, count - 1, 1);
    // name_only also goes in as builtins_only, so a call by name text alone does not look for user
    // functions.
    return call_by_name(ctx, name, context, count - 1, nargout, false, name_only, save_location);
}
