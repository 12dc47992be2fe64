// Method dispatch at calls by name, from source: the class of the object
// arguments decides, precedence entries between classes reorder it, a method
// missing from a class is looked for in its parent objects' classes, and
// function signatures of user functions, builtins and core functions.
#include "engine/compiler/compile_unit.h"
#include "engine/core/calls.h"
#include "tests/engine/compiler/source_runner.h"

namespace {

// A precedence entry written by hand: cls ranks above (superior) or below
// the listed classes.
void add_precedence(EngineContext* ctx, const std::string& cls,
                    const std::vector<std::string>& others, bool superior) {
    // Each name is interned with sym_intern, which must return 0, and the id it writes is
    // returned; the id stays 0 if the call left it unset.
    auto sym = [ctx](const std::string& s) {
        int32_t id = 0;
        EXPECT_EQ(sym_intern(ctx, s.data(), int(s.size()), 32, &id), 0);
        return id;
    };
    const int32_t cls_sym = sym(cls);
    // The stored list is a count word followed by one symbol word per other class, so {"C", "B"}
    // gives three words: 2, then the symbol of C, then the symbol of B.
    std::vector<CodeWord> list = {CodeWord(others.size())};
    for (const std::string& o : others)
        list.push_back(CodeWord(sym(o)));
    // The list goes into the first unused words of the code area; the memcpy size takes two bytes
    // per code word.
    CodeWord* at = ctx->code_base + ctx->code_used;
    std::memcpy(at, list.data(), list.size() * 2);
    // position is the count word's offset from code_origin; the entry records position + 1, the
    // word just after the count.
    const int32_t position = int32_t(at - code_origin(ctx));
    // Advancing code_used keeps later code from being written over the list.
    ctx->code_used += int32_t(list.size());
    // The function table needs a free slot, and a failed ASSERT returns from this helper before
    // anything is added. The new entry holds FUN_ENTRY_PRECEDENCE, the class symbol, the list
    // position and 1 for superior or 0 for inferior.
    ASSERT_LT(ctx->fun_count, ctx->fun_max);
    *funtab_entry(ctx, ctx->fun_count++) =
        UserFunctionEntry{FUN_ENTRY_PRECEDENCE, cls_sym, position + 1, superior ? 1 : 0};
}

// Looks up the id of a name by its text; the tests use it for class names that objects() has
// already used.
int32_t symbol(EngineContext* ctx, const char* s) {
    return sym_find(ctx, s, -1);
}

// objects() builds a of class A and b of class B, plus c of class C with b as its parent object;
// callers take only as many outputs as they need.
const char kObjects[] = "function [a, b, c] = objects()\n"
                        "  a = class(struct('v', 1), 'A');\n"
                        "  b = class(struct('v', 2), 'B');\n"
                        "  c = class(struct('v', 3), 'C', b);\n";

// The parameter is the optimisation level handed to SourceRunner, and the suite runs at levels 1
// and 4.
class Dispatch : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        r_ = std::make_unique<SourceRunner>(GetParam());
        // A and B each get who(x, y), which returns its own class name, and a one-argument method
        // named only plus the class name (onlyA, onlyB). C is given no methods.
        for (const char* cls : {"A", "B"}) {
            const std::string c = cls;
            ASSERT_EQ(r_->define_method(c, "function n = who(x, y)\n  n = '" + c + "';\n"), 0);
            ASSERT_EQ(r_->define_method(c, "function n = only" + c + "(x)\n  n = 0;\n"), 0);
        }
        ASSERT_EQ(r_->define(kObjects), 0);
    }

    // Runs main(a, b, c) on the objects and gives its result as text.
    std::string run(const std::string& main) {
        // A failure comes back as "compile N" or "status N", so a mismatch shows the status in the
        // string comparison. main is called with no inputs and one output, and out[0] holds its
        // text.
        if (int st = r_->define(main)) return "compile " + std::to_string(st);
        std::vector<std::string> out;
        const int st = r_->call("main", {}, 1, &out);
        if (st) return "status " + std::to_string(st);
        return out[0];
    }

    std::unique_ptr<SourceRunner> r_;
};

// who(a, b) gives A and who(b, a) gives B, so the first object decides. In who(3, b) the number is
// passed over and b decides, which makes the joined result 'ABB'.
TEST_P(Dispatch, TheFirstObjectDecidesWithoutPrecedence) {
    EXPECT_EQ(run("function r = main()\n"
                  "  [a, b] = objects();\n"
                  "  r = [who(a, b), who(b, a), who(3, b)];\n"),
              "'ABB'");
}

TEST_P(Dispatch, ASuperiorClassWinsWhereverItsObjectIs) {
    // With B ranked above A, b decides both who(a, b) and who(b, a). who(a, a) has no B object, so
    // it stays with A.
    add_precedence(r_->ctx(), "B", {"A"}, true);
    EXPECT_EQ(run("function r = main()\n"
                  "  [a, b] = objects();\n"
                  "  r = [who(a, b), who(b, a), who(a, a)];\n"),
              "'BBA'");
    // The entry answers one way only: B over A is true, and A over B is false.
    EXPECT_TRUE(class_precedence(r_->ctx(), symbol(r_->ctx(), "B"), symbol(r_->ctx(), "A")));
    EXPECT_FALSE(class_precedence(r_->ctx(), symbol(r_->ctx(), "A"), symbol(r_->ctx(), "B")));
}

TEST_P(Dispatch, AnInferiorEntryReadsTheOtherWay) {
    // Listing A as inferior to C and B ranks B above A, just as a superior entry for B would. It
    // does not rank A above C.
    add_precedence(r_->ctx(), "A", {"C", "B"}, false);
    EXPECT_EQ(run("function r = main()\n"
                  "  [a, b] = objects();\n"
                  "  r = [who(a, b), who(b, a)];\n"),
              "'BB'");
    EXPECT_TRUE(class_precedence(r_->ctx(), symbol(r_->ctx(), "B"), symbol(r_->ctx(), "A")));
    EXPECT_FALSE(class_precedence(r_->ctx(), symbol(r_->ctx(), "A"), symbol(r_->ctx(), "C")));
}

// In who(c, a), class C comes first and no precedence applies. Its parent b supplies the method,
// so the result is B and not A.
TEST_P(Dispatch, AMethodMissingFromAClassIsFoundInItsParents) {
    // C has no methods; its parent B has.
    EXPECT_EQ(run("function r = main()\n"
                  "  [a, b, c] = objects();\n"
                  "  r = [who(c), who(c, a)];\n"),
              "'BB'");
}

// Only class A has onlyA. Called on b, the call fails with ST_UNDEFINED_NAME and does not fall
// back to A's method.
TEST_P(Dispatch, AMethodOfNoArgumentsClassIsUndefined) {
    EXPECT_EQ(run("function r = main()\n"
                  "  [a, b] = objects();\n"
                  "  r = onlyA(b);\n"),
              "status " + std::to_string(ST_UNDEFINED_NAME));
}

INSTANTIATE_TEST_SUITE_P(Levels, Dispatch, ::testing::Values(1, 4));

// f takes x, y and varargin, which makes 3 inputs, and gives a and varargout, which makes 2
// outputs. g takes x and namedargin, so it has 2 inputs and no outputs. horzcat and struct report
// 32767 inputs together with varargin.
TEST(Signatures, UserFunctionsBuiltinsAndCoreFunctions) {
    SourceRunner r;
    ASSERT_EQ(r.define("function [a, varargout] = f(x, y, varargin)\n  a = 1;\n"), 0);
    ASSERT_EQ(r.define("function g(x, namedargin)\n  x;\n"), 0);
    struct Case {
        const char* name;
        int inputs, outputs;
        bool varargin, namedargin, varargout;
    };
    const Case cases[] = {
        {"f", 3, 2, true, false, true},
        {"g", 2, 0, false, true, false},
        {"horzcat", 32767, 1, true, false, false},
        {"size", 2, 16, false, false, false},
        {"struct", 32767, 1, true, true, false},
        {"split", 2, 1, false, false, false},
        {"apply", 4, 1, false, false, false},
    };
    for (const Case& c : cases) {
        // The outputs start at -1 and false, so a call that leaves any of them unset fails the
        // comparisons.
        int in = -1, out = -1;
        bool vin = false, named = false, vout = false;
        ASSERT_EQ(get_function_signature(r.ctx(), c.name, nullptr, 0, true, &in, &out, &vin, &named,
                                         &vout),
                  0)
            << c.name;
        EXPECT_EQ(in, c.inputs) << c.name;
        EXPECT_EQ(out, c.outputs) << c.name;
        EXPECT_EQ(vin, c.varargin) << c.name;
        EXPECT_EQ(named, c.namedargin) << c.name;
        EXPECT_EQ(vout, c.varargout) << c.name;
    }
    int in, out;
    bool vin, named, vout;
    // An unknown name gives ST_UNDEFINED_NAME, and its error text quotes the name.
    EXPECT_EQ(get_function_signature(r.ctx(), "nosuchname", nullptr, 0, true, &in, &out, &vin,
                                     &named, &vout),
              ST_UNDEFINED_NAME);
    EXPECT_EQ(r.error_text(ST_UNDEFINED_NAME), "Undefined function or variable 'nosuchname'");
}

} // namespace
