// The frame, the automatic ticks, tick labels and axis labels of a 2-D
// subplot, custom ticks from ticks records, and the title. They draw only
// through the table and allocate nothing: labels are formatted into a
// 20-byte buffer.
#pragma once

#include <cstdint>

#include "graphics/model/figure_settings.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/drawing/drawing_ops.h"
#include "graphics/render/text/text_draw.h"

// The tick formats of tickformat records for x, y and z; a null or empty
// text is the default format. The x format serves the x labels, the y
// format the labels of both y axes (linear, logarithmic and decibel);
// polar radius labels always take the default.
struct TickFormats {
    const char* text[3];
    int32_t length[3];
};

// A tick value in the default label format (precision digits, the
// shortest of the number forms) at the start of buffer, which holds
// kTickLabelBuffer bytes; its length.
constexpr int kTickLabelBuffer = 20;
int32_t format_tick_label(double v, int precision, char* buffer);

// The default-format labels of one axis. Each label has the axis'
// precision, or the more digits its label step needs to tell it from its
// neighbours (a linear axis' step; 0 for logarithmic labels); and all are
// written in one notation. When their shortest forms are all fixed, so is
// each label; when some are in exponent form, every label is fixed when
// the others are fixed and the longest fixed label is at most
// kFixedOverExponent characters longer than the longest in exponent form,
// else every one is in exponent form: on a linear axis with the one
// exponent of the largest label (0.5e10, 1e10, 1.5e10), on a logarithmic
// one with a single digit before the point (1.5e10, never 15e9). Every
// label value is seen before the first text is asked for.
class AxisLabels {
public:
    static constexpr int kFixedOverExponent = 2;
    AxisLabels(int precision, double step);
    void see(double v);
    int32_t text(double v, char* buffer) const;
    // Whether the text differs from the precision's shortest form.
    bool widened(double v) const;

private:
    enum class Form { Shortest, Fixed, Exponent };
    int digits(double v) const;
    int fixed_fraction(double v) const;
    int32_t in_form(Form form, double v, char* buffer) const;
    int precision_;
    int step_exponent_; // the power of ten of the step's last digit
    bool has_step_;
    bool seen_fixed_ = false, seen_exponent_ = false;
    int longest_fixed_ = 0, longest_exponent_ = 0;
    double largest_ = 0; // the largest |value| seen
};

// The ink of the labels the painters below would draw, measured instead
// of drawn when one is passed to them: tick labels and axis labels (with
// the decibel unit) apart, in drawing units. Nothing is drawn then.
struct InkExtent {
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    void add(const TextBox& b) {
        x0 = b.x0 < x0 ? b.x0 : x0;
        x1 = b.x1 > x1 ? b.x1 : x1;
        y0 = b.y0 < y0 ? b.y0 : y0;
        y1 = b.y1 > y1 ? b.y1 : y1;
    }
    void add(const InkExtent& e) {
        if (!e.empty()) add(TextBox{e.x0, e.x1, e.y0, e.y1});
    }
    bool empty() const { return !(x0 <= x1); }
};
struct AxisInk {
    InkExtent ticks, names, title;
};

// Frame lines, x ticks and labels, the primary and alternate y axes, or a
// polar subplot's radius labels. alt_selected and alt_current change while
// it draws and have their entry values again when it returns.
void draw_axes(SubplotRecord* s, const PlotStyle& frame, const FontSpec* tickfont,
               const FontSpec* labelfont, const TickFormats& formats, double* scratch,
               int32_t scratch_size, const DrawingOps* ops, void* context, AxisInk* ink = nullptr);

// One ticks record: axis 0 x, 1 y; the first list the labelled ticks, the
// second the unlabelled ones; one label line per labelled tick, wrapping.
void draw_custom_ticks(const SubplotRecord* s, const PlotStyle& style, const FontSpec* tickfont,
                       const FontSpec* labelfont, int32_t axis, int32_t first_count,
                       const double* first, int32_t second_count, const double* second,
                       int32_t text_length, const char* text, double* scratch, int32_t scratch_size,
                       const DrawingOps* ops, void* context, AxisInk* ink = nullptr);

// The title (at most the field's 128 bytes) at the plot rectangle's left
// edge, half-way down the top margin above the row the y labels take
// there; with settings, in the title font and the figure font after. With
// ink it is measured instead.
void draw_title(const SubplotRecord* s, const FigureSettings* settings, double* scratch,
                int32_t scratch_size, const DrawingOps* ops, void* context, AxisInk* ink = nullptr);

// The height of the row under the title that the y axes' labels take
// above the plot (signed as the line heights, 0 without such labels).
double y_name_row(const SubplotRecord* s);
