// A fixture that compiles expressions the way the statement compiler will:
// from source text gathered into normal form, with a table of local
// variables, into a code unit and an entry stack allocated at exactly the
// sizes asked for (so AddressSanitizer sees any word written past them).
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/compiler/expr.h"
#include "engine/compiler/lexer.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"
#include "system/libraries.h"
#include "tests/engine/compiler/code_text.h"
#include "tests/engine/engine_fixture.h"

struct ExprOptions {
    int requested = 1;
    int flags = 0;
    int64_t room = 2048;     // words of the code unit
    int32_t entry_cap = 700; // words of the entry stack
    int64_t at = 0;          // where the expression's code starts in the unit
    int32_t library = 0;
    bool gather = true; // through lex_gather_statement first
};

struct ExprResult {
    int status = -1;
    std::string code; // code_text of what was written
    std::vector<CodeWord> words;
    int pos = 0; // where the compiler stopped, in the gathered text
    int produced = 0;
    int64_t target = -1;
    ExprError error;
    std::string gathered;
};

class ExprFixture : public ::testing::Test {
protected:
    // The locals of every test, in slot order.
    static constexpr const char* kLocals[] = {"a", "b", "c", "d", "x", "y",
                                              "n", "s", "v", "h", "k"};

    TestEngine engine_{1 << 18};
    EngineContext* ctx_ = nullptr;
    bool lapack_ = false; // register the lapack group too
    std::vector<char> names_;

    void SetUp() override {
        ASSERT_EQ(engine_.status(), 0);
        ctx_ = engine_.ctx();
        // The host's start-up settings; without the lapack group unless a
        // test asks for it, so that the operators compile to the core's
        // instructions.
        ASSERT_EQ(lapack_ ? register_system_libraries(ctx_, nullptr, 0)
                          : register_system_libraries_without_lapack(ctx_, nullptr, 0),
                  0);
        ctx_->lang_extensions = 1;
        ctx_->optimization = 1;
        for (const char* n : kLocals)
            add_local(n);
    }

    void add_local(const char* name) {
        const size_t at = names_.size();
        names_.resize(at + kName32);
        name32_store(names_.data() + at, name, -1);
    }

    static int slot_of(const char* name) {
        for (int i = 0; i < int(std::size(kLocals)); ++i)
            if (std::strcmp(kLocals[i], name) == 0) return i;
        return -1;
    }

    // A user function `name` of library 0, declared (not compiled).
    int32_t declare_user_function(const char* name, int32_t library = 0) {
        int32_t index = -1;
        EXPECT_EQ(declare_function(ctx_, name, int(std::strlen(name)), nullptr, 0, library, {}, 0,
                                   &index),
                  0);
        funtab_entry(ctx_, index)->code = kFunDeclared;
        return index;
    }

    std::string gather(const std::string& source) {
        std::vector<char> out(source.size() + 64);
        int pos = 0, len = 0;
        const int st =
            lex_gather_statement(ctx_, source.data(), int(source.size()), &pos, out.data(),
                                 int(out.size()), &len, nullptr, nullptr, nullptr);
        EXPECT_EQ(st, 0) << source;
        return std::string(out.data(), size_t(len));
    }

    ExprResult compile(const std::string& source, const ExprOptions& o = {}) {
        ExprResult r;
        r.gathered = o.gather ? gather(source) : source;
        const size_t n = r.gathered.size();
        std::unique_ptr<char[]> text(new char[n]);
        std::memcpy(text.get(), r.gathered.data(), n);
        std::unique_ptr<CodeWord[]> unit(new CodeWord[size_t(o.room)]);
        for (int64_t i = 0; i < o.room; ++i)
            unit[size_t(i)] = CodeWord(0x7777);
        std::unique_ptr<int32_t[]> entries(new int32_t[size_t(o.entry_cap)]);
        std::unique_ptr<char[]> names(new char[names_.size()]);
        std::memcpy(names.get(), names_.data(), names_.size());

        ExprJob job;
        job.ctx = ctx_;
        job.library = o.library;
        job.text = text.get();
        job.end = int(n);
        job.code = unit.get();
        job.code_cap = o.room;
        job.code_pos = o.at;
        job.entries = entries.get();
        job.entry_cap = o.entry_cap;
        job.requested = o.requested;
        job.names = names.get();
        job.name_count = int32_t(names_.size() / kName32);
        job.flags = o.flags;
        r.status = compile_expression(&job);
        r.pos = job.pos;
        r.produced = job.produced;
        r.target = job.target;
        r.error = job.error;
        if (r.status == 0) {
            r.words.assign(unit.get() + o.at, unit.get() + job.code_pos);
            r.code = code_text(ctx_, unit.get() + o.at, job.code_pos - o.at);
        }
        return r;
    }
};
