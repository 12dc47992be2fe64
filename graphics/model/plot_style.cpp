// Plot styles from text: the default style, style strings and colour texts.
//
// A style string is read as tokens (a colour letter, an h(...) group, a
// comma, any other character a kind) grouped into elements of at most one
// colour and one kind. The same walk counts the elements and finds one of
// them, so counting and applying can never disagree.
#include "graphics/model/plot_style.h"

#include <type_traits>

#include "engine/engine.h"

namespace {

struct ColorName {
    const char* name;
    ColorWord color;
};

// Searched from the first: "gray" and "grey" name the same colour.
constexpr ColorName kColorNames[] = {
    {"black", 0xff000000u},    {"blue", 0xffff0000u},      {"green", 0xff008000u},
    {"cyan", 0xffffff00u},     {"red", 0xff0000ffu},       {"magenta", 0xffff00ffu},
    {"yellow", 0xff00ffffu},   {"white", 0xffffffffu},     {"aqua", 0xffffff00u},
    {"fuchsia", 0xffff00ffu},  {"gray", 0xff808080u},      {"lime", 0xff00ff00u},
    {"maroon", 0xff000080u},   {"navy", 0xff800000u},      {"olive", 0xff008080u},
    {"orange", 0xff00a5ffu},   {"purple", 0xff800080u},    {"silver", 0xffc0c0c0u},
    {"teal", 0xff808000u},     {"grey", 0xff808080u},      {"darkgray", 0xffa9a9a9u},
    {"darkgrey", 0xffa9a9a9u}, {"darkgreen", 0xff004000u},
};
static_assert(sizeof(kColorNames) / sizeof(kColorNames[0]) == 23);

// The colour letters of style strings, in either case.
bool color_letter(int c, ColorWord* color) {
    switch (c | 0x20) {
    case 'k':
        *color = 0xff000000u;
        return true;
    case 'b':
        *color = 0xffff0000u;
        return true;
    case 'g':
        *color = 0xff008000u;
        return true;
    case 'c':
        *color = 0xffffff00u;
        return true;
    case 'r':
        *color = 0xff0000ffu;
        return true;
    case 'm':
        *color = 0xffff00ffu;
        return true;
    case 'y':
        *color = 0xff00ffffu;
        return true;
    case 'w':
        *color = 0xffffffffu;
        return true;
    default:
        return false;
    }
}

int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int ascii_lower(int c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// A character of the text: units beyond ASCII read as DEL, a kind that no
// element accepts.
template <class C> int unit_at(const C* s, int64_t i) {
    const unsigned u = static_cast<std::make_unsigned_t<C>>(s[i]);
    return u < 0x80 ? int(u) : 0x7f;
}

// n hex digits (3, 4, 6 or 8) as a colour: single digits scaled by 17,
// alpha 255 when not given. False for another count or a non-hex digit.
template <class C> bool hex_color(const C* s, int64_t n, ColorWord* color) {
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    const int width = n >= 6 ? 2 : 1;
    const int64_t parts = n / width;
    uint32_t channel[4] = {0, 0, 0, 255};
    for (int64_t p = 0; p < parts; ++p) {
        uint32_t v = 0;
        for (int k = 0; k < width; ++k) {
            const int d = hex_digit(unit_at(s, p * width + k));
            if (d < 0) return false;
            v = v * 16 + uint32_t(d);
        }
        channel[p] = width == 1 ? v * 17 : v;
    }
    *color = channel[0] | channel[1] << 8 | channel[2] << 16 | channel[3] << 24;
    return true;
}

enum TokenClass : uint8_t { TOKEN_COLOR, TOKEN_KIND, TOKEN_COMMA };

struct Token {
    TokenClass cls;
    char kind;       // the kind character
    bool upper;      // an upper-case colour letter or H
    ColorWord color; // of a colour token
    int64_t end;     // index after the token
};

// The token at i; 109 for a malformed h group.
template <class C> int read_token(const C* s, int64_t length, int64_t i, Token* t) {
    const int c = unit_at(s, i);
    t->end = i + 1;
    t->upper = c >= 'A' && c <= 'Z';
    if (c == ',') {
        t->cls = TOKEN_COMMA;
        return 0;
    }
    if (color_letter(c, &t->color)) {
        t->cls = TOKEN_COLOR;
        return 0;
    }
    if (c != 'h' && c != 'H') {
        t->cls = TOKEN_KIND;
        t->kind = char(c);
        return 0;
    }
    if (i + 1 >= length || unit_at(s, i + 1) != '(') return ST_UNKNOWN_OPTION;
    int64_t close = i + 2;
    while (close < length && unit_at(s, close) != ')')
        ++close;
    if (close >= length || !hex_color(s + i + 2, close - i - 2, &t->color))
        return ST_UNKNOWN_OPTION;
    t->cls = TOKEN_COLOR;
    t->end = close + 1;
    return 0;
}

struct Element {
    bool has_color = false;
    bool has_kind = false;
    Token color{};
    Token kind{};
    void add(const Token& t) {
        if (t.cls == TOKEN_COLOR) {
            has_color = true;
            color = t;
        } else {
            has_kind = true;
            kind = t;
        }
    }
};

// Walks the elements of a style text and hands each complete element to
// visit(index, element), which returns 0 to go on, kStopWalk to stop there
// or a status. An element is complete once it has taken a token of the other
// class, at a comma, when the next element starts and at the end of the
// text; so a walk stopped at element n reads at most one token after it.
constexpr int kStopWalk = -1;

template <class C, class Visit> int walk_elements(const C* s, int64_t length, Visit visit) {
    if (length > INT32_MAX) return ST_UNKNOWN_OPTION; // more elements than a count holds
    int32_t index = -1;
    Element current;
    bool open = false;     // the element can still take a token of the other class
    TokenClass first = {}; // the class of its first token
    bool pending = false;  // an element not yet handed over
    for (int64_t i = 0; i < length;) {
        Token t;
        if (int st = read_token(s, length, i, &t)) return st;
        if (t.cls == TOKEN_COMMA && i == 0) return ST_UNKNOWN_OPTION;
        if (t.cls != TOKEN_COMMA && open && t.cls != first) {
            current.add(t);
            open = false;
        } else if (t.cls == TOKEN_COMMA) {
            open = false;
        } else {
            if (pending) {
                if (int st = visit(index, current)) return st;
                pending = false;
            }
            ++index;
            current = Element();
            current.add(t);
            open = true;
            first = t.cls;
            pending = true;
        }
        i = t.end;
        if (pending && !open) {
            if (int st = visit(index, current)) return st;
            pending = false;
        }
    }
    if (pending) return visit(index, current);
    return 0;
}

// Replaces the flag byte, as the arrow, stairs and stem kinds do.
void set_flags(PlotStyle* style, uint8_t flags, bool upper) {
    style->flags = upper ? uint8_t(flags | kStyleThick) : flags;
}

int apply_element(const Element& e, PlotStyle* style) {
    const bool colored = e.has_color;
    const bool upper = colored && e.color.upper;
    const ColorWord color = e.color.color;
    if (colored) style->flags &= uint8_t(~kStyleDefaultColor);
    if (!e.has_kind) {
        style->line_color = color;
        if (style->marker != 0) style->marker_edge_color = color;
        if (style->flags & kStyleFill) style->fill_color = color;
        if (upper) style->flags |= kStyleThick;
    } else {
        const char kind = e.kind.kind;
        switch (kind) {
        case ' ':
            style->line_style = 0;
            style->marker = 0;
            break;
        case '_':
        case '-':
        case ':':
        case '!':
        case 'n':
            style->line_style = kind;
            style->marker = 0;
            if (colored) style->line_color = color;
            if (upper) style->flags |= kStyleThick;
            break;
        case '.':
        case 'o':
        case 'x':
        case '+':
        case '*':
        case '^':
        case 'v':
        case '[':
        case '<':
            style->line_style = 0;
            style->marker = kind == '<' ? 'd' : kind;
            if (colored) style->marker_edge_color = color;
            if (upper) style->flags |= kStyleThick;
            break;
        case 'a':
        case 'A':
        case 's':
            style->line_style = '_';
            style->marker = 0;
            if (colored) style->line_color = color;
            // These kinds drop the default-colour flag, so the marker colours
            // are read as they stand: arrow heads take the line's colour,
            // not the base's marker colours (white in the figure's draw
            // style, which would hide them).
            if (kind != 's')
                style->marker_edge_color = style->marker_face_color = style->line_color;
            set_flags(style,
                      kind == 'a'   ? kStyleArrowEnd
                      : kind == 'A' ? uint8_t(kStyleArrowEnd | kStyleArrowStart)
                                    : kStyleStairs,
                      upper);
            break;
        case 't':
            style->line_style = '_';
            style->marker = 'o';
            if (colored) style->line_color = color;
            // The stems' markers are outlined in the line's colour, also
            // without a colour letter (see 'a').
            style->marker_edge_color = style->line_color;
            set_flags(style, kStyleStems, upper);
            break;
        case 'f':
            style->line_style = 0;
            style->marker = 0;
            if (colored) style->fill_color = style->line_color = color;
            style->flags = colored ? kStyleFill : uint8_t(kStyleFill | kStyleDefaultColor);
            break;
        default:
            return ST_UNKNOWN_OPTION;
        }
    }
    if (upper && style->line_style == 'n') style->line_style = '_';
    return 0;
}

template <class C> int count_elements(const C* text, int64_t length, int32_t* count) {
    int32_t n = 0;
    int st = walk_elements(text, length, [&n](int32_t, const Element&) {
        ++n;
        return 0;
    });
    if (st == 0) *count = n;
    return st;
}

template <class C>
int style_text_apply(const C* text, int64_t length, int32_t n, int32_t* count, PlotStyle* style) {
    if (n < 0) return count_elements(text, length, count);
    int applied = 0;
    int st = walk_elements(text, length, [&](int32_t index, const Element& e) {
        if (index < n) return 0;
        applied = apply_element(e, style);
        return kStopWalk;
    });
    if (st == kStopWalk) return applied;
    return st != 0 ? st : ST_UNKNOWN_OPTION; // the text has no element n
}

template <class C>
int style_text_cycled(const C* text, int64_t length, int64_t index, const PlotStyle* base,
                      PlotStyle* style) {
    if (base)
        *style = *base;
    else
        init_plot_style(style);
    if (length <= 0) return 0;
    int32_t count = 0;
    if (int st = count_elements(text, length, &count)) return st;
    if (count <= 0) return 0; // commas alone
    int64_t n = index % count;
    if (n < 0) n += count;
    return style_text_apply(text, length, int32_t(n), &count, style);
}

template <class C> bool color_text(const C* text, int64_t length, ColorWord* color) {
    if (length > 0 && unit_at(text, 0) == '#') {
        return (length == 4 || length == 5 || length == 7 || length == 9) &&
               hex_color(text + 1, length - 1, color);
    }
    for (const ColorName& c : kColorNames) {
        int64_t k = 0;
        while (k < length && c.name[k] != 0 && ascii_lower(unit_at(text, k)) == c.name[k])
            ++k;
        if (k == length && c.name[k] == 0) {
            *color = c.color;
            return true;
        }
    }
    return false;
}

} // namespace

void init_plot_style(PlotStyle* style) {
    *style = PlotStyle{0, 0,           '_',         0,           kStyleDefaultColor,
                       0, 0xff000000u, 0xff000000u, 0xff000000u, 0xffffffffu};
}

int parse_style_string(const char* text, int64_t length, int32_t n, int32_t* count,
                       PlotStyle* style) {
    return style_text_apply(text, length, n, count, style);
}

int style_from_string_cycled(const char* text, int64_t length, int64_t index, const PlotStyle* base,
                             PlotStyle* style) {
    return style_text_cycled(text, length, index, base, style);
}

bool color_from_text(const char* text, int64_t length, ColorWord* color) {
    return color_text(text, length, color);
}

const char* color_name_of(ColorWord color) {
    for (const ColorName& c : kColorNames)
        if (c.color == color) return c.name;
    return nullptr;
}

int parse_style_elements(const uint16_t* text, int64_t length, const PlotStyle* base,
                         PlotStyle* styles, int32_t count) {
    int st = walk_elements(text, length, [&](int32_t index, const Element& e) {
        if (index >= count) return kStopWalk;
        styles[index] = *base;
        return apply_element(e, &styles[index]);
    });
    return st == kStopWalk ? 0 : st;
}

int parse_style_string(const uint16_t* text, int64_t length, int32_t n, int32_t* count,
                       PlotStyle* style) {
    return style_text_apply(text, length, n, count, style);
}

int style_from_string_cycled(const uint16_t* text, int64_t length, int64_t index,
                             const PlotStyle* base, PlotStyle* style) {
    return style_text_cycled(text, length, index, base, style);
}

bool color_from_text(const uint16_t* text, int64_t length, ColorWord* color) {
    return color_text(text, length, color);
}
