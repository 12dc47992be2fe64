// Axes, ticks, labels and titles. Tick values are in tick units (data
// value times the axis' factor); a factor that is not finite and positive
// leaves its axis without ticks or labels. Every walk over ticks is bounded
// by the axis length, so no zoom or restored record makes it run on.
// The axis labels stand beyond the ends of their axes, so that the tick
// labels reach both ends of the range: the y label above the top of its
// axis (with a decibel axis' unit beside it), the x label under the tick
// labels at the right end.
#include "graphics/render/axes/axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/builtin.h"
#include "graphics/model/scales.h"
#include "graphics/render/axes/ticks.h"
#include "graphics/render/text/text_draw.h"

namespace {

constexpr uint32_t kXLines = 0x1;
constexpr uint32_t kXTicks = 0x2;
constexpr uint32_t kXLabels = 0x8;
constexpr uint32_t kXCustom = 0x10;
constexpr uint32_t kYLines = 0x20;
constexpr uint32_t kYTicks = 0x40;
constexpr uint32_t kYLabels = 0x100;
constexpr uint32_t kYCustom = 0x200;

constexpr uint32_t kLogX = 0x1;
constexpr uint32_t kLogXMapping = 0x9;
constexpr uint32_t kLogY = 0x2;
constexpr uint32_t kDecibelY = 0x10;
constexpr uint32_t kLogAlt = 0x80;
constexpr uint32_t kDecibelAlt = 0x100;

constexpr char kDecibelUnit[] = "[dB]";
constexpr int32_t kDecibelUnitLength = 4;

// What every line and text of one painter call shares.
struct Painter {
    const SubplotRecord* s;
    const PlotStyle* style;
    double* scratch;
    int32_t scratch_size;
    bool math;
    const DrawingOps* ops;
    void* context;
    const TickFormats* formats; // null: every label in the default format
    AxisInk* ink;               // set: measure the labels instead of drawing
};

// The labels of x, of both y axes, and the default format of polar radii.
constexpr int kFormatX = 0;
constexpr int kFormatY = 1;
constexpr int kDefaultFormat = -1;

void segment(const Painter& p, double xa, double ya, double xb, double yb) {
    if (p.ink != nullptr) return;
    const double x[2] = {xa, xb}, y[2] = {ya, yb};
    p.ops->draw_polyline(x, y, 2, p.style, p.context);
}

enum class Ink { Tick, Name };

void text(const Painter& p, const char* t, int32_t length, uint32_t align, const FontSpec* font,
          double x, double y, Ink kind = Ink::Name) {
    if (p.ink != nullptr) {
        TextBox box{};
        if (measure_text_box(p.scratch, p.scratch_size, t, length, align, font, p.math, p.ops,
                             p.context, x, y, &box, p.s))
            (kind == Ink::Tick ? p.ink->ticks : p.ink->names).add(box);
        return;
    }
    draw_rich_text(p.scratch, p.scratch_size, t, length, align, font, p.math, p.ops, p.context, x,
                   y);
}

// The width a text takes in the painter's font and text mode.
double text_width(const Painter& p, const char* t, int32_t length, const FontSpec* font) {
    TextBox box{};
    if (!measure_text_box(p.scratch, p.scratch_size, t, length, kAlignStart, font, p.math, p.ops,
                          p.context, 0, 0, &box, p.s))
        return 0;
    return box.x1 - box.x0;
}

// A tick value as its label shows it: through the axis' tick format when
// it has a non-empty one, else in the axis' default form. Both stay inside
// the 20-byte buffer.
void number_text(const Painter& p, double v, const AxisLabels& form, int format,
                 const FontSpec* font, uint32_t align, double x, double y) {
    char buffer[kTickLabelBuffer];
    int length = 0;
    const char* pattern = format >= 0 && p.formats ? p.formats->text[format] : nullptr;
    const int32_t pattern_length = pattern ? p.formats->length[format] : 0;
    if (pattern_length > 0) {
        format_number_pattern(buffer, &length, pattern, pattern_length, v);
    } else {
        length = form.text(v, buffer);
    }
    text(p, buffer, length, align, font, x, y, Ink::Tick);
}

bool is_single_space(const char* t, int32_t length) {
    return length == 1 && t[0] == ' ';
}

double drawing_x(const SubplotRecord* s, double u) {
    return ((s->scale_flags & kLogXMapping) ? std::log(u) : u) * s->scale_x + s->offset_x;
}

// The limit of the labels of an axis whose visible range is [lo, hi]: a
// hair above hi, so that a value on the edge itself is labelled.
double beyond(double lo, double hi) {
    return hi + 1e-9 * std::fabs(hi - lo);
}

// Through the mapping alt_current selects.
double drawing_y(const SubplotRecord* s, double u) {
    double y = 0;
    transform_points(s, nullptr, &u, nullptr, 1, nullptr, &y, nullptr);
    return y;
}

void draw_frame(const Painter& p) {
    if (p.ink != nullptr) return;
    const double* r = p.s->plot_rect;
    const double x0 = r[0], x1 = r[1], y0 = r[2], y1 = r[3];
    const uint32_t o = p.s->options;
    if ((o & kXLines) && (o & kYLines)) {
        const double x[5] = {x0, x1, x1, x0, x0}, y[5] = {y1, y1, y0, y0, y1};
        p.ops->draw_polyline(x, y, 5, p.style, p.context);
    } else if (o & kXLines) {
        segment(p, x0, y1, x1, y1);
        segment(p, x0, y0, x1, y0);
    } else if (o & kYLines) {
        segment(p, x0, y0, x0, y1);
        segment(p, x1, y0, x1, y1);
    }
}

// The ticks of a logarithmic axis over the data range [lo, hi] and its
// labels up to the data value limit: tick(u, length) and label(v, u) draw
// at the data value u of the tick value v, after `form` saw every label.
// r and t are the ratios between values one smallest tick and label
// distance apart.
template <typename Tick, typename Label>
void draw_log_axis(const SubplotRecord* s, double f, double lo, double hi, double limit, double r,
                   double t, int64_t budget, bool with_labels, AxisLabels* form, Tick tick,
                   Label label) {
    LogTicks table;
    choose_log_ticks(f * lo, f * hi, r, t, &table);
    const auto within = [&](double top, auto draw) {
        return [&, top, draw](double v) {
            const double u = v / f;
            if (!(lo <= u && u <= top)) return false;
            draw(v, u);
            return true;
        };
    };
    const auto ticks = [&](double length) {
        return within(hi, [&, length](double, double u) { tick(u, length); });
    };
    walk_log_ticks(table.minor, table.base, f * hi, budget, ticks(s->minor_tick_length));
    walk_log_ticks(table.major, table.base, f * hi, budget, ticks(s->major_tick_length));
    if (!with_labels) return;
    walk_log_ticks(table.label, table.base, f * limit, budget,
                   within(limit, [&](double v, double) { form->see(v); }));
    walk_log_ticks(table.label, table.base, f * limit, budget, within(limit, label));
}

// The labels of a linear axis, v = first + i x step below the limit and
// shown as 0 next to it: each seen by a fresh `form` of the precision,
// then each drawn by draw(shown, v).
template <typename Draw>
void walk_labels(const TickChoice& c, double limit, int64_t budget, int precision, AxisLabels* form,
                 Draw draw) {
    *form = AxisLabels(precision, c.label_step);
    const auto each = [&](auto fn) {
        walk_linear_ticks(c.first_label, c.label_step, limit, budget,
                          [&](double v) { fn(snap_label_to_zero(v, c.label_step), v); });
    };
    each([&](double shown, double) { form->see(shown); });
    each(draw);
}

// --- axis labels -------------------------------------------------------------

// The x label: under the tick labels at the right end of the axis, or
// centred under the margin with centred labels.
void draw_x_name(const Painter& p, const FontSpec* labelfont, const char* name, int32_t length) {
    if (length == 0) return;
    const SubplotRecord* s = p.s;
    const double x0 = s->plot_rect[0], x1 = s->plot_rect[1], y1 = s->plot_rect[3];
    if (s->centered_label_height > 0)
        text(p, name, length, kAlignTop, labelfont, (x0 + x1) / 2,
             y1 + (s->margin_bottom + 0.15) * s->tick_line_height);
    else
        text(p, name, length, kAlignEnd | kAlignTop, labelfont, x1,
             y1 + 0.15 * s->label_line_height + s->tick_line_height);
}

// The labels of the primary (alt false) or alternate y axis: the axis
// label above the top end of the axis, clear of the top tick label, or
// half-way down with centred labels; a decibel axis' unit "[dB]" above the
// top end too, after the label. Above the top they end where the tick
// labels end (the alternate axis': start where they start), or, when that
// leaves them too little room, start at the outer edge and run on over the
// plot. A label " " shows the unit alone; an empty label shows nothing.
void draw_y_name(const Painter& p, const FontSpec* labelfont, const FontSpec* unitfont,
                 const char* name, int32_t length, bool alt, bool decibel) {
    if (length == 0) return;
    const SubplotRecord* s = p.s;
    const double x0 = s->plot_rect[0], x1 = s->plot_rect[1];
    const double y0 = s->plot_rect[2], y1 = s->plot_rect[3];
    const double tcw = s->tick_char_width;
    const bool centred = s->centered_label_width > 0;
    const bool named = !is_single_space(name, length);
    if (centred && named)
        text(p, name, length, alt ? kAlignStart : kAlignEnd, labelfont,
             alt ? x1 + (s->margin_left + 0.5) * tcw : x0 - (s->margin_left + 0.5) * tcw,
             (y0 + y1) / 2);
    const bool name_above = named && !centred;
    if (!name_above && !decibel) return;
    const double name_width = name_above ? text_width(p, name, length, labelfont) : 0;
    const double gap = name_above && decibel ? 0.5 * tcw : 0;
    const double unit_width =
        decibel ? text_width(p, kDecibelUnit, kDecibelUnitLength, unitfont) : 0;
    const double width = name_width + gap + unit_width;
    const double pad = 0.25 * std::fabs(s->label_char_width);
    double start = 0;
    if (alt) {
        const double edge = s->outer_rect[1] - pad;
        start = x1 + 0.5 * tcw;
        if (start + width > edge) start = edge - width;
    } else {
        const double edge = s->outer_rect[0] + pad;
        start = x0 - 0.5 * tcw - width;
        if (start < edge) start = edge;
    }
    const double above = y0 - 0.6 * s->tick_line_height;
    const uint32_t align = kAlignStart | kAlignBottom;
    if (name_above) text(p, name, length, align, labelfont, start, above);
    if (decibel)
        text(p, kDecibelUnit, kDecibelUnitLength, align, unitfont, start + name_width + gap, above);
}

// --- x axis ------------------------------------------------------------------

void draw_x_axis(const Painter& p, const FontSpec* tickfont, const FontSpec* labelfont,
                 const SubplotLabels& labels, double xmin, double xmax) {
    const SubplotRecord* s = p.s;
    const double f = s->tick_factor[0];
    if (!usable_tick_factor(f)) return;
    const double x0 = s->plot_rect[0], x1 = s->plot_rect[1];
    const double y0 = s->plot_rect[2], y1 = s->plot_rect[3];
    const uint32_t o = s->options;
    const bool with_labels = (o & kXLabels) && (o & kOptionMargins) && p.ops->draw_text != nullptr;
    const double sx = std::fabs(s->scale_x);
    const int64_t budget = tick_budget(x1 - x0);
    const double inward = y1 > y0 ? -1 : 1; // from y1 towards y0
    const auto tick = [&](double u, double length) {
        const double X = drawing_x(s, u);
        segment(p, X, y1, X, y1 + inward * length);
        segment(p, X, y0, X, y0 - inward * length);
    };
    AxisLabels form(3, 0);
    const auto label = [&](double v) {
        number_text(p, v, form, kFormatX, tickfont, kAlignTop, drawing_x(s, v / f),
                    y1 + 0.15 * s->label_line_height);
    };
    if (s->scale_flags & kLogX) {
        draw_log_axis(s, f, xmin, xmax, beyond(xmin, xmax), std::exp(s->tick_min_spacing / sx),
                      std::exp(6 * s->label_char_width / sx), budget, with_labels, &form, tick,
                      [&](double v, double) { label(v); });
    } else {
        const double limit = f * beyond(xmin, xmax);
        // Labels that take more digits (or another notation) than the
        // precision alone gives may be wider than the smallest label
        // distance allows: then they take a coarser step, one that keeps a
        // character between them.
        const bool default_format = p.formats == nullptr || p.formats->length[kFormatX] <= 0;
        double apart = 6 * s->label_char_width;
        TickChoice c;
        for (int tries = 0;; ++tries) {
            if (!choose_ticks(f * xmin, f * xmax, limit, f * s->tick_min_spacing / sx,
                              f * apart / sx, true, &c))
                return;
            if (tries > 0 || !with_labels || !default_format) break;
            bool widened = false;
            walk_labels(c, limit, budget, 3, &form,
                        [&](double shown, double) { widened = widened || form.widened(shown); });
            if (!widened) break;
            double widest = 0;
            walk_labels(c, limit, budget, 3, &form, [&](double shown, double) {
                char t[kTickLabelBuffer];
                widest = std::fmax(widest, text_width(p, t, form.text(shown, t), tickfont));
            });
            const double need = widest + std::fabs(s->label_char_width);
            if (!(need > apart)) break;
            apart = need;
        }
        walk_linear_ticks(c.first_minor, c.minor_step, f * xmax, budget,
                          [&](double v) { tick(v / f, s->minor_tick_length); });
        walk_linear_ticks(c.first_major, c.major_step, f * xmax, budget,
                          [&](double v) { tick(v / f, s->major_tick_length); });
        if (with_labels)
            walk_labels(c, limit, budget, 3, &form, [&](double shown, double) { label(shown); });
    }
    if (with_labels) draw_x_name(p, labelfont, labels.text[0], labels.length[0]);
}

// --- y axes ------------------------------------------------------------------

// The primary (alt false) or alternate y axis; alt_selected and alt_current
// already select its mapping.
void draw_y_axis(const Painter& p, const FontSpec* tickfont, const FontSpec* labelfont,
                 const SubplotLabels& labels, bool alt) {
    const SubplotRecord* s = p.s;
    const double f = s->tick_factor[1];
    if (!usable_tick_factor(f)) return;
    double ymin = 0, ymax = 0;
    scale_visible_y(s, &ymin, &ymax);
    const double x0 = s->plot_rect[0], x1 = s->plot_rect[1];
    const double y0 = s->plot_rect[2], y1 = s->plot_rect[3];
    const double sy = alt ? s->scale_alt : s->scale_y;
    const double offset = alt ? s->offset_alt : s->offset_y;
    const double ay = std::fabs(sy);
    const uint32_t o = s->options;
    const bool log = (s->scale_flags & (alt ? kLogAlt : kLogY)) != 0;
    const bool decibel = !log && (s->scale_flags & (alt ? kDecibelAlt : kDecibelY)) != 0;
    const char* name = labels.text[alt ? 2 : 1];
    const int32_t name_length = labels.length[alt ? 2 : 1];
    const bool with_labels = (o & kYLabels) && (o & kOptionMargins) && p.ops->draw_text != nullptr;
    const double llh = s->label_line_height;

    // With an alternate axis each axis keeps to its own edge.
    const bool left = !s->alt_axis_shown || !alt;
    const bool right = !s->alt_axis_shown || alt;
    const int64_t budget = tick_budget(y1 - y0);
    const auto tick = [&](double Y, double length) {
        if (left) segment(p, x0, Y, x0 + length, Y);
        if (right) segment(p, x1, Y, x1 - length, Y);
    };
    const double label_x = alt ? x1 + 0.5 * s->label_char_width : x0 - 0.5 * s->label_char_width;
    const uint32_t label_align = alt ? kAlignStart : kAlignEnd;
    AxisLabels form(3, 0);
    const auto label = [&](double v, double Y) {
        number_text(p, v, form, kFormatY, tickfont, label_align, label_x, Y);
    };

    if (log) {
        draw_log_axis(
            s, f, ymin, ymax, beyond(ymin, ymax), std::exp(s->tick_min_spacing / ay),
            std::exp(2 * std::fabs(llh / sy)), budget, with_labels, &form,
            [&](double u, double length) { tick(drawing_y(s, u), length); },
            [&](double v, double u) { label(v, drawing_y(s, u)); });
    } else if (decibel) {
        if (!(ymax > 0)) return;
        const double a = 20 * std::log10(f);
        const double lo = 20 * std::log10(ymin) + a, hi = 20 * std::log10(ymax) + a;
        const double k = sy * std::log(10.0) / 20; // drawing units a decibel
        TickChoice c;
        const double limit = beyond(lo, hi);
        if (!choose_ticks(lo, hi, limit, s->tick_min_spacing / std::fabs(k), 2 * std::fabs(llh / k),
                          true, &c))
            return;
        const auto at = [&](double v) { return (v - a) * k + offset; };
        walk_linear_ticks(c.first_minor, c.minor_step, hi, budget,
                          [&](double v) { tick(at(v), s->minor_tick_length); });
        walk_linear_ticks(c.first_major, c.major_step, hi, budget,
                          [&](double v) { tick(at(v), s->major_tick_length); });
        if (with_labels)
            walk_labels(c, limit, budget, 1, &form,
                        [&](double shown, double v) { label(shown, at(v)); });
    } else {
        const double limit = f * beyond(ymin, ymax);
        TickChoice c;
        if (!choose_ticks(f * ymin, f * ymax, limit, f * s->tick_min_spacing / ay,
                          f * 2 * std::fabs(llh / sy), true, &c))
            return;
        walk_linear_ticks(c.first_minor, c.minor_step, f * ymax, budget,
                          [&](double v) { tick(drawing_y(s, v / f), s->minor_tick_length); });
        walk_linear_ticks(c.first_major, c.major_step, f * ymax, budget,
                          [&](double v) { tick(drawing_y(s, v / f), s->major_tick_length); });
        if (with_labels)
            walk_labels(c, limit, budget, 1, &form,
                        [&](double shown, double) { label(shown, drawing_y(s, shown / f)); });
    }
    if (with_labels) draw_y_name(p, labelfont, labelfont, name, name_length, alt, decibel);
}

// --- polar subplots ----------------------------------------------------------

void draw_radius_labels(const Painter& p, const FontSpec* tickfont, double xmin, double xmax) {
    const SubplotRecord* s = p.s;
    if (tickfont != nullptr) select_font_spec(p.ops, *tickfont, p.context);
    if (p.ops->draw_text == nullptr) return;
    double ymin = 0, ymax = 0;
    scale_visible_y(s, &ymin, &ymax);
    const uint32_t o = s->options;
    TickChoice c;
    AxisLabels form(3, 0);
    if ((o & kXLabels) && (o & kOptionMargins) && xmin * xmax < 0 &&
        (xmax > ymax || ymin * ymax > 0)) {
        const double f = s->tick_factor[0], sx = std::fabs(s->scale_x);
        if (!usable_tick_factor(f) ||
            !choose_ticks(0, f * xmax, f * xmax, f * s->tick_min_spacing / sx,
                          f * 6 * s->label_char_width / sx, true, &c))
            return;
        const double y = s->plot_rect[3] + 0.15 * s->label_line_height;
        walk_labels(c, f * xmax, tick_budget(s->plot_rect[1] - s->plot_rect[0]), 3, &form,
                    [&](double shown, double) {
                        number_text(p, shown, form, kDefaultFormat, tickfont, kAlignTop,
                                    drawing_x(s, shown / f), y);
                    });
    } else if ((o & kYLabels) && (o & kOptionMargins) && ymin * ymax < 0) {
        const double g = s->tick_factor[1], sy = std::fabs(s->scale_y);
        if (!usable_tick_factor(g) ||
            !choose_ticks(0, g * ymax, g * ymax, g * s->tick_min_spacing / sy,
                          g * 2 * std::fabs(s->label_line_height / s->scale_y), true, &c))
            return;
        const double x = s->plot_rect[0] - 0.5 * s->label_char_width;
        walk_labels(c, g * ymax, tick_budget(s->plot_rect[3] - s->plot_rect[2]), 1, &form,
                    [&](double shown, double) {
                        number_text(p, shown, form, kDefaultFormat, tickfont, kAlignEnd, x,
                                    drawing_y(s, shown / g));
                    });
    }
}

// --- custom ticks ------------------------------------------------------------

// The lines of a label text one after the other, from the start again
// after the last.
struct LineCursor {
    const char* text;
    int32_t length;
    int32_t at = 0;

    // The next line; an empty text gives empty lines.
    int32_t next(const char** line) {
        *line = text + at;
        if (length <= 0) return 0;
        const void* end = std::memchr(text + at, '\n', size_t(length - at));
        const int32_t stop = end ? int32_t(static_cast<const char*>(end) - text) : length;
        const int32_t n = stop - at;
        at = stop + 1 >= length ? 0 : stop + 1;
        return n;
    }
};

} // namespace

int32_t format_tick_label(double v, int precision, char* buffer) {
    NumberStyle style;
    style.left = true;
    int length = 0;
    format_number(buffer, precision, 'K', style, kTickLabelBuffer, v, &length);
    return length;
}

namespace {

// Digits beyond these are noise in a double.
constexpr int kMostLabelDigits = 15;

// The power of ten of the first digit of x != 0.
int first_digit_exponent(double x) {
    return int(std::floor(std::log10(std::fabs(x))));
}

// A text without the zeros that end its fraction (and without a point left
// alone): "2.500" is "2.5", "1.00e4" is "1e4".
int32_t trim_fraction_zeros(char* t, int32_t length) {
    const char* point = static_cast<const char*>(std::memchr(t, '.', size_t(length)));
    if (point == nullptr) return length;
    const char* e = static_cast<const char*>(std::memchr(t, 'e', size_t(length)));
    const int32_t end = e ? int32_t(e - t) : length;
    int32_t keep = end;
    while (keep > 0 && t[keep - 1] == '0')
        --keep;
    if (keep > 0 && t[keep - 1] == '.') --keep;
    std::memmove(t + keep, t + end, size_t(length - end));
    return keep + (length - end);
}

} // namespace

AxisLabels::AxisLabels(int precision, double step)
    : precision_(precision), step_exponent_(0), has_step_(std::isfinite(step) && step > 0) {
    // The step is 1, 2 or 5 times a power of ten, give or take rounding.
    if (has_step_) step_exponent_ = int(std::floor(std::log10(step) + 1e-9));
}

int AxisLabels::digits(double v) const {
    if (!has_step_ || v == 0 || !std::isfinite(v)) return precision_;
    const int needed = first_digit_exponent(v) - step_exponent_;
    return std::min(std::max(precision_, needed), kMostLabelDigits);
}

int AxisLabels::fixed_fraction(double v) const {
    return std::max(0, digits(v) - first_digit_exponent(v));
}

int32_t AxisLabels::in_form(Form form, double v, char* buffer) const {
    const int p = digits(v);
    if (form == Form::Shortest || v == 0 || !std::isfinite(v))
        return format_tick_label(v, p, buffer);
    NumberStyle style;
    style.left = true;
    int length = 0;
    if (form == Form::Exponent && has_step_ && largest_ > 0 && std::isfinite(largest_)) {
        // The exponent of the largest label, and the digits the step needs.
        const double unit = power_of_ten_below(largest_);
        const int e = int(std::lround(std::log10(unit)));
        char tail[8];
        const int tail_length = std::snprintf(tail, sizeof tail, "e%d", e);
        // A sign, a digit and a point come before the fraction.
        const int room = kTickLabelBuffer - 1 - tail_length - 3;
        const int fraction = std::max(0, std::min({e - step_exponent_, kMostLabelDigits, room}));
        format_number(buffer, fraction, 'f', style, kTickLabelBuffer - tail_length, v / unit,
                      &length);
        length = trim_fraction_zeros(buffer, length);
        std::memcpy(buffer + length, tail, size_t(tail_length));
        return length + tail_length;
    }
    if (form == Form::Fixed) {
        format_number(buffer, std::min(fixed_fraction(v), kMostLabelDigits), 'f', style,
                      kTickLabelBuffer, v, &length);
    } else {
        format_number(buffer, p, 'e', style, kTickLabelBuffer, v, &length);
    }
    return trim_fraction_zeros(buffer, length);
}

void AxisLabels::see(double v) {
    if (v == 0 || !std::isfinite(v)) return;
    largest_ = std::max(largest_, std::fabs(v));
    char t[kTickLabelBuffer];
    const int32_t n = in_form(Form::Shortest, v, t);
    (std::memchr(t, 'e', size_t(n)) ? seen_exponent_ : seen_fixed_) = true;
    // A fixed form that would need more digits than a double has is none.
    const int fixed =
        fixed_fraction(v) > kMostLabelDigits ? kTickLabelBuffer : in_form(Form::Fixed, v, t);
    longest_fixed_ = std::max(longest_fixed_, fixed);
    longest_exponent_ = std::max(longest_exponent_, int(in_form(Form::Exponent, v, t)));
}

bool AxisLabels::widened(double v) const {
    char t[kTickLabelBuffer], k[kTickLabelBuffer];
    const int32_t n = text(v, t);
    return n != format_tick_label(v, precision_, k) || std::memcmp(t, k, size_t(n)) != 0;
}

int32_t AxisLabels::text(double v, char* buffer) const {
    Form form = Form::Shortest;
    if (seen_exponent_)
        form = seen_fixed_ && longest_fixed_ <= longest_exponent_ + kFixedOverExponent
                   ? Form::Fixed
                   : Form::Exponent;
    return in_form(form, v, buffer);
}

void draw_axes(SubplotRecord* s, const PlotStyle& frame, const FontSpec* tickfont,
               const FontSpec* labelfont, const TickFormats& formats, double* scratch,
               int32_t scratch_size, const DrawingOps* ops, void* context, AxisInk* ink) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    const Painter p{s,   &frame,  scratch,  scratch_size, (s->options & kOptionMathText) != 0,
                    ops, context, &formats, ink};
    draw_frame(p);
    double xmin = 0, xmax = 0;
    scale_visible_x(s, &xmin, &xmax);
    const SubplotLabels labels = subplot_get_labels(s);
    if (s->polar) {
        draw_radius_labels(p, tickfont, xmin, xmax);
        return;
    }
    const uint32_t o = s->options;
    if ((o & kXTicks) && !(o & kXCustom)) draw_x_axis(p, tickfont, labelfont, labels, xmin, xmax);
    if (!(o & kYTicks) || (o & kYCustom)) return;
    const uint8_t selected = s->alt_selected, current = s->alt_current;
    s->alt_selected = s->alt_current = 0;
    draw_y_axis(p, tickfont, labelfont, labels, false);
    if (s->alt_axis_shown) {
        s->alt_selected = s->alt_current = 1;
        draw_y_axis(p, tickfont, labelfont, labels, true);
    }
    s->alt_selected = selected;
    s->alt_current = current;
}

void draw_custom_ticks(const SubplotRecord* s, const PlotStyle& style, const FontSpec* tickfont,
                       const FontSpec* labelfont, int32_t axis, int32_t first_count,
                       const double* first, int32_t second_count, const double* second,
                       int32_t text_length, const char* text_bytes, double* scratch,
                       int32_t scratch_size, const DrawingOps* ops, void* context, AxisInk* ink) {
    if (ops == nullptr || ops->draw_polyline == nullptr) return;
    const Painter p{s,   &style,  scratch, scratch_size, (s->options & kOptionMathText) != 0,
                    ops, context, nullptr, ink};
    const bool with_text = ops->draw_text != nullptr && (s->options & kOptionMargins);
    if (!with_text || text_bytes == nullptr) text_length = 0;
    const bool on_x = axis == 0;
    const bool alt = s->alt_current != 0;
    const bool decibel = !on_x && (s->scale_flags & (alt ? kDecibelAlt : kDecibelY)) != 0;
    const double x0 = s->plot_rect[0], x1 = s->plot_rect[1];
    const double y0 = s->plot_rect[2], y1 = s->plot_rect[3];
    const double llh = s->label_line_height, lcw = s->label_char_width;

    const SubplotLabels labels = subplot_get_labels(s);
    const int k = on_x ? 0 : alt ? 2 : 1;
    const char* name = labels.text[k];
    const int32_t name_length = labels.length[k];

    double lo = 0, hi = 0;
    if (on_x)
        scale_visible_x(s, &lo, &hi);
    else
        scale_visible_y_current(s, &lo, &hi);
    if (lo > hi) std::swap(lo, hi);
    const double inward = y1 > y0 ? -1 : 1;
    const bool skip_left = s->alt_axis_shown && alt, skip_right = s->alt_axis_shown && !alt;
    LineCursor lines{text_bytes, text_length};

    // The axis labels stand beyond the ends of the axis: every position
    // keeps its label.
    const auto pass = [&](const double* values, int32_t count, double length, bool labelled) {
        for (int32_t i = 0; i < count; ++i) {
            const char* line = nullptr;
            const int32_t n = labelled ? lines.next(&line) : 0;
            const double u = values[i];
            if (!(lo < u && u < hi)) continue;
            if (on_x) {
                const double X = drawing_x(s, u);
                segment(p, X, y1, X, y1 + inward * length);
                segment(p, X, y0, X, y0 - inward * length);
                if (n > 0) text(p, line, n, kAlignTop, labelfont, X, y1 + 0.15 * llh, Ink::Tick);
            } else {
                const double Y = drawing_y(s, u);
                if (!skip_left) segment(p, x0, Y, x0 + length, Y);
                if (!skip_right) segment(p, x1, Y, x1 - length, Y);
                if (n > 0)
                    text(p, line, n, alt ? kAlignStart : kAlignEnd, labelfont,
                         alt ? x1 + 0.5 * lcw : x0 - 0.5 * lcw, Y, Ink::Tick);
            }
        }
    };
    if (second_count > 0 && second != nullptr)
        pass(second, second_count, s->minor_tick_length, false);
    if (first_count > 0 && first != nullptr) pass(first, first_count, s->major_tick_length, true);

    if (!with_text) return;
    if (on_x)
        draw_x_name(p, labelfont, name, name_length);
    else
        draw_y_name(p, labelfont, alt ? labelfont : tickfont, name, name_length, alt, decibel);
}

double y_name_row(const SubplotRecord* s) {
    const uint32_t o = s->options;
    if (s->polar || s->is_3d || !(o & kYLabels) || !(o & kOptionMargins) || !(o & kYTicks))
        return 0;
    const SubplotLabels l = subplot_get_labels(s);
    const uint32_t f = s->scale_flags;
    const bool primary = l.length[1] > 0, alternate = s->alt_axis_shown && l.length[2] > 0;
    const bool decibel = (primary && (f & kDecibelY) && !(f & kLogY)) ||
                         (alternate && (f & kDecibelAlt) && !(f & kLogAlt));
    const bool above = s->centered_label_width > 0 ? decibel : primary || alternate;
    return above ? 0.6 * s->tick_line_height + s->label_line_height : 0;
}

namespace {

constexpr char kEllipsis[] = "\u2026";
constexpr int32_t kEllipsisLength = sizeof kEllipsis - 1;

// A title with room for the ellipsis after any start of it.
struct TitleText {
    char bytes[sizeof SubplotRecord::title + kEllipsisLength];
    const char* text;
    int32_t length;
};

// The title as it fits between x and the right edge of its subplot: whole,
// or its longest start (cut between characters, blanks at the end left
// out) with an ellipsis after it, or nothing when not even the ellipsis
// fits. A formula (TeX or MathML under the mathematical-text option)
// cannot be cut as text: the subplot's clip cuts it.
void fit_title(const SubplotRecord* s, const char* title, int32_t length, const FontSpec* font,
               bool math, double* scratch, int32_t scratch_size, const DrawingOps* ops,
               void* context, double x, TitleText* out) {
    out->text = title;
    out->length = length;
    if (math && length > 0 && (title[0] == '$' || title[0] == '<')) return;
    const double right =
        std::fmax(s->outer_rect[0], s->outer_rect[1]) - 0.25 * std::fabs(s->label_char_width);
    const auto fits = [&](const char* t, int32_t n) {
        TextBox box{};
        return !measure_text_box(scratch, scratch_size, t, n, kAlignStart, font, math, ops, context,
                                 x, 0, &box, s) ||
               box.x1 <= right;
    };
    if (fits(title, length)) return;
    // The start of n bytes, blanks at its end left out, with the ellipsis.
    const auto cut = [&](int32_t n) {
        while (n > 0 && title[n - 1] == ' ')
            --n;
        std::memcpy(out->bytes, title, size_t(n));
        std::memcpy(out->bytes + n, kEllipsis, size_t(kEllipsisLength));
        return n + kEllipsisLength;
    };
    // Widths grow with the start: the longest that fits, found by halving
    // the byte counts, then moved back to a character's first byte.
    const auto at_character = [&](int32_t n) {
        while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xc0) == 0x80)
            --n;
        return n;
    };
    int32_t good = -1, lo = 0, hi = length - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (fits(out->bytes, cut(at_character(mid)))) {
            good = at_character(mid);
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    out->text = out->bytes;
    out->length = good < 0 ? 0 : cut(good);
}

} // namespace

void draw_title(const SubplotRecord* s, const FigureSettings* settings, double* scratch,
                int32_t scratch_size, const DrawingOps* ops, void* context, AxisInk* ink) {
    if (ops == nullptr) return;
    const bool math = (s->options & kOptionMathText) != 0;
    const bool own_font =
        !math && ops->select_font != nullptr && settings != nullptr && ink == nullptr;
    const FontSpec* font = settings != nullptr ? &settings->fonts[kTitleFont] : nullptr;
    if (own_font) select_font_spec(ops, *font, context);
    // A full title has no terminator.
    const void* end = std::memchr(s->title, 0, sizeof s->title);
    const int32_t length =
        end ? int32_t(static_cast<const char*>(end) - s->title) : int32_t(sizeof s->title);
    // Half-way down the top margin, above the row of the y labels.
    const double x = s->plot_rect[0];
    const double y = (s->outer_rect[2] + s->plot_rect[2] - y_name_row(s)) / 2;
    TitleText title;
    fit_title(s, s->title, length, font, math, scratch, scratch_size, ops, context, x, &title);
    if (ink != nullptr) {
        TextBox box{};
        if (measure_text_box(scratch, scratch_size, title.text, title.length, kAlignStart, font,
                             math, ops, context, x, y, &box, s))
            ink->title.add(box);
        return;
    }
    if (title.length > 0)
        draw_rich_text(scratch, scratch_size, title.text, title.length, kAlignStart, font, math,
                       ops, context, x, y);
    if (own_font) select_figure_font(ops, settings->fonts[kFigFont], context);
}
