// The drawing table on QPainter, over a 200 x 200 image without
// antialiasing, so that every pixel is either drawn or not.
#include "graphics/qt/qt_drawing.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/model/scales.h"
#include "graphics/qt/figure_pictures.h"
#include "graphics/render/renderer.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "graphics_qt_test";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QGuiApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr QRgb kWhite = 0xffffffff;

struct Canvas {
    QImage image;
    QPainter painter;
    DrawingContext context;
    explicit Canvas(int w = 200, int h = 200) : image(w, h, QImage::Format_ARGB32_Premultiplied) {
        image.fill(kWhite);
        painter.begin(&image);
        init_drawing_context(&context, &painter, QRectF(0, 0, w, h));
    }
    const DrawingOps& ops() const { return qt_drawing_ops(); }
    void* ctx() { return &context; }
    QImage done() {
        painter.end();
        return image;
    }
};

PlotStyle solid(ColorWord colour = 0xff000000u) {
    PlotStyle s;
    init_plot_style(&s);
    s.flags = 0;
    s.line_color = colour;
    return s;
}

bool ink(const QImage& image, int x, int y) {
    return image.pixel(x, y) != kWhite;
}

int ink_count(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += ink(image, x, y);
    return n;
}

TEST(QtDrawing, PolygonClosedWhenLastEqualsFirst) {
    struct Case {
        double x0, y0;
        bool closed;
    } cases[] = {{20, 20, true}, {NAN, 20, false}};
    for (const Case& c : cases) {
        Canvas canvas;
        const double x[] = {c.x0, 180, 180, 20, 20};
        const double y[] = {c.y0, 20, 180, 180, 20};
        const PlotStyle s = solid();
        canvas.ops().draw_polyline(x, y, 5, &s, canvas.ctx());
        const QImage image = canvas.done();
        // The closing edge along the top runs from (20, 20) to (180, 20).
        EXPECT_EQ(ink(image, 100, 20), c.closed) << c.closed;
        EXPECT_TRUE(ink(image, 180, 100));
    }
}

// A line of 10^5 points is thinned before it is stroked: it still runs
// unbroken along the true line, no pixel of it farther than a pixel off.
TEST(QtDrawing, LongLineStaysOnItsPath) {
    std::vector<double> x(100000), y(100000);
    for (size_t k = 0; k < x.size(); ++k) {
        x[k] = 10 + 180.0 * double(k) / double(x.size() - 1);
        y[k] = 20 + 160.0 * double(k) / double(x.size() - 1);
    }
    const PlotStyle s = solid();
    Canvas canvas;
    canvas.ops().draw_polyline(x.data(), y.data(), int32_t(x.size()), &s, canvas.ctx());
    const QImage image = canvas.done();
    const auto line_y = [](double col) { return 20 + (col + 0.5 - 10) * 160.0 / 180.0; };
    for (int col = 11; col < 189; ++col) {
        bool any = false;
        for (int row = 0; row < 200; ++row) {
            if (!ink(image, col, row)) continue;
            any = true;
            EXPECT_LE(std::fabs(row + 0.5 - line_y(col)), 1.5) << col << "," << row;
        }
        EXPECT_TRUE(any) << "column " << col;
    }
}

TEST(QtDrawing, StarFilledEvenOdd) {
    Canvas canvas;
    double x[6], y[6];
    for (int k = 0; k < 6; ++k) {
        const double a = -M_PI / 2 + k * 4 * M_PI / 5;
        x[k] = 100 + 90 * std::cos(a);
        y[k] = 100 + 90 * std::sin(a);
    }
    PlotStyle s = solid();
    s.line_style = 0;
    s.flags = kStyleFill;
    s.fill_color = 0xff0000ffu;
    canvas.ops().draw_polyline(x, y, 6, &s, canvas.ctx());
    const QImage image = canvas.done();
    // The pentagon in the middle crosses the outline twice: unfilled.
    EXPECT_EQ(image.pixel(100, 100), kWhite);
    EXPECT_EQ(image.pixel(100, 30), qRgb(255, 0, 0));
}

// The pixels a horizontal line covers across its width.
int line_thickness(const PlotStyle& s) {
    Canvas canvas;
    const double x[] = {20, 180}, y[] = {100.5, 100.5};
    canvas.ops().draw_polyline(x, y, 2, &s, canvas.ctx());
    const QImage image = canvas.done();
    int n = 0;
    for (int row = 80; row < 120; ++row)
        n += ink(image, 100, row);
    return n;
}

TEST(QtDrawing, PenWidths) {
    struct Case {
        int32_t width;
        uint8_t flags;
        int pixels;
    } cases[] = {{0, 0, 1}, {0, kStyleThick, 2}, {3000000, 0, 3}, {3000000, kStyleThick, 3}};
    for (const Case& c : cases) {
        PlotStyle s = solid();
        s.line_width = c.width;
        s.flags = c.flags;
        EXPECT_EQ(line_thickness(s), c.pixels) << c.width << " " << int(c.flags);
    }
}

// The lengths of the ink runs along a horizontal dashed line of width 1.
std::string dash_runs(char line_style) {
    Canvas canvas;
    PlotStyle s = solid();
    s.line_style = line_style;
    const double x[] = {10, 190}, y[] = {100.5, 100.5};
    canvas.ops().draw_polyline(x, y, 2, &s, canvas.ctx());
    const QImage image = canvas.done();
    std::string runs;
    int run = 0, gap = 0;
    for (int col = 10; col < 60; ++col) {
        if (ink(image, col, 100)) {
            if (gap && run == 0 && !runs.empty()) runs += '/' + std::to_string(gap) + '/';
            ++run;
            gap = 0;
        } else {
            if (run) runs += std::to_string(run);
            run = 0;
            ++gap;
        }
    }
    return runs.substr(0, 12);
}

TEST(QtDrawing, DashPatterns) {
    EXPECT_EQ(dash_runs('-').rfind("8/4/8/4/8", 0), 0u) << dash_runs('-');
    EXPECT_EQ(dash_runs(':').rfind("1/4/1/4/1", 0), 0u) << dash_runs(':');
    EXPECT_EQ(dash_runs('!').rfind("8/4/1/4/8", 0), 0u) << dash_runs('!');
}

TEST(QtDrawing, BlankLineStyleDrawsNoLine) {
    for (char marker : {char(0), 'o'}) {
        Canvas canvas;
        PlotStyle s = solid();
        s.line_style = ' ';
        s.marker = marker;
        const double x[] = {20, 180}, y[] = {100, 100};
        canvas.ops().draw_polyline(x, y, 2, &s, canvas.ctx());
        EXPECT_EQ(ink_count(canvas.done()), 0) << int(marker);
    }
}

TEST(QtDrawing, TextAlignmentPutsInkOnTheNamedSide) {
    struct Case {
        uint32_t align;
        int side_x; // -1 ink left of the point, 1 right, 0 both
        int side_y; // -1 above, 1 below, 0 both
    } cases[] = {
        {kAlignStart | kAlignTop, 1, 1},
        {kAlignTop, 0, 1},
        {kAlignEnd | kAlignTop, -1, 1},
        {kAlignStart, 1, 0},
        {0, 0, 0},
        {kAlignEnd, -1, 0},
        {kAlignStart | kAlignBottom, 1, -1},
        {kAlignBottom, 0, -1},
        {kAlignEnd | kAlignBottom, -1, -1},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.ops().draw_text(100, 100, "MMMM", 4, c.align, nullptr, canvas.ctx());
        const QImage image = canvas.done();
        int left = 0, right = 0, above = 0, below = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (ink(image, x, y)) {
                    (x < 100 ? left : right) += 1;
                    (y < 100 ? above : below) += 1;
                }
        const auto side = [](int a, int b) { return a == 0 ? 1 : b == 0 ? -1 : 0; };
        EXPECT_EQ(side(left, right), c.side_x) << "align " << c.align;
        EXPECT_EQ(side(above, below), c.side_y) << "align " << c.align;
    }
}

TEST(QtDrawing, MetricsOfTheEmptyTextAreZero) {
    Canvas canvas;
    double w = 1, h = 1, d = 1, a = 1;
    canvas.ops().measure_text("", 0, &w, &h, &d, &a, canvas.ctx());
    EXPECT_EQ((std::vector<double>{w, h, d, a}), (std::vector<double>{0, 0, 0, 0}));
    canvas.ops().measure_text("M", 1, &w, &h, &d, &a, canvas.ctx());
    EXPECT_GT(w, 0);
    EXPECT_GT(h, w);
    EXPECT_LT(d, 0);
    EXPECT_GT(a, 0);
    canvas.done();
}

TEST(QtDrawing, MeasureContextMeasuresAsAPaintDoes) {
    DrawingContext* m = make_measure_context();
    Canvas canvas;
    double a = 0, b = 0, ha = 0, hb = 0;
    for (DrawingContext* c : {m, &canvas.context})
        qt_drawing_ops().select_font("Times", 14, 1, nullptr, c);
    qt_drawing_ops().measure_text("Figure 1", 8, &a, &ha, nullptr, nullptr, m);
    canvas.ops().measure_text("Figure 1", 8, &b, &hb, nullptr, nullptr, canvas.ctx());
    EXPECT_GT(a, 0);
    EXPECT_DOUBLE_EQ(a, b);
    EXPECT_DOUBLE_EQ(ha, hb);
    // Clips left open are undone when it ends.
    qt_drawing_ops().clip(0, 1, 0, 1, m);
    free_measure_context(m);
    canvas.done();
}

TEST(QtDrawing, FontNamesResolveToDejaVuFaces) {
    struct Case {
        const char* name;
        const char* family;
    } cases[] = {{"Times", "DejaVu Serif"},   {"Courier", "DejaVu Sans Mono"},
                 {"Arial", "DejaVu Sans"},    {"Symbol", "DejaVu Sans"},
                 {"Nonesuch", "DejaVu Sans"}, {nullptr, "DejaVu Sans"}};
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.ops().select_font(c.name, 12, 0, nullptr, canvas.ctx());
        EXPECT_EQ(QFontInfo(canvas.context.font).family().toStdString(), c.family)
            << (c.name ? c.name : "null");
        canvas.done();
    }
}

TEST(QtDrawing, ImagesAsExactBlocks) {
    const uint8_t red[] = {255, 0, 0, 100};
    const uint8_t green[] = {0, 255, 0, 100};
    const uint8_t blue[] = {0, 0, 255, 100};
    {
        Canvas canvas;
        canvas.ops().draw_rgb_image(10, 20, 2, 2, 2, 3, red, green, blue, canvas.ctx());
        const QImage image = canvas.done();
        for (int y = 20; y < 26; ++y)
            for (int x = 10; x < 14; ++x) {
                const int k = (y - 20) / 3 * 2 + (x - 10) / 2;
                EXPECT_EQ(image.pixel(x, y), qRgb(red[k], green[k], blue[k])) << x << "," << y;
            }
        EXPECT_EQ(image.pixel(14, 20), kWhite);
        EXPECT_EQ(image.pixel(10, 26), kWhite);
    }
    {
        Canvas canvas;
        canvas.ops().draw_rgb_image(0, 0, 2, 2, 1, 1, red, green, nullptr, canvas.ctx());
        const QImage image = canvas.done();
        EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(1, 1), qRgb(100, 100, 100));
    }
    for (int32_t zoom : {0, 70000}) {
        Canvas canvas;
        canvas.ops().draw_rgb_image(0, 0, 2, 2, zoom, zoom, red, green, blue, canvas.ctx());
        const QImage image = canvas.done();
        EXPECT_EQ(ink_count(image) == 0, zoom == 0) << zoom;
    }
}

TEST(QtDrawing, HugeCircleShowsItsVisibleArc) {
    Canvas canvas;
    const PlotStyle s = solid();
    // The circle's leftmost point at (100, 100): its arc runs down the middle.
    canvas.ops().draw_ellipse(100 + 1e7, 100, 1e7, 1e7, &s, canvas.ctx());
    const QImage image = canvas.done();
    for (int y : {10, 100, 190})
        EXPECT_TRUE(ink(image, 100, y) || ink(image, 99, y)) << y;
    EXPECT_FALSE(ink(image, 150, 100));
}

TEST(QtDrawing, RectangleBeyondTwoThousandIsDrawn) {
    Canvas canvas(3000, 100);
    canvas.ops().draw_rectangle(2100, 10, 2900, 90, canvas.ctx());
    const QImage image = canvas.done();
    EXPECT_TRUE(ink(image, 2500, 10));
    EXPECT_FALSE(ink(image, 2500, 50));
}

// A subplot of an extended root locus painted into pictures: the pixels
// shaded, summed over the rows drawn, are as many in a PDF and in a PNG
// at three times the size as in a plain PNG, since the shading is
// computed once per drawing unit and the picture scales it.
struct ErlocusPaint {
    const DrawingOps* table = nullptr;
    int64_t pixels = 0;
};
ErlocusPaint* g_erlocus_paint = nullptr;

void counting_image(double x, double y, int32_t w, int32_t h, int32_t zx, int32_t zy,
                    const uint8_t* r, const uint8_t* g, const uint8_t* b, void* context) {
    g_erlocus_paint->pixels += int64_t(w) * h;
    g_erlocus_paint->table->draw_rgb_image(x, y, w, h, zx, zy, r, g, b, context);
}

int paint_erlocus_subplot(const DrawingOps* ops, void* context, void* data) {
    auto* paint = static_cast<ErlocusPaint*>(data);
    paint->table = ops;
    g_erlocus_paint = paint;
    DrawingOps counting = *ops;
    counting.draw_rgb_image = counting_image;
    SubplotRecord s{};
    subplot_reset(&s);
    // The plot fills the picture: no margins and no labels.
    subplot_set_options(&s, 0, kOptionMargins);
    subplot_set_margins(&s, 0, 0, 0, 0, 0, 0);
    scale_set_rect(&s, 0, 100, 0, 100);
    scale_set_limits(&s, -2, 0, -1, 1);
    std::vector<double> list = {77, -1, -1, 1, 0, 48, -1, 1, 5, 1, 1, 1, 1, 0};
    std::vector<double> scratch(1 << 12);
    RenderInput in{};
    in.list = list.data();
    in.length = int32_t(list.size());
    in.scratch = scratch.data();
    in.scratch_length = int32_t(scratch.size());
    in.subplot = &s;
    in.edit = {-1, 0, 0, 0};
    in.ops = &counting;
    in.context = context;
    int32_t position = 0;
    int status = 0;
    render_display_list(in, &position, &status);
    return status;
}

TEST(QtDrawing, ErlocusShadedOncePerUnitInEveryPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ErlocusPaint png, large, pdf;
    QImage image;
    ASSERT_EQ(write_figure_picture(dir.filePath("e.png"), 100, 100, 1, paint_erlocus_subplot, &png,
                                   &image),
              PictureStatus::written);
    ASSERT_EQ(write_figure_picture(dir.filePath("e3.png"), 100, 100, 3, paint_erlocus_subplot,
                                   &large, &image),
              PictureStatus::written);
    ASSERT_EQ(write_figure_picture(dir.filePath("e.pdf"), 100, 100, 1, paint_erlocus_subplot, &pdf,
                                   nullptr),
              PictureStatus::written);
    EXPECT_EQ(png.pixels, 100 * 100);
    EXPECT_EQ(large.pixels, png.pixels);
    EXPECT_EQ(pdf.pixels, png.pixels);
    // The large picture's axis row: black three pixels high at x = -1.
    EXPECT_EQ(image.pixel(150, 150), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(150, 152), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(150, 147), qRgb(255, 255, 255));
}

// Faces that meet edge to edge: a 100 x 100 square cut into 23 x 17 cells
// at fractional positions, each cell two triangles, all of one grey. No
// pixel inside the square may show the white under it along a shared
// edge, in a PNG at scale 1 and 2 and in an SVG drawn anti-aliased.
constexpr ColorWord kFaceGrey = 0xff808080u;

int paint_abutting_faces(const DrawingOps* ops, void* context, void*) {
    PlotStyle face;
    init_plot_style(&face);
    face.line_style = 0;
    face.flags = kStyleFill;
    face.fill_color = kFaceGrey;
    face.draw_flags = kDrawAbutting;
    const int nx = 23, ny = 17;
    for (int i = 0; i < ny; ++i) {
        for (int j = 0; j < nx; ++j) {
            const double x0 = 10 + 100.0 * j / nx, x1 = 10 + 100.0 * (j + 1) / nx;
            const double y0 = 10 + 100.0 * i / ny, y1 = 10 + 100.0 * (i + 1) / ny;
            const double ax[3] = {x0, x1, x1}, ay[3] = {y0, y0, y1};
            const double bx[3] = {x0, x1, x0}, by[3] = {y0, y1, y1};
            ops->draw_polyline(ax, ay, 3, &face, context);
            ops->draw_polyline(bx, by, 3, &face, context);
        }
    }
    return 0;
}

// Pixels more than 8 levels off the grey, inside the square less a
// margin of two units, in an image of `scale` pixels a unit.
int off_colour_pixels(const QImage& image, double scale) {
    int off = 0;
    for (int y = int(12 * scale); y < int(108 * scale); ++y)
        for (int x = int(12 * scale); x < int(108 * scale); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - 0x80) > 8 || std::abs(qGreen(p) - 0x80) > 8 ||
                std::abs(qBlue(p) - 0x80) > 8)
                ++off;
        }
    return off;
}

TEST(QtDrawing, AbuttingFillsShowNoSeam) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (double scale : {1.0, 2.0}) {
        QImage image;
        ASSERT_EQ(write_figure_picture(dir.filePath("faces.png"), 120, 120, scale,
                                       paint_abutting_faces, nullptr, &image),
                  PictureStatus::written);
        EXPECT_EQ(off_colour_pixels(image, scale), 0) << "PNG at scale " << scale;
    }
    const QString svg = dir.filePath("faces.svg");
    ASSERT_EQ(write_figure_picture(svg, 120, 120, 1, paint_abutting_faces, nullptr, nullptr),
              PictureStatus::written);
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    for (double scale : {1.0, 2.0}) {
        QImage image(int(120 * scale), int(120 * scale), QImage::Format_ARGB32_Premultiplied);
        image.fill(kWhite);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        renderer.render(&painter);
        painter.end();
        EXPECT_EQ(off_colour_pixels(image, scale), 0) << "SVG at scale " << scale;
    }
}

// A 1-unit line along x at a whole y (the edge between two pixel rows) and
// one along y at a half unit, drawn anti-aliased: each lies on one row or
// column of full colour, not on two of half its colour, at scale 1; at
// scale 2 (a 2-pixel pen) on two full rows. A fill thinner than a pixel is
// not put on the grid, where it would have no width.
int paint_axis_lines(const DrawingOps* ops, void* context, void*) {
    const PlotStyle line = solid();
    const double hx[2] = {10, 90}, hy[2] = {50, 50};
    const double vx[2] = {30.5, 30.5}, vy[2] = {10, 90};
    ops->draw_polyline(hx, hy, 2, &line, context);
    ops->draw_polyline(vx, vy, 2, &line, context);
    // A bar 0.3 wide, within one pixel column: it stays, faintly.
    PlotStyle bar = line;
    bar.line_style = 0;
    bar.flags = kStyleFill;
    const double bx[4] = {60.1, 60.4, 60.4, 60.1}, by[4] = {10, 10, 40, 40};
    ops->draw_polyline(bx, by, 4, &bar, context);
    return 0;
}

TEST(QtDrawing, LinesAlongTheAxesFallOnWholePixels) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image;
    ASSERT_EQ(
        write_figure_picture(dir.filePath("l.png"), 100, 100, 1, paint_axis_lines, nullptr, &image),
        PictureStatus::written);
    const int row = image.pixel(60, 49) == qRgb(0, 0, 0) ? 49 : 50;
    EXPECT_EQ(image.pixel(60, row), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(60, row == 49 ? 50 : 49), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(60, row == 49 ? 48 : 51), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(30, 70), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(29, 70), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(31, 70), qRgb(255, 255, 255));
    EXPECT_LT(qRed(image.pixel(60, 25)), 255) << "the thin bar";
    ASSERT_EQ(write_figure_picture(dir.filePath("l2.png"), 100, 100, 2, paint_axis_lines, nullptr,
                                   &image),
              PictureStatus::written);
    EXPECT_EQ(image.pixel(120, 99), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(120, 100), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(120, 98), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(120, 101), qRgb(255, 255, 255));
}

// Text takes the same room in drawing units in every kind of picture,
// whatever the device's resolution (PNG 96 per inch, SVG and PDF 72), in
// the figure font and in a chosen one: labels are thinned and margins
// fitted alike.
struct TextRoom {
    double figure_width = 0, figure_height = 0, chosen_width = 0;
};

TEST(QtDrawing, TextTakesTheSameRoomInEveryPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto paint = [](const DrawingOps* ops, void* context, void* data) {
        auto* room = static_cast<TextRoom*>(data);
        ops->measure_text("-0.25", 5, &room->figure_width, &room->figure_height, nullptr, nullptr,
                          context);
        ops->select_font("Arial", 12, 0, nullptr, context);
        ops->measure_text("-0.25", 5, &room->chosen_width, nullptr, nullptr, nullptr, context);
        ops->select_font(nullptr, 0, 0, nullptr, context);
        return 0;
    };
    TextRoom png, large, svg, pdf;
    ASSERT_EQ(write_figure_picture(dir.filePath("t.png"), 100, 100, 1, paint, &png, nullptr),
              PictureStatus::written);
    ASSERT_EQ(write_figure_picture(dir.filePath("t2.png"), 100, 100, 2, paint, &large, nullptr),
              PictureStatus::written);
    ASSERT_EQ(write_figure_picture(dir.filePath("t.svg"), 100, 100, 1, paint, &svg, nullptr),
              PictureStatus::written);
    ASSERT_EQ(write_figure_picture(dir.filePath("t.pdf"), 100, 100, 1, paint, &pdf, nullptr),
              PictureStatus::written);
    // 11 and 12 points at 96 to the inch.
    EXPECT_NEAR(png.figure_height, 11 * 4.0 / 3 * 1.164, 0.5);
    EXPECT_NEAR(png.chosen_width, 12.0 / 11 * png.figure_width, 0.05 * png.chosen_width);
    for (const TextRoom* other : {&large, &svg, &pdf}) {
        EXPECT_NEAR(other->figure_width, png.figure_width, 0.02 * png.figure_width);
        EXPECT_NEAR(other->figure_height, png.figure_height, 0.02 * png.figure_height);
        EXPECT_NEAR(other->chosen_width, png.chosen_width, 0.02 * png.chosen_width);
    }
}

} // namespace
