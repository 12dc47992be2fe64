// Time responses through their workers and samplers: the point layouts of
// the discrete shapes, the room each writer checks (a list with canaries
// past its capacity in every test that writes), the bounds that views and
// sampling periods meet, initial, hstep, lsim and dlsim.
#include "graphics/commands/lti/time_responses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "graphics/commands/lti/lsim.h"
#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"
#include "tests/graphics/laid_out_subplot.h"

namespace {

// Every slot starts at this value, and the 16 slots past the capacity must keep it.
constexpr double kCanary = -777.25;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Doubles = std::vector<double>;

// Pushes a rows x cols real matrix and copies v into its real part in the given order; v must hold
// rows * cols values.
Push mat(int32_t rows, int32_t cols, Doubles v) {
    return [=](EngineContext* c) {
        double* re = nullptr;
        if (int st = push_matrix(c, rows, cols, &re, nullptr)) return st;
        std::copy(v.begin(), v.end(), re);
        return 0;
    };
}
// Interns the name, pushes a named-argument marker and then the value, so one option adds two
// stack entries. A failure at any step returns its status and stops.
Push named(std::string name, Push value) {
    return [=](EngineContext* c) {
        int32_t sym = 0;
        const int len = int(name.size());
        if (int st = sym_intern(c, name.c_str(), len, len, &sym)) return st;
        if (int st = push_named_arg_marker(c, sym)) return st;
        return value(c);
    };
}

// Starts from init_plot_style's defaults, then sets only the line style and ORs in the extra
// flags, so the default flags stay.
PlotStyle style_with(char line, uint8_t flags = 0) {
    PlotStyle s;
    init_plot_style(&s);
    s.line_style = line;
    s.flags = uint8_t(s.flags | flags);
    return s;
}

// One curve record: its header and points.
struct Curve {
    double id = 0, index = 0;
    Doubles t, y;
};

// One value for each entry point that run() dispatches to. The discrete forms of initial and lsim
// share a worker with the continuous ones, chosen by a flag.
enum class Worker { step, dstep, impulse, dimpulse, initial, dinitial, hstep, lsim, dlsim };

struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity;
    Doubles mem;
    int32_t wi = 0;
    int32_t mark = ctx->desc_top;
    PlotStyle styles[4];

    // Each of the four styles is a plain line, so sample() draws lines unless a test replaces
    // styles[0].
    explicit Canvas(int32_t cap = 1 << 16) : capacity(cap), mem(size_t(cap) + 16, kCanary) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
        scale_reset_limits(&sp, false);
        for (PlotStyle& s : styles)
            s = style_with('_');
    }
    ListView view() { return {mem.data(), capacity, &wi}; }
    bool canaries() const {
        for (size_t i = size_t(capacity); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }
    // A subplot whose x limits are explicit, showing [x0, x1].
    void view_x(double x0, double x1) { sp = laid_out_subplot(x0, x1, -1, 1); }

    // Inputs go on the stack first, and a failing push returns its status negated. nin is the
    // number of entries above mark, three to an input. step, dstep, impulse and dimpulse share
    // response_plot_worker and are told apart by their traits.
    int run(Worker w, const std::vector<Push>& args, int nout = 0) {
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        const int nin = (ctx->desc_top - mark) / 3;
        auto response = [&](ResponseBuiltin b) {
            return response_plot_worker(ctx, nin, nout, &sp, nullptr, response_plot_traits(b),
                                        view());
        };
        switch (w) {
        case Worker::step:
            return response(ResponseBuiltin::step);
        case Worker::dstep:
            return response(ResponseBuiltin::dstep);
        case Worker::impulse:
            return response(ResponseBuiltin::impulse);
        case Worker::dimpulse:
            return response(ResponseBuiltin::dimpulse);
        case Worker::initial:
        case Worker::dinitial:
            return initial_response_worker(ctx, w == Worker::dinitial, nin, nout, &sp, view(),
                                           nullptr);
        case Worker::hstep:
            return hstep_worker(ctx, nin, &sp, view(), nullptr);
        case Worker::lsim:
        case Worker::dlsim:
            return lsim_worker(ctx, w == Worker::dlsim, nin, nout, &sp, view(), nullptr);
        }
        // Reached only for a value outside the enum.
        return -1;
    }
    // Drops whatever a worker left above mark, so the same Canvas can take another call.
    void clear() { stack_drop_to(ctx, mark); }

    // Calls the sampler directly, skipping argument parsing. It passes the given system, options
    // and styles, with a step response, a period of 1 and no outputs by default.
    int sample(bool discrete, LtiSystemDesc sys, TimeOptions opt, int kind = kStepResponse,
               double ts = 1, int nout = 0) {
        return time_response_sample(ctx, nout, view(), &sys, discrete, opt, styles, &sp, kind, ts,
                                    -1, 1);
    }

    // The polyline records of the list, every record's framing checked.
    std::vector<Curve> curves() const {
        std::vector<Curve> out;
        ListReader reader(mem.data(), wi);
        ListRecord r;
        // Walks every record and keeps only polylines. Each must have n = 2p + 9 for its p points,
        // with the times from payload[9] and the values right after them; p = 7 gives n = 23.
        while (reader.next(&r)) {
            if (r.opcode != kOpPolyline) continue;
            const int64_t p = int64_t(r.payload[8]);
            EXPECT_EQ(r.n, 2 * p + 9);
            Curve c;
            c.id = r.id;
            c.index = r.index;
            c.t.assign(r.payload + 9, r.payload + 9 + p);
            c.y.assign(r.payload + 9 + p, r.payload + 9 + 2 * p);
            out.push_back(c);
        }
        // A reader that stops on bad framing fails the check and reports the offset where it
        // stopped.
        EXPECT_FALSE(reader.corrupt()) << "at " << reader.corrupt_at();
        return out;
    }
    std::vector<int32_t> opcodes() const {
        std::vector<int32_t> out;
        ListReader reader(mem.data(), wi);
        ListRecord r;
        while (reader.next(&r))
            out.push_back(r.opcode);
        return out;
    }
    // Reads the matrix at a stack position and returns its r * c real values.
    Doubles column(int position) {
        int32_t r = 0, c = 0;
        double *re = nullptr, *im = nullptr;
        EXPECT_EQ(arg_get_matrix(ctx, position, &r, &c, &re, &im), 0);
        return Doubles(re, re + int64_t(r) * c);
    }
};

// Takes the vectors by non-const reference so that no temporary can be passed, since the
// descriptor keeps pointers into them. The degrees come from the sizes, so each vector must be
// nonempty.
LtiSystemDesc tf(Doubles& num, Doubles& den) {
    LtiSystemDesc d{};
    d.kind = 0;
    d.num = num.data();
    d.den = den.data();
    d.num_degree = int32_t(num.size()) - 1;
    d.den_degree = int32_t(den.size()) - 1;
    return d;
}

// Only the range is set; every other option keeps its default.
TimeOptions range(double a, double b) {
    TimeOptions o;
    o.range[0] = a;
    o.range[1] = b;
    return o;
}

// --- Discrete shapes ------------------------------------------------------

TEST(TimeResponses, DiscreteLineStairsAndMarkers) {
    // For 1 / (z - 0.5), each step value is half the previous one plus 1, giving 0, 1, 1.5, 1.75;
    // the impulse response is 1, 0.5, 0.25, starting one sample in.
    Doubles num{1}, den{1, -0.5};
    struct Case {
        const char* what;
        PlotStyle style;
        TimeOptions opt;
        int kind;
        Doubles t, y;
    };
    // A line from 0 has one prefix point at t = 0 before its 6 samples. Stairs repeat each time
    // and value, giving 1 + 2 * 6 = 13 points. A range from -2 puts zero points at -2 and -1
    // instead of the prefix point, and a range from 2 starts at the sample at 0.
    const Case cases[] = {
        {"line",
         style_with('_'),
         range(0, 5),
         kStepResponse,
         {0, 0, 1, 2, 3, 4, 5},
         {0, 0, 1, 1.5, 1.75, 1.875, 1.9375}},
        {"impulse",
         style_with('_'),
         range(0, 5),
         kImpulseResponse,
         {0, 0, 1, 2, 3, 4, 5},
         {0, 0, 1, 0.5, 0.25, 0.125, 0.0625}},
        {"stairs",
         style_with('_', kStyleStairs),
         range(0, 5),
         kStepResponse,
         {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5},
         {0, 0, 0, 0, 1, 1, 1.5, 1.5, 1.75, 1.75, 1.875, 1.875, 1.9375}},
        {"markers",
         style_with(' '),
         range(-2, 5),
         kStepResponse,
         {-2, -1, 0, 1, 2, 3, 4, 5},
         {0, 0, 0, 1, 1.5, 1.75, 1.875, 1.9375}},
        {"stems",
         style_with('_', kStyleStems),
         range(-2, 5),
         kStepResponse,
         {-2, -1, 0, 1, 2, 3, 4, 5},
         {0, 0, 0, 1, 1.5, 1.75, 1.875, 1.9375}},
        {"line from -2: two prefix points",
         style_with('_'),
         range(-2, 5),
         kStepResponse,
         {-2, -1, 0, 1, 2, 3, 4, 5},
         {0, 0, 0, 1, 1.5, 1.75, 1.875, 1.9375}},
        {"a range after 0 keeps the samples from 0",
         style_with('_'),
         range(2, 5),
         kStepResponse,
         {0, 1, 2, 3, 4, 5},
         {0, 1, 1.5, 1.75, 1.875, 1.9375}},
    };
    for (const Case& c : cases) {
        Canvas cv;
        // Each case runs on a fresh Canvas with only styles[0] changed.
        cv.styles[0] = c.style;
        ASSERT_EQ(cv.sample(true, tf(num, den), c.opt, c.kind), 0) << c.what;
        const auto curves = cv.curves();
        ASSERT_EQ(curves.size(), 1u) << c.what;
        EXPECT_EQ(curves[0].t, c.t) << c.what;
        EXPECT_EQ(curves[0].y, c.y) << c.what;
        EXPECT_TRUE(cv.canaries()) << c.what;
    }
}

TEST(TimeResponses, OffsetLiftsPrefixAndSamples) {
    Doubles num{1}, den{1, -0.5};
    Canvas cv;
    TimeOptions opt = range(0, 2);
    opt.offset = 1;
    // The offset 1 is added to every value, the prefix point included, so 0, 0, 1, 1.5 become 1,
    // 1, 2, 2.5.
    ASSERT_EQ(cv.sample(true, tf(num, den), opt), 0);
    EXPECT_EQ(cv.curves()[0].y, (Doubles{1, 1, 2, 2.5}));
}

TEST(TimeResponses, DiscreteDelayWarnsAndIsIgnored) {
    Canvas cv;
    uint8_t bytes[256];
    int32_t used = 0;
    // Output to descriptor 2 is redirected into bytes, with used counting the bytes written.
    cv.ctx->io.capture = CaptureBuffer{bytes, int32_t(sizeof bytes), &used};
    cv.ctx->io.redirect.target[2] = kCaptureFd;
    // The delay is given with a period of 1 and a range of 0 to 5, and the curve must equal the
    // undelayed line.
    ASSERT_EQ(cv.run(Worker::dstep, {row({1}), row({1, -0.5}), real(1), named("Range", row({0, 5})),
                                     named("Delay", real(3))}),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(used)),
              "Delay option is ignored for discrete-time responses.\n");
    const auto curves = cv.curves();
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].t, (Doubles{0, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(curves[0].y, (Doubles{0, 0, 1, 1.5, 1.75, 1.875, 1.9375}));
    EXPECT_TRUE(cv.canaries());
}

// --- Room -----------------------------------------------------------------

// N = 5 samples after 0 make N + 1 = 6 sample points, and the default
// t0 = 0 adds the prefix point: a list with room for 13 + 2(N + 1) is one
// point short.
TEST(TimeResponses, RoomCountsThePrefixAndNegativeSamples) {
    Doubles num{1}, den{1, -0.5};
    struct Case {
        const char* what;
        PlotStyle style;
        TimeOptions opt;
        int32_t capacity;
        int status;
    };
    // A polyline of p points takes 13 + 2p doubles, and the sampler wants one more. The line's 7
    // points need 28, the stairs' 13 points need 40, and markers from -100 to 5 need 13 + 2 * 106
    // + 1 = 226.
    const Case cases[] = {
        {"line one point short", style_with('_'), range(0, 5), 13 + 2 * 6, kPlotOverflow},
        {"line and its scratch exactly", style_with('_'), range(0, 5), 13 + 2 * 7 + 1, 0},
        {"stairs one point short", style_with('_', kStyleStairs), range(0, 5), 13 + 2 * 12,
         kPlotOverflow},
        {"stairs exactly", style_with('_', kStyleStairs), range(0, 5), 13 + 2 * 13 + 1, 0},
        {"markers from -100", style_with(' '), range(-100, 5), 13 + 2 * 60, kPlotOverflow},
        {"markers from -100 exactly", style_with(' '), range(-100, 5), 13 + 2 * 106 + 1, 0},
    };
    for (const Case& c : cases) {
        Canvas cv(c.capacity);
        cv.styles[0] = c.style;
        EXPECT_EQ(cv.sample(true, tf(num, den), c.opt), c.status) << c.what;
        EXPECT_EQ(cv.wi, c.status ? 0 : c.capacity - 1) << c.what; // the scratch stays free
        EXPECT_TRUE(cv.canaries()) << c.what;
    }
}

TEST(TimeResponses, ContinuousRoomCoversRecordsAndScratch) {
    Doubles num{1}, den{1, 1, 4};
    // 1 / (s^2 + s + 4) on 0 to 10 writes 203 points. Both exactly that much room and 20 doubles
    // more are refused, so the sampler needs more than 20 doubles past the record, while 4096 is
    // enough.
    for (int32_t cap : {13 + 2 * 203, 13 + 2 * 203 + 20, 4096}) {
        Canvas cv(cap);
        const int st = cv.sample(false, tf(num, den), range(0, 10));
        EXPECT_EQ(st, cap == 4096 ? 0 : kPlotOverflow) << cap;
        EXPECT_TRUE(cv.canaries()) << cap;
    }
}

// --- Sampling periods and views -------------------------------------------

TEST(TimeResponses, SamplingPeriodMustBeFiniteAndPositive) {
    const Push a = mat(1, 1, {0.5}), b = mat(1, 1, {1}), c = mat(1, 1, {1}), d = mat(1, 1, {0});
    // A zero, negative, NaN or infinite period is refused with ST_OUT_OF_RANGE by every discrete
    // worker and by hstep.
    for (double ts : {0.0, -1.0, kNaN, HUGE_VAL}) {
        const std::vector<std::pair<Worker, std::vector<Push>>> calls = {
            {Worker::dstep, {row({1}), row({1, -0.5}), real(ts)}},
            {Worker::dimpulse, {row({1}), row({1, -0.5}), real(ts)}},
            {Worker::dinitial, {a, c, real(ts), mat(1, 1, {2})}},
            {Worker::dlsim, {row({1}), row({1, -0.5}), row({1, 1, 1}), real(ts)}},
            {Worker::dlsim, {a, b, c, d, mat(3, 1, {1, 1, 1}), real(ts)}},
            {Worker::hstep, {row({1}), row({1}), real(ts), row({1}), row({1, 1})}},
        };
        // Each call runs on a fresh Canvas, and clear() drops whatever a refused call left on the
        // stack.
        for (const auto& [w, args] : calls) {
            Canvas cv;
            EXPECT_EQ(cv.run(w, args), ST_OUT_OF_RANGE) << int(w) << " Ts " << ts;
            EXPECT_TRUE(cv.canaries());
            cv.clear();
        }
    }
}

// A view left of 0 and one far to the right: every record keeps its
// framing (no negative count), and far views give 110 where the work
// would grow with the distance from 0.
TEST(TimeResponses, PannedViewsKeepTheFramingAndAreBounded) {
    const Push a = mat(2, 2, {0, 1, -2, -3}), b = mat(2, 1, {0, 1}), c = mat(1, 2, {1, 0}),
               d = mat(1, 1, {0});
    const std::vector<std::pair<Worker, std::vector<Push>>> calls = {
        {Worker::step, {row({1}), row({1, 1})}},
        {Worker::step, {a, b, c, d}},
        {Worker::impulse, {row({1}), row({1, 0, 1})}},
        {Worker::dstep, {row({1}), row({1, -0.5}), real(0.5)}},
        {Worker::dstep, {row({1}), row({1, -0.5}), real(0.5), text("o")}},
        {Worker::dstep, {row({1}), row({1, -0.5}), real(0.5), named("Stairs", real(1))}},
        {Worker::dimpulse, {a, b, c, d, real(0.5)}},
        {Worker::initial, {a, c, mat(2, 1, {1, 0})}},
        {Worker::dinitial, {mat(1, 1, {0.5}), mat(1, 1, {1}), real(1), mat(1, 1, {2})}},
        {Worker::hstep, {row({1}), row({2, -1}), real(1), row({1}), row({1, 1})}},
        {Worker::lsim, {row({1}), row({1, 1}), row({0, 1, 2}), row({0, 1, 2})}},
        {Worker::lsim, {a, b, c, d, mat(3, 1, {0, 1, 2}), row({0, 1, 2})}},
        {Worker::dlsim, {row({1}), row({1, -0.5}), row({1, 1, 1}), real(1)}},
        {Worker::dlsim, {a, b, c, d, mat(3, 1, {1, 1, 1}), real(1), mat(2, 1, {1, 0})}},
    };
    // The view left of 0 must draw and the view at 1e9 must be refused with ST_TOO_LARGE. In both
    // cases, any curve that is written must have only finite times.
    for (const auto& [x0, x1] : {std::pair{-5.0, -1.0}, std::pair{1e9, 1e9 + 1}}) {
        for (size_t k = 0; k < calls.size(); ++k) {
            Canvas cv;
            cv.view_x(x0, x1);
            const int st = cv.run(calls[k].first, calls[k].second);
            if (x0 < 0)
                EXPECT_EQ(st, 0) << "call " << k;
            else
                EXPECT_EQ(st, ST_TOO_LARGE) << "call " << k;
            const auto curves = cv.curves();
            for (const Curve& c : curves)
                for (double t : c.t)
                    EXPECT_TRUE(std::isfinite(t)) << "call " << k;
            EXPECT_TRUE(cv.canaries()) << "call " << k;
            cv.clear();
        }
    }
}

TEST(TimeResponses, ContinuousRangeFarFromZeroIsTooLarge) {
    Doubles num{1}, den{1, 1};
    Canvas cv;
    // 1/(s+1) over 1e9 to 1e9 + 1 is too large, as is a discrete range of 1e6 + 1 periods at a
    // period of 1. The negative side is bounded too, as checked here with markers.
    EXPECT_EQ(cv.sample(false, tf(num, den), range(1e9, 1e9 + 1)), ST_TOO_LARGE);
    EXPECT_EQ(cv.wi, 0);
    Doubles dnum{1}, dden{1, -0.5};
    EXPECT_EQ(cv.sample(true, tf(dnum, dden), range(0, 1e6 + 1)), ST_TOO_LARGE);
    cv.styles[0] = style_with(' ');
    EXPECT_EQ(cv.sample(true, tf(dnum, dden), range(-1e6 - 1, 0)), ST_TOO_LARGE);
    EXPECT_EQ(cv.wi, 0);
}

// --- Continuous responses -------------------------------------------------

TEST(TimeResponses, ContinuousGridPrefixDelayAndOffset) {
    // For 1/(s+1) the grid is 201 samples 0.05 apart. There are two prefix points before them when
    // the range starts at 0 or a delay shifts the samples, and none for a range of 2 to 12.
    Doubles num{1}, den{1, 1};
    struct Case {
        const char* what;
        TimeOptions opt;
        size_t points;
        Doubles head_t, head_y; // the first three points
        double end;
    };
    TimeOptions delayed = range(0, 10);
    delayed.delay = 2;
    delayed.offset = 1;
    const Case cases[] = {
        {"range [0 10]", range(0, 10), 203, {0, 0, 0}, {0, 0, 0}, 10},
        {"delay 2, offset 1: samples from 2 to 12", delayed, 203, {0, 2, 2}, {1, 1, 1}, 12},
        {"range [2 12]: k0 = 40, no prefix", range(2, 12), 201, {2, 2.05, 2.1}, {}, 12},
    };
    for (const Case& c : cases) {
        Canvas cv;
        ASSERT_EQ(cv.sample(false, tf(num, den), c.opt), 0) << c.what;
        const Curve curve = cv.curves().at(0);
        ASSERT_EQ(curve.t.size(), c.points) << c.what;
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(curve.t[k], c.head_t[k], 1e-12) << c.what;
        for (size_t k = 0; k < c.head_y.size(); ++k)
            EXPECT_EQ(curve.y[k], c.head_y[k]) << c.what;
        // After the prefix, 1 - e^-(t - delay) (+ offset): a hold is exact for a step.
        const size_t prefix = c.points - 201;
        for (size_t k = prefix; k < c.points; ++k) {
            // s is the time since the delay, which is 0 without one: with delay 2, the point at t
            // = 12 gives 1 - e^-10 + 1.
            const double s = curve.t[k] - c.opt.delay;
            EXPECT_NEAR(curve.y[k], 1 - std::exp(-s) + c.opt.offset, 1e-12) << c.what;
        }
        EXPECT_NEAR(curve.t.back(), c.end, 1e-12) << c.what;
    }
}

TEST(TimeResponses, TwoOutputsShareTheSystemRecordIdAndIndex) {
    Canvas cv;
    const Push a = mat(2, 2, {0, 1, -2, -3}), b = mat(2, 1, {0, 1});
    // Two outputs come from C = I, with style "r-" and id 4. Two records precede the two
    // polylines, and both polylines carry id 4 and index 1 and hold 203 points each.
    ASSERT_EQ(cv.run(Worker::step,
                     {a, b, mat(2, 2, {1, 0, 0, 1}), mat(2, 1, {0, 0}), text("r-"), real(4)}),
              0);
    EXPECT_EQ(cv.opcodes(), (std::vector<int32_t>{77, 40, 1, 1}));
    const auto curves = cv.curves();
    ASSERT_EQ(curves.size(), 2u);
    for (const Curve& c : curves) {
        EXPECT_EQ(c.id, 4);
        EXPECT_EQ(c.index, 1);
        EXPECT_EQ(c.t.size(), 203u);
    }
    EXPECT_TRUE(cv.canaries());
}

// --- initial and dinitial -------------------------------------------------

TEST(TimeResponses, InitialRecordsAndSizes) {
    Canvas cv;
    // x[k+1] = 0.5 x[k] from x0 = 2 over 0 to 3, so the curve is the prefix 0 followed by 2, 1,
    // 0.5, 0.25.
    ASSERT_EQ(cv.run(Worker::dinitial, {mat(1, 1, {0.5}), mat(1, 1, {1}), real(1), mat(1, 1, {2}),
                                        named("Range", row({0, 3}))}),
              0);
    EXPECT_EQ(cv.opcodes(), (std::vector<int32_t>{77, 44, 1}));
    EXPECT_EQ(Doubles(cv.mem.begin() + 5, cv.mem.begin() + 5 + 4 + 6),
              (Doubles{44, -1, 1, 6, 1, 1, 1, 0.5, 1, 2}));
    EXPECT_EQ(cv.curves()[0].y, (Doubles{0, 2, 1, 0.5, 0.25}));
    cv.clear();

    struct Refusal {
        const char* what;
        std::vector<Push> args;
        int status;
    };
    const std::vector<Refusal> refusals = {
        {"x0 of two columns", {mat(1, 1, {-1}), mat(1, 1, {1}), mat(1, 2, {1, 1})}, 23},
        {"A not n x n", {mat(1, 2, {-1, 0}), mat(1, 1, {1}), mat(1, 1, {1})}, 20},
        {"C without n columns", {mat(1, 1, {-1}), mat(1, 2, {1, 1}), mat(1, 1, {1})}, 20},
        {"a 0 x 2 C beside a 1 x 1 D",
         {mat(2, 2, {-1, 0, 0, -2}), mat(2, 1, {0, 1}), mat(0, 2, {}), mat(1, 1, {0}),
          mat(2, 1, {1, 1})},
         20},
        {"B of other columns than D",
         {mat(1, 1, {-1}), mat(1, 2, {1, 1}), mat(1, 1, {1}), mat(1, 1, {0}), mat(1, 1, {1})},
         20},
        {"a text", {mat(1, 1, {-1}), mat(1, 1, {1}), mat(1, 1, {1}), text("r"), text("g")}, 108},
    };
    // Each refusal runs on a fresh Canvas and must write nothing past the capacity.
    for (const Refusal& r : refusals) {
        Canvas fresh;
        EXPECT_EQ(fresh.run(Worker::initial, r.args), r.status) << r.what;
        EXPECT_TRUE(fresh.canaries()) << r.what;
        fresh.clear();
    }
}

// The free data stack past its 512-byte reserve is counted signed: a
// shortfall under the reserve is 10001 for the styles, not a wrapped size;
// below 505 bytes it is the data stack's 3. (The stack counts in 8-byte
// units, so 504 and 512 border the 505 to 511 band.)
TEST(TimeResponses, StylesNeedTheDataStackPastItsReserve) {
    for (int64_t left : {int64_t(504), int64_t(512), int64_t(536), int64_t(544)}) {
        Canvas cv;
        // The three inputs go first, so they sit under the filler until they are rolled back up.
        for (const Push& p : {mat(1, 1, {-1}), mat(1, 1, {1}), mat(1, 1, {2})})
            ASSERT_EQ(p(cv.ctx), 0);
        // Fill the free room but `left` bytes, then bring the inputs back on top.
        int64_t free_bytes = 0;
        void* start = nullptr;
        void* filler = nullptr;
        data_free_space(cv.ctx, &free_bytes, &start);
        const int32_t top = cv.ctx->desc_top;
        // The first filler shows what a block costs beyond its own size, and that overhead is then
        // left - now.
        ASSERT_EQ(push_block(cv.ctx, free_bytes - left, 100, &filler), 0);
        int64_t now = 0;
        data_free_space(cv.ctx, &now, &start);
        const int64_t overhead = left - now;
        stack_drop_to(cv.ctx, top);
        // The filler is pushed again, smaller by that overhead, so exactly `left` bytes stay free.
        ASSERT_EQ(push_block(cv.ctx, free_bytes - left - overhead, 100, &filler), 0);
        data_free_space(cv.ctx, &now, &start);
        ASSERT_EQ(now, left);
        // Brings the three inputs back above the filler, so the worker finds them on top.
        ASSERT_EQ(stack_roll(cv.ctx, 4, 3), 0);
        const int st = initial_response_worker(cv.ctx, false, 3, 0, &cv.sp, cv.view(), nullptr);
        // 504 gives ST_DATA_OVERFLOW, 512 and 536 give kPlotOverflow, and only 544, which is 32
        // bytes past the reserve, succeeds.
        const int want = left < 505 ? ST_DATA_OVERFLOW : left < 512 + 32 ? kPlotOverflow : 0;
        EXPECT_EQ(st, want) << left;
        EXPECT_TRUE(cv.canaries());
    }
}

// --- hstep ----------------------------------------------------------------

TEST(TimeResponses, HstepValuesIdsAndIndices) {
    Canvas cv;
    cv.view_x(0, 5);
    // Two controller rows are given with the id 5. They get ids 5 and 6 and indices 1 and 2; the
    // plant is 1/(s+1).
    ASSERT_EQ(cv.run(Worker::hstep, {mat(2, 1, {1, 1}), mat(2, 2, {2, -1, 0, 1}), real(1), row({1}),
                                     row({1, 1}), real(5)}),
              0);
    const auto curves = cv.curves();
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].id, 5);
    EXPECT_EQ(curves[1].id, 6);
    EXPECT_EQ(curves[0].index, 1);
    EXPECT_EQ(curves[1].index, 2);
    // 0.5 / (z - 0.5) held into 1 / (s + 1), at the whole seconds.
    const Doubles want = {0, 0, 0.31606, 0.590362, 0.770288, 0.875986};
    const Curve& c = curves[0];
    // Each whole second is looked up among the points after the two prefix points, and it must be
    // present.
    for (size_t s = 0; s < want.size(); ++s) {
        bool found = false;
        for (size_t k = 2; k < c.t.size(); ++k)
            if (std::fabs(c.t[k] - double(s)) < 1e-9) {
                EXPECT_NEAR(c.y[k], want[s], 1e-6) << s;
                found = true;
                break;
            }
        EXPECT_TRUE(found) << s;
    }
    // The unit controller: 1 - e^-t at every fine sample.
    for (size_t k = 2; k < curves[1].t.size(); ++k)
        EXPECT_NEAR(curves[1].y[k], 1 - std::exp(-curves[1].t[k]), 1e-12);
    EXPECT_TRUE(cv.canaries());
}

// The step response of the 6th-order Butterworth filter from the residues
// at its exact poles, and that of 1/(s + 1)^8, 1 - e^-t sum_{k<8} t^k/k!.
double butterworth6_step(double t) {
    // p[k] are the six poles on the unit circle in the left half-plane. y starts at 1, the residue
    // at s = 0 for the unit DC gain, and each pole adds its residue e^(p t) / (p prod(p - pj)).
    if (t <= 0) return 0;
    constexpr int n = 6;
    const double pi = std::acos(-1.0);
    std::complex<double> p[n];
    for (int k = 0; k < n; ++k)
        p[k] = std::polar(1.0, pi * (2 * k + n + 1) / (2 * n));
    std::complex<double> y = 1;
    for (int k = 0; k < n; ++k) {
        std::complex<double> d = p[k];
        for (int j = 0; j < n; ++j)
            if (j != k) d *= p[k] - p[j];
        y += std::exp(p[k] * t) / d;
    }
    return y.real();
}

double pole8_step(double t) {
    if (t <= 0) return 0;
    // term holds t^k / k!, updated by t / (k + 1) on each pass, so sum covers k = 0 to 7.
    double term = 1, sum = 0;
    for (int k = 0; k < 8; ++k) {
        sum += term;
        term *= t / (k + 1);
    }
    return 1 - std::exp(-t) * sum;
}

// A sampled controller's step, held, into plants whose poles cluster near
// z = 1 at the fine step: the response is the sum of the plant's steps
// at each change of the held output, against exact values.
TEST(TimeResponses, HstepOfClusteredPlantsAgainstExactValues) {
    // b6 is the sixth-order Butterworth denominator, whose coefficients are symmetric, and p8
    // holds the binomial coefficients of (s + 1)^8.
    const Doubles b6 = {1,
                        3.8637033051562732,
                        7.4641016151377544,
                        9.1416201726856485,
                        7.4641016151377544,
                        3.8637033051562732,
                        1};
    const Doubles p8 = {1, 8, 28, 56, 70, 56, 28, 8, 1};
    struct Case {
        Doubles numd, dend;
        double ts;
        Doubles denc;
        double (*plant)(double);
        double tol;
    };
    // The first two cases use a unit controller, so the response is just the plant's step; every
    // case uses a tolerance of 1e-11.
    const std::vector<Case> cases = {
        {{1}, {1}, 0.01, b6, butterworth6_step, 1e-11},
        {{1}, {1}, 0.01, p8, pole8_step, 1e-11},
        // 0.5/(z - 0.5): the held output 1 - 0.5^j from sample j on.
        {{1}, {2, -1}, 1, b6, butterworth6_step, 1e-11},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // A capacity of 1 << 18 leaves room for the fine grid over 0 to 20.
        Canvas cv(1 << 18);
        cv.view_x(0, 20);
        ASSERT_EQ(
            cv.run(Worker::hstep, {row(c.numd), row(c.dend), real(c.ts), row({1}), row(c.denc)}), 0)
            << i;
        const auto curves = cv.curves();
        ASSERT_EQ(curves.size(), 1u);
        const Curve& r = curves[0];
        ASSERT_GT(r.t.size(), 200u);
        double worst = 0;
        for (size_t k = 2; k < r.t.size(); ++k) {
            const double t = r.t[k];
            double want = c.plant(t);
            // For the third case the exact value sums the plant's step, shifted to each change of
            // the held output, with weight u_j - u_(j-1) = 0.5^j, computed as ldexp(1, -j). The
            // 1e-9 lets a sample that falls exactly on j Ts count.
            if (c.dend.size() > 1) {
                // sum_j (u_j - u_(j-1)) S(t - j Ts), u_j = 1 - 0.5^j.
                want = 0;
                for (int j = 1; j * c.ts <= t + 1e-9; ++j)
                    want += std::ldexp(1.0, -j) * c.plant(t - j * c.ts);
            }
            worst = std::max(worst, std::fabs(r.y[k] - want));
        }
        EXPECT_LT(worst, c.tol) << i;
        EXPECT_TRUE(cv.canaries());
    }
}

// A view inside one sampling period, whose end lies on a sampling time
// below its start (an axis turned round): the period count is at least 1.
TEST(TimeResponses, HstepOnAnEmptyRangeHasOnePeriod) {
    Canvas cv;
    cv.sp.limit_state[0] = kLimitExplicit;
    cv.sp.limit_min[0] = 3.5;
    cv.sp.limit_max[0] = 3;
    cv.sp.scale_x = 1e10; // a mapping that shows the limits as they are
    double lo = 0, hi = 0;
    scale_visible_x(&cv.sp, &lo, &hi);
    // Rounding hi up and lo down both give 3, so the view holds no whole period.
    ASSERT_EQ(std::ceil(hi), std::floor(lo)) << lo << " " << hi;
    Doubles one{1}, den{1, 1};
    // Calls hstep_plot directly with a unit controller into the plant 1/(s + 1); at least one
    // point must come back.
    ASSERT_EQ(hstep_plot(cv.view(), one.data(), 0, one.data(), 0, 1, one.data(), 0, den.data(), 1,
                         cv.styles[0], -1, 1, &cv.sp),
              0);
    const auto curves = cv.curves();
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_GE(curves[0].t.size(), 1u);
    EXPECT_TRUE(cv.canaries());
}

// --- lsim and dlsim -------------------------------------------------------

TEST(TimeResponses, DlsimTables) {
    struct Case {
        Doubles den;
        Doubles y;
    };
    // Four unit inputs at a period of 1. Since 1/(2z - 1) is 0.5/(z - 0.5), every value in the
    // second case is half of the first case's.
    for (const Case& c :
         {Case{{1, -0.5}, {0, 1, 1.5, 1.75}}, Case{{2, -1}, {0, 0.5, 0.75, 0.875}}}) {
        Canvas cv;
        ASSERT_EQ(cv.run(Worker::dlsim, {row({1}), row(c.den), row({1, 1, 1, 1}), real(1)}), 0);
        const auto curves = cv.curves();
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(curves[0].t, (Doubles{0, 1, 2, 3}));
        EXPECT_EQ(curves[0].y, c.y);
        EXPECT_TRUE(cv.canaries());
        cv.clear();
    }
}

// A ramp through 1 / (s + 1) is t - 1 + e^-t, which a first-order hold
// follows exactly on any grid.
TEST(TimeResponses, LsimGridsTOnlyAndStairs) {
    Doubles t11, t1001;
    for (int k = 0; k <= 10; ++k)
        t11.push_back(k);
    for (int k = 0; k <= 1000; ++k)
        t1001.push_back(k * 0.01);
    struct Case {
        const char* what;
        std::vector<Push> extra;
        bool long_t;
        size_t points;
    };
    // An 11-point t is refined to 201 points 0.05 apart, and a uniform t of 1001 points is used as
    // the grid. tOnly keeps t's 11 points, and stairs give 402 points, with values checked at
    // every other point.
    const std::vector<Case> cases = {
        {"short t: 200 steps of 0.05", {}, false, 201},
        {"uniform t of 1001 samples is the grid", {}, true, 1001},
        {"tOnly: the points of t", {named("tOnly", real(1))}, false, 11},
        {"stairs double the points", {named("Stairs", real(1))}, false, 402},
    };
    for (const Case& c : cases) {
        Canvas cv;
        const Doubles& t = c.long_t ? t1001 : t11;
        std::vector<Push> args = {row({1}), row({1, 1}), row(t), row(t)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_EQ(cv.run(Worker::lsim, args), 0) << c.what;
        const auto curves = cv.curves();
        ASSERT_EQ(curves.size(), 1u) << c.what;
        const Curve& curve = curves[0];
        ASSERT_EQ(curve.t.size(), c.points) << c.what;
        EXPECT_EQ(curve.t.back(), c.points == 402 ? 10.05 : 10) << c.what;
        for (size_t k = 0; k < curve.t.size(); k += c.points == 402 ? 2 : 1)
            EXPECT_NEAR(curve.y[k], curve.t[k] - 1 + std::exp(-curve.t[k]), 1e-9)
                << c.what << " at " << k;
        EXPECT_TRUE(cv.canaries()) << c.what;
        cv.clear();
    }
}

TEST(TimeResponses, LsimTimesMustNotRunBack) {
    // A time running back, a NaN time and an infinite time are each refused, with nothing written.
    for (const Doubles& t : {Doubles{0, 2, 1}, Doubles{0, kNaN, 2}, Doubles{0, 1, HUGE_VAL}}) {
        Canvas cv;
        EXPECT_EQ(cv.run(Worker::lsim, {row({1}), row({1, 1}), row({1, 1, 1}), row(t)}),
                  ST_OUT_OF_RANGE);
        EXPECT_EQ(cv.wi, 0);
        cv.clear();
    }
    // A repeated time is a step of 0, which the refinement passes over.
    Canvas cv;
    const Push a = mat(1, 1, {-1}), b = mat(1, 1, {1}), c = mat(1, 1, {1}), d = mat(1, 1, {0});
    // The state-space 1/(s+1) with a unit input at times 0, 0, 0.001 and 1 must give a 1000-point
    // curve.
    ASSERT_EQ(cv.run(Worker::lsim, {a, b, c, d, mat(4, 1, {1, 1, 1, 1}), row({0, 0, 0.001, 1})}),
              0);
    const auto curves = cv.curves();
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].t.size(), 1000u);
    EXPECT_TRUE(cv.canaries());
}

TEST(TimeResponses, StateSpaceOutputsAreNumberedAndX0Moves) {
    Canvas cv;
    // A diagonal A of 0.5 and 0.25, B = [1; 1], C = I, one unit pulse and x0 = (2, 4). Then y0 =
    // x0, y1 = A x0 + B = (2, 2), and y2 = A^2 x0 + A B = (1, 0.5).
    const Push a = mat(2, 2, {0.5, 0, 0, 0.25}), b = mat(2, 1, {1, 1});
    const Push c = mat(2, 2, {1, 0, 0, 1}), d = mat(2, 1, {0, 0});
    ASSERT_EQ(cv.run(Worker::dlsim, {a, b, c, d, mat(3, 1, {1, 0, 0}), real(1), mat(2, 1, {2, 4})}),
              0);
    const auto curves = cv.curves();
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].index, 1);
    EXPECT_EQ(curves[1].index, 2);
    // C A^k x0 plus the response to one pulse.
    EXPECT_EQ(curves[0].y, (Doubles{2, 1 + 1, 0.5 + 0.5}));
    EXPECT_EQ(curves[1].y, (Doubles{4, 1 + 1, 0.25 + 0.25}));
    EXPECT_TRUE(cv.canaries());
}

// Outside any figure the values come from a list lent on the data stack.
TEST(TimeResponses, OutputsWithoutAListUseALentOne) {
    Canvas cv;
    // Three pushes give four inputs, since the named option adds both its marker and its value.
    for (const Push& p : {row({1}), row({1, 1}), named("Range", row({0, 10}))})
        ASSERT_EQ(p(cv.ctx), 0);
    const ListView none{nullptr, 0, nullptr};
    // With no list, no subplot and two outputs, the worker leaves the values at position 0 and the
    // times at position 1, 203 of each for 1/(s+1) on 0 to 10.
    ASSERT_EQ(response_plot_worker(cv.ctx, 4, 2, nullptr, nullptr,
                                   response_plot_traits(ResponseBuiltin::step), none),
              0);
    const Doubles y = cv.column(0), t = cv.column(1);
    ASSERT_EQ(y.size(), 203u);
    for (size_t k = 0; k < y.size(); ++k)
        EXPECT_NEAR(y[k], 1 - std::exp(-t[k]), 1e-12);
    cv.clear();

    for (const Push& p : {row({1}), row({1, -0.5}), row({1, 1, 1, 1}), real(1)})
        ASSERT_EQ(p(cv.ctx), 0);
    // cv's wi is not part of the view, so it stays 0. dlsim gives the values 0, 1, 1.5, 1.75 at
    // times 0 to 3.
    ASSERT_EQ(lsim_worker(cv.ctx, true, 4, 2, nullptr, none, nullptr), 0);
    EXPECT_EQ(cv.column(0), (Doubles{0, 1, 1.5, 1.75}));
    EXPECT_EQ(cv.column(1), (Doubles{0, 1, 2, 3}));
    EXPECT_EQ(cv.wi, 0);
    // initial without a list works in memory it borrows, as lsim does.
    cv.clear();
    for (const Push& p : {mat(1, 1, {-1}), mat(1, 1, {1}), mat(1, 1, {2})})
        ASSERT_EQ(p(cv.ctx), 0);
    EXPECT_EQ(initial_response_worker(cv.ctx, false, 3, 2, nullptr, none, nullptr), 0);
}

} // namespace
