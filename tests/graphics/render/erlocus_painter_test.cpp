// The extended root-locus painter through a capturing table: the margin's
// closed forms, the colours of the rows it draws, where it draws them, and
// the views and hosts that must neither hang nor draw outside the plot.
#include "graphics/render/erlocus_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/model/scales.h"
#include "tests/graphics/list_fixture.h"

namespace {

struct Row {
    double x, y;
    int32_t w, zoom;
    std::vector<uint8_t> r, g, b;
};

struct Capture {
    std::vector<Row> rows;
    double px = 1, py = 1;
};

void capture_image(double x, double y, int32_t w, int32_t h, int32_t zx, int32_t, const uint8_t* r,
                   const uint8_t* g, const uint8_t* b, void* context) {
    EXPECT_EQ(h, 1);
    static_cast<Capture*>(context)->rows.push_back(
        {x, y, w, zx, {r, r + w}, {g, g + w}, {b, b + w}});
}

void capture_scale(double* sx, double* sy, void* context) {
    *sx = static_cast<Capture*>(context)->px;
    *sy = static_cast<Capture*>(context)->py;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
constexpr Rgb kBlack{0, 0, 0}, kBlue{0, 0, 255}, kLightBlue{102, 102, 255}, kWhite{255, 255, 255};

// The figure is the 100 x 100 plot rectangle, y growing downward.
class ErlocusPainter : public ::testing::Test {
protected:
    void SetUp() override {
        subplot_reset(&s);
        subplot_set_margins(&s, 0, 0, 0, 0, 0, 0);
        scale_set_rect(&s, 0, 100, 0, 100);
        scratch.assign(1 << 12, 0.0);
        ops.draw_rgb_image = capture_image;
        ops.query_scale = capture_scale;
    }

    // p = s + 1, P = 1 (m = 1), with the given squared levels and colours.
    ListRecord record(std::vector<double> payload) {
        list.data.clear();
        list.add(48, -1, 1, payload);
        ListReader reader(list.data.data(), list.used());
        ListRecord r;
        EXPECT_TRUE(reader.next(&r));
        return r;
    }
    int paint(const ListRecord& r, double x0, double x1, double y0, double y1) {
        scale_set_limits(&s, x0, x1, y0, y1);
        cap.rows.clear();
        return painter_erlocus(r, &s, scratch.data(), int32_t(scratch.size()), &ops, &cap);
    }
    // The row drawn at y (exactly one).
    const Row& row_at(double y) {
        const Row* found = nullptr;
        for (const Row& r : cap.rows)
            if (r.y == y) {
                EXPECT_EQ(found, nullptr) << "two rows at " << y;
                found = &r;
            }
        EXPECT_NE(found, nullptr) << "no row at " << y;
        return found ? *found : cap.rows.at(0);
    }
    static Rgb pixel(const Row& r, int32_t j) { return {r.r.at(j), r.g.at(j), r.b.at(j)}; }

    SubplotRecord s{};
    ListFixture list;
    std::vector<double> scratch;
    DrawingOps ops = kNullDrawingOps;
    Capture cap;
};

const std::vector<double> kUnitShift = {1, 1, 1, 1, 0}; // m, p = s + 1, P = 1, d = 0

TEST(ErlocusMargin, ClosedForms) {
    // p = s^2 + 1 with P = I: 0 at its roots; at 2i the change (0, 3).
    const double p[3] = {1, 0, 1}, cov[4] = {1, 0, 0, 1};
    const ErlocusData e{2, p, cov, 0, nullptr, nullptr};
    double powers[4];
    EXPECT_EQ(erlocus_margin(e, 0, 1, powers), 0);
    EXPECT_DOUBLE_EQ(erlocus_margin(e, 0, 2, powers), 9);
    // On the real axis p(a)^2 / (a^2 + 1).
    EXPECT_DOUBLE_EQ(erlocus_margin(e, 2, 0, powers), 25.0 / 5);
}

TEST_F(ErlocusPainter, BlackBandOnTheRealAxis) {
    // x = -2 + 0.02 j on the axis row (y = 50): e = (x + 1)^2.
    ASSERT_EQ(paint(record(kUnitShift), -2, 0, -1, 1), 0);
    const Row& axis = row_at(50);
    ASSERT_EQ(axis.w, 100);
    EXPECT_EQ(axis.x, 0);
    for (int32_t j = 0; j < 100; ++j) {
        const double d = std::fabs(-2 + 0.02 * j + 1);
        if (d < 0.1 - 0.02) {
            EXPECT_EQ(pixel(axis, j), kBlack) << j;
        }
        if (d > 0.1 + 0.02) {
            EXPECT_FALSE(pixel(axis, j) == kBlack) << j;
        }
    }
    // Distance 0.48 is blue, 0.52 light blue.
    EXPECT_EQ(pixel(axis, 26), kBlue);
    EXPECT_EQ(pixel(axis, 24), kLightBlue);
    // Each row above the axis is drawn again below it, the axis row once:
    // every pixel row of the plot exactly once.
    ASSERT_EQ(cap.rows.size(), 100u);
    for (int y = 0; y < 100; ++y)
        row_at(y);
    EXPECT_EQ(row_at(30).r, row_at(70).r);
}

TEST_F(ErlocusPainter, LevelsComparedAsStored) {
    // Levels 0.5 and 1 stored as 0.25 and 1, red and green: e = 0.2 is red.
    std::vector<double> payload = {1, 1, 1, 1, 2, 0.25, 1, 0};
    const uint8_t bytes[6] = {255, 0, 0, 0, 255, 0};
    std::memcpy(&payload[7], bytes, 6);
    ASSERT_EQ(paint(record(payload), -2, 0, -1, 1), 0);
    const Row& axis = row_at(50);
    const double x_02 = -1 + std::sqrt(0.2); // e = 0.2
    EXPECT_EQ(pixel(axis, int32_t(std::lround((x_02 + 2) / 0.02))), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(axis, int32_t(std::lround((-1 + 0.8 + 2) / 0.02))), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixel(axis, 0), kWhite); // e = 1, not below the last level
}

TEST_F(ErlocusPainter, ViewAboveTheAxisDrawsNoMirrorRows) {
    ASSERT_EQ(paint(record(kUnitShift), -2, 0, 0.5, 1.5), 0);
    ASSERT_EQ(cap.rows.size(), 100u);
    for (size_t k = 0; k < cap.rows.size(); ++k) {
        EXPECT_GE(cap.rows[k].y, 0);
        EXPECT_LT(cap.rows[k].y, 100);
        for (size_t q = 0; q < k; ++q)
            EXPECT_NE(cap.rows[k].y, cap.rows[q].y);
    }
}

// A finer device pixel still gets one evaluation per drawing unit, zoomed;
// a pixel size of 0 counts as 1; neither a deep zoom far from 0 nor a view
// of no height hangs.
TEST_F(ErlocusPainter, PixelSizesAndDeepZoom) {
    const ListRecord r = record(kUnitShift);
    ASSERT_EQ(paint(r, -2, 0, -1, 1), 0);
    const std::vector<Row> screen = cap.rows;
    cap.px = cap.py = 0.25;
    ASSERT_EQ(paint(r, -2, 0, -1, 1), 0);
    ASSERT_EQ(cap.rows.size(), screen.size());
    for (size_t k = 0; k < screen.size(); ++k) {
        EXPECT_EQ(cap.rows[k].y, screen[k].y);
        EXPECT_EQ(cap.rows[k].w, screen[k].w);
        EXPECT_EQ(cap.rows[k].zoom, 4);
        EXPECT_EQ(cap.rows[k].b, screen[k].b);
    }
    cap.px = cap.py = 0;
    ASSERT_EQ(paint(r, -2, 0, -1, 1), 0);
    EXPECT_EQ(cap.rows.size(), screen.size());

    cap.px = cap.py = 1;
    ASSERT_EQ(paint(r, 1e15, 1e15 + 1, 1e15, 1e15 + 1), 0);
    EXPECT_LE(cap.rows.size(), 101u);
    for (const Row& row : cap.rows)
        EXPECT_LE(row.w, 101);
    ASSERT_EQ(paint(r, -2, 0, 1, 1), 0);
}

TEST_F(ErlocusPainter, RestoredRecordsThatDisagreeDrawNothing) {
    const std::vector<std::vector<double>> bad = {
        {2, 1, 1, 1, 0},             // m = 2 needs 9 doubles
        {1.5, 1, 1, 1, 0},           // m not whole
        {0, 1, 0},                   // no degree
        {1, 1, 1, 1, -1},            // d below 0
        {1, 1, 1, 1, 1, 0.25},       // one level without its colour double
        {1, 1, 1, 1, 1, 0.25, 0, 0}, // a double too many
        {1e10, 0},                   // m far past the record
    };
    for (const auto& payload : bad) {
        EXPECT_EQ(paint(record(payload), -2, 0, -1, 1), 0);
        EXPECT_TRUE(cap.rows.empty()) << payload[0];
    }
}

TEST_F(ErlocusPainter, ScratchForOneRowOrTheRoomRule) {
    const ListRecord r = record(kUnitShift);
    scratch.assign((3 * 100 + 8) / 8 + 2 - 1, 0.0);
    EXPECT_EQ(paint(r, -2, 0, -1, 1), 10001);
    EXPECT_TRUE(cap.rows.empty());
    scratch.assign((3 * 100 + 8) / 8 + 2, 0.0);
    EXPECT_EQ(paint(r, -2, 0, -1, 1), 0);
    EXPECT_FALSE(cap.rows.empty());
    ops.draw_rgb_image = nullptr;
    EXPECT_EQ(paint(r, -2, 0, -1, 1), 0);
}

} // namespace
