// Constant folding at optimisation level 4: the patterns and what they
// fold to, the unary pairs that fold only on literals, patterns that a jump
// lands inside, the re-alignment of double literals, and jumps that still
// land on the instruction they landed on before folding.
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/compiler/expr_fixture.h"

namespace {

std::string real(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "-pushreal %.17g", x);
    return buf;
}

class FoldTest : public ExprFixture {
protected:
    void SetUp() override {
        ExprFixture::SetUp();
        ctx_->optimization = 4;
    }
};

struct FoldCase {
    const char* source;
    std::string code;
};

TEST_F(FoldTest, PatternsFoldToTheLiteralTheyCompute) {
    const FoldCase cases[] = {
        {"-2", "pushrealint -2"},
        {"-(-2)", "pushrealint 2"},
        {"+2", "pushrealint 2"},
        {"-1", "pushrealint -1"},
        {"abs(-7)", "pushrealint 7"},
        {"sign(-7)", "pushrealint -1"},
        {"sign(0)", "push0; sign"}, // no pattern starts with push0 and sign
        {"double(5)", "pushrealint 5"},
        {"int8(-1)", "pushint8 -1"},
        {"uint8(-1)", "pushuint8 255"},
        {"int8(300)", "pushint8 44"},
        {"uint8(300)", "pushuint8 44"},
        {"int16(-300)", "pushint16 -300"},
        {"uint16(-1)", "pushuint16 -1"},
        {"uint32(7)", "pushuint32 7"},
        {"int64(-2)", "pushint64 -2"},
        {"uint64(1)", "pushuint64 1"},
        {"int32(0)", "pushint32 0"},
        {"sqrt(-1)", "pushj"},
        {"sqrt(-4)", "pushrealint -4; sqrt"},
        {"2*j", "pushintimag 2"},
        {"j*3", "pushintimag 3"},
        {"-3i", "pushintimag -3"},
        {"sin(0.5)", "nop; nop; nop; " + real(std::sin(0.5))},
        {"-2.5", "nop; nop; nop; " + real(-2.5)},
        {"exp(0.5)", "nop; nop; nop; " + real(std::exp(0.5))},
        {"cos(0.5) + tan(0.5) + atan(0.5)",
         "nop; nop; nop; " + real(std::cos(0.5)) + "; nop; nop; nop; " + real(std::tan(0.5)) +
             "; plus; nop; nop; " + real(std::atan(0.5)) + "; plus"},
        {"abs(-2.5)", "nop; nop; nop; " + real(2.5)},
        {"real(2.5) + conj(2.5)",
         "nop; nop; nop; " + real(2.5) + "; nop; nop; nop; " + real(2.5) + "; plus"},
        {"imag(2.5)", "push0"},
        {"sign(-2.5)", "pushrealint -1"},
        {"sign(2.5)", "push1"},
        {"-2.5i", "nop; nop; nop; -pushimag -2.5"},
        {"log(2.5)", "nop; nop; nop; " + real(2.5) + "; log"},
        {"2 + 3", "pushrealint 2; pushrealint 3; plus"},
        // Shrinking before a double: the double moves and is aligned again.
        {"int8(2) + 2.5", "pushint8 2; nop; " + real(2.5) + "; plus"},
        {"-(-(-2)) + 2.5", "pushrealint -2; nop; " + real(2.5) + "; plus"},
    };
    for (const FoldCase& c : cases) {
        const ExprResult r = compile(c.source);
        EXPECT_EQ(r.status, 0) << c.source;
        EXPECT_EQ(r.code, c.code) << c.source;
    }
}

// On anything but a literal, the two calls stay: on an object each operator
// is a method call.
TEST_F(FoldTest, UnaryPairsFoldOnlyOnLiterals) {
    const FoldCase cases[] = {
        {"- -x", "getvar 4; uminus; uminus"},
        {"-(+x)", "getvar 4; uplus; uminus"},
        {"- -f(1)", "push1; -call f 1 1; uminus; uminus"},
        {"- -'a'", "-pushstring 'a'; uplus"},
        {"-(+'a')", "-pushstring 'a'; uminus"},
        {"+(+true)", "pushtrue 0; uplus"},
        {"- -(a > b)", "getvar 0; getvar 1; gt; uminus; uminus"},
    };
    declare_user_function("f");
    for (const FoldCase& c : cases)
        EXPECT_EQ(compile(c.source).code, c.code) << c.source;
}

TEST_F(FoldTest, AfterAJumpPatternsArePaddedAndJumpsStillLand) {
    const FoldCase cases[] = {
        {"a && -2", "getvar 0; jumpand 3; pushrealint -2; nop"},
        {"a || int8(5)", "getvar 0; jumpor 3; pushint8 5; nop"},
        {"c ? -1 : sqrt(-1)", "getvar 2; jumpiffalse 4; pushrealint -1; jump 3; pushj; nop; nop"},
        // The value that reaches the uminus comes from either branch: nothing
        // spanning the place where the jumps land is folded.
        {"-(c ? 2 : 3)", "getvar 2; jumpiffalse 4; pushrealint 2; jump 2; pushrealint 3; uminus"},
        {"-(a && 1)", "getvar 0; jumpand 1; push1; uminus"},
        {"- -(c ? 2 : 3)",
         "getvar 2; jumpiffalse 4; pushrealint 2; jump 2; pushrealint 3; uminus; uminus"},
        // Compacted up to the first jump, which is then aligned modulo 4.
        {"int8(300) + (a && 2.5)",
         "pushint8 44; getvar 0; nop; jumpand 5; " + real(2.5) + "; plus"},
    };
    for (const FoldCase& c : cases) {
        const ExprResult r = compile(c.source);
        EXPECT_EQ(r.status, 0) << c.source;
        EXPECT_EQ(r.code, c.code) << c.source;
    }
}

// Walks code the way the interpreter does: every jump lands on an
// instruction boundary, every double operand is 8-byte aligned from the
// unit's start. Returns the instruction index each jump lands on.
std::vector<int> check_code(const std::vector<CodeWord>& w, int64_t origin) {
    std::vector<int64_t> starts;
    std::vector<int> landings;
    for (int64_t i = 0; i < int64_t(w.size()); i += instruction_length(w.data() + i)) {
        starts.push_back(i);
        const CodeWord op = w[size_t(i)];
        if (op >= OP_PUSHREAL && op <= OP_PUSHSINGLEIMAG) {
            EXPECT_EQ((origin + i + 1) % 4, 0) << "double operand at word " << i;
        }
    }
    for (size_t k = 0; k < starts.size(); ++k) {
        const int64_t i = starts[k];
        const CodeWord op = w[size_t(i)];
        if (op != OP_JUMP && op != OP_JUMPIFFALSE && op != OP_JUMPAND && op != OP_JUMPOR) continue;
        const int64_t target = i + 2 + w[size_t(i) + 1];
        int landed = -1;
        for (size_t m = 0; m < starts.size(); ++m)
            if (starts[m] == target) landed = int(m);
        if (target == int64_t(w.size())) landed = int(starts.size());
        EXPECT_GE(landed, 0) << "jump at word " << i << " lands inside an instruction";
        landings.push_back(landed);
    }
    return landings;
}

// Folded code keeps its jumps on instruction boundaries and its doubles
// aligned, wherever in the unit the expression starts.
TEST_F(FoldTest, FoldedCodeKeepsAlignmentAndJumpTargets) {
    const char* sources[] = {
        "a && -2.5 || c ? sin(0.5) : int8(-1)",
        "[2.5, -1.5; c ? 2*j : 1.25] + (a || -(-3.5))",
        "c ? (a ? -0.5 : 0.25) : (b && uint16(-1) || 3.75)",
        "-(c ? -2.5 : 3.5) * 2.5",
    };
    for (const char* source : sources) {
        for (int64_t at = 0; at < 4; ++at) {
            ExprOptions o;
            o.at = at;
            const ExprResult r = compile(source, o);
            ASSERT_EQ(r.status, 0) << source;
            check_code(r.words, at);
        }
    }
}

// The same source gives the same words in a unit in the code area and in
// one on the data stack, folded or not: alignment counts from the unit.
TEST_F(FoldTest, SameWordsInTheCodeAreaAndOnTheDataStack) {
    const std::string text = "x+2.5*(a&&-1.5)";
    std::vector<char> names(names_);
    auto compile_into = [&](CodeWord* unit, int64_t cap) {
        ExprJob job;
        job.ctx = ctx_;
        job.text = text.data();
        job.end = int(text.size());
        job.code = unit;
        job.code_cap = cap;
        std::vector<int32_t> entries(210);
        job.entries = entries.data();
        job.entry_cap = int32_t(entries.size());
        job.names = names.data();
        job.name_count = int32_t(names.size() / kName32);
        EXPECT_EQ(compile_expression(&job), 0);
        return std::vector<CodeWord>(unit, unit + job.code_pos);
    };
    for (int level : {1, 4}) {
        ctx_->optimization = level;
        // An odd unit start in the code area: the address is not 8-aligned.
        CodeWord* in_code = code_origin(ctx_) + (ctx_->code_used - ctx_->fun_max * 8) + 1;
        const auto a = compile_into(in_code, 200);
        void* free_start = nullptr;
        int64_t free_bytes = 0;
        ASSERT_EQ(data_free_space(ctx_, &free_bytes, &free_start), 0);
        const auto b = compile_into(static_cast<CodeWord*>(free_start), 200);
        EXPECT_EQ(a, b) << "level " << level;
        check_code(a, 0);
    }
}

// Folding never changes what a jump lands on: the same instruction index as
// before, counted after removing the instructions a pattern replaced.
TEST_F(FoldTest, JumpsLandWhereTheyLandedBeforeFolding) {
    ctx_->optimization = 1;
    const ExprResult plain = compile("c ? a && b : x || y");
    ctx_->optimization = 4;
    const ExprResult folded = compile("c ? a && b : x || y");
    EXPECT_EQ(plain.words, folded.words); // nothing to fold: unchanged
    EXPECT_EQ(check_code(plain.words, 0), check_code(folded.words, 0));
}

TEST_F(FoldTest, FoldingNeverNeedsMoreRoomThanCompiling) {
    ExprOptions exact;
    ctx_->optimization = 1;
    const ExprResult plain = compile("-2 + sin(0.5) + (a && -2.5)");
    ASSERT_EQ(plain.status, 0);
    ctx_->optimization = 4;
    exact.room = int64_t(plain.words.size());
    const ExprResult folded = compile("-2 + sin(0.5) + (a && -2.5)", exact);
    EXPECT_EQ(folded.status, 0);
    EXPECT_LE(folded.words.size(), plain.words.size());
}

} // namespace
