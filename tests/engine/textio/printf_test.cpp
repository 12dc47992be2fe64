// printf: a golden table of sprintf results, the room rules with canaries
// behind the data stack, retries after growth, and fprintf through mock
// back-ends.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/stream.h"
#include "engine/core/varblock.h"
#include "engine/textio/printf.h"
#include "tests/engine/test_values.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

// Copies a, b, c and d into the real part in that order, so storage holds them as listed; a
// failing push returns its status before anything is written.
Push matrix2x2(double a, double b, double c, double d) {
    return [=](EngineContext* ctx) {
        double* re;
        if (int st = push_matrix(ctx, 2, 2, &re, nullptr)) return st;
        const double v[] = {a, b, c, d};
        std::memcpy(re, v, sizeof v);
        return 0;
    };
}
// Pushes a 1-by-n numeric array with element code `code` and element size sizeof(T). xs is
// captured by value, so its data lives as long as the lambda.
template <class T> Push ints(uint32_t code, std::vector<T> xs) {
    return [=](EngineContext* ctx) {
        return push_array(ctx, BLOCK_NUMERIC_ARRAY, code, {1, uint32_t(xs.size())}, sizeof(T),
                          xs.data());
    };
}
// A 1-by-1 numeric array with one 4-byte single element.
Push single(float x) {
    return [x](EngineContext* ctx) {
        return push_array(ctx, BLOCK_NUMERIC_ARRAY, ELEM_SINGLE, {1, 1}, 4, &x);
    };
}
// A 1-by-1 logical array holding one uint8.
Push logical(uint8_t b) {
    return [b](EngineContext* ctx) {
        return push_array(ctx, BLOCK_LOGICAL_ARRAY, ELEM_UINT8, {1, 1}, 1, &b);
    };
}
Push empty() {
    return [](EngineContext* ctx) { return push_empty(ctx); };
}
Push empty_list() {
    return [](EngineContext* ctx) { return push_empty_list(ctx); };
}

// Reads the top value as 16-bit units. Units of 128 and above become '?', so the result can be
// compared with the ASCII expectations. The "<not text>" result comes back when the top is not
// readable as a string, and it equals none of the expected strings.
std::string top_text(EngineContext* ctx) {
    uint16_t* units;
    int32_t n;
    if (arg_get_string16(ctx, 0, &units, &n) != 0) return "<not text>";
    std::string s;
    for (int32_t i = 0; i < n; ++i)
        s += units[i] < 128 ? char(units[i]) : '?';
    return s;
}

// Pushes in order, so the first value ends up deepest. It stops at the first nonzero status and
// returns it, leaving the earlier pushes on the stack.
int push_all(EngineContext* ctx, const std::vector<Push>& args) {
    for (const Push& p : args)
        if (int st = p(ctx)) return st;
    return 0;
}

struct GoldenCase {
    const char* name;
    std::vector<Push> args; // the format first
    const char* expected;
};

// The value 2^63 is the first integral double past int64's range. The table expects -2^63 printed
// exactly but +2^63 printed as g.
const double kTwo63 = 9223372036854775808.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Each case pushes its format and then its arguments, and sprintf gets all of them. In the first
// case, "%d and %d" with one element writes "1 and " and stops at the second conversion, which
// finds no element.
const GoldenCase kGolden[] = {
    // The examples of the printf rules.
    {"text up to the conversion that finds no element", {text("%d and %d"), real(1)}, "1 and "},
    {"elements in row order", {text("%d,"), matrix2x2(1, 2, 3, 4)}, "1,2,3,4,"},
    {"width and precision", {text("%5.2f|"), real(3.14159)}, " 3.14|"},
    {"default precision 4", {text("%f"), real(1)}, "1.0000"},
    {"zero flag only for floating letters", {text("%05d"), real(7)}, "    7"},
    {"zero flag of a floating letter", {text("%07.2f"), real(-1.5)}, "-001.50"},
    {"precision is the minimum of digits", {text("%.3d"), real(7)}, "007"},
    {"d rounds half up", {text("%d"), real(2.5)}, "3"},
    {"d rounds half up below zero", {text("%d"), real(-2.5)}, "-2"},
    {"hex with minimum digits", {text("%.4x"), real(255)}, "00ff"},
    {"c truncates", {text("%c"), real(65.9)}, "A"},
    {"s rounds", {text("%s"), real(65.9)}, "B"},
    {"s runs over arguments", {text("%s"), text("abc"), text("de")}, "abcde"},
    {"s precision consumes the rest", {text("%.1s"), text("abc")}, "a"},
    {"unknown letter is text and not repeated", {text("%u"), real(5)}, "%u"},
    // Integral values print exactly up to 2^63; larger ones and non-finite as g.
    {"d beyond 32 bits", {text("%d"), real(3e9)}, "3000000000"},
    {"d of an int64 element", {text("%d"), ints<int64_t>(ELEM_INT64, {3000000000})}, "3000000000"},
    {"d of -2^63", {text("%d"), real(-kTwo63)}, "-9223372036854775808"},
    {"d of 2^63 as g", {text("%d"), real(kTwo63)}, "9.2234e18"},
    {"d of NaN as g", {text("%d"), real(kNaN)}, "nan"},
    {"d of Inf as g, width kept", {text("%5d|"), real(kInf)}, "  inf|"},
    {"d of uint64 max",
     {text("%d"), ints<uint64_t>(ELEM_UINT64, {std::numeric_limits<uint64_t>::max()})},
     "18446744073709551615"},
    // Hexadecimal and octal have no sign: negative values are written as g.
    {"x of -1", {text("%x"), real(-1)}, "-1"},
    {"x of int8 -5", {text("%x"), ints<int8_t>(ELEM_INT8, {-5})}, "-5"},
    {"o of -8", {text("%o"), real(-8)}, "-8"},
    {"X of -1.5", {text("%X"), real(-1.5)}, "-1.5"},
    {"x of a small negative that rounds to 0", {text("%x"), real(-0.25)}, "-0.25"},
    {"x of -Inf", {text("%x"), real(-INFINITY)}, "-inf"},
    {"x of a positive fraction rounds", {text("%x"), real(2.5)}, "3"},
    {"x of 2^32", {text("%x"), real(4294967296.0)}, "100000000"},
    {"X and alternate forms", {text("%X %#x %#o %o"), row({255, 255, 8, 8})}, "FF 0xff 010 10"},
    {"signs", {text("%+d|% d|%-4d|"), row({5, 5, 5})}, "+5| 5|5   |"},
    // Star counts come from the elements.
    {"star width", {text("%*d|"), row({5, 42})}, "   42|"},
    {"negative star width justifies left", {text("%*d|"), row({-5, 42})}, "42   |"},
    {"star precision", {text("%.*f"), row({2, 3.14159})}, "3.14"},
    {"missing star element ends the output", {text("a%*d"), real(3)}, "a"},
    // Floating conversions.
    {"e", {text("%e"), real(12345.678)}, "1.2346e4"},
    {"E", {text("%.2E"), real(0.00012)}, "1.20E-4"},
    {"g", {text("%g %g"), row({0.5, 1e-5})}, "0.5 1e-5"},
    {"n", {text("%.1n"), real(12345)}, "12.3e3"},
    {"P", {text("%.1P"), real(12345)}, "12.3 k"},
    // Characters and strings.
    {"s width", {text("%5s|%-5s|"), text("ab"), text("cd")}, "   ab|cd   |"},
    {"c over a string", {text("%c%c"), text("hi")}, "hi"},
    {"d of characters", {text("%d "), text("ab")}, "97 98 "},
    {"logical and single", {text("%d %.2f"), logical(1), single(1.5f)}, "1 1.50"},
    {"percent signs", {text("%%|%5%|100%")}, "%|%|100%"},
    {"no conversion is written once", {text("x"), real(1), real(2)}, "x"},
    {"format reused while elements remain", {text("%d %d\n"), row({1, 2, 3})}, "1 2\n3 "},
    {"empty arguments are skipped", {text("%d|"), empty(), real(5)}, "5|"},
    {"a container ends the output", {text("%d|"), real(1), empty_list(), real(2)}, "1|"},
    {"empty format", {text("")}, ""},
};

// Makes a failing parameter report its case name instead of the struct's bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, SprintfGives) {
    const GoldenCase& c = GetParam();
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // A value takes three descriptor words, so desc_before + 3 after the call means exactly one
    // value is left above the starting depth.
    const int32_t desc_before = ctx->desc_top;
    ASSERT_EQ(push_all(ctx, c.args), 0);
    ASSERT_EQ(core_sprintf(ctx, int(c.args.size())), 0);
    EXPECT_EQ(top_text(ctx), c.expected);
    EXPECT_EQ(ctx->desc_top, desc_before + 3); // the result replaced the inputs
    // An empty result must still be a char array with a first extent of 0.
    if (c.expected[0] == 0) {
        EXPECT_EQ(value_descriptor(ctx, 0)->kind, BLOCK_CHAR_ARRAY);
        int ndims;
        int32_t dims[kMaxDims];
        int64_t count;
        ASSERT_EQ(arg_get_dims(ctx, 0, &ndims, dims, &count), 0);
        EXPECT_EQ(dims[0], 0); // 0-by-0
    }
}

// Test names may hold only letters, digits and '_', so every other byte becomes '_'. For example,
// "d of -2^63" becomes "d_of__2_63".
INSTANTIATE_TEST_SUITE_P(Table, Golden, ::testing::ValuesIn(kGolden), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(uint8_t(*p)) ? *p : '_';
    return n;
});

struct FailCase {
    const char* name;
    std::vector<Push> args;
    int status;
};

// Each failure must return its status and leave both stack tops where the pushes left them, so no
// input is consumed and nothing is pushed. Every case uses a fresh engine.
TEST(Printf, FailuresLeaveTheInputs) {
    const FailCase cases[] = {
        {"no format", {}, 125},
        {"a number as format", {real(5)}, 46},
        {"an argument of the wrong kind",
         {text("%d"),
          [](EngineContext* ctx) { return push_block(ctx, 8, BLOCK_FUNCTION_REF, nullptr); }},
         47},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        ASSERT_EQ(push_all(e.ctx(), c.args), 0);
        const int32_t desc = e.ctx()->desc_top, data = e.ctx()->data_top;
        EXPECT_EQ(core_sprintf(e.ctx(), int(c.args.size())), c.status);
        EXPECT_EQ(e.ctx()->desc_top, desc);
        EXPECT_EQ(e.ctx()->data_top, data);
    }
}

// A variable block right behind the data stack holds canaries: the output
// must never reach it.
class PrintfRoom : public ::testing::Test {
protected:
    // Allocates kCells cells, which must get index 1. It fills their kCells * 8 bytes with 0x5C
    // and saves the header word at index 0, so that any write past the data stack shows up.
    void SetUp() override {
        ASSERT_EQ(alloc_variable(ctx(), kCells, &cell_), 0);
        ASSERT_EQ(cell_, 1);
        std::memset(varblock_data(ctx(), cell_), 0x5C, kCells * 8);
        header_ = *varblock_header(ctx(), 0);
    }
    // Checks that the saved header is unchanged and every canary byte is still 0x5C. The ASSERT
    // stops at the first changed byte and reports its index.
    void expect_canaries() {
        EXPECT_EQ(*varblock_header(ctx(), 0), header_);
        auto* b = reinterpret_cast<const uint8_t*>(varblock_data(ctx(), cell_));
        for (int i = 0; i < kCells * 8; ++i)
            ASSERT_EQ(b[i], 0x5C) << i;
    }
    EngineContext* ctx() { return e_.ctx(); }
    static constexpr int kCells = 4;
    TestEngine e_;
    int32_t cell_ = -1;
    uint32_t header_ = 0;
};

// Widths and precisions of 1e9, 100000 or 2147483647 cannot fit. Each call must return 3, keep
// both stack tops, and leave the canaries untouched.
TEST_F(PrintfRoom, HugeWidthsAndPrecisionsGiveThreeAndWriteNothingPastTheStack) {
    const std::vector<std::vector<Push>> cases = {
        {text("%*d"), row({1e9, 5})},        {text("%-*d"), row({1e9, 5})},
        {text("%.100000d"), real(7)},        {text("%*c"), row({1e9, 65})},
        {text("%-*c"), row({1e9, 65})},      {text("%1000000000s"), text("a")},
        {text("%-1000000000s"), text("a")},  {text("%*.2f"), row({1e9, 1.5})},
        {text("%-*.2f"), row({1e9, 1.5})},   {text("%.*f"), row({1e9, 1.5})},
        {text("%*x"), row({2147483647, 1})},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(push_all(ctx(), cases[k]), 0);
        const int32_t desc = ctx()->desc_top, data = ctx()->data_top;
        EXPECT_EQ(core_sprintf(ctx(), 2), 3);
        EXPECT_EQ(ctx()->desc_top, desc);
        EXPECT_EQ(ctx()->data_top, data);
        expect_canaries();
        // Drops the two pushed inputs so that every case starts at the same depth.
        stack_drop_below(ctx(), 0, 2);
    }
}

// The first call fails with 3 and leaves its inputs on the stack. After the engine grows to four
// times its size, the same two inputs are printed: a width of 3000 gives 2999 spaces, then "1",
// then "|".
TEST_F(PrintfRoom, AWideFieldFitsAfterTheDataStackGrew) {
    ASSERT_EQ(push_all(ctx(), {text("%3000d|"), real(1)}), 0);
    ASSERT_EQ(core_sprintf(ctx(), 2), 3);
    ASSERT_EQ(e_.grow(e_.size() * 4, 3), 0);
    ASSERT_EQ(core_sprintf(ctx(), 2), 0);
    EXPECT_EQ(top_text(ctx()), std::string(2999, ' ') + "1|");
}

class Fprintf : public ::testing::Test {
protected:
    // Each back-end's table carries its own address as the data word. Holding the back-ends
    // through unique_ptr keeps those addresses valid when backends_ reallocates. Every back-end
    // logs into the shared log_.
    MockBackend& add(const std::string& name, std::set<int> fds, uint8_t style) {
        backends_.push_back(std::make_unique<MockBackend>(name, std::move(fds), style, 0, &log_));
        EXPECT_EQ(register_builtin_table(ctx(), backends_.back()->table()), 0);
        return *backends_.back();
    }
    EngineContext* ctx() { return e_.ctx(); }
    TestEngine e_;
    std::vector<HookCall> log_;
    std::vector<std::unique_ptr<MockBackend>> backends_;
};

// With no descriptor argument, the output goes to descriptor 1 and the result is none. With
// descriptor 1030 first, the result is the byte count, and "xy|-3\n" gives 6.
TEST_F(Fprintf, WritesInOneChunkAndCountsBytes) {
    MockBackend& console = add("console", {1, 2}, NEWLINE_LF);
    MockBackend& file = add("file", {1030}, NEWLINE_LF);
    ASSERT_EQ(push_all(ctx(), {text("a%d\n"), real(5)}), 0);
    ASSERT_EQ(core_fprintf(ctx(), 2, -1), 0);
    EXPECT_EQ(console.written, "a5\n");
    EXPECT_EQ(value_descriptor(ctx(), 0)->flags, uint32_t(VALUE_NONE));

    ASSERT_EQ(push_all(ctx(), {real(1030.7), text("%s|%d\n"), text("xy"), real(-3)}), 0);
    ASSERT_EQ(core_fprintf(ctx(), 4, 1), 0);
    EXPECT_EQ(file.written, "xy|-3\n");
    EXPECT_EQ(top_real(ctx()), 6.0);
    // The file back-end was registered last and is asked first. The write to 1 therefore logs a
    // refused call on file and then console's call, and the second call logs one write on file: 2
    // + 1 = 3.
    int writes = 0;
    for (const HookCall& c : log_)
        writes += c.hook == "write" && !c.bytes.empty();
    EXPECT_EQ(writes, 3); // in one chunk; the write to 1 asked the file back-end first
}

// Console's CRLF style governs even a write to file 1030. Both the format's line feed and the %c
// of 10 become "\r\n", so "a\n%c" writes the 5 bytes a, \r, \n, \r, \n.
TEST_F(Fprintf, LineFeedsBecomeTheLineEndOfDescriptorOne) {
    add("console", {1, 2}, NEWLINE_CRLF);
    MockBackend& file = add("file", {1030}, NEWLINE_LF);
    ASSERT_EQ(push_all(ctx(), {real(1030), text("a\n%c"), real(10)}), 0);
    ASSERT_EQ(core_fprintf(ctx(), 3, 1), 0);
    EXPECT_EQ(file.written, "a\r\n\r\n");
    EXPECT_EQ(top_real(ctx()), 5.0);
    // sprintf keeps line feeds.
    ASSERT_EQ(push_all(ctx(), {text("a\n")}), 0);
    ASSERT_EQ(core_sprintf(ctx(), 1), 0);
    EXPECT_EQ(top_text(ctx()), "a\n");
}

// Only console is registered, so descriptor 1040 is refused with the mock's 302 and that status
// comes back. After each case the tops are reset by hand, because these cases check only the
// status.
TEST_F(Fprintf, Failures) {
    add("console", {1, 2}, NEWLINE_LF);
    const FailCase cases[] = {
        {"no arguments", {}, 125},
        {"a descriptor without format", {real(1)}, 125},
        {"a non-scalar descriptor", {row({1, 2}), text("x")}, 105},
        {"nobody owns the descriptor", {real(1040), text("x")}, 302},
    };
    const int32_t desc = ctx()->desc_top, data = ctx()->data_top;
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(push_all(ctx(), c.args), 0);
        EXPECT_EQ(core_fprintf(ctx(), int(c.args.size()), 1), c.status);
        ctx()->desc_top = desc;
        ctx()->data_top = data;
    }
}

} // namespace
