// The display of values: golden texts for every class and container kind,
// pages of N-d arrays, the format options, rationals, and what a failed,
// refused or stopped display leaves behind.
#include <cmath>
#include <limits>

#include "engine/core/containers.h"
#include "engine/textio/display.h"
#include "tests/engine/textio/display_capture.h"
#include "tests/engine/value_readers.h"

namespace {

// Infinity and quiet NaN for the golden cases, whose display is checked as "inf", "-inf" and
// "nan".
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A display setting: the digit count and the format letter, copied into ctx->io.format before each
// display.
struct Format {
    int digits;
    char letter;
};
// Default format for shown and most golden cases: 4 digits with the letter 'g'.
const Format kStart{4, 'g'};

// Shows the value made by m with the given format; the text written.
std::string shown(const Push& m, Format f = kStart, int* status = nullptr) {
    // The capture is one static object shared by every display, so it is cleared first; otherwise
    // the text would include earlier cases.
    capture_reset();
    // A fresh engine for each call, so format settings and stack contents never carry over from
    // one golden case to the next.
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ctx->io.format.digits = f.digits;
    ctx->io.format.letter = f.letter;
    // Depth before the value is pushed; after a successful display desc_top must be back here,
    // which shows the display popped the value.
    int depth = ctx->desc_top;
    EXPECT_EQ(m(ctx), 0);
    // Descriptor 1 is accepted by the capture sink, which refuses only its bad_fd (9).
    int st = display_value_to(ctx, capture_sink(), 1);
    // A caller that asks for the status gets it back and checks it itself; otherwise any nonzero
    // status fails the test here.
    if (status)
        *status = st;
    else
        EXPECT_EQ(st, 0);
    // The drop is checked only on success, because the failure tests below show a refused or
    // halted display keeps the value on the stack.
    if (st == 0) {
        EXPECT_EQ(ctx->desc_top, depth); // the value was dropped
    }
    // All text the sink gathered, with each line end written as "\n" by the capture's line hook.
    return capture().text;
}

// Makes the value displayed as "null"; this is not the push_null marker, which is dropped silently
// in ValuesWithoutADisplay.
Push null_value() {
    return [](EngineContext* ctx) { return push_null_value(ctx); };
}

// A list of the values made in order.
Push list_of(std::vector<Push> items) {
    // Items are captured by value so the returned Push still owns them after the argument vector
    // is gone; the first failing push returns its status at once.
    return [=](EngineContext* ctx) {
        for (const Push& m : items)
            if (int st = m(ctx)) return st;
        // With false and no name, the items.size() values on top are combined into one list;
        // struct_of uses the same call with true and a field name.
        return push_list_or_struct(ctx, int(items.size()), false, nullptr, 0);
    };
}

// A struct of named values.
Push struct_of(std::vector<std::pair<std::string, Push>> fields) {
    // Starts from an empty struct; each field's value is pushed and then filed under its name with
    // a count of 1, so fields keep their order ("a: 1\nb: 'abc'").
    return [=](EngineContext* ctx) {
        if (int st = push_empty_struct(ctx)) return st;
        for (const auto& [name, m] : fields) {
            if (int st = m(ctx)) return st;
            if (int st = push_list_or_struct(ctx, 1, true, name.c_str(), int(name.size())))
                return st;
        }
        // With no fields the empty struct is returned unchanged, which is shown as " (empty
        // struct)".
        return 0;
    };
}

// One golden case: a name for the trace, the format to set, the value maker and the exact text
// expected.
struct Golden {
    const char* name;
    Format format;
    Push value;
    const char* text;
};

// Built once on first use as a function-local static and shared by later calls.
const std::vector<Golden>& golden() {
    static const std::vector<Golden> cases = {
        // Doubles with the settings at start: a space, then 9 characters.
        {"scalar", kStart, dbl({5}), "         5\n"},
        {"pi", kStart, dbl({M_PI}), "    3.1416\n"},
        {"matrix", kStart, dbl({1, 2, 3, 4}, {2, 2}), "         1         2\n         3         4\n"},
        {"empty", kStart, dbl({}, {0, 0}), " []\n"},
        {"nan inf", kStart, dbl({kNaN, -kInf}), "       nan      -inf\n"},
        {"complex", kStart, cplx({1}, {-2}), "       1 -      2j\n"},
        {"f integers", {4, 'f'}, dbl({1, 2}), "         1         2\n"},
        {"f fractions", {4, 'f'}, dbl({1.5, 2}), "    1.5000    2.0000\n"},
        {"f large integers", {4, 'f'}, dbl({1e7}), " 10000000.0000\n"},
        {"long", {15, 'f'}, dbl({0.1}), "    0.100000000000000\n"},
        {"e", {4, 'e'}, dbl({12345}), "  1.2345e4\n"},
        {"bank", {2, 'F'}, dbl({3}), "    3.00\n"},
        {"int", {0, 'd'}, dbl({-3.7, 2}), "    -3     2\n"},
        {"int u", {0, 'u'}, dbl({3}), "     3\n"},
        {"int x", {0, 'x'}, dbl({255, 0}), "  0xff     0\n"},
        {"int o", {0, 'o'}, dbl({8}), "   010\n"},
        {"int b", {0, 'b'}, dbl({5}), " 0b101\n"},
        {"int nan", {0, 'd'}, dbl({kNaN, kInf, 1e300}), "   nan   inf 1e300\n"},
        {"signs", {4, '+'}, dbl({1, -1, 0}), "+- \n"},
        {"signs complex", {4, '+'}, cplx({0, 0}, {1, 0}), "I \n"},
        {"rat", {4, '/'}, dbl({0.5, -0.75}), " 1/2 -3/4 \n"},
        // Singles: capped at 7 digits, integers shown without digits.
        {"single scalar", kStart, values(Cls::Single, {2.5}), "       2.5single\n"},
        {"single row", kStart, values(Cls::Single, {1, 2}), "1x2 single array\n         1         2\n"},
        {"single complex", kStart, cplx({1}, {2}, {}, true), "       1 +      2j (single)\n"},
        {"single long", {15, 'f'}, values(Cls::Single, {0.5}), "    0.5000000single\n"},
        // Integers: widths by class, the suffix on a scalar.
        {"int8", kStart, values(Cls::Int8, {5}), "    5int8\n"},
        {"uint64", kStart, values(Cls::Uint64, {7}), "                    7uint64\n"},
        {"int16 matrix", kStart, values(Cls::Int16, {1, 2, 3, -4, 5, 6}, {2, 3}),
         "2x3 int16 array\n      1      2      3\n     -4      5      6\n"},
        {"uint8 x", {0, 'x'}, values(Cls::Uint8, {255}), " 0xffuint8\n"},
        {"int8 x negative", {0, 'x'}, values(Cls::Int8, {-1, 16}), "1x2 int8 array\n 0xff 0x10\n"},
        {"int16 b", {0, 'b'}, values(Cls::Int16, {5}), "              0b101int16\n"},
        {"int32 o", {0, 'o'}, values(Cls::Int32, {8}), "          010int32\n"},
        {"int signs", {4, '+'}, values(Cls::Int8, {3, -3, 0}), "1x3 int8 array\n+- \n"},
        {"int empty", kStart, values(Cls::Int8, {}, {0, 0}), "0x0 int8 array\n []\n"},
        // Characters and logicals.
        {"text", kStart, text("abc"), "abc\n"},
        {"text rows", kStart, values(Cls::Char, {'a', 'b', 'c', 'd'}, {2, 2}), "ab\ncd\n"},
        {"text line feed", kStart, text("a\nb"), "a\nb\n"},
        {"text empty", kStart, text(""), " ''\n"},
        {"logical", kStart, values(Cls::Logical, {1, 0, 1}), " T F T\n"},
        {"logical scalar", kStart, values(Cls::Logical, {1}), "true\n"},
        {"logical signs", {4, '+'}, values(Cls::Logical, {1, 0}), "+ \n"},
        {"logical empty", kStart, values(Cls::Logical, {}, {0, 0}), "0x0 logical array\n []\n"},
        // Pages.
        {"3-D", kStart, dbl({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {2, 3, 2}),
         "2x3x2 array\n(:,:,1) =\n         1         2         3\n         4         5         6\n"
         "(:,:,2) =\n         7         8         9\n        10        11        12\n"},
        {"3-D int", kStart, values(Cls::Uint8, {1, 2}, {1, 1, 2}),
         "1x1x2 uint8 array\n(:,:,1) =\n   1\n(:,:,2) =\n   2\n"},
        {"4-D", kStart, dbl({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {2, 2, 2, 2}),
         "2x2x2x2 array\n"},
        // Values that are not arrays.
        {"null", kStart, null_value(), "null\n"},
        // Containers.
        {"struct", kStart, struct_of({{"a", dbl({1})}, {"b", text("abc")}}), "a: 1\nb: 'abc'\n"},
        {"struct int8", kStart, struct_of({{"a", values(Cls::Int8, {5})}}), "a: 5int8\n"},
        {"empty struct", kStart, struct_of({}), " (empty struct)\n"},
        {"list", kStart, list_of({dbl({1}), text("x")}), " {1,'x'}\n"},
        {"empty list", kStart, list_of({}), " {}\n"},
        {"list texts", kStart,
         list_of({dbl({}, {0, 0}), dbl({1, 2, 3}), cplx({1}, {2}, {1, 1}), dbl({2.5}),
                  values(Cls::Single, {1.5}), values(Cls::Logical, {0}), null_value(), list_of({}),
                  list_of({dbl({1})}), struct_of({}), values(Cls::Uint16, {9}),
                  text("123456789012345678901"), text("a\tb"), values(Cls::Int8, {1, 2}, {2, 1})}),
         " {[],real 1x3,1+2j,2.5,1.5single,false,null,{},list,struct,9uint16,1x21 char array,"
         "'a?b',2x1 int8 array}\n"},
        {"list f", {4, 'f'}, list_of({dbl({2}), dbl({2.5})}), " {2,2.5000}\n"},
        {"list signs", {4, '+'}, list_of({dbl({2}), dbl({0})}), " {+, }\n"},
        {"list rat", {4, '/'}, list_of({dbl({0.25})}), " {1/4}\n"},
        {"cell", kStart,
         [](EngineContext* ctx) {
             // A 2x2 cell is shown only by its size summary, "2x2 cell array", with no contents.
             int32_t dims[2] = {2, 2};
             return push_empty_cell(ctx, 2, dims);
         },
         "2x2 cell array\n"},
        {"struct array", kStart,
         [](EngineContext* ctx) {
             // Running the same maker twice pushes two one-field-each structs with fields a, b and
             // c.
             auto s = struct_of({{"a", dbl({1})}, {"b", dbl({2})}, {"c", dbl({3})}});
             if (int st = s(ctx)) return st;
             if (int st = s(ctx)) return st;
             // Joins the two structs; the expected summary is "2x1 struct array (3 fields)".
             return core_concat(ctx, 2, 1);
         },
         "2x1 struct array (3 fields)\n"},
    };
    return cases;
}

// Each case runs in its own engine through shown; SCOPED_TRACE names the case in any failure
// message.
TEST(DisplayGolden, EveryClassAndContainer) {
    for (const Golden& g : golden()) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ(shown(g.value, g.format), g.text);
    }
}

// Loose mode compared with the compact "3-D" golden: a blank line before the summary, one before
// each page after the first, and one at the end.
TEST(DisplayGolden, LooseModeAddsBlankLines) {
    capture_reset();
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ctx->io.format.loose = 1;
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), 0);
    ASSERT_EQ(display_value_to(ctx, capture_sink(), 1), 0);
    EXPECT_EQ(capture().text,
              "\n2x2x2 array\n(:,:,1) =\n         1         2\n         3         4\n"
              "\n(:,:,2) =\n         5         6\n         7         8\n\n");
}

// The capture's buffering entries are fd*10+mode, so {11, 11, 10, 10} means descriptor 1 got modes
// 1, 1, 0, 0: header and value each open and close their own bracket.
TEST(DisplayGolden, NamedHeader) {
    capture_reset();
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_real(ctx, 5), 0);
    ASSERT_EQ(display_named_to(ctx, capture_sink(), "x", 1), 0);
    EXPECT_EQ(capture().text, "x =\n         5\n");
    EXPECT_EQ(capture().buffering, (std::vector<int>{11, 11, 10, 10}));

    capture_reset();
    ASSERT_EQ(push_real(ctx, 5), 0);
    // A 40-character name is cut to 35 characters and the " =" is left off, giving 35 'n' followed
    // by "\n".
    std::string forty(40, 'n');
    ASSERT_EQ(display_named_to(ctx, capture_sink(), forty.c_str(), 40), 0);
    EXPECT_EQ(capture().text, std::string(35, 'n') + "\n         5\n");

    capture_reset();
    ASSERT_EQ(push_real(ctx, 5), 0);
    ASSERT_EQ(display_named_to(ctx, capture_sink(), nullptr, 0), 0);
    EXPECT_EQ(capture().text, "??? =\n         5\n");
}

// ---------------------------------------------------------------------------
// What stays behind when a display cannot finish.

TEST(DisplayFailure, RefusedDescriptorWritesNothing) {
    // Descriptor 9 is the capture's bad_fd, so its probe answers 302; the display returns that
    // status, writes nothing and keeps the value.
    capture_reset();
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_real(ctx, 5), 0);
    int depth = ctx->desc_top;
    EXPECT_EQ(display_value_to(ctx, capture_sink(), 9), 302);
    EXPECT_EQ(capture().text, "");
    EXPECT_EQ(ctx->desc_top, depth);
}

// The stop hook reports true once lines reaches 1, so after the first row of the 2x2 matrix the
// display returns ST_HALTED.
TEST(DisplayFailure, StopAfterTheFirstRowKeepsTheValue) {
    capture_reset();
    capture().stop_after_lines = 1;
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2, 3, 4}, {2, 2}), 0);
    int depth = ctx->desc_top;
    EXPECT_EQ(display_value_to(ctx, capture_sink(), 4), ST_HALTED);
    EXPECT_EQ(capture().text, "         1         2\n");
    // {41, 40}: descriptor 4 got mode 1 and then mode 0, so the buffering bracket is closed even
    // though the display was halted.
    EXPECT_EQ(capture().buffering, (std::vector<int>{41, 40}));
    EXPECT_EQ(ctx->desc_top, depth);
}

// The capture is not reset between the two parts, so the final buffering check covers both values.
TEST(DisplayFailure, ValuesWithoutADisplay) {
    capture_reset();
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // The no-value marker is dropped without a word.
    ASSERT_EQ(push_null(ctx), 0);
    int depth = ctx->desc_top;
    EXPECT_EQ(display_value_to(ctx, capture_sink(), 1), 0);
    // Dropping the no-value marker lowers desc_top by 3 from the depth after its push, and no text
    // is written.
    EXPECT_EQ(ctx->desc_top, depth - 3);
    EXPECT_EQ(capture().text, "");
    // A named-argument marker has no display: 47, the value stays.
    ASSERT_EQ(push_named_arg_marker(ctx, ctx->sym_fd), 0);
    depth = ctx->desc_top;
    EXPECT_EQ(display_value_to(ctx, capture_sink(), 1), ST_WRONG_ARG_TYPE);
    EXPECT_EQ(ctx->desc_top, depth);
    // Only one bracket, {11, 10}, is recorded: the dropped marker made no buffering request, and
    // the refused named marker opened and closed one.
    EXPECT_EQ(capture().buffering, (std::vector<int>{11, 10}));
}

TEST(DisplayFailure, ContainersWithLittleRoomAreNamedOnly) {
    capture_reset();
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(list_of({dbl({1})})(ctx), 0);
    // Leaves 12 units (96 bytes, per the comment) of data stack, too little for the contents; the
    // list is then shown by name only, " list" instead of " {1}".
    ctx->data_cap = ctx->data_top + 12; // 96 free bytes
    ASSERT_EQ(display_value_to(ctx, capture_sink(), 1), 0);
    EXPECT_EQ(capture().text, " list\n");
}

// 300 values of 10 characters each make a 3000-character row; the sink joins however many writes
// arrive, so only the joined text is checked.
TEST(DisplayFailure, LongRowsAreWrittenInChunks) {
    capture_reset();
    TestEngine e;
    EngineContext* ctx = e.ctx();
    std::vector<long double> ones(300, 1);
    ASSERT_EQ(push_values(ctx, Cls::Double, ones), 0);
    ASSERT_EQ(display_value_to(ctx, capture_sink(), 1), 0);
    std::string row;
    for (int k = 0; k < 300; ++k)
        row += "         1";
    EXPECT_EQ(capture().text, row + "\n");
}

// ---------------------------------------------------------------------------
// Summaries and rationals.

TEST(DisplayText, SizeClassSummaries) {
    // SizeClass as the cases use it: a class letter, a byte size, unsigned and complex flags, the
    // dimension count, the dims pointer and a field count (-1 when not a struct).
    struct Case {
        SizeClass c;
        std::vector<int32_t> dims;
        const char* text;
    } cases[] = {
        {{'i', 2, false, false, 2, nullptr, -1}, {2, 3}, "2x3 int16 array"},
        {{'i', 1, true, false, 2, nullptr, -1}, {1, 1}, "uint8 number"},
        {{'l', 1, true, false, 2, nullptr, -1}, {1, 1}, "logical value"},
        {{'s', 4, false, true, 3, nullptr, -1}, {2, 2, 2}, "2x2x2 complex single array"},
        {{'d', 8, false, true, 2, nullptr, -1}, {1, 4}, "1x4 complex array"},
        {{'S', 0, false, false, 2, nullptr, 3}, {1, 2}, "1x2 struct array (3 fields)"},
        {{'S', 0, false, false, 2, nullptr, 1}, {1, 1}, "1x1 struct array (1 field)"},
        {{'C', 0, false, false, 2, nullptr, -1}, {0, 0}, "0x0 cell array"},
        {{'i', 3, false, false, 2, nullptr, -1}, {1, 2}, "1x2 ??? array"},
    };
    for (auto& c : cases) {
        // The table leaves dims null; each case points it at its own vector before formatting.
        c.c.dims = c.dims.data();
        char buf[64];
        int pos = 0;
        // pos is advanced past the written text, so buf[0..pos) is the summary.
        format_size_class(buf, &pos, int(sizeof buf), c.c);
        EXPECT_EQ(std::string(buf, size_t(pos)), c.text);
    }
    // Short of room: nothing below 20 bytes, "x..." when a dimension does
    // not fit.
    char buf[64];
    // Four dimensions of 1000 would need more room than is given in both calls below.
    int pos = 0;
    int32_t dims[4] = {1000, 1000, 1000, 1000};
    format_size_class(buf, &pos, 19, SizeClass{'d', 8, false, false, 4, dims, -1});
    // A limit of 19 is below the 20-byte minimum, so nothing is written and pos stays 0.
    EXPECT_EQ(pos, 0);
    format_size_class(buf, &pos, 22, SizeClass{'d', 8, false, false, 4, dims, -1});
    // With 22 bytes, three dimensions fit, then "..." and a cut " ar": 15 + 3 + 3 = 21 characters.
    EXPECT_EQ(std::string(buf, size_t(pos)), "1000x1000x1000x... ar");
}

// rational_approx(terms, x, tol, &num, &den): pi gives 355/113 at tol 3e-6 and 22/7 at 1e-2; with
// tol 0 and 3 terms, 333/106. Exact values stop early (0.75 gives 3/4), the sign goes on the
// numerator, and 0 gives 0/1.
TEST(DisplayText, RationalApproximations) {
    struct Case {
        double x, tol;
        int terms;
        double num, den;
    } cases[] = {
        {0.75, 1e-6, 9, 3, 4},      {-0.75, 1e-6, 9, -3, 4}, {0, 1e-6, 9, 0, 1},
        {M_PI, 3e-6, 21, 355, 113}, {M_PI, 1e-2, 21, 22, 7}, {0.75, 0, 21, 3, 4},
        {2, 0, 21, 2, 1},           {M_PI, 0, 3, 333, 106},  {1.0 / 3, 0, 21, 1, 3},
    };
    for (const Case& c : cases) {
        double n, d;
        rational_approx(c.terms, c.x, c.tol, &n, &d);
        EXPECT_EQ(n, c.num) << c.x << " tol " << c.tol;
        EXPECT_EQ(d, c.den) << c.x << " tol " << c.tol;
    }
}

// Rational pairs: a zero real part is left out when the imaginary part is not zero ("2j"), the
// imaginary part is written with j after its numerator ("1j/3"), and sign_space puts a space
// before a nonnegative real part (" 2").
TEST(DisplayText, RationalPairs) {
    TestEngine e;
    struct Case {
        double re, im;
        bool sign_space;
        const char* text;
    } cases[] = {
        {0.5, 0, false, "1/2"}, {-0.75, 1.0 / 3, false, "-3/4+1j/3"},
        {0, 2, false, "2j"},    {0, -0.5, true, "-1j/2"},
        {0, 0, false, "0"},     {2, 0, true, " 2"},
        {1, -1, false, "1-1j"},
    };
    for (const Case& c : cases) {
        char buf[64];
        int pos = 0;
        EXPECT_EQ(
            format_rational_pair(e.ctx(), buf, &pos, c.sign_space, int(sizeof buf), c.re, c.im, -1),
            0);
        EXPECT_EQ(std::string(buf, size_t(pos)), c.text);
    }
}

// ---------------------------------------------------------------------------
// format, rat and disp.

// Calls format with the given texts; the status.
int format_with(EngineContext* ctx, std::vector<std::string> args) {
    for (const std::string& a : args)
        if (int st = push_text(ctx, a)) return st;
    return core_format(ctx, int(args.size()));
}

// digits is preset to 99 so each case must set it; an unchanged desc_top shows format consumed its
// arguments.
TEST(DisplayFormat, EveryOptionSetsTheRecord) {
    struct Case {
        std::vector<std::string> args;
        int digits;
        char letter;
    } cases[] = {
        {{}, 4, 'f'},
        {{"short"}, 4, 'f'},
        {{"long"}, 15, 'f'},
        {{"short", "e"}, 4, 'e'},
        {{"long", "g"}, 15, 'g'},
        {{"long", "eng"}, 15, 'n'},
        {{"int"}, 0, 'd'},
        {{"int", "u"}, 0, 'u'},
        {{"int", "x"}, 0, 'x'},
        {{"int", "o"}, 0, 'o'},
        {{"int", "b"}, 0, 'b'},
        {{"int", "d"}, 0, 'd'},
        {{"bank"}, 2, 'F'},
        {{"bank", "g"}, 2, 'g'},
        {{"bank", "eng"}, 2, 'e'},
        {{"rat"}, 4, '/'},
        {{"+"}, 4, '+'},
    };
    for (const Case& c : cases) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ctx->io.format.digits = 99;
        int depth = ctx->desc_top;
        ASSERT_EQ(format_with(ctx, c.args), 0) << c.args.size();
        EXPECT_EQ(ctx->io.format.digits, c.digits);
        EXPECT_EQ(ctx->io.format.letter, c.letter);
        EXPECT_EQ(ctx->desc_top, depth);
    }
    // loose and compact switch the loose flag on and off; "i" sets the imaginary letter and leaves
    // digits at 4.
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(format_with(ctx, {"loose"}), 0);
    EXPECT_EQ(ctx->io.format.loose, 1);
    ASSERT_EQ(format_with(ctx, {"compact"}), 0);
    EXPECT_EQ(ctx->io.format.loose, 0);
    ASSERT_EQ(format_with(ctx, {"i"}), 0);
    EXPECT_EQ(ctx->io.format.imag, 'i');
    EXPECT_EQ(ctx->io.format.digits, 4);
}

// Each rejected list must leave digits and letter as they were. Order and case matter: "short","e"
// is accepted but "e","short" is not, "Short" is rejected, and "eng" alone is rejected though
// "long","eng" is accepted.
TEST(DisplayFormat, IllegalCombinationsAreUnknownOptions) {
    const std::vector<std::vector<std::string>> illegal = {
        {"compact", "e"}, {"loose", "g"}, {"i", "e"},     {"rat", "e"},
        {"+", "g"},       {"int", "e"},   {"int", "xx"},  {"short", "x"},
        {"long", "d"},    {"bank", "d"},  {"e", "short"}, {"Short"},
        {"shortest"},     {"eng"},        {""},           {"short", "e", "g"}};
    for (const auto& args : illegal) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        Format before{ctx->io.format.digits, ctx->io.format.letter};
        EXPECT_EQ(format_with(ctx, args), ST_UNKNOWN_OPTION) << args[0];
        EXPECT_EQ(ctx->io.format.digits, before.digits);
        EXPECT_EQ(ctx->io.format.letter, before.letter);
    }
    TestEngine e;
    ASSERT_EQ(push_real(e.ctx(), 1), 0);
    // A number where an option text is expected is a type error, not an unknown option.
    EXPECT_EQ(core_format(e.ctx(), 1), ST_WRONG_ARG_TYPE);
}

// Runs rat on x (and a tolerance when given) with nargout outputs.
Result rat_of(std::vector<Push> args, int nargout) {
    // nargin is the number of argument makers, so a named marker and its value count as two.
    int nargin = int(args.size());
    return run_body(args, [=](EngineContext* ctx) { return core_rat(ctx, nargin, nargout); });
}

TEST(DisplayRat, OneAndTwoOutputs) {
    // With one output each element is replaced by its approximation: 0.75 stays, pi becomes
    // 355/113.
    Result r = rat_of({dbl({0.75, M_PI})}, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.re, (std::vector<long double>{0.75, 355.0 / 113}));

    {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(push_values(ctx, Cls::Double, {0.75, -0.5}), 0);
        // With two outputs, slot 0 holds numerators and slot 1 denominators; -0.5 gives -1 over 2,
        // with the sign on the numerator.
        ASSERT_EQ(core_rat(ctx, 1, 2), 0);
        EXPECT_EQ(read_values(ctx, 0), (std::vector<long double>{3, -1}));
        EXPECT_EQ(read_values(ctx, 1), (std::vector<long double>{4, 2}));
    }

    // A tolerance of 0 stops at an exact convergent.
    r = rat_of({dbl({0.75, 2}), dbl({0})}, 1);
    EXPECT_EQ(r.re, (std::vector<long double>{0.75, 2}));

    // Named tolerance; integers are converted first.
    {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        // The tolerance passed by name through the sym_tol marker; 0.01 gives 22/7, as in
        // RationalApproximations.
        ASSERT_EQ(push_real(ctx, M_PI), 0);
        ASSERT_EQ(push_named_arg_marker(ctx, ctx->sym_tol), 0);
        ASSERT_EQ(push_real(ctx, 0.01), 0);
        ASSERT_EQ(core_rat(ctx, 3, 1), 0);
        EXPECT_EQ(top_real(ctx), 22.0 / 7);
        EXPECT_EQ(ctx->desc_top, e.ctx()->desc_top);
    }
    // An int8 input comes back as a double.
    r = rat_of({values(Cls::Int8, {3})}, 1);
    EXPECT_EQ(r.cls, Cls::Double);
    EXPECT_EQ(r.re[0], 3);
}

// Zero or three plain inputs are rejected by count, a complex input by type, and a named argument
// other than the tolerance as unknown.
TEST(DisplayRat, ArgumentErrors) {
    EXPECT_EQ(rat_of({}, 1).status, ST_TOO_FEW_INPUTS);
    EXPECT_EQ(rat_of({dbl({1}), dbl({1}), dbl({1})}, 1).status, ST_TOO_MANY_INPUTS);
    EXPECT_EQ(rat_of({cplx({1}, {1})}, 1).status, ST_COMPLEX_ARGUMENT);
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_named_arg_marker(ctx, ctx->sym_fd), 0);
    ASSERT_EQ(push_real(ctx, 1), 0);
    EXPECT_EQ(core_rat(ctx, 3, 1), ST_UNKNOWN_NAMED_ARG);
}

// The fd named argument sends "hi" to descriptor 2, so buffering shows {21, 20}; all three pushed
// items are consumed, lowering desc_top by 9.
TEST(DisplayDisp, DescriptorAndArguments) {
    capture_reset();
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_text(ctx, "hi"), 0);
    ASSERT_EQ(push_named_arg_marker(ctx, ctx->sym_fd), 0);
    ASSERT_EQ(push_real(ctx, 2), 0);
    int depth = ctx->desc_top;
    ASSERT_EQ(core_disp_to(ctx, capture_sink(), 3), 0);
    EXPECT_EQ(ctx->desc_top, depth - 9);
    EXPECT_EQ(capture().text, "hi\n");
    EXPECT_EQ(capture().buffering, (std::vector<int>{21, 20}));

    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_real(ctx, 2), 0);
    // Two plain values are rejected, and a tol named argument is unknown to disp.
    EXPECT_EQ(core_disp_to(ctx, capture_sink(), 2), ST_BAD_ARGUMENT);
    ASSERT_EQ(push_named_arg_marker(ctx, ctx->sym_tol), 0);
    ASSERT_EQ(push_real(ctx, 2), 0);
    EXPECT_EQ(core_disp_to(ctx, capture_sink(), 3), ST_UNKNOWN_NAMED_ARG);
}

} // namespace
