// Objects from source, at optimisation levels 1 and 4: the methods of a
// native class (a builtin table with class records) chosen by their count
// limits when an operation fails on its objects, the precedence entries
// that superiorto writes, and the where text of a missing method.
// Classes written in the language are tested in tests/lang/classes.
#include <cstring>

#include "engine/core/builtins.h"
#include "engine/core/calls.h"
#include "engine/core/funtab.h"
#include "tests/engine/compiler/source_runner.h"

namespace {

// A native class "quat" (class 1 of its table) whose objects hold a double.
double quat_value(EngineContext* ctx, int position) {
    void* data = nullptr;
    double x = 0;
    if (arg_get_own_object(ctx, position, nullptr, &data) == 0) std::memcpy(&x, data, 8);
    return x;
}

int push_quat(EngineContext* ctx, double x) {
    void* data;
    if (int st = push_object_block(ctx, 8, &data)) return st;
    std::memcpy(data, &x, 8);
    return 0;
}

// A number, or the value of a quat.
double operand(EngineContext* ctx, int position) {
    double x;
    return arg_get_real_scalar(ctx, position, &x) == 0 ? x : quat_value(ctx, position);
}

int quat_new(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = push_quat(ctx, operand(ctx, 0))) return st;
    return stack_drop_below(ctx, 1, nargin);
}

int quat_plus(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = push_quat(ctx, operand(ctx, 1) + operand(ctx, 0))) return st;
    return stack_drop_below(ctx, 1, nargin);
}

// The selector tells the records of one name apart: the result is the
// selector and the object's value.
int quat_tagged(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    if (int st = push_real(ctx, double(selector) + quat_value(ctx, nargin - 1))) return st;
    return stack_drop_below(ctx, 1, nargin);
}

int quat_two(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = push_real(ctx, 8)) return st;
    if (int st = push_real(ctx, 7)) return st;
    return stack_drop_below(ctx, 2, nargin);
}

// subsref(q, s): the value, times 10 for a field, the subs struct checked.
int quat_subsref(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (!value_is_struct(ctx, 0)) return ST_WRONG_ARG_TYPE;
    const bool field = arg_push_field(ctx, 0, ctx->sym_type) == 0 && value_is_char(ctx, 0);
    uint16_t* units = nullptr;
    int32_t n = 0;
    if (field) arg_get_string16(ctx, 0, &units, &n);
    const double scale = n == 1 && units[0] == '.' ? 10 : 1;
    if (field) pop_top(ctx);
    if (int st = push_real(ctx, scale * quat_value(ctx, 1))) return st;
    return stack_drop_below(ctx, 1, nargin);
}

// subsasgn(q, s, v): a quat holding v.
int quat_subsasgn(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (!value_is_struct(ctx, 1)) return ST_WRONG_ARG_TYPE;
    if (int st = push_quat(ctx, operand(ctx, 0))) return st;
    return stack_drop_below(ctx, 1, nargin);
}

const void* fn(BuiltinHandler h) {
    return reinterpret_cast<const void*>(h);
}

const BuiltinRecord kQuatTable[] = {
    {fn(quat_new), 0, -1, "quat", 1, 1, 1, 1},
    {fn(quat_plus), 0, 1, "plus", 2, 2, 1, 1},
    {fn(quat_tagged), 1000, 1, "sum", 1, 1, 0, 1},
    {fn(quat_tagged), 2000, 1, "sum", 2, 2, 0, 1},
    {fn(quat_tagged), 10000, 1, "weigh", 1, 1, 0, 1},
    {fn(quat_tagged), 20000, 1, "weigh", 2, 2, 0, 1},
    {fn(quat_tagged), 30000, 1, "weigh", 3, 64, 0, 1},
    {fn(quat_two), 0, 1, "size", 1, 1, 2, 2},
    {fn(quat_tagged), 100, 1, "size", 1, 1, 0, 1},
    {fn(quat_subsref), 0, 1, "subsref", 2, 2, 1, 1},
    {fn(quat_subsasgn), 0, 1, "subsasgn", 3, 3, 1, 1},
    {},
};

class Objects : public ::testing::TestWithParam<int> {};

struct NativeCase {
    const char* what;
    const char* body; // of main, after q = quat(2)
    const char* result;
    int status = 0;
};

const NativeCase kNativeCases[] = {
    {"records chosen by their count limits",
     "  a = q + 1;\n"
     "  b = 1 + a;\n"
     "  [m, n] = size(b);\n"
     "  r = [sum(a), sum(a, 2), m, n, size(b)];\n"
     "  r = [r, weigh(a), weigh(a, 1), weigh(a, 1, 1), weigh(a, 1, 2, 3)];\n",
     "[1003 2003 7 8 104 10003 20003 30003 30003]"},
    {"indexing by subsref and subsasgn",
     "  a = q.re;\n"
     "  b = q(1, :);\n"
     "  q.re = 5;\n"
     "  c = q(1);\n"
     "  q(1) = 6;\n"
     "  d = q{1};\n"
     "  q{2} = 7;\n"
     "  r = [a, b, c, d, q(1), sum(q)];\n",
     "[20 2 5 6 7 1007]"},
    {"no record of the class takes the call: the operation's own error", "  r = q - 1;\n", "",
     ST_WRONG_ARG_TYPE},
};

TEST_P(Objects, NativeClassMethods) {
    for (const NativeCase& c : kNativeCases) {
        SourceRunner r(GetParam(), size_t(1) << 21, kQuatTable);
        ASSERT_EQ(r.define(std::string("function r = main()\n  q = quat(2);\n") + c.body), 0)
            << c.what;
        std::vector<std::string> out;
        ASSERT_EQ(r.call("main", {}, 1, &out), c.status) << c.what << r.shown_errors();
        if (c.status == 0) {
            EXPECT_EQ(out.at(0), c.result) << c.what;
        }
    }
}

// A native method is called by the retry, not by its call instruction: a
// sandboxed function still reaches only the builtins of '!' libraries.
TEST_P(Objects, ASandboxedFunctionReachesNoNativeMethodOfOtherLibraries) {
    SourceRunner r(GetParam(), size_t(1) << 21, kQuatTable);
    int32_t boxed = -1;
    ASSERT_EQ(r.define("function r = boxed(q)\n  r = q + 1;\n", 1, &boxed), 0);
    auto* block = const_cast<FunctionBlockHeader*>(compiled_function_block(r.ctx(), boxed));
    block->flags = int16_t(block->flags | FB_SANDBOXED);
    ASSERT_EQ(r.define("function r = main()\n  r = boxed(quat(2));\n"), 0);
    EXPECT_EQ(r.call("main", {}, 1), ST_SECURITY);
}

const char kRanks[] = "function o = Low::Low()\n"
                      "  o = class(struct('v', 1), 'Low');\n"
                      "function o = High::High()\n"
                      "  superiorto('Low', 'Mid');\n"
                      "  superiorto('Low', 'Mid');\n"
                      "  inferiorto('Top');\n"
                      "  o = class(struct('v', 2), 'High');\n";

int precedence_entries(EngineContext* ctx, const char* cls) {
    const int32_t sym = sym_find(ctx, cls, -1);
    int n = 0;
    for (int32_t i = 1; i < ctx->fun_count; ++i) {
        const UserFunctionEntry* e = funtab_entry(ctx, i);
        n += e->name == FUN_ENTRY_PRECEDENCE && e->flags == sym;
    }
    return n;
}

TEST_P(Objects, PrecedenceIsRecordedOnceInsideAMethodAndRefusedOutside) {
    SourceRunner r(GetParam());
    ASSERT_EQ(r.define_all(kRanks), 0);
    ASSERT_EQ(r.define("function r = main()\n"
                       "  a = High();\n"
                       "  b = High();\n"
                       "  r = class(b);\n"),
              0);
    std::vector<std::string> out;
    ASSERT_EQ(r.call("main", {}, 1, &out), 0) << r.shown_errors();
    EXPECT_EQ(out[0], "'High'");
    // One entry for each different list, however often the calls ran.
    EXPECT_EQ(precedence_entries(r.ctx(), "High"), 2);
    const int32_t high = sym_find(r.ctx(), "High", -1);
    EXPECT_TRUE(class_precedence(r.ctx(), high, sym_find(r.ctx(), "Mid", -1)));
    EXPECT_FALSE(class_precedence(r.ctx(), high, sym_find(r.ctx(), "Top", -1)));

    ASSERT_EQ(r.define("function outside()\n"
                       "  superiorto('Low');\n"),
              0);
    EXPECT_EQ(r.call("outside", {}, 0), ST_NOT_IN_METHOD);
    EXPECT_EQ(precedence_entries(r.ctx(), "High"), 2);
}

TEST_P(Objects, AMissingMethodIsNamedWithItsClass) {
    SourceRunner r(GetParam());
    ASSERT_EQ(r.define("function o = Bare::Bare()\n"
                       "  o = class(struct('v', 1), 'Bare');\n"),
              0);
    const struct {
        const char* statement;
        const char* where;
    } cases[] = {
        {"r = o + 1;", "Bare::plus"},   {"r = abs(o);", "Bare::abs"},
        {"r = o.v;", "Bare::subsref"},  {"r = o(1);", "Bare::subsref"},
        {"o.v = 2;", "Bare::subsasgn"}, {"o(2) = 2;", "Bare::subsasgn"},
        {"r = o(end);", "Bare::end"},
    };
    for (const auto& c : cases) {
        const std::string name = "f" + std::to_string(&c - cases);
        ASSERT_EQ(r.define("function r = " + name + "()\n  r = 0;\n  o = Bare();\n  " +
                           c.statement + "\n"),
                  0)
            << c.statement;
        EXPECT_EQ(r.call(name, {}, 1), ST_UNDEFINED_FUNCTION) << c.statement;
        EXPECT_STREQ(r.ctx()->err_where, c.where) << c.statement;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, Objects, ::testing::Values(1, 4));

} // namespace
