// Names that resolve to builtin records and generic-function hooks: calls
// with their count limits, named arguments, the fallback to a user function,
// method records, list calls by a builtin's name; also the messages that
// compile errors raise, index counts, and symbols interned while compiling
// into the code area.
#include <string>

#include "engine/core/builtins.h"
#include "engine/core/errors.h"
#include "engine/core/hooks.h"
#include "tests/engine/compiler/expr_fixture.h"

namespace {

struct GoldenCase {
    const char* source;
    const char* code;
};

int b_nothing(EngineContext*, int, int, uintptr_t) {
    return 0;
}

// Claims every name that starts with "gen".
int h_generic(EngineContext*, const char* name, int len, int, int, int, int, uintptr_t) {
    return len >= 3 && std::memcmp(name, "gen", 3) == 0 ? 0 : 1;
}

const void* const kFn = handler_address(&b_nothing);

// Records: builtin numbers 0.. in this order (one library).
const BuiltinRecord kTable[] = {
    {kFn, 0, 0, "bone", 1, 2, 0, 1},    // 0: one or two inputs, at most one output
    {kFn, 0, 0, "bany", 0, 64, 1, 64},  // 1: any inputs, at least one output
    {kFn, 0, 0, "bnamed", 0, 65, 1, 1}, // 2: named arguments accepted
    {kFn, 0, 0, "bzero", 0, 0, 0, 0},   // 3: no inputs, no outputs
    {kFn, 0, 2, "bmeth", 1, 1, 1, 1},   // 4: a method only
    {kFn, 0, 0, "sin", 1, 1, 1, 1},     // 5: hides the core function
    {kFn, 0, 0, "bfall", 1, 1, 1, 1},   // 6: a user function takes other counts
    {handler_address(&h_generic), 0, 0, "+genericFun", 0, 64, 0, 64}, // 7
    {kFn, 0, 0, "?\0!", 1, 1, 0, 0}, // 8: a verbatim call after the marker "!"
    {kFn, 0, 0, "", 0, 0, 0, 0},
};

class ExprBuiltins : public ExprFixture {
protected:
    void SetUp() override {
        ExprFixture::SetUp();
        ASSERT_EQ(register_builtin_table(ctx_, kTable), 0);
        declare_user_function("f");
    }
};

TEST_F(ExprBuiltins, BuiltinCallsWithTheirLimits) {
    const GoldenCase cases[] = {
        {"bone(1)", "push1; builtin:bone 1 1"},
        {"bone(1, 2)", "push1; pushrealint 2; builtin:bone 2 1"},
        {"bany", "builtin:bany 0 1"},
        {"bany(1, 2, 3, 4)",
         "push1; pushrealint 2; pushrealint 3; pushrealint 4; builtin:bany 4 1"},
        {"bnamed(n=2)", "pushkey n; pushrealint 2; builtin:bnamed 2 1"},
        {"bmeth(x)", "getvar 4; builtin:bmeth 1 1"},
        {"sin(x)", "getvar 4; builtin:sin 1 1"},
        {"bone(c{:})", "pushvarrefget 2; extractlistel 1 1; getvarfromref; -pushstring 'bone'; "
                       "fevalfreelistargs 2 1"},
        {"1 + bone(x)", "push1; getvar 4; builtin:bone 1 1; plus"},
        // Generic names: the hook claims the name, which becomes the first argument.
        {"gen1(2)", "-pushstring 'gen1'; pushrealint 2; builtin:+genericFun 2 1"},
        {"gen2", "-pushstring 'gen2'; builtin:+genericFun 1 1"},
        {"gen3()", "-pushstring 'gen3'; builtin:+genericFun 1 1"},
    };
    for (const auto& c : cases) {
        const ExprResult r = compile(c.source);
        EXPECT_EQ(r.status, 0) << c.source;
        EXPECT_EQ(r.code, c.code) << c.source;
    }
}

TEST_F(ExprBuiltins, StatementsAskBuiltinsForTheirOwnOutputs) {
    ExprOptions statement;
    statement.requested = 0;
    statement.flags = EXPR_STATEMENT;
    EXPECT_EQ(compile("bone(1)", statement).code, "push1; builtin:bone 1 -1");
    EXPECT_EQ(compile("bzero", statement).code, "builtin:bzero 0 0");
    EXPECT_EQ(compile("bzero", statement).produced, 0);
    EXPECT_EQ(compile("bany", statement).code, "builtin:bany 0 1");
}

struct CountError {
    const char* source;
    int status;
    int number;
    const char* name;
};

TEST_F(ExprBuiltins, CountsOutsideTheLimitsNameTheBuiltin) {
    const CountError cases[] = {
        {"bone(1, 2, 3)", ST_WRONG_NARGIN, 3, "bone"},
        {"bone", ST_WRONG_NARGIN, 0, "bone"},
        {"bzero", ST_WRONG_NARGOUT, 1, "bzero"},
        {"bzero()", ST_WRONG_NARGOUT, 1, "bzero"},
        {"sin(n=1)", ST_NAMED_ARG_NOT_ACCEPTED, -1, "sin"},
    };
    for (const CountError& c : cases) {
        const ExprResult r = compile(c.source);
        EXPECT_EQ(r.status, c.status) << c.source;
        EXPECT_EQ(r.error.number, c.number) << c.source;
        EXPECT_STREQ(r.error.name, c.name) << c.source;
    }
    ExprOptions two;
    two.requested = 2;
    const ExprResult r = compile("bone(1)", two);
    EXPECT_EQ(r.status, ST_WRONG_NARGOUT);
    EXPECT_EQ(r.error.number, 2);
}

// A builtin called with counts it does not take falls back to a user
// function of the same name, or to one found by name when the call runs
// with forward references; that call declares no entry, which would hide
// the builtin from every later call that it takes.
TEST_F(ExprBuiltins, OtherCountsFallBackToAUserFunction) {
    EXPECT_EQ(compile("bfall(1, 2)").status, ST_WRONG_NARGIN);
    ExprOptions forward;
    forward.flags = EXPR_FORWARD_REFS;
    EXPECT_EQ(compile("bfall(1, 2)", forward).code, "push1; pushrealint 2; -call bfall 2 1");
    EXPECT_LT(find_function(nullptr, "bfall", 5, ctx_, -1, 0, false, nullptr), 0);
    EXPECT_EQ(compile("bfall(1)", forward).code, "push1; builtin:bfall 1 1");
}

TEST_F(ExprBuiltins, UserFunctionsHideBuiltins) {
    EXPECT_EQ(compile("bone(1)").code, "push1; builtin:bone 1 1");
    declare_user_function("bone");
    EXPECT_EQ(compile("bone(1)").code, "push1; -call bone 1 1");
    declare_user_function("gen9");
    EXPECT_EQ(compile("gen9").code, "-pushstring 'gen9'; builtin:+genericFun 1 1");
}

TEST_F(ExprBuiltins, AnonymousBodiesPassOnABuiltinsOutputs) {
    EXPECT_EQ(compile("@() bzero").code, "-pushstring 'bzero'; pushtrue 0; inline 2");
    EXPECT_EQ(compile("@(x) bone(x)").code,
              "-pushstring 'bone(x)'; -pushstring 'x'; pushtrue 0; inline 3");
}

// Verbatim text shown at once, then a "?" record's marker: the rest of the
// expression is the argument of a call of that record.
TEST_F(ExprBuiltins, VerbatimTextAndVerbatimCalls) {
    std::memcpy(ctx_->verbatim_open, "{{", 3);
    std::memcpy(ctx_->verbatim_close, "}}", 3);
    ExprOptions raw;
    raw.gather = false;
    EXPECT_EQ(compile("{{a b}}", raw).code, "-pushstring 'a b'");
    ctx_->verbatim_flag = 1;
    EXPECT_EQ(compile("{{a b}}", raw).code, "-dispstring 'a b'");
    raw.requested = 0; // the call gives no value
    const ExprResult r = compile("{{a b}}!x+1", raw);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.code, "-dispstring 'a b'; getvar 4; push1; plus; builtin:? 1 0");
    EXPECT_EQ(r.produced, 0);
    EXPECT_EQ(compile("{{a b}}!(x,1)", raw).status, ST_UNEXPECTED_COMMA);
    EXPECT_EQ(compile("{{a b}}!", raw).status, ST_INCOMPLETE_EXPR);
}

// ---------------------------------------------------------------------------

TEST_F(ExprFixture, ErrorsRaiseTheirDetailedMessages) {
    struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"zz", "Unknown variable or function 'zz'"},
        {"sin(1,2)", "Wrong number of input arguments (2) for function 'sin'"},
        {"a$b", "Unrecognized token '$'"},
        {"@1", "Bad function reference '1'"},
        {"c?a", "Wrong number of input arguments (2) for function "}, // "?" is no name
        {"abcdefghijabcdefghijabcdefghijabcdefgh",
         "Name too long 'abcdefghijabcdefghijabcdefghijabc'"},
        {"a+", "Incomplete expression"},
    };
    for (const auto& c : cases) {
        const ExprResult r = compile(c.source, ExprOptions{.gather = false});
        ASSERT_NE(r.status, 0) << c.source;
        EXPECT_EQ(expr_raise(ctx_, r.status, r.error), r.status);
        EXPECT_STREQ(error_record_text(ctx_, ctx_->current_error, nullptr), c.message) << c.source;
    }
}

TEST(ExprCountIndices, TopLevelCommasOutsideStrings) {
    struct {
        const char* text; // after the opening bracket
        int count;
    } cases[] = {
        {"1)", 1},       {"1,2)", 2},        {"a(1,2),b{3,4},[5,6])", 3},
        {"',,,',x)", 2}, {"'it''s,',x)", 2}, {"'a\\',b',c)", 2},
        {"x',y)", 2}, // a transpose, not a string
        {"1,2", 1},   // no closing bracket
        {"}", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expr_count_indices(c.text, int(std::strlen(c.text))), c.count) << c.text;
}

TEST(ExprFindVariable, NamesOfUpTo32Characters) {
    char names[3 * 32] = {};
    name32_store(names, "x", -1);
    name32_store(names + 32, "abcdefghijabcdefghijabcdefghijab", -1); // 32, no terminator
    name32_store(names + 64, "xy", -1);
    int len = 0;
    EXPECT_EQ(expr_find_variable(names, 3, "x+1", 3, &len), 0);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(expr_find_variable(names, 3, "xy", 2, &len), 2);
    EXPECT_EQ(expr_find_variable(names, 3, "xyz", 3, &len), -1);
    EXPECT_EQ(expr_find_variable(names, 3, "abcdefghijabcdefghijabcdefghijab)", 33, &len), 1);
    EXPECT_EQ(len, 32);
    EXPECT_EQ(expr_find_variable(names, 2, "xy", 2, &len), -1); // beyond the count
}

// A symbol interned while the code goes to the code area must not land on
// the code written so far: the unit is full (6) instead.
TEST_F(ExprFixture, SymbolsNeverOverwriteCodeInTheCodeArea) {
    const char* field_text = "s.newfield";
    const int len = int(std::strlen(field_text));
    int64_t free_words = int64_t(ctx_->code_units) + ctx_->sym_bytes / 2 - ctx_->code_used - 1;
    // A unit at the very top of the free room, whose code would reach the
    // place of the new symbol.
    CodeWord* unit = ctx_->code_base + ctx_->code_used + (free_words - 4);
    ExprJob job;
    job.ctx = ctx_;
    job.text = field_text;
    job.end = len;
    job.code = unit;
    job.code_cap = 8;
    std::vector<int32_t> entries(70);
    job.entries = entries.data();
    job.entry_cap = 70;
    job.names = names_.data();
    job.name_count = int32_t(names_.size() / kName32);
    const int32_t sym_bytes = ctx_->sym_bytes;
    EXPECT_EQ(compile_expression(&job), ST_CODE_OVERFLOW);
    EXPECT_EQ(ctx_->sym_bytes, sym_bytes);
    // With the unit lower down there is room for both.
    job.code = ctx_->code_base + ctx_->code_used;
    job.pos = 0;
    job.code_pos = 0;
    EXPECT_EQ(compile_expression(&job), 0);
    EXPECT_LT(ctx_->sym_bytes, sym_bytes);
}

} // namespace
