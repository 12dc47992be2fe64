// Fuzz target of the style-string and colour-text readers on arbitrary
// bytes. The one-pass reader of every element must give what the reader of
// a single element gives for each, and the 8-bit and 16-bit forms of a text
// must read alike.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/model/plot_style.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const int64_t n = int64_t(size);
    std::vector<uint16_t> units(data, data + size);

    ColorWord a = 0, b = 0;
    if (color_from_text(text, n, &a) != color_from_text(units.data(), n, &b) || a != b)
        std::abort();

    int32_t count = -1, count16 = -1;
    const int st = parse_style_string(text, n, -1, &count, nullptr);
    if (parse_style_string(units.data(), n, -1, &count16, nullptr) != st) std::abort();
    if (st != 0) return 0;
    if (count != count16 || count < 0 || count > n) std::abort();

    PlotStyle base;
    init_plot_style(&base);
    std::vector<PlotStyle> all(size_t(count) + 1);
    const int all_st = parse_style_elements(units.data(), n, &base, all.data(), count);
    int first_failure = 0;
    for (int32_t i = 0; i < count && i < 64; ++i) {
        PlotStyle one;
        const int one_st = style_from_string_cycled(text, n, i, &base, &one);
        if (one_st != 0 && first_failure == 0) first_failure = one_st;
        if (one_st == 0 && all_st == 0 && std::memcmp(&one, &all[size_t(i)], sizeof one) != 0)
            std::abort();
    }
    if (count <= 64 && all_st != first_failure) std::abort();
    return 0;
}
