// The reset and init states of a subplot record.
#include "graphics/render/subplot_record.h"

#include <cstring>

namespace {

// Each of the four limit pairs starts with min at 1e30 above max at -1e30, so no pair holds a
// range until values are stored.
constexpr double kEmptyMin = 1e30;
constexpr double kEmptyMax = -1e30;

// The fields that reset and init give the same value.
void clear_contents(SubplotRecord* s) {
    s->scale_valid = 0;
    s->drawn = 0;
    // The four limit slots and their defaults all start at the same inverted pair, with
    // limit_state cleared.
    for (int k = 0; k < 4; ++k) {
        s->limit_state[k] = 0;
        s->limit_min[k] = s->default_min[k] = kEmptyMin;
        s->limit_max[k] = s->default_max[k] = kEmptyMax;
    }
    s->zoom_range_set_x = s->zoom_range_set_y = 0;
    s->scale_flags = 0;
    s->layout_flags = 0;
    s->is_3d = 0;
    s->camera_flags = 15;
    // The camera starts at (-3, -2, 1), aimed at the origin with z as up; the aspect and tick
    // factors start at 1 on all three axes.
    const double position[3] = {-3.0, -2.0, 1.0};
    for (int k = 0; k < 3; ++k) {
        s->camera_position[k] = position[k];
        s->camera_target[k] = 0.0;
        s->camera_up[k] = k == 2 ? 1.0 : 0.0;
        s->data_aspect[k] = 1.0;
        s->tick_factor[k] = 1.0;
    }
    s->orthographic = 1;
    s->view_scale = 1.0;
    s->aspect_auto = 1;
    for (int k = 0; k < 4; ++k)
        s->view_row3[k] = k == 3 ? 1.0 : 0.0;
    s->polar = s->alt_selected = s->alt_current = s->alt_axis_shown = 0;
    s->scale_kind = 0;
    s->tick_min_spacing = 10.0;
    s->major_tick_length = 4.0;
    s->minor_tick_length = 2.0;
    s->applicable_options = 0;
    s->options = kSubplotDefaultOptions;
    s->options_explicit = 0;
    s->legend_pos[0] = s->legend_pos[1] = -1e9;
    s->title[0] = 0;
    std::memset(s->labels, 0, 3);
    s->overview_on = 0;
    s->overview_state = 0;
    s->overview_x[0] = s->overview_x[1] = 0.0;
    s->overview_y[0] = s->overview_y[1] = 0.0;
    s->scale_flags_set = 0;
}

} // namespace

void subplot_reset(SubplotRecord* s) {
    clear_contents(s);
    // Plot and outer rectangle both become {0, 1000, 0, 1000}. Right after a reset,
    // measure_label's fallback without measure_text therefore gives 0 - 0 + 12 = 12 horizontally
    // and |0 - 0| = 0 vertically.
    const double rect[4] = {0.0, 1000.0, 0.0, 1000.0};
    for (int k = 0; k < 4; ++k)
        s->plot_rect[k] = s->outer_rect[k] = rect[k];
    s->margin_left = s->margin_right = s->margin_top = s->margin_bottom = 0.0;
    s->centered_label_width = s->centered_label_height = 0.0;
    s->relayout = 1;
    s->tick_char_width = s->label_char_width = 12.0;
    s->tick_line_height = s->label_line_height = s->title_line_height = 20.0;
}

// Init clears only the shared fields. plot_rect, outer_rect, the margins, relayout and the
// character metrics keep whatever the record already held.
void subplot_init(SubplotRecord* s) {
    clear_contents(s);
}
