// The state of an AppRuntime (runtime/runtime.h), which the files of
// runtime/host/ share: the wrapper of its block, the host kit attached to
// the engine inside it, the extensions and the host's table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/render/drawing/recording_ops.h"
#include "runtime/host/app_hooks.h"
#include "runtime/host/app_runner.h"
#include "runtime/runtime.h"
#include "system/host_kit.h"

// Reads a file whole for the runner (an import, a VK file): 0;
// ST_VK_SOURCE_UNAVAILABLE when it cannot be read; ST_TOO_LARGE past
// kMaxHostFileBytes, which it does not read beyond (a device may never end).
constexpr size_t kMaxHostFileBytes = size_t(1) << 29;
int read_host_file(const std::string& path, std::string* text);

// The message of the last failure whose status alone does not name it (a
// file and the system's reason, a line): error_text gives it for that
// status. Each load, restore and command starts without one.
struct FailureNote {
    int status = 0;
    std::string text;
};
FailureNote& failure_note();
// Keeps the note and answers the status.
int note_failure(int status, const std::string& text);
void clear_failure_note();

struct AppRuntime::Body : AppWrapper, private EngineGrower {
    explicit Body(const Options& options);

    // Handlers grow the block by themselves, which may move it: the kit
    // follows the engine before every run and compilation of its own.
    void follow_engine() { kit.attach(*this); }

    bool dialog(const char* title, int title_length, const char* prompt, int prompt_length,
                char* text, int capacity, int* length, bool edit, bool ok_default) override;
    void progress(int flag, double seconds, double fraction) override;
    static void show_status(InstanceBlockHeader* block, int32_t id, const char* text,
                            void* context);

    RuntimeHost* host;
    HostKit kit;
    HostExtensions extensions;
    std::vector<std::string> missing;
    // The host's records, "ozmapp_hold" and the terminator.
    std::vector<BuiltinRecord> records;
    // The value of `set NAME = EXPR` leaves the engine through ozmapp_hold.
    HeldValue held;
    bool no_init;
    bool saved_limit_replaces;
    int64_t engine_origins[8] = {};
    int64_t header_origins[8] = {};
    int status = 0;
    int32_t instance = -1;
    double clock_seconds = 0;
    double client_width = 640;
    double client_height = 480;
    // A press returned 0: the view has the mouse until the release.
    bool mouse_captured = false;
    bool quitting = false;
    int quit_status = 0;
    BreakFn break_test;
    uintptr_t break_arg;
    // The table the block measures text with between paints until the host
    // installs its own: the fixed metrics of `draw -`, so that a headless
    // runtime lays figures out as its transcripts show them.
    DrawingRecorder metrics;
    void measure_with_fixed_metrics() {
        block->callbacks.drawing_ops = &metrics.measuring_ops();
        block->callbacks.drawing_context = metrics.context();
    }

private:
    static bool cancel_requested(void* context);
    static void on_quit(InstanceBlockHeader* block, int status);
    static bool window_op(InstanceBlockHeader* block, int32_t id, int op, void* pointer,
                          int32_t value, int32_t window, void* context);
    bool grow_engine(int overflow) override;
    EngineContext* engine() override;
};
