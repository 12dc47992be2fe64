// Images and colour cells: the colour of a value, resampling into device
// pixels (the planes handed to draw_rgb_image compared), whole-pixel zoom,
// deep zoom, bands of rows in a small scratch, colour-cell greys and
// records whose counts run past their length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/record_payload.h"
#include "graphics/model/scales.h"
#include "graphics/render/drawing/image_painters.h"
#include "graphics/render/drawing/recording_ops.h"
#include "graphics/render/renderer.h"

namespace {

const double kNaN = std::nan("");

// The draw_rgb_image calls of a draw.
struct Drawn {
    double x, y;
    int32_t w, h;
    std::vector<uint8_t> r, g, b; // g and b empty: grey
};

struct Capture {
    std::vector<Drawn> images;
    double px = 1, py = 1;
};

void capture_image(double x, double y, int32_t w, int32_t h, int32_t, int32_t, const uint8_t* r,
                   const uint8_t* g, const uint8_t* b, void* context) {
    Drawn d{x, y, w, h, {}, {}, {}};
    const size_t n = size_t(w) * size_t(h);
    d.r.assign(r, r + n);
    if (g) d.g.assign(g, g + n);
    if (b) d.b.assign(b, b + n);
    static_cast<Capture*>(context)->images.push_back(d);
}

void capture_scale(double* sx, double* sy, void* context) {
    *sx = static_cast<Capture*>(context)->px;
    *sy = static_cast<Capture*>(context)->py;
}

DrawingOps capture_ops() {
    DrawingOps ops = kNullDrawingOps;
    ops.draw_rgb_image = capture_image;
    ops.query_scale = capture_scale;
    return ops;
}

// A subplot whose plot rectangle is the 100 x 100 figure, data 0 .. 100 on
// both axes: X = x, Y = 100 - y.
class Images : public ::testing::Test {
protected:
    void SetUp() override {
        subplot_reset(&s);
        // The plot fills the subplot: no margins, and no labels to make
        // room for.
        subplot_set_options(&s, 0, kOptionMargins);
        subplot_set_margins(&s, 0, 0, 0, 0, 0, 0);
        scale_set_rect(&s, 0, 100, 0, 100);
        scale_set_limits(&s, 0, 100, 0, 100);
        scratch.assign(1 << 16, 0.0);
    }

    int draw(const ImageRaster& im, double x, double y, double w, double h,
             const double* map = nullptr, int32_t count = 0) {
        cap.images.clear();
        return draw_image(im, map, count, scratch.data(), int32_t(scratch.size()), &s, &ops, &cap,
                          x, y, w, h);
    }

    SubplotRecord s{};
    std::vector<double> scratch;
    DrawingOps ops = capture_ops();
    Capture cap;
};

TEST_F(Images, SubplotMapsDataToPixels) {
    double X = 0, Y = 0, x = 10, y = 10;
    transform_points(&s, &x, &y, nullptr, 1, &X, &Y, nullptr);
    EXPECT_DOUBLE_EQ(X, 10);
    EXPECT_DOUBLE_EQ(Y, 90);
}

TEST(ColormapColor, PicksEntriesAndGivesNaNNoColour) {
    // Reds 0, 0.2, 0.6, 1; no green; blue 1 - red.
    const double map[12] = {0, 0.2, 0.6, 1, 0, 0, 0, 0, 1, 0.8, 0.4, 0};
    const ColorWord entry[4] = {0xffff0000u, 0xffcc0033u, 0xff660099u, 0xff0000ffu};
    struct Case {
        double v;
        int k;
    };
    for (const Case& c : {Case{0.99, 3}, Case{1.0, 3}, Case{7, 3}, Case{0.25, 1}, Case{0.2, 0},
                          Case{-0.1, 0}, Case{0.5, 2}}) {
        SCOPED_TRACE(c.v);
        ColorWord out = 0;
        ASSERT_TRUE(colormap_color(map, 4, c.v, &out));
        EXPECT_EQ(out, entry[c.k]);
    }
    ColorWord out = 0x12345678u;
    EXPECT_FALSE(colormap_color(map, 4, kNaN, &out));
    EXPECT_FALSE(colormap_color(nullptr, 0, kNaN, &out));
    EXPECT_EQ(out, 0x12345678u);
    // Without entries: grey, floor(255.9999 v) inside [0, 1].
    for (const auto& [v, g] : {std::pair{0.5, 127u}, {-1.0, 0u}, {2.0, 255u}, {1.0, 255u}}) {
        ASSERT_TRUE(colormap_color(nullptr, 0, v, &out));
        EXPECT_EQ(out, 0xff000000u | g << 16 | g << 8 | g);
    }
}

// A 2 x 2 grey image [0 255; 255 0] shown 4 x 4 pixels large.
TEST_F(Images, SamplesATwoByTwoImageInEachMode) {
    const uint8_t samples[4] = {0, 255, 255, 0};
    ImageRaster im{samples, 2, 2, false, false, false, 0};
    const std::vector<uint8_t> blocks = {0,   0,   255, 255, 0,   0,   255, 255,
                                         255, 255, 0,   0,   255, 255, 0,   0};
    for (int32_t mode : {0, 2}) {
        im.sampling = mode;
        ASSERT_EQ(draw(im, 10, 10, 4, 4), 0);
        ASSERT_EQ(cap.images.size(), 1u);
        const Drawn& d = cap.images[0];
        EXPECT_EQ(d.x, 10);
        EXPECT_EQ(d.y, 86); // the first row on top
        EXPECT_EQ(d.w, 4);
        EXPECT_EQ(d.h, 4);
        EXPECT_EQ(d.r, blocks);
        EXPECT_TRUE(d.g.empty() && d.b.empty());
    }
    // Bilinear: positions 0, 1/3, 2/3, 1 in each direction.
    im.sampling = 1;
    ASSERT_EQ(draw(im, 10, 10, 4, 4), 0);
    const std::vector<uint8_t> bilinear = {0,   85,  170, 255, 85,  113, 142, 170,
                                           170, 142, 113, 85,  255, 170, 85,  0};
    EXPECT_EQ(cap.images.at(0).r, bilinear);
    // Bicubic: the corners keep their samples, everything inside the range
    // and symmetric like the image.
    im.sampling = 3;
    ASSERT_EQ(draw(im, 10, 10, 4, 4), 0);
    const std::vector<uint8_t>& cubic = cap.images.at(0).r;
    ASSERT_EQ(cubic.size(), 16u);
    EXPECT_EQ(cubic[0], 0);
    EXPECT_EQ(cubic[3], 255);
    EXPECT_EQ(cubic[12], 255);
    EXPECT_EQ(cubic[15], 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(cubic[size_t(4 * i + j)], cubic[size_t(4 * j + i)]);
    EXPECT_GT(cubic[1], 0);
    EXPECT_LT(cubic[1], cubic[2]);
}

// Whole-pixel zoom: 10 columns on 35 pixels are 30 pixels, 2.5 to the right.
TEST_F(Images, IntegerZoomDrawsWholeMultiples) {
    std::vector<uint8_t> samples(10);
    for (int i = 0; i < 10; ++i)
        samples[size_t(i)] = uint8_t(i);
    const ImageRaster im{samples.data(), 1, 10, false, false, true, 0};
    ASSERT_EQ(draw(im, 20, 50, 35, 2), 0);
    ASSERT_EQ(cap.images.size(), 1u);
    const Drawn& d = cap.images[0];
    EXPECT_EQ(d.x, 22.5);
    EXPECT_EQ(d.w, 30);
    EXPECT_EQ(d.h, 2);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(d.r[size_t(i)], i / 3);
}

// An image 2^42 pixels wide, all but its last 64 left of the plot
// rectangle: the visible part starts at the plot's edge and shows the last
// column; 2^40 pixels a sample.
TEST_F(Images, DeepZoomKeepsPixelOffsetsExact) {
    std::vector<uint8_t> samples(16);
    for (int i = 0; i < 16; ++i)
        samples[size_t(i)] = uint8_t(10 * i);
    const ImageRaster im{samples.data(), 4, 4, false, false, false, 0};
    const double wide = std::ldexp(1.0, 42);
    ASSERT_EQ(draw(im, 64 - wide, 0, wide, 64), 0);
    ASSERT_EQ(cap.images.size(), 1u);
    const Drawn& d = cap.images[0];
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 36);
    EXPECT_EQ(d.w, 64);
    EXPECT_EQ(d.h, 64);
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(d.r[size_t(64 * j + i)], samples[size_t(4 * (j / 16) + 3)]);
    // Corners that map to NaN or an infinity draw nothing.
    for (double bad : {kNaN, HUGE_VAL, 1e308}) {
        ASSERT_EQ(draw(im, bad, 0, 10, 10), 0);
        ASSERT_EQ(draw(im, 0, 0, bad, 10), 0);
        EXPECT_TRUE(cap.images.empty());
    }
}

// Clipped on the right and at the top: whole pixels dropped in proportion.
TEST_F(Images, HalfOutsideIsClippedInPixels) {
    const uint8_t samples[2] = {10, 20};
    const ImageRaster im{samples, 1, 2, false, false, false, 0};
    ASSERT_EQ(draw(im, 60, 80, 80, 40), 0);
    ASSERT_EQ(cap.images.size(), 1u);
    const Drawn& d = cap.images[0];
    EXPECT_EQ(d.x, 60);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.w, 40);
    EXPECT_EQ(d.h, 20);
    EXPECT_EQ(d.r, std::vector<uint8_t>(800, 10));
}

TEST_F(Images, WideSamplesBecomeBytes) {
    const uint16_t words[3] = {65535, 257, 256};
    uint8_t samples[6];
    std::memcpy(samples, words, 6);
    ImageRaster im{samples, 1, 3, true, false, false, 0};
    ASSERT_EQ(draw(im, 0, 0, 3, 1), 0);
    EXPECT_EQ(cap.images.at(0).r, (std::vector<uint8_t>{255, 1, 0}));
    // Rounded when interpolated.
    im.sampling = 1;
    ASSERT_EQ(draw(im, 0, 0, 3, 1), 0);
    EXPECT_EQ(cap.images.at(0).r, (std::vector<uint8_t>{255, 1, 1}));
}

// Fewer than 2 samples or 2 pixels along a direction: nearest there.
TEST_F(Images, SmallImagesInterpolateOnlyWhereTheyCan) {
    const uint8_t samples[5] = {0, 40, 80, 120, 160};
    for (int32_t mode : {1, 3}) {
        SCOPED_TRACE(mode);
        const ImageRaster row{samples, 1, 5, false, false, false, mode};
        ASSERT_EQ(draw(row, 0, 0, 9, 3), 0);
        const Drawn& d = cap.images.at(0);
        ASSERT_EQ(d.w, 9);
        ASSERT_EQ(d.h, 3);
        // Bicubic bends near the clamped edges; both pass the samples.
        for (int i = 0; i < 9; ++i) {
            if (mode == 3 && i % 2 == 1) continue;
            EXPECT_EQ(d.r[size_t(i)], 20 * i);
            EXPECT_EQ(d.r[size_t(18 + i)], 20 * i);
        }
        const ImageRaster column{samples, 5, 1, false, false, false, mode};
        ASSERT_EQ(draw(column, 0, 0, 1, 5), 0);
        EXPECT_EQ(cap.images.at(0).r, (std::vector<uint8_t>{0, 40, 80, 120, 160}));
    }
}

// A colour-mapped image drawn into a quarter of the room it needs: bands of
// whole rows, one below the other, whose pixels are those of one draw.
TEST_F(Images, BandsOfRowsEqualOneDraw) {
    std::vector<uint8_t> samples(3 * 64);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 7);
    const double map[6] = {0, 1, 0.5, 0.5, 1, 0};
    for (bool rgb : {false, true}) {
        SCOPED_TRACE(rgb);
        const ImageRaster im{samples.data(), 8, 8, false, rgb, false, 0};
        ASSERT_EQ(draw(im, 0, 0, 64, 64, map, 2), 0);
        ASSERT_EQ(cap.images.size(), 1u);
        const Drawn whole = cap.images[0];
        ASSERT_EQ(whole.g.size(), 64u * 64u);

        // The taps, the colour table when mapped, then 16 of the 64 rows.
        const size_t table = rgb ? 0 : 3 * 256;
        scratch.assign((8 * 64 + table + 3 * 64 * 16) / 8, 0.0);
        ASSERT_EQ(draw(im, 0, 0, 64, 64, map, 2), 0);
        ASSERT_EQ(cap.images.size(), 4u);
        Drawn joined{0, 0, 64, 0, {}, {}, {}};
        for (size_t k = 0; k < 4; ++k) {
            const Drawn& band = cap.images[k];
            EXPECT_EQ(band.x, whole.x);
            EXPECT_EQ(band.y, whole.y + 16 * double(k));
            EXPECT_EQ(band.w, 64);
            EXPECT_EQ(band.h, 16);
            joined.r.insert(joined.r.end(), band.r.begin(), band.r.end());
            joined.g.insert(joined.g.end(), band.g.begin(), band.g.end());
            joined.b.insert(joined.b.end(), band.b.begin(), band.b.end());
        }
        EXPECT_EQ(joined.r, whole.r);
        EXPECT_EQ(joined.g, whole.g);
        EXPECT_EQ(joined.b, whole.b);

        // Not one row: 10001 and nothing drawn.
        scratch.assign((8 * 64 + table + 3 * 64) / 8 - 1, 0.0);
        EXPECT_EQ(draw(im, 0, 0, 64, 64, map, 2), kPlotOverflow);
        EXPECT_TRUE(cap.images.empty());
        scratch.assign(1 << 16, 0.0);
    }
}

// The pixel of each sample through a 2-entry map: below one half the first.
TEST_F(Images, OnePlaneGoesThroughTheColourMap) {
    const uint8_t samples[2] = {100, 200};
    const double map[6] = {1, 0, 0, 0, 0, 1};
    const ImageRaster im{samples, 1, 2, false, false, false, 0};
    ASSERT_EQ(draw(im, 0, 0, 2, 1, map, 2), 0);
    const Drawn& d = cap.images.at(0);
    EXPECT_EQ(d.r, (std::vector<uint8_t>{255, 0}));
    EXPECT_EQ(d.g, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(d.b, (std::vector<uint8_t>{0, 255}));
}

// --- Through the renderer ---------------------------------------------------

struct List {
    std::vector<double> d;
    List& record(int32_t opcode, const std::vector<double>& payload) {
        d.insert(d.end(), {double(opcode), -1, -1, double(payload.size())});
        d.insert(d.end(), payload.begin(), payload.end());
        return *this;
    }
};

double bytes(std::initializer_list<uint8_t> b) {
    double d = 0;
    std::memcpy(&d, std::data(b), std::min<size_t>(b.size(), 8));
    return d;
}

std::vector<double> default_short_style(char line_style) {
    PlotStyle style;
    init_plot_style(&style);
    style.line_style = line_style;
    std::vector<double> r(kRecordHeader + kShortStyleSize, 0.0);
    pack_plot_style(style, 0, r.data(), true);
    return {r.begin() + kRecordHeader, r.end()};
}

// A pcolor record: no line style, the flags, m, n, then the values.
std::vector<double> cells(char line_style, double flags, double m, double n,
                          std::initializer_list<double> values) {
    std::vector<double> p = default_short_style(line_style);
    p.insert(p.end(), {flags, m, n});
    p.insert(p.end(), values);
    return p;
}

class RenderedImages : public Images {
protected:
    std::string render(List& list) {
        rec.clear();
        RenderInput in{};
        in.list = list.d.data();
        in.length = int32_t(list.d.size());
        in.scratch = scratch.data();
        in.scratch_length = int32_t(scratch.size());
        in.subplot = &s;
        in.edit = {-1, 0, 0, 0};
        in.ops = &rec.ops();
        in.context = rec.context();
        int32_t at = 0;
        render_display_list(in, &at, &status);
        return rec.transcript();
    }
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    DrawingRecorder rec;
    int status = -1;
};

// Corners 0 0 1 1 without a colour map: one cell, grey 127, filled as a
// cell that abuts others (draw flag 4); a NaN corner leaves its cell out;
// with a map the cell takes the entry of its mean.
TEST_F(RenderedImages, ColourCellsTakeTheMeanOfTheirCorners) {
    List list;
    list.record(kOpSubplotStart, {0}).record(kOpPcolor, cells(0, 0, 2, 2, {0, 0, 1, 1}));
    std::string t = render(list);
    EXPECT_EQ(status, 0);
    EXPECT_NE(t.find("polyline 4 {0 0 0 04 04 #7f7f7fff #7f7f7fff #000000ff #ffffffff} "
                     "1,99 2,99 2,98 1,98\n"),
              std::string::npos)
        << t;

    List nan;
    nan.record(kOpSubplotStart, {0}).record(kOpPcolor, cells(0, 0, 2, 3, {0, 0, kNaN, 1, 1, 1}));
    t = render(nan);
    EXPECT_EQ(count(t, "polyline 4 "), 1u) << t;

    List mapped;
    mapped.record(kOpSubplotStart, {0})
        .record(kOpColormap, {2, 1, 0, 0, 0, 0, 1})
        .record(kOpPcolor, cells(0, 0, 2, 2, {0, 0, 0.5, 0.5}));
    t = render(mapped);
    EXPECT_NE(t.find("polyline 4 {0 0 0 04 04 #ff0000ff #ff0000ff"), std::string::npos) << t;
}

// Records from a restored list that promise more than they hold are
// skipped; the records around them are drawn.
TEST_F(RenderedImages, RecordsRunningPastTheirLengthAreSkipped) {
    const double two = bytes({1, 2, 3, 4});
    List list;
    list.record(kOpSubplotStart, {0})
        .record(kOpColormap, {3, 1, 0, 0, 0, 0}) // 3 colours, 5 components
        .record(kOpImage, {0, 2, 2, 0, 0, 2, 2, two})
        .record(kOpImage, {0, 3, 3, 0, 0, 2, 2, two})    // 9 bytes in 8
        .record(kOpImageRgb, {1, 1, 1, 0, 0, 2, 2, two}) // 6 bytes: fits
        .record(kOpImageRgb, {1, 1, 2, 0, 0, 2, 2, two}) // 12 bytes in 8
        .record(kOpImage, {0, kNaN, 2, 0, 0, 2, 2, two})
        .record(kOpImage, {0, 2})
        .record(kOpPcolor, cells(0, 0, 2, 2, {0, 0, 1}))
        .record(kOpPcolor, cells(0, 5, 2, 2, {1, 2, 1, 2, 0, 0, 1})) // x and y need 4 more
        .record(kOpPcolor, cells(0, 0, 2, 2, {0, 0, 1, 1}));
    const std::string t = render(list);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count(t, "\nimage "), 2u) << t;
    EXPECT_EQ(count(t, "polyline 4 "), 1u) << t;
    // Without the (skipped) colour map the first image is grey.
    EXPECT_NE(t.find("image 0 98 2 2 1 1 "), std::string::npos) << t;
}

// Cell edges for a visible line style: a line through each row and each
// column of corners.
TEST_F(RenderedImages, CellEdgesFollowRowsAndColumns) {
    List list;
    list.record(kOpSubplotStart, {0})
        .record(kOpPcolor, cells('_', dl::Pcolor::x_vector | dl::Pcolor::y_matrix, 2, 3,
                                 {10, 20, 30, 1, 2, 3, 4, 5, 6, 0, 0, 0, 1, 1, 1}));
    const std::string t = render(list);
    EXPECT_EQ(count(t, "polyline 4 "), 2u) << t;
    EXPECT_NE(t.find("} 10,99 20,98 30,97\n"), std::string::npos) << t;
    EXPECT_NE(t.find("} 10,96 20,95 30,94\n"), std::string::npos) << t;
    EXPECT_NE(t.find("} 20,95 20,98\n"), std::string::npos) << t;
}

TEST(ImageScratchNeed, IsTheColourTableOfOnePlane) {
    List list;
    list.record(kOpImage, {0, 1, 1, 0, 0, 1, 1, 0})
        .record(kOpImageRgb, {0, 1, 1, 0, 0, 1, 1, 0})
        .record(kOpImageRgb, {1, 1, 1, 0, 0, 1, 1, 0});
    EXPECT_EQ(display_list_scratch_need(list.d.data(), int32_t(list.d.size())), 3 * 65536 / 8);
}

} // namespace
