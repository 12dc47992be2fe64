// The core function subsasgn(a, s, v): the assignment a(subs) = v, a{subs}
// = v or a.name = v described by a subs struct, made on a copy of a that
// becomes the result. Parentheses and braces run the same indexed
// assignment as compiled code, on a temporary variable in a code fragment
// of their own; a field is set by setfield.
//
// Everything is checked and the room for the fragment's frame is made sure
// of before the stack is rearranged, so a failure leaves a, s and v in place
// (an object's subsasgn method may then take over).
#include <string_view>

#include "engine/code/opcodes.h"
#include "engine/core/builtins.h"
#include "engine/core/calls.h"
#include "engine/core/containers.h"
#include "engine/core/fields.h"
#include "engine/core/frame.h"
#include "engine/core/frames.h"
#include "engine/core/indexing/assign.h"
#include "engine/core/indexing/varref.h"
#include "engine/core/upcalls.h"
#include "engine/parts_face.h"

namespace {

enum class Kind { Paren, Brace, Field };

constexpr int kFragmentWords = 13;

// Whether an array is the text ":" (a colon); 27 for any other text.
int colon_text(const ArrayView& v, bool* colon) {
    *colon = false;
    if (v.kind != BLOCK_CHAR_ARRAY) return 0;
    if (v.count != 1 || array_elem_real(v, 0) != ':') return ST_BAD_INDEX_TYPE;
    *colon = true;
    return 0;
}

// The text of a character array record when it has fewer than cap
// characters, else "".
std::string_view short_text(ValueRecord* r, char* buf, int cap) {
    ArrayView v;
    if (!record_array_view(r, &v) || v.kind != BLOCK_CHAR_ARRAY || v.count >= cap) return {};
    for (int64_t i = 0; i < v.count; ++i) {
        const double c = array_elem_real(v, i);
        buf[i] = c > 0 && c < 128 ? char(c) : '\x7f';
    }
    return std::string_view(buf, size_t(v.count));
}

// A record of s's first element named `field`, or null.
ValueRecord* subs_field(EngineContext* ctx, int position, int32_t field) {
    ContainerShape s;
    if (container_shape(value_desc(ctx, position), value_payload(ctx, position), &s) || s.count < 1)
        return nullptr;
    uint64_t* r = s.first;
    for (int64_t j = 0; j < s.per; ++j, r = record_next(r))
        if (as_record(r)->name == field) return as_record(r);
    return nullptr;
}

// Pushes copies of the subscripts: the elements of subs when it is a list
// or cell, else subs itself, or (subs null) the value s at position 1. The
// colons (":" texts) are left out and go into the mask. 27 for other texts,
// 34 for more than 16 subscripts.
int push_subscripts(EngineContext* ctx, ValueRecord* subs, int* n, int* pushed, uint32_t* mask) {
    *pushed = 0;
    *mask = 0;
    *n = 1;
    ArrayView v;
    bool colon = false;
    if (subs == nullptr) {
        if (array_view(ctx, 1, &v))
            if (int st = colon_text(v, &colon)) return st;
        if (colon) {
            *mask = 1;
            return 0;
        }
        *pushed = 1;
        return stack_dup(ctx, 1, 1);
    }
    const bool many = record_is_container(subs) && kind_is_list_or_cell(subs->kind);
    ContainerShape s{};
    if (many) {
        if (int st = record_container_shape(subs, &s)) return st;
        if (s.count > kMaxSubscripts) return ST_BAD_DIMENSION;
        *n = int(s.count);
    }
    uint64_t* at = many ? s.first : reinterpret_cast<uint64_t*>(subs);
    for (int j = 0; j < *n; ++j, at = record_next(at)) {
        ValueRecord* r = as_record(at);
        if (record_array_view(r, &v))
            if (int st = colon_text(v, &colon)) return st;
        if (colon) {
            *mask |= 1u << j;
            continue;
        }
        if (int st = push_value_record(ctx, r)) return st;
        ++*pushed;
    }
    return 0;
}

// Room for a fragment's frame and its code of `words` code words.
int fragment_room(EngineContext* ctx, int words) {
    const int64_t code_units = (words + 1 + 3) / 4;
    if (int64_t(ctx->desc_top) + kFrameHeaderWords + 1 + 3 >= ctx->desc_cap)
        return ST_STACK_OVERFLOW;
    if (int64_t(ctx->data_top) + code_units >= ctx->data_cap) return ST_DATA_OVERFLOW;
    return 0;
}

int assign_by_fragment(EngineContext* ctx, Kind kind, ValueRecord* subs) {
    const int32_t desc = ctx->desc_top, data = ctx->data_top;
    int n, c;
    uint32_t mask;
    int st = push_subscripts(ctx, subs, &n, &c, &mask);
    // The fragment's frame and its code must fit once s is gone (enter
    // refuses with the same codes, but only after the values are moved).
    if (st == 0) st = fragment_room(ctx, kFragmentWords);
    if (st) {
        ctx->desc_top = desc;
        ctx->data_top = data;
        return st;
    }
    // a, s, v, subscripts become v, subscripts, a.
    stack_roll(ctx, c + 3, 1);
    stack_drop_below(ctx, c + 2, 1);
    const CodeWord paren[] = {OP_SETVAR,        0,
                              OP_PUSHVARREFSET, 0,
                              OP_ROLLN,         CodeWord(c + 1),
                              CodeWord(c),      OP_SETVARINDFROMREF,
                              CodeWord(n),      CodeWord(mask),
                              OP_GETVAR,        0};
    const CodeWord brace[] = {OP_SETVAR,
                              0,
                              OP_PUSHVARREFSET,
                              0,
                              OP_ROLLN,
                              CodeWord(c + 1),
                              CodeWord(c),
                              OP_EXTRACTLISTEL,
                              CodeWord(n),
                              CodeWord(mask),
                              OP_SETVARFROMREF,
                              OP_GETVAR,
                              0};
    static_assert(sizeof brace / sizeof brace[0] == kFragmentWords);
    const bool p = kind == Kind::Paren;
    const int32_t call_param = running_library(ctx);
    return enter_code_fragment(1, 1, ctx, p ? paren : brace, p ? 12 : kFragmentWords, c + 2,
                               call_param);
}

// setfield on copies of a, the name (s itself, or its subs record) and v,
// so that a failure can leave a, s and v as they were.
int set_field_of_copy(EngineContext* ctx, ValueRecord* subs) {
    const int32_t desc = ctx->desc_top, data = ctx->data_top;
    int st = stack_dup(ctx, 2, 1);
    if (st == 0) st = subs ? push_value_record(ctx, subs) : stack_dup(ctx, 2, 1);
    if (st == 0) st = stack_dup(ctx, 2, 1);
    if (st == 0) st = run_data_opcode(ctx, OP_SETFIELD, nullptr);
    if (st) {
        ctx->desc_top = desc;
        ctx->data_top = data;
        return st;
    }
    return stack_drop_below(ctx, 1, 3);
}

} // namespace

int core_subsasgn(EngineContext* ctx) {
    // a, s and v lie at positions 2, 1 and 0.
    Kind kind;
    ArrayView view;
    const ValueDescriptor* a = value_desc(ctx, 2);
    if (array_view(ctx, 2, &view))
        kind = Kind::Paren;
    else if (desc_class(a) == VALUE_CONTAINER && kind_is_list_or_cell(a->kind))
        kind = Kind::Brace;
    else if (desc_class(a) == VALUE_CONTAINER && a->kind == CONTAINER_STRUCT)
        kind = Kind::Field;
    else
        return ST_WRONG_ARG_TYPE;

    const ValueDescriptor* s = value_desc(ctx, 1);
    ValueRecord* subs = nullptr; // null: s is the subscript or the field name itself
    if (desc_class(s) == VALUE_CONTAINER && kind_is_struct(s->kind)) {
        char buf[3];
        ValueRecord* type = subs_field(ctx, 1, ctx->sym_type);
        subs = subs_field(ctx, 1, ctx->sym_subs);
        const std::string_view t = type ? short_text(type, buf, 3) : std::string_view();
        if (t == "()")
            kind = Kind::Paren;
        else if (t == "{}")
            kind = Kind::Brace;
        else if (t == ".")
            kind = Kind::Field;
        else
            return ST_UNKNOWN_OPTION;
        if (subs == nullptr) return ST_UNDEFINED_FIELD;
    }
    if (kind == Kind::Field) return set_field_of_copy(ctx, subs);
    return assign_by_fragment(ctx, kind, subs);
}

int enter_parts_assignment(EngineContext* ctx, int parts, int32_t join, int below, int nargout) {
    constexpr int kMaxParts = 4;
    constexpr int kWordsPerPart = 13;
    if (parts < 1 || parts > kMaxParts || below < 0 || join < 0 || join >= kMaxBuiltinRecords)
        return ST_ILLEGAL;
    const int args = 2 * parts + 1;
    if (int64_t(ctx->desc_top) < 3 * int64_t(args + below)) return ST_ILLEGAL;
    CodeWord code[kMaxParts * kWordsPerPart + 4];
    int k = 0;
    for (int c = 1; c <= parts; ++c) {
        // r_1 .. r_c-1, a_c, v_c, ..., a_parts, v_parts, s: a_c and v_c come
        // up, a copy of s goes between them, and the result goes down under
        // the pairs still to assign.
        const int rest = 2 * (parts - c);
        const CodeWord step[kWordsPerPart] = {OP_ROLLN,
                                              CodeWord(rest + 3),
                                              2,
                                              OP_PICKN,
                                              3,
                                              1,
                                              OP_ROLLN,
                                              2,
                                              1,
                                              OP_SUBSASGN,
                                              OP_ROLLN,
                                              CodeWord(rest + 2),
                                              CodeWord(rest + 1)};
        for (CodeWord w : step)
            code[k++] = w;
    }
    code[k++] = OP_POP;
    code[k++] = CodeWord(kFirstBuiltinOpcode + join);
    code[k++] = CodeWord(parts);
    code[k++] = 1;
    if (int st = fragment_room(ctx, k)) return st;
    stack_drop_below(ctx, args, below);
    return enter_code_fragment(0, nargout == 0 ? 0 : 1, ctx, code, k, args, running_library(ctx));
}
