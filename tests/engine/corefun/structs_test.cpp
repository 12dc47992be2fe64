// Structures, lists and cells: a table per core function of arguments, the
// status and the result as text; failures must leave the arguments as they
// were. Conversions between struct arrays and cells are checked against a
// reference built from subscripts, and field access on objects against the
// running method's class.
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/frame.h"
#include "engine/core/indexing/subscripts.h"
#include "engine/corefun/structs.h"
#include "tests/engine/corefun/body_cases.h"
#include "tests/engine/value_readers.h"
#include "tests/engine/value_text.h"

namespace {

// Interns name and gives its symbol id; the tests compare these ids with the field names and class
// kinds stored in values.
int32_t sym(EngineContext* ctx, const std::string& name) {
    int32_t id = 0;
    sym_intern(ctx, name.data(), int(name.size()), 255, &id);
    return id;
}

Push empty() {
    // An empty value, used as a field value that shrinks a field to [].
    return [](EngineContext* c) { return push_empty(c); };
}
Push marker(std::string name) {
    // A named-argument marker for name, so that struct(a=1, ...) can be written in place of a text
    // name; the symbol is interned when the Push runs.
    return [name](EngineContext* c) { return push_named_arg_marker(c, sym(c, name)); };
}
Push cell(std::vector<int32_t> dims, std::vector<Push> items) {
    // The items are pushed as a list and then reshaped, so they fill the cell in storage order:
    // cell({2, 3}, 1..6) holds 1 2 3 in its first row, which the cell2struct cases rely on.
    return [dims, items](EngineContext* c) {
        if (int st = list(items)(c)) return st;
        return top_reshape_container(c, int(dims.size()), dims.data());
    };
}
Push st(std::vector<std::pair<std::string, Push>> fields) {
    // Fields are set one at a time on an empty struct: each value is pushed on top and
    // struct_set_field stores it into the struct below under the interned name. The fields
    // therefore keep the order given, as the fieldnames cases show.
    return [fields](EngineContext* c) {
        if (int st = push_empty_struct(c)) return st;
        for (const auto& [name, p] : fields) {
            if (int st = p(c)) return st;
            if (int st = struct_set_field(c, sym(c, name))) return st;
        }
        return 0;
    };
}
// A struct array of the given extents from structs with one field order.
Push sarr(std::vector<int32_t> dims, std::vector<Push> elements) {
    // The element structs must share one field order; their list becomes a struct array, which is
    // then reshaped to dims and filled in storage order.
    return [dims, elements](EngineContext* c) {
        if (int st = list(elements)(c)) return st;
        if (int st = top_struct_list_to_array(c)) return st;
        return top_reshape_container(c, int(dims.size()), dims.data());
    };
}
// An object of class `cls`: a struct whose container kind is the class.
Push obj(std::string cls, std::vector<std::pair<std::string, Push>> fields) {
    // The object is the struct with its descriptor's kind set to the class symbol; the kind tests
    // show that it then counts as neither struct nor cell.
    return [cls, fields](EngineContext* c) {
        if (int s = st(fields)(c)) return s;
        value_descriptor(c, 0)->kind = sym(c, cls);
        return 0;
    };
}

// 33 characters, one past the longest name accepted, as the 32-character test shows.
const std::string kLongName(33, 'n');

// ---------------------------------------------------------------------------
// Building structs and lists.

TEST(Struct, NameValuePairs) {
    // An object argument gives its fields back as a plain struct. An odd number of arguments is
    // too few inputs, a lone name or struct is the wrong argument type, and a name given twice is
    // a bad argument.
    run_cases(core_struct,
              {
                  {"pairs", {text("a"), real(1), text("b"), real(2)}, 0, "struct(a=1, b=2)"},
                  {"none", {}, 0, "struct()"},
                  {"named", {marker("a"), real(1), text("b"), text("x")}, 0, "struct(a=1, b='x')"},
                  {"list value", {text("a"), list({real(1), real(2)})}, 0, "struct(a={1, 2})"},
                  {"object", {obj("Point", {{"x", real(1)}})}, 0, "struct(x=1)"},
                  {"odd", {text("a"), real(1), text("b")}, ST_TOO_FEW_INPUTS, ""},
                  {"one name", {text("a")}, ST_WRONG_ARG_TYPE, ""},
                  {"one struct", {st({{"a", real(1)}})}, ST_WRONG_ARG_TYPE, ""},
                  {"empty name", {text(""), real(1)}, ST_NULL_NAME, ""},
                  {"long name", {text(kLongName), real(1)}, ST_NAME_TOO_LONG, ""},
                  {"number as name", {real(5), real(1)}, ST_WRONG_TYPE, ""},
                  {"twice", {text("a"), real(1), text("a"), real(2)}, ST_BAD_ARGUMENT, ""},
              });
}

TEST(Struct, NamesOfExactly32Characters) {
    // The boundary: a name of exactly 32 characters is accepted and stored whole.
    run_cases(core_struct, {{"32",
                             {text(std::string(32, 'q')), real(1)},
                             0,
                             "struct(" + std::string(32, 'q') + "=1)"}});
}

TEST(StructArray, PairsOfListsAndCells) {
    // Lists of length n give a 1-by-n array, while cells keep their extents. The value containers
    // of one call must be of one kind and one size: a list with a cell is a bad size, and lists of
    // lengths 1 and 2 are incompatible.
    run_cases(core_structarray,
              {
                  {"lists",
                   {text("a"), list({real(1), real(2)}), text("b"), list({real(3), real(4)})},
                   0,
                   "sarray 1x2[a=1, b=3; a=2, b=4]"},
                  {"one pair",
                   {text("a"), list({real(1), text("x"), real(3)})},
                   0,
                   "sarray 1x3[a=1; a='x'; a=3]"},
                  {"cells",
                   {marker("a"), cell({2, 1}, {real(1), real(2)}), text("b"),
                    cell({2, 1}, {text("p"), text("q")})},
                   0,
                   "sarray 2x1[a=1, b='p'; a=2, b='q']"},
                  {"empty lists", {text("a"), list({})}, 0, "sarray 1x0[]"},
                  {"none", {}, 0, "sarray 0x0[]"},
                  {"odd", {text("a")}, ST_TOO_FEW_INPUTS, ""},
                  {"not a list", {text("a"), real(1)}, ST_WRONG_ARG_TYPE, ""},
                  {"list and cell",
                   {text("a"), list({real(1)}), text("b"), cell({1, 1}, {real(2)})},
                   ST_BAD_SIZE,
                   ""},
                  {"lengths",
                   {text("a"), list({real(1)}), text("b"), list({real(1), real(2)})},
                   ST_INCOMPATIBLE_SIZE,
                   ""},
                  {"extents",
                   {text("a"), cell({2, 1}, {real(1), real(2)}), text("b"),
                    cell({1, 2}, {real(1), real(2)})},
                   ST_INCOMPATIBLE_SIZE,
                   ""},
                  {"bad name", {real(1), list({real(1)})}, ST_WRONG_TYPE, ""},
                  {"twice",
                   {text("a"), list({real(1)}), text("a"), list({real(2)})},
                   ST_BAD_ARGUMENT,
                   ""},
              });
}

TEST(Replist, RepeatsTheElements) {
    // replist takes no argument count, so the wrapper drops it. The list is repeated count times;
    // a zero or negative count gives an empty list, and an empty list stays empty even for a count
    // of a million.
    auto body = [](EngineContext* c, int) { return core_replist(c); };
    run_cases(body, {
                        {"twice", {list({real(1), text("a")}), real(2)}, 0, "{1, 'a', 1, 'a'}"},
                        {"once", {list({real(1)}), real(1)}, 0, "{1}"},
                        {"zero", {list({real(1)}), real(0)}, 0, "{}"},
                        {"negative", {list({real(1)}), real(-3)}, 0, "{}"},
                        {"empty list", {list({}), real(1000000)}, 0, "{}"},
                        {"cell", {cell({1, 1}, {real(1)}), real(2)}, ST_WRONG_ARG_TYPE, ""},
                        {"fraction", {list({real(1)}), real(1.5)}, ST_WRONG_ARG_TYPE, ""},
                    });
}

// ---------------------------------------------------------------------------
// Tests of kind.

TEST(KindTests, ListCellStruct) {
    // A list answers true to both islist and iscell, a cell only to iscell; struct arrays are
    // structs, and objects are neither.
    struct {
        const char* what;
        Push value;
        bool is_list, is_cell, is_struct;
    } cases[] = {
        {"list", list({real(1)}), true, true, false},
        {"cell", cell({1, 1}, {real(1)}), false, true, false},
        {"struct", st({{"a", real(1)}}), false, false, true},
        {"struct array", sarr({1, 2}, {st({{"a", real(1)}}), st({{"a", real(2)}})}), false, false,
         true},
        {"number", real(1), false, false, false},
        {"object", obj("K", {}), false, false, false},
    };
    for (const auto& c : cases) {
        // Indexed by the expected bool, so true picks the text "true".
        const std::string yes[2] = {"false", "true"};
        // Each value goes through the three tests as separate one-case runs; the second argument
        // of core_islist_iscell chooses islist (0) or iscell (1).
        run_cases([](EngineContext* ctx, int) { return core_islist_iscell(ctx, 0); },
                  {{c.what, {c.value}, 0, yes[c.is_list]}});
        run_cases([](EngineContext* ctx, int) { return core_islist_iscell(ctx, 1); },
                  {{c.what, {c.value}, 0, yes[c.is_cell]}});
        run_cases([](EngineContext* ctx, int) { return core_isstruct(ctx); },
                  {{c.what, {c.value}, 0, yes[c.is_struct]}});
    }
}

TEST(IsField, ComparesTheText) {
    // Names are compared as text, so a prefix does not match and a name that was never interned is
    // simply absent. A struct array is rejected like a number.
    auto body = [](EngineContext* c, int) { return core_isfield(c); };
    Push s = st({{"alpha", real(1)}, {"b", real(2)}});
    run_cases(body, {
                        {"present", {s, text("alpha")}, 0, "true"},
                        {"prefix", {s, text("alph")}, 0, "false"},
                        {"never used", {s, text("neverUsedAnywhere")}, 0, "false"},
                        {"empty struct", {st({}), text("a")}, 0, "false"},
                        {"not a struct", {real(1), text("a")}, ST_WRONG_ARG_TYPE, ""},
                        {"not text", {s, real(1)}, ST_WRONG_ARG_TYPE, ""},
                        {"struct array", {sarr({1, 1}, {s}), text("b")}, ST_WRONG_ARG_TYPE, ""},
                    });
}

// ---------------------------------------------------------------------------
// Reading and editing fields.

TEST(GetField, CopiesTheField) {
    auto body = [](EngineContext* c, int) { return core_getfield(c); };
    // Field a is a scalar and b a list, so both a plain value and a container are copied out.
    Push s = st({{"a", real(1)}, {"b", list({real(2), text("x")})}});
    // In "interned elsewhere", c exists as a symbol because the nested struct uses it, yet the
    // outer struct has no field c, so it is still undefined.
    run_cases(body, {
                        {"first", {s, text("a")}, 0, "1"},
                        {"second", {s, text("b")}, 0, "{2, 'x'}"},
                        {"never interned", {s, text("zzNeverInterned")}, ST_UNDEFINED_FIELD, ""},
                        {"interned elsewhere",
                         {st({{"a", st({{"c", real(1)}})}}), text("c")},
                         ST_UNDEFINED_FIELD,
                         ""},
                        {"not a struct", {real(1), text("a")}, ST_WRONG_ARG_TYPE, ""},
                        {"not text", {s, real(1)}, ST_WRONG_ARG_TYPE, ""},
                        {"struct array",
                         {sarr({2, 1}, {st({{"a", real(1)}}), st({{"a", real(2)}})}), text("a")},
                         ST_WRONG_ARG_TYPE,
                         ""},
                    });
}

TEST(SetField, ReplacesInPlaceOrAppends) {
    // setfield replaces a field with a larger or smaller value in place and appends a new name at
    // the end; name length rules match those of struct.
    auto body = [](EngineContext* c, int) { return core_setfield(c); };
    Push s = st({{"a", real(1)}, {"b", real(2)}});
    run_cases(
        body,
        {
            {"grow", {s, text("a"), values(Cls::Double, {1, 2, 3})}, 0, "struct(a=[1 2 3], b=2)"},
            {"shrink", {s, text("b"), empty()}, 0, "struct(a=1, b=[])"},
            {"append", {s, text("c"), real(3)}, 0, "struct(a=1, b=2, c=3)"},
            {"empty struct", {st({}), text("c"), text("v")}, 0, "struct(c='v')"},
            {"empty name", {s, text(""), real(1)}, ST_NULL_NAME, ""},
            {"long name", {s, text(kLongName), real(1)}, ST_NAME_TOO_LONG, ""},
            {"not a struct", {real(1), text("a"), real(1)}, ST_WRONG_ARG_TYPE, ""},
            {"not text", {s, real(1), real(1)}, ST_WRONG_ARG_TYPE, ""},
        });
}

TEST(SetField, FullDataStackChangesNothing) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // The struct, name and value are pushed first, so the filler can be slid beneath them on each
    // pass.
    ASSERT_EQ(st({{"a", real(1)}})(ctx), 0);
    ASSERT_EQ(push_text(ctx, "b"), 0);
    ASSERT_EQ(push_real(ctx, 2), 0);
    // The new record takes three units and one must stay free.
    for (int32_t spare : {3, 4}) {
        double* fill;
        // A one-row double matrix that fills the data stack to within spare units.
        ASSERT_EQ(push_matrix(ctx, 1, ctx->data_cap - ctx->data_top - spare, &fill, nullptr), 0);
        // Moves the filler from the top to under the three arguments, which stay on top for the
        // body.
        stack_move_top_under(ctx, 4);
        StackImage before = stack_image(ctx);
        int status = core_setfield(ctx);
        // With three free units the new record would fill the stack and leave none free, so
        // setfield must overflow and change nothing. The filler under the three arguments is then
        // dropped for the next pass.
        if (spare == 3) {
            EXPECT_EQ(status, ST_DATA_OVERFLOW);
            EXPECT_EQ(stack_image(ctx), before);
            stack_drop_below(ctx, 3, 1);
        } else {
            // With four free units the call succeeds, and the updated struct replaces the
            // arguments above the second filler.
            EXPECT_EQ(status, 0);
            EXPECT_EQ(value_text(ctx), "struct(a=1, b=2)");
        }
    }
}

TEST(RmField, RemovesNamedFields) {
    // Names that are absent or repeated are skipped without error. A list or a cell of names is
    // accepted, but a non-text element is the wrong argument type.
    auto body = [](EngineContext* c, int) { return core_rmfield(c); };
    Push s = st({{"a", real(1)}, {"b", real(2)}, {"c", real(3)}});
    Push pair =
        sarr({1, 2}, {st({{"a", real(1)}, {"b", real(2)}}), st({{"a", real(3)}, {"b", real(4)}})});
    run_cases(body,
              {
                  {"one", {s, text("b")}, 0, "struct(a=1, c=3)"},
                  {"list", {s, list({text("a"), text("c")})}, 0, "struct(b=2)"},
                  {"cell", {s, cell({2, 1}, {text("c"), text("a")})}, 0, "struct(b=2)"},
                  {"missing", {s, text("nosuch")}, 0, "struct(a=1, b=2, c=3)"},
                  {"all", {s, list({text("a"), text("b"), text("c")})}, 0, "struct()"},
                  {"struct array",
                   {pair, list({text("a"), text("nosuch"), text("a")})},
                   0,
                   "sarray 1x2[b=2; b=4]"},
                  {"not a struct", {real(1), text("a")}, ST_WRONG_ARG_TYPE, ""},
                  {"not text", {s, real(1)}, ST_WRONG_ARG_TYPE, ""},
                  {"list with a number", {s, list({text("a"), real(1)})}, ST_WRONG_ARG_TYPE, ""},
              });
}

TEST(RmField, StructArrayCountsTheFieldsLeft) {
    // Removing c twice and a from a 2-by-1 array with fields a, b and c must leave one field and
    // two elements, both read from the container header.
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(sarr({2, 1}, {st({{"a", real(1)}, {"b", real(2)}, {"c", real(3)}}),
                            st({{"a", real(4)}, {"b", real(5)}, {"c", real(6)}})})(ctx),
              0);
    ASSERT_EQ(list({text("c"), text("c"), text("a")})(ctx), 0);
    ASSERT_EQ(core_rmfield(ctx), 0);
    int64_t count;
    int32_t f;
    ASSERT_EQ(arg_get_container(ctx, 0, 's', nullptr, nullptr, &count, &f, nullptr), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(value_text(ctx), "sarray 2x1[b=2; b=5]");
}

TEST(FieldNames, ListOfNames) {
    // Names come back in stored order, not sorted; a struct array gives its names once.
    auto body = [](EngineContext* c, int) { return core_fieldnames(c); };
    run_cases(body, {
                        {"struct", {st({{"b", real(1)}, {"a", real(2)}})}, 0, "{'b', 'a'}"},
                        {"empty", {st({})}, 0, "{}"},
                        {"struct array",
                         {sarr({1, 2}, {st({{"x", real(1)}}), st({{"x", real(2)}})})},
                         0,
                         "{'x'}"},
                        {"list", {list({text("a")})}, ST_WRONG_ARG_TYPE, ""},
                        {"number", {real(1)}, ST_WRONG_ARG_TYPE, ""},
                    });
}

TEST(OrderFields, PermutationsAndErrors) {
    // The fields are b, a and c in that order. For each new position, the permutation output gives
    // the old position of its field, so sorting gives [2 1 3].
    Push s = st({{"b", real(1)}, {"a", real(2)}, {"c", real(3)}});
    // Each case runs for one and two outputs and must answer the same status both times. In
    // "fraction after repeat" the fraction outranks the earlier repeat, giving ST_NON_INTEGER.
    struct {
        const char* what;
        std::vector<Push> args;
        int status;
        const char* result;
        const char* perm;
    } cases[] = {
        {"sorted", {s}, 0, "struct(a=2, b=1, c=3)", "[2 1 3]"},
        {"by struct",
         {s, st({{"c", real(0)}, {"a", real(0)}, {"b", real(0)}})},
         0,
         "struct(c=3, a=2, b=1)",
         "[3 2 1]"},
        {"by list",
         {s, list({text("a"), text("c"), text("b")})},
         0,
         "struct(a=2, c=3, b=1)",
         "[2 3 1]"},
        {"by numbers", {s, values(Cls::Double, {3, 1, 2})}, 0, "struct(c=3, b=1, a=2)", "[3 1 2]"},
        {"empty", {st({})}, 0, "struct()", "[]"},
        {"repeat", {s, values(Cls::Double, {1, 1, 2})}, ST_BAD_ARGUMENT, nullptr, nullptr},
        {"beyond", {s, values(Cls::Double, {1, 2, 4})}, ST_BAD_ARGUMENT, nullptr, nullptr},
        {"fraction", {s, values(Cls::Double, {1.5, 2, 3})}, ST_NON_INTEGER, nullptr, nullptr},
        {"fraction after repeat",
         {s, values(Cls::Double, {1, 1, 2.5})},
         ST_NON_INTEGER,
         nullptr,
         nullptr},
        {"short", {s, values(Cls::Double, {1, 2})}, ST_BAD_SIZE, nullptr, nullptr},
        {"short list", {s, list({text("a")})}, ST_BAD_SIZE, nullptr, nullptr},
        {"missing name",
         {s, list({text("a"), text("b"), text("zz")})},
         ST_BAD_ARGUMENT,
         nullptr,
         nullptr},
        {"name twice",
         {s, list({text("a"), text("b"), text("a")})},
         ST_BAD_ARGUMENT,
         nullptr,
         nullptr},
        {"number in list",
         {s, list({text("a"), text("b"), real(3)})},
         ST_BAD_ARGUMENT,
         nullptr,
         nullptr},
        {"foreign struct",
         {s, st({{"a", real(0)}, {"b", real(0)}, {"d", real(0)}})},
         ST_BAD_ARGUMENT,
         nullptr,
         nullptr},
        {"cell",
         {s, cell({1, 3}, {text("a"), text("b"), text("c")})},
         ST_WRONG_TYPE,
         nullptr,
         nullptr},
        {"int8 order", {s, values(Cls::Int8, {1, 2, 3})}, ST_WRONG_TYPE, nullptr, nullptr},
        {"not a struct", {real(1)}, ST_WRONG_ARG_TYPE, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        for (int nargout : {1, 2}) {
            TestEngine e;
            EngineContext* ctx = e.ctx();
            // A value under the arguments, so that counting depth from it shows the body took only
            // its own arguments.
            ASSERT_EQ(push_real(ctx, 99), 0);
            const int32_t depth = ctx->desc_top;
            for (const Push& p : c.args)
                ASSERT_EQ(p(ctx), 0);
            // A failing call must leave the recorded stack image exactly as it was.
            StackImage before = stack_image(ctx);
            const int nargin = int(c.args.size());
            EXPECT_EQ(core_orderfields(ctx, nargin, nargout), c.status) << c.what;
            if (c.status) {
                EXPECT_EQ(stack_image(ctx), before) << c.what;
                continue;
            }
            // On success the nargout results replace the arguments above the marker value.
            EXPECT_EQ(ctx->desc_top, depth + 3 * nargout) << c.what;
            EXPECT_EQ(value_text(ctx), c.result) << c.what;
            if (nargout == 2) {
                // The permutation is the second result, one below the reordered struct on top.
                EXPECT_EQ(value_text(ctx, 1), c.perm) << c.what;
            }
        }
    }
}

TEST(OrderFields, NamesCompareAsSignedBytes) {
    // Bytes compare as signed chars. Z (0x5a) sorts before a, and 0x7f after it. Bytes from 0x80
    // up are negative, so 0x80 (-128) sorts before 0xff (-1), and a name starting with a UTF-8
    // lead byte sorts before ASCII letters. A prefix, including the empty name, sorts first.
    struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"a", "b", -1},    {"b", "a", 1},        {"a", "ab", -1},       {"ab", "a", 1},
        {"a", "a", 0},     {"", "a", -1},        {"\xc3\xa9", "a", -1}, {"Z", "a", -1},
        {"a", "\x7f", -1}, {"\x80", "\xff", -1},
    };
    for (const auto& c : cases) {
        // Only the sign of the result is compared, so any magnitude is accepted.
        int r = compare_field_names(c.a, int(strlen(c.a)), c.b, int(strlen(c.b)));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    // A UTF-8 name (bytes 0x80 and above are negative) sorts first.
    run_cases([](EngineContext* c, int n) { return core_orderfields(c, n, 1); },
              {{"utf-8",
                {st({{"b", real(1)}, {"\xc3\xa9t\xc3\xa9", real(2)}, {"a", real(3)}})},
                0,
                "struct(\xc3\xa9t\xc3\xa9=2, a=3, b=1)"}});
}

// ---------------------------------------------------------------------------
// Objects: the fields visible from the running method's class.

// An object of class Child with field x, and the part of its base class
// Base with field y.
Push child_object() {
    // Builds Base(y=2), then a struct with x=1 above it. The roll swaps the two so that Base is on
    // top, and Base is stored as a field after x. The kind is set last, so the whole value is of
    // class Child.
    return [](EngineContext* c) {
        if (int s = obj("Base", {{"y", real(2)}})(c)) return s;
        if (int s = push_empty_struct(c)) return s;
        if (int s = push_real(c, 1)) return s;
        if (int s = struct_set_field(c, sym(c, "x"))) return s;
        stack_roll(c, 2, 1);
        if (int s = struct_set_field(c, sym(c, "Base"))) return s;
        value_descriptor(c, 0)->kind = sym(c, "Child");
        return 0;
    };
}

// Runs body on cases inside a frame of a method of class `cls` ("" none).
void run_in_method(const std::string& cls, const Body& body, const std::vector<Case>& cases) {
    // The hook runs before each case and writes the running method's class into the current
    // frame's slot, or 0 when there is none.
    run_cases(body, cases, [&](EngineContext* ctx) {
        ctx->desc_base[ctx->frame + FRAME_METHOD_CLASS] = cls.empty() ? 0 : sym(ctx, cls);
    });
}

TEST(ObjectFields, GetFieldByTheRunningClass) {
    auto body = [](EngineContext* c, int) { return core_getfield(c); };
    Push o = child_object();
    // Outside any method, and in a method of an unrelated class, the object's fields cannot be
    // read at all.
    run_in_method("", body, {{"outside", {o, text("x")}, ST_INVALID_FIELD_ACCESS, ""}});
    run_in_method("Other", body, {{"other class", {o, text("x")}, ST_INVALID_FIELD_ACCESS, ""}});
    // A Child method sees x and the Base part as a whole value, but not y inside that part.
    run_in_method("Child", body,
                  {
                      {"own", {o, text("x")}, 0, "1"},
                      {"base's", {o, text("y")}, ST_UNDEFINED_FIELD, ""},
                      {"base part", {o, text("Base")}, 0, "obj Base(y=2)"},
                  });
    // A Base method reaches into the Base part: y is visible, and the Child's own x is not.
    run_in_method("Base", body,
                  {
                      {"base's", {o, text("y")}, 0, "2"},
                      {"child's", {o, text("x")}, ST_UNDEFINED_FIELD, ""},
                  });
}

TEST(ObjectFields, SetFieldInThePartOfTheRunningClass) {
    auto body = [](EngineContext* c, int) { return core_setfield(c); };
    Push o = child_object();
    // Inside a Base method, setfield writes into the object's Base part, which grows, gains a
    // field or shrinks while x stays as it was; the whole object comes back.
    run_in_method("", body, {{"outside", {o, text("x"), real(5)}, ST_INVALID_FIELD_ACCESS, ""}});
    run_in_method("Child", body,
                  {{"own", {o, text("x"), real(5)}, 0, "obj Child(x=5, Base=obj Base(y=2))"}});
    run_in_method("Base", body,
                  {
                      {"grow",
                       {o, text("y"), values(Cls::Double, {1, 2, 3})},
                       0,
                       "obj Child(x=1, Base=obj Base(y=[1 2 3]))"},
                      {"append",
                       {o, text("z"), text("new")},
                       0,
                       "obj Child(x=1, Base=obj Base(y=2, z='new'))"},
                      {"shrink", {o, text("y"), empty()}, 0, "obj Child(x=1, Base=obj Base(y=[]))"},
                  });
}

TEST(ObjectFields, NestedPartsAreFoundDepthFirst) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // Child(x, Mid(m, Base(y)), Other(o)).
    ASSERT_EQ(obj("Base", {{"y", real(2)}})(ctx), 0);
    ASSERT_EQ(obj("Mid", {{"m", real(3)}})(ctx), 0);
    // Swaps Base above Mid so that it is stored as Mid's field Base; the same pattern nests Mid in
    // Child below.
    stack_roll(ctx, 2, 1);
    ASSERT_EQ(struct_set_field(ctx, sym(ctx, "Base")), 0);
    ASSERT_EQ(obj("Child", {{"x", real(1)}})(ctx), 0);
    stack_roll(ctx, 2, 1);
    ASSERT_EQ(struct_set_field(ctx, sym(ctx, "Mid")), 0);
    // Other is pushed above Child and stored directly as Child's last field.
    ASSERT_EQ(obj("Other", {{"o", real(4)}})(ctx), 0);
    ASSERT_EQ(struct_set_field(ctx, sym(ctx, "Other")), 0);
    EXPECT_EQ(value_text(ctx), "obj Child(x=1, Mid=obj Mid(m=3, Base=obj Base(y=2)), "
                               "Other=obj Other(o=4))");
    const ValueDescriptor* d = value_descriptor(ctx, 0);
    // Each class name must lead to a part: Base through Mid, Mid and Other directly, and Child to
    // the object itself.
    for (const char* cls : {"Base", "Mid", "Other", "Child"}) {
        int64_t offset = -1, units = -1;
        // offset locates the part inside the top value's payload, and units is its size; only the
        // offset is checked here.
        ASSERT_EQ(container_find_field(ctx, d->kind, value_payload(ctx, 0), d->size, sym(ctx, cls),
                                       &offset, &units),
                  0)
            << cls;
        // The part's first record is its own field.
        const auto* r = reinterpret_cast<const ValueRecord*>(value_payload(ctx, 0) + offset);
        const char* expect = std::string(cls) == "Base"    ? "y"
                             : std::string(cls) == "Mid"   ? "m"
                             : std::string(cls) == "Other" ? "o"
                                                           : "x";
        EXPECT_EQ(r->name, sym(ctx, expect)) << cls;
    }
    int64_t offset, units;
    EXPECT_EQ(container_find_field(ctx, d->kind, value_payload(ctx, 0), d->size, sym(ctx, "Nope"),
                                   &offset, &units),
              ST_UNDEFINED_FIELD);
    // With kind 0 in place of the object's class, the search answers ST_WRONG_TYPE instead of
    // looking for the part.
    EXPECT_EQ(container_find_field(ctx, 0, value_payload(ctx, 0), d->size, sym(ctx, "Base"),
                                   &offset, &units),
              ST_WRONG_TYPE);

    // Setting a field two levels down grows every enclosing part.
    ctx->desc_base[ctx->frame + FRAME_METHOD_CLASS] = sym(ctx, "Base");
    ASSERT_EQ(push_text(ctx, "y"), 0);
    ASSERT_EQ(push_values(ctx, Cls::Double, {7, 8}), 0);
    ASSERT_EQ(core_setfield(ctx), 0);
    EXPECT_EQ(value_text(ctx), "obj Child(x=1, Mid=obj Mid(m=3, Base=obj Base(y=[7 8])), "
                               "Other=obj Other(o=4))");
}

// ---------------------------------------------------------------------------
// Conversions between struct arrays and cells.

TEST(StructToCell, FieldsFirst) {
    // struct2cell puts the fields first: F fields of an m-by-n array give an F-by-m-by-n cell. A
    // 1-by-2 array of two fields thus becomes 2x1x2, a 2-by-1 array 2x2, and a lone struct F-by-1.
    auto body = [](EngineContext* c, int) { return core_struct2cell(c); };
    run_cases(body, {
                        {"struct", {st({{"a", real(1)}, {"b", text("x")}})}, 0, "cell 2x1{1, 'x'}"},
                        {"empty struct", {st({})}, 0, "cell 0x0{}"},
                        {"1x2",
                         {sarr({1, 2}, {st({{"a", real(1)}, {"b", real(3)}}),
                                        st({{"a", real(2)}, {"b", real(4)}})})},
                         0,
                         "cell 2x1x2{1, 3, 2, 4}"},
                        {"2x1",
                         {sarr({2, 1}, {st({{"a", real(1)}, {"b", real(3)}}),
                                        st({{"a", real(2)}, {"b", real(4)}})})},
                         0,
                         "cell 2x2{1, 2, 3, 4}"},
                        {"cell", {cell({1, 1}, {real(1)})}, ST_WRONG_ARG_TYPE, ""},
                        {"number", {real(1)}, ST_WRONG_ARG_TYPE, ""},
                    });
}

std::string field_name(int k) {
    // Field names f0, f1 and so on, numbered as the tests count them.
    std::string name = "f";
    name += std::to_string(k);
    return name;
}

// A d1-by-d2-by-d3 struct array whose element (i1, i2, i3) has fields
// f0..f(F-1) holding 1000 i1 + 100 i2 + 10 i3 + f.
Push numbered_struct_array(int32_t d1, int32_t d2, int32_t d3, int f) {
    // Worked example: in a 2x3x1 array, e = 4 has i2 = 1, i1 = 1 and i3 = 0, so its field f1 holds
    // 1000 + 100 + 0 + 1 = 1101.
    std::vector<Push> elements;
    for (int64_t e = 0; e < int64_t(d1) * d2 * d3; ++e) {
        // Storage order: i2 fastest, then i1, then i3.
        int64_t i2 = e % d2, i1 = (e / d2) % d1, i3 = e / (int64_t(d1) * d2);
        std::vector<std::pair<std::string, Push>> fields;
        for (int k = 0; k < f; ++k)
            fields.push_back({field_name(k), real(double(1000 * i1 + 100 * i2 + 10 * i3 + k))});
        elements.push_back(st(fields));
    }
    return sarr({d1, d2, d3}, elements);
}

// The number in element `subs` (0-based) of the cell on top.
double cell_number(EngineContext* ctx, std::vector<int64_t> subs) {
    // Reads the top cell's extents, turns the 0-based subscripts into a linear index and pushes
    // that element by its 1-based position. A failed push gives -1, which no expected value
    // equals.
    int nd;
    int32_t dims[kMaxDims];
    arg_get_container(ctx, 0, 'c', &nd, dims, nullptr, nullptr, nullptr);
    int64_t at = array_linear_index(int(subs.size()), subs.data(), nd, dims);
    if (arg_push_element(ctx, 0, at + 1)) return -1;
    double x = top_real(ctx);
    pop_top(ctx);
    return x;
}

TEST(StructToCell, ElementsAgainstSubscripts) {
    // Element (k, i1, i2, i3) of the F-by-d1-by-d2-by-d3 cell must hold field k of struct element
    // (i1, i2, i3). The shapes include a leading extent of 1 and third extents above 1.
    for (auto [d1, d2, d3, f] :
         {std::tuple{2, 3, 1, 2}, {3, 2, 2, 3}, {1, 4, 1, 1}, {2, 2, 3, 2}}) {
        TestEngine e(1 << 18);
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(numbered_struct_array(d1, d2, d3, f)(ctx), 0);
        ASSERT_EQ(core_struct2cell(ctx), 0);
        for (int k = 0; k < f; ++k)
            for (int i1 = 0; i1 < d1; ++i1)
                for (int i2 = 0; i2 < d2; ++i2)
                    for (int i3 = 0; i3 < d3; ++i3)
                        EXPECT_EQ(cell_number(ctx, {k, i1, i2, i3}),
                                  1000 * i1 + 100 * i2 + 10 * i3 + k)
                            << d1 << "x" << d2 << "x" << d3 << " f" << k;
    }
}

TEST(CellToStruct, NamesAlongADimension) {
    // The names must match the extent along dim, which defaults to 1: a 2-by-3 cell split along
    // dim 1 with names a and b gives three elements, column j holding a from row 1 and b from row
    // 2. A dim beyond the cell's extents counts as an extent of 1, and dim 0 is rejected.
    auto body = [](EngineContext* c, int n) { return core_cell2struct(c, n); };
    Push ab = list({text("a"), text("b")});
    Push c23 = cell({2, 3}, {real(1), real(2), real(3), real(4), real(5), real(6)});
    run_cases(
        body,
        {
            {"column", {cell({2, 1}, {real(1), real(2)}), ab, real(1)}, 0, "sarray 1x1[a=1, b=2]"},
            {"default dim", {cell({2, 1}, {real(1), real(2)}), ab}, 0, "sarray 1x1[a=1, b=2]"},
            {"F x m, dim 1", {c23, ab}, 0, "sarray 3x1[a=1, b=4; a=2, b=5; a=3, b=6]"},
            {"m x F, dim 2",
             {cell({3, 2}, {real(1), real(2), real(3), real(4), real(5), real(6)}), ab, real(2)},
             0,
             "sarray 3x1[a=1, b=2; a=3, b=4; a=5, b=6]"},
            {"list, dim 2",
             {list({real(1), text("q")}), cell({1, 2}, {text("a"), text("b")}), real(2)},
             0,
             "sarray 1x1[a=1, b='q']"},
            {"list, dim 1",
             {list({real(1), real(2), real(3)}), list({text("a")}), real(1)},
             0,
             "sarray 3x1[a=1; a=2; a=3]"},
            {"dim 3",
             {cell({2, 1}, {real(1), real(2)}), list({text("a")}), real(3)},
             0,
             "sarray 2x1[a=1; a=2]"},
            {"empty", {cell({0, 0}, {}), list({}), real(1)}, 0, "sarray 0x1[]"},
            {"too few names",
             {cell({2, 1}, {real(1), real(2)}), list({text("a")}), real(1)},
             ST_INCOMPATIBLE_SIZE,
             ""},
            {"dim 0", {c23, ab, real(0)}, ST_BAD_DIMENSION, ""},
            {"name not text", {c23, list({text("a"), real(1)})}, ST_WRONG_TYPE, ""},
            {"empty name", {c23, list({text("a"), text("")})}, ST_NULL_NAME, ""},
            {"name twice", {c23, list({text("a"), text("a")})}, ST_BAD_ARGUMENT, ""},
            {"not a cell", {real(1), ab}, ST_WRONG_ARG_TYPE, ""},
            {"one argument", {c23}, ST_TOO_FEW_INPUTS, ""},
        });
}

TEST(CellToStruct, RoundTripsThroughStruct2cell) {
    // Rebuilds each array from its own cell and field names and expects the same text, for shapes
    // with and without a third extent.
    for (auto [d1, d2, d3, f] : {std::tuple{2, 3, 1, 2}, {3, 2, 2, 3}, {1, 1, 1, 2}}) {
        TestEngine e(1 << 18);
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(numbered_struct_array(d1, d2, d3, f)(ctx), 0);
        const std::string original = value_text(ctx);
        // The copy becomes the field names; the rolls then put the cell under the names, and
        // cell2struct with two arguments splits along the default dim 1.
        ASSERT_EQ(stack_dup(ctx, 0, 1), 0);
        ASSERT_EQ(core_fieldnames(ctx), 0);
        stack_roll(ctx, 2, 1);
        ASSERT_EQ(core_struct2cell(ctx), 0); // F x d1 x d2 x d3
        stack_roll(ctx, 2, 1);
        ASSERT_EQ(core_cell2struct(ctx, 2), 0);
        EXPECT_EQ(value_text(ctx), original) << d1 << "x" << d2 << "x" << d3;
    }
}

TEST(CellToStruct, ElementsAgainstSubscriptsForEveryDim) {
    // A 2x3x4 cell numbered by its subscripts, split along each dimension.
    std::vector<Push> items;
    // Storage order of the 2x3x4 cell is i2 fastest, then i1, then i3; each item is 100 i1 + 10 i2
    // + i3, so every value names its own subscripts.
    for (int e = 0; e < 24; ++e) {
        int i2 = e % 3, i1 = (e / 3) % 2, i3 = e / 6;
        items.push_back(real(100 * i1 + 10 * i2 + i3));
    }
    const int32_t extents[3] = {2, 3, 4};
    for (int dim = 1; dim <= 3; ++dim) {
        TestEngine e(1 << 18);
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(cell({2, 3, 4}, items)(ctx), 0);
        std::vector<Push> names;
        // One name per position along the split dim: 2, 3 or 4 names.
        for (int k = 0; k < extents[dim - 1]; ++k)
            names.push_back(text(field_name(k)));
        ASSERT_EQ(list(names)(ctx), 0);
        ASSERT_EQ(push_real(ctx, dim), 0);
        ASSERT_EQ(core_cell2struct(ctx, 3), 0) << dim;
        int nd;
        int32_t dims[kMaxDims];
        int64_t count;
        int32_t f;
        ASSERT_EQ(arg_get_container(ctx, 0, 's', &nd, dims, &count, &f, nullptr), 0);
        EXPECT_EQ(f, extents[dim - 1]);
        // Removing the named dim leaves 24 divided by its extent as elements, for example 8 for
        // dim 2.
        EXPECT_EQ(count, 24 / extents[dim - 1]);
        for (int64_t el = 0; el < count; ++el) {
            // The element's subscripts, then the field's in the place of dim.
            int64_t r[2] = {el / dims[1], el % dims[1]};
            for (int k = 0; k < f; ++k) {
                int64_t s[3];
                for (int i = 0, j = 0; i < 3; ++i)
                    s[i] = i == dim - 1 ? k : r[j++];
                int32_t id = sym(ctx, field_name(k));
                ASSERT_EQ(arg_push_struct_array_field(ctx, 0, el + 1, id), 0);
                EXPECT_EQ(top_real(ctx), 100 * s[0] + 10 * s[1] + s[2]) << "dim " << dim;
                pop_top(ctx);
            }
        }
    }
}

// convert_cell_struct_array with false turns a cell into a struct array whose first extent becomes
// the fields, so a 2-by-2 cell becomes a 1-by-2 array of two fields.
TEST(CellStructConversion, GrowingTheExtentsNeedsRoom) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(cell({2, 2}, {real(1), real(2), real(3), real(4)})(ctx), 0);
    // A two-dimensional cell gets a third extent: one more unit, and one
    // must stay free.
    for (int32_t spare : {1, 2}) {
        double* fill;
        ASSERT_EQ(push_matrix(ctx, 1, ctx->data_cap - ctx->data_top - spare, &fill, nullptr), 0);
        // The filler slides under the cell, so the conversion works on the top value.
        stack_move_top_under(ctx, 2);
        StackImage before = stack_image(ctx);
        int status = convert_cell_struct_array(ctx, false);
        if (spare == 1) {
            EXPECT_EQ(status, ST_DATA_OVERFLOW);
            EXPECT_EQ(stack_image(ctx), before);
            // Drops the filler from beneath the cell on top before the next pass leaves a larger
            // gap.
            stack_drop_below(ctx, 1, 1);
        } else {
            ASSERT_EQ(status, 0);
            int nd;
            int32_t dims[kMaxDims];
            int32_t f;
            ASSERT_EQ(arg_get_container(ctx, 0, 's', &nd, dims, nullptr, &f, nullptr), 0);
            EXPECT_EQ(nd, 2);
            EXPECT_EQ(dims[0], 1);
            EXPECT_EQ(dims[1], 2);
            EXPECT_EQ(f, 2);
        }
    }
    // And back: [1 2 F=2] -> the cell [2 2 1].
    stack_drop_below(ctx, 1, 1);
    ASSERT_EQ(convert_cell_struct_array(ctx, true), 0);
    EXPECT_EQ(value_text(ctx), "cell 2x2x1{1, 2, 3, 4}");
    EXPECT_EQ(convert_cell_struct_array(ctx, true), ST_WRONG_TYPE);
    ASSERT_EQ(push_real(ctx, 1), 0);
    EXPECT_EQ(convert_cell_struct_array(ctx, false), ST_WRONG_TYPE);
}

// ---------------------------------------------------------------------------
// Splitting arrays.

TEST(Num2cell, ElementsAndBlocks) {
    // For num2cell, dims names the extents kept whole in each cell: dim 1 gives column blocks, dim
    // 2 row blocks, {1, 2} the whole matrix, and a dim beyond the array one element per cell.
    auto body = [](EngineContext* c, int n) { return core_num2cell(c, n); };
    Push a23 = values(Cls::Double, {1, 2, 3, 4, 5, 6}, {2, 3});
    Push x222 = values(Cls::Double, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2});
    run_cases(body,
              {
                  {"2x2", {values(Cls::Double, {1, 2, 3, 4}, {2, 2})}, 0, "cell 2x2{1, 2, 3, 4}"},
                  {"empty", {empty()}, 0, "{}"},
                  {"complex",
                   {[](EngineContext* c) {
                       double *re, *im;
                       if (int s = push_matrix(c, 1, 2, &re, &im)) return s;
                       // The second imaginary part is 0, and that element is expected as plain 3.
                       re[0] = 1, re[1] = 3, im[0] = 2, im[1] = 0;
                       return 0;
                   }},
                   0,
                   "cell 1x2{1+2i, 3}"},
                  {"chars", {text("ab")}, 0, "cell 1x2{'a', 'b'}"},
                  {"int8", {values(Cls::Int8, {1, -2})}, 0, "cell 1x2{int8(1), int8(-2)}"},
                  {"logical", {values(Cls::Logical, {1, 0}, {2, 1})}, 0, "cell 2x1{true, false}"},
                  {"single", {values(Cls::Single, {1.5})}, 0, "cell 1x1{single(1.5)}"},
                  {"3-d", {x222}, 0, "cell 2x2x2{1, 2, 3, 4, 5, 6, 7, 8}"},
                  {"columns", {a23, real(1)}, 0, "cell 1x3{[1; 4], [2; 5], [3; 6]}"},
                  {"rows", {a23, real(2)}, 0, "cell 2x1{[1 2 3], [4 5 6]}"},
                  {"whole", {a23, values(Cls::Double, {1, 2})}, 0, "cell 1x1{[1 2 3; 4 5 6]}"},
                  {"beyond", {a23, real(3)}, 0, "cell 2x3{1, 2, 3, 4, 5, 6}"},
                  {"pages",
                   {x222, real(3)},
                   0,
                   "cell 2x2{1x1x2[1 5], 1x1x2[2 6], 1x1x2[3 7], 1x1x2[4 8]}"},
                  {"page rows",
                   {x222, values(Cls::Double, {2, 3})},
                   0,
                   "cell 2x1{1x2x2[1 2 5 6], 1x2x2[3 4 7 8]}"},
                  {"int blocks",
                   {values(Cls::Uint16, {1, 2, 3, 4}, {2, 2}), real(1)},
                   0,
                   "cell 1x2{uint16([1; 3]), uint16([2; 4])}"},
                  {"dim 0", {a23, real(0)}, ST_BAD_DIMENSION, ""},
                  {"dim 1.5", {a23, real(1.5)}, ST_NON_INTEGER, ""},
                  {"cell", {cell({1, 1}, {real(1)})}, ST_WRONG_ARG_TYPE, ""},
                  {"dims as text", {a23, text("a")}, ST_WRONG_ARG_TYPE, ""},
              });
}

TEST(Num2list, ElementsAndSlices) {
    // For num2list, dim names the extent walked: dim 1 gives the rows of [1 2; 3 4], dim 2 its
    // columns, and a dim beyond the array the whole array. Dim 17 is out of range.
    auto body = [](EngineContext* c, int n) { return core_num2list(c, n); };
    Push a22 = values(Cls::Double, {1, 2, 3, 4}, {2, 2});
    run_cases(body, {
                        {"chars", {text("ab")}, 0, "{'a', 'b'}"},
                        {"matrix", {a22}, 0, "{1, 2, 3, 4}"},
                        {"empty", {empty()}, 0, "{}"},
                        {"empty with dim", {empty(), real(1)}, 0, "{}"},
                        {"rows", {a22, real(1)}, 0, "{[1 2], [3 4]}"},
                        {"columns", {a22, real(2)}, 0, "{[1; 3], [2; 4]}"},
                        {"beyond", {a22, real(3)}, 0, "{[1 2; 3 4]}"},
                        {"pages",
                         {values(Cls::Int32, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}), real(3)},
                         0,
                         "{int32([1 2; 3 4]), int32([5 6; 7 8])}"},
                        {"complex rows",
                         {[](EngineContext* c) {
                              double *re, *im;
                              if (int s = push_matrix(c, 2, 1, &re, &im)) return s;
                              // The first imaginary part is 0, yet that slice is expected as 1+0i.
                              re[0] = 1, re[1] = 2, im[0] = 0, im[1] = 5;
                              return 0;
                          },
                          real(1)},
                         0,
                         "{1+0i, 2+5i}"},
                        {"dim 0", {a22, real(0)}, ST_BAD_DIMENSION, ""},
                        {"dim 17", {a22, real(17)}, ST_OUT_OF_RANGE, ""},
                        {"list", {list({real(1)})}, ST_WRONG_ARG_TYPE, ""},
                    });
}

// ---------------------------------------------------------------------------
// Room: with any amount of free space a body either succeeds or fails with
// the overflow code, leaving its arguments as they were.

TEST(StructsRoom, FullStacksFailCleanly) {
    // Each case gives a body, its arguments and the expected result text; sweep_room runs it with
    // varying amounts of free space.
    const RoomCase cases[] = {
        {"struct",
         core_struct,
         {text("a"), real(1), marker("b"), text("xy")},
         "struct(a=1, b='xy')"},
        {"structarray",
         core_structarray,
         {text("a"), list({real(1), real(2)})},
         "sarray 1x2[a=1; a=2]"},
        {"setfield",
         [](EngineContext* c, int) { return core_setfield(c); },
         {st({{"a", real(1)}, {"b", real(2)}}), text("a"), values(Cls::Double, {1, 2, 3})},
         "struct(a=[1 2 3], b=2)",
         false},
        {"getfield",
         [](EngineContext* c, int) { return core_getfield(c); },
         {st({{"a", values(Cls::Double, {1, 2, 3})}}), text("a")},
         "[1 2 3]"},
        {"rmfield",
         [](EngineContext* c, int) { return core_rmfield(c); },
         {st({{"a", real(1)}, {"b", real(2)}}), list({text("a"), text("z")})},
         "struct(b=2)",
         true,
         false},
        {"fieldnames",
         [](EngineContext* c, int) { return core_fieldnames(c); },
         {st({{"a", real(1)}, {"bc", real(2)}})},
         "{'a', 'bc'}"},
        {"orderfields",
         [](EngineContext* c, int n) { return core_orderfields(c, n, 2); },
         {st({{"b", real(1)}, {"a", real(2)}})},
         "struct(a=2, b=1)"},
        {"replist",
         [](EngineContext* c, int) { return core_replist(c); },
         {list({real(1), real(2)}), real(3)},
         "{1, 2, 1, 2, 1, 2}"},
        {"struct2cell",
         [](EngineContext* c, int) { return core_struct2cell(c); },
         {sarr({1, 2}, {st({{"a", real(1)}}), st({{"a", real(2)}})})},
         "cell 1x1x2{1, 2}"},
        {"cell2struct",
         core_cell2struct,
         {cell({2, 2}, {real(1), real(2), real(3), real(4)}), list({text("a"), text("b")})},
         "sarray 2x1[a=1, b=3; a=2, b=4]"},
        {"num2cell",
         core_num2cell,
         {values(Cls::Double, {1, 2, 3, 4}, {2, 2}), real(1)},
         "cell 1x2{[1; 3], [2; 4]}"},
        {"num2list", core_num2list, {text("abc")}, "{'a', 'b', 'c'}"},
    };
    for (const RoomCase& c : cases)
        sweep_room(c);
}

} // namespace
