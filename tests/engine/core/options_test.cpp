// Option tables: the tables' contents, structs of defaults, updates from
// name/value pairs and named arguments, the gathering of options among a
// builtin's arguments, and the readers of single options.
#include <string>
#include <vector>

#include "tests/engine/value_readers.h"
#include "tests/engine/value_text.h"

namespace {

// Interns the name and returns its symbol id; the id stays 0 if sym_intern does not set it, and
// its status is ignored.
int32_t sym(EngineContext* ctx, const std::string& name) {
    int32_t id = 0;
    sym_intern(ctx, name.data(), int(name.size()), 32, &id);
    return id;
}

// Pushes a struct whose fields hold numbers or [], from "Name=1,Other=[]".
int push_struct_text(EngineContext* ctx, const std::string& text) {
    // Starts from an empty struct, so an empty field list such as "{}" leaves it empty.
    if (int st = push_empty_struct(ctx)) return st;
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        // The last item has no comma: the end of the text serves as one, so at moves past the end
        // and the loop stops.
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(at, comma - at);
        size_t eq = item.find('=');
        // The value is everything after '=', so "RelTol=[]" gives "[]".
        std::string v = item.substr(eq + 1);
        // [] pushes an empty value; anything else must parse as a number, and std::stod throws if
        // it does not.
        if (int st = v == "[]" ? push_empty(ctx) : push_real(ctx, std::stod(v))) return st;
        // Fields are set in the order written, the order value_text later shows.
        if (int st = struct_set_field(ctx, sym(ctx, item.substr(0, eq)))) return st;
        at = comma + 1;
    }
    return 0;
}

// Pushes one argument written as: a number, [], 'text', @Name (a named-
// argument marker), {Name=1,...} (a struct), 1x1{...} or 2x1{...} (a struct
// array of that many copies).
int push_arg(EngineContext* ctx, const std::string& a) {
    if (a == "[]") return push_empty(ctx);
    // Quoted text: the first and last characters, the quotes, are dropped.
    if (a[0] == '\'') return push_text(ctx, a.substr(1, a.size() - 2));
    if (a[0] == '@') return push_named_arg_marker(ctx, sym(ctx, a.substr(1)));
    size_t brace = a.find('{');
    // With no brace the whole text must be a number.
    if (brace == std::string::npos) return push_real(ctx, std::stod(a));
    // The field list lies between the first '{' and the last character, which must be '}'.
    std::string fields = a.substr(brace + 1, a.size() - brace - 2);
    if (brace == 0) return push_struct_text(ctx, fields);
    // Only the first character is read as the count, so "2x1{...}" gives two copies; the rest
    // before the brace is never parsed and the shape is always copies by 1.
    int copies = a[0] - '0';
    for (int i = 0; i < copies; ++i)
        if (int st = push_struct_text(ctx, fields)) return st;
    // The copies are gathered into one value, turned into a struct array and reshaped, so
    // "1x1{...}" yields a one-element struct array rather than the plain struct "{...}" gives.
    if (int st = push_list_or_struct(ctx, copies, false, nullptr, 0)) return st;
    if (int st = top_struct_list_to_array(ctx)) return st;
    int32_t dims[2] = {copies, 1};
    return top_reshape_container(ctx, 2, dims);
}

// Pushes in order, so the last argument ends on top; stops at the first failing push.
int push_args(EngineContext* ctx, const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (int st = push_arg(ctx, a)) return st;
    return 0;
}

// Walks the table up to its OPT_END record, which every table passed here must end with.
std::vector<std::string> names_of(const OptionDescriptor* table) {
    std::vector<std::string> names;
    for (; table->type != OPT_END; ++table)
        names.push_back(table->name);
    return names;
}

// ---------------------------------------------------------------------------
// The tables.

TEST(OptionTables, ContentsInOrder) {
    using V = std::vector<std::string>;
    // Names in table order, hidden records included, such as the task table's Running.
    EXPECT_EQ(
        names_of(kOdeOptionTable),
        (V{"AbsTol", "Events", "EventTime", "InitialStep", "MaxStep", "MinStep", "NormControl",
           "OnEvent", "OutputFcn", "Past", "PreArg", "Refine", "RelTol", "Stats"}));
    EXPECT_EQ(names_of(kQuadOptionTable), (V{"AbsTol", "Display", "RelTol"}));
    EXPECT_EQ(names_of(kOptimOptionTable), (V{"Display", "MaxFunEvals", "MaxIter", "TolX"}));
    EXPECT_EQ(names_of(kTaskOptionTable), (V{"Priority", "Running", "Sandbox", "StackSize"}));
}

// Each row checks only defaults[0]; for OPT_ANY a number may sit there even though the struct of
// defaults shows [] for it.
TEST(OptionTables, TypesDefaultsAndHiddenRecords) {
    struct Case {
        const OptionDescriptor* table;
        const char* name;
        uint32_t type;
        double def;
        uint8_t hidden;
    } cases[] = {
        {kOdeOptionTable, "AbsTol", OPT_REAL, 1e-6, 0},
        {kOdeOptionTable, "NormControl", OPT_BOOL, 0, 0},
        {kOdeOptionTable, "PreArg", OPT_LIST, 0, 0},
        {kOdeOptionTable, "Refine", OPT_ANY, 0, 0},
        {kOdeOptionTable, "RelTol", OPT_REAL, 1e-3, 0},
        {kQuadOptionTable, "AbsTol", OPT_REAL, 1e-10, 0},
        {kQuadOptionTable, "RelTol", OPT_REAL, 1e-6, 0},
        {kOptimOptionTable, "MaxFunEvals", OPT_ANY, 1000, 0},
        {kOptimOptionTable, "MaxIter", OPT_ANY, 500, 0},
        {kOptimOptionTable, "TolX", OPT_ANY, 0, 0},
        {kTaskOptionTable, "Running", OPT_BOOL, 1, 1},
        {kTaskOptionTable, "StackSize", OPT_REAL, 8192, 0},
    };
    for (const Case& c : cases) {
        // -1 as the third argument compares the whole NUL-terminated name.
        int i = find_option(c.name, c.table, -1);
        ASSERT_GE(i, 0) << c.name;
        EXPECT_EQ(c.table[i].type, c.type) << c.name;
        EXPECT_EQ(c.table[i].defaults[0], c.def) << c.name;
        EXPECT_EQ(c.table[i].hidden, c.hidden) << c.name;
    }
}

TEST(OptionTables, FindOptionIsExactAndCaseSensitive) {
    EXPECT_EQ(find_option("RelTol", kQuadOptionTable, -1), 2);
    EXPECT_EQ(find_option("reltol", kQuadOptionTable, -1), -1);
    EXPECT_EQ(find_option("RelTo", kQuadOptionTable, -1), -1);
    EXPECT_EQ(find_option("RelTolX", kQuadOptionTable, -1), -1);
    // A non-negative third argument limits how many characters are compared: the first 6 of
    // "RelTolX" are "RelTol", index 2 in the quad table.
    EXPECT_EQ(find_option("RelTolX", kQuadOptionTable, 6), 2);
    EXPECT_EQ(find_option("", kQuadOptionTable, -1), -1);
    // Neither an empty name nor a null pointer matches any record.
    EXPECT_EQ(find_option(nullptr, kQuadOptionTable, -1), -1);
}

// ---------------------------------------------------------------------------
// Structs of defaults.

TEST(OptionSets, DefaultsInTableOrder) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // With zero arguments build_option_set pushes a struct of the table's defaults, one field per
    // visible record.
    ASSERT_EQ(build_option_set(ctx, 0, kOdeOptionTable), 0);
    EXPECT_EQ(value_text(ctx),
              "struct(AbsTol=1e-06, Events=[], EventTime=[], InitialStep=[], MaxStep=[], "
              "MinStep=[], NormControl=false, OnEvent=[], OutputFcn=[], Past=false, PreArg={}, "
              "Refine=[], RelTol=0.001, Stats=false)");
    // Running is hidden, so it is left out of the struct although names_of found it in the table.
    ASSERT_EQ(build_option_set(ctx, 0, kTaskOptionTable), 0);
    EXPECT_EQ(value_text(ctx), "struct(Priority=0, Sandbox=false, StackSize=8192)");
    // OPT_ANY defaults show as [] even when the table holds a number such as 1000, while the bool
    // Display shows false.
    ASSERT_EQ(build_option_set(ctx, 0, kOptimOptionTable), 0);
    EXPECT_EQ(value_text(ctx), "struct(Display=false, MaxFunEvals=[], MaxIter=[], TolX=[])");
}

TEST(OptionSets, DefaultOfEveryType) {
    // Vectors take their first two or four numbers and ignore the rest, OPT_STRING0 + 2 takes two
    // character codes and drops the third, OPT_STRING0 takes none, OPT_ANY gives [] and OPT_LIST
    // an empty list.
    const OptionDescriptor table[] = {
        {"Real", OPT_REAL, 0, 0, {2.5, 0, 0, 0}},
        {"Pair", OPT_VECTOR2, 0, 0, {1, 2, 9, 9}},
        {"Four", OPT_VECTOR4, 0, 0, {1, 2, 3, 4}},
        {"On", OPT_BOOL, 0, 0, {1.4, 0, 0, 0}},
        {"Half", OPT_BOOL, 0, 0, {0.4, 0, 0, 0}},
        {"Byte", OPT_BOOL, 0, 0, {256, 0, 0, 0}},
        {"Low", OPT_BOOL, 0, 0, {257, 0, 0, 0}},
        {"Any", OPT_ANY, 0, 0, {7, 0, 0, 0}},
        {"List", OPT_LIST, 0, 0, {0, 0, 0, 0}},
        {"NoText", OPT_STRING0, 0, 0, {65, 0, 0, 0}},
        {"Two", OPT_STRING0 + 2, 0, 0, {104, 105, 106, 0}},
        {"Text", OPT_STRING4, 0, 0, {97, 98, 99, 100}},
        {"Null", OPT_NULL, 0, 0, {0, 0, 0, 0}},
        {nullptr, OPT_END, 0, 0, {0, 0, 0, 0}},
    };
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // Bool defaults are no plain nonzero test: 1.4 and 257 read true, while 0.4 and 256 read
    // false.
    ASSERT_EQ(build_option_set(ctx, 0, table), 0);
    EXPECT_EQ(value_text(ctx),
              "struct(Real=2.5, Pair=[1 2], Four=[1 2 3 4], On=true, Half=false, Byte=false, "
              "Low=true, Any=[], List={}, NoText='', Two='hi', Text='abcd', Null=null)");
}

TEST(OptionSets, UnknownTypeIsRefused) {
    const OptionDescriptor table[] = {
        {"Good", OPT_REAL, 0, 0, {1, 0, 0, 0}},
        {"Bad", 42, 0, 0, {0, 0, 0, 0}},
        {nullptr, OPT_END, 0, 0, {0, 0, 0, 0}},
    };
    TestEngine e;
    EngineContext* ctx = e.ctx();
    StackImage before = stack_image(ctx);
    // An unknown type fails the whole build with ST_ILLEGAL and discards the partial struct, so
    // the stack matches its image even though Good came first.
    EXPECT_EQ(build_option_set(ctx, 0, table), ST_ILLEGAL);
    EXPECT_EQ(stack_image(ctx), before);
    ASSERT_EQ(push_empty(ctx), 0);
    // Reading a single option of that type fails the same way; the [] on top serves as an options
    // value with no fields.
    EXPECT_EQ(option_push_value(ctx, 0, "Bad", table), ST_ILLEGAL);
}

// ---------------------------------------------------------------------------
// Updates.

struct UpdateCase {
    std::vector<std::string> args; // the options value, then the pairs
    // What build_option_set must return; on any failure the stack must be unchanged.
    int status;
    const char* result; // the one value left, when status is 0
};

TEST(OptionSets, UpdateFromPairs) {
    // [] starts from an empty struct, not the defaults; a present field is replaced in place and a
    // new one appended, a named-argument marker works like a quoted name, and a repeated name
    // keeps its last value.
    const UpdateCase cases[] = {
        {{"[]", "'RelTol'", "0.0001"}, 0, "struct(RelTol=0.0001)"},
        {{"[]"}, 0, "struct()"},
        {{"{AbsTol=1,RelTol=2,Display=3}", "'RelTol'", "5"},
         0,
         "struct(AbsTol=1, RelTol=5, Display=3)"},
        {{"{AbsTol=1,RelTol=2}", "'Display'", "1"}, 0, "struct(AbsTol=1, RelTol=2, Display=1)"},
        {{"{AbsTol=1,RelTol=2}", "@RelTol", "7", "'AbsTol'", "8"}, 0, "struct(AbsTol=8, RelTol=7)"},
        {{"[]", "'RelTol'", "1", "'RelTol'", "2"}, 0, "struct(RelTol=2)"},
        {{"1x1{RelTol=3}", "'AbsTol'", "4"}, 0, "struct(RelTol=3, AbsTol=4)"},
        // Foreign fields of a given struct stay; values are not checked.
        {{"{Other=1}", "'RelTol'", "'text'"}, 0, "struct(Other=1, RelTol='text')"},
        {{"[]", "'reltol'", "1"}, ST_UNKNOWN_OPTION, nullptr},
        {{"[]", "@reltol", "1"}, ST_UNKNOWN_NAMED_ARG, nullptr},
        {{"[]", "'RelTol'", "1", "5", "1"}, ST_WRONG_ARG_TYPE, nullptr},
        {{"5", "'RelTol'", "1"}, ST_WRONG_ARG_TYPE, nullptr},
        {{"'text'"}, ST_WRONG_ARG_TYPE, nullptr},
        {{"2x1{RelTol=3}", "'AbsTol'", "4"}, ST_NON_SCALAR, nullptr},
    };
    for (const UpdateCase& c : cases) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(push_real(ctx, 99), 0); // below the arguments: must stay
        ASSERT_EQ(push_args(ctx, c.args), 0);
        StackImage before = stack_image(ctx);
        // n counts the options value as well as each name and value, so the first case passes 3.
        const int n = int(c.args.size());
        EXPECT_EQ(build_option_set(ctx, n, kQuadOptionTable), c.status) << c.args[0];
        if (c.status == 0) {
            // Two values remain: the 99 and the one updated struct that replaced all n arguments.
            EXPECT_EQ(stack_text(ctx, 2), std::string("99 | ") + c.result) << c.args[0];
        } else {
            // Every failure, whatever its status, leaves the stack exactly as it was.
            EXPECT_EQ(stack_image(ctx), before) << c.args[0];
        }
    }
}

TEST(OptionSets, PairsWithoutAnOptionsValueStartFromTheDefaults) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // Each value takes three descriptor units, which the check on desc_top below relies on.
    const int32_t base = ctx->desc_top;
    ASSERT_EQ(push_args(ctx, {"'RelTol'", "0.5", "@Display", "1"}), 0);
    // The first argument is a name, not an options value, so the update starts from the full
    // defaults: AbsTol keeps 1e-10 and all three fields appear in table order.
    ASSERT_EQ(build_option_set(ctx, 4, kQuadOptionTable), 0);
    EXPECT_EQ(stack_text(ctx, 1), "struct(AbsTol=1e-10, Display=1, RelTol=0.5)");
    // Four arguments became one struct: base plus three units.
    EXPECT_EQ(ctx->desc_top, base + 3);

    ASSERT_EQ(push_args(ctx, {"'Nope'", "1"}), 0);
    StackImage before = stack_image(ctx);
    // An unknown name fails here too, without touching the stack.
    EXPECT_EQ(build_option_set(ctx, 2, kQuadOptionTable), ST_UNKNOWN_OPTION);
    EXPECT_EQ(stack_image(ctx), before);
}

TEST(OptionSets, ReplacingAFieldMovesTheFieldsAfterIt) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_args(ctx, {"{AbsTol=1,RelTol=2,Display=3}", "'AbsTol'"}), 0);
    // A five-element vector replaces the scalar AbsTol, so its data grows and RelTol and Display,
    // stored after it, must move yet keep their values.
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2, 3, 4, 5}), 0);
    ASSERT_EQ(build_option_set(ctx, 3, kQuadOptionTable), 0);
    EXPECT_EQ(value_text(ctx), "struct(AbsTol=[1 2 3 4 5], RelTol=2, Display=3)");
    // Shrinking AbsTol back to [] moves them the other way.
    ASSERT_EQ(push_args(ctx, {"'AbsTol'", "[]"}), 0);
    ASSERT_EQ(build_option_set(ctx, 3, kQuadOptionTable), 0);
    EXPECT_EQ(value_text(ctx), "struct(AbsTol=[], RelTol=2, Display=3)");
}

TEST(OptionSets, UpdateNeedsRoomForTheGrownStruct) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_args(ctx, {"{RelTol=2}", "'AbsTol'", "1"}), 0);
    // Fill the data stack so that the new field's three units (and the
    // spare unit) are one too many, then exactly enough.
    int32_t free_units = ctx->data_cap - ctx->data_top;
    double* fill;
    ASSERT_EQ(push_matrix(ctx, 1, free_units - 3, &fill, nullptr), 0);
    // Puts the filler under the three arguments so build_option_set still finds them on top.
    stack_move_top_under(ctx, 4);
    StackImage before = stack_image(ctx);
    // Overflow is reported before anything changes: the stack matches its earlier image.
    EXPECT_EQ(build_option_set(ctx, 3, kQuadOptionTable), ST_DATA_OVERFLOW);
    EXPECT_EQ(stack_image(ctx), before);
    // Drops the one value under the top three, the filler, then refills leaving four free units,
    // exactly enough.
    stack_drop_below(ctx, 3, 1);
    ASSERT_EQ(push_matrix(ctx, 1, free_units - 4, &fill, nullptr), 0);
    stack_move_top_under(ctx, 4);
    ASSERT_EQ(build_option_set(ctx, 3, kQuadOptionTable), 0);
    EXPECT_EQ(value_text(ctx), "struct(RelTol=2, AbsTol=1)");
}

// ---------------------------------------------------------------------------
// Gathering options among arguments.

struct ParseCase {
    int position;
    // When false, a struct() is appended whenever no options value results.
    bool optional;
    std::vector<std::string> args;
    int status;
    const char* result; // the arguments afterwards, deepest first
};

TEST(OptionSets, ParseArgs) {
    // With -1 only trailing @Name/value pairs with known names are gathered into a new,
    // empty-based struct, read from the end until an unknown name or a pair without a marker;
    // earlier arguments stay. -2 also merges them into an options struct or 1x1 struct array just
    // before them, but not into [] or a struct with a foreign field; -3 accepts [] there too. -4
    // takes an options struct from further back, moves it to the end and merges into it; an empty
    // struct is not taken.
    const ParseCase cases[] = {
        {-1, true, {"1"}, 0, "1"},
        {-1, false, {"1"}, 0, "1 | struct()"},
        {-1, false, {}, 0, "struct()"},
        {-1, true, {"1", "@RelTol", "5"}, 0, "1 | struct(RelTol=5)"},
        {-1, true, {"1", "@Foo", "5"}, 0, "1 | @Foo | 5"},
        {-1, false, {"1", "@Foo", "5"}, 0, "1 | @Foo | 5 | struct()"},
        {-1, false, {"1", "@Foo", "5", "@RelTol", "6"}, 0, "1 | @Foo | 5 | struct(RelTol=6)"},
        {-1, true, {"@RelTol", "1", "2", "@AbsTol", "3"}, 0, "@RelTol | 1 | 2 | struct(AbsTol=3)"},
        {-1, true, {"@RelTol", "1", "@RelTol", "2"}, 0, "struct(RelTol=2)"},
        {-1, true, {"{RelTol=1}", "@AbsTol", "2"}, 0, "struct(RelTol=1) | struct(AbsTol=2)"},
        {-2, true, {"1", "{RelTol=1}", "@AbsTol", "2"}, 0, "1 | struct(RelTol=1, AbsTol=2)"},
        {-2, true, {"1", "{RelTol=1}"}, 0, "1 | struct(RelTol=1)"},
        {-2, true, {"1", "[]", "@AbsTol", "2"}, 0, "1 | [] | struct(AbsTol=2)"},
        {-3, true, {"1", "[]", "@AbsTol", "2"}, 0, "1 | struct(AbsTol=2)"},
        {-3, false, {"1", "[]"}, 0, "1 | struct()"},
        {-2, true, {"{Foo=1}", "@AbsTol", "2"}, 0, "struct(Foo=1) | struct(AbsTol=2)"},
        {-2, true, {"1x1{RelTol=1}", "@AbsTol", "2"}, 0, "struct(RelTol=1, AbsTol=2)"},
        {-4, true, {"{RelTol=1}", "1", "@AbsTol", "2"}, 0, "1 | struct(RelTol=1, AbsTol=2)"},
        {-4, true, {"{Foo=1}", "1"}, 0, "struct(Foo=1) | 1"},
        {-4, false, {"{}", "1"}, 0, "struct() | 1 | struct()"},
        {-4,
         true,
         {"1", "{RelTol=1}", "@AbsTol", "{AbsTol=3}"},
         0,
         "1 | struct(RelTol=1, AbsTol=struct(AbsTol=3))"},
        {1, true, {"1", "{RelTol=1}", "2"}, 0, "1 | struct(RelTol=1) | 2"},
        {3, true, {"{RelTol=1}", "@AbsTol", "2", "3"}, 0, "struct(RelTol=1, AbsTol=2) | 3"},
        {0, true, {"1", "'x'"}, 0, "1 | 'x'"},
        {0, false, {"1", "'x'"}, 0, "1 | 'x' | struct()"},
        {5, true, {"1", "@Display", "1"}, 0, "1 | struct(Display=1)"},
        {-2, true, {"2x1{RelTol=1}", "@AbsTol", "2"}, ST_NON_SCALAR, nullptr},
        {1, true, {"5", "1"}, ST_WRONG_ARG_TYPE, nullptr},
        {0, true, {"1", "2"}, ST_WRONG_ARG_TYPE, nullptr},
    };
    // A 2x1 struct array fails with ST_NON_SCALAR, and the last two cases fail with
    // ST_WRONG_ARG_TYPE.
    for (const ParseCase& c : cases) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        const int32_t base = ctx->desc_top;
        ASSERT_EQ(push_real(ctx, 99), 0); // the caller's: must stay
        ASSERT_EQ(push_args(ctx, c.args), 0);
        StackImage before = stack_image(ctx);
        // nargin goes in as the number pushed and comes back as the number left, which the checks
        // below rely on.
        int nargin = int(c.args.size());
        std::string label = std::to_string(c.position) + " " + std::to_string(nargin);
        EXPECT_EQ(options_parse_args(ctx, &nargin, c.position, c.optional, kQuadOptionTable),
                  c.status)
            << label;
        if (c.status) {
            // A failure leaves the stack as it was, whatever the mode.
            EXPECT_EQ(stack_image(ctx), before) << label;
            continue;
        }
        // Each remaining value, the 99 included, takes three units: for {-1, true, {"1",
        // "@RelTol", "5"}} nargin comes back 2, so desc_top is base plus 9.
        EXPECT_EQ(ctx->desc_top, base + 3 * (nargin + 1)) << label;
        EXPECT_EQ(stack_text(ctx, nargin + 1), std::string("99 | ") + c.result) << label;
    }
}

// ---------------------------------------------------------------------------
// Reading options.

TEST(OptionValues, PushValueOrDefault) {
    struct Case {
        const char* options;
        const char* name;
        int status;
        const char* pushed;
    } cases[] = {
        {"{RelTol=5}", "RelTol", 0, "5"},
        {"{RelTol=5}", "AbsTol", 0, "1e-10"},
        {"[]", "Display", 0, "false"},
        {"{RelTol=5}", "Nope", ST_UNDEFINED_FIELD, nullptr},
        {"1x1{RelTol=6}", "RelTol", 0, "6"},
        {"7", "RelTol", ST_WRONG_TYPE, nullptr},
        {"'text'", "RelTol", ST_WRONG_TYPE, nullptr},
    };
    for (const Case& c : cases) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        // Interning RelTol first makes the reader inspect the options value even when it is 7 or
        // text, so those cases report ST_WRONG_TYPE instead of taking the default as an uninterned
        // name would.
        sym(ctx, "RelTol");
        ASSERT_EQ(push_arg(ctx, c.options), 0);
        ASSERT_EQ(push_real(ctx, 0), 0); // the options value lies at position 1
        // Positions count down from the top, 0 being the top value; a missing field or [] gives
        // the table default, and a name absent from the table gives ST_UNDEFINED_FIELD.
        EXPECT_EQ(option_push_value(ctx, 1, c.name, kQuadOptionTable), c.status) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(value_text(ctx), c.pushed) << c.options << " " << c.name;
        }
    }
}

TEST(OptionValues, EmptyFieldsAndUninternedNamesTakeTheDefault) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_args(ctx, {"{AbsTol=1}", "'RelTol'", "[]"}), 0);
    ASSERT_EQ(build_option_set(ctx, 3, kQuadOptionTable), 0);
    // RelTol holds [] after the update, so the read returns the table default 1e-06 rather than
    // the empty value.
    ASSERT_EQ(option_push_value(ctx, 0, "RelTol", kQuadOptionTable), 0);
    EXPECT_EQ(value_text(ctx), "1e-06");
    // Removes the pushed default, so position 0 below refers to the 3.
    pop_top(ctx);
    // A table option no struct has ever named is not interned: any value,
    // even one that is no container, then gives the default.
    const OptionDescriptor table[] = {
        {"NeverSeenBefore", OPT_VECTOR3, 0, 0, {1, 2, 3, 0}},
        {nullptr, OPT_END, 0, 0, {0, 0, 0, 0}},
    };
    // 3 is no container, yet under a name never interned the value is not inspected.
    ASSERT_EQ(push_real(ctx, 3), 0);
    ASSERT_EQ(option_push_value(ctx, 0, "NeverSeenBefore", table), 0);
    // OPT_VECTOR3 takes the first three defaults.
    EXPECT_EQ(value_text(ctx), "[1 2 3]");
}

TEST(OptionValues, GetDouble) {
    struct Case {
        const OptionDescriptor* table;
        const char* options;
        const char* name;
        double fallback;
        int status;
        double value;
    } cases[] = {
        {kOptimOptionTable, "[]", "MaxIter", 200, 0, 200},
        {kOptimOptionTable, "{MaxIter=50}", "MaxIter", 200, 0, 50},
        {kQuadOptionTable, "[]", "RelTol", 42, 0, 1e-6},
        {kQuadOptionTable, "{RelTol=0.5}", "RelTol", 42, 0, 0.5},
        {kQuadOptionTable, "{RelTol=[]}", "RelTol", 42, 0, 1e-6},
        {kQuadOptionTable, "[]", "Display", 42, 0, 0},
        {kQuadOptionTable, "[]", "Missing", 42, ST_UNDEFINED_FIELD, 0},
        {kOdeOptionTable, "[]", "PreArg", 3, 0, 3},
    };
    for (const Case& c : cases) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(push_arg(ctx, c.options), 0);
        // The reader leaves nothing behind: desc_top must come back to this depth.
        int32_t depth = ctx->desc_top;
        double x = -1;
        // The fallback applies only when the table default is no number, as for OPT_ANY MaxIter
        // and OPT_LIST PreArg; an OPT_REAL default such as RelTol's 1e-6 beats the fallback 42,
        // and a bool default reads as 0.
        EXPECT_EQ(get_option_double(ctx, 0, c.name, c.table, c.fallback, &x), c.status) << c.name;
        EXPECT_EQ(ctx->desc_top, depth) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(x, c.value) << c.options << " " << c.name;
        }
    }
}

// Values are not checked against the option's type: an int16, a text and a complex scalar all
// convert.
TEST(OptionValues, GetDoubleConvertsAndRefusesNonScalars) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_empty_struct(ctx), 0);
    ASSERT_EQ(push_values(ctx, Cls::Int16, {-7}), 0);
    ASSERT_EQ(struct_set_field(ctx, sym(ctx, "MaxIter")), 0);
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2}), 0);
    ASSERT_EQ(struct_set_field(ctx, sym(ctx, "TolX")), 0);
    ASSERT_EQ(push_text(ctx, "a"), 0);
    ASSERT_EQ(struct_set_field(ctx, sym(ctx, "MaxFunEvals")), 0);
    ASSERT_EQ(push_complex(ctx, 2.5, 1), 0);
    ASSERT_EQ(struct_set_field(ctx, sym(ctx, "Display")), 0);
    int32_t depth = ctx->desc_top;
    double x = 0;
    EXPECT_EQ(get_option_double(ctx, 0, "MaxIter", kOptimOptionTable, 0, &x), 0);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(get_option_double(ctx, 0, "MaxFunEvals", kOptimOptionTable, 0, &x), 0);
    // A one-character text reads as its code, 97 for 'a'.
    EXPECT_EQ(x, 97);
    EXPECT_EQ(get_option_double(ctx, 0, "Display", kOptimOptionTable, 0, &x), 0);
    // A complex value gives its real part.
    EXPECT_EQ(x, 2.5);
    // A 1x2 value is refused with ST_BAD_SIZE, the stack depth still unchanged.
    EXPECT_EQ(get_option_double(ctx, 0, "TolX", kOptimOptionTable, 0, &x), ST_BAD_SIZE);
    EXPECT_EQ(ctx->desc_top, depth);
}

TEST(OptionValues, GetBool) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_arg(ctx, "{Display=2,MaxIter=0}"), 0);
    bool b = false;
    // 2 reads true and 0 false.
    EXPECT_EQ(get_option_bool(ctx, 0, "Display", kOptimOptionTable, false, &b), 0);
    EXPECT_TRUE(b);
    EXPECT_EQ(get_option_bool(ctx, 0, "MaxIter", kOptimOptionTable, true, &b), 0);
    EXPECT_FALSE(b);
    // TolX is absent and its OPT_ANY default is no number, so the given fallback decides either
    // way.
    EXPECT_EQ(get_option_bool(ctx, 0, "TolX", kOptimOptionTable, true, &b), 0);
    EXPECT_TRUE(b);
    EXPECT_EQ(get_option_bool(ctx, 0, "TolX", kOptimOptionTable, false, &b), 0);
    EXPECT_FALSE(b);
    // The optim struct holds no task fields, so Running's default 1 is read.
    EXPECT_EQ(get_option_bool(ctx, 0, "Running", kTaskOptionTable, false, &b), 0);
    EXPECT_TRUE(b); // a hidden option still has its default
}

TEST(OptionValues, PopDouble) {
    struct Case {
        const char* what;
        // A plain function pointer, so each lambda below captures nothing.
        int (*push)(EngineContext*);
        int status;
        double value;
    } cases[] = {
        {"[]", [](EngineContext* c) { return push_empty(c); }, 0, -5},
        {"list", [](EngineContext* c) { return push_empty_list(c); }, 0, -5},
        {"null", [](EngineContext* c) { return push_null_value(c); }, 0, -5},
        {"scalar", [](EngineContext* c) { return push_real(c, 4); }, 0, 4},
        {"complex", [](EngineContext* c) { return push_complex(c, 4, -1); }, 0, 4},
        {"logical", [](EngineContext* c) { return push_bool(c, true); }, 0, 1},
        {"single", [](EngineContext* c) { return push_values(c, Cls::Single, {1.5}); }, 0, 1.5},
        {"row",
         [](EngineContext* c) {
             return push_values(c, Cls::Double, {1, 2});
         },
         ST_BAD_SIZE, 0},
        {"struct", [](EngineContext* c) { return push_empty_struct(c); }, ST_WRONG_TYPE, 0},
    };
    for (const Case& c : cases) {
        TestEngine e;
        EngineContext* ctx = e.ctx();
        int32_t depth = ctx->desc_top;
        ASSERT_EQ(c.push(ctx), 0);
        double x = 0;
        // The value is always popped, success or not; [], an empty list and null give the fallback
        // -5, complex its real part, logical 1.
        EXPECT_EQ(pop_option_double(ctx, -5, &x), c.status) << c.what;
        EXPECT_EQ(ctx->desc_top, depth) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(x, c.value) << c.what;
        }
    }
}

TEST(OptionValues, ApiSlots) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // The six functions must sit in api slots 111 to 116 in this order, cast to ApiSlot.
    EXPECT_EQ(ctx->api[111], reinterpret_cast<ApiSlot>(build_option_set));
    EXPECT_EQ(ctx->api[112], reinterpret_cast<ApiSlot>(options_parse_args));
    EXPECT_EQ(ctx->api[113], reinterpret_cast<ApiSlot>(option_push_value));
    EXPECT_EQ(ctx->api[114], reinterpret_cast<ApiSlot>(pop_option_double));
    EXPECT_EQ(ctx->api[115], reinterpret_cast<ApiSlot>(get_option_double));
    EXPECT_EQ(ctx->api[116], reinterpret_cast<ApiSlot>(get_option_bool));
}

} // namespace
