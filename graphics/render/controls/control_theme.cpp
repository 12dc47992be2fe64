// The control theme's scale and metrics.
#include "graphics/render/controls/control_theme.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/model/display_list.h"

namespace {

bool positive_size(double v) {
    return std::isfinite(v) && v > 0;
}

} // namespace

// The scale starts at one unit per pixel with divisor 2. The ratio is the em unit per device
// pixel, taken on the finer axis when the host answers, else the em itself. For example, em 1 with
// sx = sy = 0.25 gives ratio 4 and divisor 1, and em 1 with sx = sy = 4 gives 0.25 and divisor 4.
ControlScale control_bitmap_scale(const DrawingOps* ops, void* context, double em) {
    ControlScale scale{1.0, 1.0, 2};
    double ratio = em;
    if (ops != nullptr && ops->query_scale != nullptr) {
        double sx = 1.0, sy = 1.0;
        ops->query_scale(&sx, &sy, context);
        // A host that answers no usable size is taken as one unit a pixel.
        if (positive_size(sx) && positive_size(sy)) {
            scale.sx = sx;
            scale.sy = sy;
        }
        ratio = em / std::fmin(scale.sx, scale.sy);
    }
    // Both bounds are inclusive, so a ratio of exactly 2 counts as fine and exactly 0.5 as coarse.
    // Anything strictly between keeps divisor 2.
    if (ratio >= 2)
        scale.divisor = 1;
    else if (ratio <= 0.5)
        scale.divisor = 4;
    return scale;
}

const FontSpec kControlLabelFont = {{}, 0.0, 0xff000000u, 0, {}};

namespace {

// The content insets widened so that the content plus its insets is at
// least one pixel: negative insets let text reach into a frame, but never
// past the far side.
ThemeInsets adjusted_content(ThemeInsets a, double w, double h, const ControlScale& scale) {
    // The shortfall is measured in drawing units and half of it, truncated, is added to each side.
    // For example, with d 1 and sy 1, top and bottom −16 and h 0 give along −32, so more is 16 and
    // both insets become 0.
    const double d = scale.divisor;
    const double across = (a.left + a.right) * scale.sx / d + w;
    if (across < 0) {
        const int32_t more = int32_t(std::trunc((1 - across) / 2));
        a.left += more;
        a.right += more;
    }
    const double along = (a.top + a.bottom) * scale.sy / d + h;
    if (along < 0) {
        const int32_t more = int32_t(std::trunc((1 - along) / 2));
        a.top += more;
        a.bottom += more;
    }
    return a;
}

// Truncates toward zero; NaN and infinities become 0 so they never reach the pixel arithmetic.
double whole(double v) {
    return std::isfinite(v) ? std::trunc(v) : 0.0;
}

// The bitmap's height is split by integer division, with the extra pixel of an odd height going to
// the descent. For example, a check box of 28 with margins 2, 6, 2, 2 at d 2, sx = sy = 1 gives
// width 18, ascent 8 and descent 8.
RowMetrics state_metrics(const ThemeStateBitmaps& t, const ControlScale& scale) {
    const double d = scale.divisor;
    return {(t.width + t.left_margin + t.right_margin) * scale.sx / d,
            (t.height / 2 + t.top_margin) * scale.sy / d,
            (t.height - t.height / 2 + t.bottom_margin) * scale.sy / d};
}

// Callers read red at shift 0, green at 8 and blue at 16, and mix_luma_chroma keeps the top byte
// as alpha.
uint8_t channel(ColorWord c, int shift) {
    return uint8_t(c >> shift);
}

bool no_tint(const ColorWord* tint) {
    return tint == nullptr || *tint == 1;
}

// The chroma of a tint, computed once for every pixel it colours.
struct Chroma {
    // When on is false, apply_chroma leaves the pixel's channels untouched.
    bool on;
    double u, v;
};

Chroma chroma_of(const ColorWord* tint) {
    if (no_tint(tint)) return {false, 0, 0};
    const double r = channel(*tint, 0), g = channel(*tint, 8), b = channel(*tint, 16);
    // The tint's own luma is discarded; only its two chroma components are kept.
    return {true, 0.436 * b - 0.14713 * r - 0.28886 * g, 0.615 * r - 0.51499 * g - 0.10001 * b};
}

// Truncates fractions and pins the result into 0..255.
uint8_t clamp_byte(double v) {
    return v <= 0 ? 0 : v >= 255 ? 255 : uint8_t(v);
}

// Keeps the pixel's luma and replaces its chroma with the tint's. For example, a grey tint has
// chroma of about 0, so pixel (255, 0, 0) with luma 76.245 becomes (76, 76, 76).
void apply_chroma(const Chroma& c, int32_t* r, int32_t* g, int32_t* b) {
    if (!c.on) return;
    const double y = 0.299 * *r + 0.587 * *g + 0.114 * *b;
    *r = clamp_byte(y + 1.13983 * c.v);
    *g = clamp_byte(y - 0.39465 * c.u - 0.5806 * c.v);
    *b = clamp_byte(y + 2.03211 * c.u);
}

// Integer straight-alpha over: a 255 gives the colour and a 0 the old value. For example, colour
// 200 over 100 at a 128 gives 38300 / 255 = 150.
int32_t blend(int32_t colour, int32_t old, int32_t a) {
    return (colour * a + old * (255 - a)) / 255;
}

// A bitmap's extent reduced by d; the stretched edges' 1 stays 1.
int32_t reduced(int32_t n, int32_t d) {
    // For example, 28 at d 2 becomes 14, and 9 at d 4 becomes 2.
    return n == 1 ? 1 : n / d;
}

// Fills a rectangle of the image, clipped to it, in one colour.
void fill_area(ScratchImage* image, int64_t x, int64_t y, int64_t w, int64_t h, ColorWord c) {
    // Clips against the image on all sides. A rectangle left of or above the image gives an empty
    // span, so the max with 0 makes each memset copy nothing.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(x + w, image->width);
    const int64_t y1 = std::min<int64_t>(y + h, image->height);
    for (int64_t j = y0; j < y1; ++j) {
        const int64_t at = j * image->width;
        std::memset(image->red + at + x0, channel(c, 0), size_t(std::max<int64_t>(x1 - x0, 0)));
        std::memset(image->green + at + x0, channel(c, 8), size_t(std::max<int64_t>(x1 - x0, 0)));
        std::memset(image->blue + at + x0, channel(c, 16), size_t(std::max<int64_t>(x1 - x0, 0)));
    }
}

// Copies column `from` over `count` columns after it (rows y..y+h), or
// row `from` over `count` rows below it (columns x..x+w): an edge
// stretched along the frame.
void stretch_columns(ScratchImage* image, int64_t from, int64_t count, int64_t y, int64_t h) {
    // A source column outside the image copies nothing. The run stops at the image's right edge,
    // and a count of 0 copies nothing.
    if (from < 0 || from >= image->width) return;
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + h, image->height);
    const int64_t last = std::min<int64_t>(from + count, image->width - 1);
    uint8_t* planes[3] = {image->red, image->green, image->blue};
    for (uint8_t* p : planes)
        for (int64_t j = y0; j < y1; ++j)
            for (int64_t i = from + 1; i <= last; ++i)
                p[j * image->width + i] = p[j * image->width + from];
}

void stretch_rows(ScratchImage* image, int64_t from, int64_t count, int64_t x, int64_t w) {
    if (from < 0 || from >= image->height) return;
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + w, image->width);
    if (x1 <= x0) return;
    // Rows are copied whole within the clipped span. Source and target rows differ, so memcpy
    // never overlaps.
    const int64_t last = std::min<int64_t>(from + count, image->height - 1);
    uint8_t* planes[3] = {image->red, image->green, image->blue};
    for (uint8_t* p : planes)
        for (int64_t j = from + 1; j <= last; ++j)
            std::memcpy(p + j * image->width + x0, p + from * image->width + x0, size_t(x1 - x0));
}

double nearest(double v) {
    // Halves round upward: 2.5 gives 3 and −2.5 gives −2.
    return std::floor(v + 0.5);
}

} // namespace

int64_t whole_pixels(double v) {
    // NaN fails v == v and gives 0. Infinities and huge values are pinned to ±1e15 before the
    // cast, so the conversion stays defined, and fractions truncate toward zero.
    if (!(v == v)) return 0;
    return int64_t(std::fmax(std::fmin(v, 1e15), -1e15));
}

RowMetrics framed_metrics(const ThemeFramedKind& kind, double w, double h,
                          const ControlScale& scale) {
    w = whole(w);
    h = whole(h);
    // For example, a push button at d 2, sx = sy = 1, w 0, h 10: along is −32/2 + 10 = −6, so top
    // and bottom become −13. The ascent is then (−13 + 24 + 4)/2 + 5 = 12.5, the descent is the
    // same, and the width term is (4 + 4 + 8 + 8 + 4 + 4)/2 = 16.
    const ThemeInsets a = adjusted_content(kind.content, w, h, scale);
    const ThemeInsets &b = kind.frame, &c = kind.outer;
    const double d = scale.divisor;
    // Ascent and descent each take the truncated half, so an odd content height loses one unit in
    // total.
    const double half = std::trunc(h / 2);
    return {w + (a.left + a.right + b.left + b.right + c.left + c.right) * scale.sx / d,
            (a.top + b.top + c.top) * scale.sy / d + half,
            half + (a.bottom + b.bottom + c.bottom) * scale.sy / d};
}

ControlMetrics compute_control_metrics(double line_height, const ControlScale& scale, double em,
                                       bool images) {
    ControlMetrics m{};
    // Whole units, as the theme's bitmaps are laid out in whole pixels.
    const double h = std::isfinite(line_height) && line_height > 0 ? std::trunc(line_height) : 0;
    const double half = std::trunc(h / 2);
    // Integer division: divisor 1, 2 or 4 gives an inset of 4, 2 or 1.
    const double inset = double(4 / scale.divisor);
    m.row[kTextLineRow] = {inset, half + inset, half + inset};
    // The first call here builds the theme's bitmaps.
    const ControlTheme& t = control_theme();
    const double d = scale.divisor;
    m.row[kSliderRow] = {t.slider_width * scale.sx / d, t.slider_ascent * scale.sy / d,
                         t.slider_descent * scale.sy / d};
    if (images) {
        m.row[kCheckBoxRow] = state_metrics(t.check_box, scale);
        m.row[kRadioButtonRow] = state_metrics(t.radio_button, scale);
        // With content width 0 the width term is only what the insets add around the content.
        m.row[kPushButtonRow] = framed_metrics(t.push_button, 0, h, scale);
        m.row[kTextFieldRow] = framed_metrics(t.text_field, 0, h, scale);
        m.row[kPopupRow] = framed_metrics(t.popup_box, 0, h, scale);
        return m;
    }
    // Without bitmaps, boxes are 22 em square and centred on the line. Framed kinds add 20 em
    // across and 10 em beyond half the line height on each side.
    const RowMetrics box = {22 * em, 11 * em, 11 * em};
    const RowMetrics framed = {20 * em, half + 10 * em, half + 10 * em};
    m.row[kCheckBoxRow] = m.row[kRadioButtonRow] = box;
    m.row[kPushButtonRow] = m.row[kTextFieldRow] = m.row[kPopupRow] = framed;
    return m;
}

ColorWord mix_luma_chroma(const ColorWord* tint, ColorWord pixel) {
    const Chroma c = chroma_of(tint);
    int32_t r = channel(pixel, 0), g = channel(pixel, 8), b = channel(pixel, 16);
    apply_chroma(c, &r, &g, &b);
    // Alpha is kept from the pixel. Without a tint the channels come back unchanged, so the word
    // is returned bit for bit.
    return (pixel & 0xff000000u) | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
}

bool scratch_image(uint8_t* scratch, int64_t bytes, int64_t width, int64_t height,
                   ScratchImage* image) {
    // height is tested for zero before it divides. The width test guarantees 3 × width × height ≤
    // bytes; for example, 300 bytes and height 10 allow widths up to 10.
    if (scratch == nullptr || width <= 0 || height <= 0 || width > INT32_MAX ||
        height > INT32_MAX || width > bytes / 3 / height)
        return false;
    const int64_t n = width * height;
    *image = {int32_t(width), int32_t(height), scratch, scratch + n, scratch + 2 * n};
    return true;
}

void fill_scratch_image(ScratchImage* image, ColorWord colour) {
    // The colour's top byte is ignored, because the planes carry no alpha.
    fill_area(image, 0, 0, image->width, image->height, colour);
}

void blit_theme_bitmap(ScratchImage* image, const ThemeBitmap& bitmap, int64_t x, int64_t y,
                       int32_t d, const ColorWord* tint, bool dim) {
    // A divisor below 1 or a bitmap with no red plane draws nothing.
    if (d < 1 || bitmap.red == nullptr) return;
    const Chroma chroma = chroma_of(tint);
    const int32_t w = reduced(bitmap.width, d), h = reduced(bitmap.height, d);
    // An axis of extent 1 samples one source pixel, so a 1-pixel edge is never averaged across.
    const int32_t bw = bitmap.width == 1 ? 1 : d, bh = bitmap.height == 1 ? 1 : d;
    // Only the columns and rows that land inside the image.
    const int64_t i0 = std::max<int64_t>(0, -x), i1 = std::min<int64_t>(w, image->width - x);
    const int64_t j0 = std::max<int64_t>(0, -y), j1 = std::min<int64_t>(h, image->height - y);
    for (int64_t j = j0; j < j1; ++j)
        for (int64_t i = i0; i < i1; ++i) {
            int32_t sum_a = 0, sum_r = 0, sum_g = 0, sum_b = 0;
            for (int32_t v = 0; v < bh; ++v)
                for (int32_t u = 0; u < bw; ++u) {
                    // Source row j × bh + v and column i × bw + u: the block this destination
                    // pixel covers.
                    const int64_t k = (j * bh + v) * bitmap.width + i * bw + u;
                    const int32_t a = bitmap.alpha ? bitmap.alpha[k] : 255;
                    sum_a += a;
                    sum_r += a * bitmap.red[k];
                    sum_g += a * bitmap.green[k];
                    sum_b += a * bitmap.blue[k];
                }
            // When sum_a is 0 the mean is 0 and the pixel is skipped, so the divisions below never
            // divide by zero. For example, reds 100, 100 at alpha 255 plus two transparent samples
            // give a 127 and r 100.
            const int32_t a = sum_a / (bw * bh);
            if (a == 0) continue;
            int32_t r = sum_r / sum_a, g = sum_g / sum_a, b = sum_b / sum_a;
            // Dimming halves the channels before the tint is applied, so tinting works on the
            // darker luma.
            if (dim) {
                r /= 2;
                g /= 2;
                b /= 2;
            }
            apply_chroma(chroma, &r, &g, &b);
            const int64_t at = (y + j) * image->width + x + i;
            image->red[at] = uint8_t(blend(r, image->red[at], a));
            image->green[at] = uint8_t(blend(g, image->green[at], a));
            image->blue[at] = uint8_t(blend(b, image->blue[at], a));
        }
}

int draw_theme_frame(const ThemeFrame& look, ThemeInsets a, const ThemeInsets& b,
                     const ThemeInsets& c, const ControlScale& scale, const ColorWord* tint,
                     const ControlCanvas& canvas, const FramePlacement& at) {
    const double w = whole(at.width), h = whole(at.height);
    a = adjusted_content(a, w, h, scale);
    const DrawingOps* ops = canvas.ops;
    if (ops == nullptr || ops->draw_rgb_image == nullptr) return 0;
    const int32_t d = scale.divisor;
    // Insets in bitmap pixels are summed, then divided by d, then added to the content in device
    // pixels. For example, insets 4 + 4 + 8 + 8 at d 2 and width 40 with sx 1 give 52.
    const int64_t width =
        (a.left + a.right + b.left + b.right) / d + whole_pixels(at.width / scale.sx);
    const int64_t height =
        (a.top + a.bottom + b.top + b.bottom) / d + whole_pixels(at.height / scale.sy);
    ScratchImage image;
    // An empty image returns 0 before the scratch is checked, so it is never reported as overflow.
    if (width <= 0 || height <= 0) return 0;
    if (!scratch_image(canvas.scratch, canvas.scratch_bytes, width, height, &image))
        return kPlotOverflow;
    // Unless a row colour shows through, white: the image is drawn opaque.
    fill_scratch_image(&image, canvas.background ? *canvas.background : 0xffffffffu);
    const bool dim = look.dim != 0;
    ColorWord inside = look.background;
    // Shifting the whole word right by one halves each colour channel, and the mask stops bits
    // from spilling between channels. For example, a channel of 229 becomes 114, and alpha is
    // kept.
    if (dim) inside = (inside & 0xff000000u) | ((inside >> 1) & 0x7f7f7fu);
    // The background fills everything inside the frame insets, which includes the content and its
    // content insets.
    fill_area(&image, b.left / d, b.top / d, width - (b.left + b.right) / d,
              height - (b.top + b.bottom) / d, mix_luma_chroma(tint, inside));

    const int64_t tl_w = look.top_left.width / d, tl_h = look.top_left.height / d;
    const int64_t tr_w = look.top_right.width / d, tr_h = look.top_right.height / d;
    const int64_t bl_w = look.bottom_left.width / d, bl_h = look.bottom_left.height / d;
    const int64_t br_w = look.bottom_right.width / d, br_h = look.bottom_right.height / d;
    const int64_t top_h = reduced(look.top.height, d), bottom_h = reduced(look.bottom.height, d);
    const int64_t left_w = reduced(look.left.width, d), right_w = reduced(look.right.width, d);
    // Each edge composed once, then its first column or row copied along;
    // an edge that spans nothing is left to the corners.
    const int64_t top_n = width - (look.top_left.width + look.top_right.width) / d;
    const int64_t bottom_n = width - (look.bottom_left.width + look.bottom_right.width) / d;
    const int64_t left_n = height - (look.top_left.height + look.bottom_left.height) / d;
    const int64_t right_n = height - (look.top_right.height + look.bottom_right.height) / d;
    if (top_n > 0) {
        blit_theme_bitmap(&image, look.top, tl_w, 0, d, tint, dim);
        // Copying the already blended column keeps every stretched column identical to the first.
        stretch_columns(&image, tl_w, top_n - 1, 0, top_h);
    }
    if (bottom_n > 0) {
        blit_theme_bitmap(&image, look.bottom, bl_w, height - bottom_h, d, tint, dim);
        stretch_columns(&image, bl_w, bottom_n - 1, height - bottom_h, bottom_h);
    }
    if (left_n > 0) {
        blit_theme_bitmap(&image, look.left, 0, tl_h, d, tint, dim);
        stretch_rows(&image, tl_h, left_n - 1, 0, left_w);
    }
    if (right_n > 0) {
        blit_theme_bitmap(&image, look.right, width - right_w, tr_h, d, tint, dim);
        stretch_rows(&image, tr_h, right_n - 1, width - right_w, right_w);
    }
    // The corners go last, so they cover the ends of the edges wherever the two overlap.
    blit_theme_bitmap(&image, look.top_left, 0, 0, d, tint, dim);
    blit_theme_bitmap(&image, look.top_right, width - tr_w, 0, d, tint, dim);
    blit_theme_bitmap(&image, look.bottom_left, 0, height - bl_h, d, tint, dim);
    blit_theme_bitmap(&image, look.bottom_right, width - br_w, height - br_h, d, tint, dim);

    const double* sel = at.selection;
    // A NaN width also fails this test, so it means no selection.
    if (sel[2] > 0) {
        // Selection offsets are rounded to device pixels and shifted past the content and frame
        // insets to the content's top-left corner. fill_area clips the result, and it is drawn
        // opaque over the frame.
        const int64_t x0 = whole_pixels(nearest(sel[0] / scale.sx)) + (a.left + b.left) / d;
        const int64_t y0 = whole_pixels(nearest(sel[1] / scale.sy)) + (a.top + b.top) / d;
        fill_area(&image, x0, y0, whole_pixels(nearest(sel[2] / scale.sx)),
                  whole_pixels(nearest(sel[3] / scale.sy)), look.selection);
    }
    // The image's y is the centre line moved back by half the content height and by the insets on
    // the side the host counts from: the bottom ones when its y axis points up, otherwise the top
    // ones.
    const int32_t above = ops->y_axis_up ? a.bottom + b.bottom : a.top + b.top;
    const double y = at.y - std::trunc(h / 2) - above * scale.sy / d;
    // The outer left inset only shifts where the image is drawn; the outer insets are not part of
    // the image.
    ops->draw_rgb_image(at.x + c.left * scale.sx / d, y, image.width, image.height, 1, 1, image.red,
                        image.green, image.blue, canvas.context);
    return 0;
}
