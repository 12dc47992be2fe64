// The default emit callback: MathML written from a table of templates. "$"
// in a template writes the node's text, "%c" its colour when it differs from
// its parent's, "%f" its font, other "%" letters go to the row's writer.
#include "formats/tex/tex_internal.h"

namespace {

// One output rule. open is written when a node opens and close when it closes; child_start and
// child_end wrap each child, and separator goes between children. A null text writes nothing, and
// writer handles "%" letters other than c and f.
struct TexTemplate {
    int32_t kind; // -1 any, -2 ends the table
    int32_t cp;   // 0 any
    const char* open;
    const char* close;
    const char* child_start;
    const char* child_end;
    const char* separator;
    TexWriter writer;
};

constexpr const char* kNo = nullptr;

// tex_emit_mathml takes the first row whose kind and cp both fit, so rows for one code point must
// come before the catch-all row of their kind. A catch-all row also hides every later row for that
// kind, the kind -1 rows included: a kind 0 node is always served by the "<mrow%c>" rows above
// them. Example: kind 12 with text 0x2032 gets the first row, and with text "x" the fifth.
const TexTemplate kTemplates[] = {
    {12, 0x2032, "<mo%c>&prime;</mo>", kNo, kNo, kNo, kNo, nullptr},
    {12, 0x2033, "<mo%c>&Prime;</mo>", kNo, kNo, kNo, kNo, nullptr},
    {12, 0x2034, "<mo%c>&tprime;</mo>", kNo, kNo, kNo, kNo, nullptr},
    {12, 0x2057, "<mo%c>&qprime;</mo>", kNo, kNo, kNo, kNo, nullptr},
    {12, 0, "<mi%f%c>$</mi>", kNo, kNo, kNo, kNo, nullptr},
    {13, 0, "<mn%f%c>$</mn>", kNo, kNo, kNo, kNo, nullptr},
    {19, 0xE051, "<none/>", kNo, kNo, kNo, kNo, nullptr},
    {14, 0, "<mtext%f%c>$</mtext>", kNo, kNo, kNo, kNo, nullptr},
    {4, 0x7C, "<mrow%c><mo stretchy=\"false\">$</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {4, 0, "<mrow%c><mo>$</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {0, 0xE054, "<mrow%c>", "</mrow>", kNo, kNo, "<mo>&it;</mo>", nullptr},
    {0, 0xE055, "<mrow%c>", "</mrow>", kNo, kNo, "<mo>&af;</mo>", nullptr},
    {0, 0xE00D, "<mfrac%c>", "</mfrac>", kNo, kNo, kNo, nullptr},
    {0, 0xE000, "<mtable%c>", "</mtable>", "<mtr><mtd>", "</mtd></mtr>", kNo, nullptr},
    {0, 0x7C, "<mrow%c>", "</mrow>", kNo, kNo, "<mo stretchy=\"false\">|</mo>", nullptr},
    {0, 0, "<mrow%c>", "</mrow>", kNo, kNo, "<mo>$</mo>", nullptr},
    {1, 0, "<mrow%c>", "</mrow>", kNo, kNo, "<mo>$</mo>", nullptr},
    {5, 0, "<mrow%c><mi>$</mi><mo>&af;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {6, 0, "<mi%c>$</mi>", kNo, kNo, kNo, kNo, nullptr},
    {7, 0, "<mrow%c>", "</mrow>", kNo, kNo, kNo, nullptr},
    {8, 0, "<mo stretchy=\"false\"%c>$</mo>", kNo, kNo, kNo, kNo, nullptr},
    {9, 0, "<mrow%c>", "</mrow>", kNo, kNo, kNo, nullptr},
    {10, 0x3C, "<mo%c>&lang;</mo>", kNo, kNo, kNo, kNo, nullptr},
    {10, 0x3E, "<mo%c>&rang;</mo>", kNo, kNo, kNo, kNo, nullptr},
    {10, 0x2F, "<mo%c stretchy=\"true\">/</mo>", kNo, kNo, kNo, kNo, nullptr},
    {10, 0x5C, "<mo stretchy=\"true\"%c>\\</mo>", kNo, kNo, kNo, kNo, nullptr},
    {10, 0, "<mo%c>$</mo>", kNo, kNo, kNo, kNo, nullptr},
    {3, 0x220F, "<mrow%c><mo>&prod;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x2210, "<mrow%c><mo>&coprod;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x2211, "<mrow%c><mo>&sum;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x222B, "<mrow%c><mo>&int;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x222C, "<mrow%c><mo>&Int;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x222D, "<mrow%c><mo>&iiint;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x2A0C, "<mrow%c><mo>&iiiint;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x222E, "<mrow%c><mo>&oint;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x222F, "<mrow%c><mo>&Conint;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x22C0, "<mrow%c><mo>&bigwedge;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x22C1, "<mrow%c><mo>&bigvee;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x22C2, "<mrow%c><mo>&bigcap;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x22C3, "<mrow%c><mo>&bigcup;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x2A00, "<mrow%c><mo>&bigodot;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x2A01, "<mrow%c><mo>&bigoplus;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x2A02, "<mrow%c><mo>&bigotimes;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x2A04, "<mrow%c><mo>&biguplus;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {3, 0x2A06, "<mrow%c><mo>&bigsqcup;</mo>", "</mrow>", kNo, kNo, kNo, nullptr},
    {16, 0xE05F, "<mrow><mspace width=\"0.17em\"/>", "</mrow>", kNo, kNo, kNo, nullptr},
    {15, 0xE05F, "<mrow>", "</mrow>", kNo, kNo, "<mspace width=\"0.17em\"/>", nullptr},
    {16, 0xE060, "<mrow><mspace width=\"-0.17em\"/>", "</mrow>", kNo, kNo, kNo, nullptr},
    {15, 0xE060, "<mrow>", "</mrow>", kNo, kNo, "<mspace width=\"-0.17em\"/>", nullptr},
    {16, 0xE061, "<mrow><mspace width=\"0.22em\"/>", "</mrow>", kNo, kNo, kNo, nullptr},
    {15, 0xE061, "<mrow>", "</mrow>", kNo, kNo, "<mspace width=\"0.22em\"/>", nullptr},
    {16, 0xE062, "<mrow><mspace width=\"0.28em\"/>", "</mrow>", kNo, kNo, kNo, nullptr},
    {15, 0xE062, "<mrow>", "</mrow>", kNo, kNo, "<mspace width=\"0.28em\"/>", nullptr},
    {16, 0xE063, "<mrow><mspace width=\"1em\"/>", "</mrow>", kNo, kNo, kNo, nullptr},
    {15, 0xE063, "<mrow>", "</mrow>", kNo, kNo, "<mspace width=\"1em\"/>", nullptr},
    {16, 0xE064, "<mrow><mspace width=\"2em\"/>", "</mrow>", kNo, kNo, kNo, nullptr},
    {15, 0xE064, "<mrow>", "</mrow>", kNo, kNo, "<mspace width=\"2em\"/>", nullptr},
    {16, 0xE065, "<mrow><mspace width=\"0.22em\"/>", "</mrow>", kNo, kNo, kNo, nullptr},
    {15, 0xE065, "<mrow>", "</mrow>", kNo, kNo, "<mspace width=\"0.22em\"/>", nullptr},
    {-1, 0xE03E, "<mover%c>", "<mo>\xB4</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE03F, "<mover%c>", "<mo stretchy=\"false\">&OverBar;</mo></mover>", kNo, kNo, kNo,
     nullptr},
    {-1, 0xE040, "<mover%c>", "<mo>&breve;</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE041, "<mover%c>", "<mo stretchy=\"false\">&caron;</mo></mover>", kNo, kNo, kNo,
     nullptr},
    {-1, 0xE042, "<mover%c>", "<mo>&TripleDot;</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE043, "<mover%c>", "<mo>&DoubleDot;</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE044, "<mover%c>", "<mo>&dot;</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE045, "<mover%c>", "<mo>`</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE046, "<mover%c>", "<mo stretchy=\"false\">^</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE047, "<mover%c>", "<mo>&OverBar;</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE04A, "<mover%c>", "<mo stretchy=\"false\">~</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE04B, "<munder%c>", "<mo>&UnderBar;</mo></munder>", kNo, kNo, kNo, nullptr},
    {-1, 0xE04C, "<mover%c>", "<mo>&RightArrow;</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE04D, "<mover%c>", "<mo>^</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE04E, "<mover%c>", "<mo>~</mo></mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE049, "<msqrt%c>", "</msqrt>", kNo, kNo, kNo, nullptr},
    {-1, 0xE011, "<mroot%c>", "</mroot>", kNo, kNo, kNo, nullptr},
    {-1, 0xE058, "<msup%c>", "</msup>", kNo, kNo, kNo, nullptr},
    {-1, 0xE059, "<msub%c>", "</msub>", kNo, kNo, kNo, nullptr},
    {-1, 0xE05A, "<msubsup%c>", "</msubsup>", kNo, kNo, kNo, nullptr},
    {-1, 0xE05C, "<mover%c>", "</mover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE05D, "<munder%c>", "</munder>", kNo, kNo, kNo, nullptr},
    {-1, 0xE05E, "<munderover%c>", "</munderover>", kNo, kNo, kNo, nullptr},
    {-1, 0xE048, "<mphantom%c>", "</mphantom>", kNo, kNo, kNo, nullptr},
    {-1, 0xE009, "<mtable%c>", "</mtable>", kNo, kNo, kNo, nullptr},
    {-1, 0xE056, "<mtr%c>", "</mtr>", kNo, kNo, kNo, nullptr},
    {-1, 0xE057, "<mtd%c>", "</mtd>", kNo, kNo, kNo, nullptr},
    {-1, 0xE00E, "<mfenced%c><mtable>", "</mtable></mfenced>", kNo, kNo, kNo, nullptr},
    {-1, 0xE002, "<mfenced open=\"[\" close=\"]\"%c><mtable>", "</mtable></mfenced>", kNo, kNo, kNo,
     nullptr},
    {-1, 0xE003, "<mfenced open=\"{\" close=\"}\"%c><mtable>", "</mtable></mfenced>", kNo, kNo, kNo,
     nullptr},
    {-1, 0xE014, "<mfenced open=\"|\" close=\"|\"%c><mtable>", "</mtable></mfenced>", kNo, kNo, kNo,
     nullptr},
    {-1, 0xE015, "<mfenced open=\"&Vert;\" close=\"&Vert;\"%c><mtable>", "</mtable></mfenced>", kNo,
     kNo, kNo, nullptr},
    {17, 0, "%B", "%E", kNo, kNo, kNo, tex_write_array},
    {-2, 0, kNo, kNo, kNo, kNo, kNo, nullptr},
};
// Adding or removing a row means changing this count as well.
static_assert(sizeof kTemplates / sizeof kTemplates[0] == 93, "92 rows and the end row");

struct OutputColour {
    const char* name;
    uint32_t value;
};
// Colour names for output, used by put_colour only when the whole value matches, low byte
// included. They differ from the input names in kColours: input "green" (0x00FF00FF) comes out as
// "lime", and "violet" (0x800080FF) as "purple".
const OutputColour kOutputColours[] = {
    {"black", 0x000000FF},  {"silver", 0xC0C0C0FF}, {"gray", 0x808080FF},   {"white", 0xFFFFFFFF},
    {"maroon", 0x800000FF}, {"red", 0xFF0000FF},    {"purple", 0x800080FF}, {"fuchsia", 0xFF00FFFF},
    {"green", 0x008000FF},  {"lime", 0x00FF00FF},   {"olive", 0x808000FF},  {"yellow", 0xFFFF00FF},
    {"navy", 0x000080FF},   {"blue", 0x0000FFFF},   {"teal", 0x008080FF},   {"aqua", 0x00FFFFFF},
};

// Never writes past room. On overflow the count stays where it was and units already written
// remain, so the caller gets partial output together with the error.
int put(int32_t unit, int32_t* out, int32_t* count, int32_t room) {
    if (*count >= room) return TEX_WRITE_OVERFLOW;
    out[(*count)++] = unit;
    return TEX_OK;
}

// Each byte becomes one unit, so a byte above 0x7F, such as the one in the 0xE03E row, is written
// as a single unit of that value.
int put_text(const char* text, int32_t* out, int32_t* count, int32_t room) {
    for (; *text != 0; ++text)
        if (int st = put(static_cast<unsigned char>(*text), out, count, room)) return st;
    return TEX_OK;
}

// Otherwise writes "#" and the hex of the top three bytes; the low byte is never written. When
// every channel is a multiple of 17, each takes one digit: 0x336699FF has channels 51, 102 and 153
// and gives "#369". 0xBF0040FF has 191 % 17 = 4 and gives "#bf0040".
int put_colour(uint32_t colour, int32_t* out, int32_t* count, int32_t room) {
    for (const OutputColour& row : kOutputColours)
        if (row.value == colour) return put_text(row.name, out, count, room);
    const uint32_t channels[3] = {colour >> 24, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF};
    const bool short_form = channels[0] % 17 == 0 && channels[1] % 17 == 0 && channels[2] % 17 == 0;
    const char* digits = "0123456789abcdef";
    if (int st = put('#', out, count, room)) return st;
    for (uint32_t v : channels) {
        if (short_form) {
            if (int st = put(digits[v / 17], out, count, room)) return st;
            continue;
        }
        if (int st = put(digits[v >> 4], out, count, room)) return st;
        if (int st = put(digits[v & 15], out, count, room)) return st;
    }
    return TEX_OK;
}

bool is_ascii_letter(int32_t cp) {
    return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
}
bool is_ascii_digit(int32_t cp) {
    return cp >= '0' && cp <= '9';
}

// '&' at cps[k] begins a complete reference: '&' name ';', or '&#' digits
// ';' naming a character.
bool begins_reference(const int32_t* cps, int32_t n, int32_t k) {
    // "&amp;" and "&#38;" qualify. "&#0;", "&#55296;" (a surrogate) and "& b" do not, and a
    // missing ';' rejects either form.
    int32_t i = k + 1;
    if (i < n && cps[i] == '#') {
        int64_t value = 0;
        int32_t digits = 0;
        for (++i; i < n && is_ascii_digit(cps[i]); ++i, ++digits)
            if (value <= 0x10FFFF) value = value * 10 + (cps[i] - '0');
        return digits > 0 && i < n && cps[i] == ';' && value > 0 && value <= 0x10FFFF &&
               !(value >= 0xD800 && value < 0xE000);
    }
    if (i >= n || !is_ascii_letter(cps[i])) return false;
    while (i < n && (is_ascii_letter(cps[i]) || is_ascii_digit(cps[i])))
        ++i;
    return i < n && cps[i] == ';';
}

} // namespace

// Writes code points as XML text in UTF-16 units. Surrogate code points are dropped, and those at
// or above 0x10000 become a pair: 0x1F600 gives D83D DE00. The first overflow stops the loop, and
// the units written before it are kept.
int tex_write_escaped(const int32_t* cps, int32_t n, int32_t* out, int32_t* count, int32_t room) {
    for (int32_t k = 0; k < n; ++k) {
        const int32_t cp = cps[k];
        int st = TEX_OK;
        if (cp == '<') {
            st = put_text("&lt;", out, count, room);
        } else if (cp == '>') {
            st = put_text("&gt;", out, count, room);
        } else if (cp == '"') {
            st = put_text("&quot;", out, count, room);
        } else if (cp == '&') {
            // A reference may be meant; a bare '&' would end the XML there.
            st = begins_reference(cps, n, k) ? put('&', out, count, room)
                                             : put_text("&amp;", out, count, room);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        } else if (cp >= 0x10000) {
            // Code points whose low 16 bits are FFFE or FFFF are dropped as well.
            if ((cp & 0xFFFE) == 0xFFFE) continue;
            st = put(0xD800 + ((cp - 0x10000) >> 10), out, count, room);
            if (st == TEX_OK) st = put(0xDC00 + ((cp - 0x10000) & 0x3FF), out, count, room);
        } else {
            st = put(cp, out, count, room);
        }
        if (st) return st;
    }
    return TEX_OK;
}

// Expands one template. Literal characters are copied without escaping, so templates must carry
// their own entities, while "$" writes the node's text through tex_write_escaped. A "%" that ends
// the template is copied as it is. Example: "<mi%f%c>$</mi>" with font 3, same_colour true and
// text "x" gives <mi mathvariant="italic">x</mi>.
int tex_write_template(const char* text, const int32_t* cps, int32_t n, int32_t font,
                       bool same_colour, uint32_t colour, TexWriter writer, int32_t* out,
                       int32_t* count, int32_t room) {
    // Fonts 1 to 3 index this array; font 0 or any other value adds no attribute.
    static const char* const kFonts[] = {nullptr, "normal", "bold", "italic"};
    for (const char* p = text; *p != 0; ++p) {
        int st = TEX_OK;
        if (*p == '$') {
            st = tex_write_escaped(cps, n, out, count, room);
        } else if (*p == '%' && p[1] != 0) {
            const char letter = *++p;
            if (letter == 'c') {
                if (!same_colour) {
                    st = put_text(" mathcolor=\"", out, count, room);
                    if (st == TEX_OK) st = put_colour(colour, out, count, room);
                    if (st == TEX_OK) st = put('"', out, count, room);
                }
            } else if (letter == 'f') {
                if (font >= 1 && font <= 3) {
                    st = put_text(" mathvariant=\"", out, count, room);
                    if (st == TEX_OK) st = put_text(kFonts[font], out, count, room);
                    if (st == TEX_OK) st = put('"', out, count, room);
                }
            } else if (writer != nullptr) {
                st = writer(letter, cps, n, font, same_colour, colour, out, room, count);
            }
        } else {
            st = put(static_cast<unsigned char>(*p), out, count, room);
        }
        if (st) return st;
    }
    return TEX_OK;
}

// Writer for the kind 17 row. It acts only when the text has at least three code points and starts
// with 0, and it reads cps[1] and cps[2] as bit masks of left- and right-aligned columns. "%E"
// writes </mtable>; "%B" writes the opening tag, with no columnalign when both masks are 0.
int tex_write_array(char letter, const int32_t* cps, int32_t n, int32_t, bool, uint32_t,
                    int32_t* out, int32_t room, int32_t* count) {
    if (n < 3 || cps[0] != 0) return TEX_OK;
    if (letter == 'E') return put_text("</mtable>", out, count, room);
    if (letter != 'B') return TEX_OK;
    const auto left = static_cast<uint32_t>(cps[1]);
    const auto right = static_cast<uint32_t>(cps[2]);
    if ((left | right) == 0) return put_text("<mtable>", out, count, room);
    if (int st = put_text("<mtable columnalign=\"", out, count, room)) return st;
    // Bit k describes column k: left wins over right, and a column with neither is centred. Only
    // the first four bits count, up to the highest one set. Example: left 1 and right 4 give "left
    // center right", because 5 >> 3 is 0 and the loop stops.
    for (uint32_t k = 0; k <= 3 && ((left | right) >> k) != 0; ++k) {
        const char* word = (left >> k) & 1 ? "left" : (right >> k) & 1 ? "right" : "center";
        if (k > 0)
            if (int st = put(' ', out, count, room)) return st;
        if (int st = put_text(word, out, count, room)) return st;
    }
    return put_text("\">", out, count, room);
}

// Called once for each event of each node. It finds the first matching row and writes that row's
// part for the event, using the node's text, font and colour. cp is compared only when the text is
// a single code point, so longer texts fall to cp-0 rows. With no matching row, as for a kind 3
// node with an unlisted code point, it returns TEX_CONVERSION.
int tex_emit_mathml(int32_t kind, int32_t event, int32_t child_count, int32_t child_index,
                    const int32_t* cps, int32_t n, int32_t font, bool same_colour, uint32_t colour,
                    int32_t* out, int32_t room, int32_t* written, void*) {
    const TexTemplate* row = kTemplates;
    for (;; ++row) {
        if (row->kind == -2) return TEX_CONVERSION;
        if ((row->kind == -1 || row->kind == kind) &&
            (row->cp == 0 || (n == 1 && cps[0] == row->cp)))
            break;
    }
    auto expand = [&](const char* text) {
        if (text == nullptr) return int(TEX_OK);
        return tex_write_template(text, cps, n, font, same_colour, colour, row->writer, out,
                                  written, room);
    };
    switch (event) {
    case TEX_EVENT_OPEN:
        return expand(row->open);
    case TEX_EVENT_CHILD_START:
        // The separator goes before every child but the first, giving child, separator, child.
        if (child_index > 0)
            if (int st = expand(row->separator)) return st;
        return expand(row->child_start);
    case TEX_EVENT_CHILD_END:
        return expand(row->child_end);
    case TEX_EVENT_CLOSE:
        // An infix or relation node with a single child still gets its separator, such as
        // "<mo>$</mo>", written once after that child.
        if ((kind == TEX_K_INFIX || kind == TEX_K_RELATION) && child_count == 1)
            if (int st = expand(row->separator)) return st;
        return expand(row->close);
    default:
        return TEX_OK;
    }
}
