// The tree walk. Trees nest as deep as the formula (a-b+c-d... nests one row
// per operator), so the walk keeps its path in the open-node stack, which is
// free once parsing is done, rather than on the machine stack; a path that
// does not fit gives 7.
#include "formats/tex/tex_internal.h"

namespace {

// A frame of the path: the node, its child count, the next report index and
// the offset of the next child in stored order.
enum : int32_t {
    FRAME_NODE = 0,
    FRAME_COUNT = 1,
    FRAME_INDEX = 2,
    FRAME_NEXT = 3,
    FRAME_UNITS = 4,
};

constexpr uint32_t kRootColour = 0x000000FF;

struct Walk {
    TexConverter* c;
    int32_t* nodes;
    int32_t* path;
    int32_t depth;
    int32_t capacity; // frames
};

int report(Walk& w, const int32_t* node, int32_t event, int32_t count, int32_t index,
           uint32_t parent_colour) {
    TexConverter* c = w.c;
    if (c->emit == nullptr) return TEX_OK;
    int32_t* h = c->units;
    const int64_t at = int64_t(h[TEX_H_USED]) + h[TEX_H_OUTPUT];
    const int32_t room = int32_t(h[TEX_H_NODE_CAPACITY] - at);
    int32_t written = 0;
    int st = 0;
    if (node[TEX_N_SIZE] == 1) {
        st = c->emit(TEX_K_STRUCT, TEX_EVENT_PLACEHOLDER, 0, -1, nullptr, 0, 0, true, 0,
                     w.nodes + at, room, &written, c->emit_data);
    } else {
        const auto colour = static_cast<uint32_t>(node[TEX_N_COLOUR]);
        st = c->emit(tex_kind(node[TEX_N_KIND]), event, count, index, node + TEX_N_TEXT,
                     node[TEX_N_COUNT], node[TEX_N_FONT], colour == parent_colour, colour,
                     w.nodes + at, room, &written, c->emit_data);
    }
    if (written < 0 || written > room) return TEX_INTERNAL;
    h[TEX_H_OUTPUT] += written;
    return st;
}

uint32_t colour_of(const int32_t* node) {
    return static_cast<uint32_t>(node[TEX_N_COLOUR]);
}

uint32_t parent_colour(const Walk& w, int32_t frame) {
    if (frame == 0) return kRootColour;
    return colour_of(w.nodes + w.path[(frame - 1) * FRAME_UNITS + FRAME_NODE]);
}

// Reports a node's opening and puts it on the path (a placeholder is
// reported whole).
int enter(Walk& w, int32_t off, uint32_t parent) {
    int32_t* node = w.nodes + off;
    if (node[TEX_N_SIZE] == 1) return report(w, node, TEX_EVENT_PLACEHOLDER, 0, -1, parent);
    const int32_t header = tex_header_units(node);
    if (header > node[TEX_N_SIZE]) return TEX_INTERNAL;
    int32_t count = 0;
    int32_t pos = header;
    while (pos < node[TEX_N_SIZE]) {
        if (node[pos] <= 0) return TEX_INTERNAL;
        pos += node[pos];
        ++count;
    }
    if (pos != node[TEX_N_SIZE]) return TEX_INTERNAL;
    const int32_t cp = tex_first_cp(node);
    if (tex_kind(node[TEX_N_KIND]) == TEX_K_STRUCT && count > 0 &&
        (cp == TEX_CP_SUP || cp == TEX_CP_SUB || cp == TEX_CP_SUBSUP)) {
        const int32_t* base = node + header;
        if (base[TEX_N_SIZE] > 1 && (base[TEX_N_KIND] & TEX_LIMITS))
            node[TEX_N_TEXT] = cp == TEX_CP_SUP   ? TEX_CP_OVER_SCRIPT
                               : cp == TEX_CP_SUB ? TEX_CP_UNDER
                                                  : TEX_CP_UNDEROVER;
    }
    if (int st = report(w, node, TEX_EVENT_OPEN, count, -1, parent)) return st;
    if (w.depth == w.capacity) return TEX_STACK_OVERFLOW;
    int32_t* frame = w.path + w.depth * FRAME_UNITS;
    frame[FRAME_NODE] = off;
    frame[FRAME_COUNT] = count;
    frame[FRAME_INDEX] = 0;
    frame[FRAME_NEXT] = off + header;
    ++w.depth;
    return TEX_OK;
}

// The stored position of the child reported at `index` for the nodes that
// report out of order; -1 for stored order.
int32_t child_position(const Walk& w, const int32_t* frame, int32_t index) {
    const int32_t* node = w.nodes + frame[FRAME_NODE];
    const int32_t flags = w.c->units[TEX_H_FLAGS];
    const int32_t cp = tex_first_cp(node);
    if (tex_kind(node[TEX_N_KIND]) != TEX_K_STRUCT) return -1;
    if (cp == TEX_CP_ROOT && (flags & TEX_FLAG_ROOT_ORDER) && frame[FRAME_COUNT] >= 2)
        return index < 2 ? 1 - index : index;
    if ((cp == TEX_CP_SUBSUP || cp == TEX_CP_UNDEROVER) && (flags & TEX_FLAG_SCRIPT_ORDER) &&
        frame[FRAME_COUNT] >= 3)
        return index == 1 || index == 2 ? 3 - index : index;
    return -1;
}

int32_t nth_child(const Walk& w, int32_t node_off, int32_t k) {
    const int32_t* node = w.nodes + node_off;
    int32_t off = tex_header_units(node);
    for (int32_t i = 0; i < k; ++i)
        off += node[off];
    return node_off + off;
}

} // namespace

int tex_emit_tree(TexConverter* c, int32_t node_off) {
    Walk w{c, tex_nodes(c), tex_stack(c), 0, c->units[TEX_H_STACK_CAPACITY] / FRAME_UNITS};
    if (int st = enter(w, node_off, kRootColour)) return st;
    while (w.depth > 0) {
        int32_t* frame = w.path + (w.depth - 1) * FRAME_UNITS;
        const int32_t* node = w.nodes + frame[FRAME_NODE];
        const uint32_t parent = parent_colour(w, w.depth - 1);
        const int32_t index = frame[FRAME_INDEX];
        if (index == frame[FRAME_COUNT]) {
            if (int st = report(w, node, TEX_EVENT_CLOSE, frame[FRAME_COUNT], -1, parent))
                return st;
            if (--w.depth == 0) break;
            int32_t* up = w.path + (w.depth - 1) * FRAME_UNITS;
            if (int st = report(w, w.nodes + up[FRAME_NODE], TEX_EVENT_CHILD_END, up[FRAME_COUNT],
                                up[FRAME_INDEX] - 1, parent_colour(w, w.depth - 1)))
                return st;
            continue;
        }
        const int32_t permuted = child_position(w, frame, index);
        int32_t child = 0;
        if (permuted >= 0) {
            child = nth_child(w, frame[FRAME_NODE], permuted);
        } else {
            child = frame[FRAME_NEXT];
            frame[FRAME_NEXT] += w.nodes[child];
        }
        if (int st = report(w, node, TEX_EVENT_CHILD_START, frame[FRAME_COUNT], index, parent))
            return st;
        frame[FRAME_INDEX] = index + 1;
        const int32_t before = w.depth;
        if (int st = enter(w, child, colour_of(node))) return st;
        if (w.depth == before) {
            // A placeholder: reported whole, its child end follows.
            frame = w.path + (w.depth - 1) * FRAME_UNITS;
            if (int st = report(w, w.nodes + frame[FRAME_NODE], TEX_EVENT_CHILD_END,
                                frame[FRAME_COUNT], index, parent))
                return st;
        }
    }
    return TEX_OK;
}
