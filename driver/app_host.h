// The host of ozm-app: it owns a runtime instance block (8 MiB unless told
// otherwise) through its wrapper, which grows the block by reallocating it
// up to a maximum (or, on request, by moving it every time and poisoning
// the old one), installs the console's hooks, a quit that ends the script,
// a monotonic clock, SIGINT as cancel test and break poll, and serves
// library sources and function files from its folders. Texts run through
// the host kit, attached to the engine inside the block.
#pragma once

#include <cstdint>
#include <deque>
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
        // The ';'-separated extension list of the saved application to
        // restore: those libraries of "VKRuntimeExt" beside the executable
        // register after the host's tables.
        std::string extensions;
    };

    explicit AppHost(const Options& options);
    // 0 once the block and its tables are set up, else the status that
    // stopped it.
    int status() const { return status_; }

    // Runs one command ("eval TEXT"): 0, or the status that ended it (its
    // message shown already when it came from the engine). 2 marks a
    // command that does not exist.
    int run_command(const std::string& line);
    // Runs a text in the base workspace, as code of the current instance.
    int eval(const std::string& text);
    // Compiles a VK file into a new instance, which becomes the current
    // one, growing the block while the compiler asks for room. The first
    // file's path is the application's (vkfilepath).
    int load_vk(const std::string& path);
    // Makes instance `id` the current one: 0 or 10042.
    int select_instance(const std::string& id);
    // Queues the answer of the next dialog: an edited text, or "cancel".
    int queue_dialog(const std::string& answer);
    // The compiled records of the current instance on standard output.
    int records();
    // Selects the current instance's language by name or code and, when
    // that changes it, runs the language init.
    int language(const std::string& name);
    // Restores a saved application: a `.vkd` data file, or with embedded
    // the stream whose offset the file's last four bytes give (306 when
    // that lies outside the file). Its memory limit caps the growth.
    int restore_vkd(const std::string& path, bool embedded);
    // The extension list of that saved application, read before the host
    // registers its tables: 0, or the status that stops its restore.
    static int saved_extensions(const std::string& path, bool embedded, std::string* list);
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

    // From now on the header's clock reads `seconds` (`clock T`).
    int set_clock(const std::string& seconds);
    // Runs a GUI command on the current instance, or prints whether it is
    // enabled or checked (`gui NAME [enabled|checked]`).
    int gui(const std::string& args);
    // A key to the current instance (`key K`: a character, or up, down,
    // left, right); N ticks of the idle runner (`idle [N]`); a pass of the
    // flag processing (`flags`). After handlers ran, the flags are processed
    // as the shell does.
    int key(const std::string& args);
    int idle(const std::string& args);
    int flags();

    bool quitting() const { return quitting_; }
    int quit_status() const { return quit_status_; }

    static constexpr int kUnknownCommand = -1;

private:
    // Shows the dialog on standard output and answers from the queue; an
    // empty queue cancels.
    bool dialog(const char* title, int title_length, const char* prompt, int prompt_length,
                char* text, int capacity, int* length, bool edit, bool ok_default) override;
    bool grow_engine(int overflow) override;
    EngineContext* engine() override;
    static void on_quit(InstanceBlockHeader* block, int status);
    static double fixed_clock(void* slot, int kind, int reset, uintptr_t arg);

    HostKit kit_;
    HostExtensions extensions_;
    std::vector<std::string> folders_;
    BuiltinRecord sources_[4] = {};
    HeldValue held_;
    bool no_init_ = false;
    int64_t engine_origins_[8] = {};
    int64_t header_origins_[8] = {};
    int status_ = 0;
    int32_t instance_ = -1;
    double clock_seconds_ = 0;
    struct Answer {
        bool ok;
        std::string text;
    };
    std::deque<Answer> answers_;
    bool quitting_ = false;
    int quit_status_ = 0;
};
