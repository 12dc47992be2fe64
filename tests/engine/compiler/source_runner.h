// A host for tests of the language from source text: functions are compiled
// with compile_unit into entries of the function table, as the function
// table compiles them on demand, and run by the interpreter; what they show
// goes to a console whose text the test reads.
//
//   SourceRunner r(4);                       // optimisation level 4
//   ASSERT_EQ(r.define("function y = f(x)\n y = 2 * x;\nendfunction"), 0);
//   std::vector<std::string> out;
//   ASSERT_EQ(r.call("f", {real(3)}, 1, &out), 0);   // out[0] == "6"
//
// Values are compared as text (tests/engine/value_text.h). A name that a
// function calls before its definition compiles as a forward reference to
// a pending entry, which a later define fills.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/compiler/compile_unit.h"
#include "engine/core/errors.h"
#include "engine/core/funtab.h"
#include "engine/core/interp.h"
#include "system/libraries.h"
#include "tests/engine/textio/mock_streams.h"
#include "tests/engine/value_text.h"

using ValuePusher = std::function<int(EngineContext*)>;

inline ValuePusher real(double x) {
    return [x](EngineContext* ctx) { return push_real(ctx, x); };
}

inline ValuePusher text_value(const std::string& s) {
    return [s](EngineContext* ctx) { return push_string_bytes(ctx, int(s.size()), s.data()); };
}

class SourceRunner {
public:
    // extra: a builtin table registered after the console's, the newest.
    explicit SourceRunner(int level = 1, size_t bytes = size_t(1) << 21,
                          const BuiltinRecord* extra = nullptr)
        : engine_(bytes) {
        EXPECT_EQ(engine_.status(), 0);
        const BuiltinRecord* tables[] = {console_.table(), errors_.table(), extra};
        EXPECT_EQ(register_system_libraries(ctx(), tables, extra ? 3 : 2), 0);
        ctx()->lang_extensions = 1;
        ctx()->optimization = level;
    }

    EngineContext* ctx() const { return engine_.ctx(); }

    // Compiles the function whose header begins the text (further text after
    // a second header is left alone) into the table entry of its name; a
    // header naming "Class::name" makes a method of that class, and
    // "Class::Class" its constructor. Returns compile_unit's status; *index
    // (may be null) receives the entry.
    int define(const std::string& source, int32_t first_line = 1, int32_t* index = nullptr) {
        std::string cls;
        const std::string name = function_name(source, &cls);
        return define_entry(cls, name, source, first_line, index);
    }

    // Compiles a function whose header names no class as a method of cls.
    int define_method(const std::string& cls, const std::string& source) {
        return define_entry(cls, function_name(source), source, 1, nullptr);
    }

    // Defines every function of a text whose headers begin lines.
    int define_all(const std::string& source) {
        size_t at = source.find("function");
        int32_t line = 1 + int32_t(std::count(source.begin(), source.begin() + at, '\n'));
        while (at != std::string::npos) {
            size_t next = source.find("\nfunction", at);
            const std::string one =
                source.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
            if (int st = define(one, line)) return st;
            line += int32_t(std::count(one.begin(), one.end(), '\n'));
            at = next == std::string::npos ? next : next + 1;
        }
        return 0;
    }

    // Runs the function with the arguments, asking for nargout results,
    // which come back as text, the first result first.
    int call(const std::string& name, const std::vector<ValuePusher>& args, int nargout,
             std::vector<std::string>* results = nullptr) {
        for (const ValuePusher& push : args)
            if (int st = push(ctx())) return st;
        const int st = run_by_name(ctx(), name.c_str(), 0, int(args.size()), nargout, false);
        if (st) return st;
        for (int k = 0; k < nargout; ++k) {
            if (results) results->push_back(value_text(ctx(), 0));
            stack_drop_below(ctx(), 0, 1);
        }
        return 0;
    }

    // What the code showed on descriptor 1, and the errors shown on
    // descriptor 2, since the last clear.
    const std::string& shown() const { return console_.written; }
    const std::string& shown_errors() const { return errors_.written; }
    void clear_shown() {
        console_.written.clear();
        errors_.written.clear();
    }

    // The message of the error being raised (which becomes the last one).
    std::string error_text(int status) {
        char text[200];
        int len = 0;
        err_get_text(ctx(), status, text, true, sizeof text, &len);
        return std::string(text, size_t(len));
    }

    // The name in a function header: after the outputs' '=', or after
    // "function" when there are none; of "Class::name" the name, and the
    // class in *cls (may be null; empty for none).
    static std::string function_name(const std::string& source, std::string* cls = nullptr) {
        size_t at = source.find("function") + 8;
        const size_t line_end = source.find('\n', at);
        const size_t eq = source.find('=', at);
        const size_t paren = source.find('(', at);
        if (eq != std::string::npos && eq < line_end && (paren == std::string::npos || eq < paren))
            at = eq + 1;
        while (at < source.size() && source[at] == ' ')
            ++at;
        std::string name = word_at(source, at);
        if (cls) cls->clear();
        if (source.compare(at + name.size(), 2, "::") == 0) {
            if (cls) *cls = name;
            name = word_at(source, at + name.size() + 2);
        }
        return name;
    }

private:
    static std::string word_at(const std::string& source, size_t at) {
        size_t end = at;
        while (end < source.size() &&
               (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_'))
            ++end;
        return source.substr(at, end - at);
    }

    int define_entry(const std::string& cls, const std::string& name, const std::string& source,
                     int32_t first_line, int32_t* index) {
        int32_t entry = -1;
        if (int st = declare_function(ctx(), name.data(), int(name.size()), cls.data(),
                                      int(cls.size()), 0, {}, 0, &entry))
            return st;
        if (index) *index = entry;
        text_ = source;
        ctx()->code_used = (ctx()->code_used + 3) & ~3;
        const int64_t room =
            int64_t(ctx()->code_units) + ctx()->sym_bytes / 2 - ctx()->code_used - 1;
        CodeWord* dest = ctx()->code_base + ctx()->code_used;
        int64_t written = 0;
        const int st =
            compile_unit(dest, ctx(), 0, text_.data(), int64_t(text_.size()), room, &written, entry,
                         {.first_line = first_line, .several = true, .forward_refs = true});
        if (st) return st;
        funtab_entry(ctx(), entry)->code = int32_t(dest - code_origin(ctx())) + 1;
        ctx()->code_used += int32_t((written + 3) & ~int64_t(3));
        return 0;
    }

    TestEngine engine_;
    std::vector<HookCall> log_;
    MockBackend console_{"console", {1}, 1, 1, &log_};
    MockBackend errors_{"errors", {2}, 1, 1, &log_};
    std::string text_;
};
