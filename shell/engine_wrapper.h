// The engine wrapper: one per process. It owns the application runtime
// (the block that holds the instance block and the engine) and the port
// the window's parts reach it through, hands the settings to every block
// it makes, and answers the runtime's callbacks with the window: dialogs,
// progress and status texts, window operations, quit, the break key and
// the clocks.
//
// Re-entrancy: a dialog runs a modal loop and the break test pumps events,
// so the window's timers, paints, mouse and keys arrive while engine code
// runs; they ask RuntimePort::busy() and enter no engine code meanwhile.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/runtime.h"
#include "shell/runtime_port.h"
#include "shell/settings.h"

class QWidget;

class VKWin final : public RuntimeHost {
public:
    // `folder`: the executable's folder (what vkfilepath answers).
    VKWin(const Settings& settings, const std::string& folder);
    VKWin(const VKWin&) = delete;
    VKWin& operator=(const VKWin&) = delete;
    ~VKWin();

    AppRuntime& runtime() { return runtime_; }
    const AppRuntime& runtime() const { return runtime_; }
    // The one port on it: its call depth is what busy() counts.
    AppRuntimePort& port() { return port_; }
    bool has_block() const { return runtime_.block() != nullptr; }
    // The status that kept the block from being made, 0 when it is there.
    int start_error() const { return runtime_.status(); }
    // A fresh block with its tables, hooks and settings, growing up to
    // MemMax again, whose extensions are those listed (a saved
    // application's): start_error().
    int renew(const std::string& extensions);

    const Settings& settings() const { return settings_; }
    QString app_name;
    // Kept from the settings; nothing consults them.
    uint8_t possible_error_warnings = 0;
    uint8_t ask_before_closing = 0;

    // The window, once it exists: the frame and its figure view, and where
    // the status line's panes show texts.
    QWidget* frame = nullptr;
    QWidget* view = nullptr;
    std::function<void(const QString&)> show_status;   // pane 0
    std::function<void(const QString&)> show_progress; // pane 1
    // What the language writes to descriptors 1 to 3 (UTF-8; unset: none
    // of it is shown).
    std::function<void(int fd, const char* bytes, int length)> show_output;
    // The document's title, set by a handler (null: the frame's caption).
    std::function<void(const QString&)> show_title;
    // Closes the window once the handler that called quit has returned
    // (null: the frame's close, queued).
    std::function<void()> close_frame;

    // What the engine wrote to descriptor 2 (its errors, each with where it
    // happened and in which handler) since it was last taken, for the
    // window to show; at most the last 4 KiB.
    void keep_error_output(const char* bytes, size_t length);
    bool has_error_output() const { return !error_output_.empty(); }
    QString take_error_output();
    // Whether a write to descriptor 2 belongs to the runtime's note of the
    // block's growth (the note, then its line end).
    bool take_note_line(const char* bytes, int length);

    // RuntimeHost.
    void print(const char* text, size_t length) override;
    bool dialog(const char* title, int title_length, const char* prompt, int prompt_length,
                char* text, int capacity, int* length, bool edit, bool ok_default) override;
    void progress(int flag, double seconds, double fraction) override;
    void status(const char* text) override;
    int window(int op, int32_t* size, const char* text) override;
    void quit(int status) override;

private:
    AppRuntime::Options options(const std::string& extensions);
    int apply_settings();

    Settings settings_;
    std::string folder_;
    std::string error_output_;
    bool in_note_ = false;
    AppRuntime runtime_;
    AppRuntimePort port_{runtime_};
};

// The length of the longest prefix of a UTF-8 text (`length` bytes) that
// ends between characters and is at most `limit` bytes.
size_t utf8_prefix(const char* text, size_t length, size_t limit);
// The progress pane's text: empty when not running, "Running" without a
// fraction (< 0), else the percentage truncated ("%d %%").
QString progress_text(bool running, double fraction);

// The clocks of the engine and of the block: seconds since the origin (a
// 64-bit count of nanoseconds in the slot); the CPU clock is the process's
// time. With reset the origin becomes now. 0 when the clock cannot be read.
double host_timer(void* slot, int cpu, int reset, uintptr_t arg);

// The break key: Ctrl+Break (Ctrl+Pause) anywhere in the application asks
// the running engine code to stop. break_test takes the request; it pumps
// the window's events at most every 50 ms so that the key arrives at all.
void request_break();
int break_test(uintptr_t arg);
class BreakKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
