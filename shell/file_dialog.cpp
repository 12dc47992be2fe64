/*
 * Connects the engine's file dialog hook to Qt's dialogs. install_file_dialogs registers
 * run_file_dialog, which shows either a save dialog seeded with the given text or an open dialog
 * whose filter qt_file_filter converts. It then copies the chosen UTF-8 path into the caller's
 * buffer.
 */
#include "shell/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <cstring>

#include "engine/engine.h"

namespace {

int run_file_dialog(int save, const char* title, const char* text, char* path, int size,
                    uintptr_t) {
    QWidget* parent = QApplication::activeWindow();
    const QString caption = QString::fromUtf8(title);
    const QString chosen =
        save != 0 ? QFileDialog::getSaveFileName(parent, caption, QString::fromUtf8(text))
                  : QFileDialog::getOpenFileName(parent, caption, QString(),
                                                 qt_file_filter(QString::fromUtf8(text)));
    // A cancelled dialog gives an empty name and the answer 0, and the buffer is left untouched.
    if (chosen.isEmpty()) return 0;
    const QByteArray bytes = chosen.toUtf8();
    // A path that does not fit is not cut into another file's name.
    if (bytes.size() >= size) return 0;
    std::memcpy(path, bytes.constData(), size_t(bytes.size()));
    path[bytes.size()] = 0;
    return 1;
}

} // namespace

QString qt_file_filter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts come in description and pattern pairs, and an odd last part is dropped. A pair of
    // empties, which the trailing "||" splits into, ends the list.
    for (qsizetype k = 0; k + 1 < parts.size(); k += 2) {
        if (parts[k].isEmpty() && parts[k + 1].isEmpty()) break;
        QString patterns = parts[k + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[k] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

void install_file_dialogs() {
    set_file_dialog(run_file_dialog, 0);
}
