// The end of an element: its children's count is checked, they are placed
// and the element's box is computed; the common end then adds the spaces
// and the extra height and depth. Positions are offsets from the parent.
#include <algorithm>
#include <cmath>

#include "formats/mathml/layout/layout_internal.h"

namespace {

// In mpadded's rspace, extra_height and extra_depth, a value at or above this mark carries an
// absolute size offset by the mark; for example, 1e9 + 12 means 12.
constexpr double kAbsoluteMark = 1e9;
// The gap between adjacent row children, as a fraction of the em.
constexpr double kRowGap = 0.05;

// Walks the sibling list i steps. Callers run after children_ok has checked the child count, so
// the index is in range.
LayoutNode& child(LayoutState* state, const LayoutNode& node, int32_t i) {
    int32_t c = node.first_child;
    while (i-- > 0)
        c = state->nodes[c].next_sibling;
    return state->nodes[c];
}

// The ending node is at depth - 1 on the stack and its parent at depth - 2. At the top level this
// returns MATHML_UNKNOWN.
int32_t parent_element(const LayoutState* state) {
    return state->depth >= 2 ? state->nodes[state->stack[state->depth - 2]].element
                             : MATHML_UNKNOWN;
}

// An accent widened to a width is drawn over all of it, without spaces.
void widen_stretch(LayoutNode& n, double width) {
    // mathml_element_end has already added lspace to x and both spaces to the width. Subtracting
    // lspace and setting the width directly drops both spaces.
    n.box.x -= n.lspace;
    n.lspace = n.rspace = 0;
    n.box.width = width;
}

// Positions are relative to the parent, so shifting the children moves them inside the node
// without changing the node's own x.
void move_children(LayoutState* state, const LayoutNode& node, double dx) {
    for (int32_t c = node.first_child; c >= 0; c = state->nodes[c].next_sibling)
        state->nodes[c].box.x += dx;
}

// The numerator sits above and the denominator below, each f = 0.2e clear of the baseline.
// Example: with e = 10, a numerator of height 7 and depth -2 gets y += 2 + 2 = 4, so its bottom is
// at 2, and the node height is 2 + 7 + 2 = 11.
void layout_fraction(LayoutState* state, LayoutNode& node, double e) {
    LayoutNode& b = child(state, node, 0);
    LayoutNode& s = child(state, node, 1);
    const double f = 0.2 * e;
    node.box.height = f + b.box.height - b.box.depth;
    node.box.depth = s.box.depth - s.box.height - f;
    node.box.width = std::max(b.box.width, s.box.width);
    // Only the narrower part is centred. With equal widths the denominator is chosen and moves by
    // 0.
    LayoutNode& narrow = b.box.width < s.box.width ? b : s;
    narrow.box.x += (node.box.width - narrow.box.width) / 2;
    b.box.y += f - b.box.depth;
    s.box.y -= f + s.box.height;
}

// A radical reaches at least as far as a parenthesis at the level, from
// below the baseline to above the capitals, however short what it holds.
void radical_floor(const LayoutState* state, int32_t level, MathBox& box) {
    MathBox paren;
    mathml_measure_ascii(state->layout, "(", level, &paren);
    box.depth = std::min(box.depth, paren.depth);
    box.height = std::max(box.height, paren.height);
}

// t is the base's full extent after the floor. An index at least 0.3t wide puts the base after it
// plus 0.2t. Otherwise the base moves in 0.5t and the index sits 0.3t left of it. Example: t = 20
// and an index 4 wide give base x += 10 and index x = 4, starting from base x 0.
void layout_root(LayoutState* state, LayoutNode& node, double e) {
    LayoutNode& b = child(state, node, 0);
    LayoutNode& s = child(state, node, 1);
    radical_floor(state, b.level, b.box);
    const double t = b.box.height - b.box.depth;
    if (0.3 * t <= s.box.width) {
        b.box.x += s.box.width + 0.2 * t;
        s.box.x = 0;
    } else {
        b.box.x += 0.5 * t;
        s.box.x = b.box.x - 0.3 * t;
    }
    node.box.width = b.box.width + b.box.x;
    node.box.depth = b.box.depth;
    // The index is raised so its bottom rests halfway up the radical.
    s.box.y = b.box.depth + t / 2 - s.box.depth;
    // The extra 0.2e above the base leaves room for the radical's bar.
    node.box.height = b.box.height + 0.2 * e;
}

// The subscript is child 1 unless the element is msup; the superscript is child 1 of msup and
// child 2 of msubsup.
void layout_scripts(LayoutState* state, LayoutNode& node) {
    LayoutNode& b = child(state, node, 0);
    LayoutNode* sub = node.element == MATHML_MSUP ? nullptr : &child(state, node, 1);
    LayoutNode* sup = node.element == MATHML_MSUB   ? nullptr
                      : node.element == MATHML_MSUP ? &child(state, node, 1)
                                                    : &child(state, node, 2);
    MathBox& box = node.box;
    box.width = b.box.width;
    box.depth = b.box.depth;
    box.height = b.box.height;
    if (node.element == MATHML_MSUB) {
        box.width += sub->box.width + b.skew;
    } else if (node.element == MATHML_MSUBSUP) {
        const double a = sub->box.width + b.skew;
        // msubsup takes the wider of the skewed subscript and the superscript.
        box.width += a > sup->box.width ? a : sup->box.width;
    } else {
        box.width += sup->box.width;
    }
    if (sub) {
        sub->box.x = b.box.width + b.skew;
        // If the subscript, lowered by its height, would still end above the base's bottom, its
        // depth is aligned with the base's depth. Otherwise its top meets the baseline. Example:
        // base depth -2 and subscript height 5, depth -1 give -6, so y -= 5.
        if (sub->box.depth - sub->box.height > b.box.depth)
            sub->box.y += b.box.depth - sub->box.depth;
        else
            sub->box.y -= sub->box.height;
        box.depth = std::min(box.depth, sub->box.depth - sub->box.height);
    }
    if (sup) {
        sup->box.x = b.box.width;
        // A prime is raised until its top meets the base's top, and the box grows only if the
        // prime reaches higher.
        if (sup->element == MATHML_MO && sup->operator_class == 1) {
            const double r = box.height - sup->box.height;
            if (r > 0) sup->box.y += r;
            box.height = std::max(box.height, sup->box.height + sup->box.y);
        } else {
            // Any other superscript's baseline sits at the base's top, or higher when its depth
            // would dip below the baseline.
            sup->box.y = std::max(b.box.height, -sup->box.depth);
            box.height = sup->box.height + sup->box.y;
        }
    }
}

// m is the common width. The base is centred in it. Each narrower script is centred and shifted by
// the base's skew, under to the right by o and over to the left, so limits follow a slanted sign.
void layout_limits(LayoutState* state, LayoutNode& node, double e) {
    LayoutNode& b = child(state, node, 0);
    LayoutNode* under = node.element == MATHML_MOVER ? nullptr : &child(state, node, 1);
    LayoutNode* over = node.element == MATHML_MUNDER  ? nullptr
                       : node.element == MATHML_MOVER ? &child(state, node, 1)
                                                      : &child(state, node, 2);
    const double o = b.skew;
    double m = b.box.width;
    if (under) m = std::max(m, std::fabs(o) + under->box.width);
    if (over) m = std::max(m, std::fabs(o) + over->box.width);
    b.box.x += (m - b.box.width) / 2;
    LayoutNode* const scripts[] = {under, over};
    for (int i = 0; i < 2; ++i) {
        LayoutNode* sc = scripts[i];
        if (!sc || sc->box.width >= m) continue;
        // A horizontally stretching script narrower than the base is first widened to the base's
        // width, losing its spaces.
        if ((sc->flags & MATHML_STRETCH_H) && sc->box.width < b.box.width)
            widen_stretch(*sc, b.box.width);
        sc->box.x += (m - sc->box.width) / 2 + (i == 0 ? o : -o);
    }
    node.box.depth = b.box.depth;
    node.box.height = b.box.height;
    // The clearance between base and scripts is 0.1 em, but never less than 2.
    const double c = std::max(0.1 * e, 2.0);
    if (under) {
        node.box.depth = under->box.depth - under->box.height - c + node.box.depth;
        under->box.y = b.box.depth - under->box.height - c;
    }
    if (over) {
        node.box.height = c + b.box.height + over->box.height - over->box.depth;
        over->box.y = c + b.box.height - over->box.depth;
    }
    // A stretching base is widened to the full m only after the scripts are placed, and its x
    // moves back to the left edge.
    if ((b.flags & MATHML_STRETCH_H) && b.box.width < m) {
        b.box.x -= (m - b.box.width) / 2;
        widen_stretch(b, m);
    }
    node.box.width = m;
}

// The marked values are cleared to 0 before layout so that mathml_element_end, which adds rspace,
// extra_height and extra_depth, does not add them. An absolute value of 0 counts as not given.
void layout_padded(LayoutState* state, int32_t k) {
    LayoutNode* node = &state->nodes[k];
    double* const fields[] = {&node->rspace, &node->extra_height, &node->extra_depth};
    double absolute[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (*fields[i] >= kAbsoluteMark) {
            absolute[i] = *fields[i] - kAbsoluteMark;
            *fields[i] = 0;
        }
    }
    layout_row(state, k);
    if (absolute[0] != 0) node->box.width = absolute[0];
    if (absolute[1] != 0) node->box.height = absolute[1];
    if (absolute[2] != 0) node->box.depth = -absolute[2];
}

// Elements with fixed arity must match exactly, math and msqrt need at least one child, and all
// others accept any count.
bool children_ok(const LayoutNode& node) {
    const int32_t n = node.child_count;
    switch (node.element) {
    case MATHML_MATH:
    case MATHML_MSQRT:
        return n >= 1;
    case MATHML_MFRAC:
    case MATHML_MROOT:
    case MATHML_MSUB:
    case MATHML_MSUP:
    case MATHML_MOVER:
    case MATHML_MUNDER:
        return n == 2;
    case MATHML_MSUBSUP:
    case MATHML_MUNDEROVER:
        return n == 3;
    default:
        return true;
    }
}

} // namespace

// An empty row gets at least the layout's m_box height and depth. Otherwise the height is the
// children's maximum and the depth their minimum, and the children are laid left to right with a
// gap between siblings.
void layout_row(LayoutState* state, int32_t k) {
    LayoutNode& node = state->nodes[k];
    const MathLayout* layout = state->layout;
    MathBox& box = node.box;
    if (node.first_child < 0) {
        box.height = std::max(box.height, layout->m_box.height);
        box.depth = std::min(box.depth, layout->m_box.depth);
        return;
    }
    const double e = layout_em(layout, node.level);
    const double gap = kRowGap * e;
    LayoutNode* nodes = state->nodes;
    box.height = nodes[node.first_child].box.height;
    box.depth = nodes[node.first_child].box.depth;
    for (int32_t c = node.first_child; c >= 0; c = nodes[c].next_sibling) {
        box.height = std::max(box.height, nodes[c].box.height);
        box.depth = std::min(box.depth, nodes[c].box.depth);
    }
    // Placement starts after any width the node already has.
    double pos = box.width;
    for (int32_t c = node.first_child; c >= 0; c = nodes[c].next_sibling) {
        LayoutNode& n = nodes[c];
        // Stretching fences take the row's full extent, which was computed before this loop from
        // all children, including the fences' own measured boxes.
        if (n.flags & MATHML_STRETCH_V) {
            n.box.depth = box.depth;
            n.box.height = box.height;
            n.box.width =
                n.lspace + n.rspace + layout_fence_width(layout, n.level, box.height, box.depth);
        }
        // A relation at either end of a row keeps no space on either side.
        const bool at_end = c == node.first_child || n.next_sibling < 0;
        // x and width are reduced as well as the spaces because mathml_element_end had already
        // added the spaces to both.
        if (n.element == MATHML_MO && n.operator_class == 3 && at_end) {
            n.box.x -= n.lspace;
            n.box.width -= n.lspace + n.rspace;
            n.lspace = n.rspace = 0;
        }
        n.box.x += pos;
        pos += n.box.width;
        if (n.next_sibling >= 0) pos += gap;
    }
    box.width = pos;
    // The row takes its last child's skew, so scripts on a row ending in an integral still follow
    // its slant.
    node.skew = nodes[node.last_child].skew;
}

void layout_table(LayoutState* state, int32_t k) {
    MathLayout* layout = state->layout;
    LayoutNode* nodes = state->nodes;
    LayoutNode& table = nodes[k];
    const double e = layout_em(layout, table.level);
    int32_t rows = 0;
    int32_t columns = 0;
    double widest = 0;
    double total = 0;
    for (int32_t r = table.first_child; r >= 0; r = nodes[r].next_sibling) {
        LayoutNode& row = nodes[r];
        if (row.element != MATHML_MTR) continue;
        int32_t cells = 0;
        // Each row's extent comes only from its cells: the first cell sets it, the rest widen it.
        row.box.height = row.box.depth = 0;
        for (int32_t c = row.first_child; c >= 0; c = nodes[c].next_sibling) {
            const LayoutNode& cell = nodes[c];
            if (cell.element != MATHML_MTD) continue;
            row.box.height =
                cells == 0 ? cell.box.height : std::max(row.box.height, cell.box.height);
            row.box.depth = cells == 0 ? cell.box.depth : std::min(row.box.depth, cell.box.depth);
            widest = std::max(widest, cell.box.width);
            ++cells;
        }
        columns = std::max(columns, cells);
        total += row.box.height - row.box.depth;
        ++rows;
    }
    // Without room for the column widths every column is as wide as the widest cell.
    // A table without cells asks for nothing: a block of no bytes may not be
    // one the host can tell from its neighbour when it is given back.
    auto* widths =
        columns == 0
            ? nullptr
            : static_cast<double*>(mathml_alloc(layout, int64_t(columns) * sizeof(double)));
    if (widths) {
        std::fill(widths, widths + columns, 0.0);
        for (int32_t r = table.first_child; r >= 0; r = nodes[r].next_sibling) {
            if (nodes[r].element != MATHML_MTR) continue;
            int32_t i = 0;
            for (int32_t c = nodes[r].first_child; c >= 0; c = nodes[c].next_sibling)
                if (nodes[c].element == MATHML_MTD) {
                    widths[i] = std::max(widths[i], nodes[c].box.width);
                    ++i;
                }
        }
    }
    // Without the widths array, every column uses the widest cell.
    auto width_of = [&](int32_t i) { return widths ? widths[i] : widest; };
    // Example: two rows each 10 tall with e = 10 give 20 + 3 = 23, so the first row's top is at
    // 11.5.
    const double height = rows > 0 ? total + 0.3 * e * (rows - 1) : 0;
    double top = height / 2;
    for (int32_t r = table.first_child; r >= 0; r = nodes[r].next_sibling) {
        const LayoutNode& row = nodes[r];
        if (row.element != MATHML_MTR) continue;
        int32_t i = 0;
        double left = 0; // the previous columns' widths
        for (int32_t c = row.first_child; c >= 0; c = nodes[c].next_sibling) {
            LayoutNode& cell = nodes[c];
            if (cell.element != MATHML_MTD) continue;
            // The masks hold the first four columns; the others are centred.
            const bool to_left = i < 4 && (table.left_mask >> i & 1u);
            const bool to_right = i < 4 && (table.right_mask >> i & 1u);
            double offset = 0;
            if (!to_left) {
                // A right-aligned cell is shifted by the full slack and a centred one by half of
                // it; a left-aligned cell is not shifted.
                offset = width_of(i) - cell.box.width;
                if (!to_right) offset /= 2;
            }
            cell.box.x = left + i * e + offset;
            // The cell's baseline is placed so the row's top lines up with top.
            cell.box.y = top - row.box.height;
            left += width_of(i);
            ++i;
        }
        // The next row begins below this row's depth plus the 0.3e gap.
        top = top - row.box.height + row.box.depth - 0.3 * e;
    }
    double sum = 0;
    for (int32_t i = 0; i < columns; ++i)
        sum += width_of(i);
    // The sum is added to any width the table already had.
    if (columns > 0) table.box.width += sum + e * (columns - 1);
    // The table is centred on the baseline.
    table.box.depth = -height / 2;
    table.box.height = height / 2;
    mathml_release(layout, widths);
}

// Each element's layout runs while its node is still on the stack, so parent_element can read
// depth - 2. The common end then applies the spaces and extra extents and pops the node. The mtd
// and mtr checks return false without setting fault or popping.
bool mathml_element_end(const uint16_t* name, int32_t name_length, int, void* data) {
    auto* state = static_cast<LayoutState*>(data);
    const int32_t k = mathml_ending_node(state, name, name_length);
    if (k < 0) {
        state->layout->fault = "Mismatched end tag";
        return false;
    }
    LayoutNode* node = &state->nodes[k];
    if (!children_ok(*node)) {
        state->layout->fault = "Wrong number of children";
        return false;
    }
    const double e = layout_em(state->layout, node->level);
    switch (node->element) {
    case MATHML_MATH:
    case MATHML_MROW:
    case MATHML_MPHANTOM:
    case MATHML_MERROR:
        layout_row(state, k);
        break;
    case MATHML_MFENCED:
        layout_row(state, k);
        // mfenced reserves 0.7 em for each delimiter; only an opening one moves the children
        // right.
        if (node->open) {
            move_children(state, *node, 0.7 * e);
            node->box.width += 0.7 * e;
        }
        if (node->close) node->box.width += 0.7 * e;
        break;
    case MATHML_MFRAC:
        layout_fraction(state, *node, e);
        break;
    case MATHML_MSQRT: {
        layout_row(state, k);
        radical_floor(state, node->level, node->box);
        // The children move right by half the radical's full extent to leave room for the sign,
        // and 0.2e is added above for the bar.
        const double h = (node->box.height - node->box.depth) / 2;
        move_children(state, *node, h);
        node->box.width += h;
        node->box.height += 0.2 * e;
        break;
    }
    case MATHML_MROOT:
        layout_root(state, *node, e);
        break;
    case MATHML_MSUB:
    case MATHML_MSUP:
    case MATHML_MSUBSUP:
        layout_scripts(state, *node);
        break;
    case MATHML_MOVER:
    case MATHML_MUNDER:
    case MATHML_MUNDEROVER:
        layout_limits(state, *node, e);
        break;
    case MATHML_MPADDED:
        layout_padded(state, k);
        break;
    case MATHML_MTABLE:
        layout_table(state, k);
        break;
    case MATHML_MTD:
        if (parent_element(state) != MATHML_MTR) return false;
        layout_row(state, k);
        break;
    case MATHML_MTR:
        if (parent_element(state) != MATHML_MTABLE) return false;
        break;
    default:
        break;
    }
    MathBox& box = node->box;
    // Only a positive lspace moves x, while the width takes both spaces whatever their sign.
    if (node->lspace > 0) box.x += node->lspace;
    box.width += node->rspace + node->lspace;
    box.depth -= node->extra_depth;
    box.height += node->extra_height;
    --state->depth;
    return true;
}
