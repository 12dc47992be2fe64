// The string functions called from the language: expressions compiled from
// UTF-8 source (non-ASCII literals decoded to one unit per character) and
// run inside "function [r, q] = t()" at optimisation levels 1 and 4,
// which must agree.
#include <string>
#include <vector>

#include "engine/core/interp.h"
#include "engine/core/utf8.h"
#include "tests/engine/compiler/expr_fixture.h"
#include "tests/engine/core/code_asm.h"
#include "tests/engine/value_text.h"

namespace {

struct StrCase {
    const char* source;
    int st;
    std::string want; // results, deepest first, as value_text writes them
    int outputs = 1;
};

class StrfunsExpr : public ExprFixture {
protected:
    void SetUp() override {
        ExprFixture::SetUp();
        ctx_->charset_decode_fn = utf8_decode_chars; // as the shell installs it
        names_.clear();
        for (const char* n : {"r", "q", "a", "b"})
            add_local(n);
    }

    // Compiles the source for `outputs` values, stores them in r (the top)
    // and q, runs it and gives its status; the results stay on the stack.
    int run(const StrCase& c, int level) {
        static int serial = 0;
        ctx_->optimization = level;
        ExprOptions o;
        o.requested = c.outputs;
        const ExprResult r = compile(c.source, o);
        if (r.status) return r.status;
        std::vector<CodeWord> code = r.words;
        for (int k = 0; k < c.outputs; ++k) {
            code.push_back(OP_SETVAR);
            code.push_back(CodeWord(k));
        }
        code.push_back(OP_RET);
        const std::string name = "t" + std::to_string(serial++);
        install_function(ctx_, {name, 0, {"r", "q", "a", "b"}, {}, int16_t(c.outputs), code});
        return run_by_name(ctx_, name.c_str(), 0, 0, c.outputs, false);
    }

    void check(const StrCase& c) {
        for (int level : {1, 4}) {
            SCOPED_TRACE(std::string(c.source) + " at level " + std::to_string(level));
            engine_reset(ctx_);
            const int32_t base = ctx_->desc_top;
            const int st = run(c, level);
            EXPECT_EQ(st, c.st);
            if (st != 0 || c.st != 0) continue;
            ASSERT_EQ(ctx_->desc_top, base + 3 * c.outputs);
            EXPECT_EQ(stack_text(ctx_, c.outputs), c.want);
        }
    }
};

TEST_F(StrfunsExpr, StringFunctionsRunAlikeAtLevels1And4) {
    const StrCase cases[] = {
        {"strcmp('abc', 'abc')", 0, "true"},
        {"strcmp('abc', 'ab')", 0, "false"},
        {"strcmp('abcd', 'abcx', 3)", 0, "true"},
        {"strcmp('ab', 'abc', 3)", 0, "false"},
        {"strcmpi('ABC', 'abc')", 0, "true"},
        {"strcmpi('ä', 'Ä')", 0, "false"},
        {"strcmp('abc', ['a'; 'b'; 'c'])", 0, "true"},
        {"strfind('aaa', 'aa')", 0, "[1 2]"},
        {"strfind('äbä', 'ä')", 0, "[1 3]"},
        {"strfind('', 'a')", 0, "[]"},
        {"strrep('aaa', 'aa', 'b')", 0, "'ba'"},
        {"strrep('häh', 'ä', 'ae')", 0, "'haeh'"},
        {"strrep('abc', '', 'x')", 0, "'abc'"},
        {"length(strrep('aäa', 'a', 'ää'))", 0, "5"},
        {"strmatch('ab', {'xab', 'abc', 'ab'})", 0, "2"},
        {"strmatch('ab', {'xab', 'abc', 'ab'}, 'exact')", 0, "3"},
        {"strmatch('ab', ['abc'; 'abd'])", 0, "1"},
        {"strtok('  hello world')", 0, "'hello'"},
        {"strtok('a,b', ',')", 0, "'a'"},
        {"strtok('  hello world')", 0, "' world' | 'hello'", 2},
        {"strtok('äxäy', 'ä')", 0, "'\xe4y' | 'x'", 2},
        {"deblank(' a  ')", 0, "' a'"},
        {"strtrim(' a  ')", 0, "'a'"},
        {"strtrim(['a '; 'b '])", 0, "'a b'"},
        {"strmatch('ab', 'abc', 'x')", ST_UNKNOWN_OPTION, ""},
        {"strcmp('a', 'b', int8(3))", ST_BAD_ARGUMENT, ""},
        // The interpreter retries on doubles, which are no strings either.
        {"strcmp('a', 5)", ST_WRONG_ARG_TYPE, ""},
        {"strmatch('a', {'b', 5})", ST_WRONG_TYPE, ""},
    };
    for (const StrCase& c : cases)
        check(c);
}

} // namespace
