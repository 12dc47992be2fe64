// The builtin registry: registration in both modes across block moves,
// numbering and lookups newest first, calls by number and by handler, hooks,
// and the objects of native classes.
#include <string>
#include <vector>

#include "engine/core/hooks.h"
#include "system/libraries.h"
#include "tests/engine/test_values.h"

namespace {

// One entry per handler or hook run, recording what it received, including ctx->current_class at
// the moment of the call, so tests can check which class a builtin ran under.
struct Call {
    std::string who;
    int nargin, nargout;
    uintptr_t selector;
    int32_t current_class;
};
// Shared log of every Call in call order; Registry's SetUp clears it before each test.
std::vector<Call> g_calls;

// Tag indexes kNames, so only tags 0 to 6 are valid; the return value 100 + Tag tells a caller
// which handler ran, e.g. 104 for handler<4>, which ctor_calling_other checks.
template <int Tag> int handler(EngineContext* ctx, int nargin, int nargout, uintptr_t sel) {
    static const char* const kNames[] = {"a.sin", "a.shared", "a.ctor", "b.shared",
                                         "b.cos", "b.method", "loose"};
    g_calls.push_back({kNames[Tag], nargin, nargout, sel, ctx->current_class});
    return 100 + Tag;
}

void abort_hook(EngineContext* ctx, uintptr_t sel) {
    g_calls.push_back({"onabort", 0, 0, sel, ctx->current_class});
}

// The hook's argument is logged in the nargin field; returning 7 keeps the hook's own result apart
// from the 208 that ext_call_hook gives when no hook runs.
int dump_hook(EngineContext* ctx, uintptr_t arg, uintptr_t sel) {
    g_calls.push_back({"dump", int(arg), 0, sel, ctx->current_class});
    return 7;
}

// A constructor of class 1 of library A that calls a function of library B
// on the way and then makes its object.
int ctor_calling_other(EngineContext* ctx, int, int, uintptr_t) {
    // Any status other than handler<4>'s 104 fails the constructor; the nested call must leave
    // current_class as it found it, or the object pushed next would carry library B's class
    // instead of quat's.
    if (int st = call_builtin_by_handler(ctx, handler<4>, 0, 0); st != 104) return 1;
    void* data = nullptr;
    // The 8 bytes asked for here are what arg_get_own_object reports later.
    return push_object_block(ctx, 8, &data);
}

// Data, not code: the "+errmsgtable" record holds this table in its handler field, and
// HooksAreFoundByNameAndCode reads element 2 back as 3.
const int kErrorTable[] = {1, 2, 3};

// r starts zeroed, so a shorter name is followed by zero bytes; strnlen caps the copy at the field
// size, so a name that fills the field, like B's 32-character class name, is stored with no
// terminator. Every record accepts up to 64 inputs and 1 output.
BuiltinRecord rec(const void* fn, uintptr_t sel, int32_t cls, const char* name) {
    BuiltinRecord r{};
    r.handler = fn;
    r.selector = sel;
    r.cls = cls;
    std::memcpy(r.name, name, strnlen(name, sizeof r.name));
    r.max_in = 64;
    r.max_out = 1;
    return r;
}

// Library A (registered first): 10 records.
const BuiltinRecord kTableA[] = {
    rec(nullptr, 0, 0, "!libA"),
    rec(handler_address(handler<0>), 11, 0, "sin"),
    rec(handler_address(handler<1>), 0, 0, "shared"),
    rec(nullptr, 0, 1, "^quat"),
    rec(handler_address(ctor_calling_other), 0, -1, "quat"),
    rec(handler_address(handler<2>), 0, 1, "plus"),
    rec(handler_address(abort_hook), 31, 0, "+onabort"),
    rec(kErrorTable, 0, 0, "+errmsgtable"),
    rec(nullptr, 0, 0, "=fileio"),
    rec(handler_address(dump_hook), 0, 5, "+dump"),
    BuiltinRecord{},
};
// Records before the empty terminator; once B is registered, every number of A shifts by B's
// count, since the newest library is numbered first.
constexpr int32_t kCountA = 10;

// Library B (registered second): 10 records, with a class whose name takes
// all 32 characters.
const BuiltinRecord kTableB[] = {
    rec(nullptr, 0, 0, "@group"),
    rec(handler_address(handler<3>), 22, 0, "shared"),
    rec(handler_address(handler<4>), 0, 0, "cos"),
    rec(nullptr, 0, 2, "^abcdefghijklmnopqrstuvwxyz01234"),
    rec(handler_address(abort_hook), 0, 0, "+onabort"),
    rec(handler_address(handler<4>), 0, 0, "tan"),
    rec(handler_address(handler<4>), 0, 0, "atan"),
    rec(handler_address(handler<4>), 0, 0, "exp"),
    rec(handler_address(handler<4>), 0, 0, "log"),
    rec(handler_address(handler<5>), 0, 2, "method"),
    BuiltinRecord{},
};
constexpr int32_t kCountB = 10;

// Only a terminator: registering it succeeds but adds no library.
const BuiltinRecord kEmptyTable[] = {BuiltinRecord{}};

// The context sits at the start of the engine block, so p is inside when it lies in [ctx, ctx +
// size); in Copied mode the registered records are expected there, in InPlace mode at the static
// tables.
bool inside_block(const TestEngine& e, const void* p) {
    auto* b = reinterpret_cast<const uint8_t*>(e.ctx());
    auto* q = static_cast<const uint8_t*>(p);
    return q >= b && q < b + e.size();
}

// Parameter true sets copy_tables, so every test runs once with the tables copied into the engine
// block and once with them used in place.
class Registry : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        g_calls.clear();
        // Set before any registration, since the mode applies when a table is registered.
        ctx()->copy_tables = GetParam() ? 1 : 0;
        // Handlers of records whose selector is 0 are expected to receive this word instead.
        ctx()->host_word = 0xABC;
    }
    EngineContext* ctx() { return e_.ctx(); }
    TestEngine e_{1 << 17}; // room to copy every system table
};

struct Lookup {
    const char* name;
    int32_t number;   // builtin number
    int32_t class_id; // of the record found
};

// For each name, the unfiltered lookup gives the builtin number, that number must map back to the
// same record, and filtering by the expected class id must find it again. Ids follow 9 + 128 ×
// library position + class number, e.g. quat, A's class 1, with A at position 1 after B: 9 + 128 +
// 1 = 138.
void expect_lookups(EngineContext* ctx, const std::vector<Lookup>& table) {
    for (const Lookup& l : table) {
        SCOPED_TRACE(l.name);
        int32_t index = -1;
        const BuiltinRecord* r = find_library_record(ctx, l.name, nullptr, 0, &index);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(index, l.number);
        EXPECT_EQ(builtin_record_by_index(ctx, l.number), r);
        EXPECT_EQ(find_library_record(ctx, l.name, nullptr, l.class_id, nullptr), r);
    }
}

TEST_P(Registry, NumbersAndClassIdsCountNewestFirstAcrossMoves) {
    // Values and a named block below which the list is carved must survive.
    ASSERT_EQ(push_real(ctx(), 1.5), 0);
    void* named = nullptr;
    ASSERT_EQ(engine_named_block(ctx(), "ext", 16, &named), 0);
    std::memcpy(named, "kept", 5);
    ASSERT_EQ(push_real(ctx(), -2.5), 0);

    ASSERT_EQ(register_builtin_table(ctx(), kTableA), 0);
    // The grow happens with a table already registered; the lookups after it must still work.
    ASSERT_EQ(e_.grow(e_.size() + 4096, 3), 0);
    // With A alone at position 0, sin is number 1 with class id 9 and quat, class 1, has id 10.
    expect_lookups(ctx(), {{"sin", 1, 9}, {"quat", 4, 10}, {"shared", 2, 9}});

    ASSERT_EQ(register_builtin_table(ctx(), kTableB), 0);
    // Every older number grows by B's 10 records, every older class id by 128.
    expect_lookups(ctx(), {{"sin", 1 + kCountB, 137},
                           {"quat", 4 + kCountB, 138},
                           {"shared", 1, 9},
                           {"method", 9, 11},
                           {"cos", 2, 9}});
    ASSERT_EQ(e_.grow(e_.size() * 2, 0), 0);
    // Taken after the second grow so every check below uses the context as it now is.
    EngineContext* c = ctx();
    expect_lookups(c, {{"sin", 1 + kCountB, 137}, {"quat", 4 + kCountB, 138}, {"shared", 1, 9}});

    ASSERT_EQ(c->library_count, 2);
    // 10 + 10 records; number 20 is one past the end and -1 is before the start, so both give
    // null.
    EXPECT_EQ(builtin_record_count(c), kCountA + kCountB);
    EXPECT_EQ(builtin_record_by_index(c, kCountA + kCountB), nullptr);
    EXPECT_EQ(builtin_record_by_index(c, -1), nullptr);
    // libraries[0] is the newest, B, and libraries[1] is A.
    for (int i = 0; i < 2; ++i) {
        const BuiltinRecord* records = c->libraries[i].records;
        if (GetParam())
            EXPECT_TRUE(inside_block(e_, records)) << i;
        else
            EXPECT_EQ(records, i == 0 ? kTableB : kTableA);
        EXPECT_STREQ(records[0].name, i == 0 ? "@group" : "!libA");
    }

    // Values pushed before registration keep their order and contents across both registrations
    // and both grows.
    EXPECT_EQ(top_real(c, 0), -2.5);
    EXPECT_EQ(top_real(c, 1), 1.5);
    ASSERT_EQ(engine_named_block(c, "ext", 16, &named), 0);
    EXPECT_STREQ(static_cast<char*>(named), "kept");

    // Calls still dispatch through the moved records.
    int32_t sin_number = -1;
    find_library_record(c, "sin", nullptr, 0, &sin_number);
    // The opcode is kFirstBuiltinOpcode plus the number, here 11; handler<0> returns 100, gets
    // sin's own selector 11 and runs with current_class set to sin's class id 137.
    EXPECT_EQ(call_builtin_by_number(c, kFirstBuiltinOpcode + sin_number, 2, 1), 100);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].who, "a.sin");
    EXPECT_EQ(g_calls[0].nargin, 2);
    EXPECT_EQ(g_calls[0].nargout, 1);
    EXPECT_EQ(g_calls[0].selector, 11u);
    EXPECT_EQ(g_calls[0].current_class, 137);
}

// Passing a found record as the start continues the search in older records: B's shared (number 1,
// selector 22) first, then A's at 10 + 2 = 12, then nothing.
TEST_P(Registry, DuplicateNameResolvesToNewestThenOlder) {
    ASSERT_EQ(register_builtin_table(ctx(), kTableA), 0);
    ASSERT_EQ(register_builtin_table(ctx(), kTableB), 0);
    int32_t index = -1;
    const BuiltinRecord* newest = find_library_record(ctx(), "shared", nullptr, 0, &index);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(newest->selector, 22u);
    const BuiltinRecord* older = find_library_record(ctx(), "shared", newest, 0, &index);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(index, kCountB + 2);
    EXPECT_EQ(older->handler, handler_address(handler<1>));
    EXPECT_EQ(find_library_record(ctx(), "shared", older, 0, nullptr), nullptr);
    // The class filter: "plus" is a method of A's class 1 (id 138 now).
    EXPECT_NE(find_library_record(ctx(), "plus", nullptr, 138, nullptr), nullptr);
    // The negative of a class id finds the same record.
    EXPECT_NE(find_library_record(ctx(), "plus", nullptr, -138, nullptr), nullptr);
    // 10 was quat's id before B came; it no longer matches.
    EXPECT_EQ(find_library_record(ctx(), "plus", nullptr, 10, nullptr), nullptr);
    EXPECT_EQ(find_library_record(ctx(), "nosuch", nullptr, 0, nullptr), nullptr);
}

TEST_P(Registry, SameTableTwiceIsRefusedAndChangesNothing) {
    ASSERT_EQ(register_builtin_table(ctx(), kTableA), 0);
    ASSERT_EQ(register_builtin_table(ctx(), kTableB), 0);
    // A full copy of the context, to compare fields after the refused registrations.
    const EngineContext before = *ctx();
    EXPECT_EQ(register_builtin_table(ctx(), kTableA), 600);
    EXPECT_EQ(register_builtin_table(ctx(), kTableB), 600);
    EXPECT_EQ(ctx()->library_count, 2);
    EXPECT_EQ(ctx()->data_base, before.data_base);
    EXPECT_EQ(ctx()->copied_count, before.copied_count);

    // A separate engine: a batch naming the same table twice is refused as a whole, leaving no
    // library at all rather than one.
    TestEngine fresh;
    fresh.ctx()->copy_tables = ctx()->copy_tables;
    const BuiltinRecord* pair[] = {kTableA, kTableA};
    EXPECT_EQ(register_builtin_tables(fresh.ctx(), pair, 2), 600);
    EXPECT_EQ(fresh.ctx()->library_count, 0);
}

TEST_P(Registry, EmptyOrNullTableRegistersNothing) {
    EXPECT_EQ(register_builtin_table(ctx(), kEmptyTable), 0);
    // A null table also returns 0 and leaves the library list unallocated.
    EXPECT_EQ(register_builtin_table(ctx(), nullptr), 0);
    EXPECT_EQ(ctx()->library_count, 0);
    EXPECT_EQ(ctx()->libraries, nullptr);
}

TEST_P(Registry, BadClassOrNoRoomOrSealedChangesNothing) {
    // A class number of 128, the step between libraries' class ids, gets the whole table refused
    // with 600 even though its first record is fine.
    BuiltinRecord bad[] = {rec(nullptr, 0, 0, "ok"), rec(nullptr, 0, 128, "bad"), BuiltinRecord{}};
    const uint64_t* data_base = ctx()->data_base;
    EXPECT_EQ(register_builtin_table(ctx(), bad), 600);
    EXPECT_EQ(ctx()->library_count, 0);

    // Leave fewer than the units the list needs plus the reserve of 100.
    ctx()->data_top = ctx()->data_cap - 100;
    // Status 3 with data_base unchanged: the failed attempt moves nothing.
    EXPECT_EQ(register_builtin_table(ctx(), kTableA), 3);
    EXPECT_EQ(ctx()->library_count, 0);
    EXPECT_EQ(ctx()->data_base, data_base);
    ctx()->data_top = 0;

    ctx()->libraries_sealed = 1; // code was compiled or loaded
    EXPECT_EQ(register_builtin_table(ctx(), kTableA), 600);
    EXPECT_EQ(ctx()->library_count, 0);
    ctx()->libraries_sealed = 0;
    // No failed attempt registered A, else this would be refused as a repeat with 600.
    EXPECT_EQ(register_builtin_table(ctx(), kTableA), 0);
}

TEST_P(Registry, SystemLibrariesRegisterExtensionsInOrderOrNotAtAll) {
    const BuiltinRecord* const* own = nullptr;
    // The number of the system's own tables, which the list holds after the extensions.
    const int own_count = system_library_tables(&own);
    const BuiltinRecord* with_repeat[] = {kTableA, kTableB, kTableA};
    // One repeated extension refuses the whole set, the system's own tables included.
    EXPECT_EQ(register_system_libraries(ctx(), with_repeat, 3), 600);
    EXPECT_EQ(ctx()->library_count, 0);
    const BuiltinRecord* extensions[] = {kTableA, kTableB};
    ASSERT_EQ(register_system_libraries(ctx(), extensions, 2), 0);
    ASSERT_EQ(ctx()->library_count, own_count + 2);
    EXPECT_STREQ(ctx()->libraries[0].records[0].name, "@group"); // the last is newest
    EXPECT_STREQ(ctx()->libraries[1].records[0].name, "!libA");
    // Only the system's own tables count as its own.
    for (int32_t i = 0; i < ctx()->library_count; ++i)
        EXPECT_EQ(ctx()->libraries[i].own != 0, i >= 2) << "library " << i;
}

// Markers, class names, hooks, and numbers out of range all return 12 without calling anything.
TEST_P(Registry, CallByNumberRefusesEverythingButBuiltins) {
    ASSERT_EQ(register_builtin_table(ctx(), kTableA), 0);
    // Markers, a class name, hooks (one holding data) and numbers beyond.
    for (const char* name : {"!libA", "^quat", "+onabort", "+errmsgtable", "=fileio", "+dump"}) {
        int32_t number = -1;
        ASSERT_NE(find_library_record(ctx(), name, nullptr, 0, &number), nullptr) << name;
        EXPECT_EQ(call_builtin_by_number(ctx(), kFirstBuiltinOpcode + number, 0, 0), 12) << name;
    }
    EXPECT_EQ(call_builtin_by_number(ctx(), kFirstBuiltinOpcode + kCountA, 0, 0), 12);
    EXPECT_EQ(call_builtin_by_number(ctx(), kFirstBuiltinOpcode - 1, 0, 0), 12);
    EXPECT_TRUE(g_calls.empty());
    // A record with selector 0 gets the host's word.
    EXPECT_EQ(call_builtin_by_number(ctx(), kFirstBuiltinOpcode + 2, -1, -1), 101);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].selector, 0xABCu);
    EXPECT_EQ(g_calls[0].nargin, -1);
}

// handler<5> is B's method of class 2, so it runs with current_class 9 + 2 and, its selector being
// 0, with the host word; handler<6> is in no table and runs with the class left as it was. Either
// way the class is 4242 again afterwards.
TEST_P(Registry, CallByHandlerUsesTheRecordOrTheHostWord) {
    ASSERT_EQ(register_builtin_table(ctx(), kTableA), 0);
    ASSERT_EQ(register_builtin_table(ctx(), kTableB), 0);
    ctx()->current_class = 4242;
    EXPECT_EQ(call_builtin_by_handler(ctx(), handler<5>, 1, 2), 105);
    EXPECT_EQ(call_builtin_by_handler(ctx(), handler<6>, 3, 0), 106);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].who, "b.method");
    EXPECT_EQ(g_calls[0].current_class, 9 + 2);
    EXPECT_EQ(g_calls[0].selector, 0xABCu);
    EXPECT_EQ(g_calls[1].who, "loose"); // in no table
    EXPECT_EQ(g_calls[1].current_class, 4242);
    EXPECT_EQ(g_calls[1].selector, 0xABCu);
    EXPECT_EQ(ctx()->current_class, 4242);
}

TEST_P(Registry, ObjectsCarryTheClassOfTheirOwnBuiltin) {
    ASSERT_EQ(register_builtin_table(ctx(), kTableA), 0);
    ASSERT_EQ(register_builtin_table(ctx(), kTableB), 0);
    int32_t number = -1;
    // quat is number 4 + 10 = 14 now.
    ASSERT_NE(find_library_record(ctx(), "quat", nullptr, 0, &number), nullptr);
    // The constructor calls a builtin of B first; its object still gets
    // A's class 1 at position 1.
    ASSERT_EQ(call_builtin_by_number(ctx(), kFirstBuiltinOpcode + number, 0, 1), 0);
    const int32_t quat = 9 + 128 + 1;
    EXPECT_EQ(value_descriptor(ctx(), 0)->kind, quat);
    char name[33];
    EXPECT_STREQ(class_name_of_kind(ctx(), quat, name), "quat");

    int64_t bytes = 0;
    void* data = nullptr;
    ctx()->current_class = quat;
    // The object is handed out only while current_class equals its kind, with its 8 bytes and the
    // payload address.
    EXPECT_EQ(arg_get_own_object(ctx(), 0, &bytes, &data), 0);
    EXPECT_EQ(bytes, 8);
    EXPECT_EQ(data, value_payload(ctx(), 0));
    ctx()->current_class = 9 + 2;
    // Under another class, or with a non-object at position 0, the status is 46.
    EXPECT_EQ(arg_get_own_object(ctx(), 0, &bytes, &data), 46);
    ASSERT_EQ(push_real(ctx(), 1), 0);
    EXPECT_EQ(arg_get_own_object(ctx(), 0, &bytes, &data), 46);
}

// Kinds map back to class names with the '^' dropped; kind 140 would be A's class 3, which A does
// not have, 9 is the plain functions' id, and 0 and -5 are expected to name no class.
TEST_P(Registry, ClassNamesOfKinds) {
    ASSERT_EQ(register_builtin_table(ctx(), kTableA), 0);
    ASSERT_EQ(register_builtin_table(ctx(), kTableB), 0);
    struct Case {
        int32_t kind;
        const char* name; // null: no class
    };
    const Case cases[] = {
        {9 + 128 + 1, "quat"},
        {9 + 2, "abcdefghijklmnopqrstuvwxyz01234"}, // 32 characters with the '^'
        {0, nullptr},
        {-5, nullptr},
        {9, nullptr}, // plain functions name no class
        {9 + 128 + 3, nullptr},
    };
    for (const Case& c : cases) {
        char out[33];
        const char* got = class_name_of_kind(ctx(), c.kind, out);
        if (c.name == nullptr)
            EXPECT_EQ(got, nullptr) << c.kind;
        else
            EXPECT_STREQ(got, c.name) << c.kind;
    }
}

TEST_P(Registry, HooksAreFoundByNameAndCode) {
    ASSERT_EQ(register_builtin_table(ctx(), kTableA), 0);
    ASSERT_EQ(register_builtin_table(ctx(), kTableB), 0);
    // The number given must equal the hook record's class field, 5 for +dump: 5 runs the hook and
    // returns its 7, while 4 finds nothing and gives 208.
    EXPECT_EQ(ext_call_hook(ctx(), "+dump", 5, 77), 7);
    EXPECT_EQ(ext_call_hook(ctx(), "+dump", 4, 77), 208);
    EXPECT_EQ(ext_call_hook(ctx(), "+nosuch", 0, 0), 208);
    EXPECT_EQ(ext_call_hook(ctx(), "=fileio", 0, 0), 208); // no handler
    // Runs every +onabort hook, B's first since it is newest; B's has selector 0 and so gets the
    // host word, A's gets its own 31.
    run_onabort_hooks(ctx());
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0].who, "dump");
    EXPECT_EQ(g_calls[0].nargin, 77);
    EXPECT_EQ(g_calls[0].selector, 0xABCu);
    EXPECT_EQ(g_calls[1].who, "onabort"); // B's first: newest first
    EXPECT_EQ(g_calls[1].selector, 0xABCu);
    EXPECT_EQ(g_calls[2].selector, 31u);
    const BuiltinRecord* table = find_library_record(ctx(), "+errmsgtable", nullptr, 0, nullptr);
    ASSERT_NE(table, nullptr);
    // record_data reads the record's handler field as data, here kErrorTable.
    EXPECT_EQ(record_data<int>(table)[2], 3);
}

// Test names end in Copied or InPlace by the parameter.
INSTANTIATE_TEST_SUITE_P(CopyMode, Registry, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Copied" : "InPlace"; });

// A fresh engine already has these entry points at the fixed slots 3, 5 and 127 of its api table.
TEST(RegistryApi, SlotsAreFilled) {
    TestEngine e;
    EXPECT_EQ(e.ctx()->api[3], reinterpret_cast<ApiSlot>(find_library_record));
    EXPECT_EQ(e.ctx()->api[5], reinterpret_cast<ApiSlot>(call_builtin_by_handler));
    EXPECT_EQ(e.ctx()->api[127], reinterpret_cast<ApiSlot>(ext_call_hook));
}

} // namespace
