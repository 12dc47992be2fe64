// The contact sheet of the gallery and of the pictures that differ between
// two builds: pictures in rows under their file names, scaled down to one
// cell size, composed with Qt into one PNG.
//   ozm-contact-sheet OUT.png COLUMNS PICTURE.png...
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

#include "graphics/qt/offscreen.h"

namespace {

constexpr int kCellWidth = 320;
constexpr int kCellHeight = 240;
constexpr int kCaption = 18;
constexpr int kGap = 6;

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: ozm-contact-sheet OUT.png COLUMNS PICTURE.png...\n");
        return 2;
    }
    const int columns = std::atoi(argv[2]);
    if (columns < 1) {
        std::fprintf(stderr, "ozm-contact-sheet: COLUMNS must be a positive number\n");
        return 2;
    }
    prepare_offscreen_qt();
    int qt_argc = 1;
    QGuiApplication app(qt_argc, argv);

    const int count = argc - 3;
    const int rows = (count + columns - 1) / columns;
    const int pitch_x = kCellWidth + kGap, pitch_y = kCellHeight + kCaption + kGap;
    QImage sheet(kGap + columns * pitch_x, kGap + rows * pitch_y, QImage::Format_RGB32);
    sheet.fill(QColor(0x60, 0x60, 0x60));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.setPen(Qt::white);
    int failed = 0;
    for (int k = 0; k < count; ++k) {
        const QString path = QString::fromLocal8Bit(argv[3 + k]);
        const int x = kGap + (k % columns) * pitch_x, y = kGap + (k / columns) * pitch_y;
        // A long name keeps its start and its end (the end tells a pair apart).
        painter.drawText(
            QRect(x, y, kCellWidth, kCaption), Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(QFileInfo(path).completeBaseName(), Qt::ElideMiddle, kCellWidth));
        QImage picture(path);
        if (picture.isNull()) {
            std::fprintf(stderr, "ozm-contact-sheet: cannot read %s\n", argv[3 + k]);
            ++failed;
            continue;
        }
        painter.drawImage(
            QPoint(x, y + kCaption),
            picture.scaled(kCellWidth, kCellHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    painter.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "ozm-contact-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
