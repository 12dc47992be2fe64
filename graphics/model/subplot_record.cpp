// The reset and init states of a subplot record and its setters of texts,
// layout, options and overview. Text fields are bounded by their 128 bytes
// on every read and write.
#include "graphics/model/subplot_record.h"

#include <cmath>
#include <cstring>

#include "graphics/model/camera.h"
#include "graphics/model/scales.h"

namespace {

// The title and the labels each occupy this many bytes, and every read and write of them stops at
// this bound.
constexpr int kTextBytes = 128;
// The frame (0x80000) and margins (0x1000000) option bits; a change in either of them moves the
// plot rectangle.
constexpr uint32_t kLayoutOptions = 0x1080000; // frame, margins
constexpr uint32_t kContentOptions = 0xe70000;
// Set in camera_flags by scale_lock_all.
constexpr uint32_t kLimitsUnlocked = 0x8;

// The minimum starts above the maximum, an inverted pair for limits that no data has reached yet.
constexpr double kEmptyMin = 1e30;
constexpr double kEmptyMax = -1e30;

// The fields that reset and init give the same value.
void clear_contents(SubplotRecord* s) {
    s->scale_valid = 0;
    s->drawn = 0;
    for (int k = 0; k < 4; ++k) {
        s->limit_state[k] = 0;
        s->limit_min[k] = s->default_min[k] = kEmptyMin;
        s->limit_max[k] = s->default_max[k] = kEmptyMax;
    }
    s->least_positive_known = 0;
    s->zoom_range_set_x = s->zoom_range_set_y = 0;
    s->scale_flags = 0;
    s->layout_flags = 0;
    s->is_3d = 0;
    camera_defaults(s);
    for (double& factor : s->tick_factor)
        factor = 1.0;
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
    // Three NULs give three empty labels, so subplot_get_labels returns lengths 0, 0, 0 with used
    // 3.
    std::memset(s->labels, 0, 3);
    s->overview_on = 0;
    s->overview_state = 0;
    s->overview_x[0] = s->overview_x[1] = 0.0;
    s->overview_y[0] = s->overview_y[1] = 0.0;
    s->scale_flags_set = 0;
}

// The bytes of a text to store: at most cap, never past its first NUL.
int64_t text_length(const char* text, int64_t length, int64_t cap) {
    // A negative length or one above cap reads up to cap, and the first NUL ends the text sooner.
    // For example, "abc" with length -1 and cap 128 gives 3, and a null text gives 0.
    if (!text) return 0;
    const int64_t limit = length < 0 || length > cap ? cap : length;
    int64_t n = 0;
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

// Writes the label while pos stays below end, then its NUL.
int write_label(char* field, int pos, int end, const char* text, int64_t length) {
    // The cap is end - pos, so the NUL lands at index end or below. Each caller's end is one past
    // the previous one, which keeps room for the later labels' NULs. For example, x = "ab" leaves
    // pos at 3 and gives y a cap of 123.
    const int64_t n = text_length(text, length, end - pos);
    if (n > 0) std::memcpy(field + pos, text, size_t(n));
    pos += int(n);
    field[pos++] = 0;
    return pos;
}

// The outer rectangle is passed back in, so the plot rectangle is laid out again under the current
// margins and options.
void lay_out_again(SubplotRecord* s) {
    const double* o = s->outer_rect;
    scale_set_rect(s, o[0], o[1], o[2], o[3]);
}

} // namespace

void subplot_reset(SubplotRecord* s) {
    clear_contents(s);
    // A 1000 by 1000 rectangle serves as both the outer and the plot rectangle until the first
    // layout.
    const double rect[4] = {0.0, 1000.0, 0.0, 1000.0};
    for (int k = 0; k < 4; ++k)
        s->plot_rect[k] = s->outer_rect[k] = rect[k];
    s->margin_left = s->margin_right = s->margin_top = s->margin_bottom = 0.0;
    s->centered_label_width = s->centered_label_height = 0.0;
    // Set here, and cleared by subplot_set_margins and subplot_set_centered_labels after they lay
    // out.
    s->relayout = 1;
    s->tick_char_width = s->label_char_width = 12.0;
    s->tick_line_height = s->label_line_height = s->title_line_height = 20.0;
    compute_subplot_scale(s);
}

void subplot_init(SubplotRecord* s) {
    clear_contents(s);
    compute_subplot_scale(s);
}

void subplot_set_title(SubplotRecord* s, const char* text, int64_t length) {
    const int64_t n = text_length(text, length, kTextBytes);
    if (n > 0) std::memcpy(s->title, text, size_t(n));
    // When n is 128 the memset has size 0 and the title has no terminator.
    std::memset(s->title + n, 0, size_t(kTextBytes - n));
}

void subplot_set_labels(SubplotRecord* s, const char* x, int64_t nx, const char* y, int64_t ny,
                        const char* z, int64_t nz) {
    int pos = write_label(s->labels, 0, kTextBytes - 3, x, nx);
    pos = write_label(s->labels, pos, kTextBytes - 2, y, ny);
    pos = write_label(s->labels, pos, kTextBytes - 1, z, nz);
    std::memset(s->labels + pos, 0, size_t(kTextBytes - pos));
}

SubplotLabels subplot_get_labels(const SubplotRecord* s) {
    static const char kNone[1] = "";
    SubplotLabels out{};
    int pos = 0;
    for (int k = 0; k < 3; ++k) {
        const int start = pos;
        while (pos < kTextBytes && s->labels[pos] != 0)
            ++pos;
        // A field with no NUL before byte 128 leaves the later labels starting at 128. They then
        // point at an empty string of length 0 rather than past the field.
        out.text[k] = start < kTextBytes ? s->labels + start : kNone;
        out.length[k] = pos - start;
        // This skips the label's NUL, so used counts the NULs as well.
        if (pos < kTextBytes) ++pos;
    }
    out.used = pos;
    return out;
}

void subplot_set_text_metrics(SubplotRecord* s, double tick_w, double tick_h, double label_w,
                              double label_h, double title_h) {
    // For example, a plot rectangle with y0 500 and y1 100 is not down, so a height of 20 is
    // stored as -20.
    const bool down = s->plot_rect[3] >= s->plot_rect[2];
    const auto pointing = [down](double h) { return down ? std::fabs(h) : -std::fabs(h); };
    s->tick_char_width = tick_w;
    s->tick_line_height = pointing(tick_h);
    s->label_char_width = label_w;
    s->label_line_height = pointing(label_h);
    s->title_line_height = pointing(title_h);
}

void subplot_set_margins(SubplotRecord* s, double left, double right, double top, double bottom,
                         double label_w, double label_h) {
    s->margin_left = left;
    s->margin_right = right;
    s->margin_top = top;
    s->margin_bottom = bottom;
    s->centered_label_width = label_w;
    s->centered_label_height = label_h;
    lay_out_again(s);
    s->relayout = 0;
}

void subplot_set_centered_labels(SubplotRecord* s, bool on) {
    const bool off_now = s->centered_label_width == 0 && s->centered_label_height == 0;
    // The call returns early when nothing would change, such as turning on labels that are already
    // on, so there is no relayout.
    if (on == !off_now) return;
    if (on) {
        s->centered_label_width = s->margin_left;
        s->centered_label_height = s->margin_bottom;
    } else {
        s->centered_label_width = s->centered_label_height = 0;
    }
    lay_out_again(s);
    s->relayout = 0;
}

void subplot_set_daspect(SubplotRecord* s, const double* aspect) {
    // A null aspect keeps the stored three values and only switches to automatic.
    if (aspect) {
        for (int k = 0; k < 3; ++k)
            s->data_aspect[k] = aspect[k];
        s->aspect_auto = 0;
    } else {
        s->aspect_auto = 1;
    }
    compute_subplot_scale(s);
}

void subplot_set_options(SubplotRecord* s, uint32_t value, uint32_t mask) {
    const uint32_t before = s->options;
    s->options = (before & ~mask) | (value & mask);
    // Other option bits only change options and cause no relayout.
    if (((before ^ s->options) & kLayoutOptions) != 0) lay_out_again(s);
}

uint32_t scale_options_summary(const SubplotRecord* s) {
    uint32_t mask = kOptionMargins;
    // The extra bits are offered only while the scale is valid.
    if (s->scale_valid) mask |= s->is_3d ? 0x81084 : 0x80084;
    // The title row is offered only for a non-empty title with the margins option on.
    if (s->title[0] != 0 && (s->options & kOptionMargins) != 0) mask |= kOptionTitleRow;
    return mask | (s->applicable_options & kContentOptions);
}

void scale_set_overview(SubplotRecord* s, double x0, double x1, double y0, double y1, bool force) {
    // The rectangle counts as empty only when both spans are zero.
    if (x0 != x1 || y0 != y1) {
        s->overview_on = 1;
        // State 3 or above keeps a rectangle the user moved, unless force is set.
        if (s->overview_state < kLimitFixed || force) {
            s->overview_x[0] = x0;
            s->overview_x[1] = x1;
            s->overview_y[0] = y0;
            s->overview_y[1] = y1;
        }
        return;
    }
    s->overview_on = 0;
    s->overview_x[0] = s->overview_x[1] = s->overview_y[0] = s->overview_y[1] = 0;
}

bool scale_get_overview(const SubplotRecord* s, double* x0, double* x1, double* y0, double* y1) {
    const bool on = s->overview_on != 0;
    const double v[4] = {s->overview_x[0], s->overview_x[1], s->overview_y[0], s->overview_y[1]};
    double* out[4] = {x0, x1, y0, y1};
    for (int k = 0; k < 4; ++k)
        if (out[k]) *out[k] = on ? v[k] : 0;
    return on;
}

bool scale_both_fixed(const SubplotRecord* s) {
    return s->limit_state[0] >= kLimitFixed && s->limit_state[1] >= kLimitFixed;
}

void scale_lock_all(SubplotRecord* s) {
    // Only a state of exactly 3 changes; the other states stay as they are.
    for (int32_t& state : s->limit_state)
        if (state == kLimitFixed) state = kLimitExplicit;
    s->camera_flags |= kLimitsUnlocked;
}
