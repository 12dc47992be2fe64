// doc_names: every name a user may write, from the tables that define them:
// the core functions, the builtins an application runtime registers (the
// records of each table, in its order), the VK keywords and userinterface
// options, the handler variables and the special variables, and the GUI
// commands. `doc_names` writes docs/names.md; `doc_names --plain` writes
// "AREA NAME" lines for the check that each reference names them all;
// `doc_names --missing [FILE]` lists the names without a line in
// descriptions.txt (or FILE) and the lines that name nothing
// (tests/docs/CMakeLists.txt, scripts/doc-names.sh). The descriptions live in
// their own table, joined by section and name, so that the records the
// interpreter walks stay small.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/code/opcodes.h"
#include "engine/core/builtins.h"
#include "runtime/figure_library.h"
#include "runtime/graphics_library.h"
#include "runtime/runtime.h"
#include "runtime/runtime_library.h"
#include "runtime/vk/vk_compile.h"

namespace {

class QuietHost : public RuntimeHost {
public:
    void print(const char*, size_t) override {}
};

struct Name {
    std::string name, inputs, outputs;
};

// descriptions.txt: "[section]" lines, then "name description" lines, a name
// once per section; '#' starts a comment line.
using Descriptions = std::map<std::string, std::map<std::string, std::string>>;

bool read_descriptions(const char* path, Descriptions& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        // A name without text is left out: the check reports it.
        const size_t space = line.find(' ');
        const size_t start = line.find_first_not_of(' ', space);
        if (space == std::string::npos || start == std::string::npos) continue;
        // A '|' would end the cell of the page's table.
        std::string text;
        for (char c : line.substr(start)) {
            if (c == '|') text += '\\';
            text += c;
        }
        const std::string name = line.substr(0, space);
        if (!out[section].emplace(name, text).second) {
            std::fprintf(stderr, "doc_names: [%s] %s is described twice\n", section.c_str(),
                         name.c_str());
            return false;
        }
    }
    return true;
}

// Looks a name up and marks it used; an unknown name reads as "".
class Joiner {
public:
    explicit Joiner(Descriptions& d) : d_(d) {}
    const std::string& operator()(const std::string& section, const std::string& name) {
        static const std::string none;
        auto s = d_.find(section);
        if (s == d_.end()) return missing(section, name, none);
        auto n = s->second.find(name);
        if (n == s->second.end()) return missing(section, name, none);
        used_.insert(section + " " + name);
        return n->second;
    }
    // The names without a line, then the lines that name nothing.
    int report() const {
        for (const std::string& m : missing_)
            std::printf("no description: %s\n", m.c_str());
        int unused = 0;
        for (const auto& s : d_)
            for (const auto& n : s.second)
                if (used_.count(s.first + " " + n.first) == 0) {
                    std::printf("describes no name: [%s] %s\n", s.first.c_str(), n.first.c_str());
                    ++unused;
                }
        return static_cast<int>(missing_.size()) + unused;
    }

private:
    const std::string& missing(const std::string& section, const std::string& name,
                               const std::string& none) {
        missing_.push_back("[" + section + "] " + name);
        return none;
    }
    Descriptions& d_;
    std::set<std::string> used_;
    std::vector<std::string> missing_;
};

// "1", "0-2", "2+" from a record's limits (64 and 65 mean any number).
std::string range(int lo, int hi) {
    if (hi >= 64 || hi < 0) return std::to_string(lo) + "+";
    if (lo == hi) return std::to_string(lo);
    return std::to_string(lo) + "-" + std::to_string(hi);
}

bool callable(const char* name) {
    const char c = name[0];
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string name32(const char* name) {
    return std::string(name, strnlen(name, 32));
}

// The table a library came from, as this document groups them.
enum class Area { figures, application, library };

Area area_of(const LibraryEntry& e) {
    const BuiltinRecord* source = library_source(e);
    if (source == kGraphicsLibraryTable || source == kFigureLibraryTable) return Area::figures;
    if (source == kRuntimeLibraryTable) return Area::application;
    return Area::library;
}

void table(FILE* out, const std::vector<Name>& names, const std::string& section, Joiner& about) {
    std::fprintf(out, "| name | inputs | outputs | description |\n|---|---|---|---|\n");
    for (const Name& n : names)
        std::fprintf(out, "| `%s` | %s | %s | %s |\n", n.name.c_str(), n.inputs.c_str(),
                     n.outputs.c_str(), about(section, n.name).c_str());
    std::fprintf(out, "\n");
}

void word_table(FILE* out, const std::vector<std::string>& words, const std::string& section,
                Joiner& about) {
    std::fprintf(out, "| name | description |\n|---|---|\n");
    for (const std::string& w : words)
        std::fprintf(out, "| `%s` | %s |\n", w.c_str(), about(section, w).c_str());
    std::fprintf(out, "\n");
}

} // namespace

int main(int argc, char** argv) {
    const bool plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
    const bool missing = argc > 1 && std::strcmp(argv[1], "--missing") == 0;
    // --missing FILE checks another table (the test that the check works).
    const char* table_path = missing && argc > 2 ? argv[2] : DOC_DESCRIPTIONS;
    Descriptions descriptions;
    if (!read_descriptions(table_path, descriptions)) {
        std::fprintf(stderr, "doc_names: cannot use %s\n", table_path);
        return 1;
    }
    Joiner about(descriptions);
    QuietHost host;
    AppRuntime::Options options;
    options.host = &host;
    AppRuntime app{options};
    if (app.status() != 0) {
        std::fprintf(stderr, "doc_names: the runtime did not start (%d)\n", app.status());
        return 1;
    }
    const EngineContext* ctx = app.engine();

    std::vector<Name> core;
    for (int k = 0; k < kCoreFunctionCount; ++k) {
        const CoreFunctionRecord& r = kCoreFunctions[k];
        const std::string name(r.name, strnlen(r.name, sizeof r.name));
        const int in_hi = countspec_max(r.in), out_hi = countspec_max(r.out);
        core.push_back({name, range(countspec_min(r.in), in_hi < 0 ? 64 : in_hi),
                        range(countspec_min(r.out), out_hi < 0 ? 64 : out_hi)});
    }

    // Registered builtins, oldest library first, each under the module its
    // last marker names; the handler variables are listed on their own.
    std::set<std::string> handler_vars;
#define HANDLER_VAR(name, function, code, min_in, max_in, min_out, max_out)                        \
    handler_vars.insert(name);
#include "runtime/handlers/handler_vars.def"
#undef HANDLER_VAR
    std::map<std::string, std::vector<Name>> modules;
    std::vector<std::string> module_order;
    std::vector<Name> figures, application;
    std::set<std::string> seen;
    for (int32_t i = ctx->library_count - 1; i >= 0; --i) {
        const LibraryEntry& e = ctx->libraries[i];
        const Area area = area_of(e);
        std::string module = "OZM";
        for (int32_t j = 0; j < e.count; ++j) {
            const BuiltinRecord& r = e.records[j];
            const std::string name = name32(r.name);
            if (name[0] == '!' || name[0] == '@') module = name.substr(1);
            if (!callable(r.name) || handler_vars.count(name) != 0) continue;
            const Name n{name, range(r.min_in, r.max_in), range(r.min_out, r.max_out)};
            // A class's methods are listed under the class.
            const std::string key = r.cls > 0 ? module + " (methods)" : module;
            if (area == Area::figures) {
                figures.push_back(n);
            } else if (area == Area::application) {
                application.push_back(n);
            } else if (seen.insert(key + "/" + name).second) {
                if (modules.count(key) == 0) module_order.push_back(key);
                modules[key].push_back(n);
            }
        }
    }

    struct Keyword {
        const char* word;
        const char* figure;
    };
    std::vector<Keyword> keywords;
#define VK_KEYWORD(name, word, kind, shape, bit)                                                   \
    keywords.push_back({word, (bit) != 0 ? "figure" : ""});
#define VK_RECORD(name, kind)
#define VK_UI_OPTION(word, set, clear)
#include "runtime/block/vk_keywords.def"
#undef VK_KEYWORD
#undef VK_RECORD
#undef VK_UI_OPTION
    std::vector<std::string> ui_options;
#define VK_KEYWORD(name, word, kind, shape, bit)
#define VK_RECORD(name, kind)
#define VK_UI_OPTION(word, set, clear) ui_options.push_back(word);
#include "runtime/block/vk_keywords.def"
#undef VK_KEYWORD
#undef VK_RECORD
#undef VK_UI_OPTION
    std::vector<std::string> handler_list, special;
#define HANDLER_VAR(name, function, code, min_in, max_in, min_out, max_out)                        \
    handler_list.push_back(name);
#include "runtime/handlers/handler_vars.def"
#undef HANDLER_VAR
#define SPECIAL_VAR(name, code) special.push_back(#name);
#include "runtime/block/predefined_vars.def"
#undef SPECIAL_VAR
    std::vector<std::string> gui;
#define GUI_COMMAND(code, name, action, arg, other, enabled, checked)                              \
    if (*(name) != 0) gui.push_back(name);
#include "runtime/gui_commands.def"
#undef GUI_COMMAND

    if (plain) {
        for (const Name& n : core)
            std::printf("language %s\n", n.name.c_str());
        for (const std::string& m : module_order)
            for (const Name& n : modules[m])
                std::printf("language %s\n", n.name.c_str());
        for (const Name& n : figures)
            std::printf("figures %s\n", n.name.c_str());
        for (const Name& n : application)
            std::printf("vk %s\n", n.name.c_str());
        for (const Keyword& k : keywords)
            std::printf("vk %s\n", k.word);
        for (const std::string& w : ui_options)
            std::printf("vk %s\n", w.c_str());
        for (const std::string& w : handler_list)
            std::printf("vk %s\n", w.c_str());
        for (const std::string& w : special)
            std::printf("vk %s\n", w.c_str());
        for (const std::string& w : gui)
            std::printf("vk %s\n", w.c_str());
        return 0;
    }

    // --missing joins every name as the page does and writes the page nowhere.
    FILE* out = missing ? std::tmpfile() : stdout;
    if (out == nullptr) return 1;
    std::fprintf(out,
                 "# Every name\n\n"
                 "<!-- Written by scripts/doc-names.sh from the tables of the code and the\n"
                 "descriptions of tests/docs/descriptions.txt; the test docs.names fails when\n"
                 "it is stale. Do not edit by hand. -->\n\n"
                 "Every name an application may use, as the code registers it: the core\n"
                 "functions of the language, the library builtins by module, the application\n"
                 "and figure builtins, the VK keywords, the handler variables and the GUI\n"
                 "commands, each with a line that says what it is. Inputs and outputs are the\n"
                 "counts a call may give (`2+`: two or more). The references explain them:\n"
                 "the language in [language.md](language.md),\n"
                 "the VK files, handlers and application builtins in [vk-files.md](vk-files.md),\n"
                 "the figure builtins in [figures.md](figures.md).\n\n");
    std::fprintf(out, "## Core functions\n\n"
                      "Compiled straight into instructions of the language.\n\n");
    table(out, core, "core", about);
    std::fprintf(out, "## Library builtins\n\n");
    for (const std::string& m : module_order) {
        std::fprintf(out, "### %s\n\n", m.c_str());
        table(out, modules[m], m, about);
    }
    std::fprintf(out, "## Application builtins\n\n"
                      "Described in [vk-files.md](vk-files.md#application-builtins).\n\n");
    table(out, application, "application", about);
    std::fprintf(out, "## Handler variables\n\n"
                      "Builtins that read the event or the instance inside a handler "
                      "([vk-files.md](vk-files.md#handler-variables)):\n\n");
    word_table(out, handler_list, "handler", about);
    std::fprintf(out,
                 "Special variables (handler outputs and the variables every instance keeps):\n\n");
    word_table(out, special, "special", about);
    std::fprintf(out, "## Figure builtins\n\n"
                      "Described in [figures.md](figures.md).\n\n");
    table(out, figures, "figures", about);
    std::fprintf(out, "## VK keywords\n\n"
                      "Described in [vk-files.md](vk-files.md#keywords).\n\n"
                      "| keyword | where | description |\n|---|---|---|\n");
    for (const Keyword& k : keywords)
        std::fprintf(out, "| `%s` | %s | %s |\n", k.word,
                     *k.figure != 0 ? "after `figure`" : "file", about("keyword", k.word).c_str());
    std::fprintf(out, "\nOptions of `userinterface`:\n\n");
    word_table(out, ui_options, "ui", about);
    std::fprintf(out, "## GUI commands\n\n"
                      "Names for `vkguicmd` and `ozm-app`'s `gui` command "
                      "([vk-files.md](vk-files.md#gui-commands)):\n\n");
    word_table(out, gui, "gui", about);
    if (missing) {
        const int faults = about.report();
        if (faults == 0) std::printf("every name has its description\n");
        return faults == 0 ? 0 : 1;
    }
    return 0;
}
