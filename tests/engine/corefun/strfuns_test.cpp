// The string functions through their bodies: tables of arguments and
// results for strcmp, strcmpi, strfind, strrep, strmatch, strtok, deblank
// and strtrim (shapes ignored, empty strings and patterns, overlapping
// matches, units beyond ASCII), their errors, and full stacks that leave the
// arguments for the retry after growth.
#include <string>

#include "engine/corefun/strfuns.h"
#include "tests/engine/value_readers.h"
#include "tests/engine/value_text.h"

namespace {

using namespace std::string_literals;
using Body = std::function<int(EngineContext*)>;

// A row of 16-bit units (for text beyond ASCII).
Push units(std::u16string s) {
    // The string is captured by copy so the Push can still run after units returns. It pushes a
    // 1-by-n char array of 2-byte elements, one per UTF-16 unit, so a letter such as ä is a single
    // unit here, where UTF-8 would spell it in two bytes.
    return [=](EngineContext* ctx) {
        return push_array(ctx, BLOCK_CHAR_ARRAY, ELEM_UINT16, {1, uint32_t(s.size())}, 2, s.data());
    };
}
// A char matrix of rows of one length.
Push rows(std::vector<std::string> lines) {
    return [=](EngineContext* ctx) {
        // Units are laid out row after row, the order in which a char matrix is stored, so
        // rows({"ab", "cd"}) gives the units a, b, c, d.
        std::vector<long double> xs;
        for (const std::string& l : lines)
            for (unsigned char c : l)
                xs.push_back(c);
        // The width comes from the first line alone, so every line is expected to have that
        // length; an empty list gives a 0-by-0 matrix.
        int32_t width = lines.empty() ? 0 : int32_t(lines[0].size());
        return push_values(ctx, Cls::Char, xs, {int32_t(lines.size()), width});
    };
}
// An int8 scalar, for cases where a count must be a double: strcmp answers ST_BAD_ARGUMENT for it
// rather than the wrong-type code it gives for a fractional double.
Push int8_scalar(int v) {
    return values(Cls::Int8, {(long double)v}, {1, 1});
}

// sel picks the variant: 0 for strcmp and 1 for strcmpi, whose cases fold ASCII letters only. An
// nargin of 3 adds the unit count n as a third argument.
Body strcmp_n(int nargin, int sel = 0) {
    return [=](EngineContext* ctx) { return core_strcmp(ctx, nargin, sel); };
}
Body strmatch_n(int nargin) {
    return [=](EngineContext* ctx) { return core_strmatch(ctx, nargin); };
}
// nargout is the number of results asked for; the "statement" case passes -1 and still expects the
// token alone on the stack.
Body strtok_n(int nargin, int nargout) {
    return [=](EngineContext* ctx) { return core_strtok(ctx, nargin, nargout); };
}
// sel 0 runs deblank, which drops trailing white units only; 1 runs strtrim, which drops them at
// both ends.
Body trim(int sel) {
    return [=](EngineContext* ctx) { return core_trim(ctx, sel); };
}
// strfind and strrep take only the context, so their functions serve as bodies without a wrapper.
const Body kStrfind = core_strfind;
const Body kStrrep = core_strrep;

// One call. args are pushed in order, so the last is on top when body runs; st is the status it
// must answer, and outputs is the number of results expected on success.
struct Case {
    const char* what;
    Body body;
    std::vector<Push> args;
    int st;
    std::string want; // the results, deepest first, as value_text writes them
    int outputs = 1;
};

class StrfunsTest : public CorefunTest {
protected:
    void run(const Case& c) {
        SCOPED_TRACE(c.what);
        // Each case starts from a reset engine, so the depth checks below count from base alone.
        engine_reset(ctx);
        const int32_t base = ctx->desc_top;
        for (const Push& p : c.args)
            ASSERT_EQ(p(ctx), 0);
        // ASSERT rather than EXPECT: after a wrong status the stack layout is unknown, and the
        // checks below would mislead.
        ASSERT_EQ(c.body(ctx), c.st);
        if (c.st != 0) {
            // Every value occupies three descriptor units, so a failing body must leave exactly
            // its arguments behind.
            EXPECT_EQ(ctx->desc_top, base + 3 * int32_t(c.args.size())); // arguments kept
            return;
        }
        // On success the arguments are gone and only the results remain; strtok with two outputs,
        // for example, leaves base + 6.
        ASSERT_EQ(ctx->desc_top, base + 3 * c.outputs); // the results alone
        EXPECT_EQ(stack_text(ctx, c.outputs), c.want);
    }

    // Takes the free data stack but `spare` bytes, with the arguments back
    // on top, so that a result larger than that cannot be pushed.
    void fill_below_top(int n, int64_t spare) {
        // data_free_space reports how many bytes are free above the data top; the start pointer is
        // not used here.
        int64_t free_bytes;
        void* start;
        data_free_space(ctx, &free_bytes, &start);
        void* filler;
        // The filler takes every free byte but spare, so a result larger than spare cannot be
        // pushed while the smaller ones can.
        ASSERT_EQ(push_block(ctx, free_bytes - spare, BLOCK_NUMERIC_ARRAY + 100, &filler), 0);
        // Rolls the top n + 1 values by n so that the filler moves under the arguments. With three
        // arguments, [a, b, c, filler] becomes [filler, a, b, c], and the body finds its inputs
        // where it expects them.
        ASSERT_EQ(stack_roll(ctx, n + 1, n), 0);
    }
};

// ---------------------------------------------------------------------------

TEST_F(StrfunsTest, StrcmpComparesWholeStringsOrTheirFirstUnits) {
    // Any double count is honoured: n of 1e10 still finds that abc and abd differ, and n of 0 or
    // below answers true. When a string ends before n, the lengths must agree too, as ab against
    // abc with n of 3 shows. A non-double count is a bad argument, while a double that is not an
    // integral scalar is the wrong argument type.
    const Case cases[] = {
        {"equal", strcmp_n(2), {text("abc"), text("abc")}, 0, "true"},
        {"one unit differs", strcmp_n(2), {text("abc"), text("abd")}, 0, "false"},
        {"lengths differ", strcmp_n(2), {text("abc"), text("ab")}, 0, "false"},
        {"both empty", strcmp_n(2), {text(""), values(Cls::Char, {}, {0, 0})}, 0, "true"},
        {"empty and not", strcmp_n(2), {text(""), text("a")}, 0, "false"},
        {"row and column",
         strcmp_n(2),
         {text("abc"), values(Cls::Char, {97, 98, 99}, {3, 1})},
         0,
         "true"},
        {"first 3 units", strcmp_n(3), {text("abcd"), text("abcx"), dbl({3})}, 0, "true"},
        {"shorter than n", strcmp_n(3), {text("ab"), text("abc"), dbl({3})}, 0, "false"},
        {"both reach n", strcmp_n(3), {text("abx"), text("abcd"), dbl({2})}, 0, "true"},
        {"n beyond equal lengths", strcmp_n(3), {text("abc"), text("abc"), dbl({10})}, 0, "true"},
        {"n beyond int32", strcmp_n(3), {text("abc"), text("abd"), dbl({1e10})}, 0, "false"},
        {"n of 0", strcmp_n(3), {text("a"), text("b"), dbl({0})}, 0, "true"},
        {"n below 0", strcmp_n(3), {text("a"), text("bcd"), dbl({-5})}, 0, "true"},
        {"case matters", strcmp_n(2), {text("ABC"), text("abc")}, 0, "false"},
        {"strcmpi folds", strcmp_n(2, 1), {text("ABC"), text("abc")}, 0, "true"},
        {"strcmpi with n", strcmp_n(3, 1), {text("abcd"), text("ABCX"), dbl({3})}, 0, "true"},
        {"strcmpi folds letters only", strcmp_n(2, 1), {text("a["), text("A{")}, 0, "false"},
        {"strcmpi ASCII only", strcmp_n(2, 1), {units(u"\u00e4"), units(u"\u00c4")}, 0, "false"},
        {"beyond ASCII exact",
         strcmp_n(2),
         {units(u"\u00e4\u4e2d"), units(u"\u00e4\u4e2d")},
         0,
         "true"},
        {"number", strcmp_n(2), {text("a"), dbl({5})}, ST_WRONG_ARG_TYPE, ""},
        {"number first", strcmp_n(2), {dbl({97}), text("a")}, ST_WRONG_ARG_TYPE, ""},
        {"cell", strcmp_n(2), {cell({text("a")}, {1, 1}), text("a")}, ST_WRONG_ARG_TYPE, ""},
        {"n of int8", strcmp_n(3), {text("a"), text("b"), int8_scalar(3)}, ST_BAD_ARGUMENT, ""},
        {"n not integral", strcmp_n(3), {text("a"), text("b"), dbl({2.5})}, ST_WRONG_ARG_TYPE, ""},
        {"n NaN", strcmp_n(3), {text("a"), text("b"), dbl({NAN})}, ST_WRONG_ARG_TYPE, ""},
        {"n a vector", strcmp_n(3), {text("a"), text("b"), dbl({1, 2})}, ST_WRONG_ARG_TYPE, ""},
        {"n a string", strcmp_n(3), {text("a"), text("b"), text("c")}, ST_WRONG_ARG_TYPE, ""},
    };
    for (const Case& c : cases)
        run(c);
}

// Every start position is listed, even when matches overlap, so aaa with aa gives 1 and 2. An
// empty pattern finds nothing, and a char matrix is searched in storage order.
TEST_F(StrfunsTest, StrfindListsEveryMatchIncludingOverlaps) {
    const Case cases[] = {
        {"overlapping", kStrfind, {text("aaa"), text("aa")}, 0, "[1 2]"},
        {"two matches", kStrfind, {text("abcabc"), text("bc")}, 0, "[2 5]"},
        {"whole string", kStrfind, {text("abc"), text("abc")}, 0, "1"},
        {"no match", kStrfind, {text("abc"), text("x")}, 0, "[]"},
        {"pattern longer", kStrfind, {text("ab"), text("abc")}, 0, "[]"},
        {"empty string", kStrfind, {text(""), text("a")}, 0, "[]"},
        {"empty pattern", kStrfind, {text("abc"), text("")}, 0, "[]"},
        {"beyond ASCII", kStrfind, {units(u"\u00e4h\u00e4\u00e4"), units(u"\u00e4")}, 0, "[1 3 4]"},
        // Storage runs along rows: 'abab'.
        {"char matrix", kStrfind, {rows({"ab", "ab"}), text("ba")}, 0, "2"},
        {"number pattern", kStrfind, {text("a"), dbl({97})}, ST_WRONG_ARG_TYPE, ""},
        {"list string", kStrfind, {list({text("a")}), text("a")}, ST_WRONG_ARG_TYPE, ""},
    };
    for (const Case& c : cases)
        run(c);
}

// After a match the scan resumes past it, so aaa with aa becomes ba rather than bb. An empty from,
// or one longer than s, leaves s as it was.
TEST_F(StrfunsTest, StrrepReplacesFromTheLeftWithoutOverlap) {
    // A char matrix is read in storage order and becomes a row once anything is replaced, as ab
    // over cd becomes aXd; with nothing replaced, the matrix keeps its shape.
    const Case cases[] = {
        {"overlap skipped", kStrrep, {text("aaa"), text("aa"), text("b")}, 0, "'ba'"},
        {"shrinks", kStrrep, {text("aaaa"), text("aa"), text("a")}, 0, "'aa'"},
        {"grows", kStrrep, {text("abab"), text("ab"), text("xyz")}, 0, "'xyzxyz'"},
        {"deletes", kStrrep, {text("abc"), text("b"), text("")}, 0, "'ac'"},
        {"to nothing", kStrrep, {text("abab"), text("ab"), text("")}, 0, "''"},
        {"empty from", kStrrep, {text("abc"), text(""), text("x")}, 0, "'abc'"},
        {"empty s", kStrrep, {text(""), text("a"), text("x")}, 0, "''"},
        {"from longer", kStrrep, {text("abc"), text("abcd"), text("x")}, 0, "'abc'"},
        {"tail copied", kStrrep, {text("xaab"), text("aa"), text("-")}, 0, "'x-b'"},
        {"beyond ASCII",
         kStrrep,
         {units(u"h\u00e4h\u00e4"), units(u"\u00e4"), text("ae")},
         0,
         "'haehae'"},
        {"char matrix becomes a row",
         kStrrep,
         {rows({"ab", "cd"}), text("bc"), text("X")},
         0,
         "'aXd'"},
        {"nothing replaced keeps s",
         kStrrep,
         {rows({"ab", "cd"}), text(""), text("X")},
         0,
         "char([a b; c d])"},
        {"number to", kStrrep, {text("a"), text("a"), dbl({1})}, ST_WRONG_ARG_TYPE, ""},
        {"number s", kStrrep, {dbl({1}), text("a"), text("b")}, ST_WRONG_ARG_TYPE, ""},
    };
    for (const Case& c : cases)
        run(c);
}

TEST_F(StrfunsTest, StrmatchGivesTheFirstMatchingRowOrElement) {
    // abc holds xab, abc and ab: the plain match is the first element that starts with ab, and the
    // exact match is the element equal to it.
    const Push abc = cell({text("xab"), text("abc"), text("ab")}, {1, 3});
    // The option is accepted as exact, as e or as the empty string, which acts like no option; x
    // is rejected. For char matrices, exact compares the whole row width, blank padding included.
    // A number after the first match raises no error, while one reached before any match gives
    // ST_WRONG_TYPE.
    const Case cases[] = {
        {"cell, first match", strmatch_n(2), {text("ab"), abc}, 0, "2"},
        {"cell, exact", strmatch_n(3), {text("ab"), abc, text("exact")}, 0, "3"},
        {"list", strmatch_n(2), {text("ab"), list({text("a"), text("abd")})}, 0, "2"},
        {"list, none", strmatch_n(2), {text("ab"), list({text("a"), text("ba")})}, 0, "0"},
        {"empty list", strmatch_n(2), {text("ab"), list({})}, 0, "0"},
        {"empty str", strmatch_n(2), {text(""), list({text("x"), text("y")})}, 0, "1"},
        {"empty str, exact",
         strmatch_n(3),
         {text(""), list({text("x"), text("")}), text("e")},
         0,
         "2"},
        {"empty option", strmatch_n(3), {text("ab"), abc, text("")}, 0, "2"},
        {"char matrix", strmatch_n(2), {text("ab"), rows({"abc", "abd"})}, 0, "1"},
        {"second row", strmatch_n(2), {text("ab"), rows({"xab", "abd"})}, 0, "2"},
        {"matrix, exact needs the width",
         strmatch_n(3),
         {text("ab"), rows({"abc", "abd"}), text("exact")},
         0,
         "0"},
        {"matrix, exact width", strmatch_n(3), {text("ab"), rows({"cd", "ab"}), text("e")}, 0, "2"},
        {"rows narrower", strmatch_n(2), {text("abc"), rows({"ab", "cd"})}, 0, "0"},
        {"no rows", strmatch_n(2), {text("a"), values(Cls::Char, {}, {0, 0})}, 0, "0"},
        {"blank padding counts", strmatch_n(3), {text("ab"), rows({"ab "}), text("e")}, 0, "0"},
        {"beyond ASCII",
         strmatch_n(2),
         {units(u"\u00e4"), list({text("a"), units(u"\u00e4b")})},
         0,
         "2"},
        {"stops at the first match",
         strmatch_n(2),
         {text("a"), list({text("a"), dbl({5})})},
         0,
         "1"},
        {"option", strmatch_n(3), {text("ab"), text("abc"), text("x")}, ST_UNKNOWN_OPTION, ""},
        {"option a number", strmatch_n(3), {text("ab"), abc, dbl({1})}, ST_WRONG_ARG_TYPE, ""},
        {"str a number", strmatch_n(2), {dbl({1}), abc}, ST_WRONG_ARG_TYPE, ""},
        {"list a number", strmatch_n(2), {text("a"), dbl({1})}, ST_WRONG_ARG_TYPE, ""},
        {"struct", strmatch_n(2), {text("a"), strct({{"x", real(1)}})}, ST_WRONG_TYPE, ""},
        {"element a number",
         strmatch_n(2),
         {text("a"), list({text("b"), dbl({5})})},
         ST_WRONG_TYPE,
         ""},
    };
    for (const Case& c : cases)
        run(c);
}

TEST_F(StrfunsTest, StrtokSplitsOffTheFirstToken) {
    // The rest keeps the delimiter that ended the token, and with two outputs the rest lies
    // beneath the token. Text of delimiters only gives an empty token and the whole text as the
    // rest; an empty delimiter set makes the whole text the token.
    const Case cases[] = {
        {"leading blanks", strtok_n(1, 1), {text("  hello world")}, 0, "'hello'"},
        {"with the rest", strtok_n(1, 2), {text("  hello world")}, 0, "' world' | 'hello'", 2},
        {"statement", strtok_n(1, -1), {text("ab cd")}, 0, "'ab'"},
        {"all default delimiters", strtok_n(1, 2), {text("\t\r\n x\ny")}, 0, "'\ny' | 'x'", 2},
        {"delimiters given", strtok_n(2, 2), {text("a,b"), text(",")}, 0, "',b' | 'a'", 2},
        {"leading delimiters", strtok_n(2, 2), {text(",,a"), text(",;")}, 0, "'' | 'a'", 2},
        {"only delimiters", strtok_n(1, 2), {text("   ")}, 0, "'   ' | ''", 2},
        {"empty", strtok_n(1, 2), {text("")}, 0, "'' | ''", 2},
        {"no delimiters", strtok_n(2, 2), {text(" a b"), text("")}, 0, "'' | ' a b'", 2},
        {"beyond ASCII",
         strtok_n(2, 2),
         {units(u"\u00e4x\u00e4y"), units(u"\u00e4")},
         0,
         "'\xe4y' | 'x'",
         2},
        {"number", strtok_n(1, 1), {dbl({1})}, ST_WRONG_ARG_TYPE, ""},
        {"number delimiters", strtok_n(2, 1), {text("a"), dbl({32})}, ST_WRONG_ARG_TYPE, ""},
    };
    for (const Case& c : cases)
        run(c);
}

TEST_F(StrfunsTest, DeblankAndStrtrimRemoveWhiteSpace) {
    // White units here are NUL, tab, newline, carriage return and space; the no-break space and
    // the vertical tab stay. A matrix is read in storage order and comes back as a row.
    const Case cases[] = {
        {"deblank", trim(0), {text(" a  ")}, 0, "' a'"},
        {"strtrim", trim(1), {text(" a  ")}, 0, "'a'"},
        {"strtrim of blanks", trim(1), {text("   ")}, 0, "''"},
        {"deblank of blanks", trim(0), {text(" \t")}, 0, "''"},
        {"every white unit", trim(1), {units(u"\0\t\n\r a b\r\n\t \0"s)}, 0, "'a b'"},
        {"other units stay",
         trim(1),
         {units(u"\u00a0a\u000b")},
         0,
         "'\xa0"
         "a\x0b'"},
        {"matrix becomes a row", trim(0), {rows({"a ", "b "})}, 0, "'a b'"},
        {"empty", trim(1), {text("")}, 0, "''"},
        {"number", trim(0), {dbl({32})}, ST_WRONG_ARG_TYPE, ""},
    };
    for (const Case& c : cases)
        run(c);
    // Empty results are 0-by-0.
    engine_reset(ctx);
    // Three blanks leave nothing after strtrim; the extents of that empty result are then read
    // from the top.
    push_all({text("   ")});
    ASSERT_EQ(core_trim(ctx, 1), 0);
    EXPECT_EQ(dims_of(ctx), (std::vector<int32_t>{0, 0}));
}

TEST_F(StrfunsTest, FullStackLeavesTheArgumentsForTheRetry) {
    // Each case gets its own small engine, so filling it to the brim cannot disturb the fixture's
    // engine.
    struct Full {
        const char* what;
        Body body;
        std::vector<Push> args;
        std::string want;
        int outputs;
    };
    const Full cases[] = {
        {"strrep",
         kStrrep,
         {text("abab"), text("b"), text("xyzxyzxyz")},
         "'axyzxyzxyzaxyzxyzxyz'",
         1},
        {"strfind", kStrfind, {text("aaaaaaaa"), text("a")}, "[1 2 3 4 5 6 7 8]", 1},
        {"strtok, token",
         strtok_n(1, 2),
         {text("abcdefghijklmnopqrstuvwxyz0123 b")},
         "' b' | 'abcdefghijklmnopqrstuvwxyz0123'",
         2},
        {"deblank",
         trim(0),
         {text("abcdefghijklmnopqrstuvwxyz  ")},
         "'abcdefghijklmnopqrstuvwxyz'",
         1},
    };
    for (const Full& c : cases) {
        SCOPED_TRACE(c.what);
        TestEngine small{1 << 16};
        ctx = small.ctx();
        for (const Push& p : c.args)
            ASSERT_EQ(p(ctx), 0);
        const int n = int(c.args.size());
        // Room for the small results (and strtok's rest) but not the large one.
        fill_below_top(n, 48);
        // The whole stack image is recorded, so the failing call must leave everything as it was,
        // not just the depth.
        const StackImage before = stack_image(ctx);
        ASSERT_EQ(c.body(ctx), ST_DATA_OVERFLOW);
        EXPECT_TRUE(stack_image(ctx) == before);
        // grow is told which overflow it is answering and doubles the block. The block can move as
        // it grows, so ctx is read again before the retry.
        ASSERT_EQ(small.grow(small.size() * 2, ST_DATA_OVERFLOW), 0);
        ctx = small.ctx();
        ASSERT_EQ(c.body(ctx), 0);
        EXPECT_EQ(stack_text(ctx, c.outputs), c.want);
        // ctx is pointed back at the fixture's engine before small is destroyed at the end of the
        // iteration, so the fixture never keeps a context of an engine that is gone.
        ctx = eng.ctx();
    }
}

} // namespace
