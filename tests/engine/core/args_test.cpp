// Argument signatures and named arguments: every signature letter against
// the values it accepts and refuses, the optional, repeat and named-skip
// forms, and the moves of named pairs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/test_values.h"

namespace {

// The kinds of argument a case pushes.
enum class A {
    Real,      // real scalar, value x
    Row,       // 1-by-2 real [x, x]
    Empty,     // 0-by-0 real
    Complex,   // complex scalar x + 1i
    CMatrix,   // 1-by-2 complex
    NdDouble,  // 2x2x2 double block
    NdComplex, // 2x2x2 complex double block
    Single,    // 1x1 single
    CSingle,   // 1x1 complex single
    Int8,      // 1x1 int8
    UInt16Row, // 1x3 uint16
    Logical,   // 1x1 logical
    Str,       // char array of x characters
    Struct,
    StructArray,
    List,
    Cell,
    Inline,
    FuncRef,
    NativeObject,
    LangObject, // object of a class written in the language
    Marker,     // named-argument marker, name x
};

struct Arg {
    A kind;
    double x = 0;
};

int push_arg(EngineContext* ctx, Arg a) {
    switch (a.kind) {
    case A::Real:
        return push_real(ctx, a.x);
    case A::Row:
        return push_row(ctx, {a.x, a.x});
    case A::Empty:
        return push_empty(ctx);
    case A::Complex:
        return push_complex(ctx, a.x, 1);
    case A::CMatrix: {
        double *re, *im;
        if (int st = push_matrix(ctx, 1, 2, &re, &im)) return st;
        re[0] = re[1] = im[0] = im[1] = 1;
        return 0;
    }
    case A::NdDouble:
        return push_array(ctx, BLOCK_NUMERIC_ARRAY, ELEM_DOUBLE, {2, 2, 2}, 8);
    case A::NdComplex:
        return push_array(ctx, BLOCK_NUMERIC_ARRAY, ELEM_DOUBLE_COMPLEX, {2, 2, 2}, 16);
    case A::Single:
        return push_array(ctx, BLOCK_NUMERIC_ARRAY, ELEM_SINGLE, {1, 1}, 4);
    case A::CSingle:
        return push_array(ctx, BLOCK_NUMERIC_ARRAY, ELEM_SINGLE_COMPLEX, {1, 1}, 8);
    case A::Int8:
        return push_array(ctx, BLOCK_NUMERIC_ARRAY, ELEM_INT8, {1, 1}, 1);
    case A::UInt16Row:
        return push_array(ctx, BLOCK_NUMERIC_ARRAY, ELEM_UINT16, {1, 3}, 2);
    case A::Logical:
        return push_bool(ctx, true);
    case A::Str:
        return push_text(ctx, std::string(size_t(a.x), 'a'));
    case A::Struct:
        return push_raw(ctx, VALUE_CONTAINER, CONTAINER_STRUCT);
    case A::StructArray:
        return push_raw(ctx, VALUE_CONTAINER, CONTAINER_STRUCT_ARRAY);
    case A::List:
        return push_raw(ctx, VALUE_CONTAINER, CONTAINER_LIST);
    case A::Cell:
        return push_raw(ctx, VALUE_CONTAINER, CONTAINER_CELL);
    case A::Inline:
        return push_raw(ctx, VALUE_TYPED, BLOCK_INLINE_FUNCTION, {0});
    case A::FuncRef:
        return push_raw(ctx, VALUE_TYPED, BLOCK_FUNCTION_REF, {0});
    case A::NativeObject:
        return push_raw(ctx, VALUE_TYPED, BLOCK_FIRST_NATIVE_CLASS + 130, {0});
    case A::LangObject:
        return push_raw(ctx, VALUE_CONTAINER, -40);
    case A::Marker:
        return push_named_arg_marker(ctx, int32_t(a.x));
    }
    return -1;
}

struct SigCase {
    const char* signature; // may be null
    std::vector<Arg> args; // deepest first
    int expected;
};

const double k2p31 = 2147483648.0;

const SigCase kSigCases[] = {
    // Optional arguments.
    {"S[S", {{A::Str, 2}}, 0},
    {"S[S", {}, 47},
    {"S[S", {{A::Str, 2}, {A::Real, 1}}, 47},
    {"S[S", {{A::Str, 2}, {A::Str, 0}}, 0},
    // Repeat: "R+" takes any number of real matrices, none included.
    {"R+", {}, 0},
    {"R+", {{A::Real, 1}, {A::Row, 2}, {A::Empty}}, 0},
    {"R+", {{A::Real, 1}, {A::Complex, 2}}, 47},
    {"SR+", {{A::Str, 1}}, 0},
    {"SR+", {}, 47},
    {"R*", {{A::Real, 1}, {A::Struct}, {A::Str, 3}}, 0},
    {"R*", {{A::Complex, 1}}, 47},
    {"R*", {}, 47},
    // Scalars.
    {"r", {{A::Row, 1}}, 47},
    {"r", {{A::Complex, 1}}, 47},
    {"r", {{A::Real, 1}}, 0},
    {"C[c", {{A::CMatrix}, {A::Complex, 1}}, 0},
    {"C[c", {{A::CMatrix}, {A::Row, 1}}, 47},
    {"c", {{A::Real, 1}}, 0},
    // Integer-valued reals, at the edges of the 32-bit range.
    {"C[i", {{A::Row, 1}, {A::Real, -3}}, 0},
    {"C[i", {{A::Row, 1}, {A::Real, 2.5}}, 47},
    {"C[i", {{A::Row, 1}, {A::Real, NAN}}, 47},
    {"C[i", {{A::Row, 1}, {A::Row, 1}}, 47},
    {"i", {{A::Real, k2p31}}, 47},
    {"i", {{A::Real, -k2p31 - 1}}, 47},
    {"i", {{A::Real, -k2p31}}, 0},
    {"i", {{A::Real, k2p31 - 1}}, 0},
    {"i", {{A::Real, INFINITY}}, 47},
    {"I", {{A::Row, -7}}, 0},
    {"I", {{A::Row, 1e10}}, 47},
    {"I", {{A::Empty}}, 0},
    {"I", {{A::Complex, 1}}, 47},
    // Double, single and integer arrays.
    {"AAA", {{A::CMatrix}, {A::NdDouble}, {A::NdComplex}}, 0},
    {"A", {{A::Single}}, 47},
    {"aa", {{A::Row, 1}, {A::NdDouble}}, 0},
    {"a", {{A::NdComplex}}, 47},
    {"a", {{A::Complex, 1}}, 47},
    {"BB", {{A::Single}, {A::CSingle}}, 0},
    {"B", {{A::Real, 1}}, 47},
    {"b", {{A::CSingle}}, 47},
    {"jjjj", {{A::Int8}, {A::UInt16Row}, {A::Logical}, {A::Str, 2}}, 0},
    {"j", {{A::NdDouble}}, 47},
    {"j", {{A::Single}}, 47},
    // Logical and character arrays.
    {"L", {{A::Logical}}, 0},
    {"L", {{A::Int8}}, 47},
    {"S", {{A::Str, 0}}, 0},
    {"S", {{A::UInt16Row}}, 47},
    {"s", {{A::Str, 1}}, 0},
    {"s", {{A::Str, 0}}, 47},
    {"s", {{A::Str, 2}}, 47},
    // Containers and functions.
    {"TT", {{A::Struct}, {A::StructArray}}, 0},
    {"T", {{A::List}}, 47},
    {"T", {{A::LangObject}}, 47},
    {"t", {{A::StructArray}}, 47},
    {"EE", {{A::List}, {A::Cell}}, 0},
    {"E", {{A::Struct}}, 47},
    {"e", {{A::List}}, 47},
    {"l", {{A::Cell}}, 47},
    {"ff", {{A::Inline}, {A::FuncRef}}, 0},
    {"f", {{A::Str, 1}}, 47},
    {"???", {{A::NativeObject}, {A::Marker, -8}, {A::LangObject}}, 0},
    // Named pairs are skipped only with a leading '$'.
    {"$C[r", {{A::Row, 1}, {A::Marker, -8}, {A::Str, 3}, {A::Real, 2}}, 0},
    {"$C[r", {{A::Row, 1}, {A::Marker, -8}, {A::Str, 3}, {A::Row, 2}}, 47},
    {"C[r", {{A::Row, 1}, {A::Marker, -8}, {A::Str, 3}, {A::Real, 2}}, 47},
    {"$C", {{A::Marker, -8}, {A::Real, 1}}, 47}, // the pair is no positional argument
    {"$C[r", {{A::Row, 1}, {A::Marker, -8}}, 0}, // a marker on top has no value
    {"$", {{A::Real, 1}}, 0},
    // Fewer letters than arguments; letters that mean nothing.
    {"R", {{A::Real, 1}, {A::Str, 2}}, 0},
    {"Q", {{A::Real, 1}}, 47},
    {"+", {{A::Real, 1}}, 47},
    {"[+", {{A::Real, 1}}, 47},
    {"R$", {{A::Real, 1}, {A::Real, 1}}, 47},
    // No signature: only objects are refused.
    {nullptr, {{A::Real, 1}, {A::Str, 2}, {A::Struct}, {A::Inline}}, 0},
    {nullptr, {{A::Real, 1}, {A::NativeObject}}, 47},
    {nullptr, {{A::LangObject}, {A::Real, 1}}, 47},
};

std::string describe(const SigCase& c) {
    std::string s = c.signature ? c.signature : "(null)";
    s += " with";
    for (const Arg& a : c.args) {
        s += ' ';
        s += std::to_string(int(a.kind));
        s += ':';
        s += std::to_string(a.x);
    }
    return s;
}

TEST(ArgsCheck, EveryLetterAndForm) {
    for (const SigCase& c : kSigCases) {
        SCOPED_TRACE(describe(c));
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(push_real(ctx, 99), 0); // the caller's value below the arguments
        for (const Arg& a : c.args)
            ASSERT_EQ(push_arg(ctx, a), 0);
        const int32_t desc_top = ctx->desc_top, data_top = ctx->data_top;
        EXPECT_EQ(args_check(ctx, int(c.args.size()), c.signature), c.expected);
        EXPECT_EQ(ctx->desc_top, desc_top);
        EXPECT_EQ(ctx->data_top, data_top);
    }
}

// Names of the values on the stack, deepest first: a marker by its name,
// a real scalar by its value.
std::string stack_text(EngineContext* ctx, int n) {
    std::string s;
    for (int p = n - 1; p >= 0; --p) {
        const ValueDescriptor* d = value_descriptor(ctx, p);
        if (d->flags == VALUE_NAMED_ARG) {
            s += 'm';
            s += std::to_string(-d->kind);
        } else {
            s += std::to_string(int(top_real(ctx, p)));
        }
        s += p ? " " : "";
    }
    return s;
}

// Pushes "1 m5 2 3": numbers as real scalars, mK as a marker named -K.
void push_words(EngineContext* ctx, const std::string& words) {
    size_t at = 0;
    while (at < words.size()) {
        size_t end = words.find(' ', at);
        if (end == std::string::npos) end = words.size();
        std::string w = words.substr(at, end - at);
        if (w[0] == 'm')
            ASSERT_EQ(push_named_arg_marker(ctx, -std::stoi(w.substr(1))), 0);
        else
            ASSERT_EQ(push_real(ctx, std::stoi(w)), 0);
        at = end + 1;
    }
}

TEST(NamedArgs, MovedToTheEndInOrder) {
    struct Case {
        const char* before;
        const char* after;
        int pairs;
    };
    const Case cases[] = {
        {"1 m5 50 2 m6 60 3", "1 2 3 m5 50 m6 60", 2},
        {"m5 50 m6 60 1 2", "1 2 m5 50 m6 60", 2},
        {"1 m5 50 m6 60 2 m7 70", "1 2 m5 50 m6 60 m7 70", 3},
        {"1 2 m5 50", "1 2 m5 50", 1},
        {"1 2 3", "1 2 3", 0},
        {"1 2 m5", "1 2 m5", 0}, // a marker on top has no value
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        push_words(ctx, c.before);
        const int n =
            int(std::count(c.before, c.before + std::strlen(c.before), ' ')) + (*c.before ? 1 : 0);
        EXPECT_EQ(named_args_to_end(ctx, n), c.pairs);
        EXPECT_EQ(stack_text(ctx, n), c.after);
    }
}

TEST(NamedArgs, CountAndFind) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    push_words(ctx, "1 m5 50 m6 60 m5 70 m9");
    const int n = 8;
    EXPECT_EQ(count_named_args(ctx, n), 3); // the marker on top is not counted
    EXPECT_EQ(count_named_args(ctx, 1), 0);
    EXPECT_EQ(find_named_arg(ctx, n, -5), 5); // the deepest pair of that name
    EXPECT_EQ(find_named_arg(ctx, 4, -5), 1); // only the top four values
    EXPECT_EQ(find_named_arg(ctx, n, -6), 3);
    EXPECT_EQ(find_named_arg(ctx, n, -9), -1); // on top: no value
    EXPECT_EQ(find_named_arg(ctx, n, -7), -1);
    EXPECT_EQ(find_named_arg(ctx, n, 0), -1);
}

} // namespace

namespace {

// f(x, tol=v, n=w): the getters read a pair by name and remove it only when
// the value suits them.
TEST(NamedArgs, GettersReadAndRemoveSuitablePairs) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    int32_t tol = 0, n = 0, other = 0;
    ASSERT_EQ(sym_intern(ctx, "tol", -1, 32, &tol), 0);
    ASSERT_EQ(sym_intern(ctx, "n", -1, 32, &n), 0);
    ASSERT_EQ(sym_intern(ctx, "other", -1, 32, &other), 0);
    auto setup = [&](const char* n_text) {
        ctx->desc_top = 214;
        ctx->data_top = 0;
        ASSERT_EQ(push_real(ctx, 7), 0);
        ASSERT_EQ(push_named_arg_marker(ctx, tol), 0);
        ASSERT_EQ(push_real(ctx, 0.5), 0);
        ASSERT_EQ(push_named_arg_marker(ctx, n), 0);
        if (n_text)
            ASSERT_EQ(push_string_bytes(ctx, -1, n_text), 0);
        else
            ASSERT_EQ(push_real(ctx, 3), 0);
    };
    setup(nullptr);
    double x = 0;
    ASSERT_EQ(named_arg_get_real(ctx, 5, tol, &x), 0);
    EXPECT_EQ(x, 0.5);
    EXPECT_EQ(ctx->desc_top, 214 + 3 * 3);
    int32_t i = 0;
    ASSERT_EQ(named_arg_get_int(ctx, 3, n, false, &i), 0);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(ctx->desc_top, 214 + 3);
    EXPECT_EQ(top_real(ctx), 7.0);

    // A text value is refused with the getter's code and the pair stays.
    setup("abc");
    EXPECT_EQ(named_arg_get_real(ctx, 5, n, &x), 46);
    EXPECT_EQ(ctx->desc_top, 214 + 5 * 3);
    EXPECT_EQ(named_arg_get_real(ctx, 5, other, &x), 130);
    EXPECT_EQ(ctx->desc_top, 214 + 5 * 3);
}

} // namespace
