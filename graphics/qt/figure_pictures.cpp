// Pictures of figures: PNG through QImage, SVG through QSvgGenerator, PDF
// through QPdfWriter.
#include "graphics/qt/figure_pictures.h"

#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "graphics/qt/qt_drawing.h"

namespace {

// The window's colour, under the figure's own background.
constexpr QRgb kWindowColour = 0xffffffff;

// What paint_on answers when the device cannot be painted at all.
constexpr int kNotPainted = -1;

// What paint_on answers when a vector picture grew past its budget.
constexpr int kOverBudget = -2;

// Paints the figure; a vector picture (`vector`) within kVectorUnits.
int paint_on(QPaintDevice* device, double width, double height, double scale, FigurePaintFn paint,
             void* data, bool vector = false) {
    QPainter painter(device);
    if (!painter.isActive()) return kNotPainted;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (scale != 1.0) painter.scale(scale, scale);
    painter.fillRect(QRectF(0, 0, width, height), QColor::fromRgba(kWindowColour));
    DrawingContext context;
    init_drawing_context(&context, &painter, QRectF(0, 0, width, height));
    context.pixel = 1.0 / scale;
    if (vector) context.units_left = kVectorUnits;
    const int st = paint(&qt_drawing_ops(), &context, data);
    while (context.clip_depth > 0) {
        --context.clip_depth;
        painter.restore();
    }
    return context.over_budget ? kOverBudget : st;
}

} // namespace

int paint_figure(QImage* image, double scale, FigurePaintFn paint, void* data) {
    if (image->isNull() || image->width() <= 0 || image->height() <= 0) return 0;
    return paint_on(image, image->width() / scale, image->height() / scale, scale, paint, data);
}

PictureKind picture_kind(const QString& path) {
    const QString p = path.toLower();
    if (p.endsWith(".png")) return PictureKind::png;
    if (p.endsWith(".svg")) return PictureKind::svg;
    if (p.endsWith(".pdf")) return PictureKind::pdf;
    return PictureKind::unknown;
}

void picture_size(PictureKind kind, double width, double height, double scale, double* w,
                  double* h) {
    const double k = kind == PictureKind::png ? scale : 1.0;
    *w = std::round(width * k);
    *h = std::round(height * k);
}

namespace {

// The most a write of the file takes at once: a vector picture comes in
// one write of megabytes, which is made in pieces, the stop asked before
// each.
constexpr qint64 kWritePiece = qint64(1) << 20;

// The file being written, which fails its writes once the stop test says
// so: the encoder then gives up at its next write.
class StoppableFile : public QSaveFile {
public:
    StoppableFile(const QString& path, PictureStop stop) : QSaveFile(path), stop_(stop) {}
    bool stopped() {
        if (!stopped_ && stop_.test != nullptr && stop_.test(stop_.context)) stopped_ = true;
        return stopped_;
    }

protected:
    qint64 writeData(const char* data, qint64 length) override {
        qint64 done = 0;
        while (done < length) {
            if (stopped()) return -1;
            const qint64 n =
                QSaveFile::writeData(data + done, std::min(length - done, kWritePiece));
            if (n <= 0) return done > 0 ? done : n;
            done += n;
        }
        return done;
    }

private:
    PictureStop stop_;
    bool stopped_ = false;
};

// The file made whole, unless stopped or failed.
PictureStatus finish(StoppableFile* file, bool written) {
    if (file->stopped()) {
        file->cancelWriting();
        return PictureStatus::halted;
    }
    if (!written) file->cancelWriting();
    return written && file->commit() ? PictureStatus::written : PictureStatus::cannot_write;
}

} // namespace

PictureStatus write_figure_picture(const QString& path, double width, double height, double scale,
                                   FigurePaintFn paint, void* data, QImage* image,
                                   PictureStop stop) {
    const PictureKind kind = picture_kind(path);
    if (kind == PictureKind::unknown) return PictureStatus::unknown_kind;
    double w = 0, h = 0;
    picture_size(kind, width, height, scale, &w, &h);
    if (!(w >= 1 && h >= 1)) return PictureStatus::too_small;
    const bool png = kind == PictureKind::png;
    if (png ? w > kPictureSide || h > kPictureSide || w * h > kPicturePixels
            : w > kVectorSide || h > kVectorSide)
        return PictureStatus::too_large;
    StoppableFile file(path, stop);
    switch (kind) {
    case PictureKind::png: {
        // Opaque (the window colour lies under everything): the encoder
        // writes its rows as they are, with no row of its own that a stop
        // in its middle would leave behind.
        QImage picture(int(w), int(h), QImage::Format_RGB32);
        if (picture.isNull()) return PictureStatus::no_memory;
        paint_figure(&picture, scale, paint, data);
        if (file.stopped()) return PictureStatus::halted;
        if (!file.open(QIODevice::WriteOnly)) return PictureStatus::cannot_write;
        // A stopped encoding ends with libpng's own "Write Error" on
        // standard error, which cannot be had without it.
        const PictureStatus st = finish(&file, picture.save(&file, "PNG"));
        if (st == PictureStatus::written && image) *image = picture;
        return st;
    }
    case PictureKind::svg: {
        if (!file.open(QIODevice::WriteOnly)) return PictureStatus::cannot_write;
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(QSize(int(w), int(h)));
        svg.setViewBox(QRectF(0, 0, width, height));
        const int st = paint_on(&svg, width, height, 1.0, paint, data, true);
        if (st == kOverBudget) {
            file.cancelWriting();
            return PictureStatus::too_detailed;
        }
        return finish(&file, st != kNotPainted);
    }
    case PictureKind::pdf: {
        if (!file.open(QIODevice::WriteOnly)) return PictureStatus::cannot_write;
        int st = kNotPainted;
        {
            QPdfWriter pdf(&file);
            pdf.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setResolution(72);
            st = paint_on(&pdf, width, height, 1.0, paint, data, true);
        }
        if (st == kOverBudget) {
            file.cancelWriting();
            return PictureStatus::too_detailed;
        }
        return finish(&file, st != kNotPainted);
    }
    case PictureKind::unknown:
        break;
    }
    return PictureStatus::unknown_kind;
}
