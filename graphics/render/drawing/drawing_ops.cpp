// The start-up drawing table and the numbers of the screen and printing
// tables.
#include "graphics/render/drawing/drawing_ops.h"

const DrawingOps kNullDrawingOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, 1.0,     1.0,
                                    8.0,     8.0,     20.0,    0,       0,       1.0};

namespace {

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
    set_numbers(ops, 24.0);
}
