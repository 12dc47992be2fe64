// The response worker with a recording sampler in place of the real ones:
// what it recognises among the inputs, the LTI records it writes (double for
// double, over a list with canaries past its capacity), what each sampler
// call receives, the scratch it lends without a display list, and the
// response options.
#include "graphics/commands/lti/response_plots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

// Every double past the list's capacity starts as this value, so canaries() can spot a write
// outside the list.
constexpr double kCanary = -777.25;
// The line colour that the tests expect the style text "r" to produce, compared against
// PlotStyle::line_color.
constexpr ColorWord kRed = 0xff0000ff;
using Doubles = std::vector<double>;

// A matrix given row by row.
Push mat(int32_t rows, int32_t cols, Doubles v) {
    // The lambda captures the sizes and values by copy, so one Push can be run again in several
    // cases, as the loops below do. A failing push_matrix status is returned before anything is
    // copied. The values go into the real part in the order given and must number rows*cols.
    return [=](EngineContext* c) {
        double* re = nullptr;
        if (int st = push_matrix(c, rows, cols, &re, nullptr)) return st;
        std::copy(v.begin(), v.end(), re);
        return 0;
    };
}
// A 0×0 real matrix, used as the empty system and the empty Range.
Push empty() {
    return mat(0, 0, {});
}
// A named argument: its marker, then its value.
Push named(std::string name, Push value) {
    // Interns the name, pushes the named-argument marker for it, then runs the value's Push. The
    // first nonzero status of the three steps is returned and the later steps are skipped.
    return [=](EngineContext* c) {
        int32_t sym = 0;
        const int len = int(name.size());
        if (int st = sym_intern(c, name.c_str(), len, len, &sym)) return st;
        if (int st = push_named_arg_marker(c, sym)) return st;
        return value(c);
    };
}

// One call of the sampler as it saw it.
struct Seen {
    // The defaults differ from anything the worker passes. For example, options_position starts at
    // -2 because -1 (no options) and 0 (an options value) are both real cases.
    int nout = 0;
    int32_t kind = -1;
    Doubles num, den, a, b, c, d;
    int32_t nx = 0, nu = 0, ny = 0;
    bool discrete = false;
    double ts = 0;
    int options_position = -2;
    Doubles freq;
    std::vector<PlotStyle> styles; // one per curve
    double id = 0;
    int32_t index = 0;
    bool has_subplot = false;
    ListView list{};
    int32_t list_index = -1;
    // What ctl_response_opts read, and its status.
    int options_status = -1;
    double delay = 0, offset = 0, range[2] = {0, 0};
    bool neg_freq = false, t_only = false;
};

// Each sampler call appends one entry. Each Canvas constructor clears it, so after a run it holds
// only that run's calls.
std::vector<Seen> g_seen;
int32_t g_curve = 0;       // doubles the sampler appends per system when plotting
bool g_fill_lent = false;  // fill the whole list it is lent
int g_outputs_pushed = -1; // values pushed with outputs (-1: nout)

// The recorder first copies what it was given, then reads the options through ctl_response_opts.
// It stores the record before acting on a failing options status, so tests can still inspect that
// status. It then behaves like a sampler. When plotting (nout < 1), it appends g_curve doubles of
// 1000 + index to the list after checking for room. With outputs, it uses the list only as scratch
// and pushes the output values.
int recording_sampler(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                      bool discrete, double ts, int options_position, const double* freq,
                      int32_t freq_count, const PlotStyle* styles, double id, int32_t index,
                      SubplotRecord* subplot) {
    Seen s;
    s.nout = nout;
    s.kind = system->kind;
    // Kind 0 is a transfer function: degree d means d + 1 coefficients, and one style drives the
    // single curve.
    if (system->kind == 0) {
        s.num.assign(system->num, system->num + system->num_degree + 1);
        s.den.assign(system->den, system->den + system->den_degree + 1);
        s.styles.assign(styles, styles + 1);
    } else {
        s.nx = system->nx, s.nu = system->nu, s.ny = system->ny;
        // Widened to 64 bits so the element counts nx*nx and similar products cannot overflow
        // int32.
        const int64_t nx = s.nx, nu = s.nu, ny = s.ny;
        s.a.assign(system->a, system->a + nx * nx);
        s.b.assign(system->b, system->b + nx * nu);
        s.c.assign(system->c, system->c + ny * nx);
        s.d.assign(system->d, system->d + ny * nu);
        // The number of curves, and so of styles, is ny for a single-input system and nu
        // otherwise. For example, nu = 3 and ny = 2 give 3 styles.
        s.styles.assign(styles, styles + (s.nu == 1 ? s.ny : s.nu));
    }
    s.discrete = discrete;
    s.ts = ts;
    s.options_position = options_position;
    if (freq_count > 0) s.freq.assign(freq, freq + freq_count);
    s.id = id;
    s.index = index;
    s.has_subplot = subplot != nullptr;
    s.list = list;
    // The write position at the moment of the call. It is 0 when the worker lends a scratch list
    // in place of a display list.
    s.list_index = *list.write_index;
    s.options_status = ctl_response_opts(ctx, discrete, options_position, &s.delay, &s.offset,
                                         &s.neg_freq, &s.t_only, s.range);
    // The styles are copied before the lent list may be filled, so the comparison below can tell
    // whether the fill overwrote them.
    std::vector<PlotStyle> before = s.styles;
    g_seen.push_back(s);
    if (s.options_status) return s.options_status;
    if (g_fill_lent)
        for (int32_t k = 0; k < list.capacity; ++k)
            list.data[k] = 1e300;
    if (std::memcmp(before.data(), styles, before.size() * sizeof(PlotStyle)) != 0)
        return 9999; // the styles lay in the list
    if (nout < 1) {
        // Room is checked before anything is written, so an overflow leaves the list exactly as
        // the worker left it.
        if (!list_has_room(list, g_curve)) return kPlotOverflow;
        for (int32_t k = 0; k < g_curve; ++k)
            list.data[*list.write_index + k] = 1000 + index;
        *list.write_index += g_curve;
        return nout < 0 ? push_null(ctx) : 0; // a statement's marker, which the worker drops
    }
    if (g_curve > list.capacity) return kPlotOverflow; // its scratch
    // g_outputs_pushed lets a test push a different number of values than nout. By default one
    // value per requested output is pushed.
    const int pushes = g_outputs_pushed < 0 ? nout : g_outputs_pushed;
    // Pushing from the last output down leaves output 1 on top. Argument position 0 then reads
    // 100*index + 1, which is 101 for the first system.
    for (int k = pushes; k >= 1; --k)
        if (int st = push_real(ctx, 100 * index + k)) return st;
    return 0;
}

// Keeps the builtin's real traits (opcodes, discreteness, sampling period) and swaps only the
// sampler for the recorder.
ResponsePlotTraits traits_of(ResponseBuiltin b) {
    ResponsePlotTraits s = response_plot_traits(b);
    s.sampler = recording_sampler;
    return s;
}

// An engine, a reset subplot and a list of `capacity` doubles whose first
// `used` hold a start record, with canaries after the capacity.
struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity = 0;
    Doubles mem;
    int32_t wi = 0;
    // The descriptor top before any input is pushed. run() counts inputs from it, and clear()
    // drops back to it.
    int32_t mark = ctx->desc_top;

    // The list gets 16 extra canary doubles past cap. When used >= 5, the first five hold a start
    // record; the same five doubles are what the worker itself writes into an empty list. The
    // globals are reset here, so each test's sampler behaviour starts from plain plotting with
    // nout outputs.
    explicit Canvas(int32_t cap = 4096, int32_t used = 5) : capacity(cap), wi(used) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
        mem.assign(size_t(cap) + 16, kCanary);
        if (used >= 5) {
            const double start[5] = {77, -1, -1, 1, 0};
            std::copy(start, start + 5, mem.begin());
        }
        g_seen.clear();
        g_curve = 0;
        g_fill_lent = false;
        g_outputs_pushed = -1;
    }
    // The worker and sampler advance wi through the pointer, so after a run wi is the end of what
    // was written.
    ListView view() { return {mem.data(), capacity, &wi}; }

    // Runs the builtin over the inputs; with `no_list` as with outputs
    // outside any figure. On success the outputs stay on the stack.
    int run(ResponseBuiltin b, const std::vector<Push>& args, int nout = 0, bool no_list = false) {
        // A failing push is returned negated, which keeps it apart from the worker's positive
        // statuses.
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        // The division assumes each pushed value takes three descriptor slots. The checks below
        // count results the same way (3 per value).
        const int nin = (ctx->desc_top - mark) / 3;
        const ResponsePlotTraits traits = traits_of(b);
        // When no_list is set, this null view goes with a null subplot, as for outputs asked for
        // outside any figure.
        const ListView none{nullptr, 0, nullptr};
        const int st = response_plot_worker(ctx, nin, nout, no_list ? nullptr : &sp, nullptr,
                                            traits, no_list ? none : view());
        // On success, the inputs must be gone. What remains is the sampler's pushes when there are
        // outputs, one no-value marker for a statement (nout < 0), or nothing for a plain plot. If
        // the sampler was never called with outputs, the worker itself must leave nout values.
        if (st == 0) {
            const int results =
                nout >= 1 ? (g_outputs_pushed < 0 ? nout : g_outputs_pushed) : (nout < 0 ? 1 : 0);
            if (g_seen.empty() && nout >= 1) {
                EXPECT_EQ(ctx->desc_top - mark, 3 * nout);
            } else {
                EXPECT_EQ(ctx->desc_top - mark, 3 * results) << "inputs left on the stack";
            }
        }
        return st;
    }
    // Drops everything pushed since mark, including any outputs left by run().
    void clear() { stack_drop_to(ctx, mark); }
    // The doubles written after the start record.
    Doubles written(int32_t from = 5) const {
        // std::max keeps the range valid when wi is still below `from`, for example in an empty
        // list that was never written.
        return Doubles(mem.begin() + from, mem.begin() + std::max(from, wi));
    }
    // Scans from the capacity to the end, which covers all 16 guard doubles.
    bool canaries() const {
        for (size_t i = size_t(capacity); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }
};

// --- Recognising the inputs --------------------------------------------

const Doubles kNum = {1, 2};
// kNum over kDen is degree 1 over degree 2. Its record is opcode, id, index and payload length 7,
// followed by 1, 2 (the degrees), 1, 2 and 1, 3, 2.
const Doubles kDen = {1, 3, 2};

// The same trailing number is read differently by a builtin that takes frequencies and by one that
// does not. With no options given, the sampler sees options_position -1. Without an id, the
// record's id slot holds -1.
TEST(ResponseWorker, AFrequencyVectorOrATrailingIdAfterTheSystem) {
    Canvas cv;
    // bodemag takes a number after the system as one frequency...
    ASSERT_EQ(cv.run(ResponseBuiltin::bodemag, {row(kNum), row(kDen), real(3)}), 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].freq, Doubles{3});
    EXPECT_EQ(g_seen[0].id, -1);
    EXPECT_EQ(g_seen[0].options_position, -1);
    EXPECT_EQ(cv.written(), (Doubles{21, -1, 1, 7, 1, 2, 1, 2, 1, 3, 2}));

    // ... step, which takes no frequencies, as the id.
    Canvas st;
    ASSERT_EQ(st.run(ResponseBuiltin::step, {row(kNum), row(kDen), real(3)}), 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_TRUE(g_seen[0].freq.empty());
    EXPECT_EQ(g_seen[0].id, 3);
    // Step's record differs from bodemag's only in its opcode (36) and in the id slot, which holds
    // 3.
    EXPECT_EQ(st.written(), (Doubles{36, 3, 1, 7, 1, 2, 1, 2, 1, 3, 2}));
}

TEST(ResponseWorker, FrequenciesStyleAndIdTogether) {
    Canvas cv;
    ASSERT_EQ(cv.run(ResponseBuiltin::bodemag,
                     {row(kNum), row(kDen), row({0.1, 1, 10}), text("r"), real(3)}),
              0);
    ASSERT_EQ(g_seen.size(), 1u);
    const Seen& s = g_seen[0];
    EXPECT_EQ(s.freq, (Doubles{0.1, 1, 10}));
    EXPECT_EQ(s.id, 3);
    EXPECT_EQ(s.styles[0].line_color, kRed);
    EXPECT_EQ(s.options_position, 0); // an options value built from the defaults
    EXPECT_EQ(s.options_status, 0);
    EXPECT_EQ(cv.written()[1], 3); // the record's id
}

// One case: a label for failure messages, the builtin, its inputs, and the expected status (0
// where the case should be accepted).
struct Refusal {
    const char* name;
    ResponseBuiltin builtin;
    std::vector<Push> args;
    int status;
};

// For each refused input, the sampler is never called, nothing is written after the start record
// (wi stays 5), and the canaries are untouched.
TEST(ResponseWorker, RefusedInputs) {
    const Push a = mat(2, 2, {0, 1, -2, -3});
    const Push b = mat(2, 1, {0, 1});
    const Push c = mat(1, 2, {1, 0});
    const Push d = mat(1, 1, {0});
    const std::vector<Refusal> cases = {
        {"two styles", ResponseBuiltin::bodemag, {row(kNum), row(kDen), text("r"), text("g")}, 108},
        {"a state space to nyquist", ResponseBuiltin::nyquist, {a, b, c, d}, 108},
        {"a transfer function to sigma",
         ResponseBuiltin::sigma,
         {row(kNum), row(kDen), text("r"), text("g")},
         108},
        {"an option to rlocus, which takes none",
         ResponseBuiltin::rlocus,
         {row(kNum), row(kDen), named("Delay", real(1))},
         130},
        {"an unknown named argument",
         ResponseBuiltin::bodemag,
         {row(kNum), row(kDen), named("Bogus", real(1))},
         130},
        {"a named id that is not scalar",
         ResponseBuiltin::bodemag,
         {row(kNum), row(kDen), named("id", row({1, 2}))},
         105},
        {"a text numerator", ResponseBuiltin::bodemag, {text("s"), row(kDen)}, 46},
        {"a complex denominator", ResponseBuiltin::bodemag, {row(kNum), cplx({1, 2}, {0, 1})}, 46},
        {"numerator and denominator rows differ",
         ResponseBuiltin::bodemag,
         {mat(2, 2, {1, 2, 3, 4}), row(kDen)},
         20},
        {"a named id leaves dbodemag without its sampling period",
         ResponseBuiltin::dbodemag,
         {row(kNum), row(kDen), named("id", real(2))},
         108},
        {"four plain inputs are a state space, here of two inputs",
         ResponseBuiltin::bodemag,
         {row(kNum), row(kDen), row({1, 2}), row({3, 4})},
         49},
    };
    for (const Refusal& r : cases) {
        Canvas cv;
        EXPECT_EQ(cv.run(r.builtin, r.args), r.status) << r.name;
        EXPECT_TRUE(g_seen.empty()) << r.name;
        EXPECT_EQ(cv.wi, 5) << r.name;
        EXPECT_TRUE(cv.canaries()) << r.name;
        cv.clear();
    }
}

// Runs each ResponseBuiltin value from 0 through rlocus. Builtins with tf_opcode < 0 get a 1×1
// state space instead of 1/(s + 1). Those needing a sampling period get 0.5 before the named id.
// Without a period, the sampler receives ts = 1.
TEST(ResponseWorker, ANamedIdWorksWithEveryBuiltin) {
    const Push a = mat(1, 1, {-1});
    const Push b = mat(1, 1, {1});
    const Push c = mat(1, 1, {1});
    const Push d = mat(1, 1, {0});
    for (int k = 0; k <= int(ResponseBuiltin::rlocus); ++k) {
        const auto builtin = ResponseBuiltin(k);
        const ResponsePlotTraits& traits = response_plot_traits(builtin);
        std::vector<Push> args = {row({1}), row({1, 1})};
        if (traits.tf_opcode < 0) args = {a, b, c, d};
        if (traits.sampling_period) args.push_back(real(0.5));
        args.push_back(named("id", real(7)));
        Canvas cv;
        ASSERT_EQ(cv.run(builtin, args), 0) << k;
        ASSERT_EQ(g_seen.size(), 1u) << k;
        EXPECT_EQ(g_seen[0].id, 7) << k;
        // A record's first double is the opcode of the system form it holds, and its second is the
        // id.
        EXPECT_EQ(cv.written()[0], traits.tf_opcode < 0 ? traits.ss_opcode : traits.tf_opcode) << k;
        EXPECT_EQ(cv.written()[1], 7) << k;
        EXPECT_EQ(g_seen[0].discrete, traits.discrete) << k;
        EXPECT_EQ(g_seen[0].ts, traits.sampling_period ? 0.5 : 1) << k;
    }
}

// Options may be given by name, as a structure with named options merged into it, or as a
// structure placed before the style. In every layout the style still reaches the sampler.
TEST(ResponseWorker, OptionsAsNamedArgumentsAStructureOrBoth) {
    Canvas cv;
    // Delay named, with a named line option beside it.
    ASSERT_EQ(cv.run(ResponseBuiltin::bodemag, {row(kNum), row(kDen), named("Color", text("red")),
                                                named("Delay", real(1.5))}),
              0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].delay, 1.5);
    EXPECT_EQ(g_seen[0].styles[0].line_color, kRed);

    // A structure after the style, then a named option merged into it.
    Canvas cv2;
    ASSERT_EQ(cv2.run(ResponseBuiltin::nyquist, {row(kNum), row(kDen), text("r"),
                                                 strct({{"NegFreq", real(1)}, {"Offset", real(2)}}),
                                                 named("Delay", real(0.25))}),
              0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_TRUE(g_seen[0].neg_freq);
    EXPECT_EQ(g_seen[0].offset, 2);
    EXPECT_EQ(g_seen[0].delay, 0.25);
    EXPECT_EQ(g_seen[0].styles[0].line_color, kRed);

    // The structure before the style.
    Canvas cv3;
    ASSERT_EQ(cv3.run(ResponseBuiltin::bodephase,
                      {row(kNum), row(kDen), strct({{"Range", row({1, 10})}}), text("r")}),
              0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].range[0], 1);
    EXPECT_EQ(g_seen[0].range[1], 10);
    EXPECT_EQ(g_seen[0].styles[0].line_color, kRed);
}

// --- The records ----------------------------------------------------------

struct Layout {
    const char* name;
    ResponseBuiltin builtin;
    std::vector<Push> args;
    // The whole record: opcode, id, index, payload length, then the payload.
    Doubles record; // header and payload
};

TEST(ResponseWorker, RecordsHoldTheSystem) {
    const Push a = mat(2, 2, {0, 1, -2, -3});
    const Push b1 = mat(2, 1, {0, 1});
    const Push c2 = mat(2, 2, {1, 0, 1, 1});
    const Push d21 = mat(2, 1, {0, 0.5});
    const Push b3 = mat(2, 3, {1, 2, 3, 4, 5, 6});
    const Push d23 = mat(2, 3, {0, 0, 0, 0, 0, 7});
    // Worked layouts: 1/(s² + 2s + 1) gives payload 0, 2, 1, 1, 2, 1, which is the degrees, then
    // the numerator and denominator, so its length is 6. The single-input state space stores nx =
    // 2 and ny = 2, then A, B, C, D, for 2 + 4 + 2 + 4 + 2 = 14. Sigma adds nu = 3, for 3 + 4 + 6
    // + 4 + 6 = 23. The discrete cases that store a period put it first, so the length grows by
    // one.
    const std::vector<Layout> cases = {
        {"leading zeros removed",
         ResponseBuiltin::bodemag,
         {row({0, 0, 1}), row({1, 2, 1})},
         {21, -1, 1, 6, 0, 2, 1, 1, 2, 1}},
        {"a zero numerator keeps one zero",
         ResponseBuiltin::bodemag,
         {row({0, 0, 0}), row({1, 2})},
         {21, -1, 1, 5, 0, 1, 0, 1, 2}},
        {"a single-input state space stores no n_u",
         ResponseBuiltin::bodemag,
         {a, b1, c2, d21},
         {29, -1, 1, 14, 2, 2, 0, 1, -2, -3, 0, 1, 1, 0, 1, 1, 0, 0.5}},
        {"sigma stores n_u",
         ResponseBuiltin::sigma,
         {a, b3, c2, d23},
         {33, -1, 1, 23, 2, 2, 3, 0, 1, -2, -3, 1, 2, 3, 4, 5, 6, 1, 0, 1, 1, 0, 0, 0, 0, 0, 7}},
        {"dbodemag stores the sampling period first",
         ResponseBuiltin::dbodemag,
         {row({1}), row({1, -0.5}), real(0.1)},
         {25, -1, 1, 6, 0.1, 0, 1, 1, 1, -0.5}},
        {"dnyquist stores none",
         ResponseBuiltin::dnyquist,
         {row({1}), row({1, -0.5})},
         {27, -1, 1, 5, 0, 1, 1, 1, -0.5}},
        {"dsigma stores it before the sizes",
         ResponseBuiltin::dsigma,
         {mat(1, 1, {0.5}), mat(1, 1, {1}), mat(1, 1, {2}), mat(1, 1, {3}), real(0.2)},
         {34, -1, 1, 8, 0.2, 1, 1, 1, 0.5, 1, 2, 3}},
    };
    for (const Layout& l : cases) {
        Canvas cv;
        ASSERT_EQ(cv.run(l.builtin, l.args), 0) << l.name;
        EXPECT_EQ(cv.written(), l.record) << l.name;
        ASSERT_EQ(g_seen.size(), 1u) << l.name;
        EXPECT_TRUE(cv.canaries()) << l.name;
    }
}

// Leading zeros are stripped before the sampler sees the numerator, so 0, 0, 1 arrives as 1. The
// matrices of a state space arrive with their sizes.
TEST(ResponseWorker, TheSamplerSeesTheStrippedSystem) {
    Canvas cv;
    ASSERT_EQ(cv.run(ResponseBuiltin::bodemag, {row({0, 0, 1}), row({1, 2, 1})}), 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].kind, 0);
    EXPECT_EQ(g_seen[0].num, Doubles{1});
    EXPECT_EQ(g_seen[0].den, (Doubles{1, 2, 1}));

    Canvas ss;
    ASSERT_EQ(ss.run(ResponseBuiltin::sigma, {mat(1, 1, {-1}), mat(1, 3, {1, 2, 3}),
                                              mat(2, 1, {4, 5}), mat(2, 3, {0, 0, 0, 0, 0, 7})}),
              0);
    ASSERT_EQ(g_seen.size(), 1u);
    const Seen& s = g_seen[0];
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.nx, 1);
    EXPECT_EQ(s.nu, 3);
    EXPECT_EQ(s.ny, 2);
    EXPECT_EQ(s.a, Doubles{-1});
    EXPECT_EQ(s.b, (Doubles{1, 2, 3}));
    EXPECT_EQ(s.c, (Doubles{4, 5}));
    EXPECT_EQ(s.d, (Doubles{0, 0, 0, 0, 0, 7}));
    EXPECT_EQ(s.styles.size(), 3u); // one per input
}

// The state-space sizes are checked before anything is written or sampled. A text fourth input
// makes the first three a transfer function, which sigma refuses.
TEST(ResponseWorker, StateSpaceSizes) {
    const Push a = mat(2, 2, {0, 1, -2, -3});
    const std::vector<Refusal> cases = {
        {"two inputs to bodemag",
         ResponseBuiltin::bodemag,
         {a, mat(2, 2, {1, 0, 0, 1}), mat(1, 2, {1, 0}), mat(1, 2, {0, 0})},
         49},
        {"C with too few rows",
         ResponseBuiltin::bodemag,
         {a, mat(2, 1, {0, 1}), mat(1, 2, {1, 0}), mat(2, 1, {0, 0})},
         20},
        {"A not square",
         ResponseBuiltin::bodemag,
         {mat(2, 1, {0, 1}), mat(2, 1, {0, 1}), mat(1, 2, {1, 0}), mat(1, 1, {0})},
         20},
        // B without columns has none of the n_x values the record takes.
        {"B without columns for two states",
         ResponseBuiltin::bodemag,
         {a, mat(2, 0, {}), mat(1, 2, {1, 0}), mat(1, 1, {0})},
         20},
        {"a style in place of D is a transfer function, which sigma refuses",
         ResponseBuiltin::sigma,
         {a, mat(2, 1, {0, 1}), mat(1, 2, {1, 0}), text("r")},
         108},
    };
    for (const Refusal& r : cases) {
        Canvas cv;
        EXPECT_EQ(cv.run(r.builtin, r.args), r.status) << r.name;
        EXPECT_TRUE(g_seen.empty()) << r.name;
        EXPECT_EQ(cv.wi, 5) << r.name;
        cv.clear();
    }
}

// Each row of the numerator and denominator matrices is a system, with index 1 and 2 and styles
// taken from "r,g" in turn. Row 1 is 0, 1 over 1, 1: stripped to degree 0 over 1, payload 0, 1, 1,
// 1, 1 of length 5. Row 2 is 1, 1 over 1, 2, of length 6. Each record is followed by its
// three-double curve.
TEST(ResponseWorker, EveryRowIsASystemWithItsIndexAndStyle) {
    Canvas cv;
    g_curve = 3;
    ASSERT_EQ(cv.run(ResponseBuiltin::bodemag,
                     {mat(2, 2, {0, 1, 1, 1}), mat(2, 2, {1, 1, 1, 2}), text("r,g")}),
              0);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].index, 1);
    EXPECT_EQ(g_seen[1].index, 2);
    EXPECT_EQ(g_seen[0].styles[0].line_color, kRed);
    EXPECT_NE(g_seen[1].styles[0].line_color, kRed);
    // Each system's record, then its curve.
    EXPECT_EQ(cv.written(), (Doubles{21, -1, 1, 5, 0, 1, 1, 1, 1, 1001, 1001, 1001, //
                                     21, -1, 2, 6, 1, 1, 1, 1, 1, 2,    1002, 1002, 1002}));

    // With outputs only one system is allowed.
    Canvas out;
    // With outputs, two systems are refused before the sampler is called.
    EXPECT_EQ(out.run(ResponseBuiltin::bodemag, {mat(2, 1, {1, 1}), mat(2, 1, {1, 2})}, 2), 21);
    EXPECT_TRUE(g_seen.empty());
}

// With ny = 3 and one input there are three curves, and "r,g" repeats across them: red, then not
// red, then red.
TEST(ResponseWorker, AStateSpaceTakesAStylePerCurve) {
    Canvas cv;
    ASSERT_EQ(
        cv.run(ResponseBuiltin::bodemag, {mat(1, 1, {-1}), mat(1, 1, {1}), mat(3, 1, {1, 2, 3}),
                                          mat(3, 1, {0, 0, 0}), text("r,g")}),
        0);
    ASSERT_EQ(g_seen.size(), 1u);
    ASSERT_EQ(g_seen[0].styles.size(), 3u);
    EXPECT_EQ(g_seen[0].styles[0].line_color, kRed);
    EXPECT_NE(g_seen[0].styles[1].line_color, kRed);
    EXPECT_EQ(g_seen[0].styles[2].line_color, kRed);
}

// --- Room -----------------------------------------------------------------

TEST(ResponseWorker, AnEmptyListTooSmallForTheStartOrTheRecord) {
    // With used = 0, the list must take the five-double start record plus this system's 11-double
    // record. Capacities 4 and 5 fail without calling the sampler, while 16 fits both exactly.
    for (int32_t capacity : {4, 5}) {
        Canvas cv(capacity, 0);
        EXPECT_EQ(cv.run(ResponseBuiltin::bodemag, {row(kNum), row(kDen)}), kPlotOverflow)
            << capacity;
        EXPECT_TRUE(g_seen.empty());
        EXPECT_TRUE(cv.canaries()) << capacity;
        cv.clear();
    }
    // Room for both: the list starts with subplot 0.
    Canvas cv(16, 0);
    ASSERT_EQ(cv.run(ResponseBuiltin::bodemag, {row(kNum), row(kDen)}), 0);
    EXPECT_EQ(cv.written(0), (Doubles{77, -1, -1, 1, 0, 21, -1, 1, 7, 1, 2, 1, 2, 1, 3, 2}));
    EXPECT_TRUE(cv.canaries());
}

TEST(ResponseWorker, ARecordThatFitsWhileItsCurveDoesNot) {
    // Room for the first system and its curve, then exactly the second
    // system's record.
    const int32_t record = 4 + 5; // degree 0 over degree 1
    // The capacity is 5 + 9 + 6 + 9 = 29. The first record and curve end at 20, and the second
    // record fills 20 to 29. The sampler then finds no room for its curve, so wi ends at the
    // capacity while both records stay.
    const int32_t curve = 6;
    Canvas cv(5 + 2 * record + curve, 5);
    g_curve = curve;
    EXPECT_EQ(cv.run(ResponseBuiltin::bodemag, {mat(2, 1, {1, 1}), mat(2, 2, {1, 1, 1, 2})}),
              kPlotOverflow);
    EXPECT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(cv.wi, cv.capacity);
    EXPECT_EQ(cv.written(5 + record + curve), (Doubles{21, -1, 2, 5, 0, 1, 1, 1, 2}));
    EXPECT_EQ(cv.written()[0], 21); // the first system's record stays
    EXPECT_TRUE(cv.canaries());
    cv.clear();

    // One double short of the second record: the sampler is not called.
    Canvas short_list(5 + 2 * record + curve - 1, 5);
    g_curve = curve;
    EXPECT_EQ(
        short_list.run(ResponseBuiltin::bodemag, {mat(2, 1, {1, 1}), mat(2, 2, {1, 1, 1, 2})}),
        kPlotOverflow);
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(short_list.wi, 5 + record + curve);
    EXPECT_TRUE(short_list.canaries());
}

TEST(ResponseWorker, AStateSpaceRecordOneDoubleShort) {
    // Header 4, then sizes nx and ny, then four 1×1 matrices: 10 doubles. A list of 5 + 9 refuses
    // the record without writing any part of it.
    const int32_t size = 4 + 2 + 1 + 1 + 1 + 1;
    Canvas cv(5 + size - 1, 5);
    EXPECT_EQ(cv.run(ResponseBuiltin::bodemag,
                     {mat(1, 1, {-1}), mat(1, 1, {1}), mat(1, 1, {1}), mat(1, 1, {0})}),
              kPlotOverflow);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(cv.wi, 5);
    EXPECT_TRUE(cv.canaries());
}

// --- Properness and the sampling period -----------------------------------

TEST(ResponseWorker, ProperIsJudgedOnTheDegreesWithoutLeadingZeros) {
    // Properness uses the degrees after leading zeros are removed. 0, 1, 1 is a degree-1
    // denominator, so degree 2 over it is improper. Impulse needs strict properness, dimpulse and
    // bodemag do not, and a nonzero D fails impulse for a state space.
    const std::vector<Refusal> cases = {
        {"step of degree 2 over 1 written with a leading zero",
         ResponseBuiltin::step,
         {row({1, 1, 1}), row({0, 1, 1})},
         ST_IMPROPER_SYSTEM},
        {"step of degree 0 over 1 written with leading zeros",
         ResponseBuiltin::step,
         {row({0, 0, 1}), row({1, 1})},
         0},
        {"step of degree 2 over 1",
         ResponseBuiltin::step,
         {row({1, 0, 0}), row({1, 1})},
         ST_IMPROPER_SYSTEM},
        {"impulse of degree 1 over 1",
         ResponseBuiltin::impulse,
         {row({1, 1}), row({1, 1})},
         ST_NOT_STRICTLY_PROPER},
        {"dimpulse of degree 1 over 1",
         ResponseBuiltin::dimpulse,
         {row({1, 1}), row({1, 1}), real(0.1)},
         0},
        {"impulse with D not zero",
         ResponseBuiltin::impulse,
         {mat(1, 1, {-1}), mat(1, 1, {1}), mat(1, 1, {1}), mat(1, 1, {2})},
         ST_NOT_STRICTLY_PROPER},
        {"bodemag of any degrees", ResponseBuiltin::bodemag, {row({1, 1, 1}), row({0, 1, 1})}, 0},
    };
    for (const Refusal& r : cases) {
        Canvas cv;
        EXPECT_EQ(cv.run(r.builtin, r.args), r.status) << r.name;
        EXPECT_EQ(g_seen.size(), r.status == 0 ? 1u : 0u) << r.name;
        cv.clear();
    }
}

TEST(ResponseWorker, ASamplingPeriodMustBeFiniteAndPositive) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative, NaN and infinite periods are all refused before anything is written.
    for (double ts : {0.0, -1.0, nan, HUGE_VAL}) {
        Canvas cv;
        EXPECT_EQ(cv.run(ResponseBuiltin::dbodemag, {row(kNum), row(kDen), real(ts)}),
                  ST_OUT_OF_RANGE)
            << ts;
        EXPECT_EQ(cv.wi, 5);
        cv.clear();
    }
    Canvas cv;
    EXPECT_EQ(cv.run(ResponseBuiltin::dbodemag, {row(kNum), row(kDen), row({1, 2})}), 105);
    cv.clear();
    EXPECT_EQ(cv.run(ResponseBuiltin::dbodemag, {row(kNum), row(kDen), imaginary(1, 1)}), 46);
    cv.clear();
    // A tiny positive period is accepted and reaches the sampler unchanged.
    ASSERT_EQ(cv.run(ResponseBuiltin::dbodemag, {row(kNum), row(kDen), real(1e-300)}), 0);
    EXPECT_EQ(g_seen[0].ts, 1e-300);
}

// --- Outputs ----------------------------------------------------------------

TEST(ResponseWorker, OutputsWriteNothingAndStayOnTheStack) {
    // With two outputs the list is only lent as scratch: wi stays 5, and the outputs come from the
    // recorder (101, 102).
    Canvas cv;
    ASSERT_EQ(cv.run(ResponseBuiltin::bodemag, {row(kNum), row(kDen), row({1, 2})}, 2), 0);
    EXPECT_EQ(cv.wi, 5);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_TRUE(g_seen[0].has_subplot);
    EXPECT_EQ(g_seen[0].list.data, cv.mem.data()); // the display list's free room
    double first = 0, second = 0;
    ASSERT_EQ(arg_get_real_scalar(cv.ctx, 0, &first), 0);
    ASSERT_EQ(arg_get_real_scalar(cv.ctx, 1, &second), 0);
    EXPECT_EQ(first, 101);
    EXPECT_EQ(second, 102);
    cv.clear();

    // A statement leaves the no-value marker, and not the sampler's.
    ASSERT_EQ(cv.run(ResponseBuiltin::bodemag, {row(kNum), row(kDen)}, -1), 0);
    // The statement's result is the worker's own no-value marker, left on top after the sampler's
    // null is dropped.
    EXPECT_EQ(desc_class(value_descriptor(cv.ctx, 0)), uint32_t(VALUE_NONE));
}

TEST(ResponseWorker, WithoutAListTheSamplerIsLentOneOnTheDataStack) {
    Canvas cv;
    g_fill_lent = true;
    const Push a = mat(2, 2, {0, 1, -2, -3});
    // A two-input, two-output sigma with one style, which is applied to both curves. The recorder
    // fills the whole lent list before comparing the styles, so passing shows the styles do not
    // lie inside it.
    ASSERT_EQ(cv.run(ResponseBuiltin::sigma,
                     {a, mat(2, 2, {1, 0, 0, 1}), mat(2, 2, {1, 0, 1, 1}),
                      mat(2, 2, {0, 0, 0, 0.5}), text("r")},
                     2, true),
              0);
    ASSERT_EQ(g_seen.size(), 1u);
    const Seen& s = g_seen[0];
    EXPECT_FALSE(s.has_subplot);
    EXPECT_EQ(s.list_index, 0);
    int64_t free_bytes = 0;
    void* start = nullptr;
    data_free_space(cv.ctx, &free_bytes, &start);
    // Half the room past the reserve, in the upper part.
    EXPECT_GT(int64_t(s.list.capacity) * 8, free_bytes / 2 - 1024);
    EXPECT_GE(reinterpret_cast<char*>(s.list.data), static_cast<char*>(start) + free_bytes / 2);
    EXPECT_EQ(s.styles[0].line_color, kRed);
    EXPECT_EQ(s.styles[1].line_color, kRed);
    // The recorder checked that filling the list left the styles alone.
    EXPECT_EQ(s.options_status, 0);
}

// A curve of 1 << 30 doubles exceeds any lent scratch. Without a display list, the worker reports
// ST_DATA_OVERFLOW and asks the data stack to grow through grow_bytes. With a display list, the
// sampler's kPlotOverflow is returned as it is.
TEST(ResponseWorker, ALentListTooSmallGrowsTheDataStack) {
    Canvas cv;
    g_curve = 1 << 30;
    cv.ctx->grow_bytes = 0;
    EXPECT_EQ(cv.run(ResponseBuiltin::bodemag, {row(kNum), row(kDen)}, 2, true), ST_DATA_OVERFLOW);
    EXPECT_GT(cv.ctx->grow_bytes, 0);
    cv.clear();
    // With a display list the list's own overflow stands.
    Canvas with_list(64, 5);
    g_curve = 1 << 30;
    EXPECT_EQ(with_list.run(ResponseBuiltin::bodemag, {row(kNum), row(kDen)}, 2), kPlotOverflow);
}

// The three systems are: both empty, an empty numerator over 1, 1, and 1 over an empty
// denominator. With three outputs and no list, the worker returns three empty values without
// calling the sampler.
TEST(ResponseWorker, EmptySystemsGiveOneEmptyPerOutput) {
    const std::vector<std::vector<Push>> systems = {
        {empty(), empty()}, {mat(1, 0, {}), row({1, 1})}, {row({1}), mat(1, 0, {})}};
    for (const auto& system : systems) {
        Canvas cv;
        ASSERT_EQ(cv.run(ResponseBuiltin::nyquist, system, 3, true), 0);
        EXPECT_TRUE(g_seen.empty());
        for (int p = 0; p < 3; ++p) {
            int ndims;
            int32_t dims[kMaxDims];
            int64_t count = -1;
            ASSERT_EQ(arg_get_dims(cv.ctx, p, &ndims, dims, &count), 0);
            EXPECT_EQ(count, 0);
        }
        cv.clear();
        // Plotting one writes nothing after the start; an empty
        // denominator drawn is a zero one.
        const bool no_den = &system != &systems[1];
        ASSERT_EQ(cv.run(ResponseBuiltin::nyquist, system), no_den ? ST_ZERO_DENOMINATOR : 0);
        if (!no_den) {
            EXPECT_EQ(cv.wi, 5);
        }
        cv.clear();
    }
}

// --- Options ----------------------------------------------------------------

// The fields of the structure on top, in order.
std::vector<std::string> field_names(EngineContext* ctx) {
    std::vector<std::string> names;
    // Field positions start at 1. The loop ends at the first position arg_get_field_name refuses.
    for (int n = 1;; ++n) {
        const char* text;
        int length;
        if (arg_get_field_name(ctx, 0, n, &text, &length)) break;
        names.emplace_back(text, size_t(length));
    }
    return names;
}

TEST(ResponseOptions, ResponsesetListsOnlyTheVisibleOptions) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    // With no inputs, responseset_worker returns a structure of only the visible options.
    ASSERT_EQ(responseset_worker(ctx, 0), 0);
    EXPECT_EQ(field_names(ctx), (std::vector<std::string>{"Delay", "NegFreq", "Offset"}));
    // A copy with a hidden option set.
    ASSERT_EQ(text("Range")(ctx), 0);
    ASSERT_EQ(row({1, 2})(ctx), 0);
    // The three inputs are the previous structure, the name "Range" and its value. The copy gains
    // Range among its fields, and ctl_response_opts then reads 1 and 2 from it.
    ASSERT_EQ(responseset_worker(ctx, 3), 0);
    EXPECT_EQ(field_names(ctx), (std::vector<std::string>{"Delay", "NegFreq", "Offset", "Range"}));
    double range[2] = {0, 0};
    ASSERT_EQ(ctl_response_opts(ctx, false, 0, nullptr, nullptr, nullptr, nullptr, range), 0);
    EXPECT_EQ(range[0], 1);
    EXPECT_EQ(range[1], 2);
}

TEST(ResponseOptions, RangeTakesTwoValuesOrNone) {
    struct Case {
        Push range;
        int status;
        double lo, hi;
    };
    // Range must hold two values or none; none reads as 0, 0. Integer values are read as doubles.
    // One or three values are refused.
    const std::vector<Case> cases = {
        {row({1, 10}), 0, 1, 10},
        {empty(), 0, 0, 0},
        {row({1, 2, 3}), 21, 0, 0},
        {row({4}), 21, 0, 0},
        {values(Cls::Int32, {2, 5}), 0, 2, 5},
    };
    for (const Case& c : cases) {
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        ASSERT_EQ(strct({{"Range", c.range}})(ctx), 0);
        const int32_t top = ctx->desc_top;
        double range[2] = {-1, -1};
        EXPECT_EQ(ctl_response_opts(ctx, false, 0, nullptr, nullptr, nullptr, nullptr, range),
                  c.status);
        EXPECT_EQ(ctx->desc_top, top); // the pushed value is gone again
        if (c.status == 0) {
            EXPECT_EQ(range[0], c.lo);
            EXPECT_EQ(range[1], c.hi);
        }
    }
}

// With options_position -1, every output is reset to zero or false, even though each held a
// nonzero value beforehand.
TEST(ResponseOptions, WithoutAnOptionsValueEveryOutputIsZero) {
    TestEngine eng;
    double delay = 5, offset = 5, range[2] = {5, 5};
    bool neg = true, only = true;
    EXPECT_EQ(ctl_response_opts(eng.ctx(), true, -1, &delay, &offset, &neg, &only, range), 0);
    EXPECT_EQ(delay, 0);
    EXPECT_EQ(offset, 0);
    EXPECT_FALSE(neg);
    EXPECT_FALSE(only);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 0);
}

// A bad Range given by name fails the whole call with the same status as in a structure.
TEST(ResponseOptions, ARangeOfThreeEndsTheCall) {
    Canvas cv;
    EXPECT_EQ(
        cv.run(ResponseBuiltin::bodemag, {row(kNum), row(kDen), named("Range", row({1, 2, 3}))}),
        21);
}

TEST(ResponseOptions, DelayOnADiscreteResponseWarnsOnce) {
    Canvas cv;
    uint8_t bytes[256];
    int32_t used = 0;
    // Standard error (descriptor 2) is redirected into the 256-byte buffer, and `used` counts the
    // bytes written.
    cv.ctx->io.capture = CaptureBuffer{bytes, int32_t(sizeof bytes), &used};
    cv.ctx->io.redirect.target[2] = kCaptureFd;
    ASSERT_EQ(cv.run(ResponseBuiltin::dbodemag,
                     {row(kNum), row(kDen), real(0.5), strct({{"Delay", real(1)}})}),
              0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].delay, 1); // read; the sampler leaves it unused
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(used)),
              "Delay option is ignored for discrete-time responses.\n");
    cv.clear();

    // Continuous responses use it without a word.
    used = 0;
    ASSERT_EQ(cv.run(ResponseBuiltin::bodemag, {row(kNum), row(kDen), named("Delay", real(1))}), 0);
    EXPECT_EQ(used, 0);
}

} // namespace
