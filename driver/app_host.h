// The host of ozm-app: it owns a runtime instance block (8 MiB unless told
// otherwise) through its wrapper, which grows the block by reallocating it
// up to a maximum (or, on request, by moving it every time and poisoning
// the old one), installs the console's hooks, a quit that ends the script,
// a monotonic clock, SIGINT as cancel test and break poll, and serves
// library sources and function files from its folders. Texts run through
// the host kit, attached to the engine inside the block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "runtime/app_hooks.h"
#include "runtime/app_runner.h"
#include "system/host_kit.h"

class AppHost : public AppWrapper, private EngineGrower {
public:
    struct Options {
        int level = 4;
        int64_t bytes = int64_t(8) << 20;
        int64_t max_bytes = INT32_MAX;
        bool always_move = false;
        bool no_init = false; // instances are not drawn (initialised) after loading
        std::vector<std::string> folders;
    };

    explicit AppHost(const Options& options);
    // 0 once the block and its tables are set up, else the status that
    // stopped it.
    int status() const { return status_; }

    // Runs one command ("eval TEXT"): 0, or the status that ended it (its
    // message shown already when it came from the engine). 2 marks a
    // command that does not exist.
    int run_command(const std::string& line);
    // Runs a text in the base workspace.
    int eval(const std::string& text);
    // Compiles a VK file into a new instance, which becomes the current
    // one, growing the block while the compiler asks for room.
    int load_vk(const std::string& path);
    // The compiled records of the current instance on standard output.
    int records();
    // The handler commands of the current instance: init; set NAME = EXPR;
    // run KIND [N]; undo; redo; print [NAME...].
    int handler_command(const std::string& name, const std::string& rest);
    // The menu lists of the current instance with their states.
    int menus();
    // Runs the menu entry titled TITLE (quoted or not): "menu TITLE".
    int menu(const std::string& args);
    // Imports a text through an import entry (the first one without a
    // title): "import [\"TITLE\"] TEXT|@FILE", TEXT with \n, \t and \\.
    int import_text(const std::string& args);
    // Prints the text an export entry produces: "export [\"TITLE\"]".
    int export_text(const std::string& args);

    bool quitting() const { return quitting_; }
    int quit_status() const { return quit_status_; }

    static constexpr int kUnknownCommand = -1;

private:
    bool grow_engine(int overflow) override;
    EngineContext* engine() override;
    static void on_quit(InstanceBlockHeader* block, int status);

    HostKit kit_;
    std::vector<std::string> folders_;
    BuiltinRecord sources_[4] = {};
    HeldValue held_;
    bool no_init_ = false;
    int64_t engine_origins_[8] = {};
    int64_t header_origins_[8] = {};
    int status_ = 0;
    int32_t instance_ = -1;
    bool quitting_ = false;
    int quit_status_ = 0;
};
