// Fuzz target of the MathML layout engine. The first byte chooses the bump
// allocator's size (256 bytes shifted left by bits 0-3 modulo 12), the
// drawing aids (bit 4), plain text (bit 5), a curve callback (bit 6) and a
// host that measures every text as empty (bit 7); the rest is the text,
// laid out and then drawn. Every coordinate that reaches a callback must be
// finite, and the arena must be given back whole: its release does nothing,
// like the renderer's, so a second release would not show here, but every
// block the engine hands back must be one it was given.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "formats/mathml/layout/mathml_layout.h"

namespace {

struct Arena {
    char* base;
    int64_t capacity;
    int64_t used;
    int64_t handed;   // blocks handed out
    int64_t released; // blocks given back
};

void fail(const char* what) {
    std::fprintf(stderr, "mathml_layout: %s\n", what);
    std::abort();
}

void check(double v) {
    if (!std::isfinite(v)) fail("non-finite coordinate at a callback");
}

void* bump(int64_t size, void* data) {
    auto* a = static_cast<Arena*>(data);
    if (size < 0 || size > a->capacity - a->used) return nullptr;
    void* p = a->base + a->used;
    a->used += size;
    ++a->handed;
    return p;
}

void give_back(void* pointer, void* data) {
    auto* a = static_cast<Arena*>(data);
    if (static_cast<char*>(pointer) < a->base || static_cast<char*>(pointer) >= a->base + a->used)
        fail("release of a block not from the arena");
    ++a->released;
}

void measure(const void*, int32_t length, int32_t level, int32_t, int32_t, MathBox* box, void*) {
    const double size = level ? 7 : 10;
    box->width = size * length;
    box->height = 0.8 * size;
    box->depth = -0.2 * size;
}

void measure_nothing(const void*, int32_t, int32_t, int32_t, int32_t, MathBox* box, void*) {
    box->width = box->height = box->depth = 0;
}

bool draw_text(const void*, int32_t, int32_t, int32_t, int32_t, const uint8_t*, double x, double y,
               void*) {
    check(x);
    check(y);
    return true;
}

bool lines(const double* xs, const double* ys, int32_t n, int32_t, const uint8_t*, int32_t, void*) {
    if (n < 1 || n > 106) fail("point count");
    for (int32_t i = 0; i < n; ++i) {
        check(xs[i]);
        check(ys[i]);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    const uint8_t control = data[0];
    const int64_t capacity = int64_t(256) << ((control & 15) % 12);
    std::unique_ptr<char[]> memory(new char[size_t(capacity)]);
    Arena arena{memory.get(), capacity, 0, 0, 0};
    MathLayout layout;
    mathml_layout_init(&layout);
    layout.measure = (control & 0x80) ? measure_nothing : measure;
    layout.draw_text = draw_text;
    layout.lines = lines;
    if (control & 0x40) layout.curve = lines;
    layout.allocate = bump;
    layout.release = give_back;
    layout.allocator_data = &arena;
    layout.plain_text = (control & 0x20) ? 1 : 0;
    layout.box_aid = layout.origin_aid = (control & 0x10) ? 1 : 0;
    layout.margin = 0.1;
    const auto* text = reinterpret_cast<const char*>(data + 1);
    const auto length = int32_t(size - 1);
    MathBox* root = nullptr;
    if (mathml_layout(&layout, text, length, &root) == 0) {
        check(root->width);
        check(root->height);
        check(root->depth);
        root->x = 3;
        root->y = -4;
        mathml_render(&layout, text, length);
    }
    mathml_free(&layout);
    if (layout.state || arena.released != arena.handed) fail("blocks kept or released twice");
    return 0;
}
