// Index references on hand-assembled code: reads of arrays, lists, cells,
// structs, struct arrays and value sequences; the direct path for scalar
// subscripts against the general one on random subscripts; end, beginning,
// matrixrow and matrixcol; subsref; calls through indexing; and reads
// through variable references that name the variable when they fail.
#include <random>
#include <string>
#include <vector>

#include "engine/core/indexing/indexref.h"
#include "engine/core/variables.h"
#include "tests/engine/core/code_runner.h"

namespace {

// A reference to the user function `name`.
Push function_ref(const char* name) {
    // The block holds a two-byte name length, a two-byte context of zero and then the name with
    // its terminating NUL, so its size is 4 + len + 1 bytes.
    return [name](EngineContext* c) {
        const int16_t len = int16_t(std::strlen(name)), context = 0;
        void* p;
        // A nonzero status from push_block is returned at once, and nothing is written through p.
        if (int st = push_block(c, 4 + len + 1, BLOCK_FUNCTION_REF, &p)) return st;
        auto* b = static_cast<uint8_t*>(p);
        std::memcpy(b, &len, 2);
        std::memcpy(b + 2, &context, 2);
        // Copying len + 1 bytes takes the terminator as well, which fills the block to exactly the
        // size requested above.
        std::memcpy(b + 4, name, size_t(len) + 1);
        return 0;
    };
}
// A value that names a function (typed kind 8): its name's marker as the
// only record.
Push function_name(const char* name) {
    // Interns the name and pushes its marker, then gathers that single value into a container. The
    // descriptor of the container on top is then retagged as a typed function-name value.
    return [name](EngineContext* c) {
        int32_t id;
        if (int st = sym_intern(c, name, -1, 32, &id)) return st;
        if (int st = push_marker64(c, id)) return st;
        if (int st = push_list_or_struct(c, 1, false, nullptr, 0)) return st;
        // Descriptor 0 is the top of the stack, the container just built. Its flags are
        // overwritten, not combined.
        ValueDescriptor* d = value_descriptor(c, 0);
        d->flags = VALUE_TYPED;
        d->kind = BLOCK_FUNCTION_NAME;
        return 0;
    };
}

// Shared bases. kList is 1-by-3; kCell and kMatrix are 2-by-3 with elements 1 to 6. The cases
// below expect those elements to lie row by row: C{5} and A(5) are 5, A(2, 3) is 6 and A(:, 2) is
// [2; 5].
const Push kList = list({real(1), text("a"), row({2, 3})});
const Push kCell = cell({real(1), real(2), real(3), real(4), real(5), real(6)}, {2, 3});
const Push kMatrix = values(Cls::Double, {1, 2, 3, 4, 5, 6}, {2, 3});
const Push kStruct = strct({{"a", real(1)}, {"b", real(2)}});
const Push kStructRow = struct_row({strct({{"f", real(10)}}), strct({{"f", real(20)}})});

// Fixture that installs the user function pick before each test, so function references and
// function names have something to call.
class IndexRef : public CodeRunner {
protected:
    void SetUp() override {
        // The base fixture is set up first, since install_function needs its context.
        CodeRunner::SetUp();
        // pick(x) gives x back.
        install_function(ctx(), {"pick",
                                 0,
                                 {"y", "x"},
                                 {1},
                                 1,
                                 Asm().op(OP_GETVAR, {1}).op(OP_SETVAR, {0}).op(OP_RET).words()});
    }

    // Interned names serve as field operands and as class kinds on object descriptors.
    int32_t sym(const char* name) { return intern(ctx(), name); }

    // give(values); the instruction; seen(result).
    int run_op(const std::vector<Push>& given, int opcode, const std::vector<int>& o) {
        // The program is: GIVE pushes the given values, then the instruction runs with its operand
        // words, then SEEN records one value. g_seen is cleared first so that each case sees only
        // its own result.
        g_seen.clear();
        g_give = given;
        Asm a;
        // GIVE pushes every value in given, in order, so the base lies deepest and the subscripts
        // sit above it.
        a.builtin(GIVE, 0, int(given.size()));
        switch (o.size()) {
        case 0:
            a.op(opcode);
            break;
        case 1:
            a.op(opcode, {o[0]});
            break;
        case 2:
            a.op(opcode, {o[0], o[1]});
            break;
        // With more than three operand words, only the first three are emitted.
        default:
            a.op(opcode, {o[0], o[1], o[2]});
            break;
        }
        a.builtin(SEEN, 1, 0).op(OP_RET);
        return run(a);
    }

    // One read: a label for the trace, the stack to build, the instruction with its operands, and
    // the expected status and result.
    struct ReadCase {
        const char* what;
        std::vector<Push> given; // the base, then the pushed subscripts
        int opcode;
        std::vector<int> operands;
        int status;
        // Left null when status is nonzero, because no result is compared then.
        Push result;
    };

    // A failing ASSERT in this helper returns from it, so the remaining cases are not run. A
    // nonzero expected status skips the result check.
    void check_reads(const std::vector<ReadCase>& cases) {
        for (const ReadCase& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_EQ(run_op(c.given, c.opcode, c.operands), c.status);
            if (c.status) continue;
            ASSERT_EQ(g_seen.size(), 1u);
            EXPECT_EQ(g_seen[0], snap_of(ctx(), c.result));
        }
    }
};

TEST_F(IndexRef, ReadsOfValues) {
    // The interned field ids, passed as operand words of the struct instructions.
    const int f = sym("f"), b = sym("b");
    // Operands as used here: EXTRACTLISTEL takes {subscript count, colon mask}, and EXTRACTMAT
    // adds the output count. A mask bit marks a subscript that is a colon and is not pushed: C(1,
    // :) is {2, 2, 1}, with bit value 2 for the second subscript. EXTRACTSTRUCTARRAYEL ends with
    // the field id. L{2, 1} fails because the list has only one row. C([1 2]) gives a list, while
    // a column subscript keeps a cell.
    const std::vector<ReadCase> cases = {
        // Lists and cells: braces give the element or a value sequence.
        {"L{2}", {kList, real(2)}, OP_EXTRACTLISTEL, {1, 0}, 0, text("a")},
        {"L{2:3}",
         {kList, row({2, 3})},
         OP_EXTRACTLISTEL,
         {1, 0},
         0,
         sequence({text("a"), row({2, 3})})},
        {"L{:}", {kList}, OP_EXTRACTLISTEL, {1, 1}, 0, sequence({real(1), text("a"), row({2, 3})})},
        {"L{1, 3}", {kList, real(1), real(3)}, OP_EXTRACTLISTEL, {2, 0}, 0, row({2, 3})},
        {"L{5}", {kList, real(5)}, OP_EXTRACTLISTEL, {1, 0}, ST_INDEX_OUT_OF_RANGE, nullptr},
        {"L{0}", {kList, real(0)}, OP_EXTRACTLISTEL, {1, 0}, ST_INDEX_OUT_OF_RANGE, nullptr},
        {"L{1.5}", {kList, real(1.5)}, OP_EXTRACTLISTEL, {1, 0}, ST_NON_INTEGER_INDEX, nullptr},
        {"L{2, 1}",
         {kList, real(2), real(1)},
         OP_EXTRACTLISTEL,
         {2, 0},
         ST_INDEX_OUT_OF_RANGE,
         nullptr},
        {"L(2:3)",
         {kList, row({2, 3})},
         OP_EXTRACTMAT,
         {1, 0, 1},
         0,
         list({text("a"), row({2, 3})})},
        {"L(:)", {kList}, OP_EXTRACTMAT, {1, 1, 1}, 0, kList},
        {"C{2, 1}", {kCell, real(2), real(1)}, OP_EXTRACTLISTEL, {2, 0}, 0, real(4)},
        {"C{5}: storage runs along rows", {kCell, real(5)}, OP_EXTRACTLISTEL, {1, 0}, 0, real(5)},
        {"C{2, 2, 1}", {kCell, real(2), real(2), real(1)}, OP_EXTRACTLISTEL, {3, 0}, 0, real(5)},
        {"C{2, 2, 2}",
         {kCell, real(2), real(2), real(2)},
         OP_EXTRACTLISTEL,
         {3, 0},
         ST_INDEX_OUT_OF_RANGE,
         nullptr},
        {"C{1, 4}",
         {kCell, real(1), real(4)},
         OP_EXTRACTLISTEL,
         {2, 0},
         ST_INDEX_OUT_OF_RANGE,
         nullptr},
        {"C{2, 1:2}",
         {kCell, real(2), row({1, 2})},
         OP_EXTRACTLISTEL,
         {2, 0},
         0,
         sequence({real(4), real(5)})},
        {"C(1, :)",
         {kCell, real(1)},
         OP_EXTRACTMAT,
         {2, 2, 1},
         0,
         cell({real(1), real(2), real(3)}, {1, 3})},
        {"C([1 2]) is a list",
         {kCell, row({1, 2})},
         OP_EXTRACTMAT,
         {1, 0, 1},
         0,
         list({real(1), real(2)})},
        {"C([1; 2]) stays a cell",
         {kCell, values(Cls::Double, {1, 2}, {2, 1})},
         OP_EXTRACTMAT,
         {1, 0, 1},
         0,
         cell({real(1), real(2)}, {2, 1})},
        // Struct arrays and structs.
        {"S(2).f", {kStructRow, real(2)}, OP_EXTRACTSTRUCTARRAYEL, {1, 0, f}, 0, real(20)},
        {"S(:).f",
         {kStructRow},
         OP_EXTRACTSTRUCTARRAYEL,
         {1, 1, f},
         0,
         sequence({real(10), real(20)})},
        {"S(3).f",
         {kStructRow, real(3)},
         OP_EXTRACTSTRUCTARRAYEL,
         {1, 0, f},
         ST_INDEX_OUT_OF_RANGE,
         nullptr},
        {"S(2).(name)",
         {kStructRow, real(2), text("f")},
         OP_EXTRACTSTRUCTARRAYELIND,
         {1, 0},
         0,
         real(20)},
        {"S.f", {kStructRow}, OP_EXTRACTFIELD, {f}, 0, sequence({real(10), real(20)})},
        {"S(2)", {kStructRow, real(2)}, OP_EXTRACTMAT, {1, 0, 1}, 0, strct({{"f", real(20)}})},
        {"S([1 2])", {kStructRow, row({1, 2})}, OP_EXTRACTMAT, {1, 0, 1}, 0, kStructRow},
        {"s(1) is s", {kStruct, real(1)}, OP_EXTRACTMAT, {1, 0, 1}, 0, kStruct},
        {"s(2)", {kStruct, real(2)}, OP_EXTRACTMAT, {1, 0, 1}, ST_INDEX_OUT_OF_RANGE, nullptr},
        {"s(1).b", {kStruct, real(1)}, OP_EXTRACTSTRUCTARRAYEL, {1, 0, b}, 0, real(2)},
        {"s.b", {kStruct}, OP_EXTRACTFIELD, {b}, 0, real(2)},
        {"s.(name)", {kStruct, text("b")}, OP_EXTRACTINDFIELD, {}, 0, real(2)},
        // Arrays keep their class and take the shape of the selection.
        {"A(2, 3)", {kMatrix, real(2), real(3)}, OP_EXTRACTMAT, {2, 0, 1}, 0, real(6)},
        {"A(5)", {kMatrix, real(5)}, OP_EXTRACTMAT, {1, 0, 1}, 0, real(5)},
        {"A(:, 2)",
         {kMatrix, real(2)},
         OP_EXTRACTMAT,
         {2, 1, 1},
         0,
         values(Cls::Double, {2, 5}, {2, 1})},
        {"A(mask)",
         {kMatrix, values(Cls::Logical, {1, 0, 1, 0, 1, 0}, {2, 3})},
         OP_EXTRACTMAT,
         {1, 0, 1},
         0,
         values(Cls::Double, {1, 3, 5}, {3, 1})},
        {"int8 N(1, 2, 2)",
         {values(Cls::Int8, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), real(1), real(2), real(2)},
         OP_EXTRACTMAT,
         {3, 0, 1},
         0,
         values(Cls::Int8, {6}, {1, 1})},
        {"text([1 5])", {text("hello"), row({1, 5})}, OP_EXTRACTMAT, {1, 0, 1}, 0, text("ho")},
        // Calls through indexing.
        {"f(3) of a function reference",
         {function_ref("pick"), real(3)},
         OP_EXTRACTMAT,
         {1, 0, 1},
         0,
         real(3)},
        // Bases of the wrong kind.
        {"a value sequence",
         {sequence({real(1)}), real(1)},
         OP_EXTRACTMAT,
         {1, 0, 1},
         ST_WRONG_ARG_TYPE,
         nullptr},
        {"braces on a matrix",
         {kMatrix, real(1)},
         OP_EXTRACTLISTEL,
         {1, 0},
         ST_WRONG_ARG_TYPE,
         nullptr},
        {"a field of a list", {kList}, OP_EXTRACTFIELD, {b}, ST_WRONG_ARG_TYPE, nullptr},
        {"a container for two outputs",
         {kList, real(1)},
         OP_EXTRACTMAT,
         {1, 0, 2},
         ST_TOO_MANY_OUTPUTS,
         nullptr},
        {"a container for no output",
         {kList, real(1)},
         OP_EXTRACTMAT,
         {1, 0, 0},
         ST_TOO_FEW_ARGOUT,
         nullptr},
    };
    // Runs the cases in order and stops at the first one that fails an assertion.
    check_reads(cases);
}

TEST_F(IndexRef, MissingFieldsAndPrivateFieldsAreNamedErrors) {
    // A missing field of a struct or of a struct row fails with a message that contains the
    // field's name.
    EXPECT_EQ(run_op({kStruct}, OP_EXTRACTFIELD, {sym("g")}), ST_UNDEFINED_FIELD);
    EXPECT_NE(last_error_text().find("g"), std::string::npos) << last_error_text();
    EXPECT_EQ(run_op({kStructRow}, OP_EXTRACTFIELD, {sym("h")}), ST_UNDEFINED_FIELD);
    EXPECT_NE(last_error_text().find("h"), std::string::npos) << last_error_text();
    // An object's fields outside its class's methods are read by its
    // class's subsref, which Point lacks.
    const int32_t cls = sym("Point");
    // A plain struct retagged with the class id Point as its kind, which makes it an object of
    // that class.
    const Push object = [cls](EngineContext* c) {
        if (int st = strct({{"x", real(1)}})(c)) return st;
        value_descriptor(c, 0)->kind = cls;
        return 0;
    };
    // Outside a method, the read is routed to the class's subsref. It fails as an undefined
    // function, and err_where records which function was sought.
    EXPECT_EQ(run_op({object}, OP_EXTRACTFIELD, {sym("x")}), ST_UNDEFINED_FUNCTION);
    EXPECT_STREQ(ctx()->err_where, "Point::subsref");
    // A name that is no text.
    EXPECT_EQ(run_op({kStruct, real(1)}, OP_EXTRACTINDFIELD, {}), ST_WRONG_ARG_TYPE);
}

// Operand words that name values the stack does not hold are refused
// before anything is read.
TEST_F(IndexRef, OperandsBeyondTheStackAreRefused) {
    // Operand words the stack cannot satisfy. A count of 17 reports a bad dimension, while a
    // negative count and a GETEXPREND depth of 30000 report an illegal instruction.
    EXPECT_EQ(run_op({kMatrix}, OP_EXTRACTMAT, {17, 0, 1}), ST_BAD_DIMENSION);
    EXPECT_EQ(run_op({kMatrix}, OP_EXTRACTMAT, {-1, 0, 1}), ST_ILLEGAL);
    EXPECT_EQ(run_op({kMatrix}, OP_GETEXPREND, {30000, 1, 1}), ST_ILLEGAL);
}

// An object of class Point with a field x, derived from Shape with a field
// color: the parent's fields lie in a nested record named by its class.
TEST_F(IndexRef, ObjectFieldsInsideMethods) {
    // The class and field names are interned once and reused for every case.
    const int32_t point = sym("Point"), shape = sym("Shape"), other = sym("Other");
    const int32_t x = sym("x"), color = sym("color");
    // Pushes the Point record with x, then the Shape record with color, and nests the Shape record
    // under the name Shape, whose length is 5. The result is retagged as Point.
    auto push_object = [&] {
        ASSERT_EQ(strct({{"x", real(1)}})(ctx()), 0);
        ASSERT_EQ(strct({{"color", real(7)}})(ctx()), 0);
        value_descriptor(ctx(), 0)->kind = shape;
        ASSERT_EQ(push_list_or_struct(ctx(), 1, true, "Shape", 5), 0);
        value_descriptor(ctx(), 0)->kind = point;
    };
    // method is the class whose method is reading the field, or 0 for no method at all.
    struct Case {
        const char* what;
        int32_t field, method;
        int status;
        double value;
    };
    const Case cases[] = {
        {"x in a method of Point", x, point, 0, 1},
        {"color in a method of Shape", color, shape, 0, 7},
        {"x in a method of Shape", x, shape, ST_UNDEFINED_FIELD, 0},
        {"a class the object lacks", x, other, ST_INVALID_FIELD_ACCESS, 0},
        {"outside any method", x, 0, ST_INVALID_FIELD_ACCESS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty stacks, so the depth check below counts only what this
        // object and the read leave.
        engine_reset_stacks(ctx());
        push_object();
        // Calls extract_field directly rather than through an instruction, passing the running
        // method's class.
        ASSERT_EQ(extract_field(ctx(), c.field, c.method), c.status);
        if (c.status) continue;
        // Pins the descriptor depth after a successful read, so an extraction that leaves more or
        // fewer descriptors fails here.
        EXPECT_EQ(ctx()->desc_top, 3);
        EXPECT_EQ(top_real(ctx()), c.value);
    }
}

TEST_F(IndexRef, GetfieldAndSetfieldInstructions) {
    // GETFIELD takes the struct and a field name as text. The second program gives SETFIELD a
    // struct, a name and a value, and expects b replaced while a is kept.
    ASSERT_EQ(run_op({kStruct, text("b")}, OP_GETFIELD, {}), 0);
    EXPECT_EQ(g_seen[0], snap_of(ctx(), real(2)));
    g_seen.clear();
    g_give = {kStruct, text("b"), real(5)};
    ASSERT_EQ(run(Asm().builtin(GIVE, 0, 3).op(OP_SETFIELD).builtin(SEEN, 1, 0).op(OP_RET)), 0);
    EXPECT_EQ(g_seen[0], snap_of(ctx(), strct({{"a", real(1)}, {"b", real(5)}})));
}

// The element the direct path finds for scalar subscripts is the one the
// general path selects, and both refuse the same subscripts alike.
TEST_F(IndexRef, DirectPathAgreesWithTheGeneralPath) {
    // The fixed seed makes all 300 trials repeat exactly from run to run.
    std::mt19937 rng(12345);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int trial = 0; trial < 300; ++trial) {
        engine_reset_stacks(ctx());
        // A container: a list, a cell of up to three dimensions or a row of structs.
        const int kind = pick(0, 2);
        std::vector<int32_t> dims;
        Push base;
        if (kind == 2) {
            const int n = pick(1, 4);
            std::vector<Push> elements;
            for (int e = 0; e < n; ++e)
                elements.push_back(strct({{"v", real(e)}}));
            base = struct_row(elements);
            dims = {1, n};
        } else {
            // A list gets a length of 0 to 5, and a cell 2 or 3 dimensions. Every zero is then
            // replaced by 1 to 3, so no container is ever empty.
            dims = kind == 0 ? std::vector<int32_t>{1, pick(0, 5)}
                             : std::vector<int32_t>(size_t(pick(2, 3)), 0);
            for (int32_t& d : dims)
                if (d == 0) d = pick(1, 3);
            std::vector<Push> elements;
            // Element e holds the value e, so a wrong position shows up as a wrong value.
            for (int64_t e = 0; e < dims_count(dims); ++e)
                elements.push_back(real(double(e)));
            base = kind == 0 ? list(elements) : cell(elements, dims);
        }
        // t is the number of subscripts, from 1 to 3. A single subscript ranges over the whole
        // element count, and subscripts past the dimensions range over 1.
        const int t = pick(1, 3);
        std::vector<double> subs;
        for (int k = 0; k < t; ++k) {
            const int64_t extent = t == 1 ? dims_count(dims) : k < int(dims.size()) ? dims[k] : 1;
            // Each subscript is drawn from 1 to extent + 1, so some draws are one past the end and
            // test refusals. For example, a 2-by-3 cell with t = 2 draws rows 1 to 3 and columns 1
            // to 4.
            subs.push_back(pick(1, int(extent) + 1));
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", kind " << kind << ", t " << t);

        // Both paths must start from identical stacks, so the base and the subscripts are pushed
        // again after the reset.
        auto push_all = [&] {
            ASSERT_EQ(base(ctx()), 0);
            for (double x : subs)
                ASSERT_EQ(push_real(ctx(), x), 0);
        };
        push_all();
        // The direct path. Its third argument tells it whether the base is a row of structs.
        const int direct = index_reference(ctx(), t, kind == 2, 0, 0);
        // The element is captured before the reset, and only when the direct read succeeded.
        const Snap got = direct ? Snap{} : snap(ctx(), 0);
        engine_reset_stacks(ctx());
        push_all();
        // For lists and cells, the general path selects a one-element container, and
        // arg_push_element takes its element out so that both paths are compared on the element
        // itself. A struct row's selection is compared as it stands.
        int general = index_array(ctx(), t, 0, false, 0, 1);
        if (general == 0 && kind != 2) {
            ASSERT_EQ(arg_push_element(ctx(), 0, 1), 0);
        }
        // Both paths must return the same status, failures included.
        EXPECT_EQ(direct, general);
        if (direct == 0 && general == 0) {
            EXPECT_EQ(got, snap(ctx(), 0));
        }
    }
}

// Operands of these instructions are {depth of the base, position k, subscript count t}.
TEST_F(IndexRef, EndBeginningAndMatrixPositions) {
    struct Case {
        const char* what;
        Push base;
        int opcode;
        int k, t;
        int status;
        Push result;
    };
    // Builds an all-zero array; only its dimensions matter to these instructions.
    auto matrix = [](std::vector<int32_t> dims) {
        std::vector<long double> x(size_t(dims_count(dims)));
        return values(Cls::Double, x, dims);
    };
    const Push fun = function_ref("pick");
    // Trailing dimensions fold into the last subscript: end at position 2 of 2 in a 2-by-3-by-4
    // array is 3 × 4 = 12. Positions past the dimensions give 1, and an empty array gives 0.
    // matrixrow and matrixcol give each element's row or column number in storage order, or 1:rows
    // or 1:columns when t > 1.
    const Case cases[] = {
        {"a(end, 1) of 3-by-4", matrix({3, 4}), OP_GETEXPREND, 1, 2, 0, real(3)},
        {"a(1, end) of 3-by-4", matrix({3, 4}), OP_GETEXPREND, 2, 2, 0, real(4)},
        {"a(end) of 3-by-4", matrix({3, 4}), OP_GETEXPREND, 1, 1, 0, real(12)},
        {"a(2, end) of 2-by-3-by-4", matrix({2, 3, 4}), OP_GETEXPREND, 2, 2, 0, real(12)},
        {"a(end, 1, 1) of 2-by-3-by-4", matrix({2, 3, 4}), OP_GETEXPREND, 1, 3, 0, real(2)},
        {"a(1, 1, 1, end) of 2-by-3-by-4", matrix({2, 3, 4}), OP_GETEXPREND, 4, 4, 0, real(1)},
        {"[](end)", [](EngineContext* c) { return push_empty(c); }, OP_GETEXPREND, 1, 1, 0,
         real(0)},
        {"L{end}", kList, OP_GETEXPREND, 1, 1, 0, real(3)},
        {"C{1, end}", kCell, OP_GETEXPREND, 2, 2, 0, real(3)},
        {"s(end)", kStruct, OP_GETEXPREND, 1, 1, 0, real(1)},
        {"S(end)", kStructRow, OP_GETEXPREND, 1, 1, 0, real(2)},
        {"a function value has no end", fun, OP_GETEXPREND, 1, 1, ST_WRONG_VAR_TYPE, nullptr},
        {"a value sequence has no end", sequence({real(1)}), OP_GETEXPREND, 1, 1, ST_WRONG_VAR_TYPE,
         nullptr},
        {"beginning", matrix({3, 4}), OP_GETEXPRBEG, 1, 2, 0, real(1)},
        {"matrixrow of 2-by-3", matrix({2, 3}), OP_MATRIXROW, 1, 1, 0,
         values(Cls::Double, {1, 1, 1, 2, 2, 2}, {2, 3})},
        {"matrixcol of 2-by-3", matrix({2, 3}), OP_MATRIXCOL, 1, 1, 0,
         values(Cls::Double, {1, 2, 3, 1, 2, 3}, {2, 3})},
        {"matrixrow among two subscripts", matrix({2, 3}), OP_MATRIXROW, 1, 2, 0, row({1, 2})},
        {"matrixcol among two subscripts", matrix({2, 3}), OP_MATRIXCOL, 2, 2, 0, row({1, 2, 3})},
        {"matrixrow of 2-by-2-by-2", matrix({2, 2, 2}), OP_MATRIXROW, 1, 1, 0,
         values(Cls::Double, {1, 1, 2, 2, 1, 1, 2, 2}, {2, 2, 2})},
        {"matrixcol of a cell", kCell, OP_MATRIXCOL, 1, 1, 0,
         values(Cls::Double, {1, 2, 3, 1, 2, 3}, {2, 3})},
        {"matrixrow of a function value", fun, OP_MATRIXROW, 1, 1, ST_WRONG_VAR_TYPE, nullptr},
    };
    // Each case gives its base, pushes one more value above it and runs the instruction with depth
    // 1. It then records the result and pops the stack before returning.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen.clear();
        g_give = {c.base};
        // The base lies one value down: a subscript already pushed above it.
        Asm a;
        a.builtin(GIVE, 0, 1).op(OP_PUSH1).op(c.opcode, {1, c.k, c.t}).builtin(SEEN, 1, 0);
        a.op(OP_POP).op(OP_POP).op(OP_RET);
        ASSERT_EQ(run(a), c.status);
        if (c.status) continue;
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0], snap_of(ctx(), c.result));
    }
}

TEST_F(IndexRef, Subsref) {
    // Builds a subscript record with a type ("()", "{}" or ".") and its subs.
    auto subs = [](const char* type, Push s) {
        return strct({{"type", text(type)}, {"subs", std::move(s)}});
    };
    struct Case {
        const char* what;
        Push a, s;
        int status;
        Push result;
    };
    // subs may be a list of subscripts, a single subscript, or a bare value with no record at all.
    // A bare value indexes arrays with parentheses and lists with braces, but is refused on struct
    // arrays. The text ":" is a colon, and any other text is a bad index.
    const Case cases[] = {
        {"a(2, :)", kMatrix, subs("()", list({real(2), text(":")})), 0, row({4, 5, 6})},
        {"a(:)", kMatrix, subs("()", list({text(":")})), 0,
         values(Cls::Double, {1, 2, 3, 4, 5, 6}, {6, 1})},
        {"a() is a", kMatrix, subs("()", list({})), 0, kMatrix},
        {"a single subscript", kMatrix, subs("()", real(5)), 0, real(5)},
        {"L{2}", kList, subs("{}", list({real(2)})), 0, text("a")},
        {"L{2:3}", kList, subs("{}", row({2, 3})), 0, sequence({text("a"), row({2, 3})})},
        {"a bare subscript indexes an array", kMatrix, real(4), 0, real(4)},
        {"a bare subscript takes braces on a list", kList, real(2), 0, text("a")},
        {"another type", kMatrix, subs("[]", real(1)), ST_UNKNOWN_OPTION, nullptr},
        {"a text other than a colon", kMatrix, subs("()", text("x")), ST_BAD_INDEX_TYPE, nullptr},
        {"a struct array with a bare subscript", kStructRow, real(1), ST_WRONG_ARG_TYPE, nullptr},
        {"s.b", kStruct, subs(".", text("b")), 0, real(2)},
        {"a bare name on a struct", kStruct, text("b"), 0, real(2)},
        {"a subs struct without subs", kMatrix, strct({{"type", text("()")}}), ST_UNDEFINED_FIELD,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen.clear();
        g_give = {c.a, c.s};
        // OP_SUBSREF takes the value and the subscript description, which GIVE pushes in that
        // order.
        ASSERT_EQ(run(Asm().builtin(GIVE, 0, 2).op(OP_SUBSREF).builtin(SEEN, 1, 0).op(OP_RET)),
                  c.status);
        if (c.status) continue;
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0], snap_of(ctx(), c.result));
    }
}

// ---------------------------------------------------------------------------
// Through variable references.

class ThroughReference : public IndexRef {
protected:
    // x = value; ref(x)(subscripts) read with `nargout` outputs; seen(result)
    int read(const Push& value, const std::vector<Push>& subs, int t, uint32_t mask,
             int nargout = 1) {
        // x is stored in variable 0, then REF pushes a reference to it and the subscripts are
        // pushed above that. GETVARINDFROMREF reads through the reference with operands {t, colon
        // mask, nargout}.
        g_seen.clear();
        g_give = {value};
        g_give.insert(g_give.end(), subs.begin(), subs.end());
        Asm a;
        a.builtin(GIVE, 0, 1).op(OP_SETVAR, {0}).builtin(REF, 0, 1);
        a.builtin(GIVE, 0, int(subs.size())).op(OP_GETVARINDFROMREF, {t, int(mask), nargout});
        // With no outputs the read leaves no value, so SEEN is emitted only when a result is
        // expected.
        if (nargout != 0) a.builtin(SEEN, 1, 0);
        a.op(OP_RET);
        return run(a);
    }

    // The same subscripts on the value itself.
    int read_value(const Push& value, const std::vector<Push>& subs, int t, uint32_t mask) {
        // The same subscripts, applied to the value directly through EXTRACTMAT with one output.
        // This gives the expected result for the read through the reference.
        std::vector<Push> given = {value};
        given.insert(given.end(), subs.begin(), subs.end());
        return run_op(given, OP_EXTRACTMAT, {t, int(mask), 1});
    }
};

// Every read through the reference must yield exactly the snapshot that the direct read of the
// value gives.
TEST_F(ThroughReference, ReadsAgreeWithReadsOfTheValue) {
    struct Case {
        const char* what;
        Push value;
        std::vector<Push> subs;
        int t;
        uint32_t mask;
    };
    const Case cases[] = {
        {"x(2, :)", kMatrix, {real(2)}, 2, 2},
        {"x(:)", kMatrix, {}, 1, 1},
        {"x([2 5])", kMatrix, {row({2, 5})}, 1, 0},
        {"int8 x(1, 2, 2)",
         values(Cls::Int8, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}),
         {real(1), real(2), real(2)},
         3,
         0},
        {"text x([1 2])", text("abc"), {row({1, 2})}, 1, 0},
        {"list x([1 3])", kList, {row({1, 3})}, 1, 0},
        {"list x(:)", kList, {}, 1, 1},
        {"list x([1; 3])", kList, {values(Cls::Double, {1, 3}, {2, 1})}, 1, 0},
        {"list x(mask)", kList, {values(Cls::Logical, {1, 0, 1}, {1, 3})}, 1, 0},
        {"list x(1, 2)", kList, {real(1), real(2)}, 2, 0},
        {"cell x([1; 2])", kCell, {values(Cls::Double, {1, 2}, {2, 1})}, 1, 0},
        {"cell x([1 2; 3 4])", kCell, {values(Cls::Double, {1, 2, 3, 4}, {2, 2})}, 1, 0},
        {"cell x(2, 1)", kCell, {real(2), real(1)}, 2, 0},
        {"struct row x(2)", kStructRow, {real(2)}, 1, 0},
        {"struct x(1)", kStruct, {real(1)}, 1, 0},
        {"a function reference x(3)", function_ref("pick"), {real(3)}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read_value(c.value, c.subs, c.t, c.mask), 0);
        ASSERT_EQ(g_seen.size(), 1u);
        // The expected result is copied out, because read clears g_seen before it runs.
        const Snap want = g_seen[0];
        ASSERT_EQ(read(c.value, c.subs, c.t, c.mask), 0);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0], want);
    }
}

// Each failure through the reference must mention the variable x in its error text.
TEST_F(ThroughReference, FailuresNameTheVariable) {
    struct Case {
        const char* what;
        Push value;
        std::vector<Push> subs;
        int t;
        int nargout;
        int status;
    };
    const Case cases[] = {
        {"x(7) of 2-by-3", kMatrix, {real(7)}, 1, 1, ST_INDEX_OUT_OF_RANGE},
        {"x(1.5)", kMatrix, {real(1.5)}, 1, 1, ST_NON_INTEGER_INDEX},
        {"x(4) of a list", kList, {real(4)}, 1, 1, ST_INDEX_OUT_OF_RANGE},
        {"x(1, 1) of 2-by-2-by-2",
         values(Cls::Int8, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}),
         {real(1), real(1)},
         2,
         1,
         ST_WRONG_INDEX_COUNT},
        {"null in x",
         [](EngineContext* c) { return push_null_value(c); },
         {real(1)},
         1,
         1,
         ST_WRONG_VAR_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The colon mask is 0 throughout, so every subscript is pushed.
        ASSERT_EQ(read(c.value, c.subs, c.t, 0, c.nargout), c.status);
        EXPECT_NE(last_error_text().find("x"), std::string::npos) << last_error_text();
    }
    // Wrong output counts are checked by status only, with no test of the message.
    EXPECT_EQ(read(kList, {real(1)}, 1, 0, 2), ST_TOO_MANY_OUTPUTS);
    EXPECT_EQ(read(kStruct, {real(1)}, 1, 0, 0), ST_TOO_FEW_ARGOUT);
}

TEST_F(ThroughReference, NoOutputLeavesNothing) {
    // x = [1 2 3]; x(2) as a statement; seen(the depth of the stack)
    g_give = {row({1, 2, 3}), real(2)};
    Asm a;
    a.builtin(GIVE, 0, 1).op(OP_SETVAR, {0}).builtin(REF, 0, 1).builtin(GIVE, 0, 1);
    a.op(OP_GETVARINDFROMREF, {1, 0, 0}).builtin(SEEN, 0, 0).op(OP_RET);
    g_seen.clear();
    ASSERT_EQ(run(a), 0);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(ThroughReference, WholeVariablesAndNamedFunctions) {
    // ref(x) read whole
    g_give = {kCell};
    Asm whole;
    whole.builtin(GIVE, 0, 1).op(OP_SETVAR, {0}).builtin(REF, 0, 1).op(OP_GETVARFROMREF);
    whole.builtin(SEEN, 1, 0).op(OP_RET);
    ASSERT_EQ(run(whole), 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], snap_of(ctx(), kCell));
    // A value naming a function: called with the subscripts, or with none.
    g_seen.clear();
    // No REF here: the value that names pick is itself the operand of GETVARINDFROMREF, so pick is
    // called with 3 and returns 3.
    g_give = {function_name("pick"), real(3)};
    ASSERT_EQ(run(Asm()
                      .builtin(GIVE, 0, 2)
                      .op(OP_GETVARINDFROMREF, {1, 0, 1})
                      .builtin(SEEN, 1, 0)
                      .op(OP_RET)),
              0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], snap_of(ctx(), real(3)));
    // A name with no function behind it fails with an undefined-field status whose text names the
    // function.
    g_give = {function_name("nosuch")};
    EXPECT_EQ(run(Asm().builtin(GIVE, 0, 1).op(OP_GETVARFROMREF).builtin(SEEN, 1, 0).op(OP_RET)),
              ST_UNDEFINED_FIELD);
    EXPECT_NE(last_error_text().find("nosuch"), std::string::npos) << last_error_text();
    // Other values pass unchanged.
    g_seen.clear();
    // A value that is neither a reference nor a function name comes back unchanged.
    g_give = {kList};
    ASSERT_EQ(run(Asm().builtin(GIVE, 0, 1).op(OP_GETVARFROMREF).builtin(SEEN, 1, 0).op(OP_RET)),
              0);
    EXPECT_EQ(g_seen[0], snap_of(ctx(), kList));
}

// GETEXPREND with depth 0 takes the end from the variable behind the reference on top of the
// stack.
TEST_F(ThroughReference, EndOfAVariable) {
    struct Case {
        const char* what;
        Push value;
        int k, t;
        int status;
        double end;
    };
    // The ends match those of the values themselves. On 2-by-3, (end, 1) gives 2 and (end) gives
    // 6. A struct gives 1, the list 3 and the struct row 2.
    const Case cases[] = {
        {"x(end, 1) of 2-by-3", kMatrix, 1, 2, 0, 2},
        {"x(end) of 2-by-3", kMatrix, 1, 1, 0, 6},
        {"x{1, end} of a 2-by-3 cell", kCell, 2, 2, 0, 3},
        {"x(end) of a struct", kStruct, 1, 1, 0, 1},
        {"x{end} of a list", kList, 1, 1, 0, 3},
        {"x(end) of a struct row", kStructRow, 1, 1, 0, 2},
        {"a function reference has no end", function_ref("pick"), 1, 1, ST_WRONG_VAR_TYPE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen.clear();
        g_give = {c.value};
        Asm a;
        a.builtin(GIVE, 0, 1).op(OP_SETVAR, {0}).builtin(REF, 0, 1);
        // The final POP drops the reference before returning.
        a.op(OP_GETEXPREND, {0, c.k, c.t}).builtin(SEEN, 1, 0).op(OP_POP).op(OP_RET);
        ASSERT_EQ(run(a), c.status);
        if (c.status) {
            // A failing end must also name the variable in its error text.
            EXPECT_NE(last_error_text().find("x"), std::string::npos) << last_error_text();
            continue;
        }
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0], snap_of(ctx(), real(c.end)));
    }
}

} // namespace
