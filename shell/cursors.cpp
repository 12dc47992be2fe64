// The view's cursors: the runtime names a situation by a kind (0 to 24);
// moves and edges take Qt's shapes, zooms and the camera moves small
// pictures of our own, drawn once.
#include <QPainter>
#include <QPixmap>
#include <array>

#include "shell/view.h"

namespace {

enum class Picture {
    zoom_in,
    zoom_out,
    zoom_x_in,
    zoom_x_out,
    pan_tilt,
    roll,
    orbit,
    dolly_side,
    dolly_forward
};

constexpr int kSize = 32;

void arrow_head(QPainter& p, QPointF tip, QPointF from) {
    const QPointF d = (tip - from) / std::max(1.0, std::hypot((tip - from).x(), (tip - from).y()));
    const QPointF n(-d.y(), d.x());
    p.drawPolygon(QPolygonF({tip, tip - 5 * d + 3 * n, tip - 5 * d - 3 * n}));
}

void double_arrow(QPainter& p, QPointF a, QPointF b) {
    p.drawLine(a, b);
    arrow_head(p, a, b);
    arrow_head(p, b, a);
}

QPixmap draw(Picture picture) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Black on a white outline stays visible on every figure.
    for (const auto& [colour, width] : {std::pair{Qt::white, 4.0}, std::pair{Qt::black, 1.5}}) {
        p.setPen(QPen(colour, width));
        p.setBrush(colour);
        switch (picture) {
        case Picture::zoom_in:
        case Picture::zoom_out:
        case Picture::zoom_x_in:
        case Picture::zoom_x_out:
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(12, 12), 8, 8);
            p.drawLine(QPointF(18, 18), QPointF(28, 28));
            p.drawLine(QPointF(8, 12), QPointF(16, 12));
            if (picture == Picture::zoom_in || picture == Picture::zoom_x_in)
                p.drawLine(QPointF(12, 8), QPointF(12, 16));
            p.setBrush(colour);
            if (picture == Picture::zoom_x_in || picture == Picture::zoom_x_out)
                double_arrow(p, QPointF(2, 27), QPointF(16, 27));
            break;
        case Picture::pan_tilt:
            double_arrow(p, QPointF(4, 16), QPointF(28, 16));
            double_arrow(p, QPointF(16, 4), QPointF(16, 28));
            break;
        case Picture::roll:
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(5, 5, 22, 22), 30 * 16, 300 * 16);
            p.setBrush(colour);
            arrow_head(p, QPointF(26, 11), QPointF(24, 6));
            break;
        case Picture::orbit:
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(3, 10, 26, 12));
            p.setBrush(colour);
            p.drawEllipse(QPointF(16, 16), 3, 3);
            arrow_head(p, QPointF(8, 21), QPointF(14, 22));
            break;
        case Picture::dolly_side:
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(11, 6, 10, 8));
            p.setBrush(colour);
            double_arrow(p, QPointF(3, 22), QPointF(29, 22));
            break;
        case Picture::dolly_forward:
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(10, 4, 12, 9));
            p.setBrush(colour);
            double_arrow(p, QPointF(16, 15), QPointF(16, 29));
            break;
        }
    }
    return pixmap;
}

QCursor picture_cursor(Picture picture) {
    static std::array<QCursor, 9> cursors;
    static std::array<bool, 9> made{};
    const auto k = size_t(picture);
    if (!made[k]) {
        cursors[k] = QCursor(draw(picture), kSize / 2, kSize / 2);
        made[k] = true;
    }
    return cursors[k];
}

} // namespace

bool cursor_for_kind(int kind, QCursor* cursor) {
    switch (kind) {
    case 0:
    case 9:
        *cursor = QCursor(Qt::ArrowCursor);
        return true;
    case 1:
        *cursor = QCursor(Qt::PointingHandCursor);
        return true;
    case 2:
        *cursor = picture_cursor(Picture::zoom_in);
        return true;
    case 3:
        *cursor = picture_cursor(Picture::zoom_out);
        return true;
    case 4:
        *cursor = picture_cursor(Picture::zoom_x_in);
        return true;
    case 5:
        *cursor = picture_cursor(Picture::zoom_x_out);
        return true;
    case 6:
        *cursor = QCursor(Qt::SizeAllCursor);
        return true;
    case 7:
    case 12:
    case 13:
        *cursor = QCursor(Qt::SizeHorCursor);
        return true;
    case 8:
    case 10:
    case 11:
        *cursor = QCursor(Qt::SizeVerCursor);
        return true;
    // The corners: top-left and bottom-right, then top-right and bottom-left.
    case 14:
    case 17:
        *cursor = QCursor(Qt::SizeFDiagCursor);
        return true;
    case 15:
    case 16:
        *cursor = QCursor(Qt::SizeBDiagCursor);
        return true;
    case 18:
    case 19:
        *cursor = picture_cursor(Picture::orbit);
        return true;
    case 20:
        *cursor = picture_cursor(Picture::roll);
        return true;
    case 21:
        *cursor = picture_cursor(Picture::pan_tilt);
        return true;
    case 22:
        *cursor = picture_cursor(Picture::dolly_side);
        return true;
    case 23:
        *cursor = picture_cursor(Picture::dolly_forward);
        return true;
    default:
        return false;
    }
}
