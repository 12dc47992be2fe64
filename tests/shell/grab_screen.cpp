// ozm-grab: windows of the X display as one PNG, for the window's
// screenshots taken under Xvfb (tests/shell/xvfb_run.sh). The picture spans
// the rectangles given; what lies outside all of them (the bare display,
// without a desktop) is painted a plain light grey.
//   ozm-grab OUT.png X Y WIDTH HEIGHT [X Y WIDTH HEIGHT]...
#include <QGuiApplication>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 6 || (argc - 2) % 4 != 0) {
        std::fprintf(stderr, "usage: ozm-grab OUT.png X Y WIDTH HEIGHT [X Y WIDTH HEIGHT]...\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 1;
    QRegion windows;
    for (int k = 2; k + 3 < argc; k += 4)
        windows += QRect(std::atoi(argv[k]), std::atoi(argv[k + 1]), std::atoi(argv[k + 2]),
                         std::atoi(argv[k + 3]));
    const QRect all = windows.boundingRect();
    QPixmap picture = screen->grabWindow(0, all.x(), all.y(), all.width(), all.height());
    if (picture.isNull()) return 1;
    {
        QPainter painter(&picture);
        const QRegion outside = QRegion(all).subtracted(windows).translated(-all.topLeft());
        for (const QRect& r : outside)
            painter.fillRect(r, QColor(0xe8, 0xe8, 0xe8));
    }
    return picture.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
