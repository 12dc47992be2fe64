// Pictures of figures: PNG through QImage, SVG through QSvgGenerator, PDF
// through QPdfWriter.
#include "graphics/qt/figure_pictures.h"

#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cmath>

#include "graphics/qt/qt_drawing.h"

namespace {

// The window's colour, under the figure's own background.
constexpr QRgb kWindowColour = 0xffffffff;

int paint_on(QPaintDevice* device, double width, double height, double scale, FigurePaintFn paint,
             void* data) {
    QPainter painter(device);
    if (!painter.isActive()) return 1;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (scale != 1.0) painter.scale(scale, scale);
    painter.fillRect(QRectF(0, 0, width, height), QColor::fromRgba(kWindowColour));
    DrawingContext context;
    init_drawing_context(&context, &painter, QRectF(0, 0, width, height));
    context.pixel = 1.0 / scale;
    const int st = paint(&qt_drawing_ops(), &context, data);
    while (context.clip_depth > 0) {
        --context.clip_depth;
        painter.restore();
    }
    return st;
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

int write_figure_picture(const QString& path, double width, double height, double scale,
                         FigurePaintFn paint, void* data, QImage* image) {
    if (!(width >= 1 && height >= 1 && scale > 0 && width * scale <= 32767 &&
          height * scale <= 32767))
        return 1;
    switch (picture_kind(path)) {
    case PictureKind::png: {
        QImage picture(int(std::lround(width * scale)), int(std::lround(height * scale)),
                       QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull()) return 1;
        paint_figure(&picture, scale, paint, data);
        if (!picture.save(path, "PNG")) return 1;
        if (image) *image = picture;
        return 0;
    }
    case PictureKind::svg: {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(QSize(int(std::lround(width)), int(std::lround(height))));
        svg.setViewBox(QRectF(0, 0, width, height));
        paint_on(&svg, width, height, 1.0, paint, data);
        return QFile::exists(path) ? 0 : 1;
    }
    case PictureKind::pdf: {
        QPdfWriter pdf(path);
        pdf.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(72);
        paint_on(&pdf, width, height, 1.0, paint, data);
        return QFile::exists(path) ? 0 : 1;
    }
    case PictureKind::unknown:
        break;
    }
    return 1;
}
