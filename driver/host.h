// The console host of the engine: it owns the engine's memory block and
// grows it when the engine asks, installs the host callbacks (UTF-8
// character sets, a monotonic clock, a break poll that SIGINT sets) and a
// table of hooks that sends output to the process's standard output and
// error with LF line ends and serves library sources ("+readlib", extension
// "lml") and function files ("+readfn", extension "m") from a list of
// folders.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/engine.h"

class ConsoleHost {
public:
    // Starts an engine at optimisation level `level`; ok() tells whether it
    // started.
    explicit ConsoleHost(int level, size_t bytes = size_t(32) << 20);
    ~ConsoleHost();
    ConsoleHost(const ConsoleHost&) = delete;
    ConsoleHost& operator=(const ConsoleHost&) = delete;

    bool ok() const { return ctx_ != nullptr; }
    EngineContext* ctx() const { return ctx_; }
    size_t size() const { return size_; }

    // Folders searched for sources, in the order added.
    void add_source_folder(const std::string& folder) { folders_.push_back(folder); }
    const std::vector<std::string>& source_folders() const { return folders_; }

    // Runs a text as command lines of the base workspace: 0 when it ran to
    // its end, else the status that ended it (already shown on standard
    // error; 501 when the user halted it).
    int run_text(const char* text, size_t length);

    // Grows the block, giving the new room to the area that the overflow
    // code (1 to 6) names; false when it cannot grow.
    bool grow(int overflow);

    // The hook table that the host registers (exposed for tests).
    const BuiltinRecord* hook_table() const { return hooks_; }

private:
    int compile_with_growth(const char* text, size_t length);
    void make_room();

    EngineContext* ctx_ = nullptr;
    BuiltinRecord hooks_[5] = {};
    void* block_ = nullptr;
    size_t size_ = 0;
    std::vector<std::string> folders_;
};

// Installs the SIGINT handler that the engine's break poll reads.
void install_break_handler();

// Reads a source text named `name` with extension `ext` from the first of
// the folders that has it into buffer (size bytes): 0 with *count bytes,
// 300 when no folder has it, 3 when it does not fit, 303 on a read error.
// Names and extensions are letters, digits and '_' only; anything else is
// not looked up.
int read_source_file(const std::vector<std::string>& folders, const char* name, const char* ext,
                     char* buffer, int size, int* count);
