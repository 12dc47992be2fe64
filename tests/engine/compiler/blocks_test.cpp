// The block generator and compile_unit: code shapes of statements and
// control structures, structure errors with their lines, the limits of
// 16-bit jumps, and the jump optimiser.
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/blocks.h"
#include "engine/compiler/compile_unit.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"
#include "system/libraries.h"
#include "tests/engine/compiler/code_text.h"
#include "tests/engine/compiler/unit_fixture.h"

namespace {

// Settings for one compile call. Level becomes ctx_->optimization, and names is the preset table,
// so x, y, k, e and s take indices 0 to 4 (getvar 3 reads e). max_added is the room for names the
// source adds, values and list ask for an expression unit, and room is the output capacity in
// words.
struct Options {
    int mode = -1;
    int level = 1;
    std::vector<std::string> names = {"x", "y", "k", "e", "s"};
    int32_t max_added = 8;
    int values = 0;
    bool list = false; // a list of expressions
    bool ans = false;
    int64_t room = 1 << 16;
};

// On failure only status, line and message are filled. On success words holds the output and code
// its text. expressions stays -1 unless list is set.
struct Unit {
    int status = -1;
    std::string code;
    std::vector<CodeWord> words;
    int32_t line = 0;
    std::string message;
    int32_t expressions = -1;
};

class Blocks : public CompilerUnitTest {
protected:
    Unit compile(const std::string& source, const Options& o = {}) {
        Unit u;
        ctx_->optimization = o.level;
        // Fixed kName32-byte slots hold the preset names plus max_added more. count goes by
        // pointer so compile_unit can report names it adds.
        std::vector<char> names((o.names.size() + size_t(o.max_added)) * kName32 + 1);
        for (size_t i = 0; i < o.names.size(); ++i)
            name32_store(names.data() + i * kName32, o.names[i].c_str(), -1);
        int32_t count = int32_t(o.names.size());
        std::unique_ptr<CodeWord[]> dest(new CodeWord[size_t(o.room)]);
        int64_t written = 0;
        u.status = compile_unit(dest.get(), ctx_, 0, source.data(), int64_t(source.size()), o.room,
                                &written, o.mode,
                                {.values = o.values,
                                 .expr_count = o.list ? &u.expressions : nullptr,
                                 .names = names.data(),
                                 .name_count = &count,
                                 .max_added = o.max_added,
                                 .ans = o.ans,
                                 .forward_refs = true});
        u.line = ctx_->err_line;
        // On an error the text is fetched and the partial output is dropped.
        if (u.status) {
            char text[200];
            int len = 0;
            err_get_text(ctx_, u.status, text, true, sizeof text, &len);
            u.message.assign(text, size_t(len));
            return u;
        }
        u.words.assign(dest.get(), dest.get() + written);
        u.code = code_text(ctx_, dest.get(), written);
        return u;
    }
};

// With ans set the table is ans, x, so x is index 1, and the value goes to ans by setshowvar 0, or
// by setvar 0 after a semicolon. Level 0 keeps a constant test as push0; jumpiffalse, while level
// 1 turns it into jump or donotjump. Level 4 drops 1 + 2; and literal statements entirely but
// keeps rand(2);.
TEST_F(Blocks, StatementCode) {
    Options ans;
    ans.ans = true;
    ans.names = {"ans", "x"};
    struct Case {
        const char* source;
        int level;
        const char* code; // without the statement information and the final retexpr
        Options options = {};
    } cases[] = {
        {"if 0\nend", 0, "push0; jumpiffalse 3"},
        {"if 0\nend", 1, "jump 3"},
        {"if false\nend", 1, "jump 3"},
        {"if 1\nend", 1, "donotjump 3"},
        {"if true\nend", 4, "donotjump 3"},
        {"x", 1, "getvar 0; showwithvarname 0"},
        {"x + 1", 1, "getvar 0; push1; plus; show 1"},
        {"x + 1", 1, "getvar 1; push1; plus; setshowvar 0", ans},
        {"x + 1;", 1, "getvar 1; push1; plus; setvar 0", ans},
        {"x + 1;", 1, "getvar 0; push1; plus; pop"},
        {"1 + 2;", 1, "push1; pushrealint 2; plus; pop"},
        {"1 + 2;", 4, ""},
        {"'text'; -2.5 * pi;", 4, ""},
        {"rand(2);", 4, "pushrealint 2; rand 1; pop"},
        {"x;", 4, "getvar 0; pop"},
        // An index statement asks for no value, as a call does.
        {"x(2);", 4, "pushvarrefget 0; pushrealint 2; getvarindfromref 1 0 0"},
        {"[1 2] + [1 2 3];", 4,
         "push1; pushrealint 2; horzcat 2; push1; pushrealint 2; "
         "pushrealint 3; horzcat 3; plus; pop"},
        {"int8(1) + int16(1);", 4, "pushint8 1; pushint16 1; plus; pop"},
        {"[x, y] = size(e)", 1, "getvar 3; size 1 2; setvar 0; showvar 0; setvar 1; showvar 1"},
        {"[~, y] = size(e);", 1, "getvar 3; size 1 2; pop; setvar 1"},
        {"x(2) = 5;", 1, "pushrealint 5; pushvarrefset 0; pushrealint 2; setvarindfromref 1 0"},
        {"s.f = 1;", 1, "push1; pushvarrefset 4; -extractfield f; setvarfromref"},
        {"global x y", 1, "global 0 0; global 1 0"},
        // s = [s, x] reads s by reference when x does not name it; other
        // shapes read it whole.
        {"s = [s, x];", 1, "pushvarrefget 4; getvar 0; horzcat 2; setvar 4"},
        {"s = [s x(2)];", 4,
         "pushvarrefget 4; pushvarrefget 0; pushrealint 2; getvarindfromref 1 0 1; horzcat 2; "
         "setvar 4"},
        {"s = [s, s];", 1, "getvar 4; getvar 4; horzcat 2; setvar 4"},
        {"s = [s, x + s];", 1, "getvar 4; getvar 0; getvar 4; plus; horzcat 2; setvar 4"},
        {"s = [x, s];", 1, "getvar 0; getvar 4; horzcat 2; setvar 4"},
        {"s = [s', x];", 1, "getvar 4; ctranspose; getvar 0; horzcat 2; setvar 4"},
        {"s = [s, x, y];", 1, "getvar 4; getvar 0; getvar 1; horzcat 3; setvar 4"},
        {"s = [s; x];", 1, "getvar 4; horzcat 1; getvar 0; horzcat 1; vertcat 2; setvar 4"},
        {"e = [s, x];", 1, "getvar 4; getvar 0; horzcat 2; setvar 3"},
        // Level 2 shortens jumps; level 3 also drops empty range loops.
        {"for k = 1:10\nend", 2,
         "push1; pushrealint 10; makevec 2; getcount 7; setvar 2; jump -9; pop"},
        {"for k = 1:10\nend", 3,
         "push1; pushrealint 10; makevec 2; discardcount; setvar 2; jump 5; nop; nop; nop; nop; "
         "nop"},
    };
    for (const Case& c : cases) {
        Options o = c.options;
        o.level = c.level;
        const Unit u = compile(c.source, o);
        ASSERT_EQ(u.status, 0) << c.source << ": " << u.message;
        std::string code = u.code;
        // Each stmtinfo entry is erased up to and including the '; ' after it; at is assigned in
        // the condition before any use.
        for (size_t at; (at = code.find("stmtinfo")) != std::string::npos;)
            code.erase(at, code.find("; ", at) + 2 - at);
        // Cutting from the last retexpr leaves a trailing '; '. For 1 + 2; at level 4 only retexpr
        // remains after the stmtinfo erase, and this makes the text empty, so the size check skips
        // the second erase.
        code.erase(code.rfind("retexpr"));
        if (code.size() >= 2) code.erase(code.size() - 2);
        EXPECT_EQ(code, c.code) << c.source << " at level " << c.level;
    }
}

// Jump offsets count from the word after the operand. In the while case stmtinfo takes three
// words, so jumpiffalse sits at words 5 and 6, and 7 + 14 = 21 reaches retexpr. The back jump ends
// at 21, and 21 - 21 returns to word 0.
TEST_F(Blocks, ControlStructureCode) {
    struct Case {
        const char* source;
        const char* code;
    } cases[] = {
        // The pending test of each branch lands after the jump that ends
        // the branch before; the exits land on the end.
        {"if x\n y = 1;\nelseif y\n y = 2;\nelse\n y = 3;\nend",
         "stmtinfo -1 1; getvar 0; jumpiffalse 8; stmtinfo -1 2; push1; setvar 1; jump 29; "
         "stmtinfo -1 3; getvar 1; jumpiffalse 12; stmtinfo -1 4; pushrealint 2; setvar 1; "
         "stmtinfo -1 5; jump 10; stmtinfo -1 6; pushrealint 3; setvar 1; stmtinfo -1 7; "
         "retexpr"},
        {"switch x\ncase 1\n y = 1;\notherwise\n y = 2;\nend",
         "stmtinfo -1 1; getvar 0; jump 2; jump 27; stmtinfo -1 2; push1; jumpifdiff 11; "
         "stmtinfo -1 3; push1; setvar 1; stmtinfo -1 4; jump 10; stmtinfo -1 5; "
         "pushrealint 2; setvar 1; stmtinfo -1 6; pop; retexpr"},
        {"while x\n  x = x - 1;\nend",
         "stmtinfo -1 1; getvar 0; jumpiffalse 14; stmtinfo -1 2; getvar 0; push1; minus; "
         "setvar 0; stmtinfo -1 3; jump -21; retexpr"},
        {"for k = 1:10\nend",
         "stmtinfo -1 1; push1; pushrealint 10; makevec 2; getcount 7; setvar 2; "
         "stmtinfo -1 2; jump -9; pop; retexpr"},
        {"for k = [1 2]\nend",
         "stmtinfo -1 1; push1; pushrealint 2; horzcat 2; getfor 7; setvar 2; "
         "stmtinfo -1 2; jump -9; pop; retexpr"},
        {"repeat\n x = 1;\nuntil x",
         "stmtinfo -1 2; push1; setvar 0; stmtinfo -1 3; getvar 0; jumpiffalse -13; retexpr"},
        // try and catch: the handler restores the enclosing one (none).
        {"try\n x = 1;\ncatch e\n y = 2;\nend",
         "stmtinfo -1 1; setcatch 14 0; stmtinfo -1 2; push1; setvar 0; stmtinfo -1 3; "
         "setcatch 0 0; jump 16; setcatch 0 0; catcherror; setvar 3; stmtinfo -1 4; "
         "pushrealint 2; setvar 1; stmtinfo -1 5; retexpr"},
        {"try\n x = 1;\nend",
         "stmtinfo -1 1; setcatch 9 0; stmtinfo -1 2; push1; setvar 0; stmtinfo -1 3; "
         "setcatch 0 0; retexpr"},
        // break in a switch in a for: the switch value goes, then the jump
        // to the loop's pop.
        {"for k = 1:3\n switch k\n case 1\n break\n end\nend",
         "stmtinfo -1 1; push1; pushrealint 3; makevec 2; getcount 32; setvar 2; "
         "stmtinfo -1 2; getvar 2; jump 2; jump 15; stmtinfo -1 3; push1; jumpifdiff 9; "
         "stmtinfo -1 4; pop; jump 9; stmtinfo -1 5; pop; stmtinfo -1 6; jump -34; pop; "
         "retexpr"},
        // break in a try in a while: no handler beyond the loop.
        {"while x\n try\n break\n end\nend",
         "stmtinfo -1 1; getvar 0; jumpiffalse 25; stmtinfo -1 2; setcatch 11 0; "
         "stmtinfo -1 3; setcatch 0 0; jump 11; stmtinfo -1 4; setcatch 0 0; stmtinfo -1 5; "
         "jump -32; retexpr"},
        // ... and the outer try's handler, with the for loop's value kept.
        {"for k = 1:2\n try\n  while x\n   try\n    break\n   end\n  end\n end\nend",
         "stmtinfo -1 1; push1; pushrealint 2; makevec 2; getcount 51; setvar 2; "
         "stmtinfo -1 2; setcatch 35 1; stmtinfo -1 3; getvar 0; jumpiffalse 25; "
         "stmtinfo -1 4; setcatch 11 1; stmtinfo -1 5; setcatch 16 1; jump 11; "
         "stmtinfo -1 6; setcatch 8 1; stmtinfo -1 7; jump -32; stmtinfo -1 8; setcatch 0 0; "
         "stmtinfo -1 9; jump -53; pop; retexpr"},
    };
    // In the for cases getcount or getfor sits at words 8 and 9, so 10 + 7 = 17 exits to the pop
    // that drops the loop value. The back jump ending at 17 returns by -9 to word 8.
    for (const Case& c : cases) {
        const Unit u = compile(c.source);
        ASSERT_EQ(u.status, 0) << c.source << ": " << u.message;
        EXPECT_EQ(u.code, c.code) << c.source;
    }
}

// Each bad structure must fail with its status and message, and its line, counted from 1, must
// appear both in ctx_->err_line and in the frame's current-line slot.
TEST_F(Blocks, StructureErrors) {
    struct Case {
        const char* source;
        int status;
        int32_t line;
        const char* message;
    } cases[] = {
        {"x = 1;\nwhile x\n y = 1;\n", ST_UNBOUNDED_CONSTRUCT, 2,
         "Unbounded language construct 'while'"},
        {"if x\n try\n", ST_UNBOUNDED_CONSTRUCT, 2, "Unbounded language construct 'try'"},
        {"x = 1;\nrepeat\n y = 1;", ST_UNBOUNDED_CONSTRUCT, 2, "Unbounded language construct "},
        {"if x\nelse\nelse\nend", ST_UNEXPECTED_ELSE, 3, "Unexpected \"else\""},
        {"elseif x", ST_UNEXPECTED_ELSE, 1, "Unexpected \"else\""},
        {"x\ncase 1", ST_UNEXPECTED_CASE, 2,
         "\"case\" or \"otherwise\" without matching \"switch\""},
        {"if x\notherwise\nend", ST_UNEXPECTED_CASE, 2,
         "\"case\" or \"otherwise\" without matching \"switch\""},
        {"x\n\nbreak", ST_UNEXPECTED_BREAK, 3, "\"break\" or \"continue\" not in a loop"},
        {"switch x\ncase 1\ncontinue\nend", ST_UNEXPECTED_BREAK, 3,
         "\"break\" or \"continue\" not in a loop"},
        {"parfor k = 1:3\n break\nend", ST_PARALLEL_BREAK, 2,
         "illegal \"break\" or \"continue\" in \"parfor\" or \"spmd\""},
        {"spmd\n continue\nend", ST_PARALLEL_BREAK, 2,
         "illegal \"break\" or \"continue\" in \"parfor\" or \"spmd\""},
        {"until x", ST_UNEXPECTED_UNTIL, 1, "\"until\" without matching \"repeat\""},
        {"x\nend", ST_UNEXPECTED_END, 2, "Unexpected \"end\""},
        {"repeat\nend", ST_UNEXPECTED_END, 2, "Unexpected \"end\""},
        {"catch", ST_UNEXPECTED_CATCH, 1, "\"catch\" without matching \"try\""},
        {"try\ncatch\ncatch\nend", ST_UNEXPECTED_CATCH, 3, "\"catch\" without matching \"try\""},
        {"for x(1) = 1:3\nend", ST_BAD_FOR_VARIABLE, 1, "Bad variable in a for loop"},
        {"try\ncatch e(1)\nend", ST_BAD_CATCH_VARIABLE, 2, "Bad variable in a catch statement"},
        {"a+b = 1", ST_BAD_ASSIGNMENT_TARGET, 1, "Bad variable in the left part of an assignment"},
        {"x = 1;\nif disp(1)\nend", ST_WRONG_NARGOUT, 2,
         "Wrong number of output arguments (1) for function 'disp'"},
        {"x = 1;\ny = 2 +;\n", ST_INCOMPLETE_EXPR, 2, "Incomplete expression"},
    };
    for (const Case& c : cases) {
        const Unit u = compile(c.source);
        EXPECT_EQ(u.status, c.status) << c.source;
        EXPECT_EQ(u.line, c.line) << c.source;
        EXPECT_EQ(u.message, c.message) << c.source;
        EXPECT_EQ(ctx_->desc_base[ctx_->frame + FRAME_CUR_LINE], c.line) << c.source;
    }
}

// values = 1 asks for one expression left for retexpr. Semicolon statements, assignments, two
// lines, control structures and empty source all give ST_UNEXPECTED_STATEMENT. values = 2 can be
// met by size but not by a plain variable.
TEST_F(Blocks, ExpressionUnits) {
    Options one;
    one.values = 1;
    Unit u = compile("x + 1", one);
    ASSERT_EQ(u.status, 0) << u.message;
    EXPECT_EQ(u.code, "stmtinfo -1 0; getvar 0; push1; plus; retexpr");

    Options two = one;
    two.values = 2;
    EXPECT_EQ(compile("size(e)", two).code, "stmtinfo -1 0; getvar 3; size 1 2; retexpr");
    EXPECT_EQ(compile("x", two).status, ST_TOO_FEW_ARGOUT);
    for (const char* source : {"x;", "x = 1", "1\n2", "if x\nend", ""})
        EXPECT_EQ(compile(source, one).status, ST_UNEXPECTED_STATEMENT) << source;

    Options list = one;
    list.list = true;
    // With list set, comma-separated expressions are counted into expressions, and an assignment
    // among them is refused.
    u = compile("1, x, 'a'", list);
    ASSERT_EQ(u.status, 0) << u.message;
    EXPECT_EQ(u.expressions, 3);
    EXPECT_EQ(u.code, "stmtinfo -1 0; push1; getvar 0; -pushstring 'a'; retexpr");
    EXPECT_EQ(compile("1, x = 2", list).status, ST_UNEXPECTED_STATEMENT);
    EXPECT_EQ(compile("1, size(e)", list).status, 0);

    // A body with a header made up for it: no locals.
    Options body;
    // The made-up header takes five words before the code. With no local names, assigning y fails
    // as ST_VAR_NOT_FOUND.
    body.mode = COMPILE_MADE_UP_HEADER;
    body.values = 1;
    u = compile("1 + pi", body);
    ASSERT_EQ(u.status, 0) << u.message;
    EXPECT_EQ((std::vector<CodeWord>(u.words.begin(), u.words.begin() + 5)),
              (std::vector<CodeWord>{FB_NO_NAMES, 0, 0, 1, 1}));
    EXPECT_EQ(code_text(ctx_, u.words.data() + 5, int64_t(u.words.size()) - 5),
              "stmtinfo -1 0; push1; pushpi; plus; retexpr");
    EXPECT_EQ(compile("y = 1", body).status, ST_VAR_NOT_FOUND);

    // A constant definition gives its one value.
    Options constant;
    // Mode 3 takes a constant definition: the header starts with FB_CONSTANT and the statement
    // information carries 3 where other units show -1.
    constant.mode = 3;
    u = compile("define c = 2 * 3;", constant);
    ASSERT_EQ(u.status, 0) << u.message;
    EXPECT_EQ((std::vector<CodeWord>(u.words.begin(), u.words.begin() + 5)),
              (std::vector<CodeWord>{FB_CONSTANT, 0, 0, 0, 1}));
    EXPECT_EQ(code_text(ctx_, u.words.data() + 5, int64_t(u.words.size()) - 5),
              "stmtinfo 3 0; pushrealint 2; pushrealint 3; mtimes; retexpr");
}

// The six-word header is followed by the output and input names in kName32-byte slots, y first.
// The code starts at word 38, so the two slots take 32 words.
TEST_F(Blocks, InlineFunctionText) {
    Options inline_text;
    inline_text.mode = COMPILE_INLINE;
    const Unit u = compile("function y = f(x)\n  y = x + 1;", inline_text);
    ASSERT_EQ(u.status, 0) << u.message;
    EXPECT_EQ((std::vector<CodeWord>(u.words.begin(), u.words.begin() + 6)),
              (std::vector<CodeWord>{0, 2, 1, 1, 1, 1}));
    const char* names = reinterpret_cast<const char*>(u.words.data() + 6);
    EXPECT_TRUE(name32_equal(names, "y"));
    EXPECT_TRUE(name32_equal(names + kName32, "x"));
    EXPECT_EQ(code_text(ctx_, u.words.data() + 38, int64_t(u.words.size()) - 38),
              "stmtinfo -2 2; getvar 1; push1; plus; setvar 0; ret");
}

TEST_F(Blocks, GlobalAndPersistentEntries) {
    const int32_t before = ctx_->fun_count;
    // global x y adds two entries, and naming x again adds none.
    ASSERT_EQ(compile("global x y\nglobal x").status, 0);
    ASSERT_EQ(ctx_->fun_count, before + 2);
    Options f;
    f.mode = 2;
    // In g, persistent x and global x add one entry between them.
    const Unit u = compile("function g\npersistent x\nglobal x", f);
    ASSERT_EQ(u.status, 0) << u.message;
    ASSERT_EQ(ctx_->fun_count, before + 3);
    const int32_t x = sym_find(ctx_, "x", 1);
    const UserFunctionEntry* e = funtab_entry(ctx_, before);
    EXPECT_EQ(e->name, FUN_ENTRY_GLOBAL);
    EXPECT_EQ(e->flags, x);
    EXPECT_EQ(e->code, -1);
    EXPECT_EQ(e->cls, -1);
    e = funtab_entry(ctx_, before + 2);
    EXPECT_EQ(e->flags, x);
    EXPECT_EQ(e->cls, 2); // owned by the function being compiled
    // A full table refuses a new variable.
    const int32_t max = ctx_->fun_max;
    // Setting fun_max to the current count fills the table; the old maximum is put back afterwards
    // for the shared context.
    ctx_->fun_max = ctx_->fun_count;
    EXPECT_EQ(compile("global z").status, ST_TOO_MANY_USER_FUNCTIONS);
    ctx_->fun_max = max;
}

TEST_F(Blocks, NestingIsBoundedByTheBlockStack) {
    std::string source;
    // Counting seven descriptor slots per open block, this is one more repeat than the free room
    // holds.
    const int depth = (ctx_->desc_cap - ctx_->desc_top) / 7 + 1;
    for (int i = 0; i < depth; ++i)
        source += "repeat\n";
    EXPECT_EQ(compile(source).status, ST_TOO_MANY_NESTED_BLOCKS);
}

// ---------------------------------------------------------------------------
// The jump optimiser on hand-made code.

std::vector<CodeWord> optimized(std::vector<CodeWord> code, bool strong = false) {
    // optimize_jumps rewrites the copy in place; strong also allows the empty-loop rewrite.
    optimize_jumps(code.data(), int64_t(code.size()), strong);
    return code;
}

// Jump 0 reaches the jump at word 2, which reaches the nop at 5. The walk then passes that nop,
// the donotjump, the statement information and jump 1 at 11, ending on push1 at 14. So the offsets
// become 2 + 12, 4 + 10 and 13 + 1.
TEST(OptimizeJumps, FollowsChainsToTheirEnd) {
    using W = std::vector<CodeWord>;
    // jump A; A: jump B; push0; B: nop; donotjump 0; stmtinfo 1 1; jump C; push0; C: push1; ret
    const W chain = {OP_JUMP,     0, OP_JUMP, 1,       OP_PUSH0, OP_NOP,   OP_DONOTJUMP, 0,
                     OP_STMTINFO, 1, 1,       OP_JUMP, 1,        OP_PUSH0, OP_PUSH1,     OP_RET};
    const W out = optimized(chain);
    EXPECT_EQ(out[1], 12); // the first jump lands on push1
    EXPECT_EQ(out[3], 10);
    EXPECT_EQ(out[12], 1);
    // Conditional jumps and loop heads follow the same rules.
    EXPECT_EQ(optimized({OP_JUMPIFFALSE, 0, OP_NOP, OP_PUSH1, OP_RET})[1], 1);
    EXPECT_EQ(optimized({OP_GETFOR, 0, OP_DONOTJUMP, 5, OP_POP, OP_RET})[1], 2);
}

TEST(OptimizeJumps, JumpsToRetReturnAndCyclesEnd) {
    using W = std::vector<CodeWord>;
    // An unconditional jump that reaches ret becomes ret, and its operand word becomes nop; a
    // conditional one keeps its opcode.
    EXPECT_EQ(optimized({OP_JUMP, 1, OP_PUSH1, OP_RET}), (W{OP_RET, OP_NOP, OP_PUSH1, OP_RET}));
    EXPECT_EQ(optimized({OP_JUMPIFFALSE, 1, OP_PUSH1, OP_RET})[0], OP_JUMPIFFALSE);
    // A jump to itself stays; a cycle of two ends with one jumping to itself.
    EXPECT_EQ(optimized({OP_JUMP, -2, OP_RET}), (W{OP_JUMP, -2, OP_RET}));
    // jump 0 reaches the jump at word 2, and jump -4 ending at 4 returns to 0.
    const W cycle = optimized({OP_JUMP, 0, OP_JUMP, -4, OP_RET});
    EXPECT_TRUE(cycle[1] == -2 || cycle[3] == -2);
    // Statement information before anything else is a place to land.
    EXPECT_EQ(optimized({OP_JUMP, 0, OP_STMTINFO, 1, 1, OP_PUSH1, OP_RET})[1], 0);
}

// Following the chain would need an offset of 20000 + 2 + 19000 = 39002 from word 2, more than
// 32767. So both jumps stay.
TEST(OptimizeJumps, OffsetsBeyondACodeWordAreLeft) {
    std::vector<CodeWord> code(40010, OP_NOP);
    code[0] = OP_JUMP;
    code[1] = 20000; // lands on the next jump
    code[20002] = OP_JUMP;
    code[20003] = 19000;
    code[39004] = OP_PUSH1;
    code[39005] = OP_RET;
    const std::vector<CodeWord> out = optimized(code);
    EXPECT_EQ(out[1], 20000);
    EXPECT_EQ(out[20003], 19000);
}

// getcount 7 exits to the pop at word 9, and jump -9 ending at 9 returns to 0, so the body holds
// only statement information. The strong pass gives discardcount and setvar 3, then jump 5 at word
// 3, which lands on push1 at 10. The freed words, the old pop among them, become nop.
TEST(OptimizeJumps, EmptyRangeLoopBecomesDiscardcount) {
    using W = std::vector<CodeWord>;
    // getcount L; setvar 3; stmtinfo 1 2; jump head; L: pop; push1; ret
    const W loop = {OP_GETCOUNT, 7,       OP_SETVAR, 3,      OP_STMTINFO, 1,
                    2,           OP_JUMP, -9,        OP_POP, OP_PUSH1,    OP_RET};
    EXPECT_EQ(optimized(loop, false), loop);
    EXPECT_EQ(optimized(loop, true), (W{OP_DISCARDCOUNT, OP_SETVAR, 3, OP_JUMP, 5, OP_NOP, OP_NOP,
                                        OP_NOP, OP_NOP, OP_NOP, OP_PUSH1, OP_RET}));
    // A body that does something, or a loop over values, stays.
    W body = loop;
    // push1; pop in place of the statement information gives the body an effect, so nothing
    // changes.
    body[4] = OP_PUSH1;
    body[5] = OP_POP;
    body[6] = OP_NOP;
    EXPECT_EQ(optimized(body, true), body);
    W values = loop;
    // A getfor head loops over values rather than a range and is kept.
    values[0] = OP_GETFOR;
    EXPECT_EQ(optimized(values, true), values);
}

} // namespace
