// The context's life: defaults, the layout parse, the drawing parse and the
// release. The state is released on every failure and after every drawing,
// and release clears what it released, so a second release does nothing.
#include <cmath>
#include <cstring>

#include "formats/mathml/layout/layout_internal.h"

// Each row of the entities file becomes a reference and its text; the row of two nulls ends the
// table.
const XmlEntity kMathmlEntities[] = {
#define MATHML_ENTITY(reference, text) {reference, text},
#include "formats/mathml/layout/mathml_entities.def"
#undef MATHML_ENTITY
    {nullptr, nullptr},
};

namespace {

constexpr int32_t kTextBufferBytes = 4096;
constexpr int32_t kInitialEntries = 16;

// Rounds up to a multiple of 16: 1 and 16 give 16, 17 gives 32, and 0 stays 0.
int64_t round16(int64_t size) {
    return (size + 15) & ~int64_t(15);
}

int32_t text_length(const char* text, int32_t length) {
    // A negative length asks for strlen; with null text it gives 0 instead.
    if (length >= 0 || !text) return length < 0 ? 0 : length;
    return int32_t(std::strlen(text));
}

// Reads of at most the buffers' first size: the parser moves what follows
// each construct to its buffer's start, so a grown buffer kept full would
// make every step as long as the buffer.
int read_short(uint16_t* destination, int32_t room, int32_t* count, int32_t*, void* data) {
    // This is 1024 units, the first size of each half, and it stays the same after the buffer
    // grows.
    int32_t most = kTextBufferBytes / 4;
    return xml_read_utf8(destination, room, count, &most, data);
}

// The parser's two buffers, halves of the text buffer.
void place_buffers(MathLayout* layout) {
    XmlParser* p = &layout->parser;
    // Bytes are halved into units and halved again into the two buffers: 4096 bytes give halves of
    // 1024 units.
    const int32_t half = layout->text_buffer_size / 4;
    p->buffer = layout->text_buffer;
    p->capacity = half;
    p->attrs = layout->text_buffer + half;
    p->attr_capacity = half;
}

// Doubles the text buffer for a text run, tag or attribute list longer than
// it, its text units kept, up to room for the whole text.
bool grow_text_buffer(MathLayout* layout, int32_t length) {
    const int64_t size = int64_t(layout->text_buffer_size) * 2;
    // UTF-8 never yields more units than bytes, so a half longer than the text by 16 units cannot
    // be outgrown; growth also stops past 2^30 bytes. With length 3000, halves go from 1024 to
    // 2048 to 4096 units, and then growth is refused.
    if (layout->parser.capacity > int64_t(length) + 16 || size > (int64_t(1) << 30)) return false;
    auto* bigger = static_cast<uint16_t*>(mathml_alloc(layout, size));
    if (!bigger) return false;
    // Only the used units at the text half's start are kept; the new halves are placed after the
    // old buffer is released.
    std::memcpy(bigger, layout->text_buffer, size_t(layout->parser.used) * sizeof(uint16_t));
    mathml_release(layout, layout->text_buffer);
    layout->text_buffer = bigger;
    layout->text_buffer_size = int32_t(size);
    place_buffers(layout);
    return true;
}

// The parser over the text from its start, with the given callbacks.
int parse_text(MathLayout* layout, const char* text, int32_t length, bool drawing) {
    XmlParser* p = &layout->parser;
    // Both passes read the text from its start and begin with an empty stack, so node numbering
    // matches between them.
    layout->source = {text, length, 0};
    p->read = read_short;
    p->read_data = &layout->source;
    place_buffers(layout);
    p->entities = kMathmlEntities;
    p->on_start_document = nullptr;
    p->on_end_document = nullptr;
    p->on_start_element = drawing ? render_element_start : mathml_element_start;
    p->on_end_element = drawing ? render_element_end : mathml_element_end;
    p->on_text = drawing ? render_element_text : mathml_element_text;
    p->callback_data = layout->state;
    xml_parser_restart(p, 0, 0, 0, 1);
    layout->state->depth = 0;
    int st = XML_OK;
    while (p->state < XML_DONE) {
        st = xml_sax_parse(p);
        // Only a lack of room is retried, after the buffer has grown; any other code, or a refused
        // growth, ends the parse with that code.
        if (st != XML_OK && !(xml_needs_room(p, st) && grow_text_buffer(layout, length))) break;
        st = XML_OK;
    }
    // A refused allocation inside a callback outranks whatever code the parser gave.
    if (layout->state->out_of_memory) return XML_ALLOCATION_ERROR;
    return st;
}

// The plain text in the host's encoding: the bytes themselves, or their
// units in host memory (*owned, null when memory is refused).
const void* plain_text(MathLayout* layout, const char* text, int32_t* length, void** owned) {
    *owned = nullptr;
    // UTF-8 hosts get the bytes as they are, and nothing is owned.
    if (layout->utf8) return text;
    // Two bytes per input byte plus two is enough, since a UTF-8 sequence never yields more units
    // than it has bytes.
    auto* units = static_cast<uint16_t*>(mathml_alloc(layout, int64_t(*length) * 2 + 2));
    if (!units) return nullptr;
    int32_t pos = 0;
    int32_t n = 0;
    while (pos < *length)
        n += xml_utf8_decode(*length, text, &pos, units + n);
    *length = n;
    *owned = units;
    return units;
}

} // namespace

void* mathml_alloc(MathLayout* layout, int64_t size) {
    // Negative sizes and a missing allocator give null; the host sees the size rounded up to 16.
    if (!layout->allocate || size < 0) return nullptr;
    return layout->allocate(round16(size), layout->allocator_data);
}

void mathml_release(MathLayout* layout, void* pointer) {
    if (pointer && layout->release) layout->release(pointer, layout->allocator_data);
}

void mathml_measure(const MathLayout* layout, const void* text, int32_t length, int32_t level,
                    int32_t italic, int32_t bold, MathBox* box) {
    // The box is zeroed first, so without a measure callback, or with one that sets only part of
    // it, the rest stays 0.
    box->depth = box->height = box->width = 0;
    if (layout->measure) layout->measure(text, length, level, italic, bold, box, layout->host_data);
}

void mathml_measure_ascii(const MathLayout* layout, const char* text, int32_t level, MathBox* box) {
    const auto n = int32_t(std::strlen(text));
    if (layout->utf8) {
        mathml_measure(layout, text, n, level, 0, 0, box);
        return;
    }
    uint16_t units[8];
    for (int32_t i = 0; i < n && i < 8; ++i)
        units[i] = uint16_t(static_cast<unsigned char>(text[i]));
    mathml_measure(layout, units, n, level, 0, 0, box);
}

MathLayout* mathml_layout_init(MathLayout* layout) {
    // The defaults are UTF-8 host text, 1 point per unit and 0.72 points per pixel; the parser
    // reads from the layout's own source.
    std::memset(static_cast<void*>(layout), 0, sizeof *layout);
    xml_parser_init(&layout->parser);
    layout->parser.read = xml_read_utf8;
    layout->parser.read_data = &layout->source;
    layout->parser.entities = kMathmlEntities;
    layout->utf8 = 1;
    layout->points_per_unit = 1.0;
    layout->points_per_pixel = 0.72;
    layout->curve = nullptr;
    return layout;
}

int mathml_layout(MathLayout* layout, const char* text, int32_t length, MathBox** box) {
    *box = nullptr;
    layout->fault = nullptr;
    // Freeing first also clears text_buffer, so its null test below reflects only this call's
    // allocations.
    mathml_free(layout); // what an earlier layout left
    auto* state = static_cast<LayoutState*>(mathml_alloc(layout, sizeof(LayoutState)));
    if (!state) return XML_ALLOCATION_ERROR;
    std::memset(static_cast<void*>(state), 0, sizeof *state);
    state->layout = layout;
    layout->state = state;
    state->stack = static_cast<int32_t*>(mathml_alloc(layout, kInitialEntries * sizeof(int32_t)));
    state->nodes =
        static_cast<LayoutNode*>(mathml_alloc(layout, kInitialEntries * sizeof(LayoutNode)));
    if (state->stack) state->stack_capacity = kInitialEntries;
    if (state->nodes) state->node_capacity = kInitialEntries;
    // The text buffer is requested only when the stack and the nodes were both granted, so its
    // null stands for any of the three refusals.
    if (state->stack && state->nodes)
        layout->text_buffer = static_cast<uint16_t*>(mathml_alloc(layout, kTextBufferBytes));
    if (!layout->text_buffer) {
        mathml_free(layout);
        return XML_ALLOCATION_ERROR;
    }
    layout->text_buffer_size = kTextBufferBytes;
    length = text_length(text, length);
    MathBox probe;
    // em and script_em come from the width of "M", measured before any parse; without a measure
    // callback both are 0.
    mathml_measure_ascii(layout, "M", 0, &layout->m_box);
    mathml_measure_ascii(layout, "M", 1, &probe);
    layout->em = layout->m_box.width;
    layout->script_em = probe.width;

    int st = XML_OK;
    if (!text) {
        st = XML_NO_DATA;
    } else if (layout->plain_text) {
        // Plain text is one root node with no children, its box the measure of the whole string.
        LayoutNode* root = state->nodes;
        std::memset(static_cast<void*>(root), 0, sizeof *root);
        root->first_child = root->next_sibling = root->last_child = -1;
        state->node_count = 1;
        void* owned = nullptr;
        int32_t n = length;
        const void* shown = plain_text(layout, text, &n, &owned);
        if (!shown) {
            st = XML_ALLOCATION_ERROR;
        } else {
            mathml_measure(layout, shown, n, 0, 0, 0, &root->box);
            // The margin widens the box at both ends.
            root->box.height += layout->margin * layout->em;
            // With margin 0.5 and em 10, the height grows by 5 and the depth falls by 5.
            root->box.depth -= layout->margin * layout->em;
        }
        mathml_release(layout, owned);
    } else {
        st = parse_text(layout, text, length, false);
        if (st == XML_OK && state->node_count == 0) st = XML_NO_DATA;
    }
    // On failure nothing is kept; on success the returned box lives in the node array until
    // mathml_free or mathml_render releases it.
    if (st != XML_OK) {
        mathml_free(layout);
        return st;
    }
    *box = &state->nodes[0].box;
    return XML_OK;
}

int mathml_render(MathLayout* layout, const char* text, int32_t length) {
    LayoutState* state = layout->state;
    // Without a finished layout there is nothing to draw, and the state is released anyway.
    if (!state || state->node_count == 0 || !text) {
        mathml_free(layout);
        return XML_NO_DATA;
    }
    length = text_length(text, length);
    int st = XML_OK;
    const MathBox& root = state->nodes[0].box;
    // Plain text is drawn once at the root's origin, at level 0, upright, in the host's colour; a
    // refusal becomes XML_TEXT_REFUSED.
    if (layout->plain_text) {
        void* owned = nullptr;
        int32_t n = length;
        const void* shown = plain_text(layout, text, &n, &owned);
        if (!shown) {
            st = XML_ALLOCATION_ERROR;
        } else if (layout->draw_text && std::isfinite(root.x) && std::isfinite(root.y) &&
                   !layout->draw_text(shown, n, 0, 0, 0, nullptr, root.x, root.y,
                                      layout->host_data)) {
            st = XML_TEXT_REFUSED;
        }
        mathml_release(layout, owned);
    } else {
        // The drawing pass counts nodes afresh from 0 as start tags arrive.
        state->visited = 0;
        st = parse_text(layout, text, length, true);
    }
    // Every path ends here, so one layout serves one drawing.
    mathml_free(layout);
    return st;
}

void mathml_free(MathLayout* layout) {
    if (LayoutState* state = layout->state) {
        mathml_release(layout, state->nodes);
        mathml_release(layout, state->stack);
        mathml_release(layout, state);
        layout->state = nullptr;
    }
    mathml_release(layout, layout->text_buffer);
    layout->text_buffer = nullptr;
    layout->text_buffer_size = 0;
    // The parser's pointers are cleared too, since both pointed into the released text buffer.
    layout->parser.buffer = nullptr;
    layout->parser.attrs = nullptr;
}

namespace {

// A bump allocator over the caller's bytes; check_release keeps no record, and the whole pool is
// dropped when the check returns.
struct CheckPool {
    char* base;
    int64_t size;
    int64_t used;
};

void* check_allocate(int64_t size, void* data) {
    auto& pool = *static_cast<CheckPool*>(data);
    const int64_t rounded = (size + 15) / 16 * 16;
    // Sizes arrive already rounded by mathml_alloc; a block that would pass the pool's end is
    // refused, which ends the check with a memory error.
    if (size < 0 || rounded > pool.size - pool.used) return nullptr;
    void* p = pool.base + pool.used;
    pool.used += rounded;
    return p;
}

void check_release(void*, void*) {}

// Fixed metrics: 10 points wide per unit, 8 high and 2 deep, so "M" gives an em and a script_em of
// 10.
void check_measure(const void*, int32_t length, int32_t, int32_t, int32_t, MathBox* box, void*) {
    box->depth = -2.0;
    box->height = 8.0;
    box->width = 10.0 * length;
}

} // namespace

int mathml_check(const char* text, int32_t length, void* work, int64_t bytes, const char** why) {
    *why = nullptr;
    // The pool starts at a 16-byte boundary, as the layout's blocks need.
    char* base = static_cast<char*>(work);
    // This is the number of bytes to the next 16-byte boundary: an address 8 past one skips 8, and
    // an aligned one skips 0.
    const int64_t skip = int64_t((16 - reinterpret_cast<uintptr_t>(base) % 16) % 16);
    if (work == nullptr || bytes <= skip) return XML_ALLOCATION_ERROR;
    CheckPool pool{base + skip, bytes - skip, 0};
    MathLayout layout;
    mathml_layout_init(&layout);
    layout.measure = check_measure;
    layout.allocate = check_allocate;
    layout.release = check_release;
    layout.allocator_data = &pool;
    MathBox* box = nullptr;
    const int st = mathml_layout(&layout, text, length, &box);
    // The reason is read before mathml_free; only errors other than memory get one, taken from the
    // layout or else from the parser's text for the code.
    const char* fault = layout.fault;
    mathml_free(&layout);
    if (st != XML_OK && st != XML_ALLOCATION_ERROR)
        *why = fault != nullptr ? fault : xml_error_text(nullptr, st);
    return st;
}
