// The drawing pass: the text is parsed again and node k of this pass is
// node k of the layout. Positions become absolute as elements open; text
// goes to the host or to a shape, and fraction bars, radicals and mfenced
// delimiters are drawn when their element ends.
#include <cmath>

#include "formats/mathml/layout/layout_internal.h"

namespace {

// Colours of the box aid: the box outline in the lighter grey, its baseline in the darker.
const uint8_t kGrey[3] = {170, 170, 170};
const uint8_t kDarkGrey[3] = {100, 100, 100};

// The width code is the node's script level, and the colour is null, meaning the host's own,
// unless the node carries an explicit colour.
ShapePen pen_of(LayoutState* state, const LayoutNode& node) {
    return {state, node.level, (node.flags & MATHML_COLOURED) ? node.colour : nullptr};
}

// The flags are tried in order, so a large operator never reaches the stretch cases; the width
// leaves out the spaces on both sides.
bool draw_token(LayoutState* state, const LayoutNode& node, const TokenText& t) {
    const MathLayout* layout = state->layout;
    const ShapePen pen = pen_of(state, node);
    const double x = node.box.x;
    const double y = node.box.y;
    const double w = node.box.width - node.lspace - node.rspace;
    const double e = layout_em(layout, node.level);
    // The outline spans the box less the extra room kept below and above it: with y 0, depth -6
    // and extra depth 2 its bottom is at -4.
    if (node.flags & MATHML_LARGE_OP)
        return render_large_operator(pen, t, x, w, y + node.box.depth + node.extra_depth,
                                     y + node.box.height - node.extra_height, e);
    if (node.flags & MATHML_STRETCH_H)
        return render_horizontal_stretch(pen, node.stretchy, t.first, x, x + w, y, e);
    if (node.flags & MATHML_STRETCH_V)
        return render_vertical_fence(pen, node.stretchy, t.first, x, y, node.box.depth,
                                     node.box.height, e);
    // Having nothing to draw is not a failure: empty text, no text callback or a position that is
    // not finite returns true, so the parse goes on.
    if (t.length == 0 || !layout->draw_text || !std::isfinite(x) || !std::isfinite(y)) return true;
    return layout->draw_text(t.text, t.length, t.level, t.italic, t.bold, pen.rgb, x, y,
                             layout->host_data);
}

// Outlines the box without its spaces and extra room, the fifth point closing the rectangle, then
// draws the baseline at y; both use the hairline code 1000.
bool draw_box_aid(LayoutState* state, const LayoutNode& node) {
    const MathBox& b = node.box;
    const double x0 = b.x;
    const double x1 = b.x + b.width - node.lspace - node.rspace;
    const double y0 = b.y + b.depth + node.extra_depth;
    const double y1 = b.y + b.height - node.extra_height;
    const double xs[] = {x0, x1, x1, x0, x0};
    const double ys[] = {y0, y0, y1, y1, y0};
    const ShapePen grey{state, 1000, kGrey};
    const ShapePen dark{state, 1000, kDarkGrey};
    return render_polyline(grey, xs, ys, 5, 0) && render_segment(dark, x0, b.y, x1, b.y);
}

bool draw_element(LayoutState* state, const LayoutNode& node) {
    const MathLayout* layout = state->layout;
    const ShapePen pen = pen_of(state, node);
    const MathBox& b = node.box;
    const double e = layout_em(layout, node.level);
    switch (node.element) {
    case MATHML_MFENCED:
        // The opening delimiter sits 0.2 em in from the left edge and the closing one 0.5 em in
        // from the right: with e 10, x 0 and width 50 they go at 2 and 45.
        if (node.open && !render_vertical_fence(pen, node.stretchy, node.open, b.x + 0.2 * e, b.y,
                                                b.depth, b.height, e))
            return false;
        return !node.close ||
               render_vertical_fence(pen, node.stretchy, node.close, b.x + b.width - 0.5 * e, b.y,
                                     b.depth, b.height, e);
    case MATHML_MFRAC:
        return render_segment(pen, b.x, b.y, b.x + b.width, b.y);
    case MATHML_MROOT: {
        const MathBox& base = state->nodes[node.first_child].box;
        // The thickness comes from the element's full span, its depth being 0 or negative: height
        // 12 and depth -4 give a span of 16.
        const double m = render_thickness(b.height - b.depth, e);
        return render_radical(pen, base.x, base.y, base.depth, base.height, base.width, m, e);
    }
    case MATHML_MSQRT: {
        // The sign spans the element from its first child on, below the room
        // the element keeps above the sign's top.
        const double x = state->nodes[node.first_child].box.x;
        // With the element at x 0 and width 30 and its first child at 8, the sign is 22 wide.
        const double width = b.width - (x - b.x);
        const double height = b.height - 0.2 * e;
        const double m = render_thickness(height - b.depth, e);
        return render_radical(pen, x, b.y, b.depth, height, width, m, e);
    }
    default:
        return true;
    }
}

} // namespace

bool render_element_start(const uint16_t* name, int32_t name_length, const uint16_t*, int,
                          void* data) {
    // Node k of this pass must be the element the layout recorded as node k; another element means
    // the text changed, and false stops the parse.
    auto* state = static_cast<LayoutState*>(data);
    const int32_t k = state->visited;
    if (k >= state->node_count || state->depth >= state->stack_capacity) return false;
    LayoutNode& node = state->nodes[k];
    if (node.element != mathml_element_number(name, name_length)) return false;
    ++state->visited;
    // The parent is the stack's top before k is pushed, and its position is already absolute, so
    // adding it makes k's position absolute too.
    const int32_t parent = mathml_open_node(state);
    if (parent >= 0) {
        node.box.x += state->nodes[parent].box.x;
        node.box.y += state->nodes[parent].box.y;
    }
    state->stack[state->depth++] = k;
    return true;
}

bool render_element_text(const uint16_t* text, int32_t length, void* data) {
    auto* state = static_cast<LayoutState*>(data);
    const int32_t k = mathml_open_node(state);
    // Phantom tokens and text outside any element draw nothing, yet they are not errors.
    if (k < 0 || (state->nodes[k].flags & MATHML_PHANTOM)) return true;
    TokenText t;
    // A refused allocation is flagged, so parse_text reports it as a memory error instead of the
    // parser's own stop code.
    if (!mathml_token_text(state, k, text, length, &t)) {
        state->out_of_memory = 1;
        return false;
    }
    const LayoutNode& node = state->nodes[k];
    bool ok = true;
    if (t.drawable) {
        ok = draw_token(state, node, t);
        if (ok && state->layout->origin_aid) ok = render_origin_mark(state, node.box.x, node.box.y);
    }
    mathml_token_done(state, &t);
    return ok;
}

bool render_element_end(const uint16_t* name, int32_t name_length, int, void* data) {
    auto* state = static_cast<LayoutState*>(data);
    const int32_t k = mathml_ending_node(state, name, name_length);
    if (k < 0) return false;
    const LayoutNode& node = state->nodes[k];
    // The box aid outlines phantom nodes too; their own shapes are skipped.
    if (state->layout->box_aid && !draw_box_aid(state, node)) return false;
    if (!(node.flags & MATHML_PHANTOM) && !draw_element(state, node)) return false;
    --state->depth;
    return true;
}
