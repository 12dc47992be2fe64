// The theme's pixels, drawn once into static planes with integer
// arithmetic: rounded rectangles, circles and strokes sampled 4 x 4 per
// pixel for their alpha, layered over each other. A framed kind is drawn
// as one picture with 1-pixel middles and then cut into its edges and
// corners, so that the stretched edges meet the corners seamlessly.
#include <cstring>

#include "graphics/render/controls/control_theme.h"

namespace {

// Every plane of the theme lives here; the pieces are cut into it once.
constexpr int32_t kPoolBytes = 1 << 16;
uint8_t g_pool[kPoolBytes];
int32_t g_pool_used = 0;

uint8_t* pool_take(int32_t bytes) {
    uint8_t* p = g_pool + g_pool_used;
    g_pool_used += bytes;
    return g_pool_used <= kPoolBytes ? p : nullptr;
}

struct Rgb {
    int32_t r, g, b;
};

constexpr Rgb grey(int32_t v) {
    return {v, v, v};
}

// A picture being drawn: straight (not premultiplied) colour and alpha.
constexpr int32_t kSketchMax = 64;
struct Sketch {
    int32_t width = 0, height = 0;
    uint8_t r[kSketchMax * kSketchMax];
    uint8_t g[kSketchMax * kSketchMax];
    uint8_t b[kSketchMax * kSketchMax];
    uint8_t a[kSketchMax * kSketchMax];
};

void sketch_clear(Sketch* s, int32_t w, int32_t h) {
    s->width = w;
    s->height = h;
    std::memset(s->a, 0, sizeof s->a);
    std::memset(s->r, 0, sizeof s->r);
    std::memset(s->g, 0, sizeof s->g);
    std::memset(s->b, 0, sizeof s->b);
}

// Shapes in eighths of a pixel; each answers whether a sample point lies
// inside.
struct RoundRect {
    int32_t x0, y0, x1, y1, radius;
    bool inside(int32_t px, int32_t py) const {
        if (px < x0 || px >= x1 || py < y0 || py >= y1) return false;
        const int32_t cx = px < x0 + radius ? x0 + radius : px > x1 - radius ? x1 - radius : px;
        const int32_t cy = py < y0 + radius ? y0 + radius : py > y1 - radius ? y1 - radius : py;
        const int64_t dx = px - cx, dy = py - cy;
        return dx * dx + dy * dy <= int64_t(radius) * radius;
    }
};

struct Disc {
    int32_t cx, cy, radius;
    bool inside(int32_t px, int32_t py) const {
        const int64_t dx = px - cx, dy = py - cy;
        return dx * dx + dy * dy <= int64_t(radius) * radius;
    }
};

// A stroke through three points, `half` thick on each side.
struct Stroke {
    int32_t x[3], y[3], half;
    bool near_segment(int32_t k, int32_t px, int32_t py) const {
        const int64_t dx = x[k + 1] - x[k], dy = y[k + 1] - y[k];
        const int64_t qx = px - x[k], qy = py - y[k];
        const int64_t t = qx * dx + qy * dy, len2 = dx * dx + dy * dy, h2 = int64_t(half) * half;
        if (t <= 0) return qx * qx + qy * qy <= h2;
        if (t >= len2) {
            const int64_t ex = px - x[k + 1], ey = py - y[k + 1];
            return ex * ex + ey * ey <= h2;
        }
        const int64_t cross = qx * dy - qy * dx;
        return cross * cross <= h2 * len2;
    }
    bool inside(int32_t px, int32_t py) const {
        return near_segment(0, px, py) || near_segment(1, px, py);
    }
};

// A triangle with integer corners, any winding.
struct Triangle {
    int32_t x[3], y[3];
    bool inside(int32_t px, int32_t py) const {
        int32_t sign = 0;
        for (int k = 0; k < 3; ++k) {
            const int32_t j = (k + 1) % 3;
            const int64_t c =
                int64_t(x[j] - x[k]) * (py - y[k]) - int64_t(y[j] - y[k]) * (px - x[k]);
            const int32_t s = c > 0 ? 1 : c < 0 ? -1 : 0;
            if (s != 0 && sign != 0 && s != sign) return false;
            if (s != 0) sign = s;
        }
        return true;
    }
};

// Lays the shape over the picture in `colour` at `opacity` (0-255), its
// edge pixels by the share of their 16 samples inside.
template <class Shape>
void paint(Sketch* s, const Shape& shape, Rgb colour, int32_t opacity = 255) {
    for (int32_t y = 0; y < s->height; ++y)
        for (int32_t x = 0; x < s->width; ++x) {
            int32_t hits = 0;
            for (int32_t j = 0; j < 4; ++j)
                for (int32_t i = 0; i < 4; ++i)
                    if (shape.inside(8 * x + 2 * i + 1, 8 * y + 2 * j + 1)) ++hits;
            if (hits == 0) continue;
            const int32_t k = y * s->width + x;
            const int32_t src = hits * opacity / 16;
            const int32_t dst = s->a[k] * (255 - src) / 255;
            const int32_t out = src + dst;
            if (out == 0) continue;
            s->r[k] = uint8_t((colour.r * src + s->r[k] * dst) / out);
            s->g[k] = uint8_t((colour.g * src + s->g[k] * dst) / out);
            s->b[k] = uint8_t((colour.b * src + s->b[k] * dst) / out);
            s->a[k] = uint8_t(out);
        }
}

// The part of the picture from (x, y), w x h, as a bitmap of its own;
// grey pictures keep one colour plane, opaque ones none for alpha.
ThemeBitmap cut(const Sketch& s, int32_t x, int32_t y, int32_t w, int32_t h, bool colour,
                bool with_alpha = true) {
    ThemeBitmap b{w, h, nullptr, nullptr, nullptr, nullptr};
    const int32_t n = w * h;
    uint8_t* planes[4] = {pool_take(n), colour ? pool_take(n) : nullptr,
                          colour ? pool_take(n) : nullptr, with_alpha ? pool_take(n) : nullptr};
    const uint8_t* from[4] = {s.r, s.g, s.b, s.a};
    for (int p = 0; p < 4; ++p) {
        if (planes[p] == nullptr) continue;
        for (int32_t j = 0; j < h; ++j)
            std::memcpy(planes[p] + j * w, from[p] + (y + j) * s.width + x, size_t(w));
    }
    b.red = planes[0];
    b.green = colour ? planes[1] : planes[0];
    b.blue = colour ? planes[2] : planes[0];
    b.alpha = planes[3];
    return b;
}

ThemeBitmap cut_all(const Sketch& s, bool colour) {
    return cut(s, 0, 0, s.width, s.height, colour);
}

// A frame drawn as a picture (left + 1 + right) x (top + 1 + bottom).
ThemeFrame cut_frame(const Sketch& s, int32_t left, int32_t right, int32_t top, int32_t bottom,
                     bool colour, bool with_alpha) {
    ThemeFrame f{};
    const int32_t mx = left, my = top, rx = left + 1, by = top + 1;
    f.left = cut(s, 0, my, left, 1, colour, with_alpha);
    f.right = cut(s, rx, my, right, 1, colour, with_alpha);
    f.top = cut(s, mx, 0, 1, top, colour, with_alpha);
    f.bottom = cut(s, mx, by, 1, bottom, colour, with_alpha);
    f.top_left = cut(s, 0, 0, left, top, colour, with_alpha);
    f.bottom_left = cut(s, 0, by, left, bottom, colour, with_alpha);
    f.top_right = cut(s, rx, 0, right, top, colour, with_alpha);
    f.bottom_right = cut(s, rx, by, right, bottom, colour, with_alpha);
    return f;
}

constexpr Rgb kRim = grey(0x8c);
constexpr Rgb kFace = grey(0xe5);
constexpr Rgb kBoxFace = grey(0xf2);
constexpr Rgb kMark = {0x1a, 0x44, 0x9e};
constexpr Rgb kPressedRim = {0x3a, 0x6e, 0xc8};
constexpr Rgb kPressedFace = {0xb4, 0xcc, 0xf0};
constexpr Rgb kFieldRim = {0x3c, 0x78, 0xd8};
constexpr Rgb kFieldGlow = {0x9c, 0xc0, 0xf0};
constexpr Rgb kWhite = grey(0xff);

// A rounded box with a 1-pixel rim, corners in pixels.
void rim_box(Sketch* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t radius, Rgb rim,
             Rgb face) {
    paint(s, RoundRect{8 * x0, 8 * y0, 8 * x1, 8 * y1, 8 * radius}, rim);
    paint(s, RoundRect{8 * x0 + 8, 8 * y0 + 8, 8 * x1 - 8, 8 * y1 - 8, 8 * radius - 8}, face);
}

void make_check_box(Sketch* s, ThemeStateBitmaps* t) {
    *t = {28, 28, 2, 6, 2, 2, {}};
    const Stroke check{{8 * 8, 8 * 13, 8 * 21}, {8 * 14, 8 * 19, 8 * 8}, 14};
    for (int32_t state = 0; state < 3; ++state) {
        sketch_clear(s, 28, 28);
        if (state == 2)
            rim_box(s, 3, 3, 25, 25, 4, kPressedRim, kPressedFace);
        else
            rim_box(s, 3, 3, 25, 25, 4, kRim, kBoxFace);
        if (state != 0) paint(s, check, kMark);
        t->state[state] = cut_all(*s, state != 0);
    }
}

void make_radio_button(Sketch* s, ThemeStateBitmaps* t) {
    *t = {24, 24, 4, 8, 6, 6, {}};
    for (int32_t state = 0; state < 3; ++state) {
        sketch_clear(s, 24, 24);
        const bool pressed = state == 2;
        paint(s, Disc{96, 96, 76}, pressed ? kPressedRim : kRim);
        paint(s, Disc{96, 96, 68}, pressed ? kPressedFace : kBoxFace);
        if (state != 0) paint(s, Disc{96, 96, 34}, kMark);
        t->state[state] = cut_all(*s, state != 0);
    }
}

// Push buttons and pop-up boxes: a rounded grey box inside a 1-pixel
// margin at the sides and 5 pixels above and below.
void make_button_frame(Sketch* s, int32_t right, ThemeFrame* f) {
    const int32_t w = 8 + 1 + right, h = 24 + 1 + 24;
    sketch_clear(s, w, h);
    rim_box(s, 1, 5, w - 1, h - 5, 6, kRim, kFace);
    // A light line under the top rim.
    paint(s, RoundRect{8 * 3, 8 * 6, 8 * (w - 3), 8 * 7, 0}, grey(0xf4));
    if (right > 8) {
        // The pop-up's arrow side: a divider and an up and a down arrow
        // around the middle row.
        const int32_t d = 8 + 1 + 4, cx = d + (w - 1 - d) / 2;
        paint(s, RoundRect{8 * d, 8 * 6, 8 * d + 8, 8 * (h - 6), 0}, grey(0xb8));
        paint(s, Triangle{{8 * (cx - 4), 8 * (cx + 4), 8 * cx}, {8 * 23, 8 * 23, 8 * 18}},
              grey(0x40));
        paint(s, Triangle{{8 * (cx - 4), 8 * (cx + 4), 8 * cx}, {8 * 26, 8 * 26, 8 * 31}},
              grey(0x40));
    }
    *f = cut_frame(*s, 8, right, 24, 24, false, true);
}

void make_field_frame(Sketch* s, ThemeFrame* f) {
    sketch_clear(s, 9, 9);
    paint(s, RoundRect{0, 0, 72, 72, 24}, kFieldGlow, 120);
    paint(s, RoundRect{16, 16, 56, 56, 8}, kFieldRim);
    paint(s, RoundRect{24, 24, 48, 48, 0}, kWhite);
    *f = cut_frame(*s, 4, 4, 4, 4, true, true);
}

void make_list_frame(Sketch* s, ThemeFrame* f) {
    sketch_clear(s, 9, 9);
    paint(s, RoundRect{0, 0, 72, 72, 0}, grey(0x80));
    paint(s, RoundRect{8, 8, 64, 64, 0}, kWhite);
    *f = cut_frame(*s, 4, 4, 4, 4, false, false);
}

void make_slider(Sketch* s, ControlTheme* t) {
    sketch_clear(s, 17, 8);
    rim_box(s, 0, 0, 17, 8, 4, grey(0x80), grey(0xc4));
    t->track_left = cut(*s, 0, 0, 8, 8, false);
    t->track_middle = cut(*s, 8, 0, 1, 8, false);
    t->track_right = cut(*s, 9, 0, 8, 8, false);
    sketch_clear(s, 20, 36);
    rim_box(s, 2, 2, 18, 34, 6, grey(0x70), grey(0xe8));
    paint(s, RoundRect{8 * 4, 8 * 4, 8 * 16, 8 * 18, 32}, grey(0xf8));
    t->thumb = cut_all(*s, false);
    sketch_clear(s, 12, 36);
    rim_box(s, 1, 2, 11, 34, 4, grey(0x70), grey(0xe8));
    paint(s, RoundRect{8 * 3, 8 * 4, 8 * 9, 8 * 18, 16}, grey(0xf8));
    t->narrow_thumb = cut_all(*s, false);
}

ControlTheme make_theme() {
    static Sketch sketch;
    ControlTheme t{};
    make_check_box(&sketch, &t.check_box);
    make_radio_button(&sketch, &t.radio_button);

    t.push_button.content = {4, 4, -16, -16};
    t.push_button.frame = {8, 8, 24, 24};
    t.push_button.outer = {4, 4, 4, 4};
    make_button_frame(&sketch, 8, &t.push_button.look);
    t.push_button.look.background = 0xffe5e5e5u;
    t.push_button.look.selection = 0xffffffffu;
    t.push_button.look.text = 0xff000000u;
    t.push_button_pressed = t.push_button.look;
    t.push_button_pressed.dim = 1;

    t.text_field.content = {4, 4, -2, -2};
    t.text_field.frame = {4, 4, 4, 4};
    t.text_field.outer = {6, 6, 8, 8};
    make_field_frame(&sketch, &t.text_field.look);
    t.text_field.look.background = 0xffffffffu;
    t.text_field.look.selection = 0xffff9900u;
    t.text_field.look.text = 0xff000000u;

    t.popup_box.content = {8, 8, -16, -16};
    t.popup_box.frame = {8, 28, 24, 24};
    t.popup_box.outer = {4, 4, 4, 4};
    make_button_frame(&sketch, 28, &t.popup_box.look);
    t.popup_box.look.background = 0xffe5e5e5u;
    t.popup_box.look.selection = 0xffffffffu;
    t.popup_box.look.text = 0xff000000u;

    t.popup_list.content = {4, 4, 0, 0};
    t.popup_list.frame = {4, 4, 4, 4};
    t.popup_list.outer = {0, 0, 0, 0};
    make_list_frame(&sketch, &t.popup_list.look);
    t.popup_list.look.background = 0xffffffffu;
    t.popup_list.look.selection = 0xffdd1122u;
    t.popup_list.look.text = 0xff000000u;
    t.highlighted_text = 0xffffffffu;

    t.slider_width = 24;
    t.slider_ascent = 22;
    t.slider_descent = 22;
    make_slider(&sketch, &t);
    return t;
}

} // namespace

const ControlTheme& control_theme() {
    static const ControlTheme theme = make_theme();
    return theme;
}
