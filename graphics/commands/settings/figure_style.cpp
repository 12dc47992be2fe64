// The figure settings as values of the language, and the body of
// figurestyle and defaultstyle.
//
// A new value is read whole before the element changes, and the value
// shown is pushed before the element changes or the inputs go: any failure
// (a growth status included) leaves the settings and the inputs as they
// were, so the call can run again.
#include "graphics/commands/settings/figure_style.h"

#include <cstring>

#include "graphics/commands/settings/style_args.h"

namespace {

// The default goes in the first of four default slots and the rest are 0; hidden is 1 only for
// Outline in the font table.
constexpr OptionDescriptor option(const char* name, uint32_t type, double value = 0,
                                  uint8_t hidden = 0) {
    return OptionDescriptor{name, type, hidden, 0, {value, 0, 0, 0}};
}

enum class ElementKind { style, font, margins };

// An element the settings commands can name, and which member of FigureSettings it selects.
struct Element {
    const char* name;
    ElementKind kind;
    int index;
};

// find_element matches each name whole and in exact case. index selects the entry of
// FigureSettings::styles or fonts; plotmargin's 0 is never read, since margins use plot_margins
// whole.
constexpr Element kElements[] = {
    {"draw", ElementKind::style, kDrawStyle},
    {"winbg", ElementKind::style, kWinbgStyle},
    {"plotbg", ElementKind::style, kPlotbgStyle},
    {"controlbg", ElementKind::style, kControlbgStyle},
    {"grid", ElementKind::style, kGridStyle},
    {"xygrid", ElementKind::style, kXygridStyle},
    {"frame", ElementKind::style, kFrameStyle},
    {"hilight", ElementKind::style, kHilightStyle},
    {"legend", ElementKind::style, kLegendStyle},
    {"scaleoverview", ElementKind::style, kScaleOverviewStyle},
    {"titlefont", ElementKind::font, kTitleFont},
    {"tickfont", ElementKind::font, kTickFont},
    {"labelfont", ElementKind::font, kLabelFont},
    {"legendfont", ElementKind::font, kLegendFont},
    {"figfont", ElementKind::font, kFigFont},
    {"controlfont", ElementKind::font, kControlFont},
    {"plotmargin", ElementKind::margins, 0},
};

// The six real margins come first in kMarginOptionTable, the flag last.
constexpr int kRealMargins = 6;

// The flag is byte 0 of the seventh margin word; the other 7 bytes are
// kept 0.
bool fixed_control_position(const double margins[7]) {
    // Only the first byte of the word in memory is read; the double is never taken as a number.
    uint8_t fixed;
    std::memcpy(&fixed, &margins[6], 1);
    return fixed != 0;
}

void set_fixed_control_position(double margins[7], bool fixed) {
    // The aggregate zero-fills the seven other bytes, so all eight bytes of the word are written
    // each time.
    const uint8_t word[8] = {uint8_t(fixed ? 1 : 0)};
    std::memcpy(&margins[6], word, sizeof word);
}

// The element named by the character array at a position (exact case).
int find_element(EngineContext* ctx, int position, const Element** element) {
    uint16_t* units;
    int32_t n;
    if (int st = arg_get_string16(ctx, position, &units, &n)) return as_overload(st);
    for (const Element& e : kElements) {
        int32_t k = 0;
        // Stops at the first unequal unit or at the end of either name. A match needs both to end
        // together, so "gri" stops with k = 3 and name[3] = 'd' and does not match grid.
        while (k < n && e.name[k] != 0 && units[k] == uint8_t(e.name[k]))
            ++k;
        if (k == n && e.name[k] == 0) {
            *element = &e;
            return 0;
        }
    }
    // There is no prefix matching: any other name is an unknown option.
    return ST_UNKNOWN_OPTION;
}

// Field `name` of the structure on top, pushed when present.
int push_field(EngineContext* ctx, const char* name, bool* present) {
    return push_option_field(ctx, 0, 1, sym_find(ctx, name, -1), present);
}

// A logical field; absent reads false.
int read_bool(EngineContext* ctx, const char* name, bool* value) {
    bool present;
    *value = false;
    // An absent field returns 0 with *value already false.
    if (int st = push_field(ctx, name, &present); st || !present) return st;
    int st = arg_get_bool(ctx, 0, value);
    // The pushed field is popped whether or not it reads as a logical, so the structure is on top
    // again.
    pop_top(ctx);
    return st;
}

// A real field of at most one element; absent or empty keeps *value.
int read_real(EngineContext* ctx, const char* name, double* value) {
    bool present;
    if (int st = push_field(ctx, name, &present); st || !present) return st;
    double x;
    int st = top_option_real(ctx, &x, &present);
    pop_top(ctx);
    // An empty field comes back with present false, so *value keeps what the caller put there,
    // such as a margin default.
    if (st == 0 && present) *value = x;
    return st;
}

// The value of any element, as one of the three kinds.
struct ElementValue {
    // Only the member of the element's kind is filled or read.
    PlotStyle style;
    FontSpec font;
    double margins[7];
};

void get_value(const FigureSettings& s, const Element& e, ElementValue* v) {
    switch (e.kind) {
    case ElementKind::style:
        v->style = s.styles[e.index];
        break;
    case ElementKind::font:
        v->font = s.fonts[e.index];
        break;
    case ElementKind::margins:
        std::memcpy(v->margins, s.plot_margins, sizeof v->margins);
        break;
    }
}

void set_value(FigureSettings* s, const Element& e, const ElementValue& v) {
    switch (e.kind) {
    case ElementKind::style:
        s->styles[e.index] = v.style;
        break;
    case ElementKind::font:
        s->fonts[e.index] = v.font;
        break;
    case ElementKind::margins:
        std::memcpy(s->plot_margins, v.margins, sizeof v.margins);
        break;
    }
}

// Reads the value on top as the element's. A style is read from a copy, as
// the reader puts its styles in the argument's place.
int read_value(EngineContext* ctx, const Element& e, ElementValue* v) {
    switch (e.kind) {
    case ElementKind::style: {
        if (int st = stack_dup(ctx, 0, 1)) return st;
        PlotStyle* styles;
        int32_t count = 0;
        const int st = read_line_options(ctx, 0, &v->style, &styles, &count);
        // A value holding several styles gives the element its first. With count 0, v->style is as
        // read_line_options left it.
        if (st == 0 && count > 0) v->style = styles[0];
        // The copy is popped on success and on failure, so the given value stays in place for the
        // caller.
        pop_top(ctx);
        return st;
    }
    case ElementKind::font:
        return read_font_options(ctx, &v->font);
    case ElementKind::margins:
        return read_layout_options(v->margins, ctx);
    }
    // Reached only for a kind outside the enumeration.
    return 0;
}

int write_value(EngineContext* ctx, const Element& e, const ElementValue& v) {
    switch (e.kind) {
    case ElementKind::style:
        return write_line_options(ctx, v.style);
    case ElementKind::font:
        return write_font_options(v.font, ctx);
    case ElementKind::margins:
        return write_layout_options(ctx, v.margins);
    }
    return 0;
}

// The value is pushed first; put_field then takes it under the name.
int put_bool(EngineContext* ctx, const char* name, bool value) {
    if (int st = push_bool(ctx, value)) return st;
    return put_field(ctx, name);
}

int put_font_fields(EngineContext* ctx, const FontSpec& f) {
    // strnlen bounds the name by the array, so a name filling it without a terminating zero is
    // still copied whole.
    int st = push_string_bytes(ctx, int32_t(strnlen(f.name, sizeof f.name)), f.name);
    if (st == 0) st = put_field(ctx, "Font");
    // A size of 0, which read_font_options keeps when Size is absent or empty, is shown as an
    // empty value.
    if (st == 0) st = f.size == 0 ? push_empty(ctx) : push_real(ctx, f.size);
    if (st == 0) st = put_field(ctx, "Size");
    if (st == 0) st = put_bool(ctx, "Bold", f.style & 0x01);
    if (st == 0) st = put_bool(ctx, "Italic", f.style & 0x02);
    if (st == 0) st = put_bool(ctx, "Underline", f.style & 0x04);
    // Outline, the hidden option, appears only when its bit is set; Bold, Italic and Underline
    // always appear.
    if (st == 0 && (f.style & 0x80)) st = put_bool(ctx, "Outline", true);
    // Bit 0x40, set by read_font_options when Color is absent, leaves Color out. Reading the
    // structure back then sets 0x40 again.
    if (st == 0 && !(f.style & 0x40)) st = put_color_field(ctx, "Color", f.color);
    return st;
}

int put_margin_fields(EngineContext* ctx, const double margins[7]) {
    // Field names come from the table rows, so the structure has the same fields
    // read_layout_options reads.
    for (int k = 0; k < kRealMargins; ++k) {
        if (int st = push_real(ctx, margins[k])) return st;
        if (int st = put_field(ctx, kMarginOptionTable[k].name)) return st;
    }
    return put_bool(ctx, kMarginOptionTable[kRealMargins].name, fixed_control_position(margins));
}

// Pushes a structure filled by put_fields; nothing when it fails.
template <typename F> int push_structure(EngineContext* ctx, F put_fields) {
    const int32_t mark = stack_mark(ctx);
    int st = push_empty_struct(ctx);
    if (st == 0) st = put_fields();
    // Dropping to the mark removes the partly filled structure, leaving the stack as before the
    // call.
    if (st) stack_drop_to(ctx, mark);
    return st;
}

} // namespace

const OptionDescriptor kFontOptionTable[] = {
    option("Font", OPT_STRING0), option("Size", OPT_ANY),       option("Bold", OPT_BOOL),
    option("Italic", OPT_BOOL),  option("Underline", OPT_BOOL), option("Outline", OPT_BOOL, 0, 1),
    option("Color", OPT_ANY),    option(nullptr, OPT_END),
};

// Absent fields take these defaults in read_layout_options. For example, a structure with only
// Left 2 reads as 2, 1, 1.5, 1.5, 0, 0 and the flag false.
const OptionDescriptor kMarginOptionTable[] = {
    option("Left", OPT_REAL, 4.0),
    option("Right", OPT_REAL, 1.0),
    option("Top", OPT_REAL, 1.5),
    option("Bottom", OPT_REAL, 1.5),
    option("CenteredLabelWidth", OPT_REAL, 0.0),
    option("CenteredLabelHeight", OPT_REAL, 0.0),
    option("FixedControlVPos", OPT_BOOL),
    option(nullptr, OPT_END),
};

int read_font_options(EngineContext* ctx, FontSpec* font) {
    if (!value_is_struct(ctx, 0)) return ST_WRONG_TYPE;
    FontSpec f{};
    f.color = 0xff000000u;
    bool present;
    if (int st = push_field(ctx, "Font", &present)) return st;
    if (present) {
        // The field is popped before its status is checked, so the structure is on top again
        // either way.
        const int st = arg_get_string8_copy(ctx, 0, f.name, int32_t(sizeof f.name), nullptr);
        pop_top(ctx);
        if (st) return st;
    }
    const struct {
        const char* name;
        uint8_t bit;
    } kStyleBits[] = {{"Bold", 0x01}, {"Italic", 0x02}, {"Underline", 0x04}, {"Outline", 0x80}};
    for (const auto& b : kStyleBits) {
        bool on;
        // A bit is set only for a field that is present and true.
        if (int st = read_bool(ctx, b.name, &on)) return st;
        if (on) f.style |= b.bit;
    }
    if (int st = read_real(ctx, "Size", &f.size)) return st;
    if (int st = push_field(ctx, "Color", &present)) return st;
    if (present) {
        if (int st = parse_color_name(ctx, &f.color, &present)) return st;
    }
    // present is false when Color is absent or parse_color_name reports none; either way the
    // no-colour bit is set.
    if (!present) f.style |= 0x40;
    *font = f;
    return 0;
}

int read_layout_options(double margins[7], EngineContext* ctx) {
    if (!value_is_struct(ctx, 0)) return ST_WRONG_TYPE;
    double m[7];
    for (int k = 0; k < kRealMargins; ++k) {
        m[k] = kMarginOptionTable[k].defaults[0];
        if (int st = read_real(ctx, kMarginOptionTable[k].name, &m[k])) return st;
    }
    bool fixed;
    if (int st = read_bool(ctx, kMarginOptionTable[kRealMargins].name, &fixed)) return st;
    set_fixed_control_position(m, fixed);
    // The margins change only after all seven words are read.
    std::memcpy(margins, m, sizeof m);
    return 0;
}

int write_font_options(const FontSpec& font, EngineContext* ctx) {
    return push_structure(ctx, [&] { return put_font_fields(ctx, font); });
}

int write_layout_options(EngineContext* ctx, const double margins[7]) {
    return push_structure(ctx, [&] { return put_margin_fields(ctx, margins); });
}

int figure_style_worker(FigureSettings* settings, EngineContext* ctx, int nargin, int nargout) {
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    const Element* e;
    // Positions count from the top, so nargin - 1 is the first input, the element name.
    if (int st = find_element(ctx, nargin - 1, &e)) return st;
    int nin = nargin;
    int st = 0;
    // A style takes its own argument parser. Fonts and margins take named options checked against
    // the element's table. Both may change nin.
    if (e->kind == ElementKind::style)
        st = parse_style_argument(ctx, &nin);
    else
        st = options_parse_args(ctx, &nin, -4, true,
                                e->kind == ElementKind::font ? kFontOptionTable
                                                             : kMarginOptionTable);
    if (st) return st;
    if (count_named_args(ctx, nin) > 0) return ST_UNKNOWN_NAMED_ARG;
    // v starts as the element's current value, which is what is shown when no value is given.
    ElementValue v;
    get_value(*settings, *e, &v);
    // Any input left besides the name is the value.
    const bool given = nin > 1;
    if (given) {
        if (int st = read_value(ctx, *e, &v)) return st;
    }
    // For example, a statement giving only the name shows the value, and a statement giving a
    // value shows nothing.
    const bool shown = nargout > 0 || (nargout < 0 && !given);
    if (shown) {
        if (int st = write_value(ctx, *e, v)) return st;
    }
    // The element changes only after the value was read and any shown value was pushed.
    if (given) set_value(settings, *e, v);
    // The nin inputs are removed from beneath the shown value, or from the top when nothing was
    // pushed.
    stack_drop_below(ctx, shown ? 1 : 0, nin);
    // A statement that sets shows nothing.
    if (nargout < 0 && !shown) return push_null(ctx);
    return 0;
}
