// The element tree: one node per element in document order, linked to its
// parent's children, with the attributes that layout and drawing read. The
// stack and the node array grow by doubling, so that memory stays linear
// with an allocator that never frees.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/mathml/layout/layout_internal.h"

namespace {

// The index of each name is its element number, so the order must match the MATHML_ constants that
// the switches and mathml_ending_node compare against; mathml_element_number scans indices up to
// MATHML_MUNDEROVER.
const char* const kElementNames[] = {
    "math",    "merror",   "mfenced", "mfrac", "mi",    "mn",     "mo",     "mover",
    "mpadded", "mphantom", "mroot",   "mrow",  "ms",    "mspace", "msqrt",  "msub",
    "msubsup", "msup",     "mtable",  "mtd",   "mtext", "mtr",    "munder", "munderover",
};

// A colour keyword with its red, green and blue bytes, which mathml_parse_color copies out
// unchanged.
struct NamedColour {
    const char* name;
    uint8_t rgb[3];
};
// Searched in this order by mathml_parse_color after the hexadecimal forms have been ruled out.
const NamedColour kColours[] = {
    {"black", {0, 0, 0}},          {"silver", {0xC0, 0xC0, 0xC0}}, {"gray", {0x80, 0x80, 0x80}},
    {"white", {0xFF, 0xFF, 0xFF}}, {"maroon", {0x80, 0, 0}},       {"red", {0xFF, 0, 0}},
    {"purple", {0x80, 0, 0x80}},   {"fuchsia", {0xFF, 0, 0xFF}},   {"green", {0, 0x80, 0}},
    {"lime", {0, 0xFF, 0}},        {"olive", {0x80, 0x80, 0}},     {"yellow", {0xFF, 0xFF, 0}},
    {"navy", {0, 0, 0x80}},        {"blue", {0, 0, 0xFF}},         {"teal", {0, 0x80, 0x80}},
    {"aqua", {0, 0xFF, 0xFF}},
};

// Magnitudes beyond this are taken as this: every sum and product of
// lengths then stays finite.
constexpr double kLengthLimit = 1e15;
// An mpadded size written without a sign is absolute; the mark tells it
// from padding until the element ends.
constexpr double kAbsoluteMark = 1e9;

bool equals(const uint16_t* value, const char* word) {
    return xml_name_equals(value, word, false);
}

// Any unit that is not a hexadecimal digit reads as 0, so a malformed "#" colour still gives bytes
// rather than an error; for example 'C' gives 12.
int hex_digit(uint16_t u) {
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return 0;
}

// Doubles the array, copies the old entries into the new block and only then releases the old one.
// The cap of 2^29 keeps the doubled count within int32_t. On any failure the array and its
// capacity are left as they were. For example, a stack of 16 four-byte entries becomes 32 entries
// in a 128-byte block.
bool grow(MathLayout* layout, void** array, int32_t* capacity, int64_t entry) {
    if (*capacity > (1 << 29)) return false;
    const int32_t larger = *capacity * 2;
    void* bigger = mathml_alloc(layout, larger * entry);
    if (!bigger) return false;
    std::memcpy(bigger, *array, size_t(*capacity * entry));
    mathml_release(layout, *array);
    *array = bigger;
    *capacity = larger;
    return true;
}

// Elements whose children after the first are laid out one script level deeper. For msup the base
// keeps the parent's level and the exponent is one level deeper; for mroot the index is the deeper
// child.
bool raises_level(int32_t element) {
    switch (element) {
    case MATHML_MOVER:
    case MATHML_MROOT:
    case MATHML_MSUB:
    case MATHML_MSUBSUP:
    case MATHML_MSUP:
    case MATHML_MUNDER:
    case MATHML_MUNDEROVER:
        return true;
    default:
        return false;
    }
}

const uint16_t* attribute(const uint16_t* attrs, const char* name) {
    return xml_attr_find(attrs, name, true);
}

// Percentages are resolved against a reference of 0, so they give 0 here. An absent attribute
// gives 0 with found and signed_value both false.
double length_attribute(const MathLayout* layout, const uint16_t* attrs, const char* name,
                        int32_t level, bool* found, bool* signed_value) {
    const uint16_t* value = attribute(attrs, name);
    *found = value != nullptr;
    *signed_value = false;
    return value ? mathml_parse_length(layout, value, level, 0, signed_value) : 0;
}

// The width, height and depth values go into rspace, extra_height and extra_depth. An unsigned
// value is offset by kAbsoluteMark, so width="2em" is stored as the length plus 1e9, while "+2em"
// is stored as plain padding. The lspace and voffset values are kept in the box's x and y.
void padded_attributes(const MathLayout* layout, LayoutNode* node, const uint16_t* attrs) {
    const char* const names[] = {"width", "height", "depth"};
    double* const fields[] = {&node->rspace, &node->extra_height, &node->extra_depth};
    bool found = false;
    bool signed_value = false;
    for (int i = 0; i < 3; ++i) {
        const double v =
            length_attribute(layout, attrs, names[i], node->level, &found, &signed_value);
        if (found) *fields[i] = signed_value ? v : v + kAbsoluteMark;
    }
    const double lspace =
        length_attribute(layout, attrs, "lspace", node->level, &found, &signed_value);
    if (found) node->box.x = lspace;
    const double voffset =
        length_attribute(layout, attrs, "voffset", node->level, &found, &signed_value);
    if (found) node->box.y = voffset;
}

// Each attribute that is present replaces the box field. Depth is stored negated, so depth="3pt"
// leaves box.depth at minus three points.
void space_attributes(const MathLayout* layout, LayoutNode* node, const uint16_t* attrs) {
    bool found = false;
    bool signed_value = false;
    const double w = length_attribute(layout, attrs, "width", node->level, &found, &signed_value);
    if (found) node->box.width = w;
    const double h = length_attribute(layout, attrs, "height", node->level, &found, &signed_value);
    if (found) node->box.height = h;
    const double d = length_attribute(layout, attrs, "depth", node->level, &found, &signed_value);
    if (found) node->box.depth = -d;
}

// "left right center left": bit k of the left or the right mask for word k.
void column_alignment(LayoutNode* node, const uint16_t* value) {
    // At most four words are read. "center" sets no bit, and the first unrecognised word stops the
    // scan with earlier bits kept; "right left" sets bit 0 of right_mask and bit 1 of left_mask.
    for (int k = 0; k < 4; ++k) {
        while (*value == ' ')
            ++value;
        const uint16_t* end = value;
        while (*end && *end != ' ')
            ++end;
        const auto n = int32_t(end - value);
        // The word must match in length as well as in units, so "lefty" is not taken as "left".
        auto is = [&](const char* word) {
            return int32_t(std::strlen(word)) == n &&
                   std::equal(value, end, word,
                              [](uint16_t u, char c) { return u == uint16_t(c); });
        };
        if (is("left")) {
            node->left_mask |= 1u << k;
        } else if (is("right")) {
            node->right_mask |= 1u << k;
        } else if (!is("center")) {
            return;
        }
        value = end;
    }
}

// The element-specific attributes are handled first, then the ones read on every element. Because
// mathcolor comes last, it overrides both an inherited colour and merror's red.
void element_attributes(const MathLayout* layout, LayoutNode* node, const uint16_t* attrs) {
    switch (node->element) {
    case MATHML_MERROR:
        // Its children are drawn in red, so the colour is explicit.
        node->colour[0] = 255, node->colour[1] = 0, node->colour[2] = 0;
        node->flags |= MATHML_COLOURED;
        break;
    case MATHML_MFENCED: {
        // Without attributes the fences are parentheses; an attribute keeps only its first UTF-16
        // unit.
        node->open = '(';
        node->close = ')';
        if (const uint16_t* v = attribute(attrs, "open")) node->open = v[0];
        if (const uint16_t* v = attribute(attrs, "close")) node->close = v[0];
        break;
    }
    case MATHML_MPADDED:
        padded_attributes(layout, node, attrs);
        break;
    case MATHML_MSPACE:
        space_attributes(layout, node, attrs);
        break;
    case MATHML_MPHANTOM:
        node->flags |= MATHML_PHANTOM;
        break;
    case MATHML_MTABLE:
        if (const uint16_t* v = attribute(attrs, "columnalign")) column_alignment(node, v);
        break;
    default:
        break;
    }
    // An unparsable value clears the coloured flag, which may have been inherited from the parent.
    // The colour bytes keep their old value because a failed parse leaves them untouched.
    if (const uint16_t* v = attribute(attrs, "mathcolor")) {
        if (mathml_parse_color(v, node->colour))
            node->flags |= MATHML_COLOURED;
        else
            node->flags &= ~uint32_t(MATHML_COLOURED);
    }
    // Encoded as 2 for "true" and 1 for "false"; any other value gives 0, the same as the zeroed
    // default.
    if (const uint16_t* v = attribute(attrs, "stretchy"))
        node->stretchy = equals(v, "true") ? 2 : equals(v, "false") ? 1 : 0;
    // 1 to 4 for the listed variants; any other value resets the variant to 0.
    if (const uint16_t* v = attribute(attrs, "mathvariant")) {
        const char* const variants[] = {"normal", "bold", "italic", "bold-italic"};
        node->variant = 0;
        for (int i = 0; i < 4; ++i)
            if (equals(v, variants[i])) node->variant = i + 1;
    }
}

} // namespace

// The name is not terminated, so it must match over its whole length and the table entry must end
// there too. For example, "msub" of length 4 does not match "msubsup", because s[4] is 's' and not
// the end. An unknown name gives MATHML_UNKNOWN.
int32_t mathml_element_number(const uint16_t* name, int32_t length) {
    for (int32_t e = 0; e <= MATHML_MUNDEROVER; ++e) {
        const char* s = kElementNames[e];
        int32_t i = 0;
        while (i < length && s[i] && name[i] == uint16_t(s[i]))
            ++i;
        if (i == length && s[i] == 0) return e;
    }
    return MATHML_UNKNOWN;
}

bool mathml_parse_color(const uint16_t* value, uint8_t rgb[3]) {
    const int32_t n = utf16_length(value);
    // In the three-digit form each digit is repeated, as the factor 17 gives: "#f80" yields 255,
    // 136, 0. In the six-digit form each pair is read as one byte: "#80c0ff" yields 128, 192, 255.
    if (value[0] == '#' && (n == 4 || n == 7)) {
        for (int i = 0; i < 3; ++i)
            rgb[i] = n == 4
                         ? uint8_t(hex_digit(value[1 + i]) * 17)
                         : uint8_t(hex_digit(value[1 + 2 * i]) * 16 + hex_digit(value[2 + 2 * i]));
        return true;
    }
    for (const NamedColour& c : kColours) {
        if (equals(value, c.name)) {
            std::memcpy(rgb, c.rgb, 3);
            return true;
        }
    }
    // When nothing matches, rgb is left as it was.
    return false;
}

double mathml_parse_length(const MathLayout* layout, const uint16_t* value, int32_t level,
                           double reference, bool* signed_value) {
    const uint16_t* p = value;
    while (*p == ' ')
        ++p;
    double sign = 1;
    *signed_value = *p == '-' || *p == '+';
    if (*p == '-') sign = -1;
    if (*signed_value) ++p;
    double v = 0;
    while (*p >= '0' && *p <= '9')
        v = std::fmin(v * 10 + (*p++ - '0'), kLengthLimit);
    if (*p == '.') {
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, scale /= 10)
            v += (*p - '0') * scale;
    }
    // A zero value returns before any unit is looked at, so "0ex" measures nothing.
    if (v == 0) return 0;
    while (*p == ' ')
        ++p;
    // Only the first two units are compared, and any text after them is ignored. An unknown unit,
    // or none at all, leaves a factor of 1.
    auto unit = [&](const char* u) { return p[0] == uint16_t(u[0]) && p[1] == uint16_t(u[1]); };
    double factor = 1;
    const double pt = layout->points_per_unit;
    if (unit("em")) {
        // Worked example: "-2.5mm" sets the sign to -1, reads 2.5 and uses the factor 2.83465*pt,
        // giving -7.086625*pt.
        factor = layout_em(layout, level);
    } else if (unit("ex")) {
        MathBox x;
        mathml_measure_ascii(layout, "x", level, &x);
        // The x-height is the measured "x" at this script level, taken as height minus depth.
        factor = x.height - x.depth;
    } else if (unit("px")) {
        factor = layout->points_per_pixel;
    } else if (unit("in")) {
        factor = 72 * pt;
    } else if (unit("cm")) {
        factor = 28.3465 * pt;
    } else if (unit("mm")) {
        factor = 2.83465 * pt;
    } else if (unit("pt")) {
        factor = pt;
    } else if (unit("pc")) {
        factor = 12 * pt;
    } else if (*p == '%') {
        // A percentage scales the caller's reference; for example, "50%" of 12 gives 6.
        factor = reference / 100;
    }
    return sign * v * factor;
}

int32_t mathml_open_node(const LayoutState* state) {
    // The innermost element still open, or -1 before the root is opened and after it has closed.
    return state->depth > 0 ? state->stack[state->depth - 1] : -1;
}

int32_t mathml_ending_node(const LayoutState* state, const uint16_t* name, int32_t length) {
    const int32_t k = mathml_open_node(state);
    // Two unknown elements share MATHML_UNKNOWN, so an unknown end tag matches any unknown open
    // element.
    if (k < 0 || state->nodes[k].element != mathml_element_number(name, length)) return -1;
    return k;
}

bool mathml_element_start(const uint16_t* name, int32_t name_length, const uint16_t* attrs, int,
                          void* data) {
    auto* state = static_cast<LayoutState*>(data);
    MathLayout* layout = state->layout;
    const int32_t parent = mathml_open_node(state);
    // With nothing open but nodes already made, the root has closed and a second top-level element
    // has started.
    if (parent < 0 && state->node_count > 0) {
        layout->fault = "More than one root element";
        return false;
    }
    // The stack is grown before the node array, so a failure at either step leaves node_count
    // unchanged.
    if (state->depth == state->stack_capacity &&
        !grow(layout, reinterpret_cast<void**>(&state->stack), &state->stack_capacity,
              sizeof(int32_t))) {
        state->out_of_memory = 1;
        return false;
    }
    if (state->node_count == state->node_capacity &&
        !grow(layout, reinterpret_cast<void**>(&state->nodes), &state->node_capacity,
              sizeof(LayoutNode))) {
        state->out_of_memory = 1;
        return false;
    }
    const int32_t k = state->node_count++;
    LayoutNode* node = &state->nodes[k];
    // Zeroing first gives every field not set below a default of 0.
    std::memset(static_cast<void*>(node), 0, sizeof *node);
    node->element = mathml_element_number(name, name_length);
    // -1 stands for "no node" in every link.
    node->first_child = node->next_sibling = node->last_child = -1;
    if (parent >= 0) {
        LayoutNode* p = &state->nodes[parent];
        // Appending through last_child keeps the children in document order without walking the
        // sibling list.
        if (p->last_child >= 0)
            state->nodes[p->last_child].next_sibling = k;
        else
            p->first_child = k;
        p->last_child = k;
        node->sibling_index = p->child_count++;
        // The first child of a scripted element keeps the parent's level, and every later child
        // goes one level deeper.
        node->level = p->level + (raises_level(p->element) && node->sibling_index > 0 ? 1 : 0);
        // Descendants of a phantom or coloured element inherit those flags and the colour bytes;
        // their own attributes can still change them in element_attributes.
        node->flags = p->flags & (MATHML_PHANTOM | MATHML_COLOURED);
        std::memcpy(node->colour, p->colour, 3);
    } else {
        // Only the root gets the layout margin, stored as extra height and depth.
        node->extra_height = layout->margin;
        node->extra_depth = layout->margin;
    }
    element_attributes(layout, node, attrs);
    // The node is pushed last; the capacity check above guarantees room for it.
    state->stack[state->depth++] = k;
    return true;
}
