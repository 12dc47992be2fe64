// Copy as SVG and an image, printing and its preview.
#include "shell/copy_print.h"

#include <QBuffer>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <cmath>
#include <memory>

#include "graphics/qt/qt_drawing.h"
#include "shell/runtime_port.h"

namespace {

// The resolution of the screen's drawing units (Qt's logical pixels).
constexpr double kScreenDotsPerInch = 96.0;

// The figure's copied extent in whole units for the picture's frame: at
// least 1, and no more than a painter can take.
int frame_extent(double units) {
    if (!(units >= 1)) return 1;
    return units < 32767 ? int(units) : 32767;
}

int screen_dpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? int(std::lround(screen->logicalDotsPerInch())) : 96;
}

// Clips the table left open end with the painting.
void end_clips(DrawingContext* context) {
    while (context->clip_depth > 0) {
        --context->clip_depth;
        context->painter->restore();
    }
}

} // namespace

int copy_figure(RuntimePort& port, double view_width, double view_height, const QFont& font,
                FigureCopy* copy) {
    const bool block = port.has_block();
    double width = 100, height = 100;
    if (block) port.copy_size(&width, &height);
    const QSize frame(frame_extent(width), frame_extent(height));

    copy->svg.clear();
    QBuffer buffer(&copy->svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(frame);
    svg.setViewBox(QRect(QPoint(0, 0), frame));
    // At the screen's resolution the figure font has the size it has in
    // the window, and the picture the physical size of the window's.
    svg.setResolution(screen_dpi());
    svg.setTitle(QStringLiteral("Velkorn"));

    copy->image = QImage(frame, QImage::Format_ARGB32_Premultiplied);
    copy->image.fill(Qt::white);
    const QRectF area(0, 0, frame.width(), frame.height());
    int st = 0;
    bool detailed = false;
    {
        QPainter painter(&svg);
        DrawingContext context;
        init_drawing_context(&context, &painter, area);
        context.font = font;
        // Bounded, so that the SVG's writing out stays short.
        context.units_left = kVectorUnits;
        DrawingOps table = qt_drawing_ops();
        table.scale_x = table.scale_y = 1.0;
        // The extent of "0" is as high as the font's line.
        const int c = int(QFontMetricsF(font, &svg).size(0, QStringLiteral("0")).height());
        table.char_width = table.char_height = double(c / 2);
        if (block) {
            // A little smaller than the window, so that nothing laid out
            // at its edges is cut.
            st = port.resize_figure(0, 0.95 * view_width, 0, 0.95 * view_height);
            const int drawn = port.render_copy(&table, &context, width, height);
            if (st == 0) st = drawn;
            // Too detailed for an SVG: the copy is the image alone, painted
            // as the figure is laid out for the SVG.
            detailed = context.over_budget;
            if (detailed && drawn == 0) {
                QPainter on_image(&copy->image);
                DrawingContext image_context;
                init_drawing_context(&image_context, &on_image, area);
                image_context.font = font;
                st = port.render_copy(&table, &image_context, width, height);
                end_clips(&image_context);
            }
        }
        end_clips(&context);
    }
    if (block) {
        const int back = port.resize_figure(0, view_width, 0, view_height);
        if (st == 0) st = back;
    }
    if (detailed) {
        copy->svg.clear();
        return st;
    }
    QSvgRenderer renderer(copy->svg);
    QPainter painter(&copy->image);
    renderer.render(&painter);
    return st;
}

int copy_figure_to_clipboard(RuntimePort& port, double view_width, double view_height,
                             const QFont& font) {
    FigureCopy copy;
    const int st = copy_figure(port, view_width, view_height, font, &copy);
    auto* mime = new QMimeData;
    if (!copy.svg.isEmpty()) mime->setData(QStringLiteral("image/svg+xml"), copy.svg);
    mime->setImageData(copy.image);
    QGuiApplication::clipboard()->setMimeData(mime);
    return st;
}

FigurePrinter::FigurePrinter(RuntimePort& port) : port_(port) {
    // The printing table's character size suits about 300 dots an inch:
    // text and margins keep the proportions they have on the screen.
    printer_.setResolution(300);
}

namespace {

// Without a system printer the printer writes PDF, whose page the desktop's
// page setup sets all the same; Qt's dialog still warns, on making it, that
// it is not a native printer. That one message goes; any other goes on.
QtMessageHandler g_outer_handler = nullptr;
void drop_non_native_warning(QtMsgType type, const QMessageLogContext& context,
                             const QString& text) {
    if (text.contains(QLatin1String("Cannot be used on non-native printers"))) return;
    if (g_outer_handler != nullptr) g_outer_handler(type, context, text);
}

} // namespace

bool FigurePrinter::page_setup(QWidget* parent) {
    std::unique_ptr<QPageSetupDialog> dialog;
    if (printer_.outputFormat() == QPrinter::NativeFormat) {
        dialog = std::make_unique<QPageSetupDialog>(&printer_, parent);
    } else {
        g_outer_handler = qInstallMessageHandler(drop_non_native_warning);
        dialog = std::make_unique<QPageSetupDialog>(&printer_, parent);
        qInstallMessageHandler(g_outer_handler);
    }
    return dialog->exec() == QDialog::Accepted;
}

bool FigurePrinter::print(QWidget* parent) {
    QPrintDialog dialog(&printer_, parent);
    dialog.setMinMax(1, 1);
    if (dialog.exec() != QDialog::Accepted) return false;
    return print_document();
}

QPrintPreviewDialog* FigurePrinter::make_preview(QWidget* parent) {
    auto* dialog = new QPrintPreviewDialog(&printer_, parent);
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested,
                     [this](QPrinter* printer) { print_page(printer); });
    return dialog;
}

void FigurePrinter::preview(QWidget* parent) {
    std::unique_ptr<QPrintPreviewDialog> dialog(make_preview(parent));
    dialog->exec();
}

bool FigurePrinter::print_document() {
    return print_page(&printer_) == 0;
}

int FigurePrinter::print_page(QPrinter* printer) {
    QPainter painter;
    if (!painter.begin(printer)) return kPrinterNotStarted;
    if (!port_.has_block()) return 0;
    QFont font(font_family_for("Arial"));
    font.setPointSizeF(10);
    DrawingOps table = qt_drawing_ops();
    set_printing_table_numbers(&table);
    // The painter's origin is the printable area's corner.
    const QSize page = printer->pageLayout().paintRectPixels(printer->resolution()).size();
    DrawingContext context;
    init_drawing_context(&context, &painter, QRectF(0, 0, page.width(), page.height()));
    // The page's drawing units are the printer's dots, not screen pixels:
    // a point of text is a point on paper, and text that names no size
    // takes the printer font's.
    context.point_scale = 1.0;
    context.figure = font;
    context.unsized_points = font.pointSizeF();
    context.font = font;
    // Line widths and marker sizes are given in the screen's pixels: on the
    // page they span as many of the printer's dots as a screen pixel covers,
    // so lines keep the weight they have beside the text on the screen.
    table.line_unit = context.line_unit = printer->resolution() / kScreenDotsPerInch;

    // Subplots laid out for the page's metrics when drawn, and for the
    // screen's again at the next paint.
    port_.mark_subplots_pending();
    if (layout_lost) layout_lost();
    int st = port_.resize_figure(0, page.width(), 0, page.height());
    port_.mark_subplots_pending();
    // Bounded as an SVG is: the page is written out in one piece when its
    // painting ends, and no break stops that.
    context.units_left = kVectorUnits;
    int drawn = port_.render_plain(&table, &context);
    end_clips(&context);
    if (context.over_budget && drawn == 0) drawn = print_as_image(&painter, table, font, page);
    if (st == 0) st = drawn;
    port_.mark_subplots_pending();
    return st;
}

int FigurePrinter::print_as_image(QPainter* painter, const DrawingOps& table, const QFont& font,
                                  const QSize& page) {
    // The printer's dots, so that the figure keeps the page's layout.
    QImage image(page, QImage::Format_RGB32);
    if (image.isNull()) return 0;
    const int dots_per_metre = int(std::lround(printer_.resolution() / 0.0254));
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    image.fill(Qt::white);
    int st = 0;
    {
        QPainter on_image(&image);
        on_image.setRenderHint(QPainter::Antialiasing, true);
        on_image.setRenderHint(QPainter::TextAntialiasing, true);
        DrawingContext context;
        init_drawing_context(&context, &on_image, QRectF(0, 0, page.width(), page.height()));
        context.font = font;
        context.line_unit = table.line_unit;
        port_.mark_subplots_pending();
        st = port_.render_plain(&table, &context);
        end_clips(&context);
    }
    // Over what the vectors drew before they ran out.
    painter->drawImage(QPoint(0, 0), image);
    return st;
}
