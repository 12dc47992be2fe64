// The drawing operations on QPainter.
#include "graphics/qt/qt_drawing.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPolygonF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

DrawingContext& ctx(void* context) {
    return *static_cast<DrawingContext*>(context);
}

// Lines of more points than this are thinned before they are stroked.
constexpr int32_t kSimplifyFrom = 512;

// A call's share of a vector picture's budget beside its points, and the
// pixels of an image that count as one point.
constexpr int64_t kCallUnits = 16;
constexpr int64_t kPixelsPerUnit = 4;

// Takes `units` of the picture's budget: false (and nothing more is drawn)
// once they are not there.
bool spend(DrawingContext& c, int64_t units) {
    if (c.units_left < 0) return true;
    if (c.over_budget || units > c.units_left) {
        c.over_budget = true;
        c.units_left = 0;
        return false;
    }
    c.units_left -= units;
    return true;
}

bool draws_line(const PlotStyle& s) {
    return s.line_style != 0 && s.line_style != ' ';
}

bool g_thick_lines = false;

// The pen of a style. Widths are never 0 (Qt's cosmetic pen) and grow by
// the line unit, as the screen's pixels they are given in become the
// printer's dots; dashes are in pen widths, with flat caps.
QPen make_pen(const PlotStyle& s, double unit) {
    const double plain = g_thick_lines ? 2.0 : 1.0;
    double width = s.line_width > 0               ? s.line_width * 1e-6
                   : (s.flags & kStyleThick) != 0 ? 2 * plain
                                                  : plain;
    width *= unit;
    QPen pen(color_from_word(s.line_color));
    pen.setWidthF(width);
    QList<qreal> dashes;
    switch (s.line_style) {
    case '-':
        dashes = {8, 4};
        break;
    case ':':
        dashes = {1, 4};
        break;
    case '!':
        dashes = {8, 4, 1, 4};
        break;
    default:
        break;
    }
    pen.setJoinStyle((s.draw_flags & kDrawMitreJoins) ? Qt::MiterJoin : Qt::RoundJoin);
    if (!dashes.isEmpty()) {
        pen.setDashPattern(dashes);
        pen.setCapStyle(Qt::FlatCap);
    } else {
        pen.setCapStyle((s.draw_flags & kDrawFlatCaps) ? Qt::FlatCap : Qt::RoundCap);
    }
    return pen;
}

void qt_clip(double x0, double x1, double y0, double y1, void* context) {
    DrawingContext& c = ctx(context);
    c.painter->save();
    c.painter->setClipRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized(),
                           Qt::IntersectClip);
    ++c.clip_depth;
}

void qt_unclip(void* context) {
    DrawingContext& c = ctx(context);
    if (c.clip_depth <= 0) return;
    --c.clip_depth;
    c.painter->restore();
}

bool on_raster(const QPainter& p) {
    return p.paintEngine() != nullptr && p.paintEngine()->type() == QPaintEngine::Raster;
}

// A fill. Fills that meet edge to edge would each lose part of the pixels
// along the edge to anti-aliasing, and the background would show through
// the seam: on a raster they are filled whole pixels (each pixel to the
// fill that holds its centre), elsewhere (SVG, PDF, print, which the viewer
// or printer anti-aliases) outlined in their own colour one device pixel
// wide, so that neighbours overlap.
void fill_polygon(DrawingContext& c, const QPolygonF& points, const PlotStyle& style) {
    QPainter& p = *c.painter;
    const QColor colour = color_from_word(style.fill_color);
    p.setBrush(colour);
    if (!(style.draw_flags & kDrawAbutting)) {
        p.setPen(Qt::NoPen);
        p.drawPolygon(points, Qt::OddEvenFill);
        return;
    }
    if (on_raster(p)) {
        p.setPen(Qt::NoPen);
        const bool smooth = p.testRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawPolygon(points, Qt::OddEvenFill);
        p.setRenderHint(QPainter::Antialiasing, smooth);
        return;
    }
    QPen seam(colour);
    seam.setCosmetic(true);
    seam.setWidthF(1.0);
    seam.setJoinStyle(Qt::MiterJoin);
    p.setPen(seam);
    p.drawPolygon(points, Qt::OddEvenFill);
}

// True when every segment runs along x or along y, with `closing` the
// segment from the last point back to the first.
bool rectilinear(const QPolygonF& points, bool closing) {
    const auto along_axis = [](const QPointF& a, const QPointF& b) {
        return a.x() == b.x() || a.y() == b.y();
    };
    for (qsizetype k = 1; k < points.size(); ++k)
        if (!along_axis(points[k], points[k - 1])) return false;
    return !closing || points.isEmpty() || along_axis(points.constFirst(), points.constLast());
}

// Puts the points on the device's pixel grid: on pixel centres, or on
// pixel edges (`centres` false).
QPolygonF snapped(const QPolygonF& points, double pixel, bool centres) {
    QPolygonF out(points);
    const auto snap = [&](double v) {
        const double d = v / pixel;
        return (centres ? std::floor(d) + 0.5 : std::round(d)) * pixel;
    };
    for (QPointF& q : out)
        q = QPointF(snap(q.x()), snap(q.y()));
    return out;
}

void qt_polyline(const double* x, const double* y, int32_t n, const PlotStyle* style,
                 void* context) {
    const bool fill = (style->flags & kStyleFill) != 0;
    if (n < 1 || (!draws_line(*style) && !fill)) return;
    DrawingContext& c = ctx(context);
    QPolygonF points;
    points.reserve(n);
    points.append(QPointF(x[0], y[0]));
    // A long line keeps only the points a quarter pixel or more from the
    // last one kept (and the last): the picture stays the same to the eye,
    // and the painter strokes thousands of points instead of 10^5.
    const double near = n > kSimplifyFrom ? 0.25 * c.pixel : 0.0;
    const double near2 = near * near;
    for (int32_t k = 1; k < n; ++k) {
        const QPointF& last = points.constLast();
        const double dx = x[k] - last.x(), dy = y[k] - last.y();
        if (dx * dx + dy * dy < near2 && k < n - 1) continue;
        points.append(QPointF(x[k], y[k]));
    }
    const int32_t kept = int32_t(points.size());
    if (!spend(c, kept + kCallUnits)) return;
    const bool closed = kept > 1 && x[0] == x[n - 1] && y[0] == y[n - 1];
    QPainter& p = *c.painter;
    // Lines along x and y (frames, ticks, grids, bars, steps) are put on a
    // raster's pixels, as plotting programs do: a 1-pixel line is then one
    // full pixel wide, not two pixels of half its colour. Strokes of an odd
    // number of pixels go on pixel centres, fills and even strokes on pixel
    // edges; vector pictures keep their coordinates, and abutting fills,
    // whose pixels are whole already, theirs.
    const bool raster = on_raster(p) && c.pixel > 0;
    if (fill) {
        QPolygonF area = points;
        if (raster && !(style->draw_flags & kDrawAbutting) && rectilinear(points, true)) {
            // A fill thinner than a pixel keeps its place rather than vanish.
            const QPolygonF on_grid = snapped(points, c.pixel, false);
            const QRectF box = on_grid.boundingRect();
            if (box.width() > 0 && box.height() > 0) area = on_grid;
        }
        fill_polygon(c, area, *style);
    }
    if (draws_line(*style)) {
        const QPen pen = make_pen(*style, c.line_unit);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPolygonF line = points;
        if (raster && rectilinear(points, closed)) {
            const double pixels = std::fmin(pen.widthF() / c.pixel, 1e6);
            line = snapped(points, c.pixel, int64_t(std::lround(pixels)) % 2 == 1);
        }
        if (closed)
            p.drawPolygon(line.constData(), kept - 1);
        else
            p.drawPolyline(line);
    }
}

// The radius past which an ellipse is drawn as a polygon of its visible
// part: the painter flattens curves over their whole length.
constexpr double kLargestEllipse = 1e5;

// The angles at which the ellipse meets the lines of the rectangle's
// edges, sorted, with 0 and 2 pi: between two neighbours an arc lies wholly
// inside or wholly outside.
int ellipse_crossings(double cx, double cy, double rx, double ry, const QRectF& r, double* t) {
    int n = 0;
    t[n++] = 0.0;
    t[n++] = 2 * M_PI;
    auto add = [&](double a) { t[n++] = a < 0 ? a + 2 * M_PI : a; };
    for (double X : {r.left(), r.right()}) {
        const double u = (X - cx) / rx;
        if (!(std::fabs(u) <= 1)) continue;
        const double s = std::sqrt((1 - u) * (1 + u));
        add(std::atan2(s, u));
        add(std::atan2(-s, u));
    }
    for (double Y : {r.top(), r.bottom()}) {
        const double v = (Y - cy) / ry;
        if (!(std::fabs(v) <= 1)) continue;
        const double s = std::sqrt((1 - v) * (1 + v));
        add(std::atan2(v, s));
        add(std::atan2(v, -s));
    }
    // At most ten angles: insertion keeps them in order.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && t[j] < t[j - 1]; --j)
            std::swap(t[j], t[j - 1]);
    return n;
}

// The part of the ellipse inside the area, bounded by its visible arcs and
// the area's corners inside the ellipse.
void fill_convex(DrawingContext& c, QPolygonF region, const QRectF& area, double cx, double cy,
                 double rx, double ry, const PlotStyle& style) {
    for (const QPointF& q :
         {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
        const double dx = (q.x() - cx) / rx, dy = (q.y() - cy) / ry;
        if (dx * dx + dy * dy <= 1) region.append(q);
    }
    if (region.size() < 3) return;
    // The part of a convex shape inside a rectangle is convex: its points in
    // order of their angle around their mean bound it.
    QPointF mean(0, 0);
    for (const QPointF& q : region)
        mean += q;
    mean /= double(region.size());
    std::sort(region.begin(), region.end(), [&](const QPointF& p, const QPointF& q) {
        return std::atan2(p.y() - mean.y(), p.x() - mean.x()) <
               std::atan2(q.y() - mean.y(), q.x() - mean.x());
    });
    c.painter->setPen(Qt::NoPen);
    c.painter->setBrush(color_from_word(style.fill_color));
    c.painter->drawPolygon(region);
}

// The ellipse's outline inside the area as polylines of chords about one
// unit long (an arc inside a rectangle is never longer than its perimeter),
// and with a fill, the region they bound with the corners inside.
void draw_big_ellipse(DrawingContext& c, double cx, double cy, double rx, double ry,
                      const PlotStyle& style) {
    const QRectF area = c.target.adjusted(-4, -4, 4, 4);
    double t[10];
    const int n = ellipse_crossings(cx, cy, rx, ry, area, t);
    const double r = std::max(rx, ry);
    QPolygonF region;
    QList<QPolygonF> arcs;
    for (int k = 0; k + 1 < n; ++k) {
        const double a = t[k], b = t[k + 1];
        const double mid = 0.5 * (a + b);
        if (!(b > a) || !area.contains(cx + rx * std::cos(mid), cy + ry * std::sin(mid))) continue;
        const int64_t steps = std::clamp<int64_t>(int64_t((b - a) * r) + 1, 1, 1 << 16);
        if (!spend(c, steps + 1 + kCallUnits)) return;
        QPolygonF arc;
        for (int64_t i = 0; i <= steps; ++i) {
            const double u = a + (b - a) * double(i) / double(steps);
            arc.append(QPointF(cx + rx * std::cos(u), cy + ry * std::sin(u)));
        }
        region += arc;
        arcs.append(arc);
    }
    if (style.flags & kStyleFill) fill_convex(c, region, area, cx, cy, rx, ry, style);
    if (!draws_line(style)) return;
    c.painter->setPen(make_pen(style, c.line_unit));
    c.painter->setBrush(Qt::NoBrush);
    for (const QPolygonF& arc : arcs)
        c.painter->drawPolyline(arc);
}

void qt_ellipse(double cx, double cy, double rx, double ry, const PlotStyle* style, void* context) {
    const bool fill = (style->flags & kStyleFill) != 0;
    if (!fill && !draws_line(*style)) return;
    if (!(std::isfinite(cx) && std::isfinite(cy) && rx >= 0 && ry >= 0)) return;
    DrawingContext& c = ctx(context);
    const QRectF box(cx - rx, cy - ry, 2 * rx, 2 * ry);
    if (!box.intersects(c.target.adjusted(-10, -10, 10, 10))) return;
    QPainter& p = *c.painter;
    if (rx > kLargestEllipse || ry > kLargestEllipse) {
        draw_big_ellipse(c, cx, cy, rx, ry, *style);
        return;
    }
    if (!spend(c, kCallUnits)) return;
    p.setPen(draws_line(*style) ? make_pen(*style, c.line_unit) : QPen(Qt::NoPen));
    p.setBrush(fill ? QBrush(color_from_word(style->fill_color)) : QBrush(Qt::NoBrush));
    p.drawEllipse(box);
}

QString utf8(const char* text, int32_t length) {
    return QString::fromUtf8(text, std::max<int32_t>(length, 0));
}

void qt_text(double x, double y, const char* text, int32_t length, uint32_t align,
             const ColorWord* colour, void* context) {
    DrawingContext& c = ctx(context);
    if (!spend(c, std::max<int64_t>(length, 0) + kCallUnits)) return;
    const ColorWord word = colour ? *colour : c.colour_set ? c.colour : 0xff000000u;
    int flags = Qt::TextDontClip;
    flags |= (align & kAlignStart) ? Qt::AlignLeft
             : (align & kAlignEnd) ? Qt::AlignRight
                                   : Qt::AlignHCenter;
    flags |= (align & kAlignBottom) ? Qt::AlignBottom
             : (align & kAlignTop)  ? Qt::AlignTop
                                    : Qt::AlignVCenter;
    QPainter& p = *c.painter;
    p.setFont(c.font);
    p.setPen(color_from_word(word));
    p.drawText(QRectF(x, y, 0, 0), flags, utf8(text, length));
}

void qt_measure(const char* text, int32_t length, double* width, double* line_height,
                double* descent, double* ascent_part, void* context) {
    DrawingContext& c = ctx(context);
    if (length <= 0) {
        for (double* out : {width, line_height, descent, ascent_part})
            if (out) *out = 0;
        return;
    }
    const QFontMetricsF m(c.font, c.painter->device());
    if (width) *width = m.horizontalAdvance(utf8(text, length));
    if (line_height) *line_height = m.lineSpacing();
    if (descent) *descent = -m.descent();
    if (ascent_part) *ascent_part = 0.4 * m.ascent();
}

// A font of the given points at the context's device resolution.
QFont at_device_size(QFont font, const DrawingContext& c) {
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * c.point_scale);
    return font;
}

void qt_font(const char* name, double size, int32_t style, const ColorWord* colour, void* context) {
    DrawingContext& c = ctx(context);
    if (name == nullptr && !(size > 0) && colour == nullptr) {
        c.font = at_device_size(c.figure, c);
        c.colour_set = false;
        return;
    }
    // A text that names no family or size is the figure's: it follows the
    // figure font chosen, its size in proportion to the default 12 points.
    const QFont& figure = c.figure;
    QFont font(name != nullptr ? font_family_for(name) : figure.family());
    const double unsized =
        c.unsized_points > 0 ? c.unsized_points : 12.0 * figure.pointSizeF() / kFigureFontPoints;
    const double points = size > 0 && size < 1e4 ? size : unsized;
    font.setPointSizeF(points * c.point_scale);
    font.setBold((style & 1) != 0);
    font.setItalic((style & 2) != 0);
    font.setUnderline((style & 4) != 0);
    c.font = font;
    c.colour_set = colour != nullptr;
    if (colour) c.colour = *colour;
}

void qt_rect(double x0, double y0, double x1, double y1, void* context) {
    DrawingContext& c = ctx(context);
    const QRectF r = QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized();
    if (!r.adjusted(-1, -1, 1, 1).intersects(c.target) || !spend(c, kCallUnits)) return;
    QPainter& p = *c.painter;
    QPen pen(QColor(0x80, 0x80, 0x80));
    pen.setWidthF(1.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.intersected(c.target.adjusted(-2, -2, 2, 2)));
}

void qt_image(double x, double y, int32_t columns, int32_t rows, int32_t zoom_x, int32_t zoom_y,
              const uint8_t* red, const uint8_t* green, const uint8_t* blue, void* context) {
    if (zoom_x < 1 || zoom_y < 1 || columns < 1 || rows < 1 || red == nullptr) return;
    DrawingContext& c = ctx(context);
    if (!spend(c, int64_t(columns) * rows / kPixelsPerUnit + kCallUnits)) return;
    QImage image(columns, rows, QImage::Format_RGB32);
    if (image.isNull()) return;
    const bool grey = green == nullptr || blue == nullptr;
    for (int32_t i = 0; i < rows; ++i) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(i));
        const int64_t at = int64_t(i) * columns;
        for (int32_t j = 0; j < columns; ++j) {
            const uint8_t r = red[at + j];
            line[j] = grey ? qRgb(r, r, r) : qRgb(r, green[at + j], blue[at + j]);
        }
    }
    // Scaled by the painter without smoothing: each pixel an exact block,
    // whatever the zoom, without building the zoomed picture.
    const QRectF target(x, y, double(columns) * zoom_x, double(rows) * zoom_y);
    QPainter& p = *c.painter;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, image);
    p.restore();
}

void qt_scale(double* sx, double* sy, void*) {
    if (sx) *sx = 1.0;
    if (sy) *sy = 1.0;
}

DrawingOps make_table() {
    DrawingOps ops = kNullDrawingOps;
    ops.clip = qt_clip;
    ops.unclip = qt_unclip;
    ops.draw_polyline = qt_polyline;
    ops.draw_ellipse = qt_ellipse;
    ops.draw_text = qt_text;
    ops.measure_text = qt_measure;
    ops.select_font = qt_font;
    ops.draw_rectangle = qt_rect;
    ops.draw_rgb_image = qt_image;
    ops.query_scale = qt_scale;
    set_screen_table_numbers(&ops);
    return ops;
}

} // namespace

QColor color_from_word(ColorWord c) {
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff), int(c >> 24));
}

void set_thick_lines(bool on) {
    g_thick_lines = on;
}

bool thick_lines_on() {
    return g_thick_lines;
}

QString font_family_for(const char* name) {
    if (name != nullptr) {
        if (std::strcmp(name, "Times") == 0) return QStringLiteral("DejaVu Serif");
        if (std::strcmp(name, "Courier") == 0) return QStringLiteral("DejaVu Sans Mono");
    }
    return QStringLiteral("DejaVu Sans");
}

namespace {

std::optional<QFont>& chosen_figure_font() {
    static std::optional<QFont> font;
    return font;
}

} // namespace

QFont figure_font() {
    if (chosen_figure_font()) return *chosen_figure_font();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(kFigureFontPoints);
    return font;
}

void set_figure_font(const QFont& font) {
    chosen_figure_font() = font;
}

const DrawingOps& qt_drawing_ops() {
    static const DrawingOps table = make_table();
    return table;
}

void init_drawing_context(DrawingContext* context, QPainter* painter, const QRectF& target) {
    *context = DrawingContext{};
    context->painter = painter;
    const QPaintDevice* device = painter != nullptr ? painter->device() : nullptr;
    const int dpi = device != nullptr ? device->logicalDpiY() : 0;
    context->point_scale = dpi > 0 ? 96.0 / dpi : 1.0;
    context->figure = figure_font();
    context->font = at_device_size(context->figure, *context);
    context->target = target;
}

namespace {

// The measuring context with the device and painter it owns.
struct MeasureContext : DrawingContext {
    QImage device{1, 1, QImage::Format_ARGB32_Premultiplied};
    QPainter owned_painter;
};

} // namespace

DrawingContext* make_measure_context() {
    auto* m = new MeasureContext;
    m->owned_painter.begin(&m->device);
    init_drawing_context(m, &m->owned_painter, QRectF(0, 0, 1, 1));
    return m;
}

void free_measure_context(DrawingContext* context) {
    auto* m = static_cast<MeasureContext*>(context);
    if (m == nullptr) return;
    while (m->clip_depth > 0)
        qt_unclip(m);
    m->owned_painter.end();
    delete m;
}
