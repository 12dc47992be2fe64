// Writes starting inputs for the depth order's fuzz target into the folder
// given: random rough and smooth scenes of a few thousand triangles, three
// triangles that overlap cyclically, two that cut through each other with
// a segment piercing both, and points, segments and triangles on one spot.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/seed_file.h"

namespace {

// The head: orientation 1 (y down), both faces, n random triangles.
std::string head(int generated, uint8_t seed) {
    std::string s;
    s += char(uint8_t(1 | 2 | 4 | (generated & 31) << 3));
    s += char(uint8_t(generated >> 5));
    s += char(seed);
    return s;
}

void put(std::string* s, double v) {
    const int16_t q = int16_t(v * 64);
    *s += char(uint8_t(uint16_t(q) & 0xff));
    *s += char(uint8_t(uint16_t(q) >> 8));
}

// A primitive: kind 0 point, 1 segment, 2 triangle (every edge outlined).
void primitive(std::string* s, int kind, const double (&v)[9]) {
    *s += char(uint8_t(kind | 7 << 2));
    for (double c : v)
        put(s, c);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scene3d_order_seed FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = write_seed_file(dir + "/rough", head(3000, 0x81)) &&
              write_seed_file(dir + "/smooth", head(3000, 0x01));

    std::string cycle = head(0, 0);
    primitive(&cycle, 2, {26, 2, 10, 34, 10, 10, 63, 64, -2});
    primitive(&cycle, 2, {60, 40, 10, 52, 48, 10, -5, 52, -2});
    primitive(&cycle, 2, {6, 58, 10, 2, 50, 10, 38, -7, -2});
    ok = ok && write_seed_file(dir + "/cycle", cycle);

    std::string cut = head(0, 0);
    primitive(&cut, 2, {4, 4, -14, 60, 12, 14, 28, 60, 0});
    primitive(&cut, 2, {6, 50, 13, 58, 54, -13, 36, 3, -3});
    primitive(&cut, 1, {30, 30, -50, 34, 34, 50, 0, 0, 0});
    ok = ok && write_seed_file(dir + "/cut", cut);

    std::string spot = head(0, 0);
    primitive(&spot, 0, {10, 10, 1, 0, 0, 0, 0, 0, 0});
    primitive(&spot, 1, {0, 10, 0, 20, 10, 2, 0, 0, 0});
    primitive(&spot, 2, {0, 0, 0, 20, 0, 0, 10, 20, 3});
    primitive(&spot, 2, {0, 0, 0, 20, 0, 0, 10, 20, 3});
    ok = ok && write_seed_file(dir + "/spot", spot);
    return ok ? 0 : 1;
}
