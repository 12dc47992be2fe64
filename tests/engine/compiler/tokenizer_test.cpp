// Statement-level scanning: the normal form of gathered statements, blanks
// and line counting, command syntax, keywords, declared names and operator
// symbols. Every buffer the scanner writes is checked at its exact capacity
// with canary bytes behind it.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/status.h"
#include "engine/compiler/lexer.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/textio/canary_buffer.h"

namespace {

// Fill value for the spare bytes behind the DeclaredNames table. Any other value found there means
// a write went past its slots.
constexpr char kCanaryByte = char(0xA7);

// Result of one lex_gather_statement call: the left (target) and right parts as written, and the
// target count (-1 when none was asked for). It also holds the scan position and the line ends
// crossed, and whether the bytes behind the buffer kept their canaries.
struct Gathered {
    int status = -1;
    std::string left;
    std::string right;
    int targets = -1;
    int pos = 0;
    int32_t lines = 0;
    int end = 0; // absolute end of what was written
    bool canaries = true;
};

// The left part starts the buffer, and the right part starts at the next multiple of four after
// it, or at 0 when there is no left part. For left "abcde" (5 bytes) the right part starts at 8.
// end is the number of bytes used, the capacity that ExactCapacity retries with.
Gathered gather(const std::string& text, bool with_targets, int capacity = 512,
                EngineContext* ctx = nullptr) {
    CanaryBuffer out(capacity);
    Gathered g;
    int out_length = 0;
    int left_length = 0;
    // A null pointer asks for no target count, so g.targets keeps its -1.
    int* targets = with_targets ? &g.targets : nullptr;
    g.status = lex_gather_statement(ctx, text.data(), int(text.size()), &g.pos, out.data(),
                                    capacity, &out_length, targets, &left_length, &g.lines);
    const int right_at = left_length > 0 ? (left_length + 3) & ~3 : 0;
    g.left.assign(out.data(), size_t(left_length));
    // The right part is copied only on success; the left part is copied whatever the status.
    if (g.status == 0) g.right.assign(out.data() + right_at, size_t(out_length));
    g.end = right_at + out_length;
    g.canaries = out.canaries_intact();
    return g;
}

// ---------------------------------------------------------------------------
// Normal form.

struct NormalFormCase {
    const char* text;
    const char* expected;
};

// Inside brackets, blanks between elements become commas and line ends become semicolons. Blanks
// around a binary operator vanish ("[a - b]"), while a sign glued to an operand starts a new
// element ("[a -b]"). Comments, continuations and block comments drop out, and quoted text stays
// as written, line ends included.
TEST(GatherStatement, NormalForm) {
    const NormalFormCase cases[] = {
        {"[1 2;3 4]", "[1,2;3,4]"},
        {"[a -b]", "[a,-b]"},
        {"[a - b]", "[a-b]"},
        {"[1 -2]", "[1,-2]"},
        {"[1 - 2]", "[1-2]"},
        {"[1,2,]", "[1,2]"},
        {"[1;;2]", "[1;2]"},
        {"[1 2 ]", "[1,2]"},
        {"[ 1 , 2 ]", "[1,2]"},
        {"[1 ;2]", "[1;2]"},
        {"[1 2\n3 4]", "[1,2;3,4]"},
        {"[\n1 2\r\n3 4\r5 6\n]", "[1,2;3,4;5,6]"},
        {"[1 2 % first row\n 3 4]", "[1,2;3,4]"},
        {"[1 2 ... more\n 3]", "[1,2,3]"},
        {"[a .* b]", "[a.*b]"},
        {"[1 : 3]", "[1:3]"},
        {"[1 .5]", "[1,.5]"},
        {"[a' b']", "[a',b']"},
        {"[a 'b c']", "[a,'b c']"},
        {"[f(1, 2) 3]", "[f(1,2),3]"},
        {"a/*c*/b", "ab"},
        {"f(a, b)", "f(a,b)"},
        {"f(1, ...\n 2)", "f(1,2)"},
        {"f(1,\n 2)", "f(1,2)"},
        {"'a%b'", "'a%b'"},
        {"'it''s'", "'it''s'"},
        {"'it\\'s' + 1", "'it\\'s'+1"},
        {"'a\nb'", "'a\nb'"},
        {"a.' + b'", "a.'+b'"},
        {"c{1}' + 1'", "c{1}' + 1'"}, // a quote after } starts a string
        {"x' * 2", "x'*2"},
        {"{1, 'a b'}", "{1,'a b'}"},
        {"f(@/base64 QU\n JD , 1)", "f(@/base64QUJD,1)"},
        {"a == b", "a==b"},
        {"  x", "x"},
    };
    // None of these texts holds a splitting '=', so the left part must stay empty.
    for (const auto& c : cases) {
        const Gathered g = gather(c.text, false);
        EXPECT_EQ(g.status, 0) << c.text;
        EXPECT_EQ(g.right, c.expected) << c.text;
        EXPECT_TRUE(g.left.empty()) << c.text;
    }
}

struct AssignmentCase {
    const char* text;
    const char* left;
    const char* right;
    int targets;
};

// The left part is normalised like the right part, and targets counts the names in brackets or
// parentheses, ~ included. An '=' that belongs to a comparison, sits inside parentheses or has no
// left side leaves the whole text on the right.
TEST(GatherStatement, AssignmentSplitAndTargets) {
    const AssignmentCase cases[] = {
        {"x = a + b % sum", "x", "a+b", 1},
        {"[m, n] = size(a)", "[m,n]", "size(a)", 2},
        {"[m n] = size(a)", "[m,n]", "size(a)", 2},
        {"[ m , n ] = size(a)", "[m,n]", "size(a)", 2},
        {"[a, ~, c] = f", "[a,~,c]", "f", 3},
        {"(a, b) = f", "(a,b)", "f", 2},
        {"x(1, 2) = 5", "x(1,2)", "5", 1},
        {"s.f{2} = [1 2]", "s.f{2}", "[1,2]", 1},
        {"x = 'a = b'", "x", "'a = b'", 1},
        {"x = y == z", "x", "y==z", 1},
        {"a = b = c", "a", "b=c", 1}, // only the first '=' splits
        {"a == b", "", "a==b", 0},
        {"a <= b", "", "a<=b", 0},
        {"a ~= b", "", "a~=b", 0},
        {"[a, b]", "", "[a,b]", 0},
        {"f(x=1)", "", "f(x=1)", 0},
        {"= 5", "", "=5", 0},
    };
    for (const auto& c : cases) {
        const Gathered g = gather(c.text, true);
        EXPECT_EQ(g.status, 0) << c.text;
        EXPECT_EQ(g.left, c.left) << c.text;
        EXPECT_EQ(g.right, c.right) << c.text;
        EXPECT_EQ(g.targets, c.targets) << c.text;
    }
}

TEST(GatherStatement, RightPartStartsOnTheNextMultipleOfFour) {
    // "abcd" puts the right part at 4, and "abcde" and "abcdefg" put it at 8. The bytes between
    // are written as zeros. A null line counter is accepted.
    for (const char* text : {"abcd = 1", "abcde = 1", "abcdefg = 1"}) {
        CanaryBuffer out(64);
        int pos = 0, len = 0, targets = 0, left = 0;
        ASSERT_EQ(lex_gather_statement(nullptr, text, int(std::strlen(text)), &pos, out.data(), 64,
                                       &len, &targets, &left, nullptr),
                  0);
        const int right = (left + 3) & ~3;
        EXPECT_EQ(std::string(out.data() + right, size_t(len)), "1") << text;
        for (int i = left; i < right; ++i)
            EXPECT_EQ(out.data()[i], 0) << text << " pad byte " << i;
    }
}

struct EndCase {
    const char* text;
    int pos;
    int lines;
};

TEST(GatherStatement, StopsAtTheStatementEnd) {
    // pos stops on a ';' or ',' that ends the statement, but moves past a line end, which lines
    // counts ("\r\n" as one). Separators inside brackets or quotes do not end it. A continuation
    // carries the statement over blank lines: "a + ...\n\n\nb" consumes all eleven bytes and three
    // line ends.
    const EndCase cases[] = {
        {"a;b", 1, 0},     {"a, b", 1, 0},        {"[1;2];x", 5, 0},   {"f(1,2),x", 6, 0},
        {"a\nb", 2, 1},    {"a\r\nb", 3, 1},      {"a % c\nb", 6, 1},  {"a + ...\n\n\nb", 11, 3},
        {"'a;b';c", 5, 0}, {"'a\r\nb'\nx", 7, 2}, {"[1\n2]\nx", 6, 2}, {"abc", 3, 0},
    };
    for (const auto& c : cases) {
        const Gathered g = gather(c.text, true);
        EXPECT_EQ(g.status, 0) << c.text;
        EXPECT_EQ(g.pos, c.pos) << c.text;
        EXPECT_EQ(g.lines, c.lines) << c.text;
    }
}

struct ErrorCase {
    const char* text;
    bool targets;
    int status;
};

TEST(GatherStatement, Errors) {
    // Two operands side by side outside brackets give ST_SYNTAX_ERROR, as does a binary operator
    // ending a bracket line, even before a comment. A closer without its opener is named by the
    // closer found, so "[1)" is a right parenthesis error.
    const ErrorCase cases[] = {
        {"f(a b)", false, ST_SYNTAX_ERROR},          {"{1 2}", false, ST_SYNTAX_ERROR},
        {"x = a b", true, ST_SYNTAX_ERROR},          {"[a + \n b]", false, ST_SYNTAX_ERROR},
        {"[a + % c\n b]", false, ST_SYNTAX_ERROR},   {"[m ,\n n] = size(a)", true, ST_SYNTAX_ERROR},
        {")", false, ST_UNEXPECTED_RIGHT_PAR},       {"[1)", false, ST_UNEXPECTED_RIGHT_PAR},
        {"]", false, ST_UNEXPECTED_RIGHT_BRACKET},   {"(1]", false, ST_UNEXPECTED_RIGHT_BRACKET},
        {"{1]", false, ST_UNEXPECTED_RIGHT_BRACKET}, {"}", false, ST_UNEXPECTED_RIGHT_BRACE},
        {"[1}", false, ST_UNEXPECTED_RIGHT_BRACE},
    };
    for (const auto& c : cases) {
        const Gathered g = gather(c.text, c.targets);
        EXPECT_EQ(g.status, c.status) << c.text;
    }
}

TEST(GatherStatement, ThirtyBracketsNestButNotThirtyOne) {
    // Fifteen parentheses and fifteen brackets make thirty levels. An outer brace makes
    // thirty-one, which gives ST_TOO_MANY_NESTED.
    const std::string thirty = std::string(15, '(') + std::string(15, '[') + "1" +
                               std::string(15, ']') + std::string(15, ')');
    EXPECT_EQ(gather(thirty, false).status, 0);
    EXPECT_EQ(gather("{" + thirty + "}", false).status, ST_TOO_MANY_NESTED);
}

// Each statement gathers into exactly the bytes it needs; one byte less gives
// 188, and nothing is written past the buffer either way.
TEST(GatherStatement, ExactCapacity) {
    // The texts cover a left part whose length is not a multiple of four, a matrix over two lines,
    // a quoted string, a base64 literal, and a bracket left open at the end of the text, which
    // still gathers.
    const char* texts[] = {
        "abcdefg = 1", "abcde = fgh", "x = [1 2\n3 4]",    "[m n] = size(a)",
        "[1 2 ]",      "x = 'str'",   "y = @/base64 QUJD", "[1\n",
    };
    for (const char* text : texts) {
        // A large buffer first measures end, the number of bytes the statement needs. The run at
        // exactly that capacity must give the same parts.
        const Gathered big = gather(text, true);
        ASSERT_EQ(big.status, 0) << text;
        const Gathered exact = gather(text, true, big.end);
        EXPECT_EQ(exact.status, 0) << text;
        EXPECT_EQ(exact.left, big.left) << text;
        EXPECT_EQ(exact.right, big.right) << text;
        EXPECT_TRUE(exact.canaries) << text;
        // One byte short must fail with ST_EXPR_TOO_LARGE without writing into the canaries.
        const Gathered short_by_one = gather(text, true, big.end - 1);
        EXPECT_EQ(short_by_one.status, ST_EXPR_TOO_LARGE) << text;
        EXPECT_TRUE(short_by_one.canaries) << text;
    }
}

TEST(GatherStatement, VerbatimTextIsCopiedUnchanged) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // The open and close markers are stored with their terminating NUL, three bytes each. Between
    // them, '%' and the line end are copied as they stand and the line end is still counted. The
    // comment after the closing marker drops.
    std::memcpy(ctx->verbatim_open, "%{", 3);
    std::memcpy(ctx->verbatim_close, "%}", 3);
    Gathered g = gather("x = %{ a % b\n c %} % comment", true, 512, ctx);
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.right, "%{ a % b\n c %}");
    EXPECT_EQ(g.lines, 1);
    // With verbatim_flag set, the statement ends before the marker: only "a" is gathered, and pos
    // rests at 2, on the marker.
    ctx->verbatim_flag = 1; // an opening text cannot continue a statement
    g = gather("a %{ b %}", false, 512, ctx);
    EXPECT_EQ(g.right, "a");
    EXPECT_EQ(g.pos, 2);
}

// ---------------------------------------------------------------------------
// Blanks, comments, continuations and line counting.

struct SkipCase {
    const char* text;
    bool comments;
    bool separators;
    int result;
    int pos;
    int lines;
};

TEST(SkipBlanks, ResultsPositionsAndLines) {
    // LEX_TEXT means nothing was skipped. LEX_BLANKS means blanks, block comments or continuations
    // were skipped before text. LEX_LINE_END means a line end, a line comment or the end of input
    // was reached, as with an unclosed block comment. "\n\r" counts as two line ends where "\r\n"
    // counts one. With comments off, '%' is text, and with separators on, ',' and ';' are skipped
    // too.
    const SkipCase cases[] = {
        {"x", true, false, LEX_TEXT, 0, 0},
        {"  \tx", true, false, LEX_BLANKS, 3, 0},
        {"", true, false, LEX_LINE_END, 0, 0},
        {"   ", true, false, LEX_LINE_END, 3, 0},
        {"\nx", true, false, LEX_LINE_END, 1, 1},
        {"\rx", true, false, LEX_LINE_END, 1, 1},
        {"\r\nx", true, false, LEX_LINE_END, 2, 1},
        {"\n\rx", true, false, LEX_LINE_END, 2, 2},
        {"\r\n\r\n \n x", true, false, LEX_LINE_END, 7, 3},
        {"...\n\n\nx", true, false, LEX_BLANKS, 6, 3},
        {"... comment\r\n  x", true, false, LEX_BLANKS, 15, 1},
        {"\n ... c\n x", true, false, LEX_LINE_END, 9, 2}, // a line end is not undone
        {"% c\nx", true, false, LEX_LINE_END, 4, 1},
        {"% c\nx", false, false, LEX_TEXT, 0, 0},
        {"// c\r\n  x", true, false, LEX_LINE_END, 8, 1},
        {"/* a\r\nb */x", true, false, LEX_TEXT, 10, 1},
        {" /* c */ x", true, false, LEX_BLANKS, 9, 0},
        {"/* open", true, false, LEX_LINE_END, 7, 0},
        {"/x", true, false, LEX_TEXT, 0, 0},
        {"..x", true, false, LEX_TEXT, 0, 0},
        {" , ; x", true, true, LEX_LINE_END, 5, 0},
        {" , x", true, false, LEX_BLANKS, 1, 0},
    };
    for (const auto& c : cases) {
        int pos = 0;
        int32_t lines = 0;
        const int r = lex_skip_blanks(&pos, nullptr, c.text, int(std::strlen(c.text)), c.comments,
                                      c.separators, &lines);
        EXPECT_EQ(r, c.result) << c.text;
        EXPECT_EQ(pos, c.pos) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(SkipBlanks, NullLineCounterAndVerbatimOpening) {
    int pos = 0;
    EXPECT_EQ(lex_skip_blanks(&pos, nullptr, "\n\nx", 3, true, false, nullptr), LEX_LINE_END);
    EXPECT_EQ(pos, 2);
    TestEngine e;
    std::memcpy(e.ctx()->verbatim_open, "%{", 3);
    pos = 0;
    // With verbatim_open set to "%{", the skip stops before the marker instead of reading it as a
    // '%' comment, so " %{x" gives LEX_BLANKS at position 1.
    EXPECT_EQ(lex_skip_blanks(&pos, e.ctx(), " %{x", 4, true, false, nullptr), LEX_BLANKS);
    EXPECT_EQ(pos, 1);
}

// ---------------------------------------------------------------------------
// Command syntax.

struct CommandCase {
    const char* text;
    const char* call;
    int pos;
    int lines;
};

TEST(CommandSyntax, BecomesACall) {
    // Each word after the command becomes a quoted argument, and the call is written without
    // spaces. A quote in a bare word and a backslash are escaped with a backslash, while quoted
    // arguments keep their own escapes. A ',' or ';' ends the command with pos on it. A comment or
    // line end moves pos past the line end and counts it, and a continuation joins words from the
    // next line.
    const CommandCase cases[] = {
        {"cmd", "cmd", 3, 0},
        {"hold on  ", "hold('on')", 9, 0},
        {"format long", "format('long')", 11, 0},
        {"cmd 'a b' c", "cmd('a b','c')", 11, 0},
        {"cmd it's", "cmd('it\\'s')", 8, 0},
        {"cmd 'it\\'s'", "cmd('it\\'s')", 11, 0},
        {"cmd 'a\\\\' b", "cmd('a\\\\','b')", 11, 0},
        {"cmd a\\b", "cmd('a\\\\b')", 7, 0},
        {"cmd a, b", "cmd('a')", 5, 0},
        {"cmd a; b", "cmd('a')", 5, 0},
        {"cmd a ; b", "cmd('a')", 6, 0},
        {"cmd a % c\nx", "cmd('a')", 10, 1},
        {"cmd a/b ../c -1", "cmd('a/b','../c','-1')", 15, 0},
        {"cmd a/*c*/b", "cmd('ab')", 11, 0},
        {"cmd a ...\n b", "cmd('a','b')", 12, 1},
        {"cmd\r\nx", "cmd", 5, 1},
    };
    for (const auto& c : cases) {
        CanaryBuffer out(128);
        int pos = 0, len = 0;
        int32_t lines = 0;
        EXPECT_EQ(lex_command_to_call(nullptr, c.text, int(std::strlen(c.text)), &pos, out.data(),
                                      128, &len, &lines),
                  0)
            << c.text;
        EXPECT_EQ(std::string(out.data(), size_t(len)), c.call) << c.text;
        EXPECT_EQ(pos, c.pos) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

// An argument with no closing quote fails, also when its last quote is escaped by a backslash.
TEST(CommandSyntax, UnterminatedQuotedArgument) {
    CanaryBuffer out(64);
    int pos = 0, len = 0;
    EXPECT_EQ(lex_command_to_call(nullptr, "cmd 'abc", 8, &pos, out.data(), 64, &len, nullptr),
              ST_UNTERMINATED_STRING);
    pos = 0;
    EXPECT_EQ(lex_command_to_call(nullptr, "cmd 'ab\\'", 9, &pos, out.data(), 64, &len, nullptr),
              ST_UNTERMINATED_STRING);
}

// The margin of five bytes checked before every character covers the
// separators and escapes written for it and the closing "')".
TEST(CommandSyntax, ExactCapacity) {
    for (const char* text : {"cmd first second", "cmd 'a b' it's", "x \\'"}) {
        const int n = int(std::strlen(text));
        int smallest = -1;
        std::string expected;
        // Capacities from 1 upward are tried until one succeeds, and each smaller one must fail
        // with ST_COMPILE_OVERFLOW. No capacity may touch the canaries. The smallest succeeding
        // capacity must give the same call as a 128-byte buffer and may exceed the call's length
        // by at most six bytes.
        for (int cap = 1; cap < 64 && smallest < 0; ++cap) {
            CanaryBuffer out(cap);
            int pos = 0, len = 0;
            const int st =
                lex_command_to_call(nullptr, text, n, &pos, out.data(), cap, &len, nullptr);
            EXPECT_TRUE(out.canaries_intact()) << text << " capacity " << cap;
            if (st == 0) {
                smallest = cap;
                expected.assign(out.data(), size_t(len));
            } else {
                EXPECT_EQ(st, ST_COMPILE_OVERFLOW) << text << " capacity " << cap;
            }
        }
        ASSERT_GT(smallest, 0) << text;
        CanaryBuffer big(128);
        int pos = 0, len = 0;
        ASSERT_EQ(lex_command_to_call(nullptr, text, n, &pos, big.data(), 128, &len, nullptr), 0);
        EXPECT_EQ(expected, std::string(big.data(), size_t(len))) << text;
        EXPECT_LE(smallest, len + 6) << text;
    }
}

// ---------------------------------------------------------------------------
// Keywords, names and operators.

TEST(Keywords, WholeWordCaseSensitive) {
    // The keyword matches only when the case agrees and the next byte is not a letter, digit or
    // underscore. On a match pos moves past it; otherwise pos is left as it was. From pos 2 of "a
    // end b" the match moves pos to 5.
    const struct {
        const char* text;
        bool match;
    } cases[] = {
        {"end", true},   {"end;", true},  {"end x", true}, {"end(1)", true}, {"endx", false},
        {"end_", false}, {"end1", false}, {"End", false},  {"en", false},
    };
    for (const auto& c : cases) {
        int pos = 0;
        EXPECT_EQ(lex_match_keyword(int(std::strlen(c.text)), c.text, &pos, "end"), c.match)
            << c.text;
        EXPECT_EQ(pos, c.match ? 3 : 0) << c.text;
    }
    int pos = 2;
    EXPECT_TRUE(lex_match_keyword(9, "a end b", &pos, "end"));
    EXPECT_EQ(pos, 5);
}

// Each test gets a table of kSlots 32-byte slots with sixteen spare bytes behind, all filled with
// the canary in SetUp. count carries over between the declare calls of one test, so those calls
// build one table.
class DeclaredNames : public ::testing::Test {
protected:
    static constexpr int kSlots = 4;
    char table[kSlots * 32 + 16];
    int32_t count = 0;

    void SetUp() override { std::memset(table, kCanaryByte, sizeof table); }

    // maximum caps how many names the table holds, and 0 only looks names up. refuse makes a
    // repeat ST_REUSED_VAR_NAME, and tilde admits "~" as a placeholder. index, special and pos_out
    // are filled when given.
    int declare(const std::string& text, int32_t maximum, bool refuse = true, bool tilde = false,
                int32_t* index = nullptr, int32_t* special = nullptr, int* pos_out = nullptr) {
        int pos = 0;
        const int st = lex_declare_name(text.data(), int(text.size()), &pos, table, &count, maximum,
                                        refuse, tilde, index, special, nullptr);
        if (pos_out) *pos_out = pos;
        return st;
    }
    // Only the sixteen bytes past the last slot are checked, since declare writes into the slots
    // themselves.
    bool canaries_intact() const {
        for (int i = kSlots * 32; i < int(sizeof table); ++i)
            if (table[i] != kCanaryByte) return false;
        return true;
    }
};

TEST_F(DeclaredNames, AddsFindsAndRefuses) {
    int32_t index = -5, special = -5;
    int pos = 0;
    // "x = 1" stores x in slot 0, padded with NULs to 32 bytes, and leaves pos after the name. A
    // refused repeat still reports the slot found, an accepted repeat adds nothing, and with
    // maximum 0 only names already present resolve.
    EXPECT_EQ(declare("x = 1", kSlots, true, false, &index, &special, &pos), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(special, LEX_PLAIN_NAME);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(count, 1);
    for (int i = 1; i < 32; ++i)
        EXPECT_EQ(table[i], 0) << "NUL padding";
    EXPECT_EQ(declare("x", kSlots, true, false, &index, nullptr, &pos), ST_REUSED_VAR_NAME);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(declare("x", kSlots, false, false, &index), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(declare("y", 0, false, false, &index), ST_VAR_NOT_FOUND) << "lookup-only table";
    EXPECT_EQ(declare("x", 0, false, false, &index), 0);
    EXPECT_EQ(index, 0);
}

TEST_F(DeclaredNames, SpecialNames) {
    const struct {
        const char* name;
        int special;
    } cases[] = {{"varargin", LEX_VARARGIN},
                 {"namedargin", LEX_NAMEDARGIN},
                 {"varargout", LEX_VARARGOUT},
                 {"varargins", LEX_PLAIN_NAME}};
    // The four names fill the four slots in turn, the special ones reported as such and
    // "varargins" as plain. A fifth gives ST_VAR_TABLE_OVERFLOW and leaves count at kSlots.
    for (const auto& c : cases) {
        int32_t special = -1;
        EXPECT_EQ(declare(c.name, kSlots, true, false, nullptr, &special), 0) << c.name;
        EXPECT_EQ(special, c.special) << c.name;
    }
    EXPECT_EQ(declare("more", kSlots), ST_VAR_TABLE_OVERFLOW);
    EXPECT_EQ(count, kSlots);
    EXPECT_TRUE(canaries_intact());
}

TEST_F(DeclaredNames, TildeAndBadNames) {
    int32_t index = 0;
    int pos = 0;
    // An admitted "~" reports index -1, takes no slot and moves pos past it. Without tilde, "~", a
    // leading digit and an empty text are bad names. A null table with room reports the name as
    // not found.
    EXPECT_EQ(declare("~, b", kSlots, true, true, &index, nullptr, &pos), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(declare("~", kSlots, true, false), ST_BAD_VAR_NAME);
    EXPECT_EQ(declare("1x", kSlots), ST_BAD_VAR_NAME);
    EXPECT_EQ(declare("", kSlots), ST_BAD_VAR_NAME);
    int p = 0;
    EXPECT_EQ(lex_declare_name("x", 1, &p, nullptr, &count, kSlots, true, false, nullptr, nullptr,
                               nullptr),
              ST_VAR_NOT_FOUND);
}

TEST_F(DeclaredNames, ThirtyTwoCharactersFitThirtyThreeDoNot) {
    const std::string name32(32, 'n');
    int32_t index = -1;
    int pos = 0;
    // A 32-character name fills its slot with no terminator, and the scan stops at the '+'. A 33rd
    // character gives ST_NAME_TOO_LONG, adds nothing and leaves the canaries intact.
    EXPECT_EQ(declare(name32 + "+1", kSlots, true, false, &index, nullptr, &pos), 0);
    EXPECT_EQ(pos, 32);
    EXPECT_EQ(std::memcmp(table, name32.data(), 32), 0);
    EXPECT_EQ(declare(name32, kSlots, true, false, &index), ST_REUSED_VAR_NAME);
    EXPECT_EQ(declare(name32 + "n", kSlots, true, false, &index, nullptr, &pos), ST_NAME_TOO_LONG);
    EXPECT_EQ(pos, 0) << "left on the name for the message";
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(canaries_intact());
}

TEST(Names, Scan) {
    int n = -1;
    // n receives the name's length from the start position: a letter or underscore, then letters,
    // digits and underscores. Bytes of 128 or more are not name bytes. A 33-character name fails,
    // and n still gives its full length.
    EXPECT_EQ(lex_scan_name("ab_1+c", 6, 0, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(lex_scan_name("_x", 2, 0, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(lex_scan_name("1x", 2, 0, &n), ST_BAD_VAR_NAME);
    EXPECT_EQ(lex_scan_name("\xc3\xa9", 2, 0, &n), ST_BAD_VAR_NAME) << "bytes >= 128";
    const std::string long_name(33, 'a');
    EXPECT_EQ(lex_scan_name(long_name.data(), 33, 0, &n), ST_NAME_TOO_LONG);
    EXPECT_EQ(n, 33);
}

TEST(Operators, LongestSymbolsFirstAndKindByPlace) {
    const struct {
        const char* text;
        bool operand_expected;
        int row;
    } cases[] = {
        {"<=1", false, 8},  {"<1", false, 9},  {">=", false, 10},  {">", false, 11},
        {"===", false, 12}, {"==", false, 13}, {"~==", false, 14}, {"~=", false, 15},
        {"||", false, 4},   {"|", false, 6},   {"&&", false, 5},   {"&", false, 7},
        {"?", false, 3},    {":", false, 2},   {".*", false, 21},  {"./", false, 22},
        {".\\", false, 23}, {".^", false, 25}, {".'", false, 30},  {"'", false, 29},
        {"^", false, 24},   {"\\", false, 20}, {"-", false, 17},   {"-", true, 27},
        {"+", true, 28},    {"~x", true, 26},  {"~x", false, -1},  {"*", true, -1},
        {";", false, -1},   {",", false, -1},  {"=", false, -1},   {"@", false, -1},
    };
    // Each symbol maps to a row, and the longest symbol at the position wins ("<=" over "<", "==="
    // over "=="). Where an operand is expected, '-' gives a different row than between operands.
    // '~' is only a prefix and '*' only an infix, and ';', ',', '=' and '@' give -1.
    for (const auto& c : cases)
        EXPECT_EQ(lex_match_operator(c.text, int(std::strlen(c.text)), 0, c.operand_expected),
                  c.row)
            << c.text << (c.operand_expected ? " as operand" : " as operator");
}

} // namespace
