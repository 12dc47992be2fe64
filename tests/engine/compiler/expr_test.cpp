// The expression compiler: source fragments and the code words they compile
// to (precedence, unary operators, ranges, conditionals, literals, command
// syntax, continuation lines, index chains, function references, anonymous
// functions), compile errors with their codes and positions, and the
// buffers written at exactly their capacity.
#include <string>

#include "tests/engine/compiler/expr_fixture.h"

namespace {

// Locals: a b c d x y n s v h k (slots 0..10); f and g are user functions.
struct GoldenCase {
    // A source fragment, compiled with default options.
    const char* source;
    // The expected code as a listing, with instructions separated by "; " and the operands written
    // after each name.
    const char* code;
};

// Jump operands count the code words they skip, at two words each for the instructions shown. In
// "c ? a : b", jumpiffalse 4 skips "getvar 0; jump 2", and jump 2 skips "getvar 1". In "a || b &&
// c", jumpor 6 skips getvar 1, jumpand 2 and getvar 2, so 2 + 2 + 2 = 6. The nested case with
// jumpiffalse 12 adds up six such instructions.
const GoldenCase kGolden[] = {
    // Precedence and associativity.
    {"a-b-c", "getvar 0; getvar 1; minus; getvar 2; minus"},
    {"2^3^2", "pushrealint 2; pushrealint 3; mpower; pushrealint 2; mpower"},
    {"-2^2", "pushrealint 2; pushrealint 2; mpower; uminus"},
    {"2^-1", "pushrealint 2; push1; uminus; mpower"},
    {"~a == b", "getvar 0; getvar 1; eq; not"},
    {"~a & b", "getvar 0; not; getvar 1; and"},
    {"a:b == c", "getvar 0; getvar 1; getvar 2; eq; colon 2"},
    {"a | b & c", "getvar 0; getvar 1; getvar 2; and; or"},
    {"a + b*c", "getvar 0; getvar 1; getvar 2; mtimes; plus"},
    {"a*b + c", "getvar 0; getvar 1; mtimes; getvar 2; plus"},
    {"a.*b./c", "getvar 0; getvar 1; times; getvar 2; rdivide"},
    {"a\\b", "getvar 0; getvar 1; mldivide"},
    {"a <= b ~= c", "getvar 0; getvar 1; le; getvar 2; ne"},
    {"a === b", "getvar 0; getvar 1; same"},
    {"a ~== b", "getvar 0; getvar 1; unsame"},
    {"(a + b)*c", "getvar 0; getvar 1; plus; getvar 2; mtimes"},
    // Unary operators.
    {"+a", "getvar 0; uplus"},
    {"- -a", "getvar 0; uminus; uminus"},
    {"~~a", "getvar 0; not; not"},
    {"a*-b", "getvar 0; getvar 1; uminus; mtimes"},
    {"-a'", "getvar 0; ctranspose; uminus"},
    {"a.'", "getvar 0; transpose"},
    {"a'*b", "getvar 0; ctranspose; getvar 1; mtimes"},
    {"-(-2)", "pushrealint 2; uminus; uminus"},
    // Ranges.
    {"a:b", "getvar 0; getvar 1; colon 2"},
    {"a:b:c", "getvar 0; getvar 1; getvar 2; colon 3"},
    {"a:b:c:d", "getvar 0; getvar 1; getvar 2; colon 3; getvar 3; colon 2"},
    {"1:n+1", "push1; getvar 6; push1; plus; colon 2"},
    // Short-circuit operators and the conditional operator.
    {"a || b && c", "getvar 0; jumpor 6; getvar 1; jumpand 2; getvar 2"},
    {"a && b || c", "getvar 0; jumpand 2; getvar 1; jumpor 2; getvar 2"},
    {"a == b && c", "getvar 0; getvar 1; eq; jumpand 2; getvar 2"},
    {"c ? a : b", "getvar 2; jumpiffalse 4; getvar 0; jump 2; getvar 1"},
    {"c ? d ? a : b : x",
     "getvar 2; jumpiffalse 12; getvar 3; jumpiffalse 4; getvar 0; jump 2; getvar 1; jump 2; "
     "getvar 4"},
    {"c ? a : d ? b : x",
     "getvar 2; jumpiffalse 4; getvar 0; jump 10; getvar 3; jumpiffalse 4; getvar 1; jump 2; "
     "getvar 4"},
    {"a || b ? x : y", "getvar 0; jumpor 2; getvar 1; jumpiffalse 4; getvar 4; jump 2; getvar 5"},
    // Matrix and list literals.
    {"[a,b;c,d;x,y]",
     "getvar 0; getvar 1; horzcat 2; getvar 2; getvar 3; horzcat 2; vertcat 2; getvar 4; "
     "getvar 5; horzcat 2; vertcat 2"},
    {"[1 2; 3 4]",
     "push1; pushrealint 2; horzcat 2; pushrealint 3; pushrealint 4; horzcat 2; vertcat 2"},
    {"[a -b]", "getvar 0; getvar 1; uminus; horzcat 2"},
    {"[a - b]", "getvar 0; getvar 1; minus; horzcat 1"},
    {"[x]", "getvar 4; horzcat 1"},
    {"[]", "pushemptya"},
    {"{}", "makelist 0"},
    {"{a, b; c}", "getvar 0; getvar 1; makelist 2; getvar 2; makelist 1; vertcat 2"},
    {"[[]; x]", "pushemptya; horzcat 1; getvar 4; horzcat 1; vertcat 2"},
    // Strings and numbers.
    {"'abc'", "-pushstring 'abc'"},
    {"'it''s'", "-pushstring 'it's'"},
    {"['a', x']", "-pushstring 'a'; getvar 4; ctranspose; horzcat 2"},
    {"2.5", "nop; nop; nop; -pushreal 2.5"},
    {"x + 2.5", "getvar 4; nop; -pushreal 2.5; plus"},
    {"0 + 1 + 40000", "push0; push1; plus; -pushreal 40000; plus"},
    {"3i", "pushintimag 3"},
    {"12int8", "pushint8 12"},
    {"@/base64 AQID", "pushbytes 3"},
    // Continuation lines and comments are gone once the text is gathered.
    {"a + ...\n   b % sum", "getvar 0; getvar 1; plus"},
    {"a /* note */ * b", "getvar 0; getvar 1; mtimes"},
    // Names: variables, core functions, constants.
    {"pi", "pushpi"},
    {"2*j", "pushrealint 2; pushj; mtimes"},
    {"sin(a)", "getvar 0; sin"},
    {"size(a)", "getvar 0; size 1 1"},
    {"zeros(2, 3)", "pushrealint 2; pushrealint 3; zeros 2"},
    {"true", "pushtrue 0"},
    {"inf", "pushinf 0"},
    {"isdefined(x)", "isdefined 4"},
    // User functions and named arguments.
    {"f", "-call f 0 1"},
    {"f()", "-call f 0 1"},
    {"f(1)", "push1; -call f 1 1"},
    {"f(a, b)", "getvar 0; getvar 1; -call f 2 1"},
    {"f(n=3)", "pushkey n; pushrealint 3; -call f 2 1"},
    {"f(x)(2)", "getvar 4; -call f 1 1; pushrealint 2; extractmat 1 0 1"},
    {"g(f)", "-call f 0 1; -call g 1 1"},
    {"struct(n=1)", "pushkey n; push1; struct 2"},
    // Index chains.
    {"v(k)", "pushvarrefget 8; getvar 10; getvarindfromref 1 0 1"},
    {"s.a", "pushvarrefget 7; -extractfield a; getvarfromref"},
    {"s(2).a", "pushvarrefget 7; pushrealint 2; extractstructarrayel 1 0 a; getvarfromref"},
    {"s.a.b", "pushvarrefget 7; -extractfield a; -extractfield b; getvarfromref"},
    {"s.(x)", "pushvarrefget 7; getvar 4; extractindfield; getvarfromref"},
    {"s(2).(x)", "pushvarrefget 7; pushrealint 2; getvar 4; extractstructarrayelind 1 0; "
                 "getvarfromref"},
    {"c{:}", "pushvarrefget 2; extractlistel 1 1; getvarfromref"},
    {"c{2}.a", "pushvarrefget 2; pushrealint 2; extractlistel 1 0; -extractfield a; "
               "getvarfromref"},
    {"a(2, end)", "pushvarrefget 0; pushrealint 2; getexprend 1 2 2; getvarindfromref 2 0 1"},
    {"a(end)", "pushvarrefget 0; getexprend 0 1 1; getvarindfromref 1 0 1"},
    {"a(1, b(end))",
     "pushvarrefget 0; push1; pushvarrefget 1; getexprend 0 1 1; getvarindfromref 1 0 1; "
     "getvarindfromref 2 0 1"},
    {"a(end-1:end)", "pushvarrefget 0; getexprend 0 1 1; push1; minus; getexprend 1 1 1; colon 2; "
                     "getvarindfromref 1 0 1"},
    {"a(:, 2)", "pushvarrefget 0; pushrealint 2; getvarindfromref 2 1 1"},
    {"a(:, end)", "pushvarrefget 0; getexprend 0 2 2; getvarindfromref 2 1 1"},
    {"a(beginning)", "pushvarrefget 0; getexprbeg 0 1 1; getvarindfromref 1 0 1"},
    {"a(matrixcol)", "pushvarrefget 0; matrixcol 0 1 1; getvarindfromref 1 0 1"},
    {"a(matrixrow, 1)", "pushvarrefget 0; matrixrow 0 1 2; push1; getvarindfromref 2 0 1"},
    {"a(1)(2)", "pushvarrefget 0; push1; getvarindfromref 1 0 1; pushrealint 2; extractmat 1 0 1"},
    {"v()", "pushvarrefget 8; getvarfromref; feval 1 1"},
    {"(a + b)(2)", "getvar 0; getvar 1; plus; pushrealint 2; extractmat 1 0 1"},
    // Calls whose arguments may expand into several values.
    {"f(c{:})",
     "pushvarrefget 2; extractlistel 1 1; getvarfromref; -pushstring 'f'; fevalfreelistargs 2 1"},
    {"f(s.a, 1)", "pushvarrefget 7; -extractfield a; getvarfromref; push1; -pushstring 'f'; "
                  "fevalfreelistargs 3 1"},
    {"feval(c{:})",
     "pushvarrefget 2; extractlistel 1 1; getvarfromref; pushemptya; fevalfreelistargs 2 1"},
    {"max(s(1).a)",
     "pushvarrefget 7; push1; extractstructarrayel 1 0 a; getvarfromref; -pushstring 'max'; "
     "fevalfreelistargs 2 1"},
    // Function references and anonymous functions.
    {"@sin", "-pushstring 'sin'; str2funincontext 0"},
    {"@(x) x", "-pushstring 'x'; -pushstring 'x'; inline 2"},
    {"@(x) x + a",
     "-pushstring 'x+a'; -pushstring 'x'; -pushstring 'a'; getvar 0; struct 2; inline 3"},
    {"@(x) f(x)", "-pushstring 'f(x)'; -pushstring 'x'; pushtrue 0; inline 3"},
    {"@(x) size(x)", "-pushstring 'size(x)'; -pushstring 'x'; pushtrue 0; inline 3"},
    {"@(x) sin(x)", "-pushstring 'sin(x)'; -pushstring 'x'; inline 2"},
    {"@(x) (f(x))", "-pushstring '(f(x))'; -pushstring 'x'; pushtrue 0; inline 3"},
    {"@(x) f(x) + 1", "-pushstring 'f(x)+1'; -pushstring 'x'; inline 2"},
    {"@(x, y) a*x + b*y + a",
     "-pushstring 'a*x+b*y+a'; -pushstring 'x'; -pushstring 'y'; -pushstring 'a'; getvar 0; "
     "-pushstring 'b'; getvar 1; struct 4; inline 4"},
    {"@() isdefined(k)",
     "-pushstring 'isdefined(k)'; -pushstring 'k'; getvar 10; struct 2; inline 2"},
    {"@() s.a", "-pushstring 's.a'; -pushstring 's'; getvar 7; struct 2; inline 2"},
    {"@(x) @(y) x + y + a",
     "-pushstring '@(y)x+y+a'; -pushstring 'x'; -pushstring 'a'; getvar 0; struct 2; inline 3"},
    {"@() zz(1)", "-pushstring 'zz(1)'; pushtrue 0; inline 2"},
    {"g(@(x) x + 1, 2)",
     "-pushstring 'x+1'; -pushstring 'x'; inline 2; pushrealint 2; -call g 2 1"},
    {"{@(x) x, 1}", "-pushstring 'x'; -pushstring 'x'; inline 2; push1; makelist 2"},
};

// Declares f and g before each test, so those names compile to user-function calls instead of
// failing as unknown.
class ExprGolden : public ExprFixture {
protected:
    // The base SetUp runs first, so the declarations land in the context it builds.
    void SetUp() override {
        ExprFixture::SetUp();
        declare_user_function("f");
        declare_user_function("g");
    }
};

// Each failure message shows the gathered text and where compiling stopped, which locates a
// mismatch in a long fragment.
TEST_F(ExprGolden, SourceFragmentsCompileToTheirCodeWords) {
    for (const GoldenCase& c : kGolden) {
        const ExprResult r = compile(c.source);
        EXPECT_EQ(r.status, 0) << c.source << " gathered as " << r.gathered << " stopped at "
                               << r.pos;
        EXPECT_EQ(r.code, c.code) << c.source;
        // With default options every golden fragment must leave exactly one value.
        EXPECT_EQ(r.produced, 1) << c.source;
    }
}

TEST_F(ExprGolden, ReferencedUserFunctionsBecomePending) {
    // The lookup must return a positive index, which shows that the declared function is in the
    // table.
    const int32_t f = find_function(nullptr, "f", 1, ctx_, -1, 0, true, nullptr);
    ASSERT_GT(f, 0);
    // A declared function starts as kFunDeclared. Compiling a call to it moves its entry to
    // kFunPending.
    EXPECT_EQ(funtab_entry(ctx_, f)->code, kFunDeclared);
    ASSERT_EQ(compile("f(1)").status, 0);
    EXPECT_EQ(funtab_entry(ctx_, f)->code, kFunPending);
}

// A user function named like an operator's function replaces the operator.
TEST_F(ExprGolden, UserFunctionReplacesOperator) {
    // Before any declaration, "+" compiles to the plus instruction.
    EXPECT_EQ(compile("a + b").code, "getvar 0; getvar 1; plus");
    declare_user_function("plus");
    declare_user_function("colon");
    declare_user_function("vertcat");
    // Once declared, the user function takes the operator's two operands as inputs and returns one
    // output.
    EXPECT_EQ(compile("a + b").code, "getvar 0; getvar 1; -call plus 2 1");
    EXPECT_EQ(compile("1:n").code, "push1; getvar 6; -call colon 2 1");
    // Only vertcat was replaced, so each row still goes through the horzcat instruction, and the
    // two rows are passed to the user's vertcat.
    EXPECT_EQ(compile("[a; b]").code,
              "getvar 0; horzcat 1; getvar 1; horzcat 1; -call vertcat 2 1");
}

// With the lapack group registered, * \ and / compile to its records; a call
// whose counts or named arguments a record refuses goes to an older record
// of the name, here the main table's pinv with its named tolerance.
class ExprWithLapack : public ExprFixture {
protected:
    // The flag is set before the base SetUp runs, because that is where the context used by the
    // test is built.
    void SetUp() override {
        lapack_ = true;
        ExprFixture::SetUp();
    }
};

TEST_F(ExprWithLapack, OperatorsReachTheGroupAndRefusedCallsOlderRecords) {
    EXPECT_EQ(compile("a*b").code, "getvar 0; getvar 1; builtin:mtimes 2 1");
    EXPECT_EQ(compile("a\\b + a/b").code, "getvar 0; getvar 1; builtin:mldivide 2 1; getvar 0; "
                                          "getvar 1; builtin:mrdivide 2 1; plus");
    // The group's pinv record takes at most two inputs, which the next call exceeds.
    const BuiltinRecord* group = find_library_record(ctx_, "pinv", nullptr, 0, nullptr);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->max_in, 2);
    // A named argument counts as two inputs, the key and its value, as in "f(n=3)" giving "-call f
    // 2 1". So pinv(a, tol = 0.5) has three inputs. The group's record refuses them, and the call
    // goes to the older pinv record, giving builtin:pinv 3 1.
    const ExprResult r = compile("pinv(a, tol = 0.5)");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.code, "getvar 0; pushkey tol; nop; nop; nop; -pushreal 0.5; builtin:pinv 3 1");
}

// A local variable hides a user function, which hides the core function.
TEST_F(ExprGolden, VariablesHideFunctionsWhichHideCoreFunctions) {
    // The lookup order is local variable, then user function, then core function. Each step below
    // adds one more layer that hides the one before.
    EXPECT_EQ(compile("sin(1)").code, "push1; sin");
    declare_user_function("sin");
    EXPECT_EQ(compile("sin(1)").code, "push1; -call sin 1 1");
    add_local("sin");
    // The new local takes slot 11, after the fixture's slots 0 to 10. sin(1) then becomes indexing
    // into that variable.
    EXPECT_EQ(compile("sin(1)").code, "pushvarrefget 11; push1; getvarindfromref 1 0 1");
}

// Functions from another library are seen only through the use list; a
// private one only from its own library.
TEST_F(ExprGolden, FunctionsAreSeenFromTheirLibrary) {
    ExprOptions from_lib;
    // Compiles as if from library 3, where h2 is declared. The same call from the default library
    // fails as unknown.
    from_lib.library = 3;
    declare_user_function("h2", 3);
    EXPECT_EQ(compile("h2(1)", from_lib).code, "push1; -call h2 1 1");
    EXPECT_EQ(compile("h2(1)").status, ST_UNKNOWN_FUNCTION);
}

// ---------------------------------------------------------------------------
// Loop ranges, statements, outputs.

TEST_F(ExprFixture, LoopRangeAtTopLevelIsMakevec) {
    ExprOptions loop;
    // Only a colon at the top level becomes makevec, with the same operand count as colon. Inside
    // brackets or parentheses it stays colon. In "-1:n", the unary minus still applies to the
    // first operand only.
    loop.flags = EXPR_LOOP_RANGE;
    EXPECT_EQ(compile("1:n", loop).code, "push1; getvar 6; makevec 2");
    EXPECT_EQ(compile("1:2:n", loop).code, "push1; pushrealint 2; getvar 6; makevec 3");
    EXPECT_EQ(compile("-1:n", loop).code, "push1; uminus; getvar 6; makevec 2");
    EXPECT_EQ(compile("[1:n]", loop).code, "push1; getvar 6; colon 2; horzcat 1");
    EXPECT_EQ(compile("(1:n)", loop).code, "push1; getvar 6; colon 2");
}

// One case: the number of outputs requested, the option flags, the expected code and the number of
// values the compiled code is counted as producing.
struct OutputCase {
    const char* source;
    int requested;
    int flags;
    const char* code;
    int produced;
};

TEST_F(ExprGolden, OutputCountsOfFinalCalls) {
    // Only the final call receives the request. In statement mode with nothing requested it gets
    // -1, and the result counts as one value produced. Without the statement flag it gets 0 and
    // produces 0. Inner calls such as f(1) in "f(1) + 1" still get one output. Two outputs asked
    // of "(h)(x)" give a feval of the value, while "h(x)" indexes the variable.
    const OutputCase cases[] = {
        {"f", 0, EXPR_STATEMENT, "-call f 0 -1", 1},
        {"f()", 0, EXPR_STATEMENT, "-call f 0 -1", 1},
        {"f(1)", 0, 0, "push1; -call f 1 0", 0},
        {"f(1)", 2, 0, "push1; -call f 1 2", 2},
        {"f(1) + 1", 0, EXPR_STATEMENT, "push1; -call f 1 1; push1; plus", 1},
        {"size(a)", 2, 0, "getvar 0; size 1 2", 2},
        {"size(a)", 0, EXPR_STATEMENT, "getvar 0; size 1 1", 1},
        {"disp(a)", 0, EXPR_STATEMENT, "getvar 0; show 1", 0},
        {"feval(h)", 0, EXPR_STATEMENT, "getvar 9; feval 1 -1", 1},
        {"feval(h)", 0, 0, "getvar 9; feval 1 0", 0},
        {"v(1)", 3, 0, "pushvarrefget 8; push1; getvarindfromref 1 0 3", 3},
        {"v(1)", 0, EXPR_STATEMENT, "pushvarrefget 8; push1; getvarindfromref 1 0 -1", 1},
        {"v(1)", 0, 0, "pushvarrefget 8; push1; getvarindfromref 1 0 0", 0},
        {"c{1}(2)", 0, 0,
         "pushvarrefget 2; push1; extractlistel 1 0; pushrealint 2; "
         "getvarindfromref 1 0 0",
         0},
        // Several outputs asked of a parenthesised value: a call of the value.
        {"(h)(x)", 2, 0, "getvar 9; getvar 4; feval 2 2", 2},
        {"h(x)", 2, 0, "pushvarrefget 9; getvar 4; getvarindfromref 1 0 2", 2},
        {"(h)(x)", 1, 0, "getvar 9; getvar 4; extractmat 1 0 1", 1},
    };
    for (const OutputCase& c : cases) {
        ExprOptions o;
        o.requested = c.requested;
        o.flags = c.flags;
        const ExprResult r = compile(c.source, o);
        EXPECT_EQ(r.status, 0) << c.source << " " << c.requested;
        EXPECT_EQ(r.code, c.code) << c.source << " " << c.requested;
        EXPECT_EQ(r.produced, c.produced) << c.source << " " << c.requested;
    }
}

// "a + b" yields a single value and cannot give two. disp gives none, while the default request is
// one value. Both fail with ST_WRONG_NARGOUT.
TEST_F(ExprFixture, TooFewValuesForTheRequestGive192) {
    ExprOptions two;
    two.requested = 2;
    EXPECT_EQ(compile("a + b", two).status, ST_WRONG_NARGOUT);
    ExprOptions one;
    EXPECT_EQ(compile("disp(a)", one).status, ST_WRONG_NARGOUT);
}

TEST_F(ExprFixture, CommandSyntaxCompilesAsACall) {
    const std::string source = "disp hello 'big world'";
    std::vector<char> out(source.size() + 64);
    int pos = 0, len = 0;
    // Rewrites command syntax into call text in `out`, with its length in `len`. The buffer has 64
    // bytes of room beyond the length of the source.
    ASSERT_EQ(lex_command_to_call(ctx_, source.data(), int(source.size()), &pos, out.data(),
                                  int(out.size()), &len, nullptr),
              0);
    ExprOptions statement;
    statement.requested = 0;
    statement.flags = EXPR_STATEMENT;
    statement.gather = false;
    // Only the first len bytes are the rewritten text. Gathering is off, because the text is
    // already in call form.
    const ExprResult r = compile(std::string(out.data(), size_t(len)), statement);
    ASSERT_EQ(r.status, 0) << r.gathered;
    // The words become string arguments of disp, which compiles to show. The quoted words stay one
    // argument, with the quotes removed.
    EXPECT_EQ(r.code, "-pushstring 'hello'; -pushstring 'big world'; show 2");
    EXPECT_EQ(r.produced, 0);
}

TEST_F(ExprFixture, AssignmentTargets) {
    // EXPR_TARGET compiles the fragment as an assignment target. Reference pushes become
    // pushvarrefset, and chains end in set instructions instead of get instructions.
    ExprOptions target;
    target.flags = EXPR_TARGET;
    struct {
        const char* source;
        const char* code;
    } cases[] = {
        {"x", "getvar 4"},
        {"v(k)", "pushvarrefset 8; getvar 10; setvarindfromref 1 0"},
        {"s.a", "pushvarrefset 7; -extractfield a; setvarfromref"},
        {"s(2).a", "pushvarrefset 7; pushrealint 2; extractstructarrayel 1 0 a; setvarfromref"},
        {"c{2}", "pushvarrefset 2; pushrealint 2; extractlistel 1 0; setvarfromref"},
        {"c{2}(1)",
         "pushvarrefset 2; pushrealint 2; extractlistel 1 0; push1; setvarindfromref 1 0"},
    };
    for (const auto& c : cases) {
        const ExprResult r = compile(c.source, target);
        EXPECT_EQ(r.status, 0) << c.source;
        EXPECT_EQ(r.code, c.code) << c.source;
        // A plain variable or index chain gives target 0. An expression that cannot be assigned
        // to, such as "x + 1", gives -1.
        EXPECT_EQ(r.target, 0) << c.source;
    }
    EXPECT_EQ(compile("x + 1", target).target, -1);
    EXPECT_EQ(compile("x").target, 0); // the instruction naming a plain variable
}

// isdefined compiles to a single instruction naming a slot, with no getvar, so its argument must
// be a bare name. Indexing, arithmetic and field access are all refused.
TEST_F(ExprFixture, IsdefinedTakesAPlainVariableOnly) {
    EXPECT_EQ(compile("isdefined(x(1))").status, ST_BAD_ISDEFINED_ARG);
    EXPECT_EQ(compile("isdefined(x + 1)").status, ST_BAD_ISDEFINED_ARG);
    EXPECT_EQ(compile("isdefined(s.a)").status, ST_BAD_ISDEFINED_ARG);
    EXPECT_EQ(compile("isdefined(x) && y").code, "isdefined 4; jumpand 2; getvar 5");
}

TEST_F(ExprFixture, DiscardedAssertionsCompileToNothing) {
    ExprOptions statement;
    statement.requested = 0;
    statement.flags = EXPR_STATEMENT;
    EXPECT_EQ(compile("assert(x > 0)", statement).code, "getvar 4; push0; gt; assert 1");
    // With discard_assert set, an assert statement compiles to no code and produces nothing.
    ctx_->discard_assert = 1;
    const ExprResult r = compile("assert(x > 0)", statement);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.code, "");
    EXPECT_EQ(r.produced, 0);
    // Names inside a discarded assertion are still resolved, so an unknown function still fails.
    EXPECT_EQ(compile("assert(f2(1))", statement).status, ST_UNKNOWN_FUNCTION);
}

// Without EXPR_FORWARD_REFS an unknown name fails. With it, "later" is used twice but declared
// only once, so fun_count grows by one, and the new entry is left pending.
TEST_F(ExprFixture, ForwardReferencesDeclarePendingFunctions) {
    EXPECT_EQ(compile("later(1)").status, ST_UNKNOWN_FUNCTION);
    ExprOptions forward;
    forward.flags = EXPR_FORWARD_REFS;
    const int32_t before = ctx_->fun_count;
    const ExprResult r = compile("later(1) + later", forward);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.code, "push1; -call later 1 1; -call later 0 1; plus");
    EXPECT_EQ(ctx_->fun_count, before + 1);
    const int32_t e = find_function(nullptr, "later", 5, ctx_, -1, 0, false, nullptr);
    ASSERT_GT(e, 0);
    EXPECT_EQ(funtab_entry(ctx_, e)->code, kFunPending);
}

TEST_F(ExprFixture, FullFunctionTableRefusesForwardReferences) {
    ExprOptions forward;
    forward.flags = EXPR_FORWARD_REFS;
    // The loop ends on fun_count reaching fun_max, not on i. Each compile of a new name adds one
    // entry.
    for (int i = 0; ctx_->fun_count < ctx_->fun_max; ++i) {
        const std::string name = "fw" + std::to_string(i);
        ASSERT_EQ(compile(name, forward).status, 0) << name;
    }
    // Too little room left for the table to grow.
    ctx_->code_used = ctx_->code_units + ctx_->sym_bytes / 2 - 1 - 16;
    const ExprResult r = compile("onemore", forward);
    EXPECT_EQ(r.status, ST_TOO_MANY_USER_FUNCTIONS);
    // The refused name is kept in the error details.
    EXPECT_STREQ(r.error.name, "onemore");
}

// ---------------------------------------------------------------------------
// Errors: code, position in the gathered text, details.

struct ErrorCase {
    // Errors that carry no details keep the defaults: number -1 and an empty name.
    const char* source;
    int status;
    int pos;
    int number = -1;
    const char* name = "";
};

// pos is an offset into the ungathered source. "sin(1,2)" stops at 7, the closing parenthesis.
// "f2(" reports position 0 with number 2, the length of the name. Token errors give the character
// itself as number, for example '$'. The 34-character name is cut to its first 33 characters, with
// number 33.
const ErrorCase kErrors[] = {
    {"", ST_INCOMPLETE_EXPR, 0},
    {"a+", ST_INCOMPLETE_EXPR, 2},
    {"(a", ST_INCOMPLETE_EXPR, 2},
    {"[a,b", ST_INCOMPLETE_EXPR, 4},
    {"f2(", ST_UNKNOWN_FUNCTION, 0, 2, "f2"},
    {"a)", ST_UNEXPECTED_EXPR_END, 1},
    {"a,b", ST_UNEXPECTED_EXPR_END, 1},
    {"[1)", ST_UNEXPECTED_RIGHT_PAR, 2},
    {"{1]", ST_UNEXPECTED_RIGHT_BRACKET, 2},
    {"[1}", ST_UNEXPECTED_RIGHT_BRACE, 2},
    {"(])", ST_UNEXPECTED_RIGHT_BRACKET, 1},
    {"a;b", ST_UNEXPECTED_SEMICOLON, 1},
    {"(a,b)", ST_UNEXPECTED_COMMA, 2},
    {"c?a", ST_WRONG_NARGIN, 3, 2, "?"},
    {"c?a:b:d", ST_UNEXPECTED_COLON, 5},
    {"[c?a:b:d]", ST_UNEXPECTED_COLON, 6},
    {"a$b", ST_UNRECOGNIZED_TOKEN, 1, '$'},
    {"a.5", ST_UNRECOGNIZED_TOKEN, 1, '.'},
    {"#", ST_UNRECOGNIZED_TOKEN, 0, '#'},
    {"zz", ST_UNKNOWN_FUNCTION, 0, 2, "zz"},
    {"end", ST_MISPLACED_END, 0},
    {"beginning+1", ST_MISPLACED_BEGINNING, 0},
    {"matrixrow", ST_MISPLACED_MATRIXROW, 0},
    {"1+matrixcol", ST_MISPLACED_MATRIXCOL, 2},
    {"a(1,2,matrixcol)", ST_WRONG_INDEX_KEYWORD, 6},
    {"a(1,matrixrow)", ST_WRONG_INDEX_KEYWORD, 4},
    {":", ST_UNEXPECTED_COLON, 0},
    {"a(:+1)", ST_UNEXPECTED_COLON, 2},
    {"sin(:)", ST_UNEXPECTED_COLON, 4},
    {"sin(1,2)", ST_WRONG_NARGIN, 7, 2, "sin"},
    {"sin", ST_WRONG_NARGIN, 0, 0, "sin"},
    {"1+sin", ST_WRONG_NARGIN, 2, 0, "sin"},
    {"sin(n=1)", ST_NAMED_ARG_NOT_ACCEPTED, 4, -1, "sin"},
    {"@1", ST_BAD_FUNCTION_REF, 0, '1'},
    {"@", ST_BAD_FUNCTION_REF, 0, -1},
    {"@(x=1)x", ST_BAD_ANON_FUNCTION, 0},
    {"@(x)", ST_BAD_ANON_FUNCTION, 0},
    {"@(x", ST_BAD_ANON_FUNCTION, 0},
    {"@(1)x", ST_BAD_ANON_FUNCTION, 0},
    {"abcdefghijabcdefghijabcdefghijabcd", ST_NAME_TOO_LONG, 0, 33,
     "abcdefghijabcdefghijabcdefghijabc"},
    {"'abc", ST_UNTERMINATED_STRING, 4},
    {"300int7", ST_UNSUPPORTED_INT_SIZE, 6},
};

TEST_F(ExprFixture, CompileErrorsWithCodesAndPositions) {
    for (const ErrorCase& c : kErrors) {
        // Gathering is off, so the positions index the source exactly as written.
        const ExprResult r = compile(c.source, ExprOptions{.gather = false});
        EXPECT_EQ(r.status, c.status) << c.source;
        EXPECT_EQ(r.pos, c.pos) << c.source;
        EXPECT_EQ(r.error.number, c.number) << c.source;
        EXPECT_STREQ(r.error.name, c.name) << c.source;
    }
}

TEST_F(ExprFixture, SeventeenthLoneColonIsOutOfRange) {
    // The loop appends 15 more ",:", giving 16 lone colons. One more makes 17, which fails with
    // number 17.
    std::string sixteen = "a(:";
    for (int i = 1; i < 16; ++i)
        sixteen += ",:";
    EXPECT_EQ(compile(sixteen + ")").status, 0);
    const ExprResult r = compile(sixteen + ",:)");
    EXPECT_EQ(r.status, ST_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(r.error.number, 17);
}

// An expression may end at a closing character it does not own; the code
// before it is complete.
TEST_F(ExprFixture, UnexpectedEndLeavesCompleteCode) {
    ExprOptions o;
    o.gather = false;
    // Room for 64 code words is enough for a+b. Compiling stops at the ')' at offset 3 with the
    // code for a+b complete and one value produced.
    o.room = 64;
    const ExprResult r = compile("a+b) rest", o);
    EXPECT_EQ(r.status, ST_UNEXPECTED_EXPR_END);
    EXPECT_EQ(r.pos, 3);
    EXPECT_EQ(r.produced, 1);
}

// ---------------------------------------------------------------------------
// Capacities.

const char* const kCapacitySources[] = {
    "a-b-c",
    "[a,b;c,d;x,y]",
    "c ? d ? a : b : x",
    "x + 2.5 * 'text'",
    "s(2).a + v(k, end)",
    "@(x, y) a*x + b*y + f(c{:})",
    "g(@(x) @(y) x + y + a, {1, 2; 3, 4})",
    "a(:, 2:end)",
};

// Derives from ExprGolden because the capacity sources call f and g, which must be declared.
class ExprCapacity : public ExprGolden {
protected:
    // Compiles every capacity source with the sizes from 0 to `limit` set by
    // `size`: each gives `overflow` below some size and, from that size on,
    // the code it gives with plenty of room. The buffers are allocated at
    // exactly that size.
    template <class SetSize> void scan(int64_t limit, int overflow, SetSize size) {
        for (const char* source : kCapacitySources) {
            // Compiled with default room first, to give the reference code for each size that
            // fits.
            const ExprResult full = compile(source);
            ASSERT_EQ(full.status, 0) << source;
            bool fitted = false;
            // Sizes run from 0 to limit inclusive. The need must be monotone: once a size fits,
            // every larger size must fit and give identical code.
            for (int64_t n = 0; n <= limit; ++n) {
                ExprOptions o;
                size(o, n);
                const ExprResult r = compile(source, o);
                // Overflow is expected only before the first size that fits. An overflow after a
                // fit means that more room made compiling fail.
                if (r.status == overflow) {
                    EXPECT_FALSE(fitted) << source << " size " << n;
                    continue;
                }
                // Any status other than the expected overflow or success stops the scan for this
                // test.
                ASSERT_EQ(r.status, 0) << source << " size " << n;
                EXPECT_EQ(r.code, full.code) << source << " size " << n;
                fitted = true;
            }
            // The limit must be large enough for every source to fit at some size.
            EXPECT_TRUE(fitted) << source;
        }
    }
};

TEST_F(ExprCapacity, CodeUnitAtExactCapacity) {
    // room is measured in code words, from 0 to 200.
    scan(200, ST_CODE_OVERFLOW, [](ExprOptions& o, int64_t n) { o.room = n; });
}

TEST_F(ExprCapacity, EntryStackAtExactCapacity) {
    // The entry stack capacity runs from 0 to 120.
    scan(120, ST_TOO_MANY_NESTED_SUBEXPR,
         [](ExprOptions& o, int64_t n) { o.entry_cap = int32_t(n); });
}

TEST_F(ExprFixture, DeepNestingGives186) {
    // 200 opening parentheses around a, closed by 200 more. The default entry stack cannot hold
    // this depth.
    std::string deep(200, '(');
    deep += "a" + std::string(200, ')');
    ExprOptions o;
    o.gather = false;
    EXPECT_EQ(compile(deep, o).status, ST_TOO_MANY_NESTED_SUBEXPR);
    // 1414 entries (7 × 202) are enough for this depth, and the same source then compiles.
    o.entry_cap = 7 * 202;
    EXPECT_EQ(compile(deep, o).status, 0);
}

TEST_F(ExprFixture, WideStringsWidenEveryStringWritten) {
    // With wide_strings set, every string written uses pushwstring, including the name in a
    // function reference and the text and parameters of an anonymous function.
    ctx_->wide_strings = 1;
    EXPECT_EQ(compile("@sin").code, "pushwstring 'sin'; str2funincontext 0");
    EXPECT_EQ(compile("@(x) x").code, "pushwstring 'x'; pushwstring 'x'; inline 2");
}

// Padding before a real literal depends on where the code starts. In every case shown, the start
// offset plus the words before the literal plus the nops comes to 3. For example: at 0, "2.5"
// needs 3 nops; at 2, it needs 1. At 0, "x + 2.5" needs 1 nop after the two words of getvar 4; at
// 1, it needs none.
TEST_F(ExprFixture, CodeStartingInsideTheUnitKeepsItsAlignment) {
    ExprOptions o;
    o.at = 1;
    EXPECT_EQ(compile("x + 2.5", o).code, "getvar 4; -pushreal 2.5; plus");
    o.at = 2;
    EXPECT_EQ(compile("2.5", o).code, "nop; -pushreal 2.5");
}

} // namespace
