// text, math and fontset. The text worker reads every input, converts a
// TeX formula and reads the coordinates before it writes anything, then
// asks once for the room of the font record, the text record and the font
// end: a failure never leaves a font record without its end, and nothing
// lands past the list's capacity.
#include "graphics/commands/plots/text_plots.h"

#include <algorithm>
#include <cstring>

#include "formats/mathml/layout/mathml_layout.h"
#include "formats/tex/tex.h"
#include "graphics/commands/settings/figure_style.h"
#include "graphics/commands/settings/subplot_settings.h"
#include "graphics/model/scales.h"

namespace {

constexpr int kMaxTextInputs = 5;
constexpr int64_t kMathCheckMaxBytes = int64_t(1) << 26;
// FontSpec style bit: the font has no colour of its own.
constexpr uint8_t kFontNoColour = 0x40;

// Doubles holding L text bytes, 8 to a double.
int64_t text_doubles(int64_t length) {
    return (length + 7) / 8;
}

// Copies the bytes into the doubles from `out`, the last one's spare bytes
// zero, so that a list depends only on what was drawn.
void put_bytes(double* out, const void* bytes, int64_t length) {
    if (length <= 0) return;
    out[text_doubles(length) - 1] = 0;
    std::memcpy(out, bytes, size_t(length));
}

// The justification string on top: at most two of l, r, t, b and c in
// either case; 46 for anything else.
int read_justification(EngineContext* ctx, uint32_t* flags) {
    if (!value_is_char(ctx, 0)) return ST_WRONG_TYPE;
    uint16_t* units = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string16(ctx, 0, &units, &n)) return st;
    if (n > 2) return ST_WRONG_TYPE;
    uint32_t f = 0;
    for (int32_t i = 0; i < n; ++i) {
        switch (units[i]) {
        case 'l':
        case 'L':
            f |= dl::Text::left;
            break;
        case 'r':
        case 'R':
            f |= dl::Text::right;
            break;
        case 't':
        case 'T':
            f |= dl::Text::top;
            break;
        case 'b':
        case 'B':
            f |= dl::Text::bottom;
            break;
        case 'c':
        case 'C':
            break;
        default:
            return ST_WRONG_TYPE;
        }
    }
    *flags = f;
    return 0;
}

// A formula is TeX when its first character other than a blank is '$'.
bool is_tex(const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c == '$';
    }
    return false;
}

int raise_tex(EngineContext* ctx, const char* message) {
    return err_raise_id(ctx, "tex:mathml", -1, message, -1);
}

// Converts the TeX formula to MathML in the free data stack; *text then
// points there, valid until the next push. A work area that fills up asks
// for twice its room, until the converter's counts would not keep it. TeX
// the converter refuses sets *why to its reason, the text unchanged.
int tex_formula_to_mathml(EngineContext* ctx, const char** text, int32_t* length,
                          const char** why) {
    int64_t bytes = 0;
    void* start = nullptr;
    data_free_space(ctx, &bytes, &start);
    const int64_t units = std::min<int64_t>(bytes / 4, kTexMaxUnits);
    const bool can_grow = units < kTexMaxUnits;
    const int64_t more = std::max<int64_t>(bytes / 4, kTexMinUnits);
    TexConverter conv{};
    const int st =
        tex_to_mathml(&conv, static_cast<int32_t*>(start), *text, *length, utf8_next_codepoint,
                      tex_emit_mathml, nullptr, kTexDisplayFlags, int32_t(units));
    const bool full = st == TEX_INIT || st == TEX_STACK_OVERFLOW || st == TEX_WRITE_OVERFLOW;
    if (full && can_grow) return data_short_of(ctx, more);
    if (st != 0) {
        *why = tex_error_text(st);
        return 0;
    }
    if (int out = tex_output_utf8(&conv, text, length)) {
        if (out == TEX_STACK_OVERFLOW && can_grow) return data_short_of(ctx, more);
        return raise_tex(ctx, "Cannot get MathML from TeX conversion");
    }
    return 0;
}

} // namespace

namespace {

// The body of text_worker on the copy of the inputs, which it may change.
int write_text(EngineContext* ctx, int nin, SubplotRecord* subplot, bool math,
               const ListView& list) {
    bool debug = false;
    if (math) {
        const int32_t name = sym_find(ctx, "debug", -1);
        const int at = name != 0 ? find_named_arg(ctx, nin, name) : -1;
        if (at >= 0) {
            if (int st = arg_get_bool(ctx, at, &debug)) return st;
            if (int st = stack_drop_below(ctx, at, 2)) return st;
            nin -= 2;
        }
    }
    if (nin >= 2)
        if (int st = options_parse_args(ctx, &nin, -4, true, kFontOptionTable)) return st;
    if (count_named_args(ctx, nin) > 0) return ST_UNKNOWN_NAMED_ARG;
    if (nin > kMaxTextInputs) return ST_TOO_MANY_INPUTS;
    if (nin < 1) return ST_WRONG_TYPE;

    // The text: first of one or two inputs, else third, else fourth after
    // x, y and z. Positions count from the top.
    int text_at = nin <= 2 ? nin - 1 : nin - 3;
    bool three_d = false;
    if (nin >= 4 && !value_is_char(ctx, text_at)) {
        text_at = nin - 4;
        three_d = true;
    }
    if (!value_is_char(ctx, text_at)) return ST_WRONG_TYPE;

    FontSpec font{};
    bool has_font = false;
    if (text_at > 0 && value_is_struct(ctx, 0)) {
        if (int st = read_font_options(ctx, &font)) return st;
        pop_top(ctx);
        --nin;
        --text_at;
        has_font = true;
    }
    if (nin == 2) return ST_TOO_MANY_INPUTS;

    // The justification follows the text; an input between them would be
    // taken for a coordinate.
    uint32_t flags = 0;
    if (text_at > 0) {
        if (int st = read_justification(ctx, &flags)) return st;
        pop_top(ctx);
        --nin;
        if (--text_at > 0) return ST_TOO_MANY_INPUTS;
    }
    const bool positioned = nin >= 3;

    uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (int st = arg_get_string_encoded(ctx, 0, false, &bytes, &length)) return st;
    const char* text = reinterpret_cast<const char*>(bytes);
    if (math) {
        // A formula that cannot be laid out is told so, with the reason, and
        // drawn as the text it is: never an empty place.
        const char* why = nullptr;
        const bool tex = is_tex(text, length);
        if (tex) {
            if (int st = tex_formula_to_mathml(ctx, &text, &length, &why)) return st;
        } else {
            int64_t room = 0;
            void* start = nullptr;
            data_free_space(ctx, &room, &start);
            // The layout's tables grow with the text; past a bound the
            // renderer's own room decides.
            const bool can_grow = room < kMathCheckMaxBytes;
            if (mathml_check(text, length, start, room, &why) == XML_ALLOCATION_ERROR && can_grow)
                return data_short_of(ctx, std::max<int64_t>(room / 4, 4096));
        }
        if (why != nullptr) {
            if (int st = report_drawn_as_text(ctx, tex ? kTexRefused : "Cannot lay out MathML", why,
                                              text, length))
                return st;
            math = false;
        }
    }

    // x, y and z lie below the text.
    double xyz[3] = {0, 0, 0};
    if (positioned) {
        const int coords = three_d ? 3 : 2;
        for (int k = 0; k < coords; ++k)
            if (int st = arg_get_real_scalar(ctx, coords - k, &xyz[k])) return st;
    }

    const bool font_records = has_font && !math;
    const size_t name_length = strnlen(font.name, sizeof font.name);
    const int64_t font_n = dl::Font::fixed + text_doubles(int64_t(name_length) + 1);
    const int32_t opcode = !positioned ? kOpTextBox
                           : math      ? (three_d ? kOpMath3 : kOpMath)
                                       : (three_d ? kOpText3 : kOpText);
    // The fixed fields end with the byte count; the bytes follow. A formula
    // given alone takes a text box's opcode, and its payload starts with
    // the formula's font fields (size, colour, debug).
    const int32_t bare_formula = dl::Math::fixed - dl::Math::size;
    const int32_t fixed = positioned ? (math ? dl::Math::fixed : dl::Text::fixed)
                                     : (math ? bare_formula : dl::TextBox::fixed);
    const int64_t text_n = fixed + text_doubles(length);
    const int64_t need = kRecordHeader + text_n + (font_records ? 2 * kRecordHeader + font_n : 0);
    bool fresh = false;
    if (int st = list_begin_write(list, need, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);

    if (font_records) {
        double* p = append_header(list, kOpFont, font_n);
        p[dl::Font::size] = font.size;
        p[dl::Font::style] = font.style;
        p[dl::Font::colour] = double(font.color);
        std::fill(p + dl::Font::fixed, p + font_n, 0.0);
        std::memcpy(p + dl::Font::fixed, font.name, name_length);
    }
    double* p = append_header(list, opcode, text_n);
    if (positioned) {
        static_assert(dl::Math::x == dl::Text::x && dl::Math::y == dl::Text::y &&
                      dl::Math::z == dl::Text::z && dl::Math::align == dl::Text::align);
        p[dl::Text::x] = xyz[0];
        p[dl::Text::y] = xyz[1];
        p[dl::Text::z] = xyz[2];
        p[dl::Text::align] = flags;
    }
    if (math) {
        // Without a size or a colour the renderer takes the current font's.
        double* q = positioned ? p : p - dl::Math::size;
        q[dl::Math::size] = has_font ? font.size : 0;
        q[dl::Math::colour] = has_font && !(font.style & kFontNoColour) ? double(font.color) : 0;
        q[dl::Math::debug] = debug ? 1 : 0;
    }
    static_assert(dl::TextBox::length + 1 == dl::TextBox::fixed &&
                  dl::Text::length + 1 == dl::Text::fixed &&
                  dl::Math::length + 1 == dl::Math::fixed);
    p[fixed - 1] = length;
    put_bytes(p + fixed, text, length);
    if (font_records) append_header(list, kOpFontEnd, 0);

    if (positioned) {
        scale_extend(subplot, &xyz[0], &xyz[1], three_d ? &xyz[2] : nullptr, 1);
        if (three_d) subplot->is_3d = 1;
    }
    return 0;
}

} // namespace

int text_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, bool math,
                const ListView& list) {
    if (int st = args_check(ctx, nin, nullptr)) return st;
    const int32_t mark = stack_mark(ctx);
    if (int st = stack_dup(ctx, 0, nin)) return st;
    const int st = write_text(ctx, nin, subplot, math, list);
    stack_drop_to(ctx, mark);
    if (st) return st;
    return stack_drop_below(ctx, 0, nin);
}

int fontset_worker(EngineContext* ctx, int nin) {
    return build_option_set(ctx, nin, kFontOptionTable);
}
