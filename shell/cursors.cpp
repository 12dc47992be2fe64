// The view's cursors: the runtime names a situation by a CursorKind;
// moves and edges take Qt's shapes, zooms and the camera moves small
// pictures of our own, drawn once from the strokes of a table.
#include <QPainter>
#include <QPixmap>
#include <array>

#include "runtime/runtime.h"
#include "shell/view.h"

namespace {

enum Picture {
    zoom_in,
    zoom_out,
    zoom_x_in,
    zoom_x_out,
    pan_tilt,
    roll,
    orbit,
    dolly_side,
    dolly_forward,
    picture_count
};

// One stroke of a picture. Lines and arrows go from (x, y) to (u, v), a
// head points at (x, y) from (u, v); the other shapes take the rectangle
// at (x, y) of width u and height v. Dots and arrow heads are filled, the
// rest outlined.
struct Stroke {
    enum Kind { none, line, double_arrow, arrow_head, ring, dot, box, arc } kind;
    qreal x, y, u, v;
    int start_angle = 0, span_angle = 0; // of an arc, in sixteenths of a degree
};

// Up to five strokes a picture, in drawing order.
using Strokes = std::array<Stroke, 5>;

constexpr Stroke kLens{Stroke::ring, 4, 4, 16, 16};
constexpr Stroke kHandle{Stroke::line, 18, 18, 28, 28};
constexpr Stroke kMinus{Stroke::line, 8, 12, 16, 12};
constexpr Stroke kPlusBar{Stroke::line, 12, 8, 12, 16};
constexpr Stroke kAlongX{Stroke::double_arrow, 2, 27, 16, 27};

constexpr std::array<Strokes, picture_count> kPictures = {{
    /* zoom_in */ {kLens, kHandle, kMinus, kPlusBar},
    /* zoom_out */ {kLens, kHandle, kMinus},
    /* zoom_x_in */ {kLens, kHandle, kMinus, kPlusBar, kAlongX},
    /* zoom_x_out */ {kLens, kHandle, kMinus, kAlongX},
    /* pan_tilt */
    {{{Stroke::double_arrow, 4, 16, 28, 16}, {Stroke::double_arrow, 16, 4, 16, 28}}},
    /* roll */
    {{{Stroke::arc, 5, 5, 22, 22, 30 * 16, 300 * 16}, {Stroke::arrow_head, 26, 11, 24, 6}}},
    /* orbit */
    {{{Stroke::ring, 3, 10, 26, 12},
      {Stroke::dot, 13, 13, 6, 6},
      {Stroke::arrow_head, 8, 21, 14, 22}}},
    /* dolly_side */ {{{Stroke::box, 11, 6, 10, 8}, {Stroke::double_arrow, 3, 22, 29, 22}}},
    /* dolly_forward */ {{{Stroke::box, 10, 4, 12, 9}, {Stroke::double_arrow, 16, 15, 16, 29}}},
}};

constexpr int kSize = 32;

void arrow_head(QPainter& p, QPointF tip, QPointF from) {
    const QPointF d = (tip - from) / std::max(1.0, std::hypot((tip - from).x(), (tip - from).y()));
    const QPointF n(-d.y(), d.x());
    p.drawPolygon(QPolygonF({tip, tip - 5 * d + 3 * n, tip - 5 * d - 3 * n}));
}

void draw_stroke(QPainter& p, const Stroke& s, const QBrush& fill) {
    const QPointF a(s.x, s.y), b(s.u, s.v);
    const QRectF rect(s.x, s.y, s.u, s.v);
    p.setBrush(Qt::NoBrush);
    switch (s.kind) {
    case Stroke::none:
        break;
    case Stroke::line:
        p.drawLine(a, b);
        break;
    case Stroke::double_arrow:
        p.drawLine(a, b);
        p.setBrush(fill);
        arrow_head(p, a, b);
        arrow_head(p, b, a);
        break;
    case Stroke::arrow_head:
        p.setBrush(fill);
        arrow_head(p, a, b);
        break;
    case Stroke::dot:
        p.setBrush(fill);
        [[fallthrough]];
    case Stroke::ring:
        p.drawEllipse(rect);
        break;
    case Stroke::box:
        p.drawRect(rect);
        break;
    case Stroke::arc:
        p.drawArc(rect, s.start_angle, s.span_angle);
        break;
    }
}

QPixmap draw(const Strokes& strokes) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Black on a white outline stays visible on every figure.
    for (const auto& [colour, width] : {std::pair{Qt::white, 4.0}, std::pair{Qt::black, 1.5}}) {
        p.setPen(QPen(colour, width));
        for (const Stroke& s : strokes)
            draw_stroke(p, s, colour);
    }
    return pixmap;
}

QCursor picture_cursor(Picture picture) {
    static std::array<QCursor, picture_count> cursors;
    static std::array<bool, picture_count> made{};
    if (!made[picture]) {
        cursors[picture] = QCursor(draw(kPictures[picture]), kSize / 2, kSize / 2);
        made[picture] = true;
    }
    return cursors[picture];
}

// What each kind shows: one of Qt's shapes, or (Qt::BitmapCursor) a picture.
struct KindCursor {
    CursorKind kind;
    Qt::CursorShape shape;
    Picture picture = picture_count;
};

// One row a kind, in kind order; kCursorNoList, past the last, leaves the
// cursor as it is.
constexpr KindCursor kKinds[] = {
    {kCursorPlain, Qt::ArrowCursor},
    {kCursorActive, Qt::PointingHandCursor},
    {kCursorZoomIn, Qt::BitmapCursor, zoom_in},
    {kCursorZoomOut, Qt::BitmapCursor, zoom_out},
    {kCursorZoomXIn, Qt::BitmapCursor, zoom_x_in},
    {kCursorZoomXOut, Qt::BitmapCursor, zoom_x_out},
    {kCursorMove, Qt::SizeAllCursor},
    {kCursorMoveX, Qt::SizeHorCursor},
    {kCursorMoveY, Qt::SizeVerCursor},
    {kCursorSelect, Qt::ArrowCursor},
    {kCursorTopEdge, Qt::SizeVerCursor},
    {kCursorBottomEdge, Qt::SizeVerCursor},
    {kCursorLeftEdge, Qt::SizeHorCursor},
    {kCursorRightEdge, Qt::SizeHorCursor},
    {kCursorTopLeft, Qt::SizeFDiagCursor},
    {kCursorTopRight, Qt::SizeBDiagCursor},
    {kCursorBottomLeft, Qt::SizeBDiagCursor},
    {kCursorBottomRight, Qt::SizeFDiagCursor},
    {kCursorOrbit, Qt::BitmapCursor, orbit},
    {kCursorOrbitShift, Qt::BitmapCursor, orbit},
    {kCursorRoll, Qt::BitmapCursor, roll},
    {kCursorPanTilt, Qt::BitmapCursor, pan_tilt},
    {kCursorDollyLateral, Qt::BitmapCursor, dolly_side},
    {kCursorDollyForward, Qt::BitmapCursor, dolly_forward},
};

constexpr bool in_kind_order() {
    for (size_t k = 0; k < std::size(kKinds); ++k)
        if (kKinds[k].kind != int(k)) return false;
    return std::size(kKinds) == kCursorNoList;
}
static_assert(in_kind_order());

} // namespace

bool cursor_for_kind(int kind, QCursor* cursor) {
    if (kind < 0 || kind >= int(std::size(kKinds))) return false;
    const KindCursor& k = kKinds[kind];
    *cursor = k.shape == Qt::BitmapCursor ? picture_cursor(k.picture) : QCursor(k.shape);
    return true;
}
