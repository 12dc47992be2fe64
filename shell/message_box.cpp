// Message boxes whose titles show whole.
#include "shell/message_box.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// A window manager's icon and three buttons beside a title.
constexpr int kTitleBarRoom = 160;

} // namespace

int width_for_title(const QString& title, const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarRoom;
}

QString caption_of(const QWidget* window) {
    QString caption = window != nullptr ? window->windowTitle() : QString();
    return caption.remove(QStringLiteral("[*]"));
}

void show_message_box(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, owner);
    // A short message would make a box too narrow for its title: a row as
    // wide as the title holds it open (the box sizes itself, so a minimum
    // width would not hold).
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width_for_title(title, box.font()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}
