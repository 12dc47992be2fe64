// Classes and objects: class names of every kind of value, structures made
// into objects with their parents, isa and its groups, the listings of
// parents and methods, and the precedence entries written into the function
// table and the code area. Failures must leave the arguments as they were.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/builtins.h"
#include "engine/core/frame.h"
#include "engine/core/funtab.h"
#include "engine/core/stream.h"
#include "engine/corefun/classes.h"
#include "tests/engine/corefun/body_cases.h"
#include "tests/engine/textio/mock_streams.h"
#include "tests/engine/value_readers.h"
#include "tests/engine/value_text.h"

namespace {

int32_t sym(EngineContext* ctx, const std::string& name) {
    int32_t id = 0;
    // Interns name and returns its symbol id. The id stays 0 if interning fails, because EXPECT
    // only records the failure.
    EXPECT_EQ(sym_intern(ctx, name.data(), int(name.size()), 255, &id), 0);
    return id;
}

// An object of class cls with numeric fields.
Push object(std::string cls, std::vector<std::pair<std::string, double>> fields) {
    // An object here is a struct whose descriptor kind is set to the symbol id of its class name.
    return [=](EngineContext* ctx) {
        if (int st = push_struct(ctx, fields)) return st;
        value_descriptor(ctx, 0)->kind = sym(ctx, cls);
        return 0;
    };
}

// An object of class cls whose first field is the parent (of class pcls).
Push child(std::string cls, std::string pcls, Push parent, double x) {
    // Builds a struct whose first field, named pcls, holds parent and whose second field is x,
    // then marks that struct with class cls.
    return [=](EngineContext* ctx) {
        if (int st = parent(ctx)) return st;
        if (int st = push_list_or_struct(ctx, 1, false, pcls.data(), int(pcls.size()))) return st;
        if (int st = push_real(ctx, x)) return st;
        if (int st = push_list_or_struct(ctx, 1, true, "x", 1)) return st;
        value_descriptor(ctx, 0)->kind = sym(ctx, cls);
        return 0;
    };
}

// Pushes an 8-unit block of the given kind, either a BLOCK_ constant or a native class id such as
// 10.
Push typed_block(int32_t kind) {
    return [kind](EngineContext* ctx) {
        void* data;
        return push_block(ctx, 8, kind, &data);
    };
}

Push value_sequence() {
    return [](EngineContext* ctx) {
        return push_raw_value(ctx, VALUE_CONTAINER, 0, CONTAINER_FREE_LIST, nullptr);
    };
}

Push null_value() {
    return [](EngineContext* ctx) { return push_null_value(ctx); };
}

// kClass forwards the argument count; kIsa ignores it.
const Body kClass = [](EngineContext* c, int n) { return core_class(c, n); };
const Body kIsa = [](EngineContext* c, int) { return core_isa(c); };

// Does nothing; it only gives the quat table entry a handler.
int quat_handler(EngineContext*, int, int, uintptr_t) {
    return 0;
}

// A native class "quat" of the only registered library: class id 10.
const BuiltinRecord kQuatTable[] = {
    {reinterpret_cast<const void*>(&quat_handler), 0, -1, "quat", 0, 1, 1, 1},
    {},
};

// Kind 10 takes its name from the registered quat table, and kind 11 has no entry, so it reports
// 'binary'. The question marks are escaped so no trigraph forms.
TEST(ClassName, OfEveryKindOfValue) {
    run_cases(kClass,
              {
                  {"double", {dbl({1})}, 0, "'double'"},
                  {"complex", {cplx({1}, {2})}, 0, "'double'"},
                  {"empty", {dbl({}, {0, 0})}, 0, "'double'"},
                  {"3-d double", {dbl({1, 2}, {1, 1, 2})}, 0, "'double'"},
                  {"int16", {values(Cls::Int16, {1})}, 0, "'int16'"},
                  {"uint64", {values(Cls::Uint64, {1})}, 0, "'uint64'"},
                  {"single", {values(Cls::Single, {1})}, 0, "'single'"},
                  {"char", {text("a")}, 0, "'char'"},
                  {"logical", {values(Cls::Logical, {1})}, 0, "'logical'"},
                  {"list", {list({dbl({1})})}, 0, "'list'"},
                  {"struct", {strct({{"a", real(1)}})}, 0, "'struct'"},
                  {"cell", {cell({dbl({1}), dbl({2})}, {2, 1})}, 0, "'cell'"},
                  {"struct array",
                   {struct_row({strct({{"a", real(1)}}), strct({{"a", real(2)}})})},
                   0,
                   "'structarray'"},
                  {"inline", {typed_block(BLOCK_INLINE_FUNCTION)}, 0, "'inline'"},
                  {"funref", {typed_block(BLOCK_FUNCTION_REF)}, 0, "'funref'"},
                  {"null", {null_value()}, 0, "'null'"},
                  {"code block", {typed_block(BLOCK_CODE)}, 0, "'binary'"},
                  {"native", {typed_block(10)}, 0, "'quat'"},
                  {"native without a name", {typed_block(11)}, 0, "'binary'"},
                  {"object", {object("point", {{"x", 1}})}, 0, "'point'"},
                  {"value sequence", {value_sequence()}, 0, "'\?\?\?'"},
              },
              [](EngineContext* ctx) { ASSERT_EQ(register_builtin_table(ctx, kQuatTable), 0); });
}

TEST(Class, MakesStructuresAndObjectsIntoObjects) {
    const Push a = object("a", {{"y", 2}});
    const Push s = strct({{"x", real(1)}});
    // 33 characters, one more than the 32 that the next cases show are accepted.
    const std::string long_name(33, 'n');
    // Parents become leading fields named by their class, in argument order, ahead of the struct's
    // own fields. An empty name gives a plain struct back. A field sharing a parent's name, or the
    // same parent twice, fails with ST_UNDEFINED_FIELD.
    run_cases(kClass,
              {
                  {"struct", {s, text("point")}, 0, "obj point(x=1)"},
                  {"empty struct", {strct({}), text("point")}, 0, "obj point()"},
                  {"object again", {a, text("b")}, 0, "obj b(y=2)"},
                  {"empty name", {s, text("")}, 0, "struct(x=1)"},
                  {"32 characters",
                   {s, text(std::string(32, 'n'))},
                   0,
                   "obj " + std::string(32, 'n') + "(x=1)"},
                  {"a parent", {s, text("b"), a}, 0, "obj b(a=obj a(y=2), x=1)"},
                  {"parents in argument order",
                   {s, text("c"), a, object("p", {})},
                   0,
                   "obj c(a=obj a(y=2), p=obj p(), x=1)"},
                  {"a parent with parents",
                   {s, text("c"), child("b", "a", a, 3)},
                   0,
                   "obj c(b=obj b(a=obj a(y=2), x=3), x=1)"},
                  {"list", {list({dbl({1})}), text("p")}, ST_WRONG_ARG_TYPE, ""},
                  {"cell", {cell({dbl({1})}, {1, 1}), text("p")}, ST_WRONG_ARG_TYPE, ""},
                  {"struct array",
                   {struct_row({strct({{"a", real(1)}}), strct({{"a", real(2)}})}), text("p")},
                   ST_WRONG_ARG_TYPE,
                   ""},
                  {"value sequence", {value_sequence(), text("p")}, ST_WRONG_ARG_TYPE, ""},
                  {"number", {dbl({1}), text("p")}, ST_WRONG_ARG_TYPE, ""},
                  {"name not text", {s, dbl({1})}, ST_WRONG_TYPE, ""},
                  {"long name", {s, text(long_name)}, ST_NAME_TOO_LONG, ""},
                  {"number as parent", {s, text("b"), dbl({5})}, ST_NON_OBJECT_ARG, ""},
                  {"struct as parent", {s, text("b"), strct({})}, ST_NON_OBJECT_ARG, ""},
                  {"field named like the parent",
                   {strct({{"a", real(1)}}), text("b"), a},
                   ST_UNDEFINED_FIELD,
                   ""},
                  {"the same parent twice", {s, text("b"), a, a}, ST_UNDEFINED_FIELD, ""},
              });
}

TEST(IsObject, OnlyObjectsOfTheLanguage) {
    const Body body = [](EngineContext* c, int) { return core_isobject(c); };
    // Only a struct marked with a class counts as an object; a native block does not.
    run_cases(body, {
                        {"object", {object("p", {})}, 0, "true"},
                        {"struct", {strct({})}, 0, "false"},
                        {"list", {list({})}, 0, "false"},
                        {"value sequence", {value_sequence()}, 0, "false"},
                        {"native", {typed_block(10)}, 0, "false"},
                    });
    const Body null_body = [](EngineContext* c, int) { return core_isnull(c); };
    // isnull is true for the null value but false for a 0x0 double.
    run_cases(null_body, {
                             {"null", {null_value()}, 0, "true"},
                             {"empty", {dbl({}, {0, 0})}, 0, "false"},
                         });
}

TEST(Isa, ClassesGroupsAndParents) {
    const Push b = child("b", "a", object("a", {}), 1);
    // The groups: integer covers the integer classes plus char and logical but not double, float
    // covers single and double, numeric leaves out char, and cell also covers lists. A name must
    // match in full, and an object is also an instance of every ancestor reached through its
    // parent fields.
    run_cases(kIsa,
              {
                  {"int8 integer", {values(Cls::Int8, {1}), text("integer")}, 0, "true"},
                  {"char integer", {text("a"), text("integer")}, 0, "true"},
                  {"logical integer", {values(Cls::Logical, {1}), text("integer")}, 0, "true"},
                  {"double integer", {dbl({1}), text("integer")}, 0, "false"},
                  {"single float", {values(Cls::Single, {1}), text("float")}, 0, "true"},
                  {"3-d double float", {dbl({1, 2}, {1, 1, 2}), text("float")}, 0, "true"},
                  {"int8 float", {values(Cls::Int8, {1}), text("float")}, 0, "false"},
                  {"double numeric", {dbl({1}), text("numeric")}, 0, "true"},
                  {"uint32 numeric", {values(Cls::Uint32, {1}), text("numeric")}, 0, "true"},
                  {"char numeric", {text("a"), text("numeric")}, 0, "false"},
                  {"cell cell", {cell({}, {0, 0}), text("cell")}, 0, "true"},
                  {"list cell", {list({}), text("cell")}, 0, "true"},
                  {"struct cell", {strct({}), text("cell")}, 0, "false"},
                  {"class name", {values(Cls::Int16, {1}), text("int16")}, 0, "true"},
                  {"prefix of the name", {values(Cls::Int16, {1}), text("int1")}, 0, "false"},
                  {"empty name", {dbl({1}), text("")}, 0, "false"},
                  {"own class", {b, text("b")}, 0, "true"},
                  {"parent", {b, text("a")}, 0, "true"},
                  {"grandparent", {child("c", "b", b, 2), text("a")}, 0, "true"},
                  {"no such class", {b, text("zz")}, 0, "false"},
                  {"object is no struct", {b, text("struct")}, 0, "false"},
                  {"name not text", {dbl({1}), dbl({1})}, ST_WRONG_TYPE, ""},
              });
}

TEST(Superclasses, DirectParentsInFieldOrder) {
    const Body body = [](EngineContext* c, int) { return core_superclasses(c); };
    const Push b = child("b", "a", object("a", {}), 1);
    // Only the direct parents are listed, as a cell of names; a plain struct fails with
    // ST_WRONG_ARG_TYPE.
    run_cases(body, {
                        {"one", {b}, 0, "{'a'}"},
                        {"direct only", {child("c", "b", b, 2)}, 0, "{'b'}"},
                        {"none", {object("p", {{"x", 1}})}, 0, "{}"},
                        {"struct", {strct({})}, ST_WRONG_ARG_TYPE, ""},
                    });
}

TEST(ClassesRoom, FullStacksFailCleanly) {
    const Push b = child("b", "a", object("a", {{"y", 2}}), 1);
    // The case with parents sets needs_desc to false, so the sweep must show it never fails for
    // lack of descriptor room.
    const RoomCase cases[] = {
        {"class", kClass, {b}, "'b'"},
        {"class with parents",
         kClass,
         {strct({{"x", real(1)}}), text("c"), b, object("p", {})},
         "obj c(b=obj b(a=obj a(y=2), x=1), p=obj p(), x=1)",
         false},
        {"isa", kIsa, {b, text("a")}, "true"},
        {"superclasses", [](EngineContext* c, int) { return core_superclasses(c); }, {b}, "{'a'}"},
    };
    for (const RoomCase& c : cases)
        sweep_room(c, 40);
}

// ---------------------------------------------------------------------------
// methods

class Methods : public ::testing::Test {
protected:
    TestEngine e_;
    EngineContext* ctx = e_.ctx();
    // Hook calls that the mock console records, checked for buffering changes.
    std::vector<HookCall> log_;
    std::unique_ptr<MockBackend> console_;

    // Registers a console for fds 1 and 2 and declares five functions: three of class Point, one
    // of them private, one of class Other and one with no class.
    void SetUp() override {
        console_ =
            std::make_unique<MockBackend>("console", std::set<int>{1, 2}, NEWLINE_LF, 0, &log_);
        ASSERT_EQ(register_builtin_table(ctx, console_->table()), 0);
        declare("norm", "Point", false);
        declare("secret", "Point", true);
        declare("f", "Other", false);
        declare("plain", nullptr, false);
        declare("scale", "Point", false);
    }

    void declare(const char* name, const char* cls, bool is_private) {
        int32_t index;
        ASSERT_EQ(declare_function(ctx, name, int(std::strlen(name)), cls,
                                   cls ? int(std::strlen(cls)) : 0, 0, {.is_private = is_private},
                                   0, &index),
                  0);
    }

    // Pushes the class name and calls core_methods. If the stack ends below the name's depth,
    // nothing was returned and the result is ""; otherwise the top value's text is returned and
    // the value popped.
    std::string listed(const char* cls, int nargout) {
        EXPECT_EQ(push_text(ctx, cls), 0);
        const int32_t depth = ctx->desc_top;
        EXPECT_EQ(core_methods(ctx, nargout), 0);
        if (ctx->desc_top < depth) return "";
        std::string s = value_text(ctx);
        pop_top(ctx);
        return s;
    }
};

TEST_F(Methods, ListsPublicMethodsInTableOrder) {
    // Private methods are hidden until ignore_private is set; then secret shows in its table
    // position between norm and scale.
    EXPECT_EQ(listed("Point", 1), "{'norm', 'scale'}");
    ctx->ignore_private = 1;
    EXPECT_EQ(listed("Point", 1), "{'norm', 'secret', 'scale'}");
    EXPECT_EQ(listed("plain", 1), "{}");   // interned, but no class
    EXPECT_EQ(listed("Nowhere", 1), "{}"); // never interned
    EXPECT_EQ(console_->written, "");
}

TEST_F(Methods, WritesTheListingInOneBlock) {
    // With nargout 0 the names go to the console one per line, and fd 1 is switched to buffering
    // mode 1 and back to 0 around the write.
    EXPECT_EQ(listed("Point", 0), "");
    EXPECT_EQ(console_->written, "norm\nscale\n");
    std::vector<int> buffering;
    for (const HookCall& c : log_)
        if (c.hook == "iocbuffering" && c.fd == 1) buffering.push_back(c.mode);
    EXPECT_EQ(buffering, (std::vector<int>{1, 0}));

    console_->written.clear();
    // With nargout -1 an unknown class prints a message and leaves the value shown as none.
    EXPECT_EQ(listed("Nowhere", -1), "none");
    EXPECT_EQ(console_->written, "No method for class Nowhere\n");
}

TEST_F(Methods, LongUnknownNamesAreWrittenWhole) {
    const std::string name(600, 'q');
    // A 600-character name must be written in full inside the message.
    EXPECT_EQ(listed(name.c_str(), 0), "");
    EXPECT_EQ(console_->written, "No method for class " + name + "\n");
}

// ---------------------------------------------------------------------------
// inferiorto and superiorto

class Precedence : public ::testing::Test {
protected:
    TestEngine e_;
    EngineContext* ctx = e_.ctx();
    int32_t point_ = 0;

    // Makes Point the method class of the current frame, which core_precedence requires.
    void SetUp() override {
        point_ = sym(ctx, "Point");
        set_method_class(point_);
    }

    // Writes the frame's method-class slot directly; 0 is what makes core_precedence fail with
    // ST_NOT_IN_METHOD.
    void set_method_class(int32_t cls) { ctx->desc_base[ctx->frame + FRAME_METHOD_CLASS] = cls; }

    // Pushes the names in order and calls core_precedence with the direction flag and their count.
    int call(int superior, const std::vector<std::string>& names) {
        for (const std::string& n : names)
            EXPECT_EQ(push_text(ctx, n), 0);
        return core_precedence(ctx, superior, int(names.size()));
    }

    // Collects precedence entries in table order, starting at index 1.
    std::vector<const UserFunctionEntry*> entries() {
        std::vector<const UserFunctionEntry*> out;
        for (int32_t i = 1; i < ctx->fun_count; ++i)
            if (funtab_entry(ctx, i)->name == FUN_ENTRY_PRECEDENCE)
                out.push_back(funtab_entry(ctx, i));
        return out;
    }

    // The class names of an entry's list.
    std::vector<std::string> list_of(const UserFunctionEntry* e) {
        // The entry's code is a one-based offset into the code area; word 0 of the list is the
        // count and the symbol ids follow.
        const CodeWord* list = code_origin(ctx) + (e->code - 1);
        std::vector<std::string> names;
        for (int i = 0; i < list[0]; ++i) {
            const char* text;
            int len;
            EXPECT_EQ(sym_name(ctx, list[1 + i], &text, &len), 0);
            names.emplace_back(text, size_t(len));
        }
        return names;
    }
};

TEST_F(Precedence, RecordsAnEntryAndItsList) {
    const int32_t depth = ctx->desc_top;
    ASSERT_EQ(call(1, {"a", "bb"}), 0);
    // On success the names are consumed and the descriptor stack returns to its depth before the
    // pushes.
    EXPECT_EQ(ctx->desc_top, depth);
    ASSERT_EQ(entries().size(), 1u);
    const UserFunctionEntry* e = entries()[0];
    EXPECT_EQ(e->flags, point_);
    // flags holds the method class symbol and cls the direction: 1 for superiorto, 0 for
    // inferiorto.
    EXPECT_EQ(e->cls, 1);
    EXPECT_EQ(list_of(e), (std::vector<std::string>{"a", "bb"}));
    // code_used counts fun_max*8 units ahead of code_origin, so a three-word list (count and two
    // ids) starting at code-1 must end exactly at code_used.
    EXPECT_EQ(ctx->code_used, ctx->fun_max * 8 + e->code - 1 + 3);

    ASSERT_EQ(call(0, {"c"}), 0);
    ASSERT_EQ(entries().size(), 2u);
    EXPECT_EQ(entries()[1]->cls, 0);
    EXPECT_EQ(list_of(entries()[1]), (std::vector<std::string>{"c"}));
}

TEST_F(Precedence, TheSameListTwiceAddsOneEntry) {
    // Repeating a list with the same direction and class reuses the entry and takes no code;
    // another order or another class records a new one.
    ASSERT_EQ(call(0, {"a", "b"}), 0);
    const int32_t used = ctx->code_used;
    ASSERT_EQ(call(0, {"a", "b"}), 0);
    EXPECT_EQ(entries().size(), 1u);
    EXPECT_EQ(ctx->code_used, used);
    ASSERT_EQ(call(0, {"b", "a"}), 0); // another order is another list
    EXPECT_EQ(entries().size(), 2u);
    set_method_class(sym(ctx, "Other")); // another class records its own
    ASSERT_EQ(call(0, {"a", "b"}), 0);
    EXPECT_EQ(entries().size(), 3u);
}

TEST_F(Precedence, Failures) {
    const int32_t fun_count = ctx->fun_count;
    // Without a method class the call fails, even with no names.
    set_method_class(0);
    EXPECT_EQ(call(0, {"a"}), ST_NOT_IN_METHOD);
    stack_drop_below(ctx, 0, 1);
    EXPECT_EQ(core_precedence(ctx, 0, 0), ST_NOT_IN_METHOD);
    set_method_class(point_);
    // With a method class, zero names succeed.
    EXPECT_EQ(core_precedence(ctx, 0, 0), 0);

    struct {
        const char* what;
        std::vector<Push> args;
        int status;
    } cases[] = {
        {"object", {text("a"), object("p", {})}, ST_WRONG_ARG_TYPE},
        {"native object", {typed_block(10)}, ST_WRONG_ARG_TYPE},
        {"not text", {dbl({1})}, ST_WRONG_TYPE},
        {"empty name", {text("")}, ST_NULL_NAME},
        {"long name", {text(std::string(33, 'x'))}, ST_NAME_TOO_LONG},
    };
    // Each failing call must leave its arguments untouched; they are dropped afterward so the next
    // case starts clean.
    for (const auto& c : cases) {
        for (const Push& p : c.args)
            ASSERT_EQ(p(ctx), 0);
        const StackImage before = stack_image(ctx);
        EXPECT_EQ(core_precedence(ctx, 1, int(c.args.size())), c.status) << c.what;
        EXPECT_EQ(stack_image(ctx), before) << c.what;
        stack_drop_below(ctx, 0, int(c.args.size()));
    }
    // No failing case may add a table entry.
    EXPECT_EQ(ctx->fun_count, fun_count);

    // A full table.
    ctx->fun_count = ctx->fun_max;
    ASSERT_EQ(push_text(ctx, "a"), 0);
    EXPECT_EQ(core_precedence(ctx, 1, 1), ST_TOO_MANY_USER_FUNCTIONS);
    EXPECT_EQ(ctx->fun_count, ctx->fun_max);
}

// With any room left between the code and the symbols, the call either adds
// the entry with every symbol and the list intact, or fails with 6 and adds
// nothing: new symbols take the gap before the list is placed.
TEST_F(Precedence, NewSymbolsNeverMeetTheList) {
    const std::vector<std::string> names = {"alpha", "beta"};
    int failed = 0, passed = 0;
    for (int32_t gap = 0; gap < 12; ++gap) {
        TestEngine e;
        // Points ctx at this iteration's engine, so set_method_class, entries and list_of all work
        // on it.
        ctx = e.ctx();
        point_ = sym(ctx, "Point");
        set_method_class(point_);
        const int32_t fun_count = ctx->fun_count;
        // The gap in code units; an odd symbol store leaves one byte more.
        ctx->code_used = ctx->code_units - (1 - ctx->sym_bytes) / 2 - gap;
        const int32_t used = ctx->code_used;
        for (const std::string& n : names)
            ASSERT_EQ(push_text(ctx, n), 0);
        const StackImage before = stack_image(ctx);
        const int status = core_precedence(ctx, 1, 2);
        if (status != 0) {
            ++failed;
            EXPECT_EQ(status, ST_CODE_OVERFLOW) << gap;
            EXPECT_EQ(stack_image(ctx), before) << gap;
            EXPECT_EQ(ctx->code_used, used) << gap;
            EXPECT_EQ(ctx->fun_count, fun_count) << gap;
            continue;
        }
        ++passed;
        ASSERT_EQ(entries().size(), 1u) << gap;
        EXPECT_EQ(list_of(entries()[0]), names) << gap;
        // Point must still resolve to its old id, showing that the new symbols did not overwrite
        // existing ones.
        EXPECT_EQ(sym_find(ctx, "Point", 5), point_) << gap;
        // The code must end no later than the symbol store's edge; doubling both sides keeps an
        // odd sym_bytes exact.
        EXPECT_LE(2 * int64_t(ctx->code_used), 2 * int64_t(ctx->code_units) + ctx->sym_bytes)
            << gap;
    }
    // The gaps must span from too little room to enough.
    EXPECT_GT(failed, 0);
    EXPECT_GT(passed, 0);
    // This iteration's engine is gone, so ctx goes back to the fixture's engine.
    ctx = e_.ctx();
}

} // namespace
