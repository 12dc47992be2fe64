// Any bytes as a restored subplot record (the first 1152), then an axis
// byte, tick positions (doubles) and a label text: the axes, custom-ticks
// and title painters end whatever limits, factors, metrics and flags the
// record holds, hand the host only texts inside their buffers, and leave
// the subplot's alternate-axis bytes as they found them. The 3-D axes and
// box, over whatever camera the record holds, hand it only finite points.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "graphics/render/axes/axes.h"
#include "graphics/render/axes/axes3d.h"
#include "graphics/render/axes/label_room.h"

namespace {

// The longest text the painter being run may hand out: a field of the
// record, or a line of the custom-ticks text.
int32_t longest_text = 128;

void count_line(const double*, const double*, int32_t n, const PlotStyle*, void*) {
    if (n != 2 && n != 5) __builtin_trap();
}

void check_text(double, double, const char* text, int32_t length, uint32_t, const ColorWord*,
                void*) {
    if (length < 0 || length > longest_text || (length > 0 && text == nullptr)) __builtin_trap();
    volatile char sink = 0;
    for (int32_t k = 0; k < length; ++k)
        sink = sink ^ text[k];
}

void measure(const char* text, int32_t length, double* width, double* height, double*, double*,
             void*) {
    check_text(0, 0, text, length, 0, nullptr, nullptr);
    if (width) *width = 7.0 * length;
    if (height) *height = 14;
}

void font(const char*, double, int32_t, const ColorWord*, void*) {}

bool finite(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

void finite_line(const double* x, const double* y, int32_t n, const PlotStyle*, void*) {
    if (n != 2 && n != 7) __builtin_trap();
    for (int32_t k = 0; k < n; ++k)
        if (!finite(x[k], y[k])) __builtin_trap();
}

void finite_text(double x, double y, const char* text, int32_t length, uint32_t align,
                 const ColorWord* colour, void* context) {
    if (!finite(x, y)) __builtin_trap();
    check_text(x, y, text, length, align, colour, context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof(SubplotRecord)) return 0;
    // On the heap, so that a read past the record is caught.
    auto s = std::make_unique<SubplotRecord>();
    std::memcpy(s.get(), data, sizeof(SubplotRecord));
    const uint8_t* rest = data + sizeof(SubplotRecord);
    size_t left = size - sizeof(SubplotRecord);
    const int32_t axis = left > 0 ? rest[0] & 1 : 0;
    if (left > 0) ++rest, --left;
    const size_t count = std::min<size_t>(left / sizeof(double), 64);
    auto positions = std::make_unique<double[]>(count + 1);
    std::memcpy(positions.get(), rest, count * sizeof(double));
    rest += count * sizeof(double);
    left -= count * sizeof(double);
    const int32_t labelled = int32_t(count / 2), unlabelled = int32_t(count - count / 2);
    auto text = std::make_unique<char[]>(left + 1);
    std::memcpy(text.get(), rest, left);

    DrawingOps ops = kNullDrawingOps;
    ops.draw_polyline = count_line;
    ops.draw_text = check_text;
    ops.measure_text = measure;
    ops.select_font = font;
    const FigureSettings& settings = kDefaultFigureSettings;
    longest_text = 128;
    const uint8_t selected = s->alt_selected, current = s->alt_current;
    draw_axes(s.get(), settings.styles[6], &settings.fonts[1], &settings.fonts[2], TickFormats{},
              nullptr, 0, &ops, nullptr);
    if (s->alt_selected != selected || s->alt_current != current) __builtin_trap();
    longest_text = std::max<int32_t>(128, int32_t(left));
    draw_custom_ticks(s.get(), settings.styles[7], &settings.fonts[1], &settings.fonts[2], axis,
                      labelled, positions.get(), unlabelled, positions.get() + labelled,
                      int32_t(left), text.get(), nullptr, 0, &ops, nullptr);
    longest_text = 128;
    draw_title(s.get(), &settings, nullptr, 0, &ops, nullptr);

    ops.draw_polyline = finite_line;
    ops.draw_text = finite_text;
    draw_3d_axes(s.get(), settings.styles[5], settings.styles[6], settings.styles[2], &ops,
                 nullptr);
    draw_3d_box(s.get(), settings.styles[6], &settings.fonts[1], &settings.fonts[2], &ops, nullptr);

    // Margins fitted to the labels stay finite when they were.
    const auto margins_finite = [&] {
        return std::isfinite(s->margin_left) && std::isfinite(s->margin_right) &&
               std::isfinite(s->margin_top) && std::isfinite(s->margin_bottom) &&
               std::isfinite(s->centered_label_width) && std::isfinite(s->centered_label_height);
    };
    const bool were_finite = margins_finite();
    struct Measured {
        SubplotRecord* s;
        const DrawingOps* ops;
    } m{s.get(), &ops};
    fit_label_room(
        s.get(), settings.plot_margins,
        [](void* data, AxisInk* ink) {
            const Measured& m = *static_cast<Measured*>(data);
            const FigureSettings& fs = kDefaultFigureSettings;
            if (m.s->is_3d)
                draw_3d_box(m.s, fs.styles[6], &fs.fonts[1], &fs.fonts[2], m.ops, nullptr, ink);
            else
                draw_axes(m.s, fs.styles[6], &fs.fonts[1], &fs.fonts[2], TickFormats{}, nullptr, 0,
                          m.ops, nullptr, ink);
        },
        &m);
    if (were_finite && !margins_finite()) __builtin_trap();
    return 0;
}
