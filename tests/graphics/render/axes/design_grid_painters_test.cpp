// The control-design grids through a table that keeps every point at full
// precision: each point drawn is read back through the subplot's mapping
// and must lie on the curve it belongs to (|log z| = w, the damping of a
// spiral, |G / (1 + G)| = M), and the counts of lines and circles follow
// the grid level, the view and the operations the host has.
#include "graphics/render/axes/design_grid_painters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/display_list.h"
#include "graphics/model/figure_settings.h"
#include "graphics/model/scales.h"
#include "tests/graphics/laid_out_subplot.h"

namespace {

using cplx = std::complex<double>;

struct Line {
    std::vector<double> x, y; // data values, read back
};
struct Circle {
    double cx, cy, rx, ry; // data values, read back
    ColorWord colour;
};

// Every polyline and ellipse, read back into data values of the subplot.
struct Capture {
    const SubplotRecord* s = nullptr;
    std::vector<Line> lines;
    std::vector<Circle> circles;
    DrawingOps ops = kNullDrawingOps;

    explicit Capture(const SubplotRecord* subplot, bool ellipses = true) : s(subplot) {
        ops.draw_polyline = polyline;
        if (ellipses) ops.draw_ellipse = ellipse;
    }
    void clear() {
        lines.clear();
        circles.clear();
    }
    static void polyline(const double* X, const double* Y, int32_t n, const PlotStyle*,
                         void* context) {
        auto* c = static_cast<Capture*>(context);
        Line l;
        for (int32_t i = 0; i < n; ++i) {
            double x = 0, y = 0;
            drawing_to_data(c->s, X[i], Y[i], &x, &y);
            l.x.push_back(x);
            l.y.push_back(y);
        }
        c->lines.push_back(l);
    }
    static void ellipse(double cx, double cy, double rx, double ry, const PlotStyle* style,
                        void* context) {
        auto* c = static_cast<Capture*>(context);
        Circle e{0, 0, rx / std::fabs(c->s->scale_x), ry / std::fabs(c->s->scale_y),
                 style->line_color};
        drawing_to_data(c->s, cx, cy, &e.cx, &e.cy);
        c->circles.push_back(e);
    }
};

const PlotStyle& grid_style() {
    return kDefaultFigureSettings.styles[kGridStyle];
}

// Natural frequency w: z = e^{s} with |s| = w on both halves.
TEST(ZPlaneGrid, FrequencyCurvePointsHaveLogMagnitudeW) {
    SubplotRecord s = laid_out_subplot(-1.1, 1.1, -1.1, 1.1);
    Capture c(&s);
    for (double w : {M_PI / 10, 1.0, 2.5, M_PI}) {
        c.clear();
        draw_z_frequency_curve(&s, grid_style(), w, &c.ops, &c);
        ASSERT_EQ(c.lines.size(), 2u) << w;
        for (size_t k = 0; k < 2; ++k) {
            const Line& l = c.lines[k];
            ASSERT_EQ(l.x.size(), 16u);
            for (size_t i = 0; i < 16; ++i) {
                EXPECT_NEAR(std::abs(std::log(cplx(l.x[i], l.y[i]))), w, 1e-9)
                    << "w " << w << ", half " << k << ", point " << i;
                EXPECT_NEAR(l.y[i], k == 0 ? c.lines[0].y[i] : -c.lines[0].y[i], 1e-12);
            }
        }
        EXPECT_NEAR(c.lines[0].x.back(), std::exp(-w), 1e-12);
        EXPECT_EQ(c.lines[0].y.back(), 0);
    }
}

// A spiral of damping zeta: -Re(log z) / |log z| = zeta on every point but
// the start at 1 and the crossing of the real axis. Chunks go on from the
// true last point: the upper passes never go below the axis, and each
// starts where the one before ended.
TEST(ZPlaneGrid, DampingSpiralPointsHaveTheirDamping) {
    SubplotRecord s = laid_out_subplot(-1.1, 1.1, -1.1, 1.1);
    Capture c(&s);
    for (double zeta : {0.0, 0.1, 0.3, 0.5, 0.7, 0.9}) {
        c.clear();
        draw_z_damping_curve(&s, grid_style(), zeta, &c.ops, &c);
        ASSERT_GE(c.lines.size(), 2u) << zeta;
        ASSERT_EQ(c.lines.size() % 2, 0u) << zeta;
        for (size_t k = 0; k < c.lines.size(); k += 2) {
            const Line& up = c.lines[k];
            const Line& down = c.lines[k + 1];
            ASSERT_LE(up.x.size(), 16u);
            ASSERT_EQ(up.x.size(), down.x.size());
            if (k > 0) {
                EXPECT_EQ(up.x[0], c.lines[k - 2].x.back()) << zeta << ", chunk " << k / 2;
                EXPECT_EQ(up.y[0], c.lines[k - 2].y.back()) << zeta << ", chunk " << k / 2;
            }
            for (size_t i = 0; i < up.x.size(); ++i) {
                EXPECT_GE(up.y[i], 0) << zeta << ", chunk " << k / 2 << ", point " << i;
                EXPECT_EQ(down.x[i], up.x[i]);
                EXPECT_NEAR(down.y[i], -up.y[i], 1e-12);
                const bool start = k == 0 && i == 0;
                const bool crossing = k + 2 == c.lines.size() && i + 1 == up.x.size();
                if (start || crossing) continue;
                const cplx l = std::log(cplx(up.x[i], up.y[i]));
                EXPECT_NEAR(-l.real() / std::abs(l), zeta, 1e-9)
                    << zeta << ", chunk " << k / 2 << ", point " << i;
            }
        }
        // It ends on the negative real axis.
        const Line& last = c.lines[c.lines.size() - 2];
        EXPECT_EQ(last.y.back(), 0) << zeta;
        EXPECT_LT(last.x.back(), 0) << zeta;
    }
}

TEST(ZPlaneGrid, UndampedSpiralIsTheUnitCircleDownToMinusOne) {
    SubplotRecord s = laid_out_subplot(-1.1, 1.1, -1.1, 1.1);
    Capture c(&s);
    draw_z_damping_curve(&s, grid_style(), 0, &c.ops, &c);
    // 63 steps of 0.05 rad: chunks of 16, 16, 16, 16 and 4 points.
    ASSERT_EQ(c.lines.size(), 10u);
    for (const Line& l : c.lines)
        for (size_t i = 0; i < l.x.size(); ++i)
            EXPECT_NEAR(std::hypot(l.x[i], l.y[i]), 1, i + 1 == l.x.size() ? 1e-3 : 1e-9);
    for (size_t k : {8u, 9u}) {
        EXPECT_NEAR(c.lines[k].x.back(), -1, 1e-3);
        EXPECT_GT(c.lines[k].x.back(), -1);
        EXPECT_EQ(c.lines[k].y.back(), 0);
    }
}

TEST(ZPlaneGrid, DampingOneIsTheSegmentAndOutsideNothing) {
    SubplotRecord s = laid_out_subplot(-1.1, 1.1, -1.1, 1.1);
    Capture c(&s);
    draw_z_damping_curve(&s, grid_style(), 1, &c.ops, &c);
    ASSERT_EQ(c.lines.size(), 1u);
    ASSERT_EQ(c.lines[0].x.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(c.lines[0].x[i], double(i), 1e-12);
        EXPECT_NEAR(c.lines[0].y[i], 0, 1e-12);
    }
    for (double zeta : {1.2, -0.1, double(NAN), HUGE_VAL}) {
        c.clear();
        draw_z_damping_curve(&s, grid_style(), zeta, &c.ops, &c);
        EXPECT_TRUE(c.lines.empty()) << zeta;
    }
}

// Without the fine flag the unit circle alone; with it nine spirals
// (0.1 ... 0.9) and ten frequency curves (pi/10 ... pi) besides.
TEST(ZPlaneGrid, FineAddsNineSpiralsAndTenCurves) {
    SubplotRecord s = laid_out_subplot(-1.1, 1.1, -1.1, 1.1);
    Capture grid(&s), parts(&s);
    draw_zgrid(&s, grid_style(), false, &grid.ops, &grid);
    EXPECT_TRUE(grid.lines.empty());
    ASSERT_EQ(grid.circles.size(), 1u);
    EXPECT_NEAR(grid.circles[0].rx, 1, 1e-12);
    EXPECT_NEAR(grid.circles[0].ry, 1, 1e-12);

    grid.clear();
    draw_zgrid(&s, grid_style(), true, &grid.ops, &grid);
    EXPECT_EQ(grid.circles.size(), 1u);
    size_t spirals = 0;
    for (int i = 1; i <= 9; ++i) {
        const size_t before = parts.lines.size();
        draw_z_damping_curve(&s, grid_style(), 0.1 * i, &parts.ops, &parts);
        spirals += parts.lines.size() > before;
    }
    for (int i = 1; i <= 10; ++i)
        draw_z_frequency_curve(&s, grid_style(), i * M_PI / 10, &parts.ops, &parts);
    EXPECT_EQ(spirals, 9u);
    ASSERT_EQ(grid.lines.size(), parts.lines.size());
    for (size_t k = 0; k < grid.lines.size(); ++k) {
        EXPECT_EQ(grid.lines[k].x, parts.lines[k].x) << k;
        EXPECT_EQ(grid.lines[k].y, parts.lines[k].y) << k;
    }
    // The last curve is w = pi, from -1.
    EXPECT_NEAR(grid.lines[grid.lines.size() - 2].x[0], -1, 1e-12);
}

// On a logarithmic axis the unit circle is no circle: none is drawn.
TEST(ZPlaneGrid, NoUnitCircleOnLogarithmicAxes) {
    SubplotRecord s = laid_out_subplot(0.1, 10, 0.1, 10, 0x1);
    Capture c(&s);
    draw_unit_circle(&s, grid_style(), &c.ops, &c);
    EXPECT_TRUE(c.circles.empty());
}

// The circles' radii are R i / 10 with R the smallest pi 10^k not below
// the distance to the left edge.
TEST(SPlaneGrid, CirclesFollowTheLeftEdge) {
    const struct {
        double left;
        double radius;
    } cases[] = {{-2, M_PI}, {-50, 100 * M_PI}, {-0.2, 0.1 * M_PI}, {-3.2, 10 * M_PI}};
    for (const auto& c : cases) {
        SubplotRecord s = laid_out_subplot(c.left, 1, -5, 5);
        EXPECT_NEAR(s_plane_left_edge(&s), c.left, 1e-12 * std::fabs(c.left));
        Capture cap(&s);
        draw_sgrid(&s, grid_style(), true, &cap.ops, &cap);
        ASSERT_EQ(cap.circles.size(), 10u) << c.left;
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_NEAR(cap.circles[i].rx, c.radius * double(i + 1) / 10, 1e-9 * c.radius)
                << c.left << ", circle " << i;
            EXPECT_NEAR(cap.circles[i].cx, 0, 1e-9 * c.radius);
            EXPECT_NEAR(cap.circles[i].cy, 0, 1e-9 * c.radius);
        }
        // The imaginary axis and nine pairs of rays.
        ASSERT_EQ(cap.lines.size(), 10u);
        EXPECT_EQ(cap.lines[0].x.size(), 2u);
        for (size_t k = 1; k < 10; ++k)
            EXPECT_EQ(cap.lines[k].x.size(), 3u);
    }
}

TEST(SPlaneGrid, RaysReachTheLeftEdge) {
    SubplotRecord s = laid_out_subplot(-2, 1, -5, 5);
    Capture c(&s);
    draw_s_damping_rays(&s, grid_style(), 0.5, &c.ops, &c);
    ASSERT_EQ(c.lines.size(), 1u);
    const Line& l = c.lines[0];
    const double y = 2 * std::sqrt(0.75) / 0.5; // 3.4641
    const double x[3] = {-2, 0, -2}, ys[3] = {y, 0, -y};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(l.x[i], x[i], 1e-9) << i;
        EXPECT_NEAR(l.y[i], ys[i], 1e-9) << i;
    }
    // Damping 0 is the imaginary axis across the plot.
    c.clear();
    draw_s_damping_rays(&s, grid_style(), 0, &c.ops, &c);
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_NEAR(c.lines[0].x[0], 0, 1e-12);
    EXPECT_NEAR(c.lines[0].x[1], 0, 1e-12);
    // Without the fine flag only the axis.
    c.clear();
    draw_sgrid(&s, grid_style(), false, &c.ops, &c);
    EXPECT_EQ(c.lines.size(), 1u);
    EXPECT_TRUE(c.circles.empty());
}

// A ray whose end lies far beyond the plot reaches the host cut to a box
// about the plot, still on the ray.
TEST(SPlaneGrid, FarRaysAreCutOnTheirLine) {
    SubplotRecord s = laid_out_subplot(-1, 1, -1e-9, 1e-9);
    Capture c(&s);
    draw_s_damping_rays(&s, grid_style(), 0.5, &c.ops, &c);
    ASSERT_EQ(c.lines.size(), 1u);
    const Line& l = c.lines[0];
    ASSERT_EQ(l.x.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_LT(std::fabs(l.y[i]), 1e-8) << i;
        if (i != 1) {
            EXPECT_NEAR(l.y[i] / l.x[i], (i == 0 ? 1 : -1) * -std::sqrt(3.0), 1e-6);
        }
    }
}

// Every point of an M-circle has |G / (1 + G)| = M; at x [-4, 2], y [-3, 3]
// (q = 1.2) only the 20 and 10 degree phase circles are drawn.
TEST(HallChart, GainCirclesAndThePhaseCirclesThatShow) {
    SubplotRecord s = laid_out_subplot(-4, 2, -3, 3);
    Capture c(&s);
    draw_hgrid(&s, grid_style(), true, &c.ops, &c);
    // The unit circle, ten gain circles, the 90 degree circle, two pairs.
    ASSERT_EQ(c.circles.size(), 16u);
    const double exponents[10] = {-1, -0.5, -0.3, -0.2, -0.1, 0.1, 0.2, 0.3, 0.5, 1};
    for (size_t k = 0; k < 10; ++k) {
        const Circle& e = c.circles[1 + k];
        const double m = std::pow(10.0, exponents[k]);
        for (int j = 0; j < 12; ++j) {
            const double t = j * M_PI / 6;
            const cplx g(e.cx + e.rx * std::cos(t), e.cy + e.rx * std::sin(t));
            EXPECT_NEAR(std::abs(g / (1.0 + g)), m, 1e-9 * m) << "M " << m << ", angle " << t;
        }
    }
    EXPECT_NEAR(c.circles[11].cx, -0.5, 1e-12);
    EXPECT_NEAR(c.circles[11].rx, 0.5, 1e-12);
    const double r20 = 0.5 / std::sin(20 * M_PI / 180), r10 = 0.5 / std::sin(10 * M_PI / 180);
    const double radii[4] = {r20, r20, r10, r10};
    for (size_t k = 0; k < 4; ++k) {
        const Circle& e = c.circles[12 + k];
        EXPECT_NEAR(e.rx, radii[k], 1e-9) << k;
        // Through 0 and -1.
        EXPECT_NEAR(std::hypot(e.cx, e.cy), e.rx, 1e-9) << k;
        EXPECT_NEAR(std::hypot(e.cx + 1, e.cy), e.rx, 1e-9) << k;
    }
    // The real axis and the 0 dB line x = -0.5.
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_NEAR(c.lines[0].y[0], 0, 1e-12);
    EXPECT_NEAR(c.lines[1].x[0], -0.5, 1e-12);

    c.clear();
    draw_hgrid(&s, grid_style(), false, &c.ops, &c);
    EXPECT_EQ(c.circles.size(), 1u);
    EXPECT_EQ(c.lines.size(), 1u);
}

// A point of a Nichols contour as the complex open-loop gain.
cplx nichols_gain(double phase, double magnitude) {
    return std::polar(magnitude, phase);
}

constexpr double kNicholsGains[7] = {4, 2, M_SQRT2, 1, M_SQRT1_2, 0.5, 0.25};

// Every point, in every period and in both halves, has |G / (1 + G)| = M;
// the periods are copies 2 pi apart.
TEST(NicholsChart, ContourPointsHaveTheirClosedLoopGain) {
    SubplotRecord s = laid_out_subplot(-12, -1, 0, 5);
    Capture c(&s);
    for (double m : kNicholsGains) {
        c.clear();
        draw_nichols_contour(&s, grid_style(), m, &c.ops, &c);
        // k0 = 0, k1 = 2: three periods, each half.
        ASSERT_EQ(c.lines.size(), 6u) << m;
        for (size_t k = 0; k < 6; ++k) {
            const Line& l = c.lines[k];
            ASSERT_EQ(l.x.size(), 16u) << m;
            for (size_t i = 0; i < 16; ++i) {
                const cplx g = nichols_gain(l.x[i], l.y[i]);
                EXPECT_NEAR(std::abs(g / (1.0 + g)), m, 1e-9 * m)
                    << "M " << m << ", line " << k << ", point " << i;
                if (k % 3 != 0) {
                    EXPECT_NEAR(l.x[i], c.lines[k - 1].x[i] - 2 * M_PI, 1e-9);
                }
            }
        }
    }
}

// The half contour ends on phase -pi, where its mirror begins and ends
// too: the two close the contour about -pi.
TEST(NicholsChart, HalvesMeetAtMinusPi) {
    SubplotRecord s = laid_out_subplot(-6, 0, 0.1, 5);
    Capture c(&s);
    for (double m : {4.0, 2.0, M_SQRT2}) {
        c.clear();
        draw_nichols_contour(&s, grid_style(), m, &c.ops, &c);
        // Two periods (k0 = 0, k1 = 1); the mirror halves after the others.
        ASSERT_EQ(c.lines.size(), 4u) << m;
        const Line& up = c.lines[0];
        const Line& mirror = c.lines[2];
        for (size_t i : {size_t(0), size_t(15)}) {
            EXPECT_NEAR(up.x[i], -M_PI, 1e-9) << m << ", end " << i;
            EXPECT_NEAR(mirror.x[i], up.x[i], 1e-9) << m << ", end " << i;
            EXPECT_NEAR(mirror.y[i], up.y[i], 1e-9) << m << ", end " << i;
        }
        EXPECT_NEAR(up.y[0], m / (m - 1), 1e-9);
        EXPECT_NEAR(up.y[15], m / (m + 1), 1e-9);
    }
}

// The periods a view reaches, at most five, however far it reaches.
TEST(NicholsChart, PeriodsAreBounded) {
    const struct {
        double x0, x1;
        size_t periods;
        bool exact; // else at most
    } cases[] = {
        {-12, -1, 3, true}, {-6, 0, 2, true},           {-1e300, 0, 5, true},
        {-30, 10, 5, true}, {-1e300, -1e299, 1, false}, {1e300, 2e300, 0, true},
    };
    for (const auto& v : cases) {
        SubplotRecord s = laid_out_subplot(v.x0, v.x1, 0.1, 5);
        Capture c(&s);
        draw_nichols_contour(&s, grid_style(), 2, &c.ops, &c);
        EXPECT_LE(c.lines.size(), 2 * v.periods) << v.x0 << " " << v.x1;
        if (v.exact) {
            EXPECT_EQ(c.lines.size(), 2 * v.periods) << v.x0 << " " << v.x1;
        }
        for (const Line& l : c.lines)
            for (size_t i = 0; i < l.x.size(); ++i)
                EXPECT_TRUE(std::isfinite(l.x[i]) && std::isfinite(l.y[i]));
    }
    // A view of negative magnitudes, or an empty one, has no contour.
    for (const auto& lim : {std::vector<double>{-12, -1, -5, -1}, {-1, -1, 0, 5}}) {
        SubplotRecord s = laid_out_subplot(lim[0], lim[1], lim[2], lim[3]);
        Capture c(&s);
        draw_nichols_contour(&s, grid_style(), 2, &c.ops, &c);
        EXPECT_TRUE(c.lines.empty());
    }
}

TEST(NicholsChart, WholeChart) {
    SubplotRecord s = laid_out_subplot(-12, -1, 0, 5);
    Capture c(&s);
    draw_ngrid(&s, grid_style(), false, &c.ops, &c);
    // Five phase lines at -pi - 2 pi k, the magnitude 1 line.
    ASSERT_EQ(c.lines.size(), 6u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(c.lines[k].x[0], -M_PI - 2 * M_PI * double(k), 1e-9) << k;
    EXPECT_NEAR(c.lines[5].y[0], 1, 1e-12);
    c.clear();
    draw_ngrid(&s, grid_style(), true, &c.ops, &c);
    EXPECT_EQ(c.lines.size(), 6u + 7 * 6);
}

// A record as restored, with the short style and (53-56) a value.
struct GridRecord {
    std::vector<double> d;
    ListRecord record() const {
        return {0, int32_t(d[0]), -1, -1, int32_t(d[3]), d.data() + kRecordHeader};
    }
};

GridRecord grid_record(int32_t opcode, int32_t n, double value = 0, ColorWord colour = 0) {
    GridRecord g;
    g.d.assign(size_t(kRecordHeader + kShortStyleSize + 1), 0.0);
    g.d[0] = opcode;
    g.d[1] = g.d[2] = -1;
    g.d[3] = n;
    PlotStyle style{};
    style.line_style = '_';
    style.line_color = colour;
    pack_plot_style(style, 0, g.d.data(), true);
    g.d[kRecordHeader + kShortStyleSize] = value;
    return g;
}

// What the renderer's rows draw of each record: whole grids at a grid
// level, their curves at the full level, single lines at any level;
// records shorter than their payload, and 3-D subplots, nothing.
TEST(GridRecords, LevelsLengthsAndStyles) {
    const struct {
        const char* what;
        int32_t opcode;
        int32_t n;
        uint32_t level;
        bool is_3d;
        size_t lines, circles;
    } cases[] = {
        {"zgrid, basic", kOpZgrid, 4, 0x20000, false, 0, 1},
        {"zgrid, no grid", kOpZgrid, 4, 0x10000, false, 0, 0},
        {"zgrid, level unset", kOpZgrid, 4, 0, false, 0, 0},
        {"zgrid, short", kOpZgrid, 3, 0x20000, false, 0, 0},
        {"zgrid, 3-D", kOpZgrid, 4, 0x20000, true, 0, 0},
        {"sgrid, full", kOpSgrid, 4, 0x40000, false, 10, 10},
        {"hgrid, basic", kOpHgrid, 4, 0x20000, false, 1, 1},
        {"ngrid, basic", kOpNgrid, 4, 0x20000, false, 6, 0},
        {"circle, no grid", kOpSgridLines, 5, 0x10000, false, 0, 1},
        {"circle, short", kOpSgridLines, 4, 0x10000, false, 0, 0},
        {"rays", kOpSgridLines2, 5, 0, false, 1, 0},
        {"frequency curve", kOpZgridLines, 5, 0, false, 2, 0},
        {"spiral", kOpZgridLines2, 5, 0, false, 10, 0},
        {"spiral, 3-D", kOpZgridLines2, 5, 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        SubplotRecord s = laid_out_subplot(-2, 1.1, -1.5, 1.5);
        s.options = (s.options & ~0x70000u) | c.level;
        s.is_3d = c.is_3d;
        const ColorWord red = 0xff0000ffu;
        const GridRecord g = grid_record(c.opcode, c.n, c.opcode == kOpSgridLines ? 2 : 0, red);
        Capture cap(&s);
        draw_design_grid_record(&s, g.record(), grid_style(), &cap.ops, &cap);
        EXPECT_EQ(cap.lines.size(), c.lines) << c.what;
        ASSERT_EQ(cap.circles.size(), c.circles) << c.what;
        for (const Circle& e : cap.circles)
            EXPECT_EQ(e.colour, red) << c.what;
        if (c.opcode == kOpSgridLines && c.circles == 1) {
            EXPECT_NEAR(cap.circles[0].rx, 2, 1e-12);
        }
    }
}

// A host without draw_ellipse gets no circle call and nothing breaks: the
// Hall chart, which is all circles, draws nothing at all.
TEST(GridRecords, WithoutEllipsesNoCircles) {
    SubplotRecord s = laid_out_subplot(-2, 1.1, -1.5, 1.5);
    s.options = (s.options & ~0x70000u) | 0x40000;
    const struct {
        int32_t opcode;
        int32_t n;
        bool lines;
    } cases[] = {
        {kOpZgrid, 4, true}, {kOpSgrid, 4, true},       {kOpHgrid, 4, false},
        {kOpNgrid, 4, true}, {kOpSgridLines, 5, false},
    };
    for (const auto& c : cases) {
        Capture cap(&s, false);
        const GridRecord g = grid_record(c.opcode, c.n, 1);
        draw_design_grid_record(&s, g.record(), grid_style(), &cap.ops, &cap);
        EXPECT_TRUE(cap.circles.empty()) << c.opcode;
        EXPECT_EQ(!cap.lines.empty(), c.lines) << c.opcode;
    }
}

} // namespace
