// Library sources: finding definitions, include expansion with its line
// numbers, use lists, the transitive reading of libraries through the
// hooks, and the text of one function for its compilation.
#include "engine/compiler/libsource.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/compiler/funtab_compile.h"
#include "engine/core/errors.h"
#include "engine/core/funtab.h"
#include "system/libraries.h"
#include "tests/engine/compiler/source_hooks.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

// prefix followed by the decimal digits of k.
std::string numbered(const char* prefix, int k) {
    // For example numbered("L", 7) gives "L7"; the tests use it to build distinct library and file
    // names inside loops.
    std::string s = prefix;
    s += std::to_string(k);
    return s;
}

// Each test gets its own engine with two builtin tables registered as system libraries: a mock
// console and the source hooks, which serve library files and count their reads. The helpers turn
// names into table entries and wrap the calls under test, so each test reads mostly as data.
class LibSource : public ::testing::Test {
protected:
    void SetUp() override {
        const BuiltinRecord* tables[] = {console_.table(), hooks_.table()};
        // The count 2 must match the size of tables; a fatal failure in SetUp stops the test
        // before its body runs on a half-built engine.
        ASSERT_EQ(register_system_libraries(ctx(), tables, 2), 0);
        ctx()->lang_extensions = 1;
    }

    EngineContext* ctx() const { return eng_.ctx(); }

    int32_t library(const std::string& name) {
        // The name is resolved first to a symbol and then to its library entry; an unknown library
        // gives -1, which the tests use to show that no entry was created.
        return find_library_entry(ctx(), sym_find(ctx(), name.data(), int(name.size())));
    }
    int32_t function(const std::string& name, int32_t lib) {
        // The search is limited to library lib; the tests read any result above 0 as a found
        // function.
        return find_function(nullptr, name.data(), int(name.size()), ctx(), -1, lib, false,
                             nullptr);
    }
    // The tests read this field three ways: kFunDeclared for a function known but not compiled, a
    // value above 0 for compiled code, and 0 for a library already read.
    int32_t code_of(int32_t entry) { return funtab_entry(ctx(), entry)->code; }

    // The names of the libraries in a use list, first slot first.
    std::vector<std::string> uses(int32_t lib) {
        std::vector<std::string> out;
        int32_t slots = 0;
        const CodeWord* list = funtab_use_list(ctx(), lib, &slots);
        // The walk stops at whichever comes first: a null list, the slot count, or the first
        // negative slot, which marks the unused rest. Each slot is a table entry whose flags field
        // is passed to sym_name as the library's symbol.
        for (int32_t k = 0; list != nullptr && k < slots && list[k] >= 0; ++k) {
            const char* text;
            int len;
            EXPECT_EQ(sym_name(ctx(), funtab_entry(ctx(), list[k])->flags, &text, &len), 0);
            out.emplace_back(text, size_t(len));
        }
        return out;
    }

    int apply_uses(int32_t lib, const std::string& text) {
        // Returns the status of add_library_uses; when a name is refused, the line of the failing
        // use is left in ctx()->err_line.
        return add_library_uses(ctx(), lib, text.data(), int64_t(text.size()), 1, false, false);
    }

    // The text of library `name` as read_source_text gives it.
    int read_library_text(const std::string& name, std::string* text, int64_t capacity = 4096) {
        // The call is offered only capacity bytes, so the eight '#' bytes behind them form a
        // guard: any write beyond capacity shows as a changed guard byte.
        std::vector<char> buffer(size_t(capacity) + 8, '#');
        int64_t n = 0;
        int32_t line = 0;
        uint8_t sandboxed = 0;
        // The extension list is a run of NUL-terminated names ended by an empty one, so "lml\0"
        // plus the literal's own terminator holds the single name lml.
        const int st = read_source_text(ctx(), name.data(), int(name.size()),
                                        {.extensions = "lml\0",
                                         .library = true,
                                         .include_depth = kMaxIncludeDepth,
                                         .convert = true,
                                         .quiet = true},
                                        buffer.data(), capacity, &n, &line, &sandboxed);
        // The guard is checked on success and failure alike. On failure the text is emptied, so a
        // result left by an earlier call cannot be mistaken for this one.
        EXPECT_EQ(buffer[size_t(capacity)], '#') << "written past the buffer";
        *text = st ? "" : std::string(buffer.data(), size_t(n));
        return st;
    }

    // One definition as scan_definition reports it: the name, the class (empty when there is
    // none), the header's line, and the private and hidden state in force for it.
    struct Found {
        std::string name, cls;
        int32_t line;
        bool is_private, hidden;
    };
    // Every definition of a text, or the status that stopped the scan.
    int definitions(const std::string& text, bool strict, std::vector<Found>* out) {
        // pos starts at -1 and line at 1, and scan_definition advances both across calls;
        // is_private and hidden also persist between calls, so a `private` line affects each later
        // definition until a `public` line. ST_END_OF_FILE ends the scan as success, and any other
        // nonzero status is returned at once.
        int64_t pos = -1;
        int32_t line = 1;
        bool is_private = false, hidden = false;
        SourceDefinition d{};
        for (;;) {
            const int st = scan_definition(int64_t(text.size()), text.data(), ctx(), &pos, &line,
                                           &d, &is_private, &hidden, strict);
            if (st == ST_END_OF_FILE) return 0;
            if (st) return st;
            // d.cls can be null for a definition outside a class, so it is read as an empty string
            // instead.
            out->push_back({std::string(d.name, size_t(d.name_len)),
                            std::string(d.cls ? d.cls : "", size_t(d.cls_len)), line, is_private,
                            hidden});
        }
    }

    TestEngine eng_{1 << 20};
    // Declared before console_, which is built with a pointer to it; members are constructed in
    // declaration order.
    std::vector<HookCall> log_;
    MockBackend console_{"console", {1, 2}, 1, 1, &log_};
    SourceHooks hooks_;
};

TEST_F(LibSource, ScanDefinitionHeaders) {
    struct Case {
        const char* text;
        bool strict;
        int status;
        const char* name;
        const char* cls;
        int32_t line;
    };
    const Case cases[] = {
        {"function [a, b] = f(x)\n", true, 0, "f", "", 1},
        {"function r = Cls::m(x)\n", true, 0, "m", "Cls", 1},
        {"function (p, q) = g\n", true, 0, "g", "", 1},
        {"function h\n", true, 0, "h", "", 1},
        {"function Shape::area(s)\n", true, 0, "area", "Shape", 1},
        {"define K = 3\n", true, 0, "K", "", 1},
        {"% comment\n\n  function y = f(x)\n", true, 0, "f", "", 3},
        {"/* a\n b */ function y = f(x)\n", true, 0, "f", "", 2},
        {"use a, b\nuseifexists c\nfunction f\n", true, 0, "f", "", 3},
        {"_pragma line 10\nfunction f\n", true, 0, "f", "", 11},
        {"x = 1\nfunction y = f(x)\n", false, 0, "f", "", 2},
        {"function [a, b] f(x)\n", true, ST_BAD_FUNCTION_HEADER, "", "", 1},
        {"function y = \n", true, ST_BAD_FUNCTION_HEADER, "", "", 1},
        {"function r = Cls::(x)\n", true, ST_BAD_FUNCTION_HEADER, "", "", 1},
        {"\nfunction 3x\n", true, ST_BAD_FUNCTION_HEADER, "", "", 2},
        {"define 1x = 2\n", true, ST_BAD_DEFINITION, "", "", 1},
        {"x = 1\nfunction y = f(x)\n", true, ST_FUNCTION_HEADER_EXPECTED, "", "", 1},
        {"include other\n", true, ST_INCLUDE_NOT_PERMITTED, "", "", 1},
    };
    for (const Case& c : cases) {
        std::vector<Found> found;
        // Reset before each case, so an error line left by the previous case cannot pass the
        // check.
        ctx()->err_line = -1;
        const int st = definitions(c.text, c.strict, &found);
        EXPECT_EQ(st, c.status) << c.text;
        if (st) {
            EXPECT_EQ(ctx()->err_line, c.line) << c.text;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.text;
        EXPECT_EQ(found[0].name, c.name) << c.text;
        EXPECT_EQ(found[0].cls, c.cls) << c.text;
        EXPECT_EQ(found[0].line, c.line) << c.text;
    }
}

TEST_F(LibSource, ScanDefinitionVisibilityAndBodies) {
    // Body lines, including one that starts with "function_like", are not taken as headers, and
    // the `use` line gives no definition. `private` holds until `public`, so b is private and c is
    // not; `hideimplementation` comes only after c, so D, which follows it and a second `private`,
    // is the one definition both private and hidden.
    const std::string text = "use other\n"
                             "function a\n"
                             "  x = 1; % a body may hold anything\n"
                             "endfunction\n"
                             "private\n"
                             "function b\n"
                             "  function_like = 2;\n"
                             "public\n"
                             "function c\n"
                             "hideimplementation\n"
                             "private\n"
                             "define D = 4\n";
    std::vector<Found> found;
    ASSERT_EQ(definitions(text, true, &found), 0);
    ASSERT_EQ(found.size(), 4u);
    const Found expected[] = {{"a", "", 2, false, false},
                              {"b", "", 6, true, false},
                              {"c", "", 9, false, false},
                              {"D", "", 12, true, true}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(found[k].name, expected[k].name);
        EXPECT_EQ(found[k].line, expected[k].line) << found[k].name;
        EXPECT_EQ(found[k].is_private, expected[k].is_private) << found[k].name;
        EXPECT_EQ(found[k].hidden, expected[k].hidden) << found[k].name;
    }
    // After endfunction, a statement outside a definition is refused when
    // scanning strictly.
    found.clear();
    EXPECT_EQ(definitions("function a\nendfunction\nx = 1\n", true, &found),
              ST_FUNCTION_HEADER_EXPECTED);
    // The reported line is that of the stray statement, 3, not that of the header of a.
    EXPECT_EQ(ctx()->err_line, 3);
}

TEST_F(LibSource, UseListKeepsTheOrderOfTheLastUse) {
    int32_t lib = 0;
    ASSERT_EQ(declare_library("main", -1, ctx(), true, &lib), 0);
    // In this text the "use c" inside the quoted string is not a use, the library's use of itself
    // (main) is left out, and the second `use a` moves a behind b. The list is thus ordered by
    // each name's last use: b, then a.
    ASSERT_EQ(apply_uses(lib, "use a, b\nx = 'use c;'; use main\nuse a\n"), 0);
    EXPECT_EQ(uses(lib), (std::vector<std::string>{"b", "a"}));
    // The relation is one way: main uses a, but a does not use main.
    EXPECT_TRUE(library_uses_library(ctx(), lib, library("a")));
    EXPECT_FALSE(library_uses_library(ctx(), library("a"), lib));
    // Library 0, the command line's, keeps its own list in entry 0.
    ASSERT_EQ(apply_uses(0, "use b; use main"), 0);
    EXPECT_EQ(uses(0), (std::vector<std::string>{"b", "main"}));
    // A name must start with a letter or '_'.
    EXPECT_EQ(apply_uses(lib, "\nuse 3x\n"), ST_BAD_LIBRARY_NAME);
    // The bad name is on the second line of the text, so err_line is 2.
    EXPECT_EQ(ctx()->err_line, 2);
}

TEST_F(LibSource, UseListsGrowInPlaceOrMove) {
    int32_t a = 0, b = 0;
    ASSERT_EQ(declare_library("A", -1, ctx(), true, &a), 0);
    ASSERT_EQ(declare_library("B", -1, ctx(), true, &b), 0);
    std::string text, expected_names;
    std::vector<std::string> names;
    // Forty distinct names, L0 to L39, each on its own use line.
    for (int k = 0; k < 40; ++k) {
        names.push_back(numbered("L", k));
        text += "use " + names.back() + "\n";
    }
    // 40 uses: the list ends the code, so it grows where it is.
    ASSERT_EQ(apply_uses(a, text), 0);
    // Where A's code begins, kept to show the list moving later on.
    const int32_t at = code_of(a);
    EXPECT_EQ(uses(a), names);
    int32_t slots = 0;
    funtab_use_list(ctx(), a, &slots);
    EXPECT_EQ(slots, 64); // 16, 32, 64
    // Another list behind it: A's next growth moves it to the end.
    ASSERT_EQ(apply_uses(b, "use A"), 0);
    std::string more;
    // Thirty more names, L40 to L69, take the list past its 64 slots.
    for (int k = 40; k < 70; ++k) {
        names.push_back(numbered("L", k));
        more += "use " + names.back() + "\n";
    }
    ASSERT_EQ(apply_uses(a, more), 0);
    // A's code now starts past its former place, yet both lists still read in full: A's with all
    // seventy names in order, and B's untouched by the move.
    EXPECT_GT(code_of(a), at);
    EXPECT_EQ(uses(a), names);
    EXPECT_EQ(uses(b), (std::vector<std::string>{"A"}));
}

TEST_F(LibSource, LibrariesAreReadOnceAndTheirFunctionsOnlyDeclared) {
    // top uses mid, and mid uses base and top again, so the transitive reading has to stop at
    // libraries already read; the test expects each file read exactly once.
    hooks_.add("top.lml", "use mid\nuseifexists nowhere\nfunction t\nt = 1;\n");
    hooks_.add("mid.lml", "use base, top\nprivate\nfunction m\nm = 2;\n");
    hooks_.add("base.lml", "function b\nb = 3;\nfunction c\nc = 4;\n");
    const std::string text = "use top\n";
    // Library 0 receives only the use of top; mid and base are reached through the uses inside the
    // library texts.
    ASSERT_EQ(load_library_uses(int64_t(text.size()), ctx(), 0, text.data(), 1, false, false), 0);
    for (const char* file : {"top.lml", "mid.lml", "base.lml"})
        EXPECT_EQ(hooks_.reads(file), 1) << file;
    EXPECT_EQ(library("nowhere"), -1); // skipped without error
    EXPECT_EQ(uses(library("mid")), (std::vector<std::string>{"base", "top"}));
    struct Fn {
        const char* name;
        const char* lib;
        bool is_private;
    };
    for (const Fn& f : {Fn{"t", "top", false}, Fn{"m", "mid", true}, Fn{"b", "base", false},
                        Fn{"c", "base", false}}) {
        // Each function must be found in its own library, declared but not compiled, with the
        // private flag set only for m, which follows `private` in mid.lml.
        const int32_t e = function(f.name, library(f.lib));
        ASSERT_GT(e, 0) << f.name;
        EXPECT_EQ(code_of(e), kFunDeclared) << f.name; // known, never compiled
        EXPECT_EQ((uint32_t(funtab_entry(ctx(), e)->flags) & kFunPrivate) != 0, f.is_private)
            << f.name;
    }
    // Reading the same use again reads nothing.
    ASSERT_EQ(load_library_uses(int64_t(text.size()), ctx(), 0, text.data(), 1, false, false), 0);
    EXPECT_EQ(hooks_.reads("top.lml"), 1);
}

TEST_F(LibSource, AMissingLibraryFailsAfterTheOthersAreRead) {
    hooks_.add("good.lml", "function g\ng = 1;\n");
    // missing comes first in the list, yet good is still read and its function declared before the
    // status is returned.
    const std::string text = "use missing, good\n";
    EXPECT_EQ(load_library_uses(int64_t(text.size()), ctx(), 0, text.data(), 1, false, false),
              ST_LIBRARY_NOT_FOUND);
    EXPECT_GT(function("g", library("good")), 0);
    EXPECT_EQ(code_of(library("missing")), 0); // marked read: not tried again
    char message[100];
    // The message of that status names the library that was not found.
    err_get_text(ctx(), ST_LIBRARY_NOT_FOUND, message, false, sizeof message, nullptr);
    EXPECT_STREQ(message, "Library not found 'missing'");
}

TEST_F(LibSource, AReloadFreesCodeAndReadsAgain) {
    hooks_.add("lib.lml", "function y = f\ny = 1;\n");
    const std::string use = "use lib\n";
    // Both loads in this test pass true where the other loads pass false; the test expects the
    // second one to send f back to kFunDeclared.
    ASSERT_EQ(load_library_uses(int64_t(use.size()), ctx(), 0, use.data(), 1, true, false), 0);
    const int32_t f = function("f", library("lib"));
    ASSERT_EQ(compile_function(ctx(), f, nullptr, 0, false, 1), 0);
    // Code above 0 here is what makes the later kFunDeclared show that the compiled code was
    // freed.
    ASSERT_GT(code_of(f), 0);
    // The use again, as a command line gives it: freed, read again.
    ASSERT_EQ(load_library_uses(int64_t(use.size()), ctx(), 0, use.data(), 1, true, false), 0);
    EXPECT_EQ(code_of(f), kFunDeclared);
    EXPECT_EQ(hooks_.reads("lib.lml"), 3); // read, compiled f, read again
}

TEST_F(LibSource, IncludedTextsAreNumberedFromOneAndTheRestKeepsItsLines) {
    hooks_.add("lib.lml", "function y = f(x)\n"
                          "  y = 1;\n"
                          "include part; % its own statement\n"
                          "function y = g(x)\n"
                          "  y = 2;\n");
    hooks_.add("part.lml", "function y = h(x)\n  y = 3;");
    std::string text;
    ASSERT_EQ(read_library_text("lib", &text), 0);
    EXPECT_NE(text.find("\n_pragma line 0\nfunction y = h(x)\n  y = 3;\n_pragma line 2\n"),
              std::string::npos)
        << text;
    std::vector<Found> found;
    ASSERT_EQ(definitions(text, true, &found), 0);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].line, 1);
    EXPECT_EQ(found[1].name, "h");
    EXPECT_EQ(found[1].line, 1);
    EXPECT_EQ(found[2].name, "g");
    EXPECT_EQ(found[2].line, 4); // its line in lib.lml
}

TEST_F(LibSource, IncludeDepthMissingTextsAndSyntax) {
    // Each level includes the next: four levels deep are read, a fifth not.
    for (int k = 0; k < 6; ++k)
        hooks_.add(numbered("n", k) + ".lml", numbered("include n", k + 1) + "\n");
    // With n4 holding plain text, the chain from n0 ends four includes deep and its text reaches
    // the result.
    hooks_.add("n4.lml", "x = 4\n");
    std::string text;
    EXPECT_EQ(read_library_text("n0", &text), 0);
    EXPECT_NE(text.find("x = 4"), std::string::npos);
    // Now n4 includes n5, one level more, and the whole read fails.
    hooks_.add("n4.lml", "include n5\n");
    EXPECT_EQ(read_library_text("n0", &text), ST_INCLUDE_DEPTH);

    hooks_.add("opt.lml", "a = 1\nincludeifexists absent\nb = 2\n");
    ASSERT_EQ(read_library_text("opt", &text), 0);
    EXPECT_EQ(text, "a = 1\n\n_pragma line 0\n_pragma line 1\n\nb = 2\n");
    hooks_.add("req.lml", "include absent\n");
    // A plain include of an absent file fails with the same status as an absent library, and two
    // names after include are a syntax error.
    EXPECT_EQ(read_library_text("req", &text), ST_LIBRARY_NOT_FOUND);
    hooks_.add("bad.lml", "include a b\n");
    EXPECT_EQ(read_library_text("bad", &text), ST_INCLUDE_SYNTAX);
    // An expansion that does not fit the buffer fails without writing past it.
    hooks_.add("big.lml", "include part\n");
    hooks_.add("part.lml", std::string(200, 'x') + "\n");
    EXPECT_EQ(read_library_text("big", &text, 220), ST_DATA_OVERFLOW);
    EXPECT_EQ(read_library_text("big", &text, 400), 0);
}

// A "+convertcharset" hook that upper-cases the text.
int upper_case(EngineContext*, char* buffer, int, int* count, uintptr_t) {
    // Only the first *count bytes are changed; each ASCII lower-case letter moves down 32 to its
    // upper-case form.
    for (int k = 0; k < *count; ++k)
        if (buffer[k] >= 'a' && buffer[k] <= 'z') buffer[k] = char(buffer[k] - 32);
    return 0;
}

TEST_F(LibSource, ReadingTriesExtensionsAndCleansTheText) {
    hooks_.add("f.second", "function f\n");
    std::vector<char> buffer(64);
    int64_t n = 0;
    int32_t line = 0;
    uint8_t sandboxed = 0;
    // The extensions are tried in the given order: f.first is asked for and counted as a read
    // though no such text exists, then f.second supplies the text.
    ASSERT_EQ(read_source_text(ctx(), "f", 1, {.extensions = "first\0second\0", .include_depth = 0},
                               buffer.data(), 64, &n, &line, &sandboxed),
              0);
    EXPECT_EQ(hooks_.reads("f.first"), 1);
    EXPECT_EQ(std::string(buffer.data(), size_t(n)), "function f\n");
    // Unknown sources: 222 for a function, with its name.
    EXPECT_EQ(read_source_text(ctx(), "nope", 4, {.extensions = "m\0"}, buffer.data(), 64, &n,
                               &line, &sandboxed),
              ST_SOURCE_NOT_FOUND);
    char message[100];
    err_get_text(ctx(), ST_SOURCE_NOT_FOUND, message, false, sizeof message, nullptr);
    EXPECT_STREQ(message, "Source code not found 'nope'");

    // The byte-order mark goes, a line end is added, the charset hook runs.
    ctx()->bom_length_fn = utf8_bom_length;
    // The hook serves this text with 7 and true, which the test expects back as the start line and
    // the sandboxed flag.
    hooks_.add("u.lml",
               "\xEF\xBB\xBF"
               "abc",
               7, true);
    // The record table ends with an empty record; the name "+convertcharset" marks the hook the
    // read applies when convert is set.
    const BuiltinRecord convert[] = {
        {handler_address(upper_case), 0, 0, "+convertcharset", 0, 0, 0, 0}, BuiltinRecord{}};
    // A separate engine gets the source hooks plus the conversion hook, so the fixture's engine
    // stays without it.
    TestEngine other(1 << 20);
    const BuiltinRecord* tables[] = {hooks_.table(), convert};
    ASSERT_EQ(register_system_libraries(other.ctx(), tables, 2), 0);
    other.ctx()->bom_length_fn = utf8_bom_length;
    ASSERT_EQ(read_source_text(
                  other.ctx(), "u", 1,
                  {.extensions = "lml\0", .library = true, .include_depth = 0, .convert = true},
                  buffer.data(), 64, &n, &line, &sandboxed),
              0);
    // The mark is gone, the letters are upper-cased and a line end is added.
    EXPECT_EQ(std::string(buffer.data(), size_t(n)), "ABC\n");
    EXPECT_EQ(line, 7);
    EXPECT_EQ(sandboxed, 1);
}

TEST_F(LibSource, FunctionSourcesByNameAndClass) {
    hooks_.add("shapes.lml",
               "function r = Shape::area(s)\n"
               "  r = 0;\n"
               "function r = area(s)\n"
               "  r = 1;\n"
               "function r = Circle::area(c)\n"
               "  r = 2;\n",
               10);
    hooks_.add("solo.m", "% a function of no library\nfunction y = solo(x)\n  y = x;\n");
    int32_t lib = 0;
    ASSERT_EQ(declare_library("shapes", -1, ctx(), false, &lib), 0);
    struct Case {
        const char* cls;
        const char* name;
        int32_t lib;
        int status;
        const char* starts;
        int32_t line;
    };
    const Case cases[] = {
        {"Shape", "area", 1, 0, "function r = Shape::area(s)", 10},
        {"", "area", 1, 0, "function r = area(s)", 12},
        {"Circle", "area", 1, 0, "function r = Circle::area(c)", 14},
        {"Square", "area", 1, ST_SOURCE_NOT_FOUND, "", 0},
        {"", "solo", 0, 0, "% a function of no library", 1},
        {"", "absent", 0, ST_SOURCE_NOT_FOUND, "", 0},
    };
    for (const Case& c : cases) {
        int32_t index = -1;
        const std::string cls = c.cls;
        ASSERT_EQ(declare_function(ctx(), c.name, int(std::strlen(c.name)),
                                   cls.empty() ? nullptr : cls.data(), int(cls.size()),
                                   c.lib ? lib : 0, {}, 0, &index),
                  0);
        // 256 bytes are offered, and the byte at 256 must stay '#' to show nothing was written
        // past them.
        std::vector<char> buffer(264, '#');
        int64_t n = 0;
        int32_t line = 0;
        EXPECT_EQ(load_function_source(index, ctx(), buffer.data(), 256, &n, &line), c.status)
            << c.cls << "::" << c.name;
        EXPECT_EQ(buffer[256], '#');
        if (c.status) continue;
        // rfind from position 0 matches only at the start, so this checks that the text begins
        // with the expected header.
        EXPECT_EQ(std::string(buffer.data(), size_t(n)).rfind(c.starts, 0), 0u) << c.name;
        EXPECT_EQ(line, c.line) << c.cls << "::" << c.name;
    }
    // Too small a buffer, and entries that are no functions.
    const int32_t solo = function("solo", 0);
    std::vector<char> small(16);
    int64_t n = 0;
    int32_t line = 0;
    // The text of solo.m is longer than 16 bytes.
    EXPECT_EQ(load_function_source(solo, ctx(), small.data(), 16, &n, &line), ST_DATA_OVERFLOW);
    // lib is a library entry, not a function, and fun_count is one past the last entry; both give
    // ST_UNDEFINED_NAME.
    EXPECT_EQ(load_function_source(lib, ctx(), small.data(), 16, &n, &line), ST_UNDEFINED_NAME);
    EXPECT_EQ(load_function_source(ctx()->fun_count, ctx(), small.data(), 16, &n, &line),
              ST_UNDEFINED_NAME);
}

TEST_F(LibSource, LoadLibrarySourceCompilesEveryDefinitionAndRedefines) {
    const std::string v1 = "function y = one\n  y = 1;\nfunction y = two\n  y = one() + 1;\n";
    int32_t lib = 0;
    ASSERT_EQ(declare_library("_cli", -1, ctx(), true, &lib), 0);
    // Unlike the library reads above, this compiles every definition: both get code, and two calls
    // one defined in the same text.
    ASSERT_EQ(load_library_source(ctx(), lib, v1.data(), int64_t(v1.size()), 1, false, false), 0);
    const int32_t one = function("one", lib), two = function("two", lib);
    ASSERT_GT(code_of(one), 0);
    ASSERT_GT(code_of(two), 0);
    // The same text again replaces the code; a name too long is refused.
    ASSERT_EQ(load_library_source(ctx(), lib, v1.data(), int64_t(v1.size()), 1, false, false), 0);
    EXPECT_GT(code_of(one), 0);
    // A name of 33 characters, each an 'n'.
    const std::string longer = "function " + std::string(33, 'n') + "\n";
    EXPECT_EQ(
        load_library_source(ctx(), lib, longer.data(), int64_t(longer.size()), 1, false, false),
        ST_NAME_TOO_LONG);
    // Statements outside definitions are allowed only when lenient.
    const std::string mixed = "x = 1\nfunction y = three\n  y = 3;\n";
    EXPECT_EQ(load_library_source(ctx(), lib, mixed.data(), int64_t(mixed.size()), 1, false, false),
              ST_FUNCTION_HEADER_EXPECTED);
    // The last argument, true, lets `x = 1` stand outside any definition, and three is still
    // compiled.
    EXPECT_EQ(load_library_source(ctx(), lib, mixed.data(), int64_t(mixed.size()), 1, false, true),
              0);
    EXPECT_GT(code_of(function("three", lib)), 0);
}

} // namespace
