// The application: start-up around QApplication (settings, the engine
// wrapper, the window, the appended application), the preference and help
// commands, and the exit processing. One per process.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "shell/file_types.h"
#include "shell/settings.h"

class AppRuntimePort;
class BreakKeyFilter;
class FigureCommands;
class FigurePrinter;
class TextWindows;
struct CommandState;
class VKDoc;
class VKMainFrame;
class VKWin;

// The Background Color dialog's colour (0x00BBGGRR).
extern uint32_t background_colour;

// The local help page beside the executable ("Doc/index.htm" in its
// folder), empty when there is none.
QString local_help_path(const QString& folder);

class VKApp {
public:
    VKApp();
    ~VKApp();

    // Where the application is appended: the running executable unless set
    // before InitInstance (tests set it, and the two below).
    QString executable;
    // Asked for another file when the appended application is damaged
    // (unset: a file dialog).
    std::function<QString()> choose_file;
    // Shows a message about the application: a failed command, a handler's
    // error, a damaged application (unset: a box on the window).
    std::function<void(const QString& text)> show_message;
    VKApp(const VKApp&) = delete;
    VKApp& operator=(const VKApp&) = delete;

    // Start-up, inside a QApplication: false when the application cannot
    // run (the reason shown already): no block, or no application appended
    // and none chosen instead.
    bool InitInstance();
    // After the event loop: closes what the language left open. 0.
    int ExitInstance();

    // The 10 ms refresh of the documents.
    void refresh_documents();

    // Commands: 10108 Interactive Figure Highlight, 10109 Thick Lines,
    // 10111 Background Color, 10211 the local help.
    void toggle_interactive_highlight();
    bool interactive_highlight() const { return interactive_highlight_ != 0; }
    void toggle_thick_lines();
    bool thick_lines() const { return thick_lines_ != 0; }
    void choose_background_colour();
    bool help_enabled() const { return !help_path_.isEmpty(); }
    void open_local_help();

    VKWin* wrapper() const { return wrapper_.get(); }
    VKDoc* document() const { return document_.get(); }
    VKMainFrame* frame() const { return frame_.get(); }
    AppRuntimePort* port() const { return port_; }
    const Settings& settings() const { return settings_; }

    // The commands the figure commands hand on (the document's, the
    // view's, the frame's, printing, the texts and the file types): true
    // when taken; and their states.
    bool run_command(int id);
    bool command_state(int id, CommandState* state);
    FigureCommands* commands() const { return commands_.get(); }

private:
    void repaint_window();
    // The application as its desktop entry names it.
    AppEntry app_entry() const;
    // The frame's and the view's timers again when engine code gave them
    // work.
    void wake_timers();
    // The errors handlers wrote, shown once no engine code runs and no
    // dialog is open (none while the window closes).
    void report_errors();
    void show_errors();
    void message(const QString& text);
    // Ties the window's parts together once the frame exists.
    void connect_window();

    Settings settings_;
    int32_t interactive_highlight_ = 1;
    int32_t thick_lines_ = 0;
    bool started_ = false;
    bool report_due_ = false;
    QString last_error_;
    QElapsedTimer since_last_error_;
    QString help_path_;
    QString app_key_; // application_key of the executable
    std::unique_ptr<VKWin> wrapper_;
    AppRuntimePort* port_ = nullptr; // the wrapper's
    std::unique_ptr<BreakKeyFilter> break_keys_;
    // The frame goes before the document, the document before the wrapper.
    std::unique_ptr<VKDoc> document_;
    std::unique_ptr<VKMainFrame> frame_;
    std::unique_ptr<FigureCommands> commands_;
    std::unique_ptr<FigurePrinter> printer_;
    std::unique_ptr<TextWindows> text_windows_;
};
