// Copy and printing: what they ask of the runtime and in which order, the
// tables and fonts they draw with, the pictures and pages they make; then
// the same on a real application whose resize handler says its sizes (its
// copy and its printed page are kept as copied_figure.png and
// printed_figure.pdf in the build folder).
#include "shell/copy_print.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/qt/qt_drawing.h"
#include "graphics/render/drawing/recording_ops.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/view.h"
#include "tests/shell/core_fixtures.h"
#include "tests/shell/fake_port.h"
#include "tests/shell/qt_app.h"
#include "tests/shell/vk_app.h"

namespace {

// What a render saw of the table and context it was given, and a red
// square it drew through them.
struct SeenTable {
    double scale_x = 0, scale_y = 0, char_width = 0, char_height = 0;
    double line_unit = 0, pen_unit = 0; // the table's and the context's
    QFont font;
};

void draw_square(FakePort* port, SeenTable* seen) {
    port->drawing = [seen](const DrawingOps* ops, void* context) {
        seen->scale_x = ops->scale_x;
        seen->scale_y = ops->scale_y;
        seen->char_width = ops->char_width;
        seen->char_height = ops->char_height;
        seen->line_unit = ops->line_unit;
        seen->pen_unit = static_cast<DrawingContext*>(context)->line_unit;
        seen->font = static_cast<DrawingContext*>(context)->font;
        PlotStyle style;
        init_plot_style(&style);
        style.line_color = style.fill_color = 0xff0000ffu;
        style.flags |= kStyleFill;
        const double x[] = {10, 30, 30, 10, 10}, y[] = {10, 10, 30, 30, 10};
        ops->draw_polyline(x, y, 5, &style, context);
    };
}

QString svg_text(const FigureCopy& copy) {
    return QString::fromUtf8(copy.svg);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST(Copy, LaysOutSmallerDrawsTheCopiedRectangleAndLaysOutBack) {
    FakePort port;
    port.copy_width = 400;
    port.copy_height = 300;
    SeenTable seen;
    draw_square(&port, &seen);
    FigureCopy copy;
    const QFont font = figure_font();
    ASSERT_EQ(copy_figure(port, 1000, 600, font, &copy), 0);
    const std::vector<std::string> expected = {"copy size", "resize 0 950 0 570",
                                               "render copy 400 300", "resize 0 1000 0 600"};
    EXPECT_EQ(port.calls, expected);

    const QString svg = svg_text(copy);
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 400 300\"")) << svg.toStdString();
    EXPECT_TRUE(svg.contains("<title>Velkorn</title>"));
    EXPECT_TRUE(svg.contains("<path")) << "the square is in the picture";
    ASSERT_EQ(copy.image.size(), QSize(400, 300));
    EXPECT_EQ(copy.image.pixelColor(20, 20), QColor(255, 0, 0));
    EXPECT_EQ(copy.image.pixelColor(200, 200), QColor(Qt::white));

    // The screen's table, its character size half the height of "0" in
    // the figure font at the screen's resolution.
    EXPECT_EQ(seen.scale_x, 1.0);
    EXPECT_EQ(seen.scale_y, 1.0);
    EXPECT_EQ(seen.char_width, double(int(QFontMetricsF(font).height()) / 2));
    EXPECT_EQ(seen.char_height, seen.char_width);
    EXPECT_EQ(seen.font, font);
}

TEST(Copy, CharacterSizeFollowsTheFigureFont) {
    FakePort port;
    SeenTable seen;
    draw_square(&port, &seen);
    FigureCopy copy;
    QFont large = figure_font();
    large.setPointSizeF(3 * large.pointSizeF());
    copy_figure(port, 100, 100, figure_font(), &copy);
    const double small_size = seen.char_width;
    copy_figure(port, 100, 100, large, &copy);
    EXPECT_GE(seen.char_width, 3 * small_size - 1);
    EXPECT_LE(seen.char_width, 3 * small_size + 1);
}

TEST(Copy, WithoutApplicationAnEmpty100By100) {
    FakePort port;
    port.block = false;
    SeenTable seen;
    draw_square(&port, &seen);
    FigureCopy copy;
    EXPECT_EQ(copy_figure(port, 1000, 600, figure_font(), &copy), 0);
    EXPECT_TRUE(port.calls.empty());
    const QString svg = svg_text(copy);
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 100 100\"")) << svg.toStdString();
    EXPECT_FALSE(svg.contains("<path"));
    EXPECT_EQ(copy.image.size(), QSize(100, 100));
}

TEST(Copy, ExtentsBeyondAPainterAreBounded) {
    struct Case {
        double width, height;
        QSize frame;
    };
    const Case cases[] = {
        {250.7, 99.2, {250, 99}},
        {0.5, -20, {1, 1}},
        {NAN, INFINITY, {1, 32767}},
        {1e12, 40, {32767, 40}},
    };
    for (const Case& c : cases) {
        FakePort port;
        port.copy_width = c.width;
        port.copy_height = c.height;
        FigureCopy copy;
        copy_figure(port, 100, 100, figure_font(), &copy);
        EXPECT_EQ(copy.image.size(), c.frame) << c.width << " x " << c.height;
    }
}

// A figure past the SVG's bound is copied as the image alone, drawn whole
// (the square comes after the lines that used the bound up).
TEST(Copy, TooDetailedForAnSvgIsCopiedAsAnImage) {
    FakePort port;
    port.copy_width = 200;
    port.copy_height = 100;
    SeenTable seen;
    draw_square(&port, &seen);
    const auto square = port.drawing;
    port.drawing = [square](const DrawingOps* ops, void* context) {
        PlotStyle style;
        init_plot_style(&style);
        const double x[] = {150, 190}, y[] = {50, 90};
        for (int64_t k = 0; k < kVectorUnits / 16; ++k)
            ops->draw_polyline(x, y, 2, &style, context);
        square(ops, context);
    };
    FigureCopy copy;
    ASSERT_EQ(copy_figure(port, 1000, 600, figure_font(), &copy), 0);
    const std::vector<std::string> expected = {"copy size", "resize 0 950 0 570",
                                               "render copy 200 100", "render copy 200 100",
                                               "resize 0 1000 0 600"};
    EXPECT_EQ(port.calls, expected);
    EXPECT_TRUE(copy.svg.isEmpty());
    ASSERT_EQ(copy.image.size(), QSize(200, 100));
    EXPECT_EQ(copy.image.pixelColor(20, 20), QColor(255, 0, 0));
    EXPECT_EQ(copy.image.pixelColor(100, 20), QColor(Qt::white));
}

TEST(Copy, ClipboardHoldsTheSvgAndAnImage) {
    FakePort port;
    port.copy_width = 320;
    port.copy_height = 200;
    SeenTable seen;
    draw_square(&port, &seen);
    ASSERT_EQ(copy_figure_to_clipboard(port, 640, 480, figure_font()), 0);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    ASSERT_TRUE(mime->hasFormat("image/svg+xml"));
    EXPECT_TRUE(QString::fromUtf8(mime->data("image/svg+xml")).contains("viewBox=\"0 0 320 200\""));
    ASSERT_TRUE(mime->hasImage());
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    EXPECT_EQ(image.size(), QSize(320, 200));
}

struct Printing : ::testing::Test {
    QTemporaryDir dir;
    FakePort port;
    FigurePrinter printer{port};
    SeenTable seen;
    int lost = 0;
    QString pdf;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath("figure.pdf");
        printer.printer().setOutputFormat(QPrinter::PdfFormat);
        printer.printer().setOutputFileName(pdf);
        printer.layout_lost = [this] { ++lost; };
        draw_square(&port, &seen);
    }
    QByteArray pdf_bytes() {
        QFile file(pdf);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(Printing, OnePageLaidOutForThePrintableArea) {
    ASSERT_TRUE(printer.print_document());
    const QSize page =
        printer.printer().pageLayout().paintRectPixels(printer.printer().resolution()).size();
    const std::vector<std::string> expected = {"pending",
                                               "resize 0 " + std::to_string(page.width()) + " 0 " +
                                                   std::to_string(page.height()),
                                               "pending", "render plain", "pending"};
    EXPECT_EQ(port.calls, expected);
    EXPECT_EQ(lost, 1) << "the view lays the figure out again at its next paint";

    // The printing table and a 10-point Arial.
    EXPECT_EQ(seen.char_width, 24.0);
    EXPECT_EQ(seen.char_height, 24.0);
    EXPECT_EQ(seen.font.family(), font_family_for("Arial"));
    EXPECT_EQ(seen.font.pointSizeF(), 10.0);

    const QByteArray bytes = pdf_bytes();
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_TRUE(bytes.contains("/Count 1")) << "one page";
}

// The widths of the strokes set in the page's drawing (its first stream,
// deflated), as PDF writes them: "W w" before the caps and joins.
std::vector<std::string> stroke_widths(const QByteArray& pdf) {
    const qsizetype start = pdf.indexOf("stream\n"), end = pdf.indexOf("endstream");
    if (start < 0 || end < start) return {};
    QByteArray deflated = pdf.mid(start + 7, end - start - 7);
    // qUncompress takes the size first; it grows past a short one.
    deflated.prepend(QByteArray::fromHex("00100000"));
    const QString content = QString::fromLatin1(qUncompress(deflated));
    std::vector<std::string> widths;
    static const QRegularExpression width(QStringLiteral("([0-9.]+) w\\b"));
    for (auto it = width.globalMatch(content); it.hasNext();)
        widths.push_back(it.next().captured(1).toStdString());
    return widths;
}

// Widths and marker sizes are in the screen's pixels: at 300 dots an inch
// a pixel of 1/96 inch spans 3.125 dots, and the square's 1-pixel outline
// is stroked that wide (not 1 dot, a third of its weight on the screen).
TEST_F(Printing, LinesKeepTheirWeightOnThePage) {
    ASSERT_TRUE(printer.print_document());
    EXPECT_EQ(printer.printer().resolution(), 300);
    EXPECT_DOUBLE_EQ(seen.line_unit, 300.0 / 96);
    EXPECT_DOUBLE_EQ(seen.pen_unit, 300.0 / 96);
    const std::vector<std::string> widths = stroke_widths(pdf_bytes());
    EXPECT_NE(std::find(widths.begin(), widths.end(), "3.12500000"), widths.end())
        << "widths: " << ::testing::PrintToString(widths);
}

TEST_F(Printing, WithoutApplicationAnEmptyPage) {
    port.block = false;
    ASSERT_TRUE(printer.print_document());
    EXPECT_TRUE(port.calls.empty());
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(pdf_bytes().contains("/Count 1"));
}

TEST_F(Printing, PrinterThatCannotStartPrintsNothing) {
    printer.printer().setOutputFileName(dir.filePath("no/such/folder/figure.pdf"));
    EXPECT_FALSE(printer.print_document());
    EXPECT_TRUE(port.calls.empty());
}

// Qt's messages while Page Setup is up and closed, as the user runs it on
// the printer the window prints on (without the offscreen platform's own).
std::vector<std::string> g_qt_messages;
void keep_qt_message(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (!text.contains(QLatin1String("propagateSizeHints")))
        g_qt_messages.push_back(text.toStdString());
}

TEST(PageSetup, OpensAndClosesWithoutAWarning) {
    FakePort port;
    FigurePrinter printer(port);
    g_qt_messages.clear();
    const QtMessageHandler before = qInstallMessageHandler(keep_qt_message);
    bool shown = false;
    when_modal(0, [&](QWidget* box) {
        shown = box != nullptr;
        if (box != nullptr) static_cast<QDialog*>(box)->reject();
    });
    printer.page_setup(nullptr);
    qInstallMessageHandler(before);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(g_qt_messages.empty()) << g_qt_messages.front();
}

TEST_F(Printing, PreviewShowsOnePage) {
    std::unique_ptr<QPrintPreviewDialog> dialog(printer.make_preview(nullptr));
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    preview->updatePreview();
    EXPECT_EQ(preview->pageCount(), 1);
    EXPECT_EQ(seen.char_width, 24.0) << "drawn with the printing table";
}

// The real runtime: a figure whose resize handler says the figure's size.
const char* const kResizeApp = "title \"Copy\"\n"
                               "figure \"Wave\"\n"
                               "draw plot(sin(0:0.1:6))\n"
                               "resize fprintf('resize %g %g\\n', _width, _height);\n";

TEST(CopyOnTheRuntime, ResizesTo95PercentThenBackAndCopiesTheFigure) {
    VkApp app;
    ASSERT_EQ(app.load(kResizeApp), 0) << app.output;
    ASSERT_EQ(app.port->set_client_size(1000, 600), 0);
    app.output.clear();
    FigureCopy copy;
    ASSERT_EQ(copy_figure(*app.port, 1000, 600, figure_font(), &copy), 0);
    EXPECT_EQ(lines_of(app.output),
              (std::vector<std::string>{"resize 950 570", "resize 1000 600"}));
    EXPECT_TRUE(svg_text(copy).contains("viewBox=\"0 0 1000 600\""));
    EXPECT_TRUE(svg_text(copy).contains("<path")) << "the curve";
    EXPECT_EQ(copy.image.size(), QSize(1000, 600));
    EXPECT_TRUE(copy.image.save(QStringLiteral(OZM_BUILD_DIR "/copied_figure.png")));

    // The window's layout is back: a paint lays nothing out again.
    app.output.clear();
    DrawingRecorder recorder;
    ASSERT_EQ(app.port->paint(&recorder.ops(), recorder.context()), 0);
    EXPECT_EQ(app.output, "");
}

TEST(PrintOnTheRuntime, NextPaintLaysTheFigureOutForTheWindowAgain) {
    VkApp app;
    ASSERT_EQ(app.load(kResizeApp), 0) << app.output;
    ASSERT_EQ(app.port->set_client_size(800, 500), 0);
    QTemporaryDir dir;
    FigurePrinter printer(*app.port);
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(dir.filePath("wave.pdf"));
    app.output.clear();
    ASSERT_TRUE(printer.print_document());
    const QSize page =
        printer.printer().pageLayout().paintRectPixels(printer.printer().resolution()).size();
    EXPECT_EQ(lines_of(app.output),
              std::vector<std::string>{"resize " + std::to_string(page.width()) + " " +
                                       std::to_string(page.height())});
    // The page for a person to look at (pdftoppm makes a PNG of it).
    const QString kept = QStringLiteral(OZM_BUILD_DIR "/printed_figure.pdf");
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(dir.filePath("wave.pdf"), kept));

    app.output.clear();
    DrawingRecorder recorder;
    ASSERT_EQ(app.port->paint(&recorder.ops(), recorder.context()), 0);
    EXPECT_EQ(app.output, "resize 800 500\n");
}

// The heights in points of the words of a PDF's text, as poppler's
// pdftotext boxes them (a box spans the face's ascent and descent, about
// 1.16 of its size for DejaVu Sans); none without pdftotext.
std::vector<double> word_heights(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                       "yMax=\"([0-9.]+)\">"));
    std::vector<double> heights;
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        heights.push_back(m.captured(2).toDouble() - m.captured(1).toDouble());
    }
    return heights;
}

// The tick labels, which name no size, come out on paper in the 10-point
// printer font (the box of a 10-point line is about 11.6 points high), not
// at the screen's pixel size read as printer dots (under 4 points).
TEST(PrintOnTheRuntime, TextIsPrintedInTheTenPointPrinterFont) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    VkApp app;
    ASSERT_EQ(app.load(kResizeApp), 0) << app.output;
    ASSERT_EQ(app.port->set_client_size(800, 500), 0);
    QTemporaryDir dir;
    FigurePrinter printer(*app.port);
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(dir.filePath("ticks.pdf"));
    ASSERT_TRUE(printer.print_document());
    const std::vector<double> heights = word_heights(dir.filePath("ticks.pdf"));
    ASSERT_GE(heights.size(), 5u) << "the tick labels";
    for (double h : heights) {
        EXPECT_GT(h, 10.5);
        EXPECT_LT(h, 12.5);
    }
}

// The pixels of the plotted line (pure blue) in a picture.
int blue_pixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80;
        }
    return n;
}

// At the window's smallest height the page's larger text left the view's
// layout no room for the plot until the window was resized.
TEST(PrintOnTheRuntime, TheSmallestWindowShowsItsPlotAgainAfterPrinting) {
    VkApp app;
    ASSERT_EQ(app.load("title \"Line\"\n"
                       "figure \"Readings\"\n"
                       "draw plot(1:4, [1 2 3 5], 'b')\n"),
              0)
        << app.output;
    VKMainFrame frame(*app.port);
    FigureCommands commands(*app.port, &frame);
    commands.build_menu_bar();
    commands.fill_toolbar(frame.toolbar());
    frame.resize(500, frame.minimumHeight());
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    VKView* view = frame.view();
    const int before = blue_pixels(view->grab().toImage());
    ASSERT_GT(before, 100) << "the line before printing";

    QTemporaryDir dir;
    FigurePrinter printer(*app.port);
    printer.layout_lost = [view] { view->forget_layout(); };
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(dir.filePath("line.pdf"));
    ASSERT_TRUE(printer.print_document());
    const QImage after = view->grab().toImage();
    after.save(QStringLiteral(OZM_BUILD_DIR "/view_after_printing.png"));
    EXPECT_EQ(blue_pixels(after), before) << "the view shows the line as before";
}

} // namespace
