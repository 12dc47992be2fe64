// Measuring the text of token elements: trimming, UTF-8 for the host, the
// style of mi, mn, mtext and ms, and the class, spacing and box of an mo.
// The drawing pass prepares its text the same way, so that what is drawn
// is what was measured.
#include <cstring>

#include "formats/mathml/layout/layout_internal.h"

namespace {

// These three code points get their own operator classes (6, 7 and 11) and are dropped as blanks
// when mathml_trim_blanks is called with invisible set.
bool is_invisible(uint16_t u) {
    return u == 0xE89C || u == 0xE89E || u == 0xE8A0;
}

// Both ends are inclusive: in(0x2245, 0x2243, 0x2245) is true.
bool in(uint32_t c, uint32_t first, uint32_t last) {
    return c >= first && c <= last;
}

// A relation gets operator class 3, which gets the widest spacing in operator_spacing and loses
// its spaces at either end of a row in layout_row. Single code points are listed as cases and runs
// of them as ranges.
bool is_relation(uint32_t c) {
    switch (c) {
    case '<':
    case '=':
    case '>':
    case 0x2208:
    case 0x2209:
    case 0x220B:
    case 0x220C:
    case 0x221D:
    case 0x2225:
    case 0x223C:
    case 0x2241:
    case 0x224D:
    case 0x2250:
    case 0x2264:
    case 0x2265:
    case 0x226A:
    case 0x226B:
    case 0x22E0:
    case 0x22E1:
    case 0x2A7D:
    case 0x2A7E:
    case 0x2A95:
    case 0x2A96:
        return true;
    default:
        return in(c, 0x2243, 0x2245) || in(c, 0x2247, 0x2249) || in(c, 0x2260, 0x2262) ||
               in(c, 0x226E, 0x2271) || in(c, 0x227A, 0x227D) || in(c, 0x2280, 0x2289) ||
               in(c, 0x228F, 0x2292);
    }
}

// Accents and thin accents both give an mo a horizontally stretching box. The accents here get a
// half-height of 0.15 em and thin ones 0.05 em in measure_operator.
bool is_accent(uint32_t c) {
    switch (c) {
    case '^':
    case '~':
    case 0x02C7:
    case 0x02D8:
    case 0x203E:
    case 0x2190:
    case 0x2192:
    case 0x2194:
    case 0x23B4:
    case 0x23B5:
        return true;
    default:
        return in(c, 0x23DC, 0x23DF);
    }
}

bool is_thin_accent(uint32_t c) {
    return c == '_' || c == 0x00A8 || c == 0x02D9 || c == 0x20DB || c == 0x20DC;
}

bool is_integral(uint32_t c) {
    return in(c, 0x222B, 0x222F) || c == 0x2232 || c == 0x2233 || c == 0x2A0C;
}

bool is_large_operator(uint32_t c) {
    return in(c, 0x220F, 0x2211) || is_integral(c) || in(c, 0x2295, 0x2297) ||
           in(c, 0x22C0, 0x22C3) || in(c, 0x2A00, 0x2A02) || c == 0x2A04 || c == 0x2A3F;
}

// Only these elements have their text measured; text inside any other element is accepted only
// when blank.
bool is_token(int32_t element) {
    return element == MATHML_MI || element == MATHML_MN || element == MATHML_MO ||
           element == MATHML_MTEXT || element == MATHML_MS;
}

// The character of a text that holds exactly one, else 0.
uint32_t single_character(const uint16_t* text, int32_t n) {
    if (n == 1) return text[0];
    // A high unit h and a low unit l give 0x10000 + (h - 0xD800) * 1024 + (l - 0xDC00). For
    // example, 0xD835 0xDC00 gives 0x10000 + 0xD400 = 0x1D400.
    if (n == 2 && text[0] >= 0xD800 && text[0] < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
        return 0x10000 + ((uint32_t(text[0]) - 0xD800) << 10) + (text[1] - 0xDC00);
    // Empty text, several characters or an unpaired surrogate all give 0, which callers treat as
    // having no single character.
    return 0;
}

// Variants 1 to 4 set the two flags to plain, bold, italic and bold italic. Any other value keeps
// the flags as mathml_token_text set them.
void apply_variant(int32_t variant, TokenText* t) {
    switch (variant) {
    case 1:
        t->italic = 0, t->bold = 0;
        break;
    case 2:
        t->italic = 0, t->bold = 1;
        break;
    case 3:
        t->italic = 1, t->bold = 0;
        break;
    case 4:
        t->italic = 1, t->bold = 1;
        break;
    default:
        break;
    }
}

// A prime written as the superscript of msup or msubsup keeps its base's
// size; node k is the open element, its parent the one below it.
bool is_raised_prime(const LayoutState* state, const LayoutNode& node) {
    // Only class-1 operators, the primes, qualify. Below depth 2 there is no parent on the stack.
    // Sibling 1 of msup and sibling 2 of msubsup are the superscript positions.
    if (node.operator_class != 1 || state->depth < 2) return false;
    const LayoutNode& parent = state->nodes[state->stack[state->depth - 2]];
    return (parent.element == MATHML_MSUP && node.sibling_index == 1) ||
           (parent.element == MATHML_MSUBSUP && node.sibling_index == 2);
}

void set_box(LayoutNode* node, const MathBox& b) {
    node->box.depth = b.depth;
    node->box.height = b.height;
    node->box.width = b.width;
}

// Spaces are fractions of the em e and are narrower from level 1 on. Classes 2 and 4 set only the
// right space, and class 11 and any unlisted class leave both spaces as they were. Example: a
// relation with e = 10 gets 5 on each side at level 0 and 2 in a script.
void operator_spacing(LayoutNode* node, double e) {
    const bool script = node->level >= 1;
    switch (node->operator_class) {
    case 0:
    case 1:
        node->lspace = node->rspace = 0.1 * e;
        break;
    case 2:
        node->rspace = (script ? 0.1 : 0.2) * e;
        break;
    case 3:
        node->lspace = node->rspace = (script ? 0.2 : 0.5) * e;
        break;
    case 4:
        node->rspace = 0.1 * e;
        break;
    case 5:
        node->lspace = node->rspace = (script ? 0.1 : 0.3) * e;
        break;
    case 10:
        node->lspace = node->rspace = 0.1 * e;
        break;
    case 6:
    case 7:
        node->lspace = node->rspace = 0.025 * e;
        break;
    default:
        break;
    }
}

// The box is centred on the baseline. Example: a letter with height 7 and depth -2 gives half = 9
// * 1.6 / 2 = 7.2 for a sum, so the height is 7.2 + 0.1e and the depth -7.2 - 0.1e, and the width
// is 1.2 times the letter's width.
void large_operator_box(const MathLayout* layout, LayoutNode* node, uint32_t c, double e) {
    MathBox letter;
    mathml_measure_ascii(layout, is_integral(c) ? "I" : "S", node->level, &letter);
    double height_factor = 1.6, width_factor = 1.2, skew_factor = 0;
    // The multiple integrals are wider because integrals() in the shapes file draws several
    // overlapping signs in the same width.
    if (c == 0x222B || c == 0x222E) {
        height_factor = 2.4, width_factor = 1.8, skew_factor = -0.32;
    } else if (is_integral(c)) {
        height_factor = 2.4, width_factor = 2.4, skew_factor = -0.24;
    }
    // The factor applies to the whole letter: the baseline runs through
    // its middle, so its height alone would give a sign as small as S.
    const double half = (letter.height - letter.depth) * height_factor / 2;
    node->flags |= MATHML_LARGE_OP;
    node->box.height = half + 0.1 * e;
    node->box.depth = -half - 0.1 * e;
    node->box.width = letter.width * width_factor;
    // The skew is negative for integrals. layout_scripts adds the base's skew to the subscript's
    // x, and layout_limits shifts under and over scripts by it, so scripts follow the slant.
    node->skew += node->box.width * skew_factor;
    // mathml_element_end adds the extra height and depth to the box after this, giving room beyond
    // the drawn sign.
    node->extra_height += 0.1 * e;
    node->extra_depth += 0.1 * e;
}

// The branches are tried in order: vertical fence, accent, large operator, then plain text.
// Spacing is set first, and mathml_element_end later adds lspace and rspace to the width.
void measure_operator(LayoutState* state, LayoutNode* node, const TokenText& t) {
    const MathLayout* layout = state->layout;
    const double e = layout_em(layout, node->level);
    operator_spacing(node, e);
    const uint32_t c = t.first;
    MathBox b;
    // c is 0 for text of more than one character, so such text is always measured as written.
    if (c && mathml_is_vertical_fence(c, node->stretchy)) {
        node->flags |= MATHML_STRETCH_V;
        // At least as tall as a parenthesis: from below the baseline to
        // above the capitals, as a fence round a letter is drawn.
        mathml_measure_ascii(layout, "(", node->level, &b);
        set_box(node, b);
        // layout_row later sets this fence to the row's full height and depth and recomputes its
        // width the same way.
        node->box.width = layout_fence_width(layout, node->level, b.height, b.depth);
    } else if (c && (is_accent(c) || is_thin_accent(c))) {
        // The accent gets only the width of an x here; layout_limits widens it over its base
        // through widen_stretch.
        const double k = is_accent(c) ? 0.15 * e : 0.05 * e;
        node->flags |= MATHML_STRETCH_H;
        mathml_measure_ascii(layout, "x", node->level, &b);
        node->box.width = b.width;
        node->box.depth = -k;
        node->box.height = k;
    } else if (c && is_large_operator(c)) {
        large_operator_box(layout, node, c, e);
    } else {
        // t.level is used rather than node->level, so a raised prime is measured one level lower
        // and keeps its base's size. Operators are never italic or bold.
        mathml_measure(layout, t.text, t.length, t.level, 0, 0, &b);
        set_box(node, b);
    }
}

} // namespace

bool mathml_is_space(uint16_t u) {
    return u == ' ' || u == '\t' || u == '\r' || u == '\n';
}

// Trims in place by moving the caller's pointer and shortening its length, so the result still
// points into the same buffer. An all-blank or empty text ends with length 0.
void mathml_trim_blanks(const uint16_t** text, int32_t* length, bool invisible) {
    const uint16_t* p = *text;
    int32_t n = *length;
    // The invisible-operator code points count as blanks only when invisible is true, so a first
    // trim can keep them for classifying the operator and a second trim drops them before
    // measuring.
    auto blank = [&](uint16_t u) { return mathml_is_space(u) || (invisible && is_invisible(u)); };
    while (n > 0 && blank(p[0]))
        ++p, --n;
    while (n > 0 && blank(p[n - 1]))
        --n;
    *text = p;
    *length = n;
}

bool mathml_text_to_utf8(MathLayout* layout, const uint16_t* units, int32_t n, char** out,
                         int32_t* out_length) {
    // A UTF-16 unit never needs more than 3 bytes, and a surrogate pair uses two units for 4
    // bytes, so n * 3 plus one byte for the terminating zero always fits. The product is taken in
    // 64 bits so a large n cannot overflow it.
    auto* bytes = static_cast<char*>(mathml_alloc(layout, int64_t(n) * 3 + 1));
    *out = bytes;
    *out_length = 0;
    // On allocation failure *out is null and *out_length 0; mathml_token_text then returns false
    // and mathml_element_text sets out_of_memory.
    if (!bytes) return false;
    auto* b = reinterpret_cast<unsigned char*>(bytes);
    int32_t w = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t c = units[i];
        // Only a high surrogate directly followed by a low one is combined, and ++i then skips the
        // low unit so it is not encoded twice.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        // Example: U+2212 is below 0x10000 and takes 3 bytes, E2 88 92 (0xE0 | 2, 0x80 | 0x08,
        // 0x80 | 0x12).
        if (c < 0x80) {
            b[w++] = uint8_t(c);
        } else if (c < 0x800) {
            b[w++] = uint8_t(0xC0 | (c >> 6));
            b[w++] = uint8_t(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            b[w++] = uint8_t(0xE0 | (c >> 12));
            b[w++] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            b[w++] = uint8_t(0x80 | (c & 0x3F));
        } else {
            b[w++] = uint8_t(0xF0 | (c >> 18));
            b[w++] = uint8_t(0x80 | ((c >> 12) & 0x3F));
            b[w++] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            b[w++] = uint8_t(0x80 | (c & 0x3F));
        }
    }
    // The terminating zero sits at w, inside the n * 3 + 1 bytes, and is not counted in
    // *out_length.
    b[w] = 0;
    *out_length = w;
    return true;
}

// The class decides the spacing in operator_spacing. The plus-minus family is class 4 (right space
// only) as a first child, else class 5 (space on both sides).
int32_t mathml_operator_class(uint32_t c, bool first_child) {
    switch (c) {
    case '+':
    case '-':
    case 0x00B1:
    case 0x2212:
    case 0x2213:
        return first_child ? 4 : 5;
    case ',':
        return 2;
    case 0x00B7:
    case 0x22C5:
        return 10;
    case 0x2032:
    case 0x2033:
    case 0x2034:
    case 0x2057:
        return 1;
    case 0xE89C:
        return 6;
    case 0xE89E:
        return 7;
    case 0xE8A0:
        return 11;
    default:
        return is_relation(c) ? 3 : 0;
    }
}

// The bracket-like characters always stretch vertically, while slashes and angle signs stretch
// only when stretchy is 2.
bool mathml_is_vertical_fence(uint32_t c, int32_t stretchy) {
    switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '|':
    case '}':
    case 0x2016:
    case 0x2308:
    case 0x2309:
    case 0x230A:
    case 0x230B:
    case 0x27E8:
    case 0x27E9:
        return true;
    case '/':
    case '<':
    case '>':
    case '\\':
        return stretchy == 2;
    default:
        return false;
    }
}

// The width is 0.15 of the span from depth to height, e.g. height 12 and depth -8 give 3. A zero
// span falls back to 0.3 em.
double layout_fence_width(const MathLayout* layout, int32_t level, double height, double depth) {
    const double d = 0.15 * (height - depth);
    return d == 0 ? 0.3 * layout_em(layout, level) : d;
}

bool mathml_token_text(LayoutState* state, int32_t k, const uint16_t* text, int32_t length,
                       TokenText* t) {
    MathLayout* layout = state->layout;
    LayoutNode* node = &state->nodes[k];
    // Zeroing leaves owned null, first 0 and both style flags off, so every field not set below
    // has a known value.
    std::memset(static_cast<void*>(t), 0, sizeof *t);
    t->level = node->level;
    t->drawable = is_token(node->element);
    // Blanks are trimmed before the single-character test, so " x " counts as the one character x.
    mathml_trim_blanks(&text, &length, false);
    t->first = single_character(text, length);
    if (node->element == MATHML_MO) {
        // An ASCII hyphen and apostrophe are taken as minus and prime, so they get those
        // characters' class, box and glyph.
        if (t->first == '-') t->first = 0x2212;
        if (t->first == '\'') t->first = 0x2032;
        node->operator_class =
            t->first ? mathml_operator_class(t->first, node->sibling_index == 0) : 0;
        // The text is switched to a one-unit static so that the substituted character, not the
        // typed one, is measured and drawn; static storage outlives this call.
        if (t->first == 0x2212 || t->first == 0x2032) {
            static const uint16_t kMinus = 0x2212, kPrime = 0x2032;
            text = t->first == 0x2212 ? &kMinus : &kPrime;
        }
        // A raised prime is taken one level down, but never below 0.
        if (is_raised_prime(state, *node) && t->level > 0) --t->level;
    } else {
        // Only a single-character mi is italic by default, so a multi-letter mi stays upright
        // unless its variant says otherwise.
        t->italic = node->element == MATHML_MI && t->first != 0;
        apply_variant(node->variant, t);
    }
    // The invisible operators have no glyph.
    mathml_trim_blanks(&text, &length, true);
    // Without UTF-8 the text points into the caller's buffer or the static above, and nothing is
    // owned.
    if (!layout->utf8) {
        t->text = text;
        t->length = length;
        return true;
    }
    // On success t->length becomes the byte count, not the number of UTF-16 units.
    if (!mathml_text_to_utf8(layout, text, length, &t->owned, &t->length)) return false;
    t->text = t->owned;
    return true;
}

// This call pairs with each successful mathml_token_text. Clearing owned keeps a second call from
// releasing the same block again.
void mathml_token_done(LayoutState* state, TokenText* t) {
    mathml_release(state->layout, t->owned);
    t->owned = nullptr;
}

// The callback data is the LayoutState. Text with no open node, or inside a non-token element,
// passes only when it is blank after trimming.
bool mathml_element_text(const uint16_t* text, int32_t length, void* data) {
    auto* state = static_cast<LayoutState*>(data);
    mathml_trim_blanks(&text, &length, false);
    const int32_t k = mathml_open_node(state);
    if (k < 0 || !is_token(state->nodes[k].element)) return length == 0;
    TokenText t;
    if (!mathml_token_text(state, k, text, length, &t)) {
        // mathml_token_text fails only when the UTF-8 buffer cannot be allocated.
        state->out_of_memory = 1;
        return false;
    }
    LayoutNode* node = &state->nodes[k];
    if (node->element == MATHML_MO) {
        measure_operator(state, node, t);
    } else {
        MathBox b;
        mathml_measure(state->layout, t.text, t.length, t.level, t.italic, t.bold, &b);
        set_box(node, b);
    }
    mathml_token_done(state, &t);
    return true;
}
