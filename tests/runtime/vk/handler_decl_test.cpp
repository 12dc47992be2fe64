// Handler declarations compiled into handler records (outputs, inputs
// gathered through the variable hook, the expression's end), variable
// statements, watch lists, make cycles, room checks and the fetch of
// handler inputs.
#include "runtime/vk/handler_decl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "runtime/block/app_status.h"
#include "runtime/vk/variable_hook.h"
#include "runtime/vk/vk_records.h"
#include "tests/runtime/instance_fixture.h"

namespace {

// Handler kinds passed to compile_handler_decl. The special variables a handler may assign depend
// on this kind, as OutputsBySpecialVariablesAndOwners checks.
constexpr int32_t kMenu = 24, kDraw = 41, kMouseover = 36, kExport = 20, kPublic = 22;

// Adds four variables to the fixture's instance. a, b, c and x keep the codes that declare
// returns, so the cases can compare outputs and inputs with them.
struct Decl : InstanceFixture {
    int32_t a, b, c, x;
    // Must run after setup, because declare needs the instance that setup creates.
    void SetUpVars() {
        a = declare("a");
        b = declare("b");
        c = declare("c");
        x = declare("x");
    }

    // A deque never moves its existing strings when it grows, so the data pointer of every cursor
    // made earlier stays valid while later cursors are made.
    std::deque<std::string> sources; // every text a cursor reads stays here

    VkCursor cursor(const std::string& text) {
        const std::string& kept = sources.emplace_back(text);
        return VkCursor{kept.data(), int64_t(kept.size()), 0, 1};
    }

    // Compiles one declaration; the record's outputs and inputs.
    int compile(const std::string& text, int32_t kind, std::vector<int32_t>* outs,
                std::vector<int32_t>* ins, VkCursor* end = nullptr, bool implicit = false) {
        VkCursor c = cursor(text);
        // The record is appended at the current fill, so its first word lies here.
        const int32_t at = block->record_fill;
        const int st =
            compile_handler_decl(block, id, header, library, &c, implicit, kind, nullptr);
        if (end) *end = c;
        // On failure the output vectors are left as they were; callers then check only the status.
        if (st != 0) return st;
        // Record layout: word 0 counts the inputs and word 1 the outputs, then come the outputs,
        // then the inputs. For "(a, b) = size(c)", w[0] is 1 and w[1] is 2, the outputs are
        // w[2..3] and the input is w[4].
        const int32_t* w = words(block) + at;
        outs->assign(w + 2, w + 2 + w[1]);
        ins->assign(w + 2 + w[1], w + 2 + w[1] + w[0]);
        // The compiled value follows the inputs. Its word 1 is a size, its word 2 must be 3, and
        // the record ends 4 + 2 * size words after its start. With size 5 the fill must be value +
        // 14, so any extra or missing word fails the fill check.
        const int32_t value = at + 2 + w[1] + w[0];
        int32_t size = words(block)[value + 1];
        EXPECT_EQ(words(block)[value + 2], 3) << "an inline function";
        EXPECT_EQ(block->record_fill, value + 4 + 2 * size) << text;
        // A successful compile leaves no compile target pending on the instance.
        EXPECT_EQ(find_instance_record(block, id)->compile_target, -1);
        return 0;
    }
};

TEST(HandlerDecl, OutputsInputsAndTheExpressionEnd) {
    Decl t;
    t.setup();
    t.SetUpVars();
    const int32_t a = t.a, b = t.b, c = t.c, x = t.x;
    struct Case {
        const char* text;
        int st;
        std::vector<int32_t> outs, ins;
        // -1 means the cursor must reach the end of the text; any other value is the position
        // where the expression's terminator lies.
        int64_t end; // -1: the whole text
        // The cursor's line after compiling. It is 2 when a newline inside brackets or after a
        // continuation was crossed.
        int32_t line;
    };
    // Inputs are deduplicated in first-seen order ("a = b + c + b" gives b, c). An output that is
    // also read counts as an input, and a statement with no assignment has no outputs. The cursor
    // stops on the newline or semicolon that ends the expression, not one inside a string,
    // brackets or after "...". For example, "a = b' + c\nnext" stops at 10, the newline, because
    // b' is a transpose and not a string.
    const Case cases[] = {
        {"(a, b) = size(c)", 0, {a, b}, {c}, -1, 1},
        {"[a b] = size(c)", 0, {a, b}, {c}, -1, 1},
        {"[a b\n] = size(c)", 0, {a, b}, {c}, -1, 2},
        {"(a, b] = size(c)", ST_VK_UNBALANCED_OUT_ARGS, {}, {}, 0, 0},
        {"(a, b", ST_VK_UNTERMINATED_OUT_ARGS, {}, {}, 0, 0},
        {"(a, b) size(c)", ST_VK_MISSING_EQUAL, {}, {}, 0, 0},
        {"  \n ", ST_VK_MISSING_FUN_DECL, {}, {}, 0, 0},
        {"x = x + 1", 0, {x}, {x}, -1, 1},
        {"a = c + c * c", 0, {a}, {c}, -1, 1},
        {"a = b + c + b", 0, {a}, {b, c}, -1, 1},
        {"disp(1)", 0, {}, {}, -1, 1},
        {"a == b", 0, {}, {a, b}, -1, 1},
        {"a = b' + c\nnext", 0, {a}, {b, c}, 10, 1},
        {"disp('it''s; ok'); next", 0, {}, {}, 17, 1},
        {"a = [b\n c]\nnext", 0, {a}, {b, c}, 10, 2},
        {"a = b + ... % more\n c\nnext", 0, {a}, {b, c}, 21, 2},
        {"a = b; c = 1", 0, {a}, {b}, 5, 1},
    };
    for (const Case& k : cases) {
        std::vector<int32_t> outs, ins;
        VkCursor end{};
        const int st = t.compile(k.text, kMenu, &outs, &ins, &end);
        EXPECT_EQ(st, k.st) << k.text;
        // For error cases only the status is compared; their outputs, end and line are not
        // checked.
        if (st != 0 || k.st != 0) continue;
        EXPECT_EQ(outs, k.outs) << k.text;
        EXPECT_EQ(ins, k.ins) << k.text;
        // For a -1 case the expected end is the cursor's own length, which is the whole text.
        EXPECT_EQ(end.pos, k.end < 0 ? end.length : k.end) << k.text;
        EXPECT_EQ(end.line, k.line) << k.text;
    }
}

// Special variables are accepted only for some kinds: _cursor in kMouseover but not kDraw, and
// _xdatatype in kExport but not kPublic. An unknown name is an error unless the compile is
// implicit, in which case it is declared in the instance.
TEST(HandlerDecl, OutputsBySpecialVariablesAndOwners) {
    Decl t;
    t.setup(2 << 20, true);
    t.SetUpVars();
    struct Case {
        const char* text;
        int32_t kind;
        bool implicit;
        int st;
    };
    const Case cases[] = {
        {"_cursor = 1", kMouseover, false, 0},
        {"_cursor = 1", kDraw, false, ST_VK_UNEXPECTED_STD_VAR},
        {"_xdata = 1", kPublic, false, 0},
        {"_xdatatype = 1", kExport, false, 0},
        {"_xdatatype = 1", kPublic, false, ST_VK_UNEXPECTED_STD_VAR},
        {"_param = 1", kMenu, false, 0},
        {"_title = 1", kDraw, false, 0},
        {"fresh = 1", kMenu, false, ST_VK_VAR_NOT_FOUND},
        {"fresh = 1", kMenu, true, 0},
        {"theirs = 1", kMenu, false, ST_VK_VAR_NOT_FOUND},
        {"theirs = 1", kMenu, true, 0},
    };
    for (const Case& k : cases) {
        std::vector<int32_t> outs, ins;
        EXPECT_EQ(t.compile(k.text, k.kind, &outs, &ins, nullptr, k.implicit), k.st)
            << k.text << " in kind " << k.kind;
    }
    // After the implicit cases both names exist as variables of this instance, including "theirs",
    // which the explicit case rejected as not found.
    EXPECT_TRUE(var_store_has_var(t.store(), t.code_of("fresh"), t.id));
    EXPECT_TRUE(var_store_has_var(t.store(), t.code_of("theirs"), t.id));
}

TEST(HandlerDecl, HasInputsAndTheHeaderId) {
    Decl t;
    t.setup();
    t.SetUpVars();
    // Word 2 of the header is set to -1 so that the check below shows the compile writes the
    // instance id there.
    words(t.block)[t.header + 2] = -1;
    for (const char* text : {"a = 1", "a = b"}) {
        VkCursor c = t.cursor(text);
        bool has_inputs = true;
        ASSERT_EQ(
            compile_handler_decl(t.block, t.id, t.header, t.library, &c, false, kMenu, &has_inputs),
            0);
        // text[4] is the first character after "a = ", so only "a = b" reads an input.
        EXPECT_EQ(has_inputs, text[4] == 'b') << text;
        EXPECT_EQ(words(t.block)[t.header + 2], t.id);
    }
    // Compiled for another library, the file's variables are not its own:
    // b is left to the compiler as a function to be found later.
    VkCursor c = t.cursor("a = b");
    bool has_inputs = true;
    EXPECT_EQ(
        compile_handler_decl(t.block, t.id, t.header, t.library + 1, &c, false, kMenu, &has_inputs),
        0);
    // Under another library b is not taken as a variable, so the record reports no inputs.
    EXPECT_FALSE(has_inputs);
}

TEST(HandlerDecl, RoomIsCheckedBeforeEveryWord) {
    // Room for 2, 4 and 6 words: the counts, the outputs, the input.
    for (int32_t room : {1, 2, 3, 4, 5, 6}) {
        Decl t;
        t.setup();
        t.SetUpVars();
        // The fill is placed room words before the region's end, so each room from 1 to 6 runs out
        // at a different point of the record for "(a, b) = size(c)".
        const int32_t region = record_region_words(t.block);
        // A snapshot of the first 256 name bytes. It is compared after the failure to show that no
        // name was added.
        const std::vector<uint8_t> names(t.names(), t.names() + 256);
        t.block->record_fill = region - room;
        VkCursor c = t.cursor("(a, b) = size(c)");
        EXPECT_EQ(
            compile_handler_decl(t.block, t.id, t.header, t.library, &c, false, kMenu, nullptr),
            ST_VK_FILE_MEMORY)
            << room;
        // The fill never passes the region's end and no compile target is left, so a failed
        // compile leaves the block usable.
        EXPECT_LE(t.block->record_fill, region);
        EXPECT_EQ(std::vector<uint8_t>(t.names(), t.names() + 256), names) << room;
        EXPECT_EQ(find_instance_record(t.block, t.id)->compile_target, -1);
    }
}

TEST(HandlerDecl, VariableStatements) {
    Decl t;
    t.setup();
    struct Case {
        const char* text;
        int st;
        bool definition;
        int64_t end;
    };
    // Names are separated by blanks or commas. "p q, r\nnext" stops on the newline at 6, and "s;
    // next" stops at 2, just past the semicolon. "u = 5" reports a definition and leaves the
    // cursor at 0. "p" fails because the first case already declared it.
    const Case cases[] = {
        {"p q, r\nnext", 0, false, 6},
        {"s; next", 0, false, 2},
        {"u = 5", 0, true, 0},
        {"v w = 5", ST_VK_BAD_VAR_DECL, false, 0},
        {"5", ST_VK_BAD_VAR_DECL, false, 0},
        {"p", ST_VK_VAR_DUPLICATE, false, 0},
    };
    for (const Case& k : cases) {
        VkCursor c = t.cursor(k.text);
        // definition starts as the opposite of the expected value, so the check proves that the
        // call wrote it.
        bool definition = !k.definition;
        EXPECT_EQ(parse_variable_list(t.block, t.id, &c, false, &definition), k.st) << k.text;
        if (k.st != 0) continue;
        EXPECT_EQ(definition, k.definition) << k.text;
        EXPECT_EQ(c.pos, k.end) << k.text;
    }
    for (const char* name : {"p", "q", "r", "s", "u"})
        EXPECT_TRUE(var_store_has_var(t.store(), t.code_of(name), t.id)) << name;

    // With the fourth argument true, the stored code of nd differs from the plain code of its
    // name; the test's message calls this the nondumpable flag.
    VkCursor c = t.cursor("nd");
    bool definition;
    ASSERT_EQ(parse_variable_list(t.block, t.id, &c, true, &definition), 0);
    int32_t code = -1;
    EXPECT_EQ(var_store_var_at(0, t.id, t.store(), true, &code), 0);
    EXPECT_NE(code, t.code_of("nd")) << "nondumpable variables are flagged";
}

TEST(HandlerDecl, DefinitionsBecomeInitOrMake) {
    Decl t;
    t.setup();
    t.SetUpVars();
    struct Case {
        const char* text;
        int32_t kind;
        std::vector<int32_t> ins;
    };
    // A definition with no inputs gives a record of kind 8 and one that reads a gives kind 21; the
    // test's name calls these init and make.
    const Case cases[] = {{"x = 5", 8, {}}, {"x = 2 * a", 21, {t.a}}};
    for (const Case& k : cases) {
        const int32_t at = t.block->record_fill;
        VkCursor c = t.cursor(k.text);
        ASSERT_EQ(compile_variable_definition(t.block, t.id, t.header, t.library, &c, false), 0);
        const int32_t* w = words(t.block) + at;
        EXPECT_EQ(w[0], k.kind) << k.text;
        // Word 1 is the record's size in words, so the record ends exactly at the new fill.
        EXPECT_EQ(at + w[1], t.block->record_fill);
        // Word 2 counts the inputs, which start at word 5.
        EXPECT_EQ(std::vector<int32_t>(w + 5, w + 5 + w[2]), k.ins) << k.text;
    }
}

TEST(HandlerDecl, WatchLists) {
    Decl t;
    t.setup();
    t.SetUpVars();
    struct Case {
        const char* text;
        bool implicit;
        int st;
        std::vector<int32_t> stored;
    };
    // stored holds the words appended. _all is stored as a single 0, and a list as its count
    // followed by codes with repeats kept, so {a, b a} gives 3, a, b, a. A semicolon or newline
    // inside the braces is an error.
    const Case cases[] = {
        {" _all draw()", false, 0, {0}},
        {"{a, b a}", false, 0, {3, t.a, t.b, t.a}},
        {"", false, ST_VK_MISSING_VAR_LIST, {}},
        {"a", false, ST_VK_MISSING_VAR_LIST, {}},
        {"{a, b", false, ST_VK_UNTERMINATED_VAR_LIST, {}},
        {"{a ; }", false, ST_VK_CHAR_IN_VAR_LIST, {}},
        {"{a\n}", false, ST_VK_CHAR_IN_VAR_LIST, {}},
        {"{nope}", false, ST_VK_VAR_NOT_FOUND, {}},
        {"{nope}", true, 0, {1, -1}},
    };
    for (const Case& k : cases) {
        const int32_t at = t.block->record_fill;
        VkCursor c = t.cursor(k.text);
        EXPECT_EQ(parse_watch_list(t.block, t.id, &c, k.implicit), k.st) << k.text;
        if (k.st != 0) continue;
        std::vector<int32_t> stored(words(t.block) + at, words(t.block) + t.block->record_fill);
        // The case {1, -1} is the implicit one: its code is known only after the compile declares
        // "nope", so it is compared with code_of at that point.
        if (k.stored.size() == 2 && k.stored[1] == -1) {
            EXPECT_EQ(stored, (std::vector<int32_t>{1, t.code_of("nope")}));
        } else {
            EXPECT_EQ(stored, k.stored) << k.text;
        }
    }
}

// Appends the make definitions of a text, one a line.
void define_all(Decl& t, const std::string& text) {
    VkCursor c = t.cursor(text);
    // Each call consumes one definition; blanks are skipped before the next one until the text
    // ends.
    while (!c.at_end()) {
        // On failure the message shows the text that remains from the failing definition.
        ASSERT_EQ(compile_variable_definition(t.block, t.id, t.header, t.library, &c, false), 0)
            << text.substr(size_t(c.pos));
        vk_skip_blanks(&c);
    }
}

TEST(HandlerDecl, MakeCycles) {
    {
        Decl t;
        t.setup();
        t.SetUpVars();
        // b reads c and c reads b, so both are named in the error. x depends only on a and is left
        // out.
        define_all(t, "b = max(a, c)\nc = abs(b)\nx = a + 1");
        EXPECT_EQ(check_make_cycles(t.block, t.id), ST_VK_CIRCULAR_MAKE);
        EXPECT_EQ(t.errors, "Circular make dependence for the following variable(s):\nb\nc\n");
    }
    {
        Decl t;
        t.setup();
        t.SetUpVars();
        // b, c and x form a chain without a loop, so no error is written.
        define_all(t, "b = a + 1\nc = b + 1\nx = c + b");
        EXPECT_EQ(check_make_cycles(t.block, t.id), 0);
        EXPECT_EQ(t.errors, "");
    }
    {
        Decl t;
        // 300 variables, each defined from the one before, form a chain 299 deep that
        // check_make_cycles must accept. The 16 MiB block gives room for all the records.
        t.setup(16 << 20);
        std::string chain;
        t.declare("v0");
        for (int k = 1; k < 300; ++k) {
            char line[48];
            std::snprintf(line, sizeof line, "v%d", k);
            t.declare(line);
            std::snprintf(line, sizeof line, "v%d = v%d + 1\n", k, k - 1);
            chain += line;
        }
        define_all(t, chain);
        EXPECT_EQ(check_make_cycles(t.block, t.id), 0);
    }
}

// Sets a variable at the current level to a real scalar.
void set_real(Decl& t, int32_t code, double v) {
    EngineContext* ctx = t.ctx();
    // The value is pushed on the engine stack, its record size measured, room for it set at level
    // -1 in the store, the value copied there and then popped. The stack is left as it was.
    ASSERT_EQ(push_real(ctx, v), 0);
    int32_t units = 0;
    value_record_size(ctx, 0, &units);
    uint8_t* data = nullptr;
    ASSERT_EQ(var_store_set(t.store(), t.id, -1, code, units, &data), 0);
    value_to_record(ctx, 0, data);
    pop_top(ctx);
}

double pop_real(EngineContext* ctx) {
    // -99 is returned if the top is not a real scalar, after the failed expectation.
    double v = -99;
    EXPECT_EQ(arg_get_real_scalar(ctx, 0, &v), 0);
    pop_top(ctx);
    return v;
}

TEST(HandlerDecl, PushHandlerInput) {
    Decl t;
    t.setup(2 << 20, true);
    t.SetUpVars();
    EngineContext* ctx = t.ctx();
    ASSERT_EQ(var_store_reset(t.id, t.store()), 0);
    // Codes beyond kVariableCodeLimit, positive or negative, carry a number that is pushed as a
    // real scalar: limit + 5 yields 5 and -limit - 3 yields -3.
    const int32_t limit = kVariableCodeLimit;
    ASSERT_EQ(push_handler_input(limit + 5, 0, t.block, t.id), 0);
    EXPECT_EQ(pop_real(ctx), 5);
    ASSERT_EQ(push_handler_input(-limit - 3, 0, t.block, t.id), 0);
    EXPECT_EQ(pop_real(ctx), -3);
    // After var_store_reset, a has no value, so its input is an empty matrix.
    ASSERT_EQ(push_handler_input(t.a, 0, t.block, t.id), 0);
    int32_t rows = -1, columns = -1;
    double *re, *im;
    ASSERT_EQ(top_get_matrix(ctx, &rows, &columns, &re, &im), 0);
    EXPECT_EQ(rows * columns, 0) << "undefined gives []";
    pop_top(ctx);

    set_real(t, t.a, 1);
    // begin_undo_step opens a new level, so a holds 1 at the previous level and 2 at the current
    // one.
    ASSERT_EQ(begin_undo_step(t.store(), t.id), 0);
    set_real(t, t.a, 2);
    // The hook's fetch: the name as the argument, the level by previous_level.
    const uintptr_t host = reinterpret_cast<uintptr_t>(&t.block->environment);
    // The hook finds the instance through the environment passed as host, so the environment's id
    // must be set.
    t.block->environment.instance_id = t.id;
    for (int previous = 0; previous < 2; ++previous) {
        // previous_level chooses the level that the hook reads: 0 gives the current value 2, and 1
        // gives the previous value 1.
        find_instance_record(t.block, t.id)->previous_level = uint8_t(previous);
        uint16_t* text;
        // The one-character string "a" pushed here is the hook's argument.
        ASSERT_EQ(push_string(ctx, 1, &text), 0);
        text[0] = 'a';
        ASSERT_EQ(variable_hook(ctx, nullptr, 0, 0, 1, 1, 1, host), 0);
        EXPECT_EQ(pop_real(ctx), previous ? 1 : 2);
    }

    // "theirs" is not declared in this instance, so fetching it fails and err_where names the
    // variable.
    const int32_t theirs = t.code_of("theirs");
    ctx->err_where[0] = 0;
    EXPECT_NE(push_handler_input(theirs, 0, t.block, t.id), 0);
    EXPECT_STREQ(ctx->err_where, "theirs");
}

} // namespace
