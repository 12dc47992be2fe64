// The window's pictures. Each is a function that strokes it in a square of
// design units; one icon engine scales it to the pixels asked for, so the
// toolbar stays sharp at any scale factor.
#include "shell/icons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>

namespace {

using DrawFn = void (*)(QPainter&);

// The strokes of every picture in the toolbar's design square of 16 units.
constexpr double kToolbarUnits = 16;
// The application's icon, drawn for sizes up to 256 pixels.
constexpr double kApplicationUnits = 64;

const QColor kInk(0x3a, 0x3a, 0x3a);
const QColor kBlue(0x1f, 0x6f, 0xd1);
const QColor kPaleBlue(0xd6, 0xe8, 0xfb);
const QColor kRed(0xd0, 0x3a, 0x2f);

class DrawnIcon : public QIconEngine {
public:
    DrawnIcon(DrawFn draw, double units) : draw_(draw), units_(units) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal scale =
            painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
        painter->drawImage(rect, picture(rect.size() * scale, mode));
    }
    // QIcon asks for size x scale itself on a HiDPI screen.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return QPixmap::fromImage(picture(size, mode));
    }
    QIconEngine* clone() const override { return new DrawnIcon(draw_, units_); }
    QString key() const override { return QStringLiteral("ozm-drawn"); }

private:
    QImage picture(QSize size, QIcon::Mode mode) const {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return image;
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, true);
            const double side = std::min(size.width(), size.height());
            painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
            painter.scale(side / units_, side / units_);
            draw_(painter);
        }
        if (mode == QIcon::Disabled) make_pale(&image);
        return image;
    }

    // Grey, lighter and more transparent, as disabled toolbar pictures are;
    // light and dark parts stay apart.
    static void make_pale(QImage* image) {
        *image = image->convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image->height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
            for (int x = 0; x < image->width(); ++x) {
                const int grey = 110 + qGray(line[x]) * 55 / 100;
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 3 / 5);
            }
        }
    }

    DrawFn draw_;
    double units_;
};

QPen ink_pen(const QColor& colour, double width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A filled arrow head whose tip lies at `tip`, pointing away from `from`.
void arrow_head(QPainter& p, QPointF tip, QPointF from, double size, const QColor& colour) {
    const QPointF d = tip - from;
    const double length = std::hypot(d.x(), d.y());
    if (length <= 0) return;
    const QPointF unit = d / length;
    const QPointF normal(-unit.y(), unit.x());
    const QPointF base = tip - unit * size;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF{tip, base + normal * size * 0.62, base - normal * size * 0.62});
}

// A bent arrow: from the lower right up and over to the left.
void draw_undo(QPainter& p) {
    QPainterPath bend;
    bend.moveTo(13, 13);
    bend.cubicTo(13.5, 6.5, 9, 4.2, 5.2, 6.6);
    p.setPen(ink_pen(kBlue, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bend);
    arrow_head(p, QPointF(2.2, 9.2), QPointF(6.2, 5.8), 5.2, kBlue);
}

void draw_redo(QPainter& p) {
    p.translate(kToolbarUnits, 0);
    p.scale(-1, 1);
    draw_undo(p);
}

// The mouse pointer: manipulates what it points at.
void draw_manipulate(QPainter& p) {
    const QPolygonF pointer{{4, 1.5},     {4, 13.5},  {7, 10.6}, {9.2, 15},
                            {11.2, 14.1}, {9.1, 9.8}, {13, 9.8}};
    p.setPen(ink_pen(kInk, 1.1));
    p.setBrush(Qt::white);
    p.drawPolygon(pointer);
}

// A magnifying glass; the caller marks its lens.
void draw_lens(QPainter& p) {
    p.setPen(ink_pen(kInk, 2.4));
    p.drawLine(QPointF(10.2, 10.2), QPointF(14.2, 14.2));
    p.setPen(ink_pen(kInk, 1.3));
    p.setBrush(kPaleBlue);
    p.drawEllipse(QPointF(6.5, 6.5), 5, 5);
}

void draw_zoom(QPainter& p) {
    draw_lens(p);
    p.setPen(ink_pen(kBlue, 1.6));
    p.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
    p.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
}

// The lens over a double arrow along x.
void draw_zoom_x(QPainter& p) {
    draw_lens(p);
    p.setPen(ink_pen(kBlue, 1.4));
    p.drawLine(QPointF(4.6, 6.5), QPointF(8.4, 6.5));
    arrow_head(p, QPointF(2.6, 6.5), QPointF(5, 6.5), 2.6, kBlue);
    arrow_head(p, QPointF(10.4, 6.5), QPointF(8, 6.5), 2.6, kBlue);
}

// Four arrows: the figure moves whichever way the mouse goes.
void draw_drag(QPainter& p) {
    p.setPen(ink_pen(kInk, 1.5));
    p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
    p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
    const QPointF centre(8, 8);
    for (const QPointF tip : {QPointF(8, 0.8), QPointF(8, 15.2), QPointF(0.8, 8), QPointF(15.2, 8)})
        arrow_head(p, tip, centre, 4, kInk);
}

// A dashed frame with handles around a small plot: a subplot selected.
void draw_select(QPainter& p) {
    p.setPen(ink_pen(kRed, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{4, 11.5}, {6.5, 7}, {9, 9}, {12, 4.5}});
    QPen dashes(kBlue, 1.0, Qt::CustomDashLine, Qt::FlatCap);
    dashes.setDashPattern({2, 1.5});
    p.setPen(dashes);
    p.drawRect(QRectF(2, 2, 12, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    for (const QPointF corner : {QPointF(2, 2), QPointF(14, 2), QPointF(2, 14), QPointF(14, 14)})
        p.drawRect(QRectF(corner - QPointF(1.4, 1.4), QSizeF(2.8, 2.8)));
}

// A page with axes, a damped wave and its readings.
void draw_application(QPainter& p) {
    p.setPen(ink_pen(QColor(0x8a, 0x8a, 0x8a), 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 8, 8);
    p.setPen(ink_pen(kInk, 2.2));
    p.drawLine(QPointF(11, 12), QPointF(11, 52));
    p.drawLine(QPointF(11, 52), QPointF(54, 52));
    QPainterPath wave;
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        const QPointF at(12 + 41 * t, 32 - 17 * std::exp(-2.2 * t) * std::cos(3 * M_PI * t));
        if (i == 0)
            wave.moveTo(at);
        else
            wave.lineTo(at);
    }
    p.setPen(ink_pen(kBlue, 3.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    for (const QPointF at : {QPointF(20, 44), QPointF(32, 24), QPointF(44, 36)})
        p.drawEllipse(at, 3.4, 3.4);
}

struct IconRow {
    int id;
    DrawFn draw;
};
const IconRow kToolbarIcons[] = {
    {57643, draw_undo},   {57644, draw_redo}, {10020, draw_manipulate}, {10021, draw_zoom},
    {10022, draw_zoom_x}, {10023, draw_drag}, {10024, draw_select},
};

} // namespace

QIcon command_icon(int id) {
    for (const IconRow& row : kToolbarIcons)
        if (row.id == id) return QIcon(new DrawnIcon(row.draw, kToolbarUnits));
    return QIcon();
}

QIcon application_icon() {
    return QIcon(new DrawnIcon(draw_application, kApplicationUnits));
}
