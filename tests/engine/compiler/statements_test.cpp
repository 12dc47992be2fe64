// The statement compiler: records, function headers, command syntax, the
// local table and the capacity of its buffers, which are allocated at
// exactly the sizes given, so AddressSanitizer sees any word written past.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/compiler/statements.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/names.h"
#include "system/libraries.h"
#include "tests/engine/compiler/unit_fixture.h"

namespace {

// Inputs of one compile_statements call as run passes them. Mode -1 compiles a fragment, and mode
// 0 (which function sets) a text that must start with a header. Any mode of zero or more makes run
// decode a header from the code area.
struct Options {
    int mode = -1;
    int64_t capacity = 4096; // record cells
    int64_t room = 4096;     // header words of a function text
    bool several = false;
    bool skip_definitions = false;
    int32_t first_line = 1;
    std::vector<std::string> names; // a fragment's locals
    // Names the compile may add beyond names. run sizes the table as names.size() plus this, so
    // with max_added 3 a fourth new target gives ST_VAR_TABLE_OVERFLOW. With 0 the table only
    // looks names up, and a missing one gives ST_VAR_NOT_FOUND.
    int32_t max_added = 16;
};

// One compile decoded into values a test can compare: the records as text, the header words and
// local names copied out of the code area, and the record cells (used) and code words (written)
// the compile reported.
struct Result {
    int status = -1;
    std::vector<std::string> records; // "kind line targets left|text"
    std::vector<int> header;          // words 0-4, then the input slots
    std::vector<std::string> locals;  // of a function text, or of the fragment
    int64_t written = 0;
    int64_t used = 0;
};

// Fixture over CompilerUnitTest. Every compile here runs in its ctx_, and the error tests read
// back ctx_'s err_line and frame.
class Statements : public CompilerUnitTest {
protected:
    // Every area is allocated at exactly the size given in o, so a word written past the records,
    // the code or the name table lands outside its allocation. The source text is likewise copied
    // to a heap buffer of its own.
    Result run(const std::string& source, const Options& o = {}) {
        Result r;
        std::unique_ptr<char[]> text(new char[source.size() + 1]);
        std::memcpy(text.get(), source.data(), source.size());
        std::vector<int32_t> records(size_t(o.capacity));
        std::vector<CodeWord> dest(size_t(o.room));
        // One kName32-byte slot for each preloaded name and each name the compile may add, plus
        // one byte. With names {"a"} and max_added 3 that is four slots.
        const size_t table = o.names.size() + size_t(o.max_added);
        std::vector<char> names(table * kName32 + 1);
        for (size_t i = 0; i < o.names.size(); ++i)
            name32_store(names.data() + i * kName32, o.names[i].c_str(), -1);
        // Starts at the preloaded count. compile_statements raises it through name_count for each
        // name it adds, and run reads back that many slots afterwards.
        int32_t count = int32_t(o.names.size());
        r.status =
            compile_statements(ctx_, records.data(), o.capacity, &r.used, text.get(),
                               int64_t(source.size()), dest.data(), o.room, &r.written, o.mode,
                               {.first_line = o.first_line,
                                .names = names.data(),
                                .name_count = &count,
                                .max_added = o.max_added,
                                .several = o.several,
                                .skip_definitions = o.skip_definitions});
        // statement_read decodes the record at at and returns where the next one starts, or a
        // negative value, which ends the walk early. used bounds the walk.
        for (int64_t at = 0; at < r.used;) {
            StatementView v;
            const int64_t next = statement_read(records.data(), r.used, at, &v);
            if (next < 0) break;
            r.records.push_back(std::to_string(v.kind) + " " + std::to_string(v.line) + " " +
                                std::to_string(v.targets) + " " +
                                std::string(v.left, size_t(v.left_length)) + "|" +
                                std::string(v.text, size_t(v.text_length)));
            at = next;
        }
        // Only a successful compile in function mode wrote a header. Word 2 holds the input count,
        // so the header is words 0-4 plus one slot per input. The word after the slots starts
        // dest[1] local names of kName32 bytes each: for "function y = f(x)" that is six words,
        // then y and x.
        if (o.mode >= 0 && r.status == 0) {
            const int inputs = dest[2];
            for (int i = 0; i < 5 + inputs; ++i)
                r.header.push_back(dest[size_t(i)]);
            const char* at = reinterpret_cast<const char*>(dest.data() + 5 + inputs);
            for (int i = 0; i < dest[1]; ++i)
                r.locals.push_back(
                    std::string(at + i * kName32, size_t(name32_length(at + i * kName32))));
        } else {
            // A fragment keeps its locals in the name table passed in, which now also holds the
            // names the compile added.
            for (int32_t i = 0; i < count; ++i) {
                const char* n = names.data() + i * kName32;
                r.locals.push_back(std::string(n, size_t(name32_length(n))));
            }
        }
        return r;
    }

    // Forces mode 0, so the text must begin with a function header and run decodes that header.
    Result function(const std::string& source, Options o = {}) {
        o.mode = 0;
        return run(source, o);
    }
};

using Strings = std::vector<std::string>;

// Header words are flags, locals, inputs, outputs and line, then one slot per input giving its
// local's index, or -1 for ~. In "function f(~, b)" the slots are -1 and 0, and in "[a, b] = g(a)"
// the input a reuses local 0.
TEST_F(Statements, FunctionHeaders) {
    struct Case {
        const char* source;
        int status;
        std::vector<int> header; // flags, locals, inputs, outputs, line, slots
        Strings locals;
    } cases[] = {
        {"function y = f(x)", 0, {0, 2, 1, 1, 1, 1}, {"y", "x"}},
        {"function [a, b] = g(a)", 0, {0, 2, 1, 2, 1, 0}, {"a", "b"}},
        {"function [a b ~] = g()", 0, {0, 2, 0, 2, 1}, {"a", "b"}},
        {"function f(~, b)", 0, {0, 1, 2, 0, 1, -1, 0}, {"b"}},
        {"function f(varargin, namedargin)", 0, {3, 2, 2, 0, 1, 0, 1}, {"varargin", "namedargin"}},
        {"function varargout = f", 0, {4, 1, 0, 1, 1}, {"varargout"}},
        {"function A::m(x)", 0, {0, 1, 1, 0, 1, 0}, {"x"}},
        {"function f, x = 1", 0, {0, 1, 0, 0, 1}, {"x"}},
        {"function f(a, a)", ST_REUSED_VAR_NAME, {}, {}},
        {"function [a, a] = f", ST_REUSED_VAR_NAME, {}, {}},
        {"function f(varargin, x)", ST_MISPLACED_VARARGIN, {}, {}},
        {"function f(namedargin, x)", ST_MISPLACED_NAMEDARGIN, {}, {}},
        {"function [varargout, x] = f", ST_MISPLACED_VARARGOUT, {}, {}},
        {"function f(varargout)", ST_MISPLACED_VARARGOUT, {}, {}},
        {"function varargin = f", ST_MISPLACED_VARARGIN, {}, {}},
        {"function", ST_MISSING_FUNCTION_NAME, {}, {}},
        {"function % nothing\n", ST_MISSING_FUNCTION_NAME, {}, {}},
        {"function = f", ST_BAD_FUNCTION_HEADER, {}, {}},
        {"function A:m(x)", ST_BAD_FUNCTION_HEADER, {}, {}},
        {"function f(x", ST_BAD_FUNCTION_HEADER, {}, {}},
        {"function f x", ST_BAD_FUNCTION_HEADER, {}, {}},
        {"function f(x y)", ST_BAD_FUNCTION_HEADER, {}, {}},
        {"function [a, b = f", ST_BAD_FUNCTION_HEADER, {}, {}},
    };
    for (const Case& c : cases) {
        const Result r = function(c.source);
        EXPECT_EQ(r.status, c.status) << c.source;
        // A failed compile wrote no header, so only its status is compared.
        if (c.status != 0) continue;
        EXPECT_EQ(r.header, c.header) << c.source;
        EXPECT_EQ(r.locals, c.locals) << c.source;
        // The code written is five header words, one word per input and sixteen per local:
        // "function y = f(x)" writes 5 + 1 + 2 * 16 = 38 words.
        EXPECT_EQ(r.written, 5 + c.header[2] + 16 * c.header[1]) << c.source;
    }
}

TEST_F(Statements, DefaultInputsBecomeTestsBeforeTheBody) {
    const Result r = function("function y = f(x = [1, 2], z, w='a,b')\ny = x;", {});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.header, (std::vector<int>{0, 4, 3, 1, 1, 1, 2, 3}));
    EXPECT_EQ(r.records,
              (Strings{"3 1 0 |~isdefined(x)", "0 1 1 x|[1,2]", "6 1 0 |", "3 1 0 |~isdefined(w)",
                       "0 1 1 w|'a,b'", "6 1 0 |", "0 2 1 y|x"}));
}

TEST_F(Statements, RecordKinds) {
    struct Case {
        const char* source;
        Strings records;
    } cases[] = {
        {"x = 1;", {"0 1 1 x|1"}},
        {"x = 1", {"1 1 1 x|1"}},
        {"x = 1\n;y", {"1 1 1 x|1", "1 2 0 |y"}},
        {"[m, n] = size(a)", {"1 1 2 [m,n]|size(a)"}},
        {"disp hello", {"1 1 0 |disp('hello')"}},
        {"disp hello;", {"0 1 0 |disp('hello')"}},
        {"if x, y = 1, end", {"3 1 0 |x", "1 1 1 y|1", "6 1 0 |"}},
        {"else x = 1", {"5 1 0 |", "1 1 1 x|1"}},
        {"try\n  a\ncatch err\nend", {"20 1 0 |", "1 2 0 |a", "21 3 1 err|", "6 4 0 |"}},
        {"try, catch, end", {"20 1 0 |", "21 1 0 |", "6 1 0 |"}},
        {"for k = 1:n % loop\nend", {"10 1 1 k|1:n", "6 2 0 |"}},
        {"parfor k = v\nend", {"16 1 1 k|v", "6 2 0 |"}},
        {"while k < 3\nrepeat\nuntil k\nbreak\ncontinue\nreturn\nspmd",
         {"11 1 0 |k<3", "12 2 0 |", "13 3 0 |k", "14 4 0 |", "15 5 0 |", "18 6 0 |", "17 7 0 |"}},
        {"switch s\ncase {1, 2}\notherwise\nend",
         {"7 1 0 |s", "8 2 0 |{1,2}", "9 3 0 |", "6 4 0 |"}},
        {"global a b c", {"22 1 3 a,b,c|"}},
        {"global a, b", {"22 1 1 a|", "1 1 0 |b"}},
        {"_pragma line 41\nx", {"1 42 0 |x"}},
        {"_pragma other stuff\nx", {"1 2 0 |x"}},
        {"use somelib\nuseifexists other; x", {"1 2 0 |x"}},
        {"public private hideimplementation x", {"1 1 0 |x"}},
        {"a = 1 % c\n\n  /* b\n */ b = 2 ...\n + 1", {"1 1 1 a|1", "1 4 1 b|2+1"}},
    };
    // Default options compile a fragment (mode -1) with an empty name table that can take 16
    // names.
    for (const Case& c : cases) {
        const Result r = run(c.source);
        EXPECT_EQ(r.status, 0) << c.source;
        EXPECT_EQ(r.records, c.records) << c.source;
    }
}

// In a function text a define yields flags 8, no locals and a kind-1 record of the value. A second
// define fails unless several is set; then compile stops after the first and only its records come
// back.
TEST_F(Statements, ConstantDefinitionKeepsItsValueShown) {
    const Result r = function("define c = 3;");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.header, (std::vector<int>{8, 0, 0, 0, 1}));
    EXPECT_EQ(r.records, (Strings{"1 1 0 |3"}));
    EXPECT_EQ(function("define = 3").status, ST_BAD_DEFINITION);
    EXPECT_EQ(function("define c 3").status, ST_BAD_DEFINITION);
    EXPECT_EQ(function("define c = 3\ndefine d = 4").status, ST_UNEXPECTED_CONSTANT);
    Options several;
    several.several = true;
    EXPECT_EQ(function("define c = 3\ndefine d = 4", several).records, (Strings{"1 1 0 |3"}));
}

// x is preloaded as a local, so "x -1" stays a subtraction while "y -1" and "y .5" become calls
// with a text argument. A space on both sides of the operator, parentheses, an assignment or a
// comment keep y an expression.
TEST_F(Statements, CommandSyntaxNeverStartsWithALocal) {
    Options o;
    o.names = {"x"};
    struct Case {
        const char* source;
        const char* record;
    } cases[] = {
        {"format long", "1 1 0 |format('long')"},
        {"disp 'a b' c", "1 1 0 |disp('a b','c')"},
        {"y -1", "1 1 0 |y('-1')"},
        {"y .5", "1 1 0 |y('.5')"},
        {"x -1", "1 1 0 |x-1"},
        {"y - 1", "1 1 0 |y-1"},
        {"y(2)", "1 1 0 |y(2)"},
        {"y = 1", "1 1 1 y|1"},
        {"y % comment", "1 1 0 |y"},
        {"y //c", "1 1 0 |y"},
        {"on", "1 1 0 |on"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.source, o);
        EXPECT_EQ(r.status, 0) << c.source;
        EXPECT_EQ(r.records, Strings{c.record}) << c.source;
    }
    // In a function, assigned names and header names are locals from the
    // statement after their declaration on.
    const Result f = function("function f(a)\nb = 2;\na -1\nb -1\nc -1");
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.records, (Strings{"0 2 1 b|2", "1 3 0 |a-1", "1 4 0 |b-1", "1 5 0 |c('-1')"}));
}

TEST_F(Statements, ErrorsAndTheirLines) {
    Options several;
    several.several = true;
    Options quiet; // lang_extensions off
    // Mode -1 is a fragment and mode 0 a function text. line is the err_line expected when status
    // is not 0. "x = [1 2" shows that a bracket left open at the end of the text is no error here.
    struct Case {
        const char* source;
        int mode;
        int status;
        int32_t line;
    } cases[] = {
        {"x = 1\n\nif\n", -1, ST_MISSING_EXPRESSION, 3},
        {"while % nothing\n", -1, ST_MISSING_EXPRESSION, 1},
        {"end x", -1, ST_UNEXPECTED_EXPRESSION, 1},
        {"x\nbreak 2", -1, ST_UNEXPECTED_EXPRESSION, 2},
        {"for k\nend", -1, ST_BAD_FOR_ASSIGNMENT, 1},
        {"parfor (k = 1:3)\nend", -1, ST_BAD_PARFOR_ASSIGNMENT, 1},
        {"persistent p", -1, ST_PERSISTENT_OUTSIDE_FUNCTION, 1},
        {"global a(1)", -1, ST_UNRECOGNIZED_TOKEN, 1},
        {"include foo", -1, ST_INCLUDE_NOT_PERMITTED, 1},
        {"_pragma 3", -1, ST_UNRECOGNIZED_TOKEN, 1},
        {"x = 1\nendfunction", -1, ST_UNEXPECTED_ENDFUNCTION, 2},
        {"function f", -1, ST_UNEXPECTED_FUNCTION_HEADER, 1},
        {"x = 1", 0, ST_FUNCTION_HEADER_EXPECTED, 1},
        {"% only a comment\n", 0, ST_FUNCTION_HEADER_EXPECTED, 1},
        {"function f\nx = 1\nfunction g", 0, ST_UNEXPECTED_FUNCTION_HEADER, 3},
        {"function f\nendfunction x", 0, ST_SYNTAX_ERROR, 2},
        {"x = [1 2", -1, 0, 1},
        {"x = (1\n", -1, 0, 1},
        {"x = 1)", -1, ST_UNEXPECTED_RIGHT_PAR, 1},
        {"a = 1\nb = 'abc", -1, 0, 2},
    };
    for (const Case& c : cases) {
        Options o;
        o.mode = c.mode;
        // Preset before each run so a failing compile must set the line itself. For a status of 0
        // the check compares err_line with itself and passes whatever it holds.
        ctx_->err_line = -7;
        const Result r = run(c.source, o);
        EXPECT_EQ(r.status, c.status) << c.source;
        EXPECT_EQ(ctx_->err_line, c.status ? c.line : ctx_->err_line) << c.source;
    }
    // A second header ends the unit when the text holds several definitions.
    EXPECT_EQ(function("function f\nx = 1\nfunction g\ny = 2", several).records,
              (Strings{"1 2 1 x|1"}));
    // Persistent variables are an extension of the language.
    ctx_->lang_extensions = 0;
    EXPECT_EQ(function("function f\npersistent p").status, ST_NOT_SUPPORTED);
    // Restored, so the next compile accepts persistent and yields a kind-23 record with p as its
    // one target.
    ctx_->lang_extensions = 1;
    EXPECT_EQ(function("function f\npersistent p").records, (Strings{"23 2 1 p|"}));
}

// A gathering error also stores its line in the current frame's FRAME_CUR_LINE, and a fragment
// leaves FRAME_CUR_FUNCTION at -1. The assertion first makes sure there is a frame to read.
TEST_F(Statements, GatherErrorsNameTheLineInTheFrame) {
    ASSERT_GE(ctx_->frame, 0);
    const Result r = run("x = 1\ny = (2))");
    EXPECT_EQ(r.status, ST_UNEXPECTED_RIGHT_PAR);
    EXPECT_EQ(ctx_->err_line, 2);
    EXPECT_EQ(ctx_->desc_base[ctx_->frame + FRAME_CUR_LINE], 2);
    EXPECT_EQ(ctx_->desc_base[ctx_->frame + FRAME_CUR_FUNCTION], -1);
}

// b, c (c(2).f{1} adds only c) and the loop variable k are added in the order first seen, and ~
// adds nothing. a is preloaded and is not added again by catch or global. Three new names fit
// max_added 3, and four new ones overflow.
TEST_F(Statements, TargetsBecomeLocals) {
    Options o;
    o.names = {"a"};
    o.max_added = 3;
    Result r = run("[b, ~, c(2).f{1}] = deal(1)\nfor k = 1:2\nend\ntry\ncatch a\nend\nglobal a", o);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.locals, (Strings{"a", "b", "c", "k"}));
    EXPECT_EQ(run("x = 1; y = 2; z = 3; w = 4", o).status, ST_VAR_TABLE_OVERFLOW);

    // With no room to add, only preloaded names resolve: a is found and y fails. err_get_text then
    // returns the message naming y.
    o.max_added = 0;
    r = run("a = 1; y = 1", o);
    EXPECT_EQ(r.status, ST_VAR_NOT_FOUND);
    char text[100];
    int len = 0;
    err_get_text(ctx_, ST_VAR_NOT_FOUND, text, true, sizeof text, &len);
    EXPECT_EQ(std::string(text, size_t(len)), "Variable not found 'y'");

    // Mode -3 with no preloaded names also only looks names up: y is not found, while [~] = f()
    // has no name to add and compiles.
    Options body;
    body.mode = -3;
    EXPECT_EQ(run("y = 1", body).status, ST_VAR_NOT_FOUND);
    EXPECT_EQ(run("[~] = f()", body).status, 0);

    // 32 characters is the longest name. A target that is not a name, such as 3, gives
    // ST_BAD_VAR_NAME.
    const std::string long_name(33, 'v');
    EXPECT_EQ(run(long_name + " = 1").status, ST_NAME_TOO_LONG);
    EXPECT_EQ(run(std::string(32, 'v') + " = 1").status, 0);
    EXPECT_EQ(run("[a, 3] = f()").status, ST_BAD_VAR_NAME);
}

TEST_F(Statements, RecordAreaOfExactSize) {
    // A record without parts takes five cells.
    for (int64_t cells : {4, 5}) {
        Options o;
        o.capacity = cells;
        const Result r = run("end", o);
        // With four cells the compile fails and reports no cell used; with five, used is exactly
        // 5.
        EXPECT_EQ(r.status, cells == 4 ? ST_COMPILE_OVERFLOW : 0) << cells;
        EXPECT_EQ(r.used, cells == 4 ? 0 : 5);
    }
    // A gathered text fills the cells after the header.
    Options o;
    // Two cells past the header hold eight bytes of text: "abcdefgh" fits and nine bytes do not.
    // In "ab = cdef" the left part fills one cell and the right part the other. The global names
    // are joined by commas: "abc,defg" fits, but nine bytes give ST_COMPILE_OVERFLOW rather than
    // ST_EXPR_TOO_LARGE.
    o.capacity = 5 + 2;
    EXPECT_EQ(run("abcdefgh", o).records, Strings{"1 1 0 |abcdefgh"});
    EXPECT_EQ(run("abcdefghi", o).status, ST_EXPR_TOO_LARGE);
    EXPECT_EQ(run("ab = cdef", o).records, Strings{"1 1 1 ab|cdef"});
    EXPECT_EQ(run("ab = cdefg", o).status, ST_EXPR_TOO_LARGE);
    EXPECT_EQ(run("global abc defg", o).records, Strings{"22 1 2 abc,defg|"});
    EXPECT_EQ(run("global abc defgh", o).status, ST_COMPILE_OVERFLOW);
}

TEST_F(Statements, LocalTableOfSmallRooms) {
    // Below 102 words no local fits: the table is full at once, never wraps.
    // A table the room cut short asks for more code room, by as much again
    // at least, and compiles once the area grew.
    for (int64_t room : {5, 84, 85, 101}) {
        Options o;
        o.room = room;
        ctx_->grow_bytes = 0;
        EXPECT_EQ(function("function f\nx = 1", o).status, ST_CODE_OVERFLOW) << room;
        EXPECT_GE(ctx_->grow_bytes, 2 * room) << room;
        EXPECT_EQ(function("function f\n1", o).status, 0) << room;
    }
    Options o;
    // 102 words hold the table with y, but two inputs do not fit. 4 words cannot even hold the
    // five header words. statement_max_locals gives 0 for no room and caps a huge room at
    // INT16_MAX.
    o.room = 102;
    EXPECT_EQ(function("function y = f", o).locals, Strings{"y"});
    EXPECT_EQ(function("function f(a, b)", o).status, ST_CODE_OVERFLOW);
    o.room = 4;
    EXPECT_EQ(function("function f", o).status, ST_CODE_OVERFLOW);
    EXPECT_EQ(statement_max_locals(0), 0);
    EXPECT_EQ(statement_max_locals(int64_t(1) << 40), INT16_MAX);
}

TEST_F(Statements, SkippedDefinitions) {
    Options o;
    o.skip_definitions = true;
    const Result r = run("a\nfunction f\n  b\nendfunction\nc\nfunction g\nd", o);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.records, (Strings{"1 1 0 |a", "1 5 0 |c"}));
}

} // namespace
