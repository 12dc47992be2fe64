// doc_names: every name a user may write, from the tables that define them:
// the core functions, the builtins an application runtime registers (the
// records of each table, in its order), the VK keywords and userinterface
// options, the handler variables and the special variables, and the GUI
// commands. `doc_names` writes docs/names.md; `doc_names --plain` writes
// "AREA NAME" lines for the check that each reference names them all
// (tests/docs/CMakeLists.txt, scripts/doc-names.sh).
#include <cstdio>
#include <cstring>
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

void table(const std::vector<Name>& names) {
    std::printf("| name | inputs | outputs |\n|---|---|---|\n");
    for (const Name& n : names)
        std::printf("| `%s` | %s | %s |\n", n.name.c_str(), n.inputs.c_str(), n.outputs.c_str());
    std::printf("\n");
}

void word_list(const std::vector<std::string>& words) {
    for (size_t k = 0; k < words.size(); ++k)
        std::printf("%s`%s`", k == 0 ? "" : ", ", words[k].c_str());
    std::printf("\n\n");
}

} // namespace

int main(int argc, char** argv) {
    const bool plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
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

    std::printf("# Every name\n\n"
                "<!-- Written by scripts/doc-names.sh from the tables of the code; the test\n"
                "docs.names fails when it is stale. Do not edit by hand. -->\n\n"
                "Every name an application may use, as the code registers it: the core\n"
                "functions of the language, the library builtins by module, the application\n"
                "and figure builtins, the VK keywords, the handler variables and the GUI\n"
                "commands. Inputs and outputs are the counts a call may give (`2+`: two or\n"
                "more). The references explain them: the language in [language.md](language.md),\n"
                "the VK files, handlers and application builtins in [vk-files.md](vk-files.md),\n"
                "the figure builtins in [figures.md](figures.md).\n\n");
    std::printf("## Core functions\n\n"
                "Compiled straight into instructions of the language.\n\n");
    table(core);
    std::printf("## Library builtins\n\n");
    for (const std::string& m : module_order) {
        std::printf("### %s\n\n", m.c_str());
        table(modules[m]);
    }
    std::printf("## Application builtins\n\n"
                "Described in [vk-files.md](vk-files.md#application-builtins).\n\n");
    table(application);
    std::printf("## Handler variables\n\n"
                "Builtins that read the event or the instance inside a handler "
                "([vk-files.md](vk-files.md#handler-variables)):\n\n");
    word_list(handler_list);
    std::printf("Special variables (handler outputs and the variables every instance keeps):\n\n");
    word_list(special);
    std::printf("## Figure builtins\n\n"
                "Described in [figures.md](figures.md).\n\n");
    table(figures);
    std::printf("## VK keywords\n\n"
                "Described in [vk-files.md](vk-files.md#keywords).\n\n"
                "| keyword | where |\n|---|---|\n");
    for (const Keyword& k : keywords)
        std::printf("| `%s` | %s |\n", k.word, *k.figure != 0 ? "after `figure`" : "file");
    std::printf("\nOptions of `userinterface`: ");
    word_list(ui_options);
    std::printf("## GUI commands\n\n"
                "Names for `vkguicmd` and `ozm-app`'s `gui` command "
                "([vk-files.md](vk-files.md#gui-commands)):\n\n");
    word_list(gui);
    return 0;
}
