// plotroots, erlocus and the root-locus sampler over a list with canaries
// past its capacity: the records double for double, the errors, and what a
// list too small for a row, or for the branches, gets.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "engine/kernels/roots.h"
#include "graphics/commands/lti/root_locus.h"
#include "graphics/commands/lti/root_plots.h"
#include "graphics/model/scales.h"
#include "graphics/render/drawing/markers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

// Every slot of mem starts at this value; the 16 slots past the capacity are never in the view, so
// any write beyond the capacity shows up in canaries() as a changed slot.
constexpr double kCanary = -777.25;
using Doubles = std::vector<double>;

// Builds a Push that puts a rows x cols real matrix on the stack and copies v into its real part
// in the order given. v must hold exactly rows * cols values, since all of v is copied into a
// buffer of that size. A failing push_matrix status is returned before any copy.
Push mat(int32_t rows, int32_t cols, Doubles v) {
    return [=](EngineContext* c) {
        double* re = nullptr;
        if (int st = push_matrix(c, rows, cols, &re, nullptr)) return st;
        std::copy(v.begin(), v.end(), re);
        return 0;
    };
}

// An engine, a reset subplot and an empty list of `capacity` doubles with
// canaries after it.
struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity;
    Doubles mem;
    int32_t wi = 0;
    // Members are initialised in declaration order, so eng and ctx exist before mark reads
    // desc_top. mark is the stack height before any input: push() counts inputs from it, and the
    // workers' cleanup is checked against it.
    int32_t mark = ctx->desc_top;

    // mem holds the capacity plus 16 canaries. The subplot is zeroed before subplot_reset and its
    // limits are reset, so each Canvas starts from the same state.
    explicit Canvas(int32_t cap = 4096) : capacity(cap), mem(size_t(cap) + 16, kCanary) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
        scale_reset_limits(&sp, false);
    }
    // wi goes by pointer, so the worker's writes advance cv.wi, and the tests read the end of the
    // written data from it.
    ListView view() { return {mem.data(), capacity, &wi}; }
    // Runs each Push in order and stops at the first failing one, returning its status negated.
    // Otherwise the inputs are counted as the descriptor entries above mark, three to an input:
    // three pushed values raise desc_top by 9 and give 3.
    int push(const std::vector<Push>& args) {
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        return (ctx->desc_top - mark) / 3;
    }
    int plotroots(const std::vector<Push>& args) {
        const int nin = push(args);
        // On success every input must be gone from the stack, so desc_top is back at mark; after a
        // failure the stack is not checked.
        const int st = plotroots_worker(ctx, nin, &sp, view(), nullptr);
        if (st == 0) {
            EXPECT_EQ(ctx->desc_top, mark) << "inputs left on the stack";
        }
        return st;
    }
    int erlocus(const std::vector<Push>& args) {
        const int nin = push(args);
        const int st = erlocus_worker(ctx, nin, &sp, view());
        if (st == 0) {
            EXPECT_EQ(ctx->desc_top, mark) << "inputs left on the stack";
        }
        return st;
    }
    // Skips the first five doubles, which hold the record a successful call writes first here, and
    // returns what follows up to wi. max keeps the range empty when nothing was written, so wi = 0
    // gives an empty vector rather than a reversed range.
    Doubles written(int32_t from = 5) const {
        return Doubles(mem.begin() + from, mem.begin() + std::max(from, wi));
    }
    bool canaries() const {
        for (size_t i = size_t(capacity); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }
    // Only the lower x limit is used, to check that the scale was widened to reach the leftmost
    // root.
    double x_min() const {
        double x0, x1, y0, y1, z0, z1;
        scale_get_limits(&sp, &x0, &x1, &y0, &y1, &z0, &z1);
        return x0;
    }
};

// The roots record at `at`: its d real parts and d imaginary parts.
std::vector<std::complex<double>> roots_at(const Canvas& cv, int32_t at) {
    const double* r = cv.mem.data() + at;
    EXPECT_EQ(r[0], 1);
    // d is read from r[12], and r[3] must be 2d + 9: nine values before the two arrays of d, so d
    // = 2 gives 13. The real parts start at r[13] and the imaginary parts follow right after them.
    const int32_t d = int32_t(r[12]);
    EXPECT_EQ(r[3], 2 * d + 9);
    std::vector<std::complex<double>> z;
    for (int32_t k = 0; k < d; ++k)
        z.emplace_back(r[13 + k], r[13 + d + k]);
    return z;
}

// --- plotroots ------------------------------------------------------------

TEST(Plotroots, RecordsOfEachRow) {
    Canvas cv;
    // x^2 - 1, with roots +1 and -1.
    ASSERT_EQ(cv.plotroots({mat(1, 3, {1, 0, -1})}), 0);
    ASSERT_EQ(cv.mem[0], 77);
    // The expected copy record is 8 doubles long with n = 4, and its payload is the degree 2
    // followed by the coefficients 1, 0, -1. So the roots record starts at 5 + 8 = 13.
    EXPECT_EQ(Doubles(cv.mem.begin() + 5, cv.mem.begin() + 13),
              (Doubles{45, -1, 1, 4, 2, 1, 0, -1}));
    auto z = roots_at(cv, 13);
    ASSERT_EQ(z.size(), 2u);
    EXPECT_NEAR(std::abs(z[0].real()), 1, 1e-14);
    // The two roots are exact opposites, so their real parts cancel to exactly 0 in either order.
    EXPECT_EQ(z[0].real() + z[1].real(), 0);
    // Crosses without a line.
    PlotStyle style;
    // The roots record's payload starts at 13 + 4 = 17, and the style is unpacked from its start.
    plot_style_unpack(nullptr, cv.mem.data() + 17, false, &style);
    EXPECT_EQ(style.marker, 'x');
    EXPECT_EQ(style.line_style, 0);
    // The roots record is 4 + (2 * 2 + 9) = 17 doubles long and ends the list.
    EXPECT_EQ(cv.wi, 13 + 17);
    EXPECT_TRUE(cv.canaries());

    Canvas lead;
    // Leading zeros are dropped: 0, 0, 1, 2 leaves degree 1 with coefficients 1 and 2. That gives
    // a copy record of 7 doubles, with the single root -2 in the record at 12.
    ASSERT_EQ(lead.plotroots({mat(1, 4, {0, 0, 1, 2})}), 0);
    EXPECT_EQ(Doubles(lead.mem.begin() + 5, lead.mem.begin() + 12),
              (Doubles{45, -1, 1, 3, 1, 1, 2}));
    EXPECT_EQ(roots_at(lead, 12), (std::vector<std::complex<double>>{{-2, 0}}));

    Canvas complex;
    ASSERT_EQ(complex.plotroots({cplx({1, 0}, {0, 2}, {1, 2})}), 0);
    // A complex p gets its own opcode. After the degree 1 come the real parts 1, 0 and then the
    // imaginary parts 0, 2, so the record is 9 long and the root is -2i.
    EXPECT_EQ(Doubles(complex.mem.begin() + 5, complex.mem.begin() + 14),
              (Doubles{46, -1, 1, 5, 1, 1, 0, 0, 2}));
    auto c = roots_at(complex, 14);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(std::abs(c[0] - std::complex<double>(0, -2)), 0, 1e-14);

    Canvas two;
    // Two rows with a style and the id 7: every record carries id 7, and the rows are counted 1
    // and 2 in the third slot.
    ASSERT_EQ(two.plotroots({mat(2, 3, {1, 0, 1, 1, -3, 2}), text("r"), real(7)}), 0);
    EXPECT_EQ(two.mem[5 + 2], 1);
    EXPECT_EQ(two.mem[5 + 1], 7);
    // The first row's copy record is 8 long and its roots record 17, so the second row's copy
    // starts at 30 and its roots record 8 after that.
    const int32_t second = 5 + 8 + 17;
    EXPECT_EQ(two.mem[second], 45);
    EXPECT_EQ(two.mem[second + 2], 2);
    EXPECT_EQ(two.mem[second + 8 + 2], 2);

    Canvas none;
    // A scalar p has no roots, and nothing at all is written, not even the first record.
    ASSERT_EQ(none.plotroots({real(5)}), 0);
    EXPECT_EQ(none.wi, 0);
}

TEST(Plotroots, UnitRootsOfDegreeTwelve) {
    Canvas cv;
    // x^12 - 1, whose 12 roots all lie on the unit circle.
    Doubles p(13, 0.0);
    p[0] = 1;
    p[12] = -1;
    ASSERT_EQ(cv.plotroots({mat(1, 13, p)}), 0);
    // The roots record follows the first record (5 doubles) and the copy record of 4 + 14 doubles
    // (the degree plus 13 coefficients).
    const auto z = roots_at(cv, 5 + 4 + 14);
    ASSERT_EQ(z.size(), 12u);
    for (const auto& r : z)
        EXPECT_NEAR(std::abs(r), 1, 1e-12) << r;
    // The root -1 is the leftmost, so the x scale must reach it.
    EXPECT_LE(cv.x_min(), -1 + 1e-12);
}

TEST(Plotroots, Refusals) {
    struct Case {
        const char* what;
        std::vector<Push> args;
        int status;
    };
    const std::vector<Case> cases = {
        {"four inputs", {row({1, 2}), text("r"), real(1), real(2)}, ST_TOO_MANY_INPUTS},
        {"an id that is not scalar", {row({1, 2}), text("r"), row({1, 2})}, 105},
        {"text for p", {text("ab")}, ST_WRONG_TYPE},
    };
    // Each case gets a fresh Canvas, and a refusal must leave the list untouched.
    for (const Case& c : cases) {
        Canvas cv;
        EXPECT_EQ(cv.plotroots(c.args), c.status) << c.what;
        EXPECT_EQ(cv.wi, 0) << c.what;
    }
}

// Every capacity around the exact need of a degree-12 row: 10001 with
// nothing written, or both records; never a write past the capacity.
TEST(Plotroots, NearlyFullList) {
    Doubles p(13, 1.0);
    // The need counts the first record as well as plotroots_room for degree 12. Capacities from
    // three below it to one above it are tried.
    const int64_t need = 5 + plotroots_room(12, false);
    for (int32_t cap = int32_t(need) - 3; cap <= need + 1; ++cap) {
        Canvas cv(cap);
        const int st = cv.plotroots({mat(1, 13, p)});
        EXPECT_TRUE(cv.canaries()) << cap;
        if (cap < need) {
            EXPECT_EQ(st, kPlotOverflow) << cap;
            EXPECT_EQ(cv.wi, 0) << cap;
        } else {
            EXPECT_EQ(st, 0) << cap;
            // On success the written length is the same for every capacity: 5 for the first
            // record, 18 for the copy record and 37 for the roots record with its 12 complex
            // roots, 60 in all.
            EXPECT_EQ(cv.wi, 5 + 4 + 14 + 4 + 8 + 1 + 24) << cap;
        }
    }
}

// --- erlocus --------------------------------------------------------------

TEST(Erlocus, RecordWithoutLevels) {
    Canvas cv;
    // p = s^2 + 3s + 2, with roots -1 and -2, and P is the 2 x 2 identity.
    ASSERT_EQ(cv.erlocus({row({1, 3, 2}), mat(2, 2, {1, 0, 0, 1})}), 0);
    // After the 4-double header, the expected payload is the degree 2, the coefficients 1, 3, 2,
    // the four values of P, and a trailing 0 where levels would go.
    EXPECT_EQ(cv.written(), (Doubles{48, -1, 1, 9, 2, 1, 3, 2, 1, 0, 0, 1, 0}));
    EXPECT_LE(cv.x_min(), -2);
    EXPECT_TRUE(cv.canaries());
}

TEST(Erlocus, LevelsSquaredAndColourBytesClamped) {
    Canvas cv;
    // Two levels and a 2 x 3 colour matrix add three things to the record: the count 2 at w[12],
    // each level squared (0.5 gives 0.25, 1 stays 1), and one double holding the six colour bytes.
    ASSERT_EQ(cv.erlocus({row({1, 3, 2}), mat(2, 2, {1, 0, 0, 1}), row({0.5, 1}),
                          mat(2, 3, {1, 0, 0, 0, 1, 0})}),
              0);
    const Doubles w = cv.written();
    ASSERT_EQ(w.size(), 4u + 12);
    EXPECT_EQ(w[3], 12);
    EXPECT_EQ(w[12], 2);
    EXPECT_EQ(w[13], 0.25);
    EXPECT_EQ(w[14], 1);
    uint8_t bytes[8];
    // The bytes are copied out of the double as they are stored; a colour value of 1 maps to 255
    // and 0 maps to 0.
    std::memcpy(bytes, &w[15], 8);
    EXPECT_EQ(Doubles(bytes, bytes + 6), (Doubles{255, 0, 0, 0, 255, 0}));

    Canvas odd;
    ASSERT_EQ(odd.erlocus({row({1, 1}), mat(1, 1, {1}), row({1, 2, 3}),
                           mat(3, 3, {-0.5, 1.5, NAN, 0.999, 1, 0, 0.5, 0, 0})}),
              0);
    const Doubles o = odd.written();
    ASSERT_EQ(o.size(), 4u + 1 + 2 + 1 + 1 + 3 + 2); // h = 2 for d = 3
    uint8_t b[16];
    // The nine bytes span the last two doubles, which are read as one 16-byte block.
    std::memcpy(b, &o[o.size() - 2], 16);
    EXPECT_EQ(Doubles(b, b + 9), (Doubles{0, 255, 0, 254, 255, 0, 127, 0, 0}));
    // The clamping also holds at the extremes, from -1e300 up to an infinite input.
    EXPECT_EQ(erlocus_colour_byte(-1e300), 0);
    EXPECT_EQ(erlocus_colour_byte(HUGE_VAL), 255);
}

TEST(Erlocus, Refusals) {
    struct Case {
        const char* what;
        std::vector<Push> args;
        int status;
    };
    const Push eye2 = mat(2, 2, {1, 0, 0, 1});
    // A scalar p with an empty P succeeds, but once p has two coefficients an empty P is refused.
    // Every case, success or not, must leave wi at 0.
    const std::vector<Case> cases = {
        {"no covariance, one coefficient", {real(5), mat(0, 0, {})}, 0},
        {"no covariance, two coefficients", {row({1, 2}), mat(0, 0, {})}, ST_INCOMPATIBLE_SIZE},
        {"P of the wrong size", {row({1, 3, 2}), mat(3, 3, Doubles(9, 0.0))}, ST_INCOMPATIBLE_SIZE},
        {"P not square", {row({1, 3, 2}), mat(2, 3, Doubles(6, 0.0))}, ST_INCOMPATIBLE_SIZE},
        {"a column p", {mat(2, 1, {1, 3}), mat(1, 1, {1})}, ST_NON_ROW_VECTOR},
        {"three inputs", {row({1, 3, 2}), eye2, row({1})}, ST_TOO_MANY_INPUTS},
        {"two colour columns", {row({1, 3, 2}), eye2, row({1}), mat(1, 2, {1, 0})}, ST_BAD_SIZE},
        {"levels not a vector",
         {row({1, 3, 2}), eye2, mat(2, 2, {1, 2, 3, 4}), mat(4, 3, Doubles(12, 0.0))},
         ST_NON_VECTOR},
        {"levels and colours disagree",
         {row({1, 3, 2}), eye2, row({1, 2}), mat(1, 3, {1, 0, 0})},
         ST_INCOMPATIBLE_SIZE},
        {"text for P", {row({1, 3, 2}), text("ab")}, ST_WRONG_TYPE},
    };
    for (const Case& c : cases) {
        Canvas cv;
        EXPECT_EQ(cv.erlocus(c.args), c.status) << c.what;
        EXPECT_EQ(cv.wi, 0) << c.what;
        EXPECT_TRUE(cv.canaries()) << c.what;
    }
}

// The record, the copy of p and its roots fit, or nothing is written.
TEST(Erlocus, NearlyFullList) {
    // Success leaves wi at 18: the first record plus the 13-double erlocus record. Yet the need is
    // 7 more: 3 for a copy of p and 4 for its two roots. These must fit even though they are not
    // left in the list.
    const int64_t need = 5 + 4 + 9 + 3 + 4;
    for (int32_t cap = int32_t(need) - 2; cap <= need; ++cap) {
        Canvas cv(cap);
        const int st = cv.erlocus({row({1, 3, 2}), mat(2, 2, {1, 0, 0, 1})});
        EXPECT_TRUE(cv.canaries()) << cap;
        EXPECT_EQ(st, cap < need ? kPlotOverflow : 0) << cap;
        EXPECT_EQ(cv.wi, cap < need ? 0 : 18) << cap;
    }
}

// --- The root-locus sampler ----------------------------------------------

struct Locus {
    Canvas cv;
    Doubles num, den;
    // The Locus keeps copies of the coefficients, so the system built in plot() points into
    // storage that lives as long as the Locus does.
    explicit Locus(Doubles n, Doubles d, int32_t cap = 1 << 16) : cv(cap), num(n), den(d) {
        cv.wi = 0;
    }
    int plot(SubplotRecord* s) {
        LtiSystemDesc sys{};
        sys.num = num.data();
        sys.den = den.data();
        // The degrees come from the vector sizes, so num and den must each hold at least one
        // coefficient.
        sys.num_degree = int32_t(num.size()) - 1;
        sys.den_degree = int32_t(den.size()) - 1;
        PlotStyle style;
        init_plot_style(&style);
        return rlocus_sampler(cv.ctx, 0, cv.view(), &sys, false, 1, -1, nullptr, 0, &style, 4, 1,
                              s);
    }
    // The branches of the opcode-9 record at the start.
    std::vector<std::vector<std::complex<double>>> branches() const {
        std::vector<std::vector<std::complex<double>>> out;
        const double* r = cv.mem.data();
        EXPECT_EQ(r[0], 9);
        EXPECT_EQ(r[1], 4);
        // The branch blocks start at r[8]. Each block is a count c, then c real parts, then c
        // imaginary parts, and a negative count ends the list.
        const double* b = r + 8;
        while (*b >= 0) {
            const int32_t c = int32_t(*b);
            std::vector<std::complex<double>> branch;
            for (int32_t k = 0; k < c; ++k)
                branch.emplace_back(b[1 + k], b[1 + c + k]);
            out.push_back(branch);
            b += 1 + 2 * c;
        }
        // r[3] counts the payload from r[4] through the terminating count inclusive; with only the
        // -1 at r[8], it is 5.
        EXPECT_EQ(r[3], double(b - r - 4 + 1));
        return out;
    }
};

TEST(RootLocus, EmptyLocusRecords) {
    // Two constants, and a list too small for the branch blocks: the
    // record's data is the single -1.
    Locus constants({1}, {1});
    ASSERT_EQ(constants.plot(&constants.cv.sp), 0);
    // Two constants give a 9-double record: the 4-double header and a payload of 5, whose last
    // value is the -1 that ends the branches.
    EXPECT_EQ(constants.cv.wi, 9);
    EXPECT_EQ(constants.cv.mem[3], 5);
    EXPECT_EQ(constants.cv.mem[8], -1);

    // The capacity is one short of what the branch blocks would need, so the record is written
    // without them and the call still succeeds.
    Locus small({1}, {1, 3, 2}, 8 + 26 * 2 + 21 + 2 * 5 - 1);
    ASSERT_EQ(small.plot(&small.cv.sp), 0);
    EXPECT_EQ(small.cv.wi, 9);
    EXPECT_EQ(small.cv.mem[8], -1);
    EXPECT_TRUE(small.cv.canaries());

    // With room for 18 doubles the call reports kPlotOverflow and writes nothing, not even the
    // empty record.
    Locus none({1}, {1, 3, 2}, 4 * 2 + 10);
    EXPECT_EQ(none.plot(&none.cv.sp), kPlotOverflow);
    EXPECT_EQ(none.cv.wi, 0);
}

// A numerator of higher degree than the denominator gives its degree in
// branches, each starting at one of its roots, and its roots get room.
TEST(RootLocus, HigherNumeratorSwaps) {
    // s^2 + 2s + 3 over s + 1 gives two branches, which start at -1 ± i√2.
    Locus l({1, 2, 3}, {1, 1});
    ASSERT_EQ(l.plot(&l.cv.sp), 0);
    const auto b = l.branches();
    ASSERT_EQ(b.size(), 2u);
    // The product of the distances to the two roots is 0 only if the start lies on one of them.
    EXPECT_NEAR(std::abs(b[0][0] - std::complex<double>(-1, std::sqrt(2.0))) *
                    std::abs(b[0][0] - std::complex<double>(-1, -std::sqrt(2.0))),
                0, 1e-12);
    // The two starts form a conjugate pair.
    EXPECT_NEAR(b[0][0].real(), b[1][0].real(), 1e-12);
    EXPECT_NEAR(b[0][0].imag(), -b[1][0].imag(), 1e-12);
    // With a numerator of degree 5 and capacities from 10 to 39, each call either fits or reports
    // kPlotOverflow, and none writes past the capacity.
    for (int32_t cap = 10; cap < 40; ++cap) {
        Locus tight({1, 2, 3, 4, 5, 6}, {1, 1}, cap);
        const int st = tight.plot(&tight.cv.sp);
        EXPECT_TRUE(st == 0 || st == kPlotOverflow) << cap;
        EXPECT_TRUE(tight.cv.canaries()) << cap;
    }
}

TEST(RootLocus, GreedyAndBestMatch) {
    // The greedy pairs keep imaginary signs; the search finds the cheaper
    // crossing assignment the greedy one misses.
    const double bre[3] = {0, 1, 3}, bim[3] = {0, 0, 0};
    const double rre[3] = {1, 1.9, 4.8}, rim[3] = {0, 0, 0};
    double assign[3], used[3], work[16];
    // Costs are sums of distances. The greedy pairing sends branch 0 to 4.8 (cost 4.8), branch 1
    // to 1 (cost 0) and branch 2 to 1.9 (cost 1.1), 5.9 in all.
    const double greedy = rlocus_greedy_match(bre, bim, 3, rre, rim, 3, assign, used);
    EXPECT_EQ(Doubles(assign, assign + 3), (Doubles{2, 0, 1}));
    EXPECT_DOUBLE_EQ(greedy, 4.8 + 0 + 1.1);
    // The best pairing keeps the order: 0 to 1, 1 to 1.9 and 3 to 4.8, for 1 + 0.9 + 1.8 = 3.7.
    const double best = rlocus_best_match(bre, bim, 3, rre, rim, 3, assign, work);
    EXPECT_DOUBLE_EQ(best, 1 + 0.9 + 1.8);
    EXPECT_EQ(assign[2], 2);

    // Fewer roots than branches: the far branch is left without one.
    const double one_re[1] = {1.1}, one_im[1] = {0};
    // The single root 1.1 goes to branch 1, which is 0.1 away; the other two branches get -1.
    rlocus_best_match(bre, bim, 3, one_re, one_im, 1, assign, work);
    EXPECT_EQ(Doubles(assign, assign + 3), (Doubles{-1, 0, -1}));

    // NaN among the roots: the identity.
    const double nan_re[3] = {NAN, 5, 6};
    // A single NaN root is enough to give the identity pairing.
    rlocus_best_match(bre, bim, 3, nan_re, rim, 3, assign, work);
    EXPECT_EQ(Doubles(assign, assign + 3), (Doubles{0, 1, 2}));
}

TEST(RootLocus, CharacteristicPolynomial) {
    const double p[4] = {1, 3, 2, 0}, q[2] = {-2, 4};
    double out[4];
    // p is s^3 + 3s^2 + 2s, q is -2s + 4, and the gain is 0.5. The first two values are p's scaled
    // by 0.5, while q, of degree 1, only changes the last two.
    rlocus_char_poly(p, 3, q, 1, 0.5, out);
    EXPECT_EQ(Doubles(out, out + 4), (Doubles{0.5, 1.5, 1 - 0.5, 1}));
}

} // namespace
