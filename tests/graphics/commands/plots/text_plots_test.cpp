// The text worker beyond what its records show through ozm-app: the room
// of all its records asked for before the first is written, a failure that
// leaves no font record, the limits, the converter's MathML, and a short
// data stack that leaves the inputs for the retry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/tex/tex.h"
#include "graphics/commands/plots/text_plots.h"
#include "graphics/model/scales.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

constexpr double kCanary = -777.25;

Push named(const char* name) {
    return [name](EngineContext* c) {
        int32_t id = 0;
        if (int st = sym_intern(c, name, int(std::strlen(name)), 64, &id)) return st;
        return push_named_arg_marker(c, id);
    };
}

Push truth(bool b) {
    return [b](EngineContext* c) { return push_bool(c, b); };
}

// A list of `capacity` doubles that holds the start record of subplot 0,
// with canaries behind the capacity.
struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity;
    std::vector<double> mem;
    int32_t wi = 0;

    explicit Canvas(int32_t cap = 4096) : capacity(cap), mem(size_t(cap) + 16, kCanary) {
        std::memset(&sp, 0, sizeof sp);
        subplot_reset(&sp);
        scale_reset_limits(&sp, false);
        append_subplot_marker(&wi, mem.data(), 0);
    }
    ListView view() { return {mem.data(), capacity, &wi}; }
    int push_all(const std::vector<Push>& args) {
        const int32_t mark = ctx->desc_top;
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        return (ctx->desc_top - mark) / 3;
    }
    int call(const std::vector<Push>& args, bool math) {
        const int nin = push_all(args);
        if (nin < 0) return nin;
        return text_worker(ctx, nin, &sp, math, view());
    }
    bool canaries_intact() const {
        for (size_t i = size_t(wi); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }
    std::vector<int32_t> opcodes() const {
        std::vector<int32_t> out;
        ListReader reader(mem.data(), wi);
        ListRecord r;
        while (reader.next(&r))
            out.push_back(r.opcode);
        return out;
    }
    // The bytes of the text record at `position`, whose count is at payload
    // position `count_at`.
    std::string text_at(int32_t position, int32_t count_at) const {
        const double* p = mem.data() + position + kRecordHeader;
        const auto length = size_t(p[count_at]);
        return std::string(reinterpret_cast<const char*>(p + count_at + 1), length);
    }
};

Push font_size(double size) {
    return strct({{"Size", real(size)}});
}

// With 1 to need - 1 doubles left nothing is written, not even a font
// record, and nothing lands past the capacity; with need left the records
// fill the list exactly.
TEST(TextCommands, AllRecordsFitOrNoneIsWritten) {
    struct Case {
        const char* what;
        std::vector<Push> args;
        bool math;
        int32_t need;
        std::vector<int32_t> opcodes;
    };
    const std::string forty(40, 'w');
    const std::vector<Case> cases = {
        // Font record 4 + 3 + 1, text 4 + 4 + 1 + 5, font end 4.
        {"text with a font",
         {real(1), real(2), text(forty), font_size(14)},
         false,
         26,
         {kOpSubplotStart, kOpFont, kOpText, kOpFontEnd}},
        // 4 + 4 + 3 + 1, then 33 bytes of MathML in 5 doubles.
        {"TeX formula", {real(0), real(0), text("$x^2$")}, true, 17, {kOpSubplotStart, kOpMath}},
        // 4 + 1 + 1.
        {"text box", {text("title")}, false, 6, {kOpSubplotStart, kOpTextBox}},
    };
    for (const Case& c : cases) {
        for (int32_t left = 1; left <= c.need; ++left) {
            SCOPED_TRACE(std::string(c.what) + ", left " + std::to_string(left));
            Canvas cv(kSubplotMarkerSize + left);
            EXPECT_EQ(cv.call(c.args, c.math), left == c.need ? 0 : kPlotOverflow);
            EXPECT_EQ(cv.wi, left == c.need ? cv.capacity : kSubplotMarkerSize);
            EXPECT_TRUE(cv.canaries_intact());
            if (left == c.need) {
                EXPECT_EQ(cv.opcodes(), c.opcodes);
            }
        }
    }
}

// A bad y is found before anything is written: no font record without its
// end, and the limits as they were.
TEST(TextCommands, BadCoordinateLeavesNoFontRecord) {
    Canvas cv;
    const SubplotRecord before = cv.sp;
    EXPECT_EQ(cv.call({real(0), row({1, 2}), text("a"), font_size(14)}, false), 105);
    EXPECT_EQ(cv.wi, kSubplotMarkerSize);
    EXPECT_TRUE(cv.canaries_intact());
    EXPECT_EQ(std::memcmp(&before, &cv.sp, sizeof before), 0);

    // The same through the named option.
    Canvas named_size;
    EXPECT_EQ(
        named_size.call({real(0), imaginary(0, 1), text("a"), named("Size"), real(14)}, false), 46);
    EXPECT_EQ(named_size.wi, kSubplotMarkerSize);
}

// A text box leaves the limits alone; a positioned text grows them by its
// point; a 3-D text grows z too and makes the subplot a 3-D one.
TEST(TextCommands, LimitsGrowByThePositionOnly) {
    Canvas cv;
    const double xs[2] = {0, 1};
    const double ys[2] = {0, 1};
    scale_extend(&cv.sp, xs, ys, nullptr, 2);
    const SubplotRecord before = cv.sp;
    ASSERT_EQ(cv.call({text("title")}, false), 0);
    EXPECT_EQ(std::memcmp(&before, &cv.sp, sizeof before), 0);

    ASSERT_EQ(cv.call({real(5), real(7), text("far")}, false), 0);
    EXPECT_GE(cv.sp.limit_max[0], 5);
    EXPECT_GE(cv.sp.limit_max[1], 7);
    EXPECT_EQ(cv.sp.is_3d, 0);

    ASSERT_EQ(cv.call({real(0), real(0), real(9), text("p")}, false), 0);
    EXPECT_EQ(cv.sp.is_3d, 1);
    EXPECT_GE(cv.sp.limit_max[2], 9);
}

// A TeX formula is stored as the converter's MathML of the whole text;
// MathML is stored as given. Without font options size and colour are 0.
TEST(TextCommands, TexIsStoredAsTheConvertersMathml) {
    const std::string tex = "  $\\frac{a}{b}$";
    std::vector<int32_t> work(4096);
    TexConverter conv{};
    ASSERT_EQ(tex_to_mathml(&conv, work.data(), tex.data(), int32_t(tex.size()),
                            utf8_next_codepoint, tex_emit_mathml, nullptr, kTexDisplayFlags,
                            int32_t(work.size())),
              0);
    const char* expected = nullptr;
    int32_t length = 0;
    ASSERT_EQ(tex_output_utf8(&conv, &expected, &length), 0);

    Canvas cv;
    ASSERT_EQ(cv.call({real(0), real(0), text(tex)}, true), 0);
    const double* p = cv.mem.data() + kSubplotMarkerSize + kRecordHeader;
    EXPECT_EQ(p[dl::Math::size], 0);
    EXPECT_EQ(p[dl::Math::colour], 0);
    EXPECT_EQ(p[dl::Math::debug], 0);
    EXPECT_EQ(cv.text_at(kSubplotMarkerSize, dl::Math::length),
              std::string(expected, size_t(length)));

    const std::string mathml = "<math><mi>x</mi></math>";
    const int32_t second = cv.wi;
    ASSERT_EQ(cv.call({real(0), real(0), text(mathml)}, true), 0);
    EXPECT_EQ(cv.text_at(second, dl::Math::length), mathml);
}

// A data stack too small for the conversion gives the growth status with
// the inputs as they were (the named debug flag too), and the retry after
// the growth writes the formula with it.
TEST(TextCommands, ShortDataStackLeavesTheInputsForTheRetry) {
    PatternBlocks memory;
    HostKit kit(memory);
    ASSERT_EQ(kit.start(1 << 18), 0);
    engine_reset(kit.ctx());
    EngineContext* ctx = kit.ctx();
    double* re = nullptr;
    ASSERT_EQ(push_matrix(ctx, 1, ctx->data_cap - ctx->data_top - 200, &re, nullptr), 0);
    const std::vector<Push> args = {real(0), real(0), text("$\\sum_{k=1}^{n} k^2 + \\sqrt{x}$"),
                                    named("debug"), truth(true)};
    for (const Push& p : args)
        ASSERT_EQ(p(ctx), 0);
    const int nin = int(args.size());
    const int32_t desc = ctx->desc_top, data = ctx->data_top;
    const std::vector<uint64_t> before(value_payload(ctx, nin - 1), ctx->data_base + ctx->data_top);

    SubplotRecord sp;
    std::memset(&sp, 0, sizeof sp);
    subplot_reset(&sp);
    std::vector<double> mem(256, kCanary);
    int32_t wi = 0;
    const ListView list{mem.data(), 256, &wi};
    EXPECT_EQ(text_worker(ctx, nin, &sp, true, list), ST_DATA_OVERFLOW);
    EXPECT_EQ(ctx->desc_top, desc);
    EXPECT_EQ(ctx->data_top, data);
    EXPECT_EQ(std::memcmp(value_payload(ctx, nin - 1), before.data(), before.size() * 8), 0);
    EXPECT_EQ(wi, 0);

    ASSERT_EQ(kit.grow_to(kit.size() * 2, ST_DATA_OVERFLOW), 0);
    ctx = kit.ctx();
    ASSERT_EQ(text_worker(ctx, nin, &sp, true, list), 0);
    EXPECT_EQ(ctx->desc_top, desc - 3 * nin);
    ASSERT_GT(wi, kSubplotMarkerSize + kRecordHeader + dl::Math::debug);
    EXPECT_EQ(mem[kSubplotMarkerSize], kOpMath);
    EXPECT_EQ(mem[kSubplotMarkerSize + kRecordHeader + dl::Math::debug], 1);
}

} // namespace
