// The console host of the engine: it keeps the engine's block in a host kit
// (system/host_kit.h), which grows it and runs texts, installs the host
// callbacks (UTF-8 character sets, a monotonic clock, the kit's break poll,
// which SIGINT sets) and a table of hooks that sends output to the process's
// standard output and error with LF line ends and serves library sources
// ("+readlib", extension "lml") and function files ("+readfn", extension
// "m") from a list of folders.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "system/host_kit.h"

class ConsoleHost {
public:
    // Starts an engine at optimisation level `level`; ok() tells whether it
    // started.
    // Without `lapack` the system's tables register without the lapack
    // group, so that its names reach the builtins it shadows.
    explicit ConsoleHost(int level, size_t bytes = size_t(32) << 20, bool lapack = true);
    ConsoleHost(const ConsoleHost&) = delete;
    ConsoleHost& operator=(const ConsoleHost&) = delete;

    bool ok() const { return ok_; }
    EngineContext* ctx() const { return ok_ ? kit_.ctx() : nullptr; }
    size_t size() const { return kit_.size(); }

    // Folders searched for sources, in the order added.
    void add_source_folder(const std::string& folder) { folders_.push_back(folder); }
    const std::vector<std::string>& source_folders() const { return folders_; }

    // Runs a text as command lines of the base workspace: 0 when it ran to
    // its end, else the status that ended it (already shown on standard
    // error; 501 when the user halted it).
    int run_text(const char* text, size_t length) { return kit_.run_text(text, length); }

    // Closes every file left open: 0, or the failure of a write or close.
    int close_files() { return kit_.close_files(); }

    // Grows the block, giving the new room to the area that the overflow
    // code (1 to 6) names; false when it cannot grow.
    bool grow(int overflow) { return kit_.grow(overflow); }

    // The hook table that the host registers (exposed for tests).
    const BuiltinRecord* hook_table() const { return hooks_; }

private:
    HostKit kit_;
    BuiltinRecord hooks_[5] = {};
    std::vector<std::string> folders_;
    bool ok_ = false;
};

// Installs the SIGINT handler that the engine's break poll reads.
void install_break_handler();
// Whether SIGINT arrived since then: the process then ends with status 130,
// whatever the run it stopped answered.
bool interrupted();

// The parts the hosts of this folder share. Clocks (ClockFn): seconds since
// the origin in the slot (nanoseconds; null: a slot of the process), with
// reset the origin becomes now; the second reads process time when asked
// for CPU time.
double monotonic_clock(void* slot, int kind, int reset, uintptr_t arg);
double monotonic_or_cpu_clock(void* slot, int cpu, int reset, uintptr_t arg);
// "+write" and "+iocontrol" for the process's standard output (1, 3) and
// error (2).
int console_write_hook(EngineContext* ctx, int fd, const char* bytes, int length, uintptr_t data);
int console_iocontrol_hook(EngineContext* ctx, int fd, int request, int64_t* value, uintptr_t data);
// "+readlib" and "+readfn" from the folders (a std::vector<std::string>) the
// data word points at.
int folder_source_hook(EngineContext* ctx, const char* name, const char* ext, const char* directory,
                       char* buffer, int size, int* count, int offset, int* line, uint8_t* is_url,
                       uintptr_t data);

// Reads a source text named `name` with extension `ext` from the first of
// the folders that has it into buffer (size bytes): 0 with *count bytes,
// 300 when no folder has it, 3 when it does not fit, 303 on a read error.
// Names and extensions are letters, digits and '_' only; anything else is
// not looked up.
int read_source_file(const std::vector<std::string>& folders, const char* name, const char* ext,
                     char* buffer, int size, int* count);
