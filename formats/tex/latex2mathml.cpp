// latex2mathml(tex, p1, ..., displaymath=b): the converter works in the free
// data stack; parameters #1 to #9 take the string arguments after the
// formula as MathML fragments. Nothing is pushed or removed until the text
// is ready, so a growth code lets the call run again as it was.
#include "formats/tex/latex2mathml.h"

#include <algorithm>
#include <cstring>

#include "engine/builtin.h"
#include "formats/tex/tex.h"

namespace {

constexpr int kMaxInputs = 65;

struct ParamRecord {
    EngineContext* ctx;
    int32_t inputs;   // the formula and the strings after it
    int32_t status;   // an engine code the callback met, else 0
    const int* where; // stack positions of the inputs, the formula first
};

int latex_param_callback(int32_t kind, int32_t event, int32_t child_count, int32_t child_index,
                         const int32_t* cps, int32_t n, int32_t font, bool same_colour,
                         uint32_t colour, int32_t* out, int32_t room, int32_t* written,
                         void* emit_data) {
    if (kind != 18)
        return tex_emit_mathml(kind, event, child_count, child_index, cps, n, font, same_colour,
                               colour, out, room, written, nullptr);
    if (event != TEX_EVENT_OPEN) return TEX_OK;
    auto* p = static_cast<ParamRecord*>(emit_data);
    const int32_t k = n == 1 ? cps[0] - '0' : -1;
    if (k < 1 || k > p->inputs - 1) {
        static const char kMessage[] = "TeX parameter out of range";
        p->status = err_raise_id(p->ctx, "tex:param", -1, kMessage, -1);
        return TEX_ILLEGAL_PARAMETER;
    }
    uint16_t* text = nullptr;
    int32_t length = 0;
    if (int st = arg_get_string16(p->ctx, p->where[k], &text, &length)) {
        p->status = st;
        return TEX_CONVERSION;
    }
    if (length > room) {
        // Room for the fragment, its UTF-8 form and the result string.
        p->status = data_short_of(p->ctx, int64_t(length) + 64);
        return TEX_STACK_OVERFLOW;
    }
    for (int32_t i = 0; i < length; ++i)
        out[i] = text[i];
    *written = length;
    return TEX_OK;
}

int raise(EngineContext* ctx, const char* identifier, const char* message) {
    return err_raise_id(ctx, identifier, -1, message, -1);
}

} // namespace

int builtin_latex2mathml(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    bool display = true;
    int named = -1; // the value's position of displaymath=
    if (const int32_t name = sym_find(ctx, "displaymath", -1); name != 0)
        named = find_named_arg(ctx, nargin, name);
    if (named >= 0)
        if (int st = arg_get_bool(ctx, named, &display)) return st;
    int where[kMaxInputs];
    int inputs = 0;
    for (int p = nargin - 1; p >= 0; --p) {
        if (named >= 0 && (p == named || p == named + 1)) continue;
        if (value_is_named_marker(ctx, p)) return ST_UNKNOWN_NAMED_ARG;
        if (inputs == kMaxInputs) return ST_WRONG_ARG_TYPE;
        where[inputs++] = p;
    }
    if (inputs == 0) return ST_WRONG_ARG_TYPE;
    for (int k = 0; k < inputs; ++k)
        if (!value_is_char(ctx, where[k])) return ST_WRONG_TYPE;
    uint16_t* tex = nullptr;
    int32_t tex_length = 0;
    if (int st = arg_get_string16(ctx, where[0], &tex, &tex_length)) return st;

    int64_t bytes = 0;
    void* start = nullptr;
    data_free_space(ctx, &bytes, &start);
    const int64_t units = std::min<int64_t>(bytes / 4, kTexMaxUnits);
    ParamRecord record{ctx, inputs, 0, where};
    TexConverter conv{};
    const int st = tex_to_mathml(&conv, static_cast<int32_t*>(start), tex, tex_length,
                                 utf16_next_codepoint, latex_param_callback, &record,
                                 display ? kTexDisplayFlags : kTexInlineFlags, int32_t(units));
    if (record.status != 0) return record.status;
    // A work area that filled up asks for twice its room, until the
    // converter's counts would not keep it.
    const bool can_grow = units < kTexMaxUnits;
    if ((st == TEX_STACK_OVERFLOW || st == TEX_WRITE_OVERFLOW) && can_grow)
        return data_short_of(ctx, bytes / 4);
    if (st != 0) return raise(ctx, "tex:convert", tex_error_text(st));
    const char* text = nullptr;
    int32_t length = 0;
    if (int out = tex_output_utf8(&conv, &text, &length)) {
        if (out == TEX_STACK_OVERFLOW && can_grow) return data_short_of(ctx, bytes / 4);
        return raise(ctx, "tex:output", tex_error_text(out));
    }
    // The string is pushed where the work area begins: the text first moves
    // to the far end, clear of the string and its header.
    const int64_t string_bytes = 64 + 2 * int64_t(length);
    if (string_bytes + length + 1 > bytes)
        return data_short_of(ctx, (string_bytes + length + 1) / 8 + 1);
    char* moved = static_cast<char*>(start) + bytes - (length + 1);
    std::memmove(moved, text, size_t(length) + 1);
    if (int push = push_string_utf8(ctx, length, moved)) return push;
    return stack_drop_below(ctx, 1, nargin);
}
