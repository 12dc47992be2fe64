// Styles and colours given as builtin arguments: colour values, the test
// for a style argument, named line options gathered into a style structure,
// and the reader of style strings and structures.
//
// The reader builds its styles in a scratch block pushed above the
// arguments and only then puts it in the argument's place, so a failure
// (a growth status included) leaves the arguments as they were.
#include "graphics/commands/settings/style_args.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The longest field name the language writes.
constexpr int kFieldNameChars = 32;

constexpr OptionDescriptor line_option(const char* name, uint32_t type) {
    return OptionDescriptor{name, type, 0, 0, {0, 0, 0, 0}};
}

// Positions of the options in kLineOptionTable.
enum LineOption : int {
    OPTION_ARROW_END,
    OPTION_ARROW_START,
    OPTION_COLOR,
    OPTION_FILL,
    OPTION_FILL_COLOR,
    OPTION_LINE_STYLE,
    OPTION_LINE_WIDTH,
    OPTION_MARKER,
    OPTION_MARKER_EDGE_COLOR,
    OPTION_MARKER_FACE_COLOR,
    OPTION_SIZE,
    OPTION_STAIRS,
    OPTION_STEMS,
    LINE_OPTION_COUNT
};

struct TextValue {
    const char* text;
    char value;
};

// 'n' reads back as written, so that a figure element's style structure
// can be given back to it (the grids draw with 'n').
constexpr TextValue kLineStyleValues[] = {
    {"", 0}, {" ", 0}, {"_", '_'}, {"-", '-'}, {":", ':'}, {"!", '!'}, {"n", 'n'}, {nullptr, 0},
};

constexpr TextValue kMarkerValues[] = {
    {"", 0},    {".", '.'}, {"o", 'o'}, {"x", 'x'},  {"+", '+'}, {"*", '*'},  {"^", '^'},
    {"v", 'v'}, {"<", '<'}, {">", '>'}, {"<>", 'd'}, {"[", '['}, {"[]", '['}, {nullptr, 0},
};

// The text a character is written as: the first non-empty text of the
// table that reads back as it ("<>" for 'd'), else the character itself.
void text_of(const TextValue* table, char c, char out[3]) {
    for (const TextValue* v = table; v->text != nullptr; ++v) {
        if (v->value == c && v->text[0] != 0) {
            std::strcpy(out, v->text);
            return;
        }
    }
    out[0] = c;
    out[1] = 0;
}

ColorWord rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// The colour of n channel values (1 grey, 3 rgb, 4 rgba); 21 for another
// count.
int color_of_channels(const uint8_t* c, int64_t n, ColorWord* color) {
    switch (n) {
    case 1:
        *color = rgba(c[0], c[0], c[0], 255);
        return 0;
    case 3:
        *color = rgba(c[0], c[1], c[2], 255);
        return 0;
    case 4:
        *color = rgba(c[0], c[1], c[2], c[3]);
        return 0;
    default:
        return ST_BAD_SIZE;
    }
}

// A fraction of full intensity as a channel: the low 8 bits of
// trunc(v x 255.9), so 1 gives 255 and 2 wraps to 255 (511 mod 256); NaN
// and the infinities give 0.
uint8_t channel_of(double v) {
    return double_to_int_wrap<uint8_t>(v * 255.9);
}

// The colour of the value on top, which stays there.
int color_of_top(EngineContext* ctx, ColorWord* color, bool* present) {
    *present = false;
    if (value_is_char(ctx, 0)) {
        uint16_t* units;
        int32_t n;
        if (int st = arg_get_string16(ctx, 0, &units, &n)) return st;
        if (n == 0) return 0;
        if (!color_from_text(units, n, color)) {
            // The name as given (its first 40 characters, ASCII), so that
            // the message names the colour rather than only the builtin.
            char text[64] = "Unknown color name \"";
            int at = int(std::strlen(text));
            for (int32_t k = 0; k < n && k < 40; ++k)
                text[at++] = units[k] >= ' ' && units[k] < 127 ? char(units[k]) : '?';
            if (n > 40) at += std::snprintf(text + at, sizeof text - size_t(at), "...");
            text[at++] = '"';
            text[at] = 0;
            return err_raise_id(ctx, "vk:colorname", -1, text, -1);
        }
        *present = true;
        return 0;
    }
    if (value_is_logical(ctx, 0)) return ST_WRONG_TYPE;
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    uint8_t channels[4];
    double *re, *im;
    float *sre, *sim;
    int elem_size;
    uint8_t is_unsigned;
    void* data;
    if (arg_get_ndarray(ctx, 0, &ndims, dims, &count, &re, &im) == 0) {
        if (im != nullptr) return ST_WRONG_TYPE;
        for (int64_t i = 0; i < count && i < 4; ++i)
            channels[i] = channel_of(re[i]);
    } else if (arg_get_single_ndarray(ctx, 0, &ndims, dims, &count, &sre, &sim) == 0) {
        if (sim != nullptr) return ST_WRONG_TYPE;
        for (int64_t i = 0; i < count && i < 4; ++i)
            channels[i] = channel_of(double(sre[i]));
    } else if (arg_get_int_array(ctx, 0, &ndims, dims, &count, &elem_size, &is_unsigned, &data) ==
               0) {
        if (!is_unsigned || (elem_size != 1 && elem_size != 2)) return ST_WRONG_TYPE;
        for (int64_t i = 0; i < count && i < 4; ++i) {
            if (elem_size == 1) {
                channels[i] = static_cast<const uint8_t*>(data)[i];
            } else {
                uint16_t u;
                std::memcpy(&u, static_cast<const uint8_t*>(data) + 2 * i, 2);
                channels[i] = uint8_t(u >> 8);
            }
        }
    } else {
        return ST_WRONG_TYPE;
    }
    if (count == 0) return 0;
    if (int st = color_of_channels(channels, count, color)) return st;
    *present = true;
    return 0;
}

bool is_line_option_struct(EngineContext* ctx, int position) {
    return is_option_struct(ctx, position, kLineOptionTable);
}

// Reads the fields of element e of the style structure at `position` (from
// the top, with nothing pushed above it between reads). A field that is
// absent or holds [] counts as absent.
class StyleFieldReader {
public:
    StyleFieldReader(EngineContext* ctx, int position, int64_t element, const int32_t* ids)
        : ctx_(ctx), position_(position), element_(element), ids_(ids) {}

    // Pushes the field; *present false (and nothing pushed) when absent.
    int push(LineOption option, bool* present) {
        return push_option_field(ctx_, position_, element_, ids_[option], present);
    }

    // A logical field: any numeric or logical scalar; absent reads false.
    int logical(LineOption option, bool* value) {
        bool present;
        *value = false;
        if (int st = push(option, &present); st || !present) return st;
        int st = arg_get_bool(ctx_, 0, value);
        pop_top(ctx_);
        return st;
    }

    // A real with 0 or 1 element times 10^6 (absent or empty: 0); 109 for
    // more elements, 104 when the product is not finite or leaves int32.
    int scaled(LineOption option, int32_t* value) {
        bool present;
        *value = 0;
        if (int st = push(option, &present); st || !present) return st;
        int st = read_scaled_top(value);
        pop_top(ctx_);
        return st;
    }

    // One of the texts of a value table; 109 for another text. The empty
    // text counts as absent: plotset fills every text option with it, and a
    // style that names only a colour keeps its line and marker.
    int choice(LineOption option, const TextValue* table, char* value, bool* present) {
        if (int st = push(option, present); st || !*present) return st;
        uint16_t* units;
        int32_t n;
        int st = arg_get_string16(ctx_, 0, &units, &n);
        if (st == 0 && n == 0) *present = false;
        if (st == 0 && n > 0) st = match_text(units, n, table, value);
        pop_top(ctx_);
        return st;
    }

    int color(LineOption option, ColorWord* value, bool* present) {
        if (int st = push(option, present); st || !*present) return st;
        return parse_color_name(ctx_, value, present);
    }

private:
    int read_scaled_top(int32_t* value) {
        double x;
        bool present;
        if (int st = top_option_real(ctx_, &x, &present); st || !present) return st;
        int64_t t;
        if (!double_to_i64(x * 1e6, &t) || t < INT32_MIN || t > INT32_MAX) return ST_OUT_OF_RANGE;
        *value = int32_t(t);
        return 0;
    }

    static int match_text(const uint16_t* units, int32_t n, const TextValue* table, char* value) {
        for (const TextValue* v = table; v->text != nullptr; ++v) {
            int32_t k = 0;
            while (k < n && v->text[k] != 0 && units[k] == uint8_t(v->text[k]))
                ++k;
            if (k == n && v->text[k] == 0) {
                *value = v->value;
                return 0;
            }
        }
        return ST_UNKNOWN_OPTION;
    }

    EngineContext* ctx_;
    int position_;
    int64_t element_;
    const int32_t* ids_;
};

bool blank_line(char line_style) {
    return line_style == 0 || line_style == ' ';
}

// One element of a style structure over the style it starts from. The
// fields are read in a fixed order: later ones look at what earlier ones
// set (a fill without Color outlines in the fill colour).
int read_style_struct(StyleFieldReader& r, PlotStyle* s) {
    bool present;
    char c = 0;
    if (int st = r.choice(OPTION_MARKER, kMarkerValues, &c, &present)) return st;
    if (present) {
        s->marker = c;
        s->line_style = 0;
    }
    if (int st = r.scaled(OPTION_LINE_WIDTH, &s->line_width)) return st;
    if (s->line_width > 0 && blank_line(s->line_style)) s->line_style = '_';
    if (int st = r.choice(OPTION_LINE_STYLE, kLineStyleValues, &c, &present)) return st;
    if (present) s->line_style = c;
    const struct {
        LineOption option;
        uint8_t flag;
        bool clears; // false clears the flag, not only true sets it
    } kSwitches[] = {
        {OPTION_STAIRS, kStyleStairs, true},
        {OPTION_FILL, kStyleFill, true},
        {OPTION_STEMS, kStyleStems, false},
        {OPTION_ARROW_END, kStyleArrowEnd, false},
        {OPTION_ARROW_START, kStyleArrowStart, false},
    };
    for (const auto& w : kSwitches) {
        bool on;
        if (int st = r.logical(w.option, &on)) return st;
        if (on) {
            s->flags |= w.flag;
        } else if (w.clears) {
            s->flags &= uint8_t(~w.flag);
        }
        if (on && w.flag == kStyleStems) {
            if (s->marker == 0) s->marker = 'o';
            if (blank_line(s->line_style)) s->line_style = '_';
        }
    }
    if (int st = r.scaled(OPTION_SIZE, &s->marker_size)) return st;
    if (int st = r.color(OPTION_FILL_COLOR, &s->fill_color, &present)) return st;
    if (present) s->flags = uint8_t((s->flags & ~kStyleDefaultColor) | kStyleFill);
    if (int st = r.color(OPTION_COLOR, &s->line_color, &present)) return st;
    if (present) {
        s->flags &= uint8_t(~kStyleDefaultColor);
    } else if (s->flags & kStyleFill) {
        s->flags &= uint8_t(~kStyleThick);
        s->line_style = '_';
        s->line_color = s->fill_color;
    }
    if (int st = r.color(OPTION_MARKER_EDGE_COLOR, &s->marker_edge_color, &present)) return st;
    if (present)
        s->flags &= uint8_t(~kStyleDefaultColor);
    else
        s->marker_edge_color = s->line_color;
    if (int st = r.color(OPTION_MARKER_FACE_COLOR, &s->marker_face_color, &present)) return st;
    // A face colour given now outweighs an earlier "none given" of the base.
    if (present) {
        s->flags &= uint8_t(~(kStyleDefaultColor | kStyleNoFaceColor));
    } else {
        s->marker_face_color = 0xffffffffu;
        s->flags |= kStyleNoFaceColor;
    }
    return 0;
}

int put_text_field(EngineContext* ctx, const char* name, const char* text) {
    if (int st = push_string_bytes(ctx, -1, text)) return st;
    return put_field(ctx, name);
}

int put_bool_field(EngineContext* ctx, const char* name, bool value) {
    if (int st = push_bool(ctx, value)) return st;
    return put_field(ctx, name);
}

// A width or size (x 10^6) as the value that the reader's trunc(value x
// 10^6) takes back exactly: w x 10^-6 falls one unit short for some w, and
// a style given back again and again would thin by a unit each time.
int put_scaled_field(EngineContext* ctx, const char* name, int32_t w) {
    double x = w / 1e6;
    if (std::trunc(x * 1e6) != w) x = std::nextafter(x, w > 0 ? HUGE_VAL : -HUGE_VAL);
    if (int st = push_real(ctx, x)) return st;
    return put_field(ctx, name);
}

// The fields of a style structure, in the order they are listed; the
// structure is on top.
int put_style_fields(EngineContext* ctx, const PlotStyle& s) {
    const bool fill = (s.flags & kStyleFill) != 0;
    const bool arrows = (s.flags & (kStyleArrowEnd | kStyleArrowStart)) != 0;
    char text[3];
    text_of(kLineStyleValues, blank_line(s.line_style) ? 0 : s.line_style, text);
    int st = 0;
    if (s.flags & kStyleArrowEnd) st = put_bool_field(ctx, "ArrowEnd", true);
    if (st == 0 && (s.flags & kStyleArrowStart)) st = put_bool_field(ctx, "ArrowStart", true);
    if (st == 0) st = put_color_field(ctx, "Color", s.line_color);
    if (st == 0 && fill) st = put_bool_field(ctx, "Fill", true);
    if (st == 0 && fill) st = put_color_field(ctx, "FillColor", s.fill_color);
    if (st == 0 && (!fill || !blank_line(s.line_style)))
        st = put_text_field(ctx, "LineStyle", text);
    if (st == 0 && s.line_width != 0) st = put_scaled_field(ctx, "LineWidth", s.line_width);
    if (s.marker != 0) {
        text_of(kMarkerValues, s.marker, text);
        if (st == 0) st = put_text_field(ctx, "Marker", text);
        if (!(s.flags & kStyleDefaultColor)) {
            if (st == 0) st = put_color_field(ctx, "MarkerEdgeColor", s.marker_edge_color);
            if (st == 0) st = put_color_field(ctx, "MarkerFaceColor", s.marker_face_color);
        }
    }
    if (st == 0 && s.marker_size != 0 && (s.marker != 0 || arrows))
        st = put_scaled_field(ctx, "Size", s.marker_size);
    if (st == 0 && (s.flags & kStyleStairs)) st = put_bool_field(ctx, "Stairs", true);
    if (st == 0 && (s.flags & kStyleStems)) st = put_bool_field(ctx, "Stems", true);
    return st;
}

// Puts the scratch block on top in the place of the argument at `position`
// (counted before the block was pushed).
PlotStyle* replace_argument(EngineContext* ctx, int position) {
    stack_drop_below(ctx, position + 1, 1);
    stack_move_top_under(ctx, position + 1);
    return reinterpret_cast<PlotStyle*>(value_payload(ctx, position));
}

int push_styles(EngineContext* ctx, int64_t count, PlotStyle** styles) {
    if (count > INT32_MAX) return ST_TOO_LARGE;
    void* data;
    if (int st = push_block(ctx, count * int64_t(sizeof(PlotStyle)), BLOCK_CODE, &data)) return st;
    *styles = static_cast<PlotStyle*>(data);
    return 0;
}

int read_style_text(EngineContext* ctx, int position, const PlotStyle* base, PlotStyle** styles,
                    int32_t* count) {
    uint16_t* units;
    int32_t n;
    int32_t k;
    if (int st = arg_get_string16(ctx, position, &units, &n)) return st;
    if (int st = parse_style_string(units, n, -1, &k, nullptr)) return st;
    PlotStyle* out;
    if (int st = push_styles(ctx, k, &out)) return st;
    arg_get_string16(ctx, position + 1, &units, &n);
    if (int st = parse_style_elements(units, n, base, out, k)) {
        pop_top(ctx);
        return st;
    }
    *styles = replace_argument(ctx, position);
    *count = k;
    return 0;
}

int read_style_structs(EngineContext* ctx, int position, const PlotStyle* base, PlotStyle** styles,
                       int32_t* count) {
    int ndims;
    int32_t dims[kMaxDims];
    int64_t k;
    if (value_is_list_or_cell(ctx, position)) {
        // An empty list holds no structure and gives no style.
        if (int st = arg_get_dims(ctx, position, &ndims, dims, &k)) return st;
        if (k > 0) {
            roll_to_top(ctx, position);
            int st = top_struct_list_to_array(ctx);
            roll_back_to(ctx, position);
            if (st) return st;
        }
    } else if (!value_is_struct(ctx, position)) {
        return ST_WRONG_TYPE;
    }
    if (value_is_struct(ctx, position)) {
        if (int st = arg_get_dims(ctx, position, &ndims, dims, &k)) return st;
    }
    int32_t ids[LINE_OPTION_COUNT];
    for (int i = 0; i < LINE_OPTION_COUNT; ++i)
        ids[i] = sym_find(ctx, kLineOptionTable[i].name, -1);
    PlotStyle* out;
    if (int st = push_styles(ctx, k, &out)) return st;
    for (int64_t e = 0; e < k; ++e) {
        // The field reads push above the block, which keeps its place.
        StyleFieldReader reader(ctx, position + 1, e + 1, ids);
        PlotStyle s = *base;
        if (int st = read_style_struct(reader, &s)) {
            pop_top(ctx);
            return st;
        }
        std::memcpy(reinterpret_cast<PlotStyle*>(value_payload(ctx, 0)) + e, &s, sizeof s);
    }
    *styles = replace_argument(ctx, position);
    *count = int32_t(k);
    return 0;
}

} // namespace

const OptionDescriptor kLineOptionTable[] = {
    line_option("ArrowEnd", OPT_BOOL),
    line_option("ArrowStart", OPT_BOOL),
    line_option("Color", OPT_ANY),
    line_option("Fill", OPT_BOOL),
    line_option("FillColor", OPT_ANY),
    line_option("LineStyle", OPT_STRING0),
    line_option("LineWidth", OPT_ANY),
    line_option("Marker", OPT_STRING0),
    line_option("MarkerEdgeColor", OPT_ANY),
    line_option("MarkerFaceColor", OPT_ANY),
    line_option("Size", OPT_ANY),
    line_option("Stairs", OPT_BOOL),
    line_option("Stems", OPT_BOOL),
    line_option(nullptr, OPT_END),
};

int parse_color_name(EngineContext* ctx, ColorWord* color, bool* present) {
    ColorWord c = *color;
    int st = color_of_top(ctx, &c, present);
    pop_top(ctx);
    if (st == 0 && *present) *color = c;
    return st;
}

bool style_argument_kind(EngineContext* ctx, int position) {
    if (value_is_char(ctx, position) || is_line_option_struct(ctx, position)) return true;
    if (!value_is_list_or_cell(ctx, position)) return false;
    if (arg_push_element(ctx, position, 1)) return false; // empty
    const bool style = value_is_char(ctx, 0) || is_line_option_struct(ctx, 0);
    pop_top(ctx);
    return style;
}

int parse_style_argument(EngineContext* ctx, int* nin) {
    for (int q = 0; q < *nin; ++q) {
        if (in_named_pair(ctx, q, *nin) || !is_line_option_struct(ctx, q)) continue;
        int ndims;
        int32_t dims[kMaxDims];
        int64_t count;
        if (int st = arg_get_dims(ctx, q, &ndims, dims, &count)) return st;
        // The options of several styles cannot take one set of values.
        if (count != 1) return 0;
        return options_parse_args(ctx, nin, q, false, kLineOptionTable);
    }
    return options_parse_args(ctx, nin, -1, true, kLineOptionTable);
}

int read_line_options(EngineContext* ctx, int position, const PlotStyle* base, PlotStyle** styles,
                      int32_t* count) {
    PlotStyle start;
    if (base)
        start = *base;
    else
        init_plot_style(&start);
    if (value_is_char(ctx, position)) return read_style_text(ctx, position, &start, styles, count);
    return read_style_structs(ctx, position, &start, styles, count);
}

int push_option_field(EngineContext* ctx, int position, int64_t element, int32_t field,
                      bool* present) {
    *present = false;
    if (field == 0) return 0; // never interned: no structure has it
    int st = arg_push_struct_array_field(ctx, position, element, field);
    if (st == ST_UNDEFINED_FIELD) return 0;
    if (st) return st;
    const ValueDescriptor* d = value_descriptor(ctx, 0);
    if (desc_is_plain(d) && d->size == 0) {
        pop_top(ctx);
        return 0;
    }
    *present = true;
    return 0;
}

int top_option_real(EngineContext* ctx, double* x, bool* present) {
    *present = false;
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    if (int st = arg_get_dims(ctx, 0, &ndims, dims, &count)) return st;
    if (count > 1) return ST_UNKNOWN_OPTION;
    if (count == 0) return 0;
    if (value_is_char(ctx, 0)) return ST_WRONG_TYPE;
    if (!desc_is_plain(value_descriptor(ctx, 0))) {
        if (int st = convert_to_float_class(ctx, 0, false, nullptr)) return st;
    }
    if (int st = arg_get_real_scalar(ctx, 0, x)) return st;
    *present = true;
    return 0;
}

int put_field(EngineContext* ctx, const char* name) {
    int32_t id;
    if (int st = sym_intern(ctx, name, -1, kFieldNameChars, &id)) return st;
    return struct_set_field(ctx, id);
}

int put_color_field(EngineContext* ctx, const char* name, ColorWord color) {
    const uint8_t alpha = uint8_t(color >> 24);
    int st;
    if (const char* known = alpha == 255 ? color_name_of(color) : nullptr) {
        st = push_string_bytes(ctx, -1, known);
    } else {
        const int32_t dims[2] = {1, alpha == 255 ? 3 : 4};
        void* data;
        st = push_int_array(ctx, 2, dims, 1, true, &data);
        for (int32_t k = 0; st == 0 && k < dims[1]; ++k)
            static_cast<uint8_t*>(data)[k] = uint8_t(color >> (8 * k));
    }
    if (st) return st;
    return put_field(ctx, name);
}

int write_line_options(EngineContext* ctx, const PlotStyle& style) {
    const int32_t mark = stack_mark(ctx);
    int st = push_empty_struct(ctx);
    if (st == 0) st = put_style_fields(ctx, style);
    if (st) stack_drop_to(ctx, mark);
    return st;
}

int plotset_worker(EngineContext* ctx, int nargin) {
    return build_option_set(ctx, nargin, kLineOptionTable);
}

bool is_option_struct(EngineContext* ctx, int position, const OptionDescriptor* table) {
    if (!value_is_struct(ctx, position)) return false;
    int n = 1;
    for (;; ++n) {
        const char* text;
        int length;
        if (arg_get_field_name(ctx, position, n, &text, &length)) break;
        if (find_option(text, table, length) < 0) return false;
    }
    return n > 1;
}

bool in_named_pair(EngineContext* ctx, int position, int nin) {
    return value_is_named_marker(ctx, position) ||
           (position + 1 < nin && value_is_named_marker(ctx, position + 1));
}

bool units_are(const uint16_t* u, int32_t n, const char* name) {
    const size_t m = std::strlen(name);
    if (n < 0 || size_t(n) != m) return false;
    for (size_t i = 0; i < m; ++i)
        if (u[i] != uint8_t(name[i])) return false;
    return true;
}

int take_named_id(EngineContext* ctx, int* nin, double* id, bool* named) {
    const int32_t symbol = sym_known(ctx, KnownSymbol::id);
    const bool found = find_named_arg(ctx, *nin, symbol) >= 0;
    if (named != nullptr) *named = found;
    if (!found) return 0;
    if (int st = named_arg_get_real(ctx, *nin, symbol, id)) return st;
    *nin -= 2;
    return 0;
}

EncodedBytes encoded_at(EngineContext* ctx, int position) {
    int ndims = 0;
    int32_t dims[kMaxDims];
    int64_t count = 0;
    void* data = nullptr;
    if (arg_get_int_array(ctx, position, &ndims, dims, &count, nullptr, nullptr, &data) != 0)
        return {};
    return {static_cast<const char*>(data), int32_t(count)};
}

int get_real_values(EngineContext* ctx, int position, RealValues* out) {
    int ndims = 0;
    int32_t dims[kMaxDims];
    double* re = nullptr;
    double* im = nullptr;
    if (int st = arg_get_ndarray(ctx, position, &ndims, dims, &out->count, &re, &im)) return st;
    if (im != nullptr) return ST_WRONG_TYPE;
    out->v = re;
    return 0;
}
