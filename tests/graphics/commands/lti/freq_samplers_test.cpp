// The frequency-response samplers called as the response worker calls
// them: one system, a list over a local array with canaries past its
// capacity, and either records (no output) or values pushed on the stack.
// Values are checked against closed forms.
#include "graphics/commands/lti/freq_samplers.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/graphics/laid_out_subplot.h"

namespace {

constexpr double kCanary = -777.25;
constexpr double kPi = 3.14159265358979323846;
using List = std::vector<double>;
using Cx = std::complex<double>;

LtiSystemDesc tf(List& num, List& den) {
    LtiSystemDesc d{};
    d.kind = 0;
    d.num = num.data();
    d.den = den.data();
    d.num_degree = int32_t(num.size()) - 1;
    d.den_degree = int32_t(den.size()) - 1;
    return d;
}

// Matrices row by row; b is nx x nu, c ny x nx, d ny x nu.
LtiSystemDesc ss(List& a, List& b, List& c, List& d, int32_t nx, int32_t nu, int32_t ny) {
    LtiSystemDesc s{};
    s.kind = 1;
    s.a = a.data();
    s.b = b.data();
    s.c = c.data();
    s.d = d.data();
    s.nx = nx, s.nu = nu, s.ny = ny;
    return s;
}

PlotStyle plain_style() {
    PlotStyle s;
    init_plot_style(&s);
    return s;
}

// An engine, a subplot without limits and a list with canaries.
struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity;
    List mem;
    int32_t wi = 0;
    int32_t mark;
    PlotStyle styles[16];

    explicit Canvas(int32_t cap = 1 << 16) : capacity(cap), mem(size_t(cap) + 16, kCanary) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
        scale_reset_limits(&sp, false);
        mark = ctx->desc_top;
        for (PlotStyle& s : styles)
            s = plain_style();
    }
    ListView view() { return {mem.data(), capacity, &wi}; }
    int outputs() const { return (ctx->desc_top - mark) / 3; }
    bool canaries_intact() const {
        for (size_t i = size_t(capacity); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }
    // The column of values at a stack position, with its row count.
    List column(int position, int32_t* cols = nullptr) {
        int32_t r = 0, c = 0;
        double *re = nullptr, *im = nullptr;
        EXPECT_EQ(arg_get_matrix(ctx, position, &r, &c, &re, &im), 0);
        if (cols) *cols = c;
        return List(re, re + int64_t(r) * c);
    }

    int bode(char kind, int nout, LtiSystemDesc sys, const List* freq = nullptr,
             FreqOptions opt = {}, bool discrete = false, double ts = 1, bool with_subplot = true) {
        return freq_response_sample(ctx, nout, view(), &sys, discrete, ts, opt,
                                    freq ? freq->data() : nullptr, freq ? int32_t(freq->size()) : 0,
                                    styles, -1, 1, with_subplot ? &sp : nullptr, kind);
    }
    int curve(bool nichols, int nout, LtiSystemDesc sys, const List* freq = nullptr,
              FreqOptions opt = {}, bool discrete = false, bool with_subplot = true) {
        return frequency_curve(ctx, nout, view(), &sys, discrete, 1, opt,
                               freq ? freq->data() : nullptr, freq ? int32_t(freq->size()) : 0,
                               styles, -1, 1, with_subplot ? &sp : nullptr, nichols);
    }
};

// The polyline records of a Bode list: the x and y arrays of curve c.
struct BodeCurve {
    List x, y;
};
BodeCurve bode_curve(const Canvas& cv, int c) {
    int32_t at = 0;
    for (int k = 0; k < c; ++k)
        at += 4 + int32_t(cv.mem[size_t(at) + 3]);
    const double* r = cv.mem.data() + at;
    EXPECT_EQ(r[0], 1);
    const int64_t p = int64_t(r[12]);
    EXPECT_EQ(r[3], double(2 * p + 9));
    return {List(r + 13, r + 13 + p), List(r + 13 + p, r + 13 + 2 * p)};
}

// Nyquist and Nichols record: x, y and frequencies.
struct Curve3 {
    List x, y, w;
};
Curve3 curve_record(const Canvas& cv, int32_t at = 0) {
    const double* r = cv.mem.data() + at;
    EXPECT_EQ(r[0], 2);
    const int64_t m = int64_t(r[12]);
    EXPECT_EQ(r[3], double(3 * m + 9));
    return {List(r + 13, r + 13 + m), List(r + 13 + m, r + 13 + 2 * m),
            List(r + 13 + 2 * m, r + 13 + 3 * m)};
}

// --- Bode magnitude and phase, singular values ----------------------------

TEST(FreqSamplers, MagnitudeAtGivenFrequencies) {
    List num{1}, den{1, 1}, w{0.1, 1, 10};
    Canvas cv;
    ASSERT_EQ(cv.bode('m', 2, tf(num, den), &w), 0);
    ASSERT_EQ(cv.outputs(), 2);
    const List m = cv.column(0), freq = cv.column(1);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(freq, w);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(m[k], 1 / std::sqrt(1 + w[k] * w[k]), 1e-14);
    EXPECT_EQ(cv.wi, 0);
    EXPECT_TRUE(cv.canaries_intact());
}

// 200 points over the poles' range: 0 to 10 on a linear axis (the ratio
// 100 of [0.1, 10] exceeds 10), 0.1 to 10 geometrically on a logarithmic
// one.
TEST(FreqSamplers, DefaultGridLinearAndLogarithmic) {
    List num{1}, den{1, 1};
    {
        Canvas cv;
        ASSERT_EQ(cv.bode('m', 1, tf(num, den)), 0);
        int32_t cols = 0;
        EXPECT_EQ(cv.column(0, &cols).size(), 200u);
        EXPECT_EQ(cols, 1);
    }
    for (bool log_x : {false, true}) {
        SCOPED_TRACE(log_x);
        Canvas cv;
        if (log_x) cv.sp.scale_flags |= 0x01;
        ASSERT_EQ(cv.bode('m', 0, tf(num, den)), 0);
        EXPECT_EQ(cv.wi, 2 * 200 + 13);
        EXPECT_EQ(cv.outputs(), 0);
        const BodeCurve c = bode_curve(cv, 0);
        ASSERT_EQ(c.x.size(), 200u);
        EXPECT_EQ(c.x.front(), log_x ? 0.1 : 0);
        EXPECT_EQ(c.x.back(), 10);
        for (size_t k = 1; k + 1 < 200; ++k) {
            if (log_x)
                EXPECT_NEAR(c.x[k + 1] / c.x[k], c.x[k] / c.x[k - 1], 1e-12);
            else
                EXPECT_NEAR(c.x[k + 1] - c.x[k], 10.0 / 199, 1e-12);
            EXPECT_NEAR(c.y[k], 1 / std::sqrt(1 + c.x[k] * c.x[k]), 1e-14);
        }
        EXPECT_TRUE(cv.canaries_intact());
    }
}

TEST(FreqSamplers, PhaseUnwrapsAndDelayLowersIt) {
    List num{1}, den{1, 3, 3, 1};
    for (double delay : {0.0, 1.0}) {
        SCOPED_TRACE(delay);
        Canvas cv;
        FreqOptions opt;
        opt.delay = delay;
        ASSERT_EQ(cv.bode('p', 2, tf(num, den), nullptr, opt), 0);
        const List ph = cv.column(0), w = cv.column(1);
        ASSERT_EQ(ph.size(), 200u);
        EXPECT_EQ(w.back(), 10);
        for (size_t k = 0; k < ph.size(); ++k) {
            EXPECT_NEAR(ph[k], -3 * std::atan(w[k]) - delay * w[k], 1e-12);
            if (k > 0) {
                EXPECT_LT(std::fabs(ph[k] - ph[k - 1]), kPi);
            }
        }
        if (delay == 0) {
            EXPECT_NEAR(ph.back(), -4.41338, 1e-5);
        }
    }
    // A discrete system takes no delay.
    List dden{1, -0.5}, w{0.5, 1};
    Canvas cv;
    FreqOptions opt;
    opt.delay = 1;
    ASSERT_EQ(cv.bode('p', 1, tf(num, dden), &w, opt, true, 0.5), 0);
    const List ph = cv.column(0);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_NEAR(ph[k], std::arg(1.0 / (std::polar(1.0, 0.5 * w[k]) - 0.5)), 1e-14);
}

// An integrator: the phase at 0 is taken just beside it, and the infinite
// magnitude there leaves the y limits alone.
TEST(FreqSamplers, IntegratorAtZeroFrequency) {
    List num{1}, den{1, 0};
    Canvas cv;
    ASSERT_EQ(cv.bode('p', 1, tf(num, den)), 0);
    const List ph = cv.column(0);
    EXPECT_EQ(ph.front(), -kPi / 2);
    for (double v : ph)
        EXPECT_NEAR(v, -kPi / 2, 1e-15);

    Canvas plot;
    ASSERT_EQ(plot.bode('m', 0, tf(num, den)), 0);
    const BodeCurve c = bode_curve(plot, 0);
    EXPECT_EQ(c.x.front(), 0);
    EXPECT_TRUE(std::isinf(c.y.front()));
    EXPECT_EQ(plot.sp.limit_min[0], 0);
    EXPECT_EQ(plot.sp.limit_max[0], c.x.back());
    EXPECT_EQ(plot.sp.limit_max[1], c.y[1]);
    EXPECT_EQ(plot.sp.limit_min[1], c.y.back());
}

// The same system as a transfer function and as a state space (which the
// sampler balances): equal curves; a discrete one on the unit circle.
TEST(FreqSamplers, TransferFunctionAndStateSpaceAgree) {
    List num{1, 5}, den{1, 3, 2}, w;
    for (int k = 0; k < 40; ++k)
        w.push_back(0.01 * std::pow(1.2, k));
    List a{0, 1, -2, -3}, b{0, 1}, c{5, 1}, d{0};
    for (char kind : {'m', 'p'}) {
        SCOPED_TRACE(kind);
        Canvas t, s;
        ASSERT_EQ(t.bode(kind, 1, tf(num, den), &w), 0);
        List a2 = a, b2 = b, c2 = c, d2 = d;
        ASSERT_EQ(s.bode(kind, 1, ss(a2, b2, c2, d2, 2, 1, 1), &w), 0);
        const List vt = t.column(0), vs = s.column(0);
        for (size_t k = 0; k < w.size(); ++k)
            EXPECT_NEAR(vt[k], vs[k], 1e-10);
    }
    // dbodemag(num, den, 0.5) is |G(e^(0.5 j w))|, over [0, 2 pi].
    Canvas cv;
    ASSERT_EQ(cv.bode('m', 2, tf(num, den), nullptr, {}, true, 0.5), 0);
    const List m = cv.column(0), f = cv.column(1);
    EXPECT_EQ(f.front(), 0);
    EXPECT_EQ(f.back(), kPi / 0.5);
    for (size_t k = 0; k < f.size(); ++k) {
        const Cx z = std::polar(1.0, 0.5 * f[k]);
        const double g = std::abs((z + 5.0) / (z * z + 3.0 * z + 2.0));
        EXPECT_NEAR(m[k], g, 1e-13 * std::max(1.0, g));
    }
}

// A state space with an output per curve: sigma(A, B, C, D) at 0.1.
TEST(FreqSamplers, SingularValues) {
    List a{0, 1, -2, -3}, b{1, 0, 0, 1}, c{1, 0, 1, 1}, d{0, 0, 0, 0.5}, w{0.1};
    Canvas cv;
    ASSERT_EQ(cv.bode('s', 1, ss(a, b, c, d, 2, 2, 2), &w), 0);
    int32_t cols = 0;
    const List sv = cv.column(0, &cols);
    ASSERT_EQ(cols, 2);
    EXPECT_NEAR(sv[0], 1.8008373, 1e-7);
    EXPECT_NEAR(sv[1], 0.68995298, 1e-8);

    // Plotted: one curve per input after the system's record, index 1.
    List a2{0, 1, -2, -3}, b2{1, 0, 0, 1}, c2{1, 0, 1, 1}, d2{0, 0, 0, 0.5};
    Canvas plot;
    ASSERT_EQ(plot.bode('s', 0, ss(a2, b2, c2, d2, 2, 2, 2)), 0);
    EXPECT_EQ(plot.wi, 2 * (2 * 200 + 13));
    EXPECT_EQ(plot.mem[2], 1);
    EXPECT_EQ(plot.mem[413 + 2], 1);
    EXPECT_EQ(bode_curve(plot, 1).x.size(), 200u);
}

// At every capacity a sampler either fits or answers 10001, never writing
// past the capacity; once it fits it fits at every larger one. Many inputs
// and outputs over one state make the response matrix the larger part of
// the singular values' scratch.
TEST(FreqSamplers, FitsOrOverflowsAtEveryCapacity) {
    const int32_t n = 12;
    struct Case {
        const char* name;
        int nout;
        std::function<int(Canvas&)> run;
        int32_t at_least; // the smallest capacity that fits is above this
    };
    const std::vector<Case> cases = {
        {"sigma 12 x 12 over one state", 1,
         [](Canvas& cv) {
             List a{-1}, b(size_t(n), 1.0), c(size_t(n), 1.0), d(size_t(n * n), 0.5), w{1};
             for (int32_t i = 0; i < n; ++i)
                 d[size_t(i * n + i)] = i;
             return cv.bode('s', 1, ss(a, b, c, d, 1, n, n), &w);
         },
         2 * n * n},
        {"bodemag at given frequencies", 0,
         [](Canvas& cv) {
             List num{1}, den{1, 1}, w{1, 2, 3};
             return cv.bode('m', 0, tf(num, den), &w);
         },
         13 + 6},
        {"bodephase over the poles' range", 1,
         [](Canvas& cv) {
             List num{1}, den{1, 3, 3, 1};
             return cv.bode('p', 1, tf(num, den));
         },
         13 + 400},
        {"nyquist adaptive", 0,
         [](Canvas& cv) {
             List num{1}, den{1, 1};
             return cv.curve(false, 0, tf(num, den));
         },
         800},
        {"nichols at given frequencies", 2,
         [](Canvas& cv) {
             List num{1}, den{1, 1}, w{1, 2, 3};
             return cv.curve(true, 2, tf(num, den), &w);
         },
         12 + 6},
    };
    Canvas cv(0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int32_t smallest = -1;
        for (int32_t cap = 0; cap < 1200; ++cap) {
            cv.capacity = cap;
            cv.mem.assign(size_t(cap) + 16, kCanary);
            cv.wi = 0;
            const int st = k.run(cv);
            ASSERT_TRUE(st == 0 || st == kPlotOverflow) << st;
            ASSERT_TRUE(cv.canaries_intact()) << "capacity " << cap;
            if (st == 0 && smallest < 0) smallest = cap;
            if (smallest >= 0) {
                ASSERT_EQ(st, 0) << "capacity " << cap;
            }
            if (st == 0 && k.nout > 0) stack_drop_below(cv.ctx, 0, k.nout);
        }
        EXPECT_GT(smallest, k.at_least);
    }
}

// A Range [a, b] with a <= 0 on a logarithmic axis starts at b / 10^4; with
// b <= 0 it is not used.
TEST(FreqSamplers, RangeOnALogarithmicAxis) {
    List num{1}, den{1, 1};
    struct Case {
        double a, b, first, last;
    };
    for (const Case& k :
         {Case{0, 10, 1e-3, 10}, Case{-5, 10, 1e-3, 10}, Case{-5, -1, 0.1, 10}, Case{2, 4, 2, 4}}) {
        SCOPED_TRACE(k.a);
        Canvas cv;
        cv.sp.scale_flags |= 0x01;
        FreqOptions opt;
        opt.range[0] = k.a, opt.range[1] = k.b;
        ASSERT_EQ(cv.bode('m', 0, tf(num, den), nullptr, opt), 0);
        const BodeCurve c = bode_curve(cv, 0);
        EXPECT_NEAR(c.x.front(), k.first, 1e-15);
        EXPECT_EQ(c.x.back(), k.last);
        for (double y : c.y)
            ASSERT_TRUE(std::isfinite(y));
    }
}

// --- Nyquist and Nichols --------------------------------------------------

// 1/(s+1) from w = 0 to Inf lies on the circle |G - 0.5| = 0.5; the
// negative frequencies give its mirror image.
TEST(FreqSamplers, NyquistCircleAndItsMirror) {
    List num{1}, den{1, 1};
    Canvas cv;
    ASSERT_EQ(cv.curve(false, 3, tf(num, den), nullptr, {}, false, false), 0);
    const List re = cv.column(0), im = cv.column(1), w = cv.column(2);
    ASSERT_GT(re.size(), 10u);
    for (size_t k = 0; k < re.size(); ++k) {
        EXPECT_NEAR(std::abs(Cx(re[k], im[k]) - 0.5), 0.5, 1e-12);
        if (k > 0) {
            EXPECT_GE(w[k], w[k - 1]);
        }
    }
    EXPECT_EQ(w.front(), 0);
    EXPECT_EQ(w.back(), HUGE_VAL);

    Canvas neg;
    FreqOptions opt;
    opt.neg_freq = true;
    ASSERT_EQ(neg.curve(false, 3, tf(num, den), nullptr, opt, false, false), 0);
    const List nre = neg.column(0), nim = neg.column(1), nw = neg.column(2);
    ASSERT_EQ(nre.size(), re.size());
    for (size_t k = 0; k < re.size(); ++k) {
        EXPECT_EQ(nre[k], re[k]);
        EXPECT_EQ(nim[k], -im[k]);
        EXPECT_EQ(nw[k], -w[k]);
    }
}

// A plotted Nyquist curve widens the limits to the square of +-5 only;
// dnyquist(1, [1 -0.5]) lies on |G - 2/3| = 4/3 for theta in [0, pi].
TEST(FreqSamplers, NyquistPlotAndDiscreteCircle) {
    List num{1}, den{1, 1};
    Canvas cv;
    ASSERT_EQ(cv.curve(false, 0, tf(num, den)), 0);
    const Curve3 c = curve_record(cv);
    EXPECT_EQ(cv.wi, 13 + 3 * int32_t(c.x.size()));
    EXPECT_EQ(cv.sp.limit_min[0], -5);
    EXPECT_EQ(cv.sp.limit_max[0], 5);
    EXPECT_EQ(cv.sp.limit_min[1], -5);
    EXPECT_EQ(cv.sp.limit_max[1], 5);
    EXPECT_TRUE(cv.canaries_intact());

    List dden{1, -0.5};
    Canvas d;
    ASSERT_EQ(d.curve(false, 0, tf(num, dden), nullptr, {}, true), 0);
    const Curve3 dc = curve_record(d);
    for (size_t k = 0; k < dc.x.size(); ++k)
        EXPECT_NEAR(std::abs(Cx(dc.x[k], dc.y[k]) - 2.0 / 3), 4.0 / 3, 1e-12);
    EXPECT_EQ(dc.w.front(), 0);
    EXPECT_EQ(dc.w.back(), kPi);

    // No pole: an empty curve.
    List one{1};
    Canvas e;
    ASSERT_EQ(e.curve(false, 0, tf(one, one)), 0);
    EXPECT_EQ(e.wi, 13);
    EXPECT_EQ(e.mem[12], 0);
}

// An improper system: s + 1 evaluated through the substitution, the
// denominator padded to the numerator's degree.
TEST(FreqSamplers, ImproperContinuousNyquist) {
    List num{1, 2, 1}, den{1, 1};
    Canvas cv;
    ASSERT_EQ(cv.curve(false, 3, tf(num, den), nullptr, {}, false, false), 0);
    const List re = cv.column(0), im = cv.column(1), w = cv.column(2);
    ASSERT_GT(re.size(), 2u);
    for (size_t k = 0; k + 1 < re.size(); ++k) {
        // At an infinite frequency s + 1 is infinite.
        if (!std::isfinite(w[k])) continue;
        EXPECT_NEAR(re[k], 1, 1e-9 * (1 + w[k] * w[k]));
        EXPECT_NEAR(im[k], w[k], 1e-9 * (1 + w[k] * w[k]));
    }
}

// Degree 3 stores at most 400 and 100 points per degree, even in a small
// window where every bend counts.
TEST(FreqSamplers, PointBudgetOfDegreeThree) {
    List num{1, 0.1, 4}, den{1, 0.02, 1.0001, 0.01};
    for (bool nichols : {false, true}) {
        SCOPED_TRACE(nichols);
        Canvas cv;
        cv.sp = nichols ? laid_out_subplot(-7, 1, 0, 3) : laid_out_subplot(-2, 2, -2, 2);
        ASSERT_EQ(cv.curve(nichols, 0, tf(num, den)), 0);
        const size_t m = curve_record(cv).x.size();
        EXPECT_LE(m, nichols ? 300u : 1200u);
        EXPECT_GT(m, 20u);
        EXPECT_TRUE(cv.canaries_intact());
    }
}

TEST(FreqSamplers, NicholsAtGivenFrequencies) {
    List num{1}, den{1, 1}, w{0.1, 1, 10};
    Canvas cv;
    ASSERT_EQ(cv.curve(true, 3, tf(num, den), &w), 0);
    const List mag = cv.column(0), ph = cv.column(1), f = cv.column(2);
    EXPECT_EQ(f, w);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(mag[k], 1 / std::sqrt(1 + w[k] * w[k]), 1e-14);
        EXPECT_NEAR(ph[k], -std::atan(w[k]), 1e-14);
    }
    EXPECT_EQ(cv.wi, 0);
    EXPECT_TRUE(cv.canaries_intact());
}

// Nichols checks its whole room: one double short of the record and the
// work space is 10001, with the system's
// record before it and the canaries untouched.
TEST(FreqSamplers, NicholsRoomOneDoubleShort) {
    List num{1}, den{1, 3, 3, 1};
    const int32_t lti = 4 + 2 + 1 + 4; // an LTI record before the curve
    // Evaluated directly: no transformed coefficients.
    const int32_t need = 13 + 32;
    for (int32_t cap : {lti + need - 1, lti + need}) {
        SCOPED_TRACE(cap);
        Canvas cv(cap);
        const List record{21, -1, 1, 7, 0, 3, 1, 1, 3, 3, 1};
        std::copy(record.begin(), record.end(), cv.mem.begin());
        cv.wi = lti;
        const int st = cv.curve(true, 0, tf(num, den));
        EXPECT_EQ(st, cap == lti + need ? 0 : kPlotOverflow);
        EXPECT_TRUE(std::equal(record.begin(), record.end(), cv.mem.begin()));
        if (st == kPlotOverflow) {
            EXPECT_EQ(cv.wi, lti);
        }
        EXPECT_TRUE(cv.canaries_intact());
    }
}

// Nyquist in a window the curve leaves and re-enters: each run outside in
// one region keeps only its two ends, and the point before each entry lies
// just outside the border.
TEST(FreqSamplers, NyquistThinsRunsOutsideAndClosesInOnTheBorder) {
    List num{1}, den{1, 1};
    Canvas cv;
    cv.sp = laid_out_subplot(-0.1, 1.1, -0.3, 0.1);
    cv.sp.limit_state[0] = cv.sp.limit_state[1] = kLimitExplicit;
    double x0, x1, y0, y1;
    scale_visible_x(&cv.sp, &x0, &x1);
    scale_visible_y(&cv.sp, &y0, &y1);
    const double tol = (cv.sp.limit_max[0] - cv.sp.limit_min[0]) / 500;
    ASSERT_EQ(cv.curve(false, 0, tf(num, den)), 0);
    const Curve3 c = curve_record(cv);
    auto region = [&](size_t k) {
        const double x = c.x[k], y = c.y[k];
        return (x < x0 ? 1 : x > x1 ? 2 : 0) + 3 * (y < y0 ? 1 : y > y1 ? 2 : 0);
    };
    int entries = 0, outside = 0;
    for (size_t k = 0; k < c.x.size(); ++k) {
        if (region(k) != 0) ++outside;
        if (k >= 2 && region(k) != 0) {
            EXPECT_FALSE(region(k) == region(k - 1) && region(k) == region(k - 2)) << k;
        }
        if (k >= 1 && region(k) == 0 && region(k - 1) != 0) {
            ++entries;
            const double dx = std::max({x0 - c.x[k - 1], c.x[k - 1] - x1, 0.0});
            const double dy = std::max({y0 - c.y[k - 1], c.y[k - 1] - y1, 0.0});
            EXPECT_LT(dx + dy, tol) << k;
        }
    }
    EXPECT_EQ(entries, 1);
    EXPECT_GE(outside, 2);
    EXPECT_TRUE(cv.canaries_intact());
}

// A negative Range whose first point lies outside the window: the search
// for the border ends, inside or outside, and keeps to the range.
TEST(FreqSamplers, NegativeRangeOutsideTheWindowEnds) {
    List num{1}, den{1, -0.5};
    for (double lo : {0.0, 10.0}) {
        SCOPED_TRACE(lo);
        Canvas cv;
        cv.sp = laid_out_subplot(lo, lo + 1, lo, lo + 1);
        FreqOptions opt;
        opt.range[0] = -3, opt.range[1] = -1;
        ASSERT_EQ(cv.curve(false, 0, tf(num, den), nullptr, opt, true), 0);
        const Curve3 c = curve_record(cv);
        ASSERT_GE(c.w.size(), 2u);
        for (size_t k = 0; k < c.w.size(); ++k) {
            EXPECT_GE(c.w[k], -3);
            EXPECT_LE(c.w[k], -1);
            if (k > 0) {
                EXPECT_GE(c.w[k], c.w[k - 1]);
            }
        }
        EXPECT_EQ(c.w.back(), -1);
    }
}

// An integrator's Nichols plot is framed by its phases and magnitudes up to
// 5, not by the infinite magnitude at 0.
TEST(FreqSamplers, NicholsIntegratorLimits) {
    List num{1}, den{1, 0};
    Canvas cv;
    ASSERT_EQ(cv.curve(true, 0, tf(num, den)), 0);
    const Curve3 c = curve_record(cv);
    EXPECT_TRUE(std::isinf(c.y.front()));
    EXPECT_EQ(cv.sp.limit_max[1], 5);
    EXPECT_TRUE(std::isfinite(cv.sp.limit_min[1]));
}

} // namespace
