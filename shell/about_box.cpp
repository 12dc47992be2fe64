// The About box and the application's text windows.
#include "shell/about_box.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <utility>

#include "graphics/qt/qt_drawing.h"
#include "shell/runtime_port.h"

namespace {

// Pictures this high or higher stand behind the text.
constexpr int kTallPicture = 200;
// Text lines of a tall picture end here.
constexpr int kRightEdge = 505;
constexpr int kNoticeTop = 335;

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
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

QStringList VKAboutBox::about_lines(const QString& text) {
    static const QRegularExpression line_ends(QStringLiteral("[\r\n]+"));
    return text.split(line_ends, Qt::SkipEmptyParts);
}

void VKAboutBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(0, 0, kWidth, kHeight, Qt::white);
    const int h = picture_.height();
    const bool tall = h >= kTallPicture;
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
    int y = tall ? 150 : h + 40;
    for (const QString& line : lines_) {
        draw_line(line, y);
        y += metrics.height();
    }
    if (!notice_.isEmpty()) draw_line(notice_, kNoticeTop);
}

void VKAboutBox::keyPressEvent(QKeyEvent* event) {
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

AppTextWindows::AppTextWindows(RuntimePort& port, Kit kit) : port_(port), kit_(std::move(kit)) {}

QString AppTextWindows::about_caption(const QString& title) {
    return title.isEmpty() ? QStringLiteral("About VK File") : QStringLiteral("About ") + title;
}

QString AppTextWindows::help_caption(const QString& title) {
    return title.isEmpty() ? QStringLiteral("VK File Help") : title + QStringLiteral(" Help");
}

bool AppTextWindows::enabled(TextWindow* w) {
    if (!port_.has_block()) return w->enabled = false;
    // The text is read on the engine's stack, which a handler waiting in a
    // dialog may be using.
    if (port_.busy()) return w->enabled;
    std::string text;
    return w->enabled = port_.instance_text(w->letter, &text) == 0;
}

bool AppTextWindows::about_enabled() {
    return enabled(&about_);
}

bool AppTextWindows::help_enabled() {
    return enabled(&help_);
}

void AppTextWindows::refresh(TextWindow* w, const QString& title) {
    if (w->window == nullptr) return;
    w->window->setWindowTitle(w->caption(title));
    if (port_.busy()) return;
    std::string text;
    if (port_.has_block() && port_.instance_text(w->letter, &text) == 0) {
        if (kit_.show_text) kit_.show_text(w->window, text);
        w->shown_text = true;
    } else {
        w->window->hide();
        w->shown_text = false;
    }
}

void AppTextWindows::show_window(TextWindow* w, const QString& title, QWidget* owner) {
    if (w->window != nullptr || !kit_.create) return;
    w->window = kit_.create(w->caption(QString()), owner);
    refresh(w, title);
}

void AppTextWindows::show_about_window(const QString& title, QWidget* owner) {
    show_window(&about_, title, owner);
}

void AppTextWindows::show_help_window(const QString& title, QWidget* owner) {
    show_window(&help_, title, owner);
}

void AppTextWindows::command(TextWindow* w, const QString& title, QWidget* owner) {
    show_window(w, title, owner);
    if (w->window == nullptr || !w->shown_text) return;
    w->window->showNormal();
    w->window->raise();
    w->window->activateWindow();
}

void AppTextWindows::about_command(const QString& title, QWidget* owner) {
    command(&about_, title, owner);
}

void AppTextWindows::help_command(const QString& title, QWidget* owner) {
    command(&help_, title, owner);
}

void AppTextWindows::update_texts(const QString& title) {
    refresh(&about_, title);
    refresh(&help_, title);
}
