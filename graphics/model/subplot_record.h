// The subplot record: everything of one subplot apart from its display
// list. Saved byte for byte with the instance records, so every offset is
// fixed (1152 bytes, little-endian, no pointer); padding and reserved bytes
// are kept as found.
#pragma once

#include <cstddef>
#include <cstdint>

struct SubplotRecord {
    uint8_t scale_valid;
    uint8_t pad0[3];
    int32_t limit_state[4]; // x, y, z, alternate y
    uint8_t drawn;
    uint8_t pad1[3];
    double limit_min[4];
    double limit_max[4];
    int32_t hit_control_id;
    int32_t hit_control_index;
    double hit_control_min;
    double hit_control_max;
    double default_min[4];
    double default_max[4];
    double plot_rect[4];  // x0, x1, y0, y1
    double outer_rect[4]; // x0, x1, y0, y1
    double margin_left;
    double margin_right;
    double margin_top;
    double margin_bottom;
    double centered_label_width;
    double centered_label_height;
    double zoom_min_span_x;
    double zoom_min_span_y;
    double zoom_max_span_x;
    double zoom_max_span_y;
    uint8_t zoom_range_set_x;
    uint8_t zoom_range_set_y;
    uint8_t relayout;
    // Bit 1 << axis (x 0, y 1, alternate y 3): that axis' least positive
    // value below is known. A logarithmic autorange starts there when the
    // limits reach 0 or below. Derived from the data at every draw.
    uint8_t least_positive_known;
    float ln_least_positive_x; // ln of the least positive value, rounded down
    double tick_char_width;
    double tick_line_height;
    double label_char_width;
    double label_line_height;
    double title_line_height;
    double offset_x;
    double scale_x;
    double offset_y;
    double scale_y;
    double offset_alt;
    double scale_alt;
    uint32_t scale_flags;
    uint32_t layout_flags;
    uint8_t is_3d;
    uint8_t pad3[3];
    uint32_t camera_flags;
    double camera_position[3];
    double camera_target[3];
    double camera_up[3];
    uint8_t orthographic;
    uint8_t pad4[3];
    float ln_least_positive_y;
    double view_scale;
    uint8_t aspect_auto;
    uint8_t pad5[3];
    float ln_least_positive_alt;
    double data_aspect[3];
    double inv_aspect[3];
    double view_row0[4];
    double view_row1[4];
    double view_row2[4];
    double view_row3[4];
    uint8_t polar;
    uint8_t alt_selected;
    uint8_t alt_current;
    uint8_t alt_axis_shown;
    int32_t scale_kind;
    double tick_factor[3];
    double tick_min_spacing;
    double major_tick_length;
    double minor_tick_length;
    uint32_t applicable_options;
    uint32_t options;
    uint8_t options_explicit;
    uint8_t pad6[7];
    double legend_pos[2];
    char title[128];  // NUL-padded; no terminator at 128 bytes
    char labels[128]; // x, y and z, each NUL-terminated
    uint8_t overview_on;
    uint8_t pad7[3];
    int32_t overview_state;
    double overview_x[2];
    double overview_y[2];
    uint8_t scale_flags_set;
    uint8_t reserved[7];
    int32_t sync_group;
    int32_t sync_mode;
    int32_t figure_entry_pos; // -2 none, -3 the runtime's "no figure yet"
    int32_t handler_pos[11];  // draw, then the ten mouse and drag handlers
};

static_assert(sizeof(SubplotRecord) == 1152);
static_assert(offsetof(SubplotRecord, limit_state) == 4);
static_assert(offsetof(SubplotRecord, drawn) == 20);
static_assert(offsetof(SubplotRecord, limit_min) == 24);
static_assert(offsetof(SubplotRecord, limit_max) == 56);
static_assert(offsetof(SubplotRecord, hit_control_id) == 88);
static_assert(offsetof(SubplotRecord, hit_control_min) == 96);
static_assert(offsetof(SubplotRecord, default_min) == 112);
static_assert(offsetof(SubplotRecord, default_max) == 144);
static_assert(offsetof(SubplotRecord, plot_rect) == 176);
static_assert(offsetof(SubplotRecord, outer_rect) == 208);
static_assert(offsetof(SubplotRecord, margin_left) == 240);
static_assert(offsetof(SubplotRecord, centered_label_height) == 280);
static_assert(offsetof(SubplotRecord, zoom_min_span_x) == 288);
static_assert(offsetof(SubplotRecord, zoom_max_span_y) == 312);
static_assert(offsetof(SubplotRecord, zoom_range_set_x) == 320);
static_assert(offsetof(SubplotRecord, relayout) == 322);
static_assert(offsetof(SubplotRecord, least_positive_known) == 323);
static_assert(offsetof(SubplotRecord, ln_least_positive_x) == 324);
static_assert(offsetof(SubplotRecord, tick_char_width) == 328);
static_assert(offsetof(SubplotRecord, title_line_height) == 360);
static_assert(offsetof(SubplotRecord, offset_x) == 368);
static_assert(offsetof(SubplotRecord, scale_alt) == 408);
static_assert(offsetof(SubplotRecord, scale_flags) == 416);
static_assert(offsetof(SubplotRecord, layout_flags) == 420);
static_assert(offsetof(SubplotRecord, is_3d) == 424);
static_assert(offsetof(SubplotRecord, camera_flags) == 428);
static_assert(offsetof(SubplotRecord, camera_position) == 432);
static_assert(offsetof(SubplotRecord, camera_target) == 456);
static_assert(offsetof(SubplotRecord, camera_up) == 480);
static_assert(offsetof(SubplotRecord, orthographic) == 504);
static_assert(offsetof(SubplotRecord, ln_least_positive_y) == 508);
static_assert(offsetof(SubplotRecord, view_scale) == 512);
static_assert(offsetof(SubplotRecord, aspect_auto) == 520);
static_assert(offsetof(SubplotRecord, ln_least_positive_alt) == 524);
static_assert(offsetof(SubplotRecord, data_aspect) == 528);
static_assert(offsetof(SubplotRecord, inv_aspect) == 552);
static_assert(offsetof(SubplotRecord, view_row0) == 576);
static_assert(offsetof(SubplotRecord, view_row1) == 608);
static_assert(offsetof(SubplotRecord, view_row2) == 640);
static_assert(offsetof(SubplotRecord, view_row3) == 672);
static_assert(offsetof(SubplotRecord, polar) == 704);
static_assert(offsetof(SubplotRecord, alt_axis_shown) == 707);
static_assert(offsetof(SubplotRecord, scale_kind) == 708);
static_assert(offsetof(SubplotRecord, tick_factor) == 712);
static_assert(offsetof(SubplotRecord, tick_min_spacing) == 736);
static_assert(offsetof(SubplotRecord, minor_tick_length) == 752);
static_assert(offsetof(SubplotRecord, applicable_options) == 760);
static_assert(offsetof(SubplotRecord, options) == 764);
static_assert(offsetof(SubplotRecord, options_explicit) == 768);
static_assert(offsetof(SubplotRecord, legend_pos) == 776);
static_assert(offsetof(SubplotRecord, title) == 792);
static_assert(offsetof(SubplotRecord, labels) == 920);
static_assert(offsetof(SubplotRecord, overview_on) == 1048);
static_assert(offsetof(SubplotRecord, overview_state) == 1052);
static_assert(offsetof(SubplotRecord, overview_x) == 1056);
static_assert(offsetof(SubplotRecord, overview_y) == 1072);
static_assert(offsetof(SubplotRecord, scale_flags_set) == 1088);
static_assert(offsetof(SubplotRecord, sync_group) == 1096);
static_assert(offsetof(SubplotRecord, sync_mode) == 1100);
static_assert(offsetof(SubplotRecord, figure_entry_pos) == 1104);
static_assert(offsetof(SubplotRecord, handler_pos) == 1108);

constexpr uint32_t kSubplotDefaultOptions = 0x1382d6b;
// Bits of `options` that the layout and the painters share: the frame, the
// title row, the margins (tick and axis labels) and mathematical text.
constexpr uint32_t kOptionFrame = 0x80000;
constexpr uint32_t kOptionTitleRow = 0x100000;
constexpr uint32_t kOptionMargins = 0x1000000;
constexpr uint32_t kOptionMathText = 0x2000000;

// The initial state of every field of the "after reset" column, ending
// with the camera computation; the handler positions, the entry, the sync
// words, the hit-control and zoom spans and the alternate scale are left as
// found.
void subplot_reset(SubplotRecord* s);
// The same, but the rectangles, margins, text metrics and relayout byte
// stay as they are.
void subplot_init(SubplotRecord* s);

// --- Texts ----------------------------------------------------------------
// Texts are given as bytes and a length; a negative length reads up to the
// NUL. The fields may lack terminators in a restored record, so every
// reader is bounded by the field's 128 bytes.

// At most 128 bytes of the title, the rest zeros.
void subplot_set_title(SubplotRecord* s, const char* text, int64_t length);
// x, y and z as consecutive NUL-terminated strings: x keeps at most 125
// bytes, y what fits below position 126, z below 127; a label ends at an
// embedded NUL. A null text is empty.
void subplot_set_labels(SubplotRecord* s, const char* x, int64_t nx, const char* y, int64_t ny,
                        const char* z, int64_t nz);

struct SubplotLabels {
    const char* text[3]; // x, y, z; not NUL-terminated when the field is full
    int32_t length[3];
    int32_t used; // bytes of the field in use, NULs included
};
SubplotLabels subplot_get_labels(const SubplotRecord* s);

// --- Layout ---------------------------------------------------------------

// The five text metrics; the heights point down the plot rectangle (their
// sign follows plot_rect y1 - y0), the widths are stored as given.
void subplot_set_text_metrics(SubplotRecord* s, double tick_w, double tick_h, double label_w,
                              double label_h, double title_h);
// The six margins (the last two the centred-label sizes); lays the plot
// rectangle out again from the outer one and clears relayout.
void subplot_set_margins(SubplotRecord* s, double left, double right, double top, double bottom,
                         double label_w, double label_h);
// On: centred labels take the left and bottom margins as their sizes when
// both are 0; off: both become 0. A change lays the rectangle out again.
void subplot_set_centered_labels(SubplotRecord* s, bool on);
// The data aspect (three values), or automatic when null; then the camera.
void subplot_set_daspect(SubplotRecord* s, const double* aspect);

// --- Options, overview and locks ------------------------------------------

// options = (options & ~mask) | (value & mask); a change of the frame or
// margin bits (0x1080000) lays the plot rectangle out again.
void subplot_set_options(SubplotRecord* s, uint32_t value, uint32_t mask);
// The option bits that can be offered for the subplot.
uint32_t scale_options_summary(const SubplotRecord* s);
// A non-empty rectangle turns the overview on and, unless the user moved
// it (state 3) and force is clear, stores it; an empty one turns it off.
void scale_set_overview(SubplotRecord* s, double x0, double x1, double y0, double y1, bool force);
// The overview rectangle (zeros when off) into the outputs given; whether
// it is on.
bool scale_get_overview(const SubplotRecord* s, double* x0, double* x1, double* y0, double* y1);
// Both x and y are fixed.
bool scale_both_fixed(const SubplotRecord* s);
// Every fixed axis (state 3) becomes explicit (2), and camera flag 8 is set.
void scale_lock_all(SubplotRecord* s);
