// The figure-control theme: the scale at which its bitmaps are drawn and
// the metrics of every kind of control row, which the row layout and the
// painters share so that a widget is drawn exactly as high as its row.
#pragma once

#include <cstdint>

#include "graphics/model/figure_settings.h"
#include "graphics/render/drawing/drawing_ops.h"

// A device pixel in drawing units (sx, sy) and the divisor d that reduces
// the theme's bitmaps to the surface: 1 on fine surfaces, 2, 4 on coarse
// ones. A theme size of k pixels is k sx / d drawing units.
struct ControlScale {
    double sx;
    double sy;
    int32_t divisor;
};

// From the host's query_scale (1 and 1 without it, or when it answers no
// positive size) and the em unit.
ControlScale control_bitmap_scale(const DrawingOps* ops, void* context, double em);

// The kinds of control rows, in the order of ControlMetrics.
enum ControlKind : int32_t {
    kTextLineRow,
    kCheckBoxRow,
    kRadioButtonRow,
    kPushButtonRow,
    kTextFieldRow,
    kPopupRow,
    kSliderRow,
    kControlKinds
};

// A row is ascent + descent high; its centre line lies one ascent below
// its top. The width term is what the kind adds to its content's width.
struct RowMetrics {
    double width;
    double ascent;
    double descent;
};

struct ControlMetrics {
    RowMetrics row[kControlKinds];
};

// The metrics from the line height of "M" in the control font (10 without
// measure_text), the bitmap scale and the em unit; `images`: the host has
// draw_rgb_image, so widgets are the theme's bitmaps, else lines in ems.
ControlMetrics compute_control_metrics(double line_height, const ControlScale& scale, double em,
                                       bool images);

// A bitmap of the theme: planes of width x height bytes row by row. Grey
// bitmaps share one plane for red, green and blue; no alpha plane means
// opaque.
struct ThemeBitmap {
    int32_t width;
    int32_t height;
    const uint8_t* red;
    const uint8_t* green;
    const uint8_t* blue;
    const uint8_t* alpha;
};

// In bitmap pixels.
struct ThemeInsets {
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};

// Check boxes and radio buttons: off, on, pressed.
struct ThemeStateBitmaps {
    int32_t width;
    int32_t height;
    int32_t left_margin;
    int32_t right_margin;
    int32_t top_margin;
    int32_t bottom_margin;
    ThemeBitmap state[3];
};

// Edges stretched along the frame, corners as they are, the inside filled
// with the background.
struct ThemeFrame {
    ThemeBitmap left;
    ThemeBitmap right;
    ThemeBitmap top;
    ThemeBitmap bottom;
    ThemeBitmap top_left;
    ThemeBitmap bottom_left;
    ThemeBitmap top_right;
    ThemeBitmap bottom_right;
    ColorWord background;
    ColorWord selection;
    ColorWord text;
    uint8_t dim;
};

// A framed kind: its content insets A (negative ones let the content
// reach into the frame), frame insets B, outer insets C and its frame.
struct ThemeFramedKind {
    ThemeInsets content;
    ThemeInsets frame;
    ThemeInsets outer;
    ThemeFrame look;
};

struct ControlTheme {
    ThemeStateBitmaps check_box;
    ThemeStateBitmaps radio_button;
    ThemeFramedKind push_button;
    ThemeFrame push_button_pressed; // the same bitmaps, dimmed
    ThemeFramedKind text_field;
    ThemeFramedKind popup_box;
    ThemeFramedKind popup_list;
    ColorWord highlighted_text;
    int32_t slider_width;
    int32_t slider_ascent;
    int32_t slider_descent;
    ThemeBitmap track_left;
    ThemeBitmap track_middle;
    ThemeBitmap track_right;
    ThemeBitmap thumb;        // one value
    ThemeBitmap narrow_thumb; // several values
};

// The built-in theme; its pixels are made on the first call, once.
const ControlTheme& control_theme();

// The font of labels and of the theme's texts, standing in for what a
// control font leaves open.
extern const FontSpec kControlLabelFont;

// The width term, ascent and descent of a framed kind around content w
// wide and h high (both truncated), with the content insets widened when
// they would make the widget narrower or lower than nothing.
RowMetrics framed_metrics(const ThemeFramedKind& kind, double w, double h,
                          const ControlScale& scale);

// The luma of `pixel` with the chroma of `tint`, in BT.601; alpha from
// the pixel. Without a tint (null or the word 1) the pixel is unchanged.
ColorWord mix_luma_chroma(const ColorWord* tint, ColorWord pixel);

// A planar RGB image in the painters' scratch.
struct ScratchImage {
    int32_t width;
    int32_t height;
    uint8_t* red;
    uint8_t* green;
    uint8_t* blue;
};

// Pixels from a size in drawing units: truncated, NaN as 0 and bounded,
// so that a huge size converts to a defined count that no scratch holds.
int64_t whole_pixels(double v);

// Lays a width x height image out in `bytes` of scratch: false when its
// three planes do not fit, or it has no pixels.
bool scratch_image(uint8_t* scratch, int64_t bytes, int64_t width, int64_t height,
                   ScratchImage* image);
// Every pixel in one colour.
void fill_scratch_image(ScratchImage* image, ColorWord colour);

// Blends the bitmap, reduced by d (a dimension of 1 pixel stays 1), with
// its top-left pixel at (x, y): each pixel the alpha-weighted mean of the
// block it covers, its alpha the mean alpha, dimmed, tinted. What falls
// outside the image on any side is left out.
void blit_theme_bitmap(ScratchImage* image, const ThemeBitmap& bitmap, int64_t x, int64_t y,
                       int32_t d, const ColorWord* tint, bool dim);

// What a frame is drawn around: content `width` x `height` drawing units
// whose row centre line is at y, the frame's outer left edge at x; the
// selection (left, top, width, height) relative to the content's top-left
// corner, none when its width is not above 0.
struct FramePlacement {
    double x;
    double y;
    double width;
    double height;
    double selection[4];
};

// The scratch and table the painters compose in.
struct ControlCanvas {
    const DrawingOps* ops;
    void* context;
    double em;
    uint8_t* scratch;
    int64_t scratch_bytes;
    const ColorWord* background; // the row's, or null
    const FontSpec* font;        // the control font; null: the theme's label font
};

// Composes the frame with the content insets `content` around the content
// and draws it as one image: 0, or 10001 when the scratch cannot hold it
// (nothing drawn). Nothing, and 0, without draw_rgb_image.
int draw_theme_frame(const ThemeFrame& look, ThemeInsets content, const ThemeInsets& frame,
                     const ThemeInsets& outer, const ControlScale& scale, const ColorWord* tint,
                     const ControlCanvas& canvas, const FramePlacement& at);
