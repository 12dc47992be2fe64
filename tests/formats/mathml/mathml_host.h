// A fake host for the layout engine: every character 10 wide, height 8 and
// depth -2 at every level; draw_text and lines record their calls; memory
// comes from an allocator that counts calls and bytes, can refuse the n-th
// call or a size, and checks that every block is released exactly once.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "formats/mathml/layout/mathml_layout.h"

struct TextCall {
    std::string text;
    int32_t level;
    int32_t italic;
    int32_t bold;
    bool coloured;
    uint8_t rgb[3];
    double x;
    double y;
};

struct LinesCall {
    std::vector<double> xs;
    std::vector<double> ys;
    int32_t width_code;
    bool coloured;
    uint8_t rgb[3];
    int32_t fill;
};

struct MeasureCall {
    std::string text;
    int32_t level;
    int32_t italic;
    int32_t bold;
};

struct FakeHost {
    std::vector<MeasureCall> measured;
    std::vector<TextCall> texts;
    std::vector<LinesCall> lines;
    // Allocator
    int64_t calls = 0;
    int64_t fail_at = -1;       // refuse this call (1-based)
    int64_t refuse_size = -1;   // refuse requests of this size
    int64_t bytes = 0;          // bytes handed out
    int64_t empty_requests = 0; // requests of no bytes
    std::set<void*> live;
    int64_t bad_releases = 0; // unknown or repeated releases

    ~FakeHost();
    // A context with this host's callbacks (no curve callback).
    void attach(MathLayout* layout);
};

// The layout's nodes with absolute boxes (valid between layout and render).
std::vector<MathBox> absolute_boxes(const MathLayout& layout);
