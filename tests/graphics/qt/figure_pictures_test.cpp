// Pictures of figures: which sizes and kinds are refused and why, and a
// stop while a PNG is encoded or a vector picture written leaves no file
// behind.
#include "graphics/qt/figure_pictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <vector>

#include "graphics/model/plot_style.h"
#include "graphics/qt/qt_drawing.h"
#include "tests/graphics/stop_at.h"

namespace {

int paint_nothing(const DrawingOps*, void*, void*) {
    return 0;
}

// Noise over the whole figure, so that its PNG is written in many pieces.
int paint_noise(const DrawingOps* ops, void* context, void*) {
    const int w = 320, h = 240;
    std::vector<uint8_t> planes(3 * w * h);
    std::mt19937 rng(7);
    for (uint8_t& b : planes)
        b = uint8_t(rng());
    ops->draw_rgb_image(0, 0, w, h, 1, 1, planes.data(), planes.data() + w * h,
                        planes.data() + 2 * w * h, context);
    return 0;
}

// `*lines` short lines at random places (none is thinned away).
int paint_lines(const DrawingOps* ops, void* context, void* lines) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> at(0, 600);
    PlotStyle s{};
    s.line_style = '_';
    s.line_color = 0xff000000u;
    for (int k = 0; k < *static_cast<int*>(lines); ++k) {
        const double x[2] = {at(rng), at(rng)}, y[2] = {at(rng), at(rng)};
        ops->draw_polyline(x, y, 2, &s, context);
    }
    return 0;
}

TEST(FigurePictures, RefusesWhatItCannotMakeAndSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        double width, height, scale;
        PictureStatus status;
    } cases[] = {
        {"a.png", 640, 480, 1, PictureStatus::written},
        {"b.png", 32767, 32767, 1, PictureStatus::too_large},
        {"c.png", 640, 480, 50, PictureStatus::too_large},    // 32000 x 24000
        {"d.png", 8192, 8193, 1, PictureStatus::too_large},   // one row past 2^26
        {"e.png", 40000, 10, 1, PictureStatus::too_large},    // one side past 32767
        {"f.png", 640, 480, 0.001, PictureStatus::too_small}, // 1 x 0
        {"g.svg", 32767, 32767, 1, PictureStatus::written},   // no pixels to count
        {"h.pdf", 32767, 32767, 1, PictureStatus::written},
        {"i.svg", 0.4, 480, 1, PictureStatus::too_small},
        {"j.gif", 640, 480, 1, PictureStatus::unknown_kind},
        {"no/such/folder/k.png", 640, 480, 1, PictureStatus::cannot_write},
        {"no/such/folder/l.svg", 640, 480, 1, PictureStatus::cannot_write},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        QImage image;
        EXPECT_EQ(
            write_figure_picture(path, c.width, c.height, c.scale, paint_nothing, nullptr, &image),
            c.status)
            << c.name;
        EXPECT_EQ(QFile::exists(path), c.status == PictureStatus::written) << c.name;
    }
    double w = 0, h = 0;
    picture_size(PictureKind::png, 640, 480, 50, &w, &h);
    EXPECT_EQ(w, 32000);
    EXPECT_EQ(h, 24000);
    picture_size(PictureKind::svg, 640, 480, 50, &w, &h);
    EXPECT_EQ(w, 640);
}

TEST(FigurePictures, AStopWhileEncodingLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("noise.png");
    // Whole, the picture is written in many pieces, each asking first.
    StopAt never{0, 1 << 30};
    ASSERT_EQ(write_figure_picture(path, 320, 240, 1, paint_noise, nullptr, nullptr,
                                   {StopAt::test, &never}),
              PictureStatus::written);
    ASSERT_GT(never.asked, 4);
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();

    // Stopped after the paint (the first question) or in the middle of
    // the encoding: halted, and the file there before is untouched.
    for (int from : {1, 3}) {
        StopAt stop{0, from};
        QImage image;
        EXPECT_EQ(write_figure_picture(path, 320, 240, 2, paint_noise, nullptr, &image,
                                       {StopAt::test, &stop}),
                  PictureStatus::halted)
            << from;
        EXPECT_EQ(stop.asked, from);
        EXPECT_TRUE(image.isNull());
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes) << from;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << from;
    }
}

// A vector picture is written out whole once painted, megabytes at once:
// the stop is asked between pieces of it, and one past the bound is
// refused before anything is written.
TEST(FigurePictures, VectorPicturesAreBoundedAndStopWhileWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int under = int(kVectorUnits / 40), over = int(kVectorUnits / 16);
    for (const char* name : {"lines.svg", "lines.pdf"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        int lines = under;
        StopAt never{0, 1 << 30};
        ASSERT_EQ(write_figure_picture(path, 640, 480, 1, paint_lines, &lines, nullptr,
                                       {StopAt::test, &never}),
                  PictureStatus::written);
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        if (QString(name).endsWith(".svg")) {
            // The stop is asked in the writing, after the paint's question.
            ASSERT_GT(never.asked, 2);
            StopAt stop{0, 2};
            EXPECT_EQ(write_figure_picture(path, 640, 480, 1, paint_lines, &lines, nullptr,
                                           {StopAt::test, &stop}),
                      PictureStatus::halted);
        }
        lines = over;
        EXPECT_EQ(write_figure_picture(path, 640, 480, 1, paint_lines, &lines, nullptr),
                  PictureStatus::too_detailed);
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(name).size(), 1);
    }
}

} // namespace
