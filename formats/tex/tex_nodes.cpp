// The node tree's operations. Open nodes lie nested at the end of the used
// node area, each inside the one below it; the stack holds their current
// sizes, which exclude the open nodes above them, so closing a node only adds
// its size to the node below.
#include <algorithm>
#include <cstring>

#include "formats/tex/tex_internal.h"

namespace {

// These are references into the header, so ++ and -= on them change units 13 and 10 in place.
int32_t& used(TexConverter* c) {
    return c->units[TEX_H_USED];
}
int32_t& depth(TexConverter* c) {
    return c->units[TEX_H_DEPTH];
}

// Room for one more open node of `size` units.
int check_room(TexConverter* c, int32_t size) {
    const int32_t* h = c->units;
    // Fails when the stack has no free entry or the node area cannot take size more units; the sum
    // is taken in 64 bits.
    if (h[TEX_H_DEPTH] >= h[TEX_H_STACK_CAPACITY] ||
        int64_t(h[TEX_H_USED]) + size > h[TEX_H_NODE_CAPACITY])
        return TEX_STACK_OVERFLOW;
    return TEX_OK;
}

void move_units(int32_t* to, const int32_t* from, int32_t n) {
    if (n > 0) std::memmove(to, from, size_t(n) * sizeof(int32_t));
}

// Moves [middle, end) before [first, middle). The smaller side goes through
// the free node area behind `end` when it fits there, so that the larger
// side moves in one memmove: wrapping an operand moves the whole operand.
void rotate_units(TexConverter* c, int32_t first, int32_t middle, int32_t end) {
    int32_t* nodes = tex_nodes(c);
    const int32_t left = middle - first;
    const int32_t right = end - middle;
    const int32_t room = c->units[TEX_H_NODE_CAPACITY] - end;
    int32_t* spare = nodes + end;
    // With first 0, middle 10, end 13 and at least 3 free units, the 3 right units are parked
    // behind end, the 10 left units shift up by 3, and the parked units go to 0.
    if (right <= left && right <= room) {
        move_units(spare, nodes + middle, right);
        move_units(nodes + first + right, nodes + first, left);
        move_units(nodes + first, spare, right);
    } else if (left < right && left <= room) {
        move_units(spare, nodes + first, left);
        move_units(nodes + first, nodes + middle, right);
        move_units(nodes + first + right, spare, left);
    } else {
        std::rotate(nodes + first, nodes + middle, nodes + end);
    }
}

// The top node's size changed by delta: the stack entry and its size word.
void grow_top(TexConverter* c, int32_t delta) {
    int32_t* s = tex_stack(c);
    s[depth(c) - 1] += delta;
    // The top's stack entry and its size word are kept equal. tex_top reads used minus this entry,
    // so callers change used before calling this.
    tex_top(c)[TEX_N_SIZE] = s[depth(c) - 1];
}

} // namespace

int32_t tex_open_offset(const TexConverter* c, int32_t from_top) {
    const int32_t* s = tex_stack(c);
    int32_t off = c->units[TEX_H_USED];
    // Each open node sits at the end of the one below, so subtracting from_top + 1 entries from
    // used gives its start. With used 40 and entries 20, 12, 8, the top starts at 32 and the node
    // below it at 20.
    for (int32_t k = 0; k <= from_top; ++k)
        off -= s[tex_depth(c) - 1 - k];
    return off;
}

int tex_push(TexConverter* c, int32_t word, const int32_t* cps, int32_t n) {
    const int32_t size = TEX_N_TEXT + n;
    if (int st = check_room(c, size)) return st;
    int32_t* node = tex_nodes(c) + used(c);
    node[TEX_N_SIZE] = size;
    node[TEX_N_KIND] = word;
    // A new node takes the current font and colour from header units 16 and 17; its children
    // arrive later, as nodes closed into it.
    node[TEX_N_FONT] = c->units[TEX_H_FONT];
    node[TEX_N_COLOUR] = c->units[TEX_H_COLOUR];
    node[TEX_N_COUNT] = n;
    for (int32_t k = 0; k < n; ++k)
        node[TEX_N_TEXT + k] = cps[k];
    tex_stack(c)[depth(c)++] = size;
    used(c) += size;
    return TEX_OK;
}

int tex_push_cp(TexConverter* c, int32_t word, int32_t cp) {
    return tex_push(c, word, &cp, 1);
}

int tex_push_placeholder(TexConverter* c) {
    if (int st = check_room(c, 1)) return st;
    tex_nodes(c)[used(c)] = 1;
    tex_stack(c)[depth(c)++] = 1;
    used(c) += 1;
    return TEX_OK;
}

int tex_pop(TexConverter* c) {
    // The bottom node is never closed. Closing moves nothing, because the top's units already lie
    // at the parent's end.
    if (depth(c) < 2) return TEX_INTERNAL;
    const int32_t size = tex_stack(c)[--depth(c)];
    grow_top(c, size);
    return TEX_OK;
}

int tex_swap(TexConverter* c) {
    if (depth(c) < 2) return TEX_INTERNAL;
    int32_t* s = tex_stack(c);
    const int32_t top = s[depth(c) - 1];
    const int32_t below = s[depth(c) - 2];
    const int32_t start = used(c) - top - below;
    // The below node occupies [start, start + below) with the top after it. The rotation puts the
    // top's units first, and the stack entries swap to match.
    rotate_units(c, start, start + below, used(c));
    s[depth(c) - 2] = top;
    s[depth(c) - 1] = below;
    return TEX_OK;
}

int tex_pop_into_slot(TexConverter* c, int32_t k) {
    if (depth(c) < 2) return TEX_INTERNAL;
    int32_t* nodes = tex_nodes(c);
    const int32_t top_off = tex_open_offset(c, 0);
    const int32_t size = used(c) - top_off;
    const int32_t parent_off = tex_open_offset(c, 1);
    const int32_t* parent = nodes + parent_off;
    int32_t slot = -1;
    bool replace = false;
    if (k < 0) {
        // The parent's size word excludes the open top, so this scan sees only its closed
        // children.
        const int32_t ph = tex_find_placeholder(parent);
        if (ph >= 0) {
            slot = parent_off + ph;
            replace = true;
        }
    } else {
        int32_t off = parent_off + tex_header_units(parent);
        // Closed children end where the top begins, and a k past the last child leaves slot at -1,
        // so the node is appended. A size word of 0 or less would never advance the walk.
        for (int32_t i = 0; off < top_off; ++i) {
            if (i == k) {
                slot = off;
                break;
            }
            const int32_t child = nodes[off];
            if (child <= 0) return TEX_INTERNAL;
            off += child;
        }
    }
    if (slot < 0) return tex_pop(c);
    // For example, with parent children A(6), a placeholder and B(6) and a top of 8, the top moves
    // in front of the placeholder. The placeholder's unit is then removed, and the parent grows by
    // 7.
    rotate_units(c, slot, top_off, used(c));
    int32_t delta = size;
    if (replace) {
        // The placeholder now follows the moved node: take its unit out.
        move_units(nodes + slot + size, nodes + slot + size + 1, used(c) - (slot + size + 1));
        used(c) -= 1;
        delta -= 1;
    }
    --depth(c);
    grow_top(c, delta);
    return TEX_OK;
}

int tex_append_cp(TexConverter* c, int32_t cp) {
    if (depth(c) < 1 || tex_top(c)[TEX_N_SIZE] == 1) return TEX_INTERNAL;
    if (used(c) >= c->units[TEX_H_NODE_CAPACITY]) return TEX_STACK_OVERFLOW;
    int32_t* top = tex_top(c);
    int32_t* at = top + TEX_N_TEXT + top[TEX_N_COUNT];
    const int32_t end = used(c);
    // The code point goes after the text and before the children, which all move up one unit.
    move_units(at + 1, at, int32_t(tex_nodes(c) + end - at));
    *at = cp;
    top[TEX_N_COUNT] += 1;
    used(c) += 1;
    grow_top(c, 1);
    return TEX_OK;
}

int tex_unwrap(TexConverter* c) {
    if (depth(c) < 1) return TEX_INTERNAL;
    int32_t* top = tex_top(c);
    const int32_t header = tex_header_units(top);
    const int32_t child = top[TEX_N_SIZE] - header;
    // Only a node with exactly one child, filling all the rest, is unwrapped. The parent needs no
    // change, because its entry excludes the open top.
    if (child <= 0 || top[header] != child) return TEX_INTERNAL;
    move_units(top, top + header, child);
    used(c) -= header;
    tex_stack(c)[depth(c) - 1] = child;
    return TEX_OK;
}

int tex_drop_top(TexConverter* c) {
    if (depth(c) < 1) return TEX_INTERNAL;
    // This also works at depth 1; the node's units are discarded and no parent grows.
    used(c) -= tex_stack(c)[--depth(c)];
    return TEX_OK;
}

int tex_drop_last_child(TexConverter* c) {
    if (depth(c) < 1) return TEX_INTERNAL;
    int32_t* top = tex_top(c);
    int32_t off = tex_header_units(top);
    int32_t last = -1;
    while (off < top[TEX_N_SIZE]) {
        if (top[off] <= 0) return TEX_INTERNAL;
        last = off;
        off += top[off];
    }
    // A node without children is left unchanged; otherwise everything from the last child's start
    // to the top's end, which is the end of the used area, is removed.
    if (last < 0) return TEX_OK;
    const int32_t size = top[TEX_N_SIZE] - last;
    used(c) -= size;
    grow_top(c, -size);
    return TEX_OK;
}

int32_t tex_count_children(const int32_t* node) {
    int32_t n = 0;
    // A size word of 0 or less ends the walk instead of looping, and placeholders count as
    // children.
    for (int32_t off = tex_header_units(node); off < node[TEX_N_SIZE] && node[off] > 0;
         off += node[off])
        ++n;
    return n;
}

int32_t tex_find_placeholder(const int32_t* node) {
    for (int32_t off = tex_header_units(node); off < node[TEX_N_SIZE] && node[off] > 0;
         off += node[off])
        if (node[off] == 1) return off;
    return -1;
}
