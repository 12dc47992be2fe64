// The code behind the user-function table: growing the table (also while
// code runs), freeing a compiled block with the code after it moving down,
// the removal of the temporary command-line function, the reset and
// qualified lookups.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/calls.h"
#include "engine/core/frame_walk.h"
#include "engine/core/funtab.h"
#include "engine/core/interp.h"
#include "system/libraries.h"
#include "tests/engine/core/code_asm.h"
#include "tests/engine/core/task_builder.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

// What the test builtins did.
struct Probe {
    std::vector<double> seen;      // values given to `seen`
    std::vector<std::string> name; // local 0's name at each `name0`
    int32_t release = -1;          // the entry `release` frees
    int grown = 0;                 // growths by `grow`
};
Probe probe;

int b_seen(EngineContext* ctx, int nargin, int, uintptr_t) {
    for (int p = nargin - 1; p >= 0; --p)
        probe.seen.push_back(top_real(ctx, p));
    return stack_drop_below(ctx, 0, nargin);
}

int b_grow(EngineContext* ctx, int, int, uintptr_t) {
    const int32_t before = ctx->fun_max;
    if (int st = grow_function_table(ctx)) return st;
    probe.grown += ctx->fun_max > before ? 1 : 0;
    return 0;
}

int b_release(EngineContext* ctx, int, int, uintptr_t) {
    return release_function_code(probe.release, ctx);
}

int b_fail(EngineContext*, int, int, uintptr_t) {
    return ST_INCOMPATIBLE_SIZE;
}

int b_name0(EngineContext* ctx, int, int, uintptr_t) {
    const char* name = local_names_of_frame(0, ctx);
    probe.name.push_back(name ? std::string(name, size_t(strnlen(name, 32))) : "(none)");
    return 0;
}

// Runs "inner" as a nested run, as a host callback inside a builtin would.
int b_nested(EngineContext* ctx, int, int, uintptr_t) {
    ctx->location.flag = 1;
    const int st = run_by_name(ctx, "inner", 0, 0, 0, false);
    ctx->location.flag = 0;
    return st;
}

BuiltinRecord rec(const char* name, BuiltinHandler h) {
    BuiltinRecord r{reinterpret_cast<const void*>(h), 0, 0, {}, 0, 64, 0, 64};
    for (int i = 0; name[i]; ++i)
        r.name[i] = name[i];
    return r;
}

enum Builtin { LIB, SEEN, GROW, RELEASE, FAIL, NAME0, NESTED };

const BuiltinRecord kTable[] = {
    rec("!funtabtest", nullptr), rec("seen", b_seen),
    rec("grow", b_grow),         rec("release", b_release),
    rec("fail", b_fail),         rec("name0", b_name0),
    rec("nested", b_nested),     {},
};

// A function giving x: {push x, setvar 0, ret}.
FunctionDef constant(const std::string& name, int x, int padding = 0) {
    Asm code;
    for (int k = 0; k < padding; ++k)
        code.op(OP_NOP);
    code.op(OP_PUSHREALINT, {x}).op(OP_SETVAR, {0}).op(OP_RET);
    return {name, 0, {"y"}, {}, 1, code.words()};
}

class FunTabCode : public ::testing::Test {
protected:
    void SetUp() override {
        probe = Probe{};
        const BuiltinRecord* tables[] = {console_.table(), kTable};
        ASSERT_EQ(register_system_libraries(ctx(), tables, 2), 0);
    }

    EngineContext* ctx() const { return eng_.ctx(); }

    int32_t install(const FunctionDef& f) {
        install_function(ctx(), f);
        return ctx()->fun_count - 1;
    }

    int32_t add_entry(int32_t w0, int32_t w1, int32_t w2, int32_t w3) {
        EXPECT_EQ(funtab_reserve_entry(ctx()), 0);
        const int32_t index = ctx()->fun_count++;
        *funtab_entry(ctx(), index) = UserFunctionEntry{w0, w1, w2, w3};
        return index;
    }

    // A code list of n words behind the code (a use list or a class list);
    // returns its stored position.
    int32_t add_list(std::vector<int16_t> words) {
        ctx()->code_used = (ctx()->code_used + 3) & ~3;
        const int32_t position = int32_t(funtab_code_words(ctx()));
        std::memcpy(ctx()->code_base + ctx()->code_used, words.data(), words.size() * 2);
        ctx()->code_used += int32_t(words.size());
        return position + 1;
    }

    // Runs a function with no arguments and one result.
    double call(const std::string& name) {
        EXPECT_EQ(run_by_name(ctx(), name.c_str(), 0, 0, 1, false), 0) << name;
        const double y = top_real(ctx());
        stack_drop_below(ctx(), 0, 1);
        return y;
    }

    std::vector<int16_t> code_at(int64_t position, int64_t words) {
        const int16_t* p = code_origin(ctx()) + position;
        return std::vector<int16_t>(p, p + words);
    }

    // Sets the words free for code to exactly `free`.
    void leave_free(int64_t free) {
        ctx()->code_used = int32_t(ctx()->code_units + ctx()->sym_bytes / 2 - 1 - free);
        ASSERT_EQ(funtab_code_room(ctx()), free);
    }

    TestEngine eng_{1 << 20};
    std::vector<HookCall> log_;
    MockBackend console_{"console", {1, 2}, 1, 1, &log_};
};

// ---------------------------------------------------------------------------
// Growth.

TEST_F(FunTabCode, GrowthTakesEntriesFromTheFreeRoom) {
    struct Case {
        int64_t free;
        int32_t added; // 0: no growth, 205
    };
    const Case cases[] = {{10, 0}, {16, 0}, {17, 2}, {255, 2}, {300, 2}, {600, 2}, {1024, 4}};
    for (const Case& c : cases) {
        TestEngine eng(1 << 18);
        EngineContext* x = eng.ctx();
        x->code_used = int32_t(x->code_units + x->sym_bytes / 2 - 1 - c.free);
        // The code in use ends with a recognisable word.
        x->code_base[x->code_used - 1] = 0x1234;
        const int32_t max = x->fun_max, used = x->code_used;
        const int st = grow_function_table(x);
        EXPECT_EQ(st, c.added ? 0 : ST_TOO_MANY_USER_FUNCTIONS) << c.free;
        EXPECT_EQ(x->fun_max, max + c.added) << c.free;
        EXPECT_EQ(x->code_used, used + 8 * c.added) << c.free;
        EXPECT_EQ(x->code_base[x->code_used - 1], 0x1234) << c.free;
        for (int32_t i = max; i < x->fun_max; ++i)
            EXPECT_EQ(funtab_entry(x, i)->name, 0);
    }
}

TEST_F(FunTabCode, GrownTableKeepsEntriesAndCode) {
    const int32_t a = install(constant("a", 3));
    const int32_t lib =
        add_entry(FUN_ENTRY_LIBRARY, intern(ctx(), "L"), add_list({3, 2, 0, -1, -1}), 0);
    const int32_t global = add_entry(FUN_ENTRY_GLOBAL, intern(ctx(), "g"), 7, -1);
    const UserFunctionEntry before_a = *funtab_entry(ctx(), a);
    const UserFunctionEntry before_lib = *funtab_entry(ctx(), lib);
    const UserFunctionEntry before_global = *funtab_entry(ctx(), global);
    const std::vector<int16_t> code = code_at(0, funtab_code_words(ctx()));
    const int32_t max = ctx()->fun_max;

    ASSERT_EQ(grow_function_table(ctx()), 0);
    EXPECT_GT(ctx()->fun_max, max);
    EXPECT_EQ(code_at(0, funtab_code_words(ctx())), code);
    EXPECT_EQ(std::memcmp(funtab_entry(ctx(), a), &before_a, 16), 0);
    EXPECT_EQ(std::memcmp(funtab_entry(ctx(), lib), &before_lib, 16), 0);
    EXPECT_EQ(std::memcmp(funtab_entry(ctx(), global), &before_global, 16), 0);
    EXPECT_EQ(call("a"), 3.0);
}

TEST_F(FunTabCode, DeclarationGrowsAFullTableAndFailsWithoutRoom) {
    char name[16];
    int k = 0;
    int32_t index = -1;
    auto fill = [&] {
        while (ctx()->fun_count < ctx()->fun_max) {
            std::snprintf(name, sizeof name, "fn%d", k++);
            ASSERT_EQ(
                declare_function(ctx(), name, int(std::strlen(name)), nullptr, 0, 0, {}, 0, &index),
                0);
        }
    };
    fill();
    const int32_t max = ctx()->fun_max;
    ASSERT_EQ(declare_function(ctx(), "extra", 5, nullptr, 0, 0, {}, 0, &index), 0);
    EXPECT_GT(ctx()->fun_max, max);
    EXPECT_EQ(index, max);

    fill();
    leave_free(10);
    const int32_t count = ctx()->fun_count;
    EXPECT_EQ(declare_function(ctx(), "none", 4, nullptr, 0, 0, {}, 0, &index),
              ST_TOO_MANY_USER_FUNCTIONS);
    EXPECT_EQ(ctx()->fun_count, count);
    // An existing function is still found and kept.
    EXPECT_EQ(declare_function(ctx(), "fn0", 3, nullptr, 0, 0, {}, 0, &index), 0);
}

TEST_F(FunTabCode, NoGrowthWhileACompilationFillsTheCode) {
    ctx()->code_writing = 1;
    const int32_t max = ctx()->fun_max;
    EXPECT_EQ(grow_function_table(ctx()), ST_TOO_MANY_USER_FUNCTIONS);
    EXPECT_EQ(ctx()->fun_max, max);
    ctx()->code_writing = 0;
}

// The table grows while frames, their return locations, a try location and
// the local names of running functions lie in the code: all stay valid.
TEST_F(FunTabCode, GrowthWhileCodeRunsKeepsLocations) {
    install({"sub",
             0,
             {"y"},
             {},
             1,
             Asm()
                 .builtin(GROW, 0, 0)
                 .builtin(NAME0, 0, 0)
                 .op(OP_PUSHREALINT, {7})
                 .op(OP_SETVAR, {0})
                 .op(OP_RET)
                 .words()});
    install({"thrower",
             0,
             {},
             {},
             0,
             Asm().builtin(GROW, 0, 0).builtin(FAIL, 0, 0).op(OP_RET).words()});
    Asm main;
    main.op(OP_PUSHREALINT, {1}).builtin(SEEN, 1, 0).setcatch("catch", 0);
    main.op(OP_CALL, {intern(ctx(), "sub"), 0, 1}).builtin(SEEN, 1, 0);
    main.builtin(GROW, 0, 0).op(OP_CALL, {intern(ctx(), "thrower"), 0, 0});
    main.op(OP_PUSHREALINT, {0}).builtin(SEEN, 1, 0).op(OP_RET);
    main.label("catch").builtin(GROW, 0, 0).builtin(NAME0, 0, 0);
    main.op(OP_PUSHREALINT, {2}).builtin(SEEN, 1, 0).op(OP_RET);
    install({"main", 0, {"r"}, {}, 0, main.words()});

    const int32_t max = ctx()->fun_max;
    ASSERT_EQ(run_by_name(ctx(), "main", 0, 0, 0, false), 0);
    EXPECT_EQ(probe.grown, 4);
    EXPECT_GT(ctx()->fun_max, max);
    EXPECT_EQ(probe.seen, (std::vector<double>{1, 7, 2}));
    EXPECT_EQ(probe.name, (std::vector<std::string>{"y", "r"}));
    EXPECT_EQ(ctx()->frame, 0);
    EXPECT_EQ(call("sub"), 7.0);
}

// ---------------------------------------------------------------------------
// Freeing compiled code.

// A global whose cell number looks like a position between the freed block
// and the next one does not cut the move short, and keeps its cell.
TEST_F(FunTabCode, ReleaseMovesLaterCodeAndPositionsButNoGlobalCells) {
    const int32_t a = install(constant("a", 1, 40));
    const int32_t b = install(constant("b", 2));
    const int64_t a_at = funtab_entry_position(funtab_entry(ctx(), a));
    const int64_t b_at = funtab_entry_position(funtab_entry(ctx(), b));
    const int32_t global = add_entry(FUN_ENTRY_GLOBAL, intern(ctx(), "g"), int32_t(a_at + 9), -1);
    const int32_t lib =
        add_entry(FUN_ENTRY_LIBRARY, intern(ctx(), "L"), add_list({3, 2, 0, -1, 0}), 0);
    const int32_t prec = add_entry(FUN_ENTRY_PRECEDENCE, intern(ctx(), "C"), add_list({1, 2}), 1);
    const int32_t c = install(constant("c", 3));
    const int64_t later = funtab_code_words(ctx()) - b_at;
    const std::vector<int16_t> moved = code_at(b_at, later);
    const int32_t used = ctx()->code_used;
    const int32_t lib_code = funtab_entry(ctx(), lib)->code;
    const int32_t prec_code = funtab_entry(ctx(), prec)->code;
    const int32_t c_code = funtab_entry(ctx(), c)->code;

    ASSERT_EQ(release_function_code(a, ctx()), 0);
    const int64_t shift = b_at - a_at;
    EXPECT_EQ(funtab_entry(ctx(), a)->code, kFunDeclared);
    EXPECT_EQ(funtab_entry_position(funtab_entry(ctx(), b)), a_at);
    EXPECT_EQ(funtab_entry(ctx(), lib)->code, lib_code - shift);
    EXPECT_EQ(funtab_entry(ctx(), prec)->code, prec_code - shift);
    EXPECT_EQ(funtab_entry(ctx(), c)->code, c_code - shift);
    EXPECT_EQ(funtab_entry(ctx(), global)->code, int32_t(a_at + 9));
    EXPECT_EQ(ctx()->code_used, used - shift);
    EXPECT_EQ(code_at(a_at, later), moved);
    EXPECT_EQ(call("b"), 2.0);
    EXPECT_EQ(call("c"), 3.0);
    // The use list is still read where it moved.
    EXPECT_EQ(find_function(nullptr, "b", 1, ctx(), -1, lib, true, nullptr), b);

    // Freeing the last block gives its words back.
    const int64_t c_at = funtab_entry_position(funtab_entry(ctx(), c));
    ASSERT_EQ(release_function_code(c, ctx()), 0);
    EXPECT_EQ(funtab_code_words(ctx()), c_at);
    // Nothing to free, or no function: nothing changes.
    EXPECT_EQ(release_function_code(c, ctx()), 0);
    EXPECT_EQ(release_function_code(global, ctx()), 0);
    EXPECT_EQ(funtab_entry(ctx(), global)->code, int32_t(a_at + 9));
    EXPECT_EQ(release_function_code(ctx()->fun_count, ctx()), ST_ILLEGAL);
}

// A running function frees a block after its own code, which moves, and one
// before it, whose words then stay, so that the running code keeps its place.
TEST_F(FunTabCode, ReleaseNeverMovesCodeThatRuns) {
    const int32_t before = install(constant("before", 5));
    install({"main",
             0,
             {"r"},
             {},
             0,
             Asm()
                 .op(OP_PUSHREALINT, {1})
                 .builtin(SEEN, 1, 0)
                 .builtin(RELEASE, 0, 0)
                 .builtin(NAME0, 0, 0)
                 .op(OP_PUSHREALINT, {2})
                 .builtin(SEEN, 1, 0)
                 .op(OP_RET)
                 .words()});
    const int32_t after = install(constant("after", 6));
    struct Case {
        int32_t release;
        bool moves;
    };
    for (const Case c : {Case{after, true}, Case{before, false}}) {
        probe.seen.clear();
        probe.name.clear();
        probe.release = c.release;
        const int32_t used = ctx()->code_used;
        ASSERT_EQ(run_by_name(ctx(), "main", 0, 0, 0, false), 0);
        EXPECT_EQ(probe.seen, (std::vector<double>{1, 2})) << c.release;
        EXPECT_EQ(probe.name, (std::vector<std::string>{"r"})) << c.release;
        EXPECT_EQ(funtab_entry(ctx(), c.release)->code, kFunDeclared);
        EXPECT_EQ(ctx()->code_used < used, c.moves) << c.release;
    }
}

// Where the run below a nested run goes on is known only to its host: the
// code stays where it is, even when that run's function keeps no names.
TEST_F(FunTabCode, ReleaseDuringANestedRunMovesNothing) {
    // The nested run's code lies before the freed block, the code it
    // returns to after it.
    install({"inner", FB_NO_NAMES, {}, {}, 0, Asm().builtin(RELEASE, 0, 0).op(OP_RET).words()});
    probe.release = install(constant("before", 5));
    install({"outer",
             FB_NO_NAMES,
             {},
             {},
             0,
             Asm()
                 .op(OP_PUSHREALINT, {1})
                 .builtin(SEEN, 1, 0)
                 .builtin(NESTED, 0, 0)
                 .op(OP_PUSHREALINT, {2})
                 .builtin(SEEN, 1, 0)
                 .op(OP_RET)
                 .words()});
    const int32_t used = ctx()->code_used;
    ASSERT_EQ(run_by_name(ctx(), "outer", 0, 0, 0, false), 0);
    EXPECT_EQ(probe.seen, (std::vector<double>{1, 2}));
    EXPECT_EQ(funtab_entry(ctx(), probe.release)->code, kFunDeclared);
    EXPECT_EQ(ctx()->code_used, used);
}

TEST_F(FunTabCode, ReleaseKeepsTheCodeOfASuspendedTask) {
    install(constant("main", 1));
    const int32_t late = install(constant("late", 2));
    const int32_t task = make_task(ctx(), {"late"});
    ASSERT_NE(task, 0);
    const int32_t used = ctx()->code_used;
    ASSERT_EQ(release_function_code(late, ctx()), 0);
    EXPECT_EQ(funtab_entry(ctx(), late)->code, kFunDeclared);
    EXPECT_EQ(ctx()->code_used, used);
    task_remove(ctx(), task);
}

// ---------------------------------------------------------------------------
// The temporary function and the reset.

TEST_F(FunTabCode, PopTemporaryRemovesOnlyTheTemporaryFunction) {
    install(constant("keep", 1));
    const int32_t base_count = ctx()->fun_count;
    const int32_t base_used = ctx()->code_used;

    // Compiled and last: entry and code go.
    install(constant("_d_", 9));
    ASSERT_EQ(funtab_pop_temporary(ctx()), 0);
    EXPECT_EQ(ctx()->fun_count, base_count);
    EXPECT_EQ(ctx()->code_used, (base_used + 3) & ~3);

    // Declared only (it failed to compile): the code stays as it was.
    add_entry(intern(ctx(), "_d_"), 0, kFunDeclared, 0);
    const int32_t used = ctx()->code_used;
    ASSERT_EQ(funtab_pop_temporary(ctx()), 0);
    EXPECT_EQ(ctx()->fun_count, base_count);
    EXPECT_EQ(ctx()->code_used, used);

    // No temporary function: the last function entry is no temporary one.
    ASSERT_EQ(funtab_pop_temporary(ctx()), 0);
    EXPECT_EQ(ctx()->fun_count, base_count);
    EXPECT_EQ(call("keep"), 1.0);
}

// While "_d_" ran, a function compiled after it and a global was created:
// both stay, the helper's code moves down, and "_d_" stays declared.
TEST_F(FunTabCode, PopTemporaryKeepsWhatCameAfterIt) {
    const int32_t d = install(constant("_d_", 9, 20));
    const int64_t d_at = funtab_entry_position(funtab_entry(ctx(), d));
    const int32_t helper = install(constant("helper", 4));
    const int32_t global = add_entry(FUN_ENTRY_GLOBAL, intern(ctx(), "g"), 3, -1);
    const int32_t count = ctx()->fun_count;
    ASSERT_EQ(funtab_pop_temporary(ctx()), 0);
    EXPECT_EQ(ctx()->fun_count, count);
    EXPECT_EQ(funtab_entry(ctx(), d)->code, kFunDeclared);
    EXPECT_EQ(funtab_entry_position(funtab_entry(ctx(), helper)), d_at);
    EXPECT_EQ(funtab_entry(ctx(), global)->code, 3);
    EXPECT_EQ(call("helper"), 4.0);
}

TEST_F(FunTabCode, ResetEmptiesTableAndCodeUnlessCodeIsLive) {
    install(constant("a", 1));
    add_entry(FUN_ENTRY_GLOBAL, intern(ctx(), "g"), 3, -1);
    // A suspended location in the code keeps everything.
    const CodeLocation saved = ctx()->location;
    ctx()->location = CodeLocation{1, 0, 12};
    const int32_t count = ctx()->fun_count, used = ctx()->code_used;
    EXPECT_EQ(funtab_reset(ctx()), ST_BUSY);
    EXPECT_EQ(ctx()->fun_count, count);
    EXPECT_EQ(ctx()->code_used, used);
    ctx()->location = saved;

    ASSERT_EQ(funtab_reset(ctx()), 0);
    EXPECT_EQ(ctx()->fun_count, 1);
    EXPECT_EQ(ctx()->code_used, 8 * ctx()->fun_max);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(funtab_entry(ctx(), i)->name, 0);
    EXPECT_EQ(run_by_name(ctx(), "a", 0, 0, 1, false), ST_UNDEFINED_FUNCTION);
}

// ---------------------------------------------------------------------------
// Qualified names.

TEST_F(FunTabCode, QualifiedNames) {
    const int32_t area = add_entry(intern(ctx(), "area"), 0, 0, intern(ctx(), "Shape"));
    const int32_t ctor = add_entry(intern(ctx(), "Shape"), 0, 0, intern(ctx(), "Shape"));
    const int32_t f = add_entry(intern(ctx(), "f"), 0, 0, 0);
    intern(ctx(), "Other");
    struct Case {
        const char* name;
        int max_len;
        int32_t expected;
    };
    const Case cases[] = {
        {"Shape::area", 32, area},
        {"area", 32, -1},
        {"Shape", 32, ctor},
        {"Shape::Shape", 32, ctor},
        {"Shape:area", 32, -1},
        {"Other::area", 32, -1},
        {"f", 32, f},
        {"Shape::area", 5, ctor},
        {"Shape::", 32, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_function_qualified(c.max_len, c.name, ctx(), 0), c.expected) << c.name;
}

// ---------------------------------------------------------------------------
// Input and output counts of functions given as arguments.

// A typed block whose payload starts with the given 16-bit words.
int push_words(EngineContext* ctx, int32_t kind, const std::vector<int16_t>& words) {
    std::vector<uint64_t> payload((words.size() * 2 + 7) / 8 + 1, 0);
    std::memcpy(payload.data(), words.data(), words.size() * 2);
    return push_raw(ctx, VALUE_TYPED, kind, payload);
}

TEST_F(FunTabCode, ArgumentCountsOfNamesInlineFunctionsAndReferences) {
    install({"two", FB_VARARGOUT, {"y", "a", "b"}, {1, 2}, 1, Asm().op(OP_RET).words()});
    struct Case {
        std::string name;
        int status;
        int inputs, outputs;
    };
    const Case cases[] = {
        {"two", 0, 2, 1},
        {"seen", 0, 64, 64},
        {"horzcat", 0, 32767, 1},
        {"nosuchfunction", ST_UNDEFINED_NAME, -1, -1},
        {std::string(33, 'x'), ST_UNDEFINED_FUNCTION, -1, -1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(push_text(ctx(), c.name), 0);
        int in = -1, out = -1;
        EXPECT_EQ(function_arg_counts(&out, 0, ctx(), 0, 0, &in), c.status) << c.name;
        EXPECT_EQ(in, c.inputs) << c.name;
        EXPECT_EQ(out, c.outputs) << c.name;
        stack_drop_below(ctx(), 0, 1);
    }
    // An inline function: {words, header, input slots, code ..., text length}.
    ASSERT_EQ(push_words(ctx(), BLOCK_INLINE_FUNCTION, {9, 0, 4, 3, 2, 1, 1, 2, 3, OP_RET, 0}), 0);
    ASSERT_EQ(push_real(ctx(), 1), 0);
    int in = -1, out = -1;
    EXPECT_EQ(function_arg_counts(&out, 1, ctx(), 0, 0, &in), 0);
    EXPECT_EQ(in, 3);
    EXPECT_EQ(out, 2);
    // A reference names the function: {length, calling library, name}.
    ASSERT_EQ(push_words(ctx(), BLOCK_FUNCTION_REF, {3, 0, 't' | 'w' << 8, 'o'}), 0);
    EXPECT_EQ(function_arg_counts(&out, 0, ctx(), 0, 0, &in), 0);
    EXPECT_EQ(in, 2);
    EXPECT_EQ(out, 1);
    // Another value is no function.
    EXPECT_EQ(function_arg_counts(&out, 1, ctx(), 0, 0, &in), ST_WRONG_TYPE);
}

} // namespace
