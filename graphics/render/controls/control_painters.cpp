// The widget painters.
#include "graphics/render/controls/control_painters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"

namespace {

// Only this bit of a font record's style is tested; when set, select_label_font takes the style
// from the label font.
constexpr uint8_t kStyleNone = 0x20;  // the font's style is left to the theme
constexpr uint8_t kColourNone = 0x40; // the font's colour is left to the theme
constexpr ColorWord kLabelColour = 0xff000000u;
constexpr ColorWord kWhite = 0xffffffffu;
constexpr ColorWord kYellow = 0xff00ffffu;
// Used by Measure::width below; control_label_extent assumes 10 units a character instead.
constexpr double kUnmeasuredByte = 8.0;  // a byte's width without measure_text
constexpr double kUnmeasuredLine = 10.0; // a line's height without measure_text
// The theme's label font; it fills in whatever the caller's font leaves open.
const FontSpec& kLabelFont = kControlLabelFont;

// Selects `font` with the label font standing in for what it leaves open.
void select_label_font(const DrawingOps* ops, void* context, const FontSpec& font) {
    // Without select_font the current font stays as it is, and nothing else here has an effect.
    if (ops->select_font == nullptr) return;
    // The name is taken whole from `font` when its first byte is set, and otherwise whole from the
    // label font. The two are never mixed byte by byte.
    const FontSpec& name_from = font.name[0] != 0 ? font : kLabelFont;
    // The name field may fill all its bytes with no NUL. It is copied into a buffer one byte
    // longer and terminated before it is passed on as a C string.
    char name[sizeof font.name + 1];
    std::memcpy(name, name_from.name, sizeof font.name);
    name[sizeof font.name] = 0;
    // A size of 0, a negative size or NaN (NaN > 0 is false) falls back to the label font's size.
    const double size = font.size > 0 ? font.size : kLabelFont.size;
    // The style and the colour each fall back on their own bit of the style byte, so a font can
    // keep its colour and still leave its style to the theme.
    const int32_t style = (font.style & kStyleNone) ? kLabelFont.style : font.style;
    const ColorWord colour = (font.style & kColourNone) ? kLabelFont.color : font.color;
    // A name that is still empty after the fallback is passed as null rather than as an empty
    // string.
    ops->select_font(name[0] != 0 ? name : nullptr, size, style, &colour, context);
}

} // namespace

void draw_control_label(const DrawingOps* ops, void* context, const ControlScale& scale,
                        const char* text, int32_t length, const FontSpec& font, int32_t style,
                        const ColorWord* colour, double x, double y) {
    // Without draw_text this returns before selecting the font, so the host's font is left
    // unchanged.
    if (ops == nullptr || ops->draw_text == nullptr) return;
    select_label_font(ops, context, font);
    // Either theme bit in the last font record's style forces black text and ignores `colour`.
    // With neither bit set, a null `colour` passes through as null.
    const bool theme_colour = (style & (kStyleNone | kColourNone)) != 0;
    const ColorWord* text_colour = theme_colour ? &kLabelColour : colour;
    // The offset of 2 / divisor matches the one control_label_extent adds, so an extent measured
    // there ends where this text ends.
    ops->draw_text(x + double(2 / scale.divisor), y, text, length, kAlignStart, text_colour,
                   context);
}

double control_label_extent(const DrawingOps* ops, void* context, const ControlScale& scale,
                            const char* text, int32_t length, const FontSpec& font) {
    // Without measure_text the width falls back to 10 units a character: 5 bytes give 50. When
    // measure_text is present it overwrites this starting value.
    double width = 10.0 * length;
    if (ops != nullptr && ops->measure_text != nullptr) {
        select_label_font(ops, context, font);
        ops->measure_text(text, length, &width, nullptr, nullptr, nullptr, context);
    }
    // The label's start offset is added to the text width. This gives the distance from x to the
    // label's right end.
    return double(2 / scale.divisor) + width;
}

namespace {

// This single test decides every painter below between composing the theme's bitmaps and drawing
// lines in ems.
bool images(const ControlCanvas& c) {
    return c.ops->draw_rgb_image != nullptr;
}

// The bitmap scale follows the canvas's em, so bitmaps and line drawings grow with the control
// font.
ControlScale scale_of(const ControlCanvas& c) {
    return control_bitmap_scale(c.ops, c.context, c.em);
}

bool default_colour(const ColorWord* colour) {
    // The word 1 stands for the default. An explicit colour whose value is exactly 1 therefore
    // cannot be requested.
    return colour == nullptr || *colour == 1;
}

// Lines in the control's colour, black by default.
PlotStyle line_style(const ColorWord* colour) {
    PlotStyle style;
    // The style starts from the library defaults, and then the flags are cleared so the explicit
    // line colour set next is the one used.
    init_plot_style(&style);
    style.flags = 0;
    style.line_color = default_colour(colour) ? kLabelColour : *colour;
    return style;
}

// A filled shape is the outline style with the fill flag and colour added, so a single polyline
// call both outlines and fills.
PlotStyle filled(const ColorWord* outline, ColorWord fill) {
    PlotStyle style = line_style(outline);
    style.flags |= kStyleFill;
    style.fill_color = fill;
    return style;
}

void polyline(const ControlCanvas& c, const double* x, const double* y, int32_t n,
              const PlotStyle& style) {
    // Every shape goes through here. A host without draw_polyline loses rectangles, crosses and
    // carets, and nothing is reported.
    if (c.ops->draw_polyline != nullptr) c.ops->draw_polyline(x, y, n, &style, c.context);
}

// The closed rectangle (x0, y0) to (x1, y1).
void rectangle(const ControlCanvas& c, double x0, double y0, double x1, double y1,
               const PlotStyle& style) {
    // The first corner is repeated as the fifth point, so the polyline closes the rectangle.
    const double x[5] = {x0, x1, x1, x0, x0};
    const double y[5] = {y0, y0, y1, y1, y0};
    polyline(c, x, y, 5, style);
}

// Composes one state bitmap in the scratch and draws it.
int draw_state_image(const ControlCanvas& c, const ThemeStateBitmaps& t, const ColorWord* colour,
                     int32_t state, double x, double y) {
    // The divisor scales the theme's bitmap down: a 40 by 40 bitmap with divisor 2 is composed as
    // 20 by 20 pixels.
    const ControlScale scale = scale_of(c);
    const int32_t d = scale.divisor;
    ScratchImage image;
    // When the scratch cannot hold the image, nothing is drawn and kPlotOverflow is returned for
    // the caller to keep.
    if (!scratch_image(c.scratch, c.scratch_bytes, t.width / d, t.height / d, &image))
        return kPlotOverflow;
    // The image is opaque, so it is first painted in the canvas background, or white when there is
    // none, to blend with what surrounds it.
    fill_scratch_image(&image, c.background ? *c.background : kWhite);
    // States outside 0 to 2 are clamped, so a bad state shows as off or pressed and never reads
    // past the three bitmaps.
    blit_theme_bitmap(&image, t.state[std::clamp(state, 0, 2)], 0, 0, d, colour, false);
    // The image is placed left_margin to the right of x and is centred vertically on y, so the
    // row's centre line runs through it.
    c.ops->draw_rgb_image(x + t.left_margin * scale.sx / d, y - t.height * scale.sy / (2.0 * d),
                          image.width, image.height, 1, 1, image.red, image.green, image.blue,
                          c.context);
    return 0;
}

// The lines of a check box: a white square, crossed when on, thick when
// pressed.
void draw_box_lines(const ControlCanvas& c, const ColorWord* colour, int32_t state, double x,
                    double y) {
    // All sizes are in ems, so the box grows with the control font's height.
    const double e = c.em;
    PlotStyle style = filled(colour, kWhite);
    // Only the pressed state thickens the outline. On and off share the plain outline.
    if (state == 2) style.flags |= kStyleThick;
    // The box is 12 em square, starts 5 em right of x and is centred on y. The label then starts
    // at 22 em, as draw_button_row assumes.
    rectangle(c, x + 5 * e, y + 6 * e, x + 17 * e, y - 6 * e, style);
    // Only state 1 gets the cross. A pressed box shows a thick outline and no cross.
    if (state != 1) return;
    const PlotStyle line = line_style(colour);
    const double dx[2] = {x + 5 * e, x + 17 * e};
    const double up[2] = {y + 6 * e, y - 6 * e};
    const double down[2] = {y - 6 * e, y + 6 * e};
    // The two diagonals run corner to corner over the same x span. Drawn in the line colour only,
    // they make the cross.
    polyline(c, dx, up, 2, line);
    polyline(c, dx, down, 2, line);
}

// A text measured as the painters measure it.
struct Measure {
    const ControlCanvas* c;
    double width(const char* text, int32_t length) const {
        // Without measure_text each byte counts 8 units, so a two-byte UTF-8 character counts 16.
        if (c->ops->measure_text == nullptr) return kUnmeasuredByte * length;
        double w = 0.0;
        // An empty or negative length is never passed to measure_text, and its width is 0.
        if (length > 0)
            c->ops->measure_text(text, length, &w, nullptr, nullptr, nullptr, c->context);
        return w;
    }
    double line(const char* text, int32_t length) const {
        if (c->ops->measure_text == nullptr) return kUnmeasuredLine;
        double h = 0.0;
        // Only the height is asked for here. Each of the other outputs is passed as null.
        c->ops->measure_text(text, length, nullptr, &h, nullptr, nullptr, c->context);
        return h;
    }
};

bool continuation(char byte) {
    // A UTF-8 continuation byte has its top two bits equal to 10.
    return (static_cast<unsigned char>(byte) & 0xc0) == 0x80;
}

// The bytes of the first and the last character of a text.
int32_t first_char_bytes(const char* text, int32_t length) {
    // The lead byte at 0 is taken without a check, and any continuation bytes after it are added.
    // The count never passes `length` once length is at least 1.
    int32_t n = 1;
    while (n < length && continuation(text[n]))
        ++n;
    return n;
}

int32_t last_char_bytes(const char* text, int32_t length) {
    int32_t n = 1;
    // The walk goes back from the last byte over continuation bytes. For the bytes 61 C3 A9,
    // text[2] is a continuation byte and text[1] is not, so 2 bytes are dropped.
    while (n < length && continuation(text[length - n]))
        ++n;
    return n;
}

enum class Align { left, centre, right };

// A framed widget's text as fitted and where its caret and selection are.
struct Fitted {
    const char* text;
    int32_t length;
    // Byte offsets into `text` for the caret or the selection's start and its end, with -1 for
    // none.
    int32_t p1, p2;
    // When the text is fitted, this is the available width and not the shortened text's own width.
    double width;  // the content's
    double height; // a line's
};

// Drops whole characters until the text fits `available` (push buttons:
// none, below 0): from the start for right-aligned text, else from the
// end; p1 and p2 follow by the bytes removed.
Fitted fit_text(const Measure& m, const char* text, int32_t length, int32_t p1, int32_t p2,
                double available, Align align) {
    // A negative length is treated as 0 and p2 is capped at the length. The line height is
    // measured once on the whole text, so shortening never changes the frame's height.
    Fitted f{text, std::max(length, 0), p1, std::min(p2, std::max(length, 0)),
             0.0,  m.line(text, length)};
    double w = m.width(f.text, f.length);
    // Push buttons pass -1: their text is kept whole and its own width becomes the content width.
    if (available < 0) {
        f.width = w;
        return f;
    }
    // Each pass drops one whole character and measures again. If nothing fits, the text ends up
    // empty rather than split inside a UTF-8 sequence.
    while (w > available && f.length > 0) {
        if (align == Align::right) {
            const int32_t n = first_char_bytes(f.text, f.length);
            f.text += n;
            f.length -= n;
            // A caret at 0 stays at 0. Otherwise p1 moves left by the bytes dropped but never
            // below 0: with p1 = 5, dropping a two-byte character gives 3.
            if (f.p1 > 0) f.p1 = std::max(f.p1 - n, 0);
            f.p2 -= n;
        } else {
            f.length -= last_char_bytes(f.text, f.length);
            // Once the cut end falls below p1, the caret and the selection are cleared. Otherwise
            // only p2 is capped at the new end.
            if (f.length < f.p1) {
                f.p1 = f.p2 = -1;
            } else {
                f.p2 = std::min(f.p2, f.length);
            }
        }
        w = m.width(f.text, f.length);
    }
    // The frame keeps the available width, so right-aligned text sits against its right edge even
    // after characters were dropped.
    f.width = available;
    return f;
}

// Where the text before byte p ends, from the content's left edge.
double caret_x(const Measure& m, const Fitted& f, int32_t p, Align align) {
    // Left-aligned text starts at 0, so the caret lies at the width of the bytes before p.
    if (align == Align::left) return m.width(f.text, p);
    // Otherwise the text ends at f.width, so the caret lies the width of the bytes after p before
    // that end. With f.width 100 and 30 units after p, the caret is at 70.
    return f.width - m.width(f.text + p, f.length - p);
}

// What sets a framed kind apart.
struct FramedKind {
    // The theme's insets for the content, the frame and the outer margin of this kind.
    const ThemeFramedKind* kind;
    // The bitmaps and the text colour; push buttons pass their pressed look here.
    const ThemeFrame* look;
    // The alignment also decides how fit_text shortens: right drops from the start, the others
    // from the end.
    Align align;
    const ColorWord* tint; // tint and outline colour; null for text fields
    bool pressed;
};

int draw_framed(const ControlCanvas& c, const FramedKind& k, const char* text, int32_t length,
                int32_t p1, int32_t p2, double available, double x, double y) {
    const DrawingOps* ops = c.ops;
    // The control font, or the label font when the canvas has none, must be selected before
    // fit_text, since every width and height below is measured in it.
    select_label_font(ops, c.context, c.font ? *c.font : kLabelFont);
    const Measure m{&c};
    const Fitted f = fit_text(m, text, length, p1, p2, available, k.align);
    const double h = f.height, e = c.em;
    double selection[4] = {0, 0, 0, 0};
    // A selection is drawn only for kinds that are not centred and only for a non-empty range from
    // a valid start. selection[0] is its x from the content's left edge, [2] its width and [3] the
    // line's height; [1] stays 0, the line's top.
    if (k.align != Align::centre && 0 <= f.p1 && f.p1 < f.p2) {
        const double a = caret_x(m, f, f.p1, k.align), b = caret_x(m, f, f.p2, k.align);
        selection[0] = a;
        selection[2] = b - a;
        selection[3] = h;
    }
    const bool theme = images(c);
    const ControlScale scale = scale_of(c);
    const ThemeInsets &a = k.kind->content, &b = k.kind->frame, &o = k.kind->outer;
    // On the line-drawn path the box spans x + 5 em to x + 15 em + width. Starting the text at x +
    // 10 em leaves 5 em on each side of the content.
    double left = x + 10 * e;
    if (theme) {
        const FramePlacement at{
            x, y, f.width, h, {selection[0], selection[1], selection[2], selection[3]}};
        // A non-zero status such as kPlotOverflow is returned at once, and then no text or caret
        // is drawn.
        if (int st = draw_theme_frame(*k.look, a, b, o, scale, k.tint, c, at)) return st;
        // With the theme's bitmaps, the text starts after the left parts of the three insets,
        // converted from bitmap pixels to drawing units.
        left = x + (a.left + b.left + o.left) * scale.sx / scale.divisor;
    } else {
        // The fill goes first, then the selection mark, then the outline. In this order the mark
        // neither covers the border nor is hidden by the fill.
        PlotStyle box = filled(k.tint, kWhite);
        box.line_style = 0;
        // The box reaches 5 em beyond half a line above and below the row's centre.
        const double y0 = y - h / 2 - 5 * e, y1 = y + h / 2 + 5 * e;
        rectangle(c, x + 5 * e, y0, x + 15 * e + f.width, y1, box);
        if (selection[2] > 0) {
            PlotStyle mark = filled(nullptr, kYellow);
            mark.line_style = 0;
            // selection[1] counts from the line's top, which lies at the larger y when the axis
            // points up.
            const double top = ops->y_axis_up ? y + h / 2 - selection[1] : y - h / 2 + selection[1];
            const double bottom = ops->y_axis_up ? top - selection[3] : top + selection[3];
            rectangle(c, left + selection[0], top, left + selection[0] + selection[2], bottom,
                      mark);
        }
        PlotStyle outline = line_style(k.tint);
        // A pressed widget draws its outline with different draw flags from a released one.
        outline.draw_flags = k.pressed ? 3 : 1;
        rectangle(c, x + 5 * e, y0, x + 15 * e + f.width, y1, outline);
    }
    if (ops->draw_text != nullptr) {
        // With images the theme's text colour is used. Otherwise the tint is used, and a default
        // tint becomes null so the host keeps the selected font's colour.
        const ColorWord* colour = theme ? &k.look->text : default_colour(k.tint) ? nullptr : k.tint;
        if (k.align == Align::centre)
            ops->draw_text(left + f.width / 2, y, f.text, f.length, 0, colour, c.context);
        else if (k.align == Align::left)
            ops->draw_text(left, y, f.text, f.length, kAlignStart, colour, c.context);
        else
            ops->draw_text(left + f.width, y, f.text, f.length, kAlignEnd, colour, c.context);
    }
    // A caret is drawn only for an empty selection (p1 == p2). A range was already shown by the
    // selection mark.
    if (k.align != Align::centre && f.p1 >= 0 && f.p1 == f.p2 && ops->draw_polyline != nullptr) {
        const double at = left + caret_x(m, f, f.p1, k.align);
        // Without images the caret is drawn with kStyleDefaultColor in place of the cleared flags.
        PlotStyle caret = theme ? line_style(&k.look->text) : line_style(nullptr);
        if (!theme) caret.flags = kStyleDefaultColor;
        const double cx[2] = {at, at}, cy[2] = {y - h / 2, y + h / 2};
        polyline(c, cx, cy, 2, caret);
    }
    return 0;
}

// Without images the open list is still a box over the rows, so that its
// items (the highlighted one in white) stay readable: white, outlined,
// with the highlight band.
void draw_list_lines(const ControlCanvas& c, const FramePlacement& at, bool highlight) {
    // The list's vertical centre is at.y, and its height is everything above and below the row.
    const double top = at.y - at.height / 2, bottom = at.y + at.height / 2;
    // The box reaches 8 units past the content's width, matching the width of the highlight band
    // set by draw_popup_list.
    const double left = at.x, right = at.x + at.width + 8;
    PlotStyle box = filled(nullptr, kWhite);
    // The box also reaches 4 units beyond the list above and below. These are drawing units, not
    // ems.
    rectangle(c, left, top - 4, right, bottom + 4, box);
    if (!highlight) return;
    PlotStyle band = filled(nullptr, control_theme().popup_list.look.selection);
    band.line_style = 0;
    // selection[1] is the band's distance from the list's top edge, whose side depends on the axis
    // direction.
    const double y0 = c.ops->y_axis_up ? bottom - at.selection[1] : top + at.selection[1];
    const double y1 = c.ops->y_axis_up ? y0 - at.selection[3] : y0 + at.selection[3];
    rectangle(c, left, y0, right, y1, band);
}

// The items of a pop-up list one after the other.
struct Items {
    const char* text;
    int32_t length;
    // The offset of the next item. Once it reaches `length`, there are no more items.
    int32_t at = 0;
    // The next item's bytes; false after the last.
    bool next(const char** item, int32_t* n) {
        if (at >= length) return false;
        // The item runs to the next NUL inside the remaining bytes, or to the end of the text if
        // there is none.
        const void* nul = std::memchr(text + at, 0, size_t(length - at));
        const int32_t end = nul ? int32_t(static_cast<const char*>(nul) - text) : length;
        *item = text + at;
        *n = end - at;
        // The walk steps past the NUL. A text ending in a NUL therefore stops here, without an
        // empty final item.
        at = end + 1;
        return true;
    }
};

} // namespace

int draw_check_box(const ControlCanvas& canvas, const ColorWord* colour, int32_t state, double x,
                   double y) {
    // Without drawing operations nothing is drawn, and 0 is returned as if it had been.
    if (canvas.ops == nullptr) return 0;
    if (images(canvas))
        return draw_state_image(canvas, control_theme().check_box, colour, state, x, y);
    draw_box_lines(canvas, colour, state, x, y);
    return 0;
}

int draw_radio_button(const ControlCanvas& canvas, const ColorWord* colour, int32_t state, double x,
                      double y) {
    if (canvas.ops == nullptr) return 0;
    if (images(canvas))
        return draw_state_image(canvas, control_theme().radio_button, colour, state, x, y);
    // Without draw_ellipse the radio button falls back to the check box's square and cross.
    if (canvas.ops->draw_ellipse == nullptr) {
        draw_box_lines(canvas, colour, state, x, y);
        return 0;
    }
    // The ring has the same 6 em radius as half the check box and the same centre, 11 em right of
    // x.
    const double r = 6 * canvas.em;
    PlotStyle ring = filled(colour, kWhite);
    // As with the check box, only the pressed state thickens the ring.
    if (state == 2) ring.flags |= kStyleThick;
    canvas.ops->draw_ellipse(x + 11 * canvas.em, y, r, r, &ring, canvas.context);
    if (state != 1) return 0;
    // The dot's radius shrinks with the ring: r = 6 gives 4, r = 9 gives 6 and r = 12 gives 8.4.
    const double dot = r > 10 ? 0.7 * r : r > 8 ? r - 3 : r - 2;
    // The dot is filled in the control colour, or in black by default.
    PlotStyle fill = filled(colour, default_colour(colour) ? kLabelColour : *colour);
    canvas.ops->draw_ellipse(x + 11 * canvas.em, y, dot, dot, &fill, canvas.context);
    return 0;
}

int draw_push_button(const ControlCanvas& canvas, const ColorWord* colour, bool pressed,
                     const char* text, int32_t length, double x, double y) {
    if (canvas.ops == nullptr) return 0;
    const ControlTheme& t = control_theme();
    // A pressed button swaps in the pressed look but keeps the unpressed insets.
    const FramedKind k{&t.push_button, pressed ? &t.push_button_pressed : &t.push_button.look,
                       Align::centre, colour, pressed};
    // Positions of -1 and an available width of -1 mean no caret, no selection and no shortening.
    return draw_framed(canvas, k, text, length, -1, -1, -1, x, y);
}

int draw_text_field(const ControlCanvas& canvas, const char* text, int32_t length, int32_t p1,
                    int32_t p2, double width, double x, double y) {
    if (canvas.ops == nullptr) return 0;
    const ControlTheme& t = control_theme();
    const FramedKind k{&t.text_field, &t.text_field.look, Align::right, nullptr, false};
    // fmax clamps a negative width to 0 and also turns a NaN width into 0.
    return draw_framed(canvas, k, text, length, p1, p2, std::fmax(width, 0), x, y);
}

int draw_popup_box(const ControlCanvas& canvas, const ColorWord* colour, const char* text,
                   int32_t length, double width, double x, double y) {
    if (canvas.ops == nullptr) return 0;
    const ControlTheme& t = control_theme();
    const FramedKind k{&t.popup_box, &t.popup_box.look, Align::left, colour, false};
    // A popup box shows no caret or selection, only the selected item, shortened at its end.
    return draw_framed(canvas, k, text, length, -1, -1, std::fmax(width, 0), x, y);
}

PopupListSize measure_popup_list(const ControlCanvas& canvas, const char* items, int32_t length,
                                 int32_t selected) {
    // Without drawing operations this returns an empty list of size 0.
    PopupListSize size{0, 0, 0, 0};
    if (canvas.ops == nullptr) return size;
    const int32_t d = scale_of(canvas).divisor;
    const Measure m{&canvas};
    Items walk{items, length};
    const char* item = nullptr;
    int32_t n = 0;
    double widest = 0.0;
    // Each item's width and height come from the currently selected font, which the caller must
    // have set.
    for (int32_t i = 0; walk.next(&item, &n); ++i) {
        widest = std::max(widest, m.width(item, n));
        const double h = m.line(item, n);
        // The selected item is split across the row. With three items 10 high, d = 1 and selected
        // = 1, above is 14 + 7 = 21 and below is 7 + 14 = 21.
        if (i < selected)
            size.above += h + 4 / d;
        else if (i > selected)
            size.below += h + 4 / d;
        else
            size.above = size.above + h / 2 + 2 / d, size.below += h / 2 + 2 / d;
        // After the loop, count holds the number of items seen.
        size.count = i + 1;
    }
    // The list is 8/d wider than its widest item. The 4/d and 8/d margins use integer division by
    // d.
    size.width = widest + 8 / d;
    return size;
}

int draw_popup_list(const ControlCanvas& canvas, const char* items, int32_t length,
                    int32_t selected, int32_t highlighted, double x, double y, double rect[4]) {
    if (canvas.ops == nullptr) return 0;
    const PopupListSize size = measure_popup_list(canvas, items, length, selected);
    const int32_t n = size.count;
    // Every item lies on one side of a current item outside the list, and
    // the list then stays beside the row, as it was measured.
    selected = std::clamp(selected, -1, n);
    // A highlight index past the last item means nothing is highlighted.
    if (highlighted >= n) highlighted = -1;
    const ControlScale scale = scale_of(canvas);
    const int32_t d = scale.divisor;
    const bool up = canvas.ops->y_axis_up != 0;
    const double a = size.above;
    // The text starts 20/d right of x, while the frame starts at 12/d, leaving 8/d between the
    // frame and the text.
    const double left = x + 20 / d;
    rect[0] = left;
    rect[1] = left + size.width;
    // rect holds left, right, top and bottom. Top is the side above the row as drawn: larger y
    // when the axis points up.
    rect[2] = up ? y + a : y - a;
    rect[3] = up ? y - size.below : y + size.below;
    // An empty list still reports its rectangle, of zero height at the row, but draws nothing.
    if (n == 0) return 0;
    // b is the average item height. The items are spaced evenly even when their measured heights
    // differ.
    const double b = (size.above + size.below) / n;
    // shift moves the list's centre so the selected item sits on the row. With y pointing down,
    // three items and selected = 0, shift is 1 and the centre lies b below y.
    const double shift = up ? selected - (n - 1) / 2.0 : (n - 1) / 2.0 - selected;
    const ThemeFramedKind& list = control_theme().popup_list;
    FramePlacement at{x + 12 / d, y + shift * b, size.width, size.above + size.below, {0, 0, 0, 0}};
    if (highlighted >= 0) {
        // The band starts 4 units left of the content and is 8 wider, so it spans the list box
        // drawn by draw_list_lines.
        at.selection[0] = -4;
        // The band's top lies highlighted × b below the list's top edge.
        at.selection[1] = highlighted * b;
        at.selection[2] = size.width + 8;
        at.selection[3] = b;
    }
    // The list frame is composed with no canvas background, on a copy so the caller's canvas is
    // unchanged.
    ControlCanvas plain = canvas;
    plain.background = nullptr;
    if (images(canvas)) {
        if (int st = draw_theme_frame(list.look, list.content, list.frame, list.outer, scale,
                                      nullptr, plain, at))
            return st;
    } else {
        draw_list_lines(canvas, at, highlighted >= 0);
    }
    // Without draw_text the frame is still drawn, but no items.
    if (canvas.ops->draw_text == nullptr) return 0;
    Items walk{items, length};
    const char* item = nullptr;
    int32_t bytes = 0;
    for (int32_t i = 0; walk.next(&item, &bytes); ++i) {
        // offset is item i's centre relative to the row: a above it, less i and a half bands. For
        // the selected item with even bands, this is 0.
        const double offset = a - (i + 0.5) * b;
        const ColorWord* colour =
            i == highlighted ? &control_theme().highlighted_text : &list.look.text;
        canvas.ops->draw_text(left, up ? y + offset : y - offset, item, bytes, kAlignStart, colour,
                              canvas.context);
    }
    return 0;
}

int draw_slider(const ControlCanvas& canvas, const double* values, const double* colours,
                int32_t count, double length, double x, double y) {
    // !(length >= 0) rejects NaN lengths as well as negative ones.
    if (canvas.ops == nullptr || !(length >= 0)) return 0;
    const ControlTheme& t = control_theme();
    const auto thumb_colour = [&](int32_t i, ColorWord* word) {
        uint32_t c = 1;
        // Missing colours, and values that are not a whole ColorWord, give the default word 1.
        if (colours == nullptr || !double_is_u32(colours[i], &c)) c = 1;
        *word = c;
    };
    if (!images(canvas)) {
        const double e = canvas.em;
        // Without images, the track is a rectangle 6 em tall from 5 em right of x, `length` long.
        rectangle(canvas, x + 5 * e, y - 3 * e, x + 5 * e + length, y + 3 * e, line_style(nullptr));
        for (int32_t i = 0; i < count; ++i) {
            if (!std::isfinite(values[i])) continue;
            ColorWord c = 1;
            thumb_colour(i, &c);
            PlotStyle line = line_style(&c);
            // A default thumb keeps kStyleDefaultColor instead of the black set by line_style.
            if (c == 1) line.flags = kStyleDefaultColor;
            // 3 em wide: the host widens a style's width by the line unit,
            // and an em has it already.
            const double width = std::fmax(3 * e, 1.0) / drawing_line_unit(canvas.ops);
            // The cap of 1000 keeps the value, times 1e6, within int32. With e = 1 and a line unit
            // of 1, the width is 3 and the stored value is 3,000,000.
            line.line_width = int32_t(std::fmin(width, 1e3) * 1e6);
            // The thumb lies at the fraction of the track's length from the track's start, and is
            // 12 em tall.
            const double at = x + 5 * e + values[i] * length;
            const double lx[2] = {at, at}, ly[2] = {y - 6 * e, y + 6 * e};
            polyline(canvas, lx, ly, 2, line);
        }
        return 0;
    }
    const ControlScale scale = scale_of(canvas);
    const int32_t d = scale.divisor;
    // The track's length in whole image pixels. The 20/d extra pixels of width leave room for the
    // end caps and the thumb's overhang.
    const int64_t track = whole_pixels(length / scale.sx);
    ScratchImage image;
    if (!scratch_image(canvas.scratch, canvas.scratch_bytes, track + 20 / d, 36 / d, &image))
        return kPlotOverflow;
    fill_scratch_image(&image, canvas.background ? *canvas.background : kWhite);
    // This centres an 8/d-row band vertically: with d = 1 the image is 36 tall and the track
    // starts at row 14.
    const int64_t top = (image.height - 8 / d) / 2;
    blit_theme_bitmap(&image, t.track_left, 2 / d, top, d, nullptr, false);
    // The middle piece is blitted once per track pixel from 10/d. The right cap then follows at
    // track + 10/d.
    for (int64_t i = 0; i < track; ++i)
        blit_theme_bitmap(&image, t.track_middle, 10 / d + i, top, d, nullptr, false);
    blit_theme_bitmap(&image, t.track_right, track + 10 / d, top, d, nullptr, false);
    for (int32_t i = 0; i < count; ++i) {
        const double v = values[i];
        // A lone thumb outside 0 to 1 is skipped. With several thumbs, each finite value is placed
        // even when it lies off the track.
        if (!std::isfinite(v) || (count == 1 && !(0 <= v && v <= 1))) continue;
        ColorWord c = 1;
        thumb_colour(i, &c);
        // Narrow thumbs, used when there are several, start 4/d pixels further right than a single
        // thumb.
        const int64_t at = whole_pixels(track * v) + (count == 1 ? 0 : 4 / d);
        blit_theme_bitmap(&image, count == 1 ? t.thumb : t.narrow_thumb, at, 0, d, &c, false);
    }
    // The image's left edge lies 2/d pixels right of x, and its top lies 18/d pixels (half its
    // 36/d height) above y, centring it on the row.
    canvas.ops->draw_rgb_image(x + 2 * scale.sx / d, y - 18 * scale.sy / d, image.width,
                               image.height, 1, 1, image.red, image.green, image.blue,
                               canvas.context);
    return 0;
}
