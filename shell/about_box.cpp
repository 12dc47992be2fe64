// The About box and the application's text windows.
#include "shell/about_box.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <utility>

#include "graphics/qt/qt_drawing.h"

namespace {

// Pictures this high or higher stand behind the text.
constexpr int kTallPicture = 200;
// Text lines of a tall picture end here.
constexpr int kRightEdge = 505;
// The notice line's top is fixed, 20 pixels above the bottom of the 355-pixel painted part,
// however many about lines there are.
constexpr int kNoticeTop = 335;
// Around the OK button.
constexpr int kMargin = 12;

// Measuring and drawing both use this font, so the widths that place each line match what is
// painted.
QFont about_font() {
    QFont font(font_family_for("Arial"));
    font.setPointSizeF(8.5);
    return font;
}

} // namespace

VKAboutBox::VKAboutBox(const QString& about_text, const QString& notice, const QImage& picture,
                       QWidget* parent)
    : QDialog(parent), lines_(about_lines(about_text)), notice_(notice), picture_(picture) {
    setWindowTitle(QStringLiteral("About This Application"));
    // The painted part plus the button row gives a 520 by 399 window.
    setFixedSize(kWidth, kHeight + kButtonRow);
    setFocusPolicy(Qt::StrongFocus);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The buttons sit in the button row, inset by the margin: x 12, y 355, 496 wide and 32 high.
    buttons->setGeometry(kMargin, kHeight, kWidth - 2 * kMargin, kButtonRow - kMargin);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // The box is centred on its screen's available area, and is left where it is when it has no
    // screen.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

QStringList VKAboutBox::about_lines(const QString& text) {
    static const QRegularExpression line_ends(QStringLiteral("[\r\n]+"));
    // The line ends are matched as whole runs, and empty parts are skipped, so "a\r\n\r\nb" gives
    // "a" and "b", and leading or trailing breaks add nothing.
    return text.split(line_ends, Qt::SkipEmptyParts);
}

void VKAboutBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(0, 0, kWidth, kHeight + kButtonRow, Qt::white);
    const int h = picture_.height();
    const bool tall = h >= kTallPicture;
    // A tall picture is centred vertically: one 300 high starts at y 27. A shorter one starts at y
    // 10. Both are centred horizontally.
    painter.drawImage(QPoint((kWidth - picture_.width()) / 2, tall ? (kHeight - h) / 2 : 10),
                      picture_);

    const QFont font = about_font();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    // Each line's top at y: the height of its text further down for the
    // next.
    const auto draw_line = [&](const QString& line, int y) {
        const int width = metrics.horizontalAdvance(line);
        const int x = tall ? kRightEdge - width : (kWidth - width) / 2;
        painter.drawText(x, y + metrics.ascent(), line);
    };
    // Text starts 40 below a short picture's height, so the 96-high runtime picture puts the first
    // line at y 136.
    int y = tall ? 150 : h + 40;
    for (const QString& line : lines_) {
        draw_line(line, y);
        y += metrics.height();
    }
    if (!notice_.isEmpty()) draw_line(notice_, kNoticeTop);
}

void VKAboutBox::keyPressEvent(QKeyEvent* event) {
    // Every key that yields text closes the box as OK. Escape and keys without text go on to
    // QDialog's handling.
    if (event->key() != Qt::Key_Escape && !event->text().isEmpty()) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QImage about_picture() {
    // A small plot: a damped wave over its axes.
    QImage picture(160, 96, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.0));
    painter.drawLine(QPointF(8, 48), QPointF(152, 48));
    painter.drawLine(QPointF(8, 8), QPointF(8, 88));
    QPainterPath wave;
    // The 145 points span x 8 to 152, the horizontal axis. Over them the wave makes three periods,
    // and its envelope of 36 pixels decays to about 3.
    for (int i = 0; i <= 144; ++i) {
        const double t = i / 144.0;
        const QPointF p(8 + i, 48 - 36 * std::exp(-2.5 * t) * std::cos(6 * M_PI * t));
        if (i == 0)
            wave.moveTo(p);
        else
            wave.lineTo(p);
    }
    painter.setPen(QPen(QColor(0x00, 0x60, 0xc0), 2.0));
    painter.drawPath(wave);
    return picture;
}

QString about_notice() {
    return QStringLiteral("Velkorn Runtime " OZM_VERSION);
}

void show_about_box(QWidget* parent, const QString& about_text) {
    VKAboutBox box(about_text, about_notice(), about_picture(), parent);
    box.exec();
}
