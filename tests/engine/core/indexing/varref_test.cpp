// Variable references: deep assignments that create fields and grow lists,
// cells and struct arrays inside the variable's block, checked after every
// step for the block invariants; the errors of both kinds of chains; and
// steps that fail for lack of room, which must leave the variable as it was.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/core/indexing/assign_chain.h"

namespace {

Push list(std::vector<double> xs) {
    return [xs](EngineContext* c) { return push_number_list(c, xs); };
}
Push ones(int32_t n) {
    return [n](EngineContext* c) {
        double* re;
        if (int st = push_matrix(c, n, n, &re, nullptr)) return st;
        std::fill(re, re + n * n, 1.0);
        return 0;
    };
}

class VarRef : public ::testing::Test {
protected:
    EngineContext* ctx() { return e_.ctx(); }
    int32_t cell_of(const std::string& name) {
        return ctx()->desc_base[kFrameHeaderWords + chain_.local(name)];
    }
    TestEngine e_;
    ChainRunner chain_{e_.ctx(), {"a", "L", "s", "t", "x", "c", "q"}};
};

TEST_F(VarRef, DeepAssignmentsKeepEveryContainerSizeRight) {
    struct Step {
        const char* path;
        Push value;
        const char* var;
        const char* expected;
    };
    const Step steps[] = {
        {"a.b.c", real(1), "a", "struct(b=struct(c=1))"},
        {"a.b.d", text("x"), "a", "struct(b=struct(c=1, d='x'))"},
        {"a.b.c", row({1, 2, 3}), "a", "struct(b=struct(c=[1 2 3], d='x'))"},
        {"a.b.c", real(7), "a", "struct(b=struct(c=7, d='x'))"},
        {"L{3}", text("x"), "L", "{[], [], 'x'}"},
        {"L", list({1}), "L", "{1}"},
        {"L{3}", text("x"), "L", "{1, [], 'x'}"},
        {"L", list({1, 2}), "L", "{1, 2}"},
        {"L{2, 2}", real(5), "L", "cell 2x2{1, 2, [], 5}"},
        {"L{1, 3}", real(6), "L", "cell 2x3{1, 2, 6, [], 5, []}"},
        {"L{2}", row({4, 4}), "L", "cell 2x3{1, [4 4], 6, [], 5, []}"},
        {"s.f", real(1), "s", "struct(f=1)"},
        {"s(3).g", real(2), "s", "sarray 1x3[f=1, g=[]; f=[], g=[]; f=[], g=2]"},
        // Braces need a list or cell, or a part this chain created.
        {"s(4).g{2}", real(8), "s",
         "sarray 1x4[f=1, g=[]; f=[], g=[]; f=[], g=2; f=[], g={[], 8}]"},
        {"s(2, 2).f", real(3), "s",
         "sarray 2x4[f=1, g=[]; f=[], g=[]; f=[], g=2; f=[], g={[], 8}; "
         "f=[], g=[]; f=3, g=[]; f=[], g=[]; f=[], g=[]]"},
        {"t.f", row({1, 2, 3}), "t", "struct(f=[1 2 3])"},
        {"t(1).f(2)", real(5), "t", "sarray 1x1[f=[1 5 3]]"},
        // A struct array of one element takes fields as a struct does.
        {"t.f", real(9), "t", "sarray 1x1[f=9]"},
        {"t.h", real(4), "t", "sarray 1x1[f=9, h=4]"},
        {"x.p{2}.q(3)", real(7), "x", "struct(p={[], struct(q=[0 0 7])})"},
        {"x.p{2}.q(2)", real(6), "x", "struct(p={[], struct(q=[0 6 7])})"},
        {"x.p{1}", ones(2), "x", "struct(p={[1 1; 1 1], struct(q=[0 6 7])})"},
        {"x.p", real(0), "x", "struct(p=0)"},
        {"c{2, 2, 2}", real(1), "c", "cell 2x2x2{[], [], [], [], [], [], [], 1}"},
    };
    const int32_t depth = ctx()->desc_top;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.path);
        ASSERT_EQ(chain_.assign(s.path, s.value), 0) << current_error_text(ctx());
        EXPECT_EQ(chain_.text(s.var), s.expected);
        EXPECT_EQ(variable_area_fault(ctx()), "");
        EXPECT_EQ(ctx()->desc_top, depth);
    }
}

// Random deep assignments (a fixed seed) over two variables: whatever each
// one gives, the block invariants hold after it and failures are the
// language's own errors.
TEST_F(VarRef, RandomChainsKeepTheInvariants) {
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char* fields[] = {"f", "g", "h"};
    // A field of a struct array of several elements is read from a copy,
    // and a store through it refused (44).
    const std::vector<int> allowed = {0, 29, 32, 37, 38, 39, 43, 44, 46, 47};
    for (int i = 0; i < 400; ++i) {
        std::string path = next(2) ? "a" : "x";
        const uint32_t steps = 1 + next(4);
        for (uint32_t k = 0; k < steps; ++k) {
            const std::string n = std::to_string(1 + next(3));
            switch (next(4)) {
            case 0:
                path += std::string(".") + fields[next(3)];
                break;
            case 1:
                path += "{" + n + "}";
                break;
            case 2:
                path += "{" + n + ", " + std::to_string(1 + next(2)) + "}";
                break;
            default:
                path += "(" + n + ")." + fields[next(3)];
            }
        }
        if (next(3) == 0) path += "(" + std::to_string(1 + next(4)) + ")";
        std::vector<double> xs(1 + next(5), double(i));
        SCOPED_TRACE(path);
        const int st = chain_.assign(path, next(4) ? row(xs) : list(xs));
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), st), allowed.end()) << st;
        ASSERT_EQ(variable_area_fault(ctx()), "");
    }
}

TEST_F(VarRef, GlobalVariableIsReachedThroughItsEntry) {
    constexpr int32_t kEntry = 1;
    auto* entry = reinterpret_cast<int32_t*>(ctx()->code_base + 8 * kEntry);
    entry[0] = 1;
    entry[1] = test_symbol(ctx(), "g");
    entry[2] = -1;
    entry[3] = -1;
    ctx()->fun_count = 2;
    int32_t link;
    ASSERT_EQ(alloc_variable(ctx(), kGlobalLinkCells, &link), 0);
    const int32_t words[12] = {VALUE_VARREF, 4, 0, 0, 0, 1, kEntry, 0, 0, 0, 5, 0};
    std::memcpy(varblock_data(ctx(), link), words, sizeof words);
    ctx()->desc_base[kFrameHeaderWords + chain_.local("x")] = link;

    ASSERT_EQ(chain_.assign("x.a{2}", real(5)), 0);
    ASSERT_EQ(chain_.assign("x.a{1}", row({1, 2})), 0);
    EXPECT_EQ(cell_of("x"), link); // the link stays, the variable lives with the entry
    EXPECT_EQ(record_text(ctx(), as_record(varblock_data(ctx(), entry[2]))),
              "struct(a={[1 2], 5})");
}

TEST_F(VarRef, ChainErrorsNameTheVariable) {
    ASSERT_EQ(chain_.set("x", real(5)), 0);
    ASSERT_EQ(chain_.assign("s(2).f", real(1)), 0);
    ASSERT_EQ(chain_.assign("c{2, 2, 2}", real(1)), 0);
    struct Case {
        const char* what;
        bool assign;
        const char* path;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"field of a number", true, "x.f", 37,
         "Attempt to access field 'f' of non-struct variable 'x'"},
        {"element of a number", true, "x{2}", 38,
         "Attempt to access to element 2 of non-list variable 'x'"},
        {"braces on a struct array", true, "s{1}", 38,
         "Attempt to access to element 1 of non-list variable 's'"},
        {"braces on an empty matrix", true, "s(2).f{1}", 38,
         "Attempt to access to element 1 of non-list variable 's'"},
        {"too few subscripts", true, "c{1, 2}", 32, "Wrong number of indices (2) for variable 'c'"},
        {"below one", true, "c{0, 1, 1}", 29, "Index out of range (0) for variable 'c'"},
        {"reading beyond the end", false, "s(4).f", 29, "Index out of range (4) for variable 's'"},
        {"reading a missing field", false, "s(2).h", 39, "Undefined structure field 'h'"},
        {"reading a list beyond its end", false, "c{3, 1, 1}", 29,
         "Index out of range (3) for variable 'c'"},
        {"reading nothing", false, "q.f", 120, "Undefined variable 'q'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = chain_.text("s") + chain_.text("x") + chain_.text("c");
        const int st = c.assign ? chain_.assign(c.path, real(1)) : chain_.navigate(c.path);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(current_error_text(ctx()), c.message);
        EXPECT_EQ(chain_.text("s") + chain_.text("x") + chain_.text("c"), before);
        EXPECT_EQ(chain_.text("q"), "undefined");
        EXPECT_EQ(variable_area_fault(ctx()), "");
    }
}

TEST_F(VarRef, ReadingChainMovesWithoutChangingAnything) {
    ASSERT_EQ(chain_.assign("s(2).f{3}", real(4)), 0);
    const int32_t cell = cell_of("s");
    ASSERT_EQ(chain_.navigate("s(2).f{3}"), 0);
    const VariableReference r = *varref_at(ctx(), 0);
    EXPECT_EQ(r.create, 0);
    EXPECT_EQ(r.created, 0);
    EXPECT_EQ(r.cell, cell);
    EXPECT_EQ(record_text(ctx(), as_record(varblock_data(ctx(), r.cell) + r.offset)), "4");
}

// Steps that cannot stay inside the variable read a copy instead; a store
// through what they give is refused and the variable stays as it was.
TEST_F(VarRef, ChainThatMustCopyBecomesARead) {
    ASSERT_EQ(chain_.assign("s(2).f", real(1)), 0);
    ASSERT_EQ(chain_.set("c", list({1, 2})), 0);
    const std::string before = chain_.text("s") + " " + chain_.text("c");
    struct Case {
        const char* path;
        int status;
    };
    const Case cases[] = {
        {"s.f", 44},  {"s(:).f", 44},   {"s(:).f(2)", 44},
        {"c{:}", 44}, {"c{[1 2]}", 44}, {"c{1.5}", 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(chain_.assign(c.path, real(7)), c.status);
        EXPECT_EQ(chain_.text("s") + " " + chain_.text("c"), before);
        EXPECT_EQ(variable_area_fault(ctx()), "");
    }
    // Read, the same steps give the selection.
    const int32_t depth = ctx()->desc_top, data = ctx()->data_top;
    ASSERT_EQ(chain_.navigate("c{:}"), 0);
    EXPECT_EQ(desc_words(ctx(), 0),
              (std::vector<int32_t>{VALUE_CONTAINER, 6, CONTAINER_FREE_LIST}));
    ASSERT_EQ(chain_.navigate("s(2).f"), 0);
    ASSERT_EQ(deref_variable(ctx(), 0), 0);
    EXPECT_EQ(value_text(ctx()), "1");
    ctx()->desc_top = depth;
    ctx()->data_top = data;
}

TEST_F(VarRef, StoreThroughAValueSequenceIsRefused) {
    ASSERT_EQ(push_real(ctx(), 1), 0);
    ASSERT_EQ(push_raw(ctx(), VALUE_CONTAINER, CONTAINER_FREE_LIST), 0);
    EXPECT_EQ(set_from_reference(ctx()), 44);
    ASSERT_EQ(push_real(ctx(), 2), 0);
    EXPECT_EQ(set_from_reference(ctx()), 12);
}

TEST_F(VarRef, SequenceOfOneValueIsStoredAsThatValue) {
    auto sequence = [](int n) {
        return [n](EngineContext* c) {
            for (int i = 0; i < n; ++i)
                if (int st = push_real(c, 3 + i)) return st;
            if (int st = push_list_or_struct(c, n, false, nullptr, 0)) return st;
            value_descriptor(c, 0)->kind = CONTAINER_FREE_LIST;
            return 0;
        };
    };
    EXPECT_EQ(chain_.assign("a.b", sequence(1)), 0);
    EXPECT_EQ(chain_.text("a"), "struct(b=3)");
    EXPECT_EQ(chain_.assign("a.b", sequence(2)), 129);
    EXPECT_EQ(chain_.text("a"), "struct(b=3)");
}

TEST_F(VarRef, SmallerValueKeepsTheBlockAndFreesItsTail) {
    ASSERT_EQ(chain_.assign("a.b", ones(10)), 0);
    const int32_t cell = cell_of("a");
    const int32_t cells = varblock_cells(ctx(), cell);
    ASSERT_EQ(chain_.assign("a.b", real(1)), 0);
    EXPECT_EQ(cell_of("a"), cell);
    EXPECT_EQ(varblock_cells(ctx(), cell), cells - 99);
    EXPECT_EQ(chain_.text("a"), "struct(b=1)");
    EXPECT_EQ(variable_area_fault(ctx()), "");
    // The tail is a free block that the next allocation of its size takes.
    int32_t tail;
    ASSERT_EQ(alloc_variable(ctx(), 98, &tail), 0);
    EXPECT_EQ(tail, cell + cells - 99 + 1);
}

// An object of class C whose fields are x and the part of its parent class
// P (a record whose kind and name are P) holding y.
TEST_F(VarRef, ObjectFieldsAreReachedOnlyByTheirMethods) {
    const int32_t c = test_symbol(ctx(), "C"), p = test_symbol(ctx(), "P");
    ASSERT_EQ(push_empty_struct(ctx()), 0);
    ASSERT_EQ(push_real(ctx(), 1), 0);
    ASSERT_EQ(push_list_or_struct(ctx(), 1, true, "x", 1), 0);
    ASSERT_EQ(push_struct(ctx(), {{"y", 2}}), 0);
    value_descriptor(ctx(), 0)->kind = p;
    ASSERT_EQ(push_list_or_struct(ctx(), 1, true, "P", 1), 0);
    value_descriptor(ctx(), 0)->kind = c;
    ASSERT_EQ(set_local(ctx(), chain_.local("x")), 0);
    const std::string before = chain_.text("x");
    ASSERT_EQ(before, "obj C(x=1, P=obj P(y=2))");

    struct Case {
        int32_t method_class;
        const char* field;
        int status;
        const char* after; // once 9 is stored through the reference
    };
    const Case cases[] = {
        {0, "x", 42, "obj C(x=1, P=obj P(y=2))"},
        {c, "x", 0, "obj C(x=9, P=obj P(y=2))"},
        {p, "y", 0, "obj C(x=9, P=obj P(y=9))"},
        {p, "z", 0, "obj C(x=9, P=obj P(y=9, z=9))"},
        {c, "w", 0, "obj C(x=9, P=obj P(y=9, z=9), w=9)"},
        {test_symbol(ctx(), "Q"), "x", 42, "obj C(x=9, P=obj P(y=9, z=9), w=9)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        const int32_t depth = ctx()->desc_top, data = ctx()->data_top;
        ASSERT_EQ(push_real(ctx(), 9), 0);
        ASSERT_EQ(push_local_ref(ctx(), chain_.local("x"), true), 0);
        const int st = ref_extract_field(ctx(), test_symbol(ctx(), k.field), k.method_class);
        EXPECT_EQ(st, k.status);
        if (st == 0) {
            EXPECT_EQ(set_from_reference(ctx()), 0);
        }
        ctx()->desc_top = depth;
        ctx()->data_top = data;
        EXPECT_EQ(chain_.text("x"), k.after);
        EXPECT_EQ(variable_area_fault(ctx()), "");
    }
}

// Steps that need a longer block, run on a variable area with no room left:
// each fails with 5 leaving the area byte-identical, and succeeds once the
// host has grown the area.
TEST(VarRefRoom, GrowthThatDoesNotFitChangesNothing) {
    struct Case {
        const char* setup_path;
        Push setup_value;
        const char* path;
        Push value;
        const char* expected;
    };
    const Case cases[] = {
        {"s.f", real(1), "s(3).g", real(2), "sarray 1x3[f=1, g=[]; f=[], g=[]; f=[], g=2]"},
        {"s.f", real(1), "s.g", real(2), "struct(f=1, g=2)"},
        {"s.f", real(1), "s.f", row({1, 2}), "struct(f=[1 2])"},
        {"s{2}", real(1), "s{4}", real(2), "{[], 1, [], 2}"},
        {"s{2}", real(1), "s{2, 2}", real(2), "cell 2x2{[], 1, [], 2}"},
        {"s.f(2)", real(1), "s.f(4)", real(2), "struct(f=[0 1 0 2])"},
        {"s.f(2)", real(1), "s.f(2)", Push([](EngineContext* c) { return push_complex(c, 0, 1); }),
         "struct(f=[0+0i 0+1i])"},
        {"s(2)", list({1}), "s(4)", list({2}), "cell 1x4{[], 1, [], 2}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TestEngine e;
        ChainRunner chain(e.ctx(), {"s"});
        ASSERT_EQ(chain.assign(c.setup_path, c.setup_value), 0);
        int32_t filler;
        while (alloc_variable(e.ctx(), 1, &filler) == 0) {
        }
        const std::vector<uint64_t> area(e.ctx()->var_base, e.ctx()->var_base + e.ctx()->var_cells);
        const std::string before = chain.text("s");
        EXPECT_EQ(chain.assign(c.path, c.value), 5);
        EXPECT_EQ(std::vector<uint64_t>(e.ctx()->var_base, e.ctx()->var_base + e.ctx()->var_cells),
                  area);
        EXPECT_EQ(chain.text("s"), before);

        ASSERT_EQ(e.grow(e.size() + 8192, 5), 0);
        chain.set_context(e.ctx());
        EXPECT_EQ(chain.assign(c.path, c.value), 0);
        EXPECT_EQ(chain.text("s"), c.expected);
        EXPECT_EQ(variable_area_fault(e.ctx()), "");
    }
}

// A step that fails for lack of room leaves its values on the stack as it
// found them, so that it runs again once the host has grown the area.
TEST(VarRefRoom, StepsRunAgainAfterTheAreaGrew) {
    using Step = int (*)(EngineContext*);
    struct Case {
        const char* what;
        Push setup;    // the value of s, or null
        Push operands; // pushed after the reference
        Step step;
        bool store;   // setvarfromref follows
        bool checked; // the step first turns its subscripts into int32 arrays
        const char* after;
    };
    const Push one_field = [](EngineContext* c) { return push_struct(c, {{"f", 1}}); };
    const Case cases[] = {
        {"a field by name", one_field, text("g"),
         [](EngineContext* c) { return extract_field_by_name(c, 0); }, true, false,
         "struct(f=1, g=2)"},
        {"an element's field by name", one_field, Push([](EngineContext* c) {
             if (int st = push_real(c, 3)) return st;
             return push_text(c, "g");
         }),
         [](EngineContext* c) { return index_reference_by_name(c, 1, 0); }, true, false,
         "sarray 1x3[f=1, g=[]; f=[], g=[]; f=[], g=2]"},
        {"an indexed assignment to nothing", nullptr, real(3),
         [](EngineContext* c) { return multilevel_assign(c, 1, 0); }, false, true, "[0 0 2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEngine e;
        ChainRunner chain(e.ctx(), {"s"});
        if (c.setup) {
            ASSERT_EQ(chain.set("s", c.setup), 0);
        }
        ASSERT_EQ(push_real(e.ctx(), 2), 0);
        ASSERT_EQ(push_local_ref(e.ctx(), chain.local("s"), true), 0);
        ASSERT_EQ(c.operands(e.ctx()), 0);
        int32_t filler;
        while (alloc_variable(e.ctx(), 1, &filler) == 0) {
        }
        const StackImage before = stack_image(e.ctx());
        EXPECT_EQ(c.step(e.ctx()), 5);
        if (!c.checked) {
            EXPECT_EQ(stack_image(e.ctx()), before);
        }
        EXPECT_EQ(e.ctx()->desc_top, before.desc.size()); // the same values
        ASSERT_EQ(e.grow(e.size() + 8192, 5), 0);
        ASSERT_EQ(c.step(e.ctx()), 0);
        if (c.store) {
            ASSERT_EQ(set_from_reference(e.ctx()), 0);
        }
        chain.set_context(e.ctx());
        EXPECT_EQ(chain.text("s"), c.after);
        EXPECT_EQ(e.ctx()->desc_top, kBaseFrameWords);
        EXPECT_EQ(variable_area_fault(e.ctx()), "");
    }
}

// A chain that fails part-way keeps what its earlier steps created, each
// created part holding an empty value; the part the failing step was to
// give a value becomes [], and a variable the chain created is undefined
// again.
TEST_F(VarRef, ChainFailingPartWayKeepsTheFieldsItCreated) {
    EXPECT_EQ(chain_.assign("a([1 2])", row({1, 2, 3})), 43);
    EXPECT_EQ(chain_.text("a"), "undefined");
    EXPECT_EQ(chain_.assign("a.b.c([1 2])", row({1, 2, 3})), 43);
    EXPECT_EQ(chain_.text("a"), "struct(b=struct(c=[]))");
    EXPECT_EQ(chain_.assign("L{3}.f([1 2])", row({1, 2, 3})), 43);
    EXPECT_EQ(chain_.text("L"), "{[], [], struct(f=[])}");
    EXPECT_EQ(variable_area_fault(ctx()), "");
}

} // namespace
