// The start-up drawing table and the numbers of the screen and printing
// tables.
#include "graphics/render/drawing/drawing_ops.h"

// Fields in declaration order: the twelve slots null, scales 1, an 8 by 8 character, pick distance
// 20, both flags 0 and line unit 1, the same numbers set_screen_table_numbers writes.
const DrawingOps kNullDrawingOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, 1.0,     1.0,
                                    8.0,     8.0,     20.0,    0,       0,       1.0};

namespace {

// Writes every number and clears both unused slots, but leaves the ten operation slots as the host
// filled them.
void set_numbers(DrawingOps* ops, double char_size) {
    ops->unused_4 = nullptr;
    ops->unused_11 = nullptr;
    ops->scale_x = 1.0;
    ops->scale_y = 1.0;
    ops->char_width = char_size;
    ops->char_height = char_size;
    ops->pick_distance = 20.0;
    ops->y_axis_up = 0;
    ops->host_draws_markers = 0;
    ops->line_unit = 1.0;
}

} // namespace

void set_screen_table_numbers(DrawingOps* ops) {
    set_numbers(ops, 8.0);
}

void set_printing_table_numbers(DrawingOps* ops) {
    // A character three times the screen's 8; all other numbers match the screen table.
    set_numbers(ops, 24.0);
}

namespace {

void no_clip(double, double, double, double, void*) {}
void no_unclip(void*) {}
void no_polyline(const double*, const double*, int32_t, const PlotStyle*, void*) {}
void no_ellipse(double, double, double, double, const PlotStyle*, void*) {}
void no_text(double, double, const char*, int32_t, uint32_t, const ColorWord*, void*) {}
void no_rectangle(double, double, double, double, void*) {}
void no_image(double, double, int32_t, int32_t, int32_t, int32_t, const uint8_t*, const uint8_t*,
              const uint8_t*, void*) {}

// Only a filled slot is replaced, so a null slot stays null and callers that test it still skip
// it.
template <typename Fn> void silence(Fn* slot, Fn quiet) {
    if (*slot != nullptr) *slot = quiet;
}

} // namespace

DrawingOps measuring_only(const DrawingOps& ops) {
    // measure_text, select_font and query_scale are copied unchanged, so text sizes and pixel
    // scale match ops.
    DrawingOps quiet = ops;
    silence(&quiet.clip, no_clip);
    silence(&quiet.unclip, no_unclip);
    silence(&quiet.draw_polyline, no_polyline);
    silence(&quiet.draw_ellipse, no_ellipse);
    silence(&quiet.draw_text, no_text);
    silence(&quiet.draw_rectangle, no_rectangle);
    silence(&quiet.draw_rgb_image, no_image);
    return quiet;
}
