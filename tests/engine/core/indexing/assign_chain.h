// Assignment chains for the tests, written as the statement they stand for
// and run through the indexing instructions' bodies:
// "s(3).g" runs pushvarrefset s, extractstructarrayel (3) g, setvarfromref;
// "a.m(2, :)" runs pushvarrefset a, -extractfield m, setvarindfromref. The
// variables are the base frame's locals, named in the fixture.
#pragma once

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/indexing/assign.h"
#include "system/engine_library.h"
#include "tests/engine/core/indexing/var_checks.h"
#include "tests/engine/value_readers.h"

// Runs an assignment or reading chain written as text: the variable's name, then '.name' steps and
// '(…)' or '{…}' subscript groups, each turned into the matching indexing call on the engine's
// stacks.
class ChainRunner {
public:
    // Locals are numbered from 1 in the order given: {"a", "s"} makes a local 1 and s local 2.
    ChainRunner(EngineContext* ctx, const std::vector<std::string>& names) : ctx_(ctx) {
        EXPECT_EQ(register_builtin_table(ctx, kEngineLibraryTable), 0); // the error messages
        for (size_t i = 0; i < names.size(); ++i) {
            locals_[names[i]] = int(i) + 1;
            name_base_local(ctx, int(i) + 1, names[i]);
        }
    }
    void set_context(EngineContext* ctx) { ctx_ = ctx; }
    // std::map::at throws for a name that was not given to the constructor.
    int local(const std::string& name) const { return locals_.at(name); }

    // path = value; the stacks are as before whatever the outcome.
    int assign(const std::string& path, const Push& push) { return run(path, &push, true); }
    // The steps of path as a reading chain (no final store).
    int navigate(const std::string& path) { return run(path, nullptr, false); }
    // name = value, a plain assignment.
    int set(const std::string& name, const Push& push) {
        // Pushes the value, then set_local stores it into the named local.
        if (int st = push(ctx_)) return st;
        return set_local(ctx_, local(name));
    }
    std::string text(const std::string& name) { return local_text(ctx_, local(name)); }

    // Leaves the stacks of a failed step in place (to retry it) instead of
    // cutting them back.
    bool keep_on_failure = false;

private:
    struct Subs {
        int t = 0;
        uint32_t colons = 0;
        std::vector<std::string> items;
    };

    // Records both stack tops first; a failed chain is cut back to them unless keep_on_failure is
    // set, while a successful one leaves the stacks as its steps left them.
    int run(const std::string& path, const Push* push, bool create) {
        const int32_t desc = ctx_->desc_top, data = ctx_->data_top;
        const int st = steps(path, push, create);
        if (st && !keep_on_failure) {
            ctx_->desc_top = desc;
            ctx_->data_top = data;
        }
        return st;
    }

    // The value goes under the reference, which push_local_ref creates when assigning. A final '('
    // group with a value is assigned at once by multilevel_assign; any other '(' group takes the
    // next character as '.' and the following word as a field, as in s(3).g, while braces pass 0
    // as the field. With a value the chain ends in set_from_reference; navigating returns 0 with
    // the reference still on the stack.
    int steps(const std::string& path, const Push* push, bool create) {
        size_t at = 0;
        const std::string var = word(path, &at);
        if (push)
            if (int st = (*push)(ctx_)) return st;
        if (int st = push_local_ref(ctx_, local(var), create)) return st;
        while (at < path.size()) {
            const char c = path[at++];
            if (c == '.') {
                const int32_t f = field(word(path, &at));
                if (int st = extract_field(ctx_, f, 0)) return st;
                continue;
            }
            Subs s = subscripts(path, &at, c == '{' ? '}' : ')');
            const bool last = at == path.size();
            if (c == '(' && last && push) {
                if (int st = push_subs(s)) return st;
                return multilevel_assign(ctx_, s.t, s.colons);
            }
            int32_t f = 0;
            if (c == '(') {
                ++at; // '.'
                f = field(word(path, &at));
            }
            if (int st = push_subs(s)) return st;
            if (int st = index_reference(ctx_, s.t, c == '(', s.colons, f)) return st;
        }
        return push ? set_from_reference(ctx_) : 0;
    }

    // Reads letters, digits and underscores from *at and leaves *at on the first other character;
    // gives an empty string when there is none.
    static std::string word(const std::string& p, size_t* at) {
        size_t b = *at;
        while (*at < p.size() && (std::isalnum(uint8_t(p[*at])) || p[*at] == '_'))
            ++*at;
        return p.substr(b, *at - b);
    }

    int32_t field(const std::string& name) { return test_symbol(ctx_, name); }

    // "2, :, [1 3], m[1 0 1]" up to the closing character.
    static Subs subscripts(const std::string& p, size_t* at, char close) {
        Subs s;
        std::string item;
        int depth = 0;
        for (; *at < p.size(); ++*at) {
            const char c = p[*at];
            if (c == '[') ++depth;
            if (c == ']') --depth;
            if (depth == 0 && (c == ',' || c == close)) {
                if (item.find_first_not_of(' ') != std::string::npos) s.items.push_back(item);
                item.clear();
                if (c == close) {
                    ++*at;
                    break;
                }
                continue;
            }
            item += c;
        }
        s.t = int(s.items.size());
        for (int j = 0; j < s.t; ++j)
            if (s.items[size_t(j)].find(':') != std::string::npos) s.colons |= 1u << j;
        return s;
    }

    // Colon items push nothing. Runs of digits, '-' and '.' become numbers; an item with '[' is
    // pushed as a 1×n row, 0×0 when empty, and of class logical when it holds an 'm'; any other
    // item pushes its first number as a real, so "m[1 0 1]" becomes a logical 1×3.
    int push_subs(const Subs& s) {
        for (int j = 0; j < s.t; ++j) {
            if ((s.colons >> j) & 1) continue;
            std::string item = s.items[size_t(j)];
            const bool mask = item.find('m') != std::string::npos;
            std::vector<long double> xs;
            std::string digits;
            for (char c : item + " ") {
                if (std::isdigit(uint8_t(c)) || c == '-' || c == '.') {
                    digits += c;
                } else if (!digits.empty()) {
                    xs.push_back(std::stold(digits));
                    digits.clear();
                }
            }
            const bool scalar = item.find('[') == std::string::npos;
            int st = scalar ? push_real(ctx_, double(xs.at(0)))
                            : push_values(ctx_, mask ? Cls::Logical : Cls::Double, xs,
                                          {xs.empty() ? 0 : 1, int32_t(xs.size())});
            if (st) return st;
        }
        return 0;
    }

    EngineContext* ctx_;
    std::map<std::string, int> locals_;
};
