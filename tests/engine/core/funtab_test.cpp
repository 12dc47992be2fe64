// Lookups in the user-function table: which function a name means from a
// library (its own functions, then its use list from the last slot), private
// functions, classes and constructors; and the declarations that add, keep
// or move entries.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/funtab.h"
#include "tests/engine/engine_fixture.h"

namespace {

class FunTab : public ::testing::Test {
protected:
    TestEngine engine_{1 << 18};
    EngineContext* ctx = nullptr;

    void SetUp() override {
        ASSERT_EQ(engine_.status(), 0);
        ctx = engine_.ctx();
    }

    int32_t sym(const char* name) {
        int32_t id = 0;
        EXPECT_EQ(sym_intern(ctx, name, -1, 32, &id), 0);
        return id;
    }

    int32_t add_entry(int32_t w0, int32_t w1, int32_t w2, int32_t w3) {
        EXPECT_LT(ctx->fun_count, ctx->fun_max);
        const int32_t index = ctx->fun_count++;
        *funtab_entry(ctx, index) = UserFunctionEntry{w0, w1, w2, w3};
        return index;
    }

    // A library whose use list holds the given libraries (-1: a free slot).
    int32_t add_library(const char* name, const std::vector<int16_t>& uses) {
        int32_t position = 0;
        if (!uses.empty()) {
            std::vector<int16_t> list = {3, int16_t(uses.size()), 0};
            list.insert(list.end(), uses.begin(), uses.end());
            position = ctx->code_used - ctx->fun_max * 8;
            std::memcpy(ctx->code_base + ctx->code_used, list.data(), list.size() * 2);
            ctx->code_used += int32_t(list.size());
        }
        return add_entry(FUN_ENTRY_LIBRARY, sym(name), uses.empty() ? 0 : position + 1, 0);
    }

    int32_t add_function(const char* name, int32_t library, uint32_t flags = 0,
                         const char* cls = nullptr) {
        return add_entry(sym(name), int32_t(flags | uint32_t(library)), kFunDeclared,
                         cls ? sym(cls) : 0);
    }

    int32_t find(const char* name, int32_t library, bool uses = true, int cls_len = -1,
                 const char* cls = nullptr) {
        return find_function(cls, name, int(std::strlen(name)), ctx, cls_len, library, uses,
                             nullptr);
    }
};

TEST_F(FunTab, VisibilityThroughLibrariesAndUseLists) {
    const int32_t a = add_library("A", {});
    const int32_t b = add_library("B", {});
    const int32_t c = add_library("C", {int16_t(a), -1, int16_t(b)}); // use A, then B
    const int32_t fa = add_function("f", a);
    const int32_t fb = add_function("f", b);
    const int32_t pa = add_function("p", a, kFunPrivate);
    const int32_t own = add_function("own", c);
    const int32_t top = add_function("top", 0);

    EXPECT_EQ(find("f", c), fb); // the later use wins
    EXPECT_EQ(find("f", c, false), -1);
    EXPECT_EQ(find("f", a), fa);
    EXPECT_EQ(find("own", c), own);
    EXPECT_EQ(find("top", c), -1);
    EXPECT_EQ(find("top", 0), top);
    EXPECT_EQ(find("never_interned", c), -1);
    // A private function: only from its own library, unless ignored.
    EXPECT_EQ(find("p", a), pa);
    EXPECT_EQ(find("p", c), -1);
    ctx->ignore_private = 1;
    EXPECT_EQ(find("p", c), pa);
}

TEST_F(FunTab, ClassesAndConstructors) {
    const int32_t method = add_function("area", 0, 0, "Shape");
    const int32_t ctor = add_function("Shape", 0, 0, "Shape");
    EXPECT_EQ(find("area", 0, true, -1), method);         // any class
    EXPECT_EQ(find("area", 0, true, 0), -1);              // no class
    EXPECT_EQ(find("area", 0, true, 5, "Shape"), method); // that class
    EXPECT_EQ(find("area", 0, true, 5, "Other"), -1);     // never interned
    EXPECT_EQ(find("Shape", 0, true, 0), ctor);           // a constructor answers
    int32_t cls = 0;
    EXPECT_EQ(find_function(nullptr, "area", 4, ctx, -1, 0, true, &cls), method);
    EXPECT_EQ(cls, sym("Shape"));
}

// A use list pointing outside the code in use is not read.
TEST_F(FunTab, UseListOutsideTheCodeIsIgnored) {
    const int32_t a = add_library("A", {});
    add_function("f", a);
    const int32_t broken = add_entry(FUN_ENTRY_LIBRARY, sym("Z"), 30000, 0);
    EXPECT_EQ(find("f", broken), -1);
}

TEST_F(FunTab, DeclareAddsKeepsOrMovesEntries) {
    const int32_t a = add_library("A", {});
    const int32_t b = add_library("B", {});
    int32_t index = -1;
    // New: pending, with its flags.
    ASSERT_EQ(declare_function(ctx, "g", 1, nullptr, 0, a, {.is_private = true, .hidden = true}, 0,
                               &index),
              0);
    const UserFunctionEntry* e = funtab_entry(ctx, index);
    EXPECT_EQ(e->name, sym("g"));
    EXPECT_EQ(uint32_t(e->flags), kFunPrivate | kFunHidden | uint32_t(a));
    EXPECT_EQ(e->code, kFunPending);
    EXPECT_EQ(e->cls, 0);
    // Found again: the private and hidden bits follow the new declaration.
    int32_t again = -1;
    ASSERT_EQ(declare_function(ctx, "g", 1, nullptr, 0, a, {}, 0, &again), 0);
    EXPECT_EQ(again, index);
    EXPECT_EQ(uint32_t(funtab_entry(ctx, again)->flags), uint32_t(a));
    // Visible from another library and not private: it moves to this one.
    int32_t moved = -1;
    ASSERT_EQ(declare_function(ctx, "g", 1, nullptr, 0, b, {.sandboxed = true}, a, &moved), 0);
    EXPECT_EQ(moved, index);
    EXPECT_EQ(uint32_t(funtab_entry(ctx, moved)->flags), kFunSandboxed | uint32_t(b));
    // A method "Shape::area".
    ASSERT_EQ(declare_function(ctx, "area", 4, "Shape", 5, b, {}, 0, &index), 0);
    EXPECT_EQ(funtab_entry(ctx, index)->cls, sym("Shape"));
}

TEST_F(FunTab, MarkReferencedMakesDeclaredPending) {
    const int32_t f = add_function("f", 0);
    funtab_mark_referenced(ctx, f);
    EXPECT_EQ(funtab_entry(ctx, f)->code, kFunPending);
    funtab_entry(ctx, f)->code = 41; // compiled
    funtab_mark_referenced(ctx, f);
    EXPECT_EQ(funtab_entry(ctx, f)->code, 41);
}

} // namespace
