// Compares two pictures pixel by pixel (decoded, so that two encodings of
// the same pixels are equal) for scripts/compare-pictures.sh.
//   ozm-picture-diff A.png B.png [MARK.png]
// Status 0: the same size and pixels; 1: they differ, told on standard
// output as "N pixels differ in X0,Y0-X1,Y1" or "size WxH against WxH", and
// MARK.png (when given) shows B faded with the differing pixels marked by
// magenta squares;
// 2: a picture cannot be read or the mark cannot be written.
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>

#include "graphics/qt/offscreen.h"

namespace {

// Half the side of the square that marks a differing pixel.
constexpr int kMarkRadius = 2;

// Fades a pixel of B towards white so that the marks stand out.
QRgb faded(QRgb c) {
    return qRgb(255 - (255 - qRed(c)) / 4, 255 - (255 - qGreen(c)) / 4, 255 - (255 - qBlue(c)) / 4);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: ozm-picture-diff A.png B.png [MARK.png]\n");
        return 2;
    }
    prepare_offscreen_qt();
    int qt_argc = 1;
    QGuiApplication app(qt_argc, argv);

    QImage pictures[2];
    for (int k = 0; k < 2; ++k) {
        QImage read(QString::fromLocal8Bit(argv[1 + k]));
        if (read.isNull()) {
            std::fprintf(stderr, "ozm-picture-diff: cannot read %s\n", argv[1 + k]);
            return 2;
        }
        // One format for both, so that the pixels compare as values.
        pictures[k] = read.convertToFormat(QImage::Format_ARGB32);
    }
    const QImage& a = pictures[0];
    const QImage& b = pictures[1];
    if (a.size() != b.size()) {
        std::printf("size %dx%d against %dx%d\n", a.width(), a.height(), b.width(), b.height());
        if (argc == 4 && !b.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
            std::fprintf(stderr, "ozm-picture-diff: cannot write %s\n", argv[3]);
            return 2;
        }
        return 1;
    }
    long long count = 0;
    int x0 = a.width(), y0 = a.height(), x1 = -1, y1 = -1;
    // The faded picture first, then a square around each differing pixel,
    // so that one pixel still shows on a sheet that scales pictures down.
    QImage mark(a.size(), QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        QRgb* pm = reinterpret_cast<QRgb*>(mark.scanLine(y));
        for (int x = 0; x < a.width(); ++x)
            pm[x] = faded(pb[x]);
    }
    const QRgb magenta = qRgb(255, 0, 255);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (pa[x] == pb[x]) continue;
            ++count;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            for (int my = std::max(0, y - kMarkRadius);
                 my <= std::min(a.height() - 1, y + kMarkRadius); ++my) {
                QRgb* pm = reinterpret_cast<QRgb*>(mark.scanLine(my));
                for (int mx = std::max(0, x - kMarkRadius);
                     mx <= std::min(a.width() - 1, x + kMarkRadius); ++mx)
                    pm[mx] = magenta;
            }
        }
    }
    if (count == 0) return 0;
    std::printf("%lld pixels differ in %d,%d-%d,%d\n", count, x0, y0, x1, y1);
    if (argc == 4 && !mark.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "ozm-picture-diff: cannot write %s\n", argv[3]);
        return 2;
    }
    return 1;
}
