// Expressions compiled from text and run by the interpreter inside a
// hand-built function header, "function r = t(a, b, c)", at optimisation
// levels 1 and 4: both give the value expected, byte for byte.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/calls.h"
#include "engine/core/interp.h"
#include "tests/engine/compiler/expr_fixture.h"
#include "tests/engine/core/code_asm.h"

namespace {

using Pusher = std::function<int(EngineContext*)>;

// Returns a closure that captures x by value and pushes it as a double scalar when called, passing
// on push_real's status. Because values are built only when called, check can push the same inputs
// again for each optimisation level.
Pusher real(double x) {
    return [x](EngineContext* ctx) { return push_real(ctx, x); };
}

// Same pattern as real: the real and imaginary parts are captured by value, and the complex scalar
// is pushed only when the closure runs.
Pusher complex(double re, double im) {
    return [re, im](EngineContext* ctx) { return push_complex(ctx, re, im); };
}

// Pushes a 1-by-1 integer array whose elements are `size` bytes wide, signed or unsigned as asked,
// then fills in its one element from `value`.
Pusher int_scalar(int size, bool is_unsigned, int64_t value) {
    return [=](EngineContext* ctx) {
        const int32_t dims[2] = {1, 1};
        void* data;
        // On a failed push the status is returned at once and `data` is never written.
        if (int st = push_int_array(ctx, 2, dims, size, is_unsigned, &data)) return st;
        // This copies the first `size` bytes of the 64-bit value. They are its low-order bytes
        // only on a little-endian host. There, int_scalar(1, true, 255) stores a single byte with
        // every bit set.
        std::memcpy(data, &value, size_t(size));
        return 0;
    };
}

Pusher text(const std::string& s) {
    return [s](EngineContext* ctx) { return push_text(ctx, s); };
}

Pusher logical(bool b) {
    return [b](EngineContext* ctx) { return push_bool(ctx, b); };
}

// A matrix given row by row.
Pusher matrix(int32_t m, int32_t n, std::vector<double> xs) {
    // The closure captures m, n and xs by copy, so the vector still exists when the pusher runs
    // long after the call that built it.
    return [=](EngineContext* ctx) {
        double* re = nullptr;
        if (int st = push_matrix(ctx, m, n, &re, nullptr)) return st;
        // For an empty matrix such as matrix(0, 0, {}) the copy is skipped, so neither buffer is
        // touched. Otherwise the values are copied unchanged, in the order given, at 8 bytes each.
        if (!xs.empty()) std::memcpy(re, xs.data(), xs.size() * 8);
        return 0;
    };
}

// A 1-by-n row. For example, row({1, 2}) is matrix(1, 2, {1, 2}).
Pusher row(const std::vector<double>& xs) {
    return matrix(1, int32_t(xs.size()), xs);
}

// An input value: a number or any value pushed by hand.
struct Input {
    // Not explicit, so case lists can write plain numbers such as {1, 2, 3} next to hand-built
    // pushers such as row({5, 6, 7}).
    Input(double x) : push(real(x)) {}
    // Also implicit, so any Pusher (text, matrix, object and so on) can stand as an input.
    Input(Pusher p) : push(std::move(p)) {}
    Pusher push;
};

// One run case. `expected` builds the reference value on the stack, and its record is compared
// word for word with the record of the compiled expression's result.
struct RunCase {
    const char* source;
    // Cases may give fewer than three inputs. Only those given are pushed and counted for the
    // call, so unused parameters stay unset.
    std::vector<Input> inputs; // a, b, c
    Pusher expected;
};

class ExprRun : public ExprFixture {
protected:
    // Replaces the fixture's locals with r, a, b, c, x in slots 0 to 4. The compiled code then
    // reads a, b and c from slots 1 to 3 and x from slot 4, matching the input lists passed to
    // install.
    void SetUp() override {
        ExprFixture::SetUp();
        names_.clear();
        for (const char* n : {"r", "a", "b", "c", "x"})
            add_local(n);
        // f(x) = x, compiled from its text as well.
        const ExprResult body = compile("x");
        ASSERT_EQ(body.status, 0);
        // f takes its single input into slot 4 (x), so its body "x" returns the argument
        // unchanged.
        install("f", {4}, body.words);
    }

    // Appends OP_SETVAR 0 and OP_RET to the compiled words, so the value the expression leaves is
    // stored in slot 0 (r), the function's one output, before returning. The locals are listed in
    // the same order as in SetUp, so the slot numbers baked into the code match.
    void install(const std::string& name, std::vector<int16_t> inputs, std::vector<CodeWord> code) {
        code.push_back(OP_SETVAR);
        code.push_back(0);
        code.push_back(OP_RET);
        install_function(ctx_, {name, 0, {"r", "a", "b", "c", "x"}, inputs, 1, code});
    }

    // The record bytes of the value on top, popped.
    std::vector<uint64_t> pop_record() {
        // Asks the size of the top value in units and allocates two more words than that, since
        // the record needs them. It then writes the record and removes the value, leaving the
        // stack as it was before the value was pushed.
        int32_t units = 0;
        EXPECT_EQ(value_record_size(ctx_, 0, &units), 0);
        std::vector<uint64_t> rec(size_t(units) + 2);
        EXPECT_EQ(value_to_record(ctx_, 0, rec.data()), 0);
        stack_drop_below(ctx_, 0, 1);
        return rec;
    }

    // Compiles the source at the level, runs it on the inputs and returns
    // the record of its value.
    std::vector<uint64_t> run(const RunCase& c, int level, int* status) {
        // Static across every test in the process, so each compiled body is installed under a
        // fresh name (t0, t1, ...) and never meets an earlier function of the same name.
        static int serial = 0;
        // The level must be set before compiling, because it decides how the expression compiles.
        // Level 4 folds patterns that level 1 leaves for the interpreter.
        ctx_->optimization = level;
        const ExprResult r = compile(c.source);
        *status = r.status;
        // A compile failure is reported through *status with an empty record, and nothing is
        // installed or run.
        if (r.status) return {};
        std::string name = "t";
        name += std::to_string(serial++);
        install(name, {1, 2, 3}, r.words);
        // Inputs are pushed in order a, b, c, and their count goes to the call. A case with one
        // input therefore passes one argument.
        for (const Input& in : c.inputs)
            EXPECT_EQ(in.push(ctx_), 0);
        *status = run_by_name(ctx_, name.c_str(), 0, int(c.inputs.size()), 1, false);
        // A failed run also gives an empty record. check then reports both the status and the
        // mismatch.
        if (*status) return {};
        return pop_record();
    }

    // Builds and records the expected value first, independently of any compiled code. It then
    // compiles and runs the source at level 1 and at level 4. Each level must succeed and give
    // exactly the same record words as the reference.
    void check(const RunCase& c) {
        // If the reference value cannot be pushed, this check stops before comparing anything.
        ASSERT_EQ(c.expected(ctx_), 0);
        const std::vector<uint64_t> expected = pop_record();
        for (int level : {1, 4}) {
            int status = -1;
            const std::vector<uint64_t> got = run(c, level, &status);
            EXPECT_EQ(status, 0) << c.source << " at level " << level;
            EXPECT_EQ(got, expected) << c.source << " at level " << level;
        }
    }
};

TEST_F(ExprRun, LiteralsConditionalsAndCallsRunAlikeAtLevels1And4) {
    // The short-circuit cases return an operand, not a logical value. For example, "a || b && c"
    // with a = 0, b = 1, c = 9 finds a false and b true, so b && c yields c and the result is
    // real(9).
    const RunCase cases[] = {
        {"2.5", {}, real(2.5)},
        {"40000", {}, real(40000)},
        {"0x1F", {}, real(31)},
        {"3i", {}, complex(0, 3)},
        {"2.5i", {}, complex(0, 2.5)},
        {"12int8", {}, int_scalar(1, false, 12)},
        {"70000uint32", {}, int_scalar(4, true, 70000)},
        {"'abc'", {}, text("abc")},
        {"pi", {}, real(3.141592653589793)},
        {"a", {7}, real(7)},
        {"a ? b : c", {1, 2, 3}, real(2)},
        {"a ? b : c", {0, 2, 3}, real(3)},
        {"a ? (b ? 4 : 5) : 6", {1, 0, 0}, real(5)},
        {"a ? 4 : b ? 5 : 6", {0, 0, 0}, real(6)},
        {"a && b", {0, 2, 0}, real(0)},
        {"a && b", {1, 2, 0}, real(2)},
        {"a || b", {3, 0, 0}, real(3)},
        {"a || b && c", {0, 1, 9}, real(9)},
        {"a && 2.5 || c", {1, 0, 9}, real(2.5)},
        {"f(2.5)", {}, real(2.5)},
        {"f(a ? 1.5 : 2.5)", {0, 0, 0}, real(2.5)},
        {"f(f(b))", {0, 4, 0}, real(4)},
    };
    for (const RunCase& c : cases)
        check(c);
}

// Operators, casts and the folded patterns: the interpreter computes at
// level 1 what folding computed at level 4. Disabled until the interpreter
// hands the operator and cast instructions to their bodies.
TEST_F(ExprRun, ArithmeticAndComparisonsRunAlikeAtLevels1And4) {
    // The expected values show the cast rules. int8(300) gives 44, because 300 − 256 = 44: the
    // value wraps instead of saturating. uint32(-2) gives 4294967294, which is 2^32 − 2. Casts to
    // unsigned types wrap in the same way.
    const RunCase cases[] = {
        {"a-b-c", {10, 3, 2}, real(5)},
        {"2^3^2", {}, real(64)},
        {"-2^2", {}, real(-4)},
        {"2^-1", {}, real(0.5)},
        {"a + b*c", {1, 2, 3}, real(7)},
        {"(a + b)*c", {1, 2, 3}, real(9)},
        {"a/b\\c", {8, 2, 12}, real(3)},
        {"-2", {}, real(-2)},
        {"-(-2)", {}, real(2)},
        {"- -a", {3}, real(3)},
        {"-(+a)", {3}, real(-3)},
        {"abs(-7)", {}, real(7)},
        {"sign(-2.5)", {}, real(-1)},
        {"sign(2.5)", {}, real(1)},
        {"double(5)", {}, real(5)},
        {"int8(-1)", {}, int_scalar(1, false, -1)},
        {"uint8(-1)", {}, int_scalar(1, true, 255)},
        {"int8(300)", {}, int_scalar(1, false, 44)},
        {"uint16(-1)", {}, int_scalar(2, true, 65535)},
        {"uint32(-2)", {}, int_scalar(4, true, 4294967294)},
        {"int64(-2)", {}, int_scalar(8, false, -2)},
        {"2*j", {}, complex(0, 2)},
        {"j*3", {}, complex(0, 3)},
        {"imag(2.5)", {}, real(0)},
        {"~a == b", {1, 0}, logical(true)},
        {"~a & b", {1, 1}, logical(false)},
        {"a < b", {1, 2}, logical(true)},
        {"a >= b", {1, 2}, logical(false)},
        {"a | b & c", {0, 1, 0}, logical(false)},
        {"-(a ? 2 : 3)", {1}, real(-2)},
        {"-(a ? 2 : 3)", {0}, real(-3)},
        {"a && -2", {1}, real(-2)},
        {"double(int8(3)) + (a && 2.5)", {1}, real(5.5)},
    };
    for (const RunCase& c : cases)
        check(c);
}

// Folded elementary functions. Disabled until the interpreter hands sqrt,
// sin and exp to their bodies (1000 "Not supported" at level 1 until then).
TEST_F(ExprRun, ElementaryFunctionsRunAlikeAtLevels1And4) {
    // The comparison is byte for byte. sin(0.5) must produce exactly the double stored for the
    // literal given, and exp(0.5) − exp(0.5) must give exactly zero at both levels.
    const RunCase cases[] = {
        {"sqrt(-1)", {}, complex(0, 1)},
        {"sin(0.5)", {}, real(0.479425538604203)},
        {"exp(0.5) - exp(0.5)", {}, real(0)},
    };
    for (const RunCase& c : cases)
        check(c);
}

TEST_F(ExprRun, MatrixLiteralsRunAlikeAtLevels1And4) {
    // "[]" must give the same record as matrix(0, 0, {}), the 0-by-0 push. A transposed row input
    // must give the 2-by-1 column.
    const RunCase cases[] = {
        {"[1, 2; 3, 4]", {}, matrix(2, 2, {1, 2, 3, 4})}, {"[a, -b]", {1, 2}, row({1, -2})},
        {"[a; -b]", {1, 2}, matrix(2, 1, {1, -2})},       {"[]", {}, matrix(0, 0, {})},
        {"a'", {row({1, 2})}, matrix(2, 1, {1, 2})},      {"[a, b]'", {1, 2}, matrix(2, 1, {1, 2})},
    };
    for (const RunCase& c : cases)
        check(c);
}

// Ranges and index chains on inputs.
TEST_F(ExprRun, RangesAndIndexesRunAlikeAtLevels1And4) {
    // Index chains read inputs built by hand. For example, a(b) + a(1) on row({5, 6, 7}) with b =
    // 3 gives 7 + 5 = 12. a(b) with b an int8 of 2 shows that an integer subscript selects the
    // same element as a double one.
    const RunCase cases[] = {
        {"1:4", {}, row({1, 2, 3, 4})},
        {"1:2:7", {}, row({1, 3, 5, 7})},
        {"a:b", {2, 4}, row({2, 3, 4})},
        {"a(2)", {row({5, 6, 7})}, real(6)},
        {"a(end)", {row({5, 6, 7})}, real(7)},
        {"a(end-1:end)", {row({5, 6, 7})}, row({6, 7})},
        {"a(1, :)", {matrix(2, 2, {1, 2, 3, 4})}, row({1, 2})},
        {"a(2, end)", {matrix(2, 2, {1, 2, 3, 4})}, real(4)},
        {"a(b(1))", {row({5, 6, 7}), row({3})}, real(7)},
        {"[a, b](3)", {1, row({2, 3})}, real(3)},
        {"a(3)", {matrix(3, 1, {5, 6, 7})}, real(7)},
        {"a(3)", {matrix(2, 2, {1, 2, 3, 4})}, real(3)},
        {"a(b)", {row({5, 6, 7}), int_scalar(1, false, 2)}, real(6)},
        {"a(b) + a(1)", {row({5, 6, 7}), 3}, real(12)},
    };
    for (const RunCase& c : cases)
        check(c);
}

// A subscript that is no whole number in range fails as it always did,
// whichever path reads the element.
TEST_F(ExprRun, ScalarSubscriptsOutOfRangeFail) {
    // The expected values here are never compared. Only a non-zero status from the level-4 run is
    // checked.
    const RunCase cases[] = {
        {"a(b)", {row({5, 6, 7}), 4}, real(0)},
        {"a(b)", {row({5, 6, 7}), 0}, real(0)},
        {"a(b)", {row({5, 6, 7}), 1.5}, real(0)},
        {"a(b)", {row({5, 6, 7}), -1}, real(0)},
    };
    for (const RunCase& c : cases) {
        int status = 0;
        // The returned record is ignored; a failing subscript gives an empty record anyway.
        run(c, 4, &status);
        EXPECT_NE(status, 0) << c.source;
    }
}

} // namespace

namespace {

// A failed operation on integer, single, character or logical operands runs
// again on doubles; an operation that succeeds on them keeps its result.
TEST_F(ExprRun, FailedOperationsRunAgainOnDoubles) {
    // The result type shows which path ran. abs(int8(-5)) comes back as the double 5 after the
    // rerun on doubles. int8(1) + int16(2) succeeds on the integers and keeps its result as an
    // int16 of value 3.
    const RunCase cases[] = {
        {"abs(int8(-5))", {}, real(5)},   {"sum(int8([1 2]))", {}, real(3)},
        {"abs(single(-2))", {}, real(2)}, {"abs('a')", {}, real(97)},
        {"abs(true)", {}, real(1)},       {"abs(a)", {int_scalar(2, true, 7)}, real(7)},
        {"int8(1) + 2", {}, real(3)},     {"int8(1) + int16(2)", {}, int_scalar(2, false, 3)},
    };
    for (const RunCase& c : cases)
        check(c);
}

} // namespace

namespace {

// Pushes x, then wraps the top value as a one-field struct whose field name is "x" (length 1).
Pusher structure(double x) {
    return [x](EngineContext* ctx) {
        if (int st = push_real(ctx, x)) return st;
        return push_list_or_struct(ctx, 1, false, "x", 1);
    };
}

// A struct {x} made an object of class cls, with a parent of class pcls
// ({x = 2}) when one is named.
Pusher object(const std::string& cls, double x, const std::string& pcls = "") {
    // Builds a struct and then relabels it as class `cls`. With a parent class, the parent object
    // is built first (its x is 2) and stored in a field named after pcls. The field x is then
    // added with the flag set to true. Without one, a plain {x} struct is used.
    return [=](EngineContext* ctx) {
        int32_t id;
        if (!pcls.empty()) {
            // The recursive call passes no parent, so the parent itself is a plain struct
            // relabelled as pcls, one level deep.
            if (int st = object(pcls, 2)(ctx)) return st;
            if (int st = push_list_or_struct(ctx, 1, false, pcls.data(), int(pcls.size())))
                return st;
            if (int st = push_real(ctx, x)) return st;
            if (int st = push_list_or_struct(ctx, 1, true, "x", 1)) return st;
        } else if (int st = structure(x)(ctx)) {
            return st;
        }
        // Interns the class name to get its symbol id. The third argument is passed as is.
        if (int st = sym_intern(ctx, cls.data(), int(cls.size()), 32, &id)) return st;
        // Writing the id into the kind of the top value is what turns the struct into an object of
        // class `cls`.
        value_descriptor(ctx, 0)->kind = id;
        return 0;
    };
}

// Pushes each text and then gathers all of them into one list with no field names. For example,
// texts({"a"}) is a one-element list.
Pusher texts(const std::vector<std::string>& items) {
    return [items](EngineContext* ctx) {
        for (const std::string& s : items)
            if (int st = push_text(ctx, s)) return st;
        return push_list_or_struct(ctx, int(items.size()), false, nullptr, 0);
    };
}

TEST_F(ExprRun, ClassesOfValuesAndObjects) {
    // class(a, 'b', class(b, 'a')) is run with inputs structure(1) and structure(2). It builds an
    // object of class b with x = 1 and a parent of class a with x = 2, matching object("b", 1,
    // "a").
    const RunCase cases[] = {
        {"class(1)", {}, text("double")},
        {"class('a')", {}, text("char")},
        {"class(a == b)", {1, 1}, text("logical")},
        {"class(a)", {int_scalar(2, false, 1)}, text("int16")},
        {"isa(a, 'integer')", {int_scalar(1, false, 1)}, logical(true)},
        {"isa(a, 'float')", {1}, logical(true)},
        {"isa(a, 'integer')", {1}, logical(false)},
        {"class(a, 'point')", {structure(1)}, object("point", 1)},
        {"class(class(a, 'point'))", {structure(1)}, text("point")},
        {"isobject(class(a, 'point'))", {structure(1)}, logical(true)},
        {"isobject(a)", {structure(1)}, logical(false)},
        {"class(a, 'b', class(b, 'a'))", {structure(1), structure(2)}, object("b", 1, "a")},
        {"isa(class(a, 'b', class(b, 'a')), 'a')", {structure(1), structure(2)}, logical(true)},
        {"superclasses(a)", {object("b", 1, "a")}, texts({"a"})},
    };
    for (const RunCase& c : cases)
        check(c);
}

} // namespace
