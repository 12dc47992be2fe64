// Any bytes as a 3-D scene, ordered and painted: every primitive added is
// painted, whole or in pieces, at finite points; the scene stays inside the
// memory it is lent (poisoned canaries after it); and the ordering keeps to
// its work: within twice scene3d_order_budget, which grows as n log n (the
// budget, the re-sort and the sort by centroid that may follow it).
//
// Layout: a head byte (bit 0 the orientation, bits 1-2 draw back and front
// faces; the rest with the next byte and a seed byte ask for that many
// random triangles, up to 8191, tall and thin over the whole plot when bit 7
// of the seed is set, small otherwise), then primitives of 19 bytes: a kind
// byte (0 point, 1 segment, 2 triangle; bits 2-4 the edge mask), then three
// vertices of three 16-bit little-endian numbers (x, y, depth, in 1/64
// units).
#include <sanitizer/asan_interface.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "graphics/render/scene/scene3d.h"

namespace {

constexpr size_t kRecord = 19;
constexpr int kCanaryDoubles = 8;

struct Painted {
    std::vector<int> seen;
    int64_t calls = 0;
};

void check(Painted* p, const int32_t tags[3], const float* x, const float* y, const float* z,
           int n) {
    for (int i = 0; i < n; i++)
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || std::isnan(z[i])) std::abort();
    if (tags[2] < 0 || size_t(tags[2]) >= p->seen.size()) std::abort();
    p->seen[size_t(tags[2])]++;
    p->calls++;
}

void point(void* c, const int32_t tags[3], float x, float y, float z) {
    check(static_cast<Painted*>(c), tags, &x, &y, &z, 1);
}

void segment(void* c, const int32_t tags[3], const float x[2], const float y[2], const float z[2],
             const int32_t[2]) {
    check(static_cast<Painted*>(c), tags, x, y, z, 2);
}

void triangle(void* c, const int32_t tags[3], const float x[3], const float y[3], const float z[3],
              const int32_t[3], bool) {
    check(static_cast<Painted*>(c), tags, x, y, z, 3);
}

float coordinate(const uint8_t* b) {
    return float(int16_t(uint16_t(b[0] | b[1] << 8))) / 64.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int orientation = data[0] & 1;
    const bool draw_back = (data[0] & 2) != 0, draw_front = (data[0] & 4) != 0;
    const int generated = ((data[0] >> 3) | data[1] << 5) & 8191;
    const uint8_t seed = data[2];
    const uint8_t* records = data + 3;
    const size_t explicit_count = (size - 3) / kRecord;
    const int added = generated + int(explicit_count);
    // Room for the primitives and as many pieces again.
    const int capacity = 2 * added + 8;
    const size_t bytes = sizeof(Scene3D) + size_t(capacity) * kScene3DSlotBytes;
    std::vector<double> memory(bytes / 8 + 1 + kCanaryDoubles);
    double* canaries = memory.data() + bytes / 8 + 1;
    ASAN_POISON_MEMORY_REGION(canaries, kCanaryDoubles * sizeof(double));
    Scene3D* scene = scene3d_init(memory.data(), bytes, orientation, 0, 0, 0, 0, 0);
    if (scene == nullptr) std::abort();

    int32_t number = 0;
    std::mt19937 rng(seed);
    const bool tall = (seed & 0x80) != 0;
    std::uniform_real_distribution<float> at(0, 640), depth(-100, 100), small(-4, 4),
        height(-200, 200);
    for (int i = 0; i < generated; i++, number++) {
        const int32_t tags[3] = {0, -1, number};
        const float cx = at(rng), cy = at(rng), cz = depth(rng);
        float x[3], y[3], z[3];
        for (int k = 0; k < 3; k++) {
            x[k] = cx + small(rng);
            y[k] = cy + (tall ? height(rng) : small(rng));
            z[k] = tall ? depth(rng) : cz + small(rng);
        }
        scene3d_add_triangle(scene, tags, x, y, z, true, true, 7);
    }
    for (size_t r = 0; r < explicit_count; r++, number++) {
        const uint8_t* b = records + r * kRecord;
        const int32_t tags[3] = {0, -1, number};
        float x[3], y[3], z[3];
        for (int k = 0; k < 3; k++) {
            x[k] = coordinate(b + 1 + 6 * k);
            y[k] = coordinate(b + 3 + 6 * k);
            z[k] = coordinate(b + 5 + 6 * k);
        }
        switch (b[0] % 3) {
        case 0:
            scene3d_add_point(scene, tags, x[0], y[0], z[0]);
            break;
        case 1:
            scene3d_add_segment(scene, tags, x[0], y[0], z[0], x[1], y[1], z[1]);
            break;
        default:
            scene3d_add_triangle(scene, tags, x, y, z, draw_back, draw_front, (b[0] >> 2) & 7);
            break;
        }
    }

    // What was kept must all be painted.
    Painted painted;
    painted.seen.assign(size_t(added), 0);
    std::vector<char> kept(size_t(added), 0);
    const int32_t count = scene->count;
    for (int32_t i = 0; i < count; i++)
        kept[size_t(scene3d_primitives(scene)[i].tag[2])] = 1;
    Scene3DOrdering how;
    scene3d_render_ordered(scene, Scene3DPainters{point, segment, triangle, &painted}, &how);
    if (scene->count != 0 || how.halted) std::abort();
    for (int i = 0; i < added; i++)
        if (kept[size_t(i)] && painted.seen[size_t(i)] == 0) std::abort();
    if (painted.calls > int64_t(count) + 2 * int64_t(how.splits)) std::abort();
    if (how.work > 2 * scene3d_order_budget(count)) std::abort();
    ASAN_UNPOISON_MEMORY_REGION(canaries, kCanaryDoubles * sizeof(double));
    return 0;
}
