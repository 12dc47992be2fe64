#include "tests/formats/mathml/mathml_host.h"

#include <cstdlib>

namespace {

// Counts every byte that is not a continuation byte (10xxxxxx), so each UTF-8 sequence counts
// once; "\xCE\xB1" is one character.
int32_t characters(const char* text, int32_t length) {
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    return n;
}

void measure(const void* text, int32_t length, int32_t level, int32_t italic, int32_t bold,
             MathBox* box, void* data) {
    auto* host = static_cast<FakeHost*>(data);
    const auto* s = static_cast<const char*>(text);
    host->measured.push_back({std::string(s, size_t(length)), level, italic, bold});
    // Ten units per character. Height 8 and depth -2 do not depend on level, italic or bold.
    box->width = 10.0 * characters(s, length);
    box->height = 8;
    box->depth = -2;
}

bool draw_text(const void* text, int32_t length, int32_t level, int32_t italic, int32_t bold,
               const uint8_t* rgb, double x, double y, void* data) {
    auto* host = static_cast<FakeHost*>(data);
    TextCall c{std::string(static_cast<const char*>(text), size_t(length)),
               level,
               italic,
               bold,
               rgb != nullptr,
               {0, 0, 0},
               x,
               y};
    // The colour is copied only when rgb is given. Otherwise coloured is false and the colour
    // stays zero.
    if (rgb) c.rgb[0] = rgb[0], c.rgb[1] = rgb[1], c.rgb[2] = rgb[2];
    host->texts.push_back(c);
    return true;
}

bool lines(const double* xs, const double* ys, int32_t n, int32_t width_code, const uint8_t* rgb,
           int32_t fill, void* data) {
    auto* host = static_cast<FakeHost*>(data);
    // Copies n points from each array, so xs and ys must each hold at least n values.
    LinesCall c{std::vector<double>(xs, xs + n),
                std::vector<double>(ys, ys + n),
                width_code,
                rgb != nullptr,
                {0, 0, 0},
                fill};
    if (rgb) c.rgb[0] = rgb[0], c.rgb[1] = rgb[1], c.rgb[2] = rgb[2];
    host->lines.push_back(c);
    return true;
}

void* allocate(int64_t size, void* data) {
    auto* host = static_cast<FakeHost*>(data);
    // The count rises before the refusal check, so fail_at counts refused calls as well, starting
    // at 1. A zero-size request is counted and still passed to malloc.
    ++host->calls;
    if (size == 0) ++host->empty_requests;
    if (host->calls == host->fail_at || size == host->refuse_size) return nullptr;
    void* p = std::malloc(size_t(size));
    // Only granted blocks enter live and bytes, so a refused request leaves both unchanged.
    host->live.insert(p);
    host->bytes += size;
    return p;
}

void release(void* pointer, void* data) {
    auto* host = static_cast<FakeHost*>(data);
    // A pointer not in live, whether unknown or already released, is counted and not freed, so it
    // cannot be freed twice.
    if (host->live.erase(pointer) == 0) {
        ++host->bad_releases;
        return;
    }
    std::free(pointer);
}

} // namespace

FakeHost::~FakeHost() {
    // Frees whatever the layout left allocated, so a test that leaks still ends with the memory
    // returned.
    for (void* p : live)
        std::free(p);
}

void FakeHost::attach(MathLayout* layout) {
    // The layout is initialised first, and the callbacks are set afterwards. The ::lines qualifier
    // is needed because the member named lines hides the free function inside a member function.
    mathml_layout_init(layout);
    layout->measure = measure;
    layout->draw_text = draw_text;
    layout->lines = ::lines;
    layout->host_data = this;
    layout->allocate = allocate;
    layout->release = release;
    layout->allocator_data = this;
}

std::vector<MathBox> absolute_boxes(const MathLayout& layout) {
    const LayoutState* s = layout.state;
    std::vector<MathBox> boxes(size_t(s->node_count));
    std::vector<int32_t> parent(size_t(s->node_count), -1);
    // Fills parent from each node's child list, walking first_child and then next_sibling until a
    // negative index.
    for (int32_t k = 0; k < s->node_count; ++k)
        for (int32_t c = s->nodes[k].first_child; c >= 0; c = s->nodes[c].next_sibling)
            parent[size_t(c)] = k;
    // Needs each parent to have a lower index than its children, so the parent's box is already
    // absolute when a child adds its offset.
    for (int32_t k = 0; k < s->node_count; ++k) {
        boxes[size_t(k)] = s->nodes[k].box;
        if (parent[size_t(k)] >= 0) {
            boxes[size_t(k)].x += boxes[size_t(parent[size_t(k)])].x;
            boxes[size_t(k)].y += boxes[size_t(parent[size_t(k)])].y;
        }
    }
    return boxes;
}
