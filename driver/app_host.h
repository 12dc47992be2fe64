// The console host of ozm-app: an application runtime (runtime/runtime.h)
// with a 16 MiB block unless told otherwise, whose engine writes to the
// process's standard output and error, whose commands print on standard
// output, which serves library sources and function files from its
// folders, reads a monotonic clock and takes SIGINT as cancel test and
// break poll. Status-line texts are printed as "status: TEXT" lines. Dialogs are shown on standard
// output and answered from the answers the script queued (`dialog TEXT`).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "driver/app_pictures.h"
#include "runtime/runtime.h"

class AppHost : private RuntimeHost {
public:
    struct Options {
        int level = 4;
        int64_t bytes = int64_t(16) << 20;
        int64_t max_bytes = INT32_MAX;
        bool always_move = false;
        bool no_init = false; // instances are not drawn (initialised) after loading
        std::vector<std::string> folders;
        // The extension list of the saved application to restore
        // (AppRuntime::Options).
        std::string extensions;
    };

    // Tells on standard error the listed extensions that are missing.
    explicit AppHost(const Options& options);

    AppRuntime& runtime() { return runtime_; }
    int status() const { return runtime_.status(); }
    // Runs one command: the console's own (`dialog TEXT`: the answer of the
    // next dialog, an edited text or "cancel"; `draw FILE [SCALE]` and
    // `probe`: AppPictures), else the runtime's (AppRuntime::run_command).
    // AppPictures::kTold: a failure told on standard error already.
    int run_command(const std::string& line);
    // The runtime's message of a failure; a missing library's also names
    // the folders its source was looked for in.
    std::string error_text(int status) const;
    // The usage lines of the commands.
    static std::string command_usage();

private:
    void print(const char* text, size_t length) override;
    // "status: TEXT" on standard output.
    void status(const char* text) override;
    // Shows the dialog on standard output and answers from the queue; an
    // empty queue cancels.
    bool dialog(const char* title, int title_length, const char* prompt, int prompt_length,
                char* text, int capacity, int* length, bool edit, bool ok_default) override;

    std::vector<std::string> folders_;
    struct Answer {
        bool ok;
        std::string text;
    };
    std::deque<Answer> answers_;
    AppPictures pictures_;
    // Last: its table refers to the folders.
    AppRuntime runtime_;
};
