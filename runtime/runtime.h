// The application runtime's face for its hosts: ozm-app and the window shell
// include this header and nothing else of runtime/ (it includes only the
// engine's host face). An AppRuntime owns an instance block and grows it,
// registers the runtime's tables with the host's, loads VK files and
// restores saved applications, and runs the operations a host offers on the
// current instance: texts, handlers, menus, imports and exports, GUI
// commands, keys, idle ticks and flags. Texts run through the host kit,
// attached to the engine inside the block.
//
// The runtime writes nothing to the process's streams: the engine's output
// goes through the stream hooks of the options, and the text of commands
// (records, menus, exports, states) and dialogs go to the RuntimeHost. The
// body lies in runtime/host/; each command of run_command is a row of the
// table in runtime/host/commands.cpp. The runners' silent answers, the
// action kinds and the cursor kinds are the names of host_contract.def.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "runtime/block/host_contract.h"

struct InstanceBlockHeader;

// What a host shows of the runtime.
struct DrawingOps;

class RuntimeHost {
public:
    // Text of a command: whole lines.
    virtual void print(const char* text, size_t length) = 0;
    // A handler's dialog: true for OK, false for cancel (the default). With
    // `text` (null for a message) the value to edit in place: *length bytes,
    // at most `capacity` with the terminating NUL.
    virtual bool dialog(const char* title, int title_length, const char* prompt, int prompt_length,
                        char* text, int capacity, int* length, bool edit, bool ok_default);
    // The progress display of a long handler.
    virtual void progress(int flag, double seconds, double fraction);
    // A text for the status line (a handler's _msg, the mouse's help).
    virtual void status(const char* text);
    // A handler asks the window: 'S' take the client size size[0] x
    // size[1], 's' tell it, 't' show `text` (UTF-8, NUL-terminated) as the
    // title, 'u' repaint, 'f' come to the front. 1 done, 0 not done, -1
    // left to the runtime (the default), which keeps 'S' and 's' as its
    // client size.
    virtual int window(int op, int32_t* size, const char* text);
    // A handler called quit(status): the host ends the run when it can.
    virtual void quit(int status);

protected:
    ~RuntimeHost() = default;
};

class AppRuntime {
public:
    struct Options {
        RuntimeHost* host = nullptr;
        int level = 4;                    // the engine's optimisation level
        int64_t bytes = int64_t(8) << 20; // the block at first
        int64_t max_bytes = INT32_MAX;    // growth stops here
        // A restored application's stored memory limit replaces max_bytes
        // (the window's rule); without, it only lowers it.
        bool saved_limit_replaces = false;
        bool always_move = false; // every growth moves the block and poisons the old one
        bool no_init = false;     // instances are not drawn (initialised) after loading
        // The engine's "+write" (LF), "+iocbuffering" and "+iocontrol" hooks
        // and their data word.
        WriteHook write = nullptr;
        IoBufferingHook buffering = nullptr;
        IoControlHook control = nullptr;
        uintptr_t hook_data = 0;
        // The host's own records (its "+readlib" and "+readfn"), registered
        // in one table with the runtime's "ozmapp_hold" before the
        // extensions.
        std::vector<BuiltinRecord> records;
        // The engine's clock and the header's, which reads process time when
        // asked for CPU time.
        ClockFn engine_clock = nullptr;
        ClockFn header_clock = nullptr;
        // The ';'-separated extension list of the saved application to
        // restore: those libraries of "VKRuntimeExt" beside the executable
        // register after the host's tables.
        std::string extensions;
        // What vkfilepath answers; empty: the first VK file loaded.
        std::string app_path;
        // The engine's break poll and the header's cancel test; null: the
        // process's break request (SIGINT, HostKit).
        BreakFn break_test = nullptr;
        uintptr_t break_arg = 0;
    };

    explicit AppRuntime(const Options& options);
    ~AppRuntime();
    AppRuntime(const AppRuntime&) = delete;
    AppRuntime& operator=(const AppRuntime&) = delete;

    // 0 once the block and its tables are set up, else the status that
    // stopped it.
    int status() const;
    // Drops the block with its instances and extensions and starts again as
    // if made with `options`: status().
    int restart(const Options& options);
    // Whether engine code runs now (a handler, a run of the engine, a
    // figure script): a host that pumps its events inside a dialog or a
    // break poll enters no engine code meanwhile.
    bool busy() const;
    // The engine inside the block (null without one); it moves as the block
    // grows, so keep it only for a moment.
    EngineContext* engine() const;
    // The block's highlight of the object under the mouse.
    void set_interactive_highlight(bool on);
    // The listed extensions that are not in the folder or cannot be loaded
    // (the restore refuses the list).
    const std::vector<std::string>& missing_extensions() const;
    // The folder they are looked for in.
    static std::string extension_folder();
    // The message of a status, the engine's or the runtime's (254
    // characters at most).
    const char* error_text(int status) const;
    // The block, for tests that save it; it moves as it grows.
    InstanceBlockHeader* block() const;
    // The block as a saved application (a `.vkd` stream), as the packer
    // appends it to a program.
    std::string saved_stream() const;

    // The extension list of a saved application (a `.vkd` file, or with
    // embedded the stream whose offset the file's last four bytes give),
    // read before the runtime registers its tables: 0 or the status that
    // stops its restore.
    static int saved_extensions(const std::string& path, bool embedded, std::string* list);
    // Restores that saved application (306 when the embedded offset lies
    // outside the file). Its memory limit caps the growth; the last
    // instance becomes the current one.
    int restore(const std::string& path, bool embedded);
    // Compiles a VK file into a new instance, which becomes the current
    // one, and draws it unless no_init. The first file's path is the
    // application's (vkfilepath).
    int load_vk(const std::string& path);

    // The current instance: the last loaded, or the one selected (10042
    // when there is none with that id).
    int32_t instance() const;
    int select_instance(int32_t id);
    // The first instance with a header record, -1 when none.
    int32_t first_instance() const;
    // The instance's text of a letter ('t' title, 'v' version, 'h' help):
    // 0, 10041 when it is empty, 10042 for an unknown instance.
    int instance_text(int32_t id, int letter, std::string* text) const;
    // Its flags word (false without one) and the bits to clear of it.
    static constexpr uint32_t kRedraw = 0x2;
    static constexpr uint32_t kTextsChanged = 0x20;
    static constexpr uint32_t kNew = 0x80;
    bool flags_of(int32_t id, uint32_t* flags) const;
    void clear_flags(int32_t id, uint32_t bits);
    // The next instance after `id` (-1: from the first) whose display
    // changed, -1 when none.
    int32_t next_changed(int32_t id) const;
    // Its user-interface option bits (notoolbar 0x40, noresize 0x80); false
    // without an instance record.
    bool instance_options(int32_t id, int32_t* options) const;
    // The window size the application asks for: true when both are > 0.
    bool fixed_window_size(int32_t id, double* width, double* height) const;
    // Whether its compiled records hold its header (it can be reset).
    bool has_header_record(int32_t id) const;
    // Runs its draw handlers and rebuilds its display lists.
    int redraw(int32_t id);

    // Runs a text in the base workspace as code of the current instance.
    int eval(const std::string& text);
    // The compiled records of the current instance, printed.
    int records();
    // The display list of the current instance (the current figure when no
    // instance is current), printed one record a line: "P: OP ID INDEX N |"
    // and the payload, numbers in their shortest round-trip form, inf and
    // -inf, a NaN or subnormal as x and its 16 hex digits; a record that
    // cannot be ends it with "corrupt at P".
    int list();
    // The client area of the window the figure shows in, in drawing units
    // (640 x 480 until set): on a change the current figure takes it as its
    // extent, lays its subplots out and is drawn again.
    int set_client_size(double width, double height);
    // The transcript of a repaint of the current figure (the window's
    // paint, with background) through the recording drawing table.
    int draw_transcript(std::string* transcript);
    // The window's paint of the current figure through a host's table.
    int paint(const DrawingOps* ops, void* context);
    double client_width() const;
    double client_height() const;
    // The Copy command's paint: the rectangle to copy (the single selected
    // subplot, else the figure), width x height from the origin, drawn
    // without background; the window's layout is restored after.
    int paint_copy(const DrawingOps* ops, void* context);
    int draw_copy_transcript(std::string* transcript);
    // What a press at (x, y) in the current figure would pick, the press
    // itself left out: "none" when no subplot lies there or its part of
    // the list cannot be searched, else one line: "subplot K", each valid
    // field under its handler variable's name, "valid 0xHEX".
    int pick(double x, double y, std::string* text);
    void copy_size(double* width, double* height);
    // Printing and the window's Copy lay the figure out for another
    // surface. resize_figure runs the resize handlers for the rectangle and
    // draws again; the client size stays, so the next paint lays the figure
    // out for the window again. mark_subplots_pending has every subplot laid
    // out again, with the metrics of the table it is next drawn with. The
    // two renders draw through the host's table without background and
    // without following the client size: the rectangle width x height as a
    // copy does, or the whole figure as printing does.
    int resize_figure(double x0, double x1, double y0, double y1);
    void mark_subplots_pending();
    // The figure laid out afresh with the table the runners measure with,
    // drawing nothing: after a picture made with another table, a press and
    // the drag after its redraw map through one geometry.
    int lay_out();
    int render_copy(const DrawingOps* ops, void* context, double width, double height);
    int render_plain(const DrawingOps* ops, void* context);
    // The current instance's text of a letter ('t' title, 'v' version, 'h'
    // help, 's' and 'd' its files) in UTF-8, copied out: 10041 when empty,
    // 10042 without an instance, status() without a block. The engine's
    // stack is left as it was.
    int instance_text(int letter, std::string* text);
    // N ticks of the view's 20 ms timer: the idle runner when no handler
    // runs, the flags, then each instance whose display changed is painted
    // through the block's table (the runtime's own lays it out as `draw -`
    // does) and named in *repainted ("repaint ID" lines). A fixed clock
    // advances 0.02 s a tick.
    int timer(int ticks, std::string* repainted);
    // The mouse in the current figure as the window's view passes it: a
    // press captures the mouse when it returns 0, and while captured the
    // moves go to the drag runner and the release ends the capture;
    // otherwise a move is a hover. A hover is one also while captured, and
    // ends the capture (the view's move without its button). The wheel
    // turns `notches` away from the user. The runner's result (0; its silent
    // answers, is_silent_answer, and 402 are no failures); the caller
    // processes the flags.
    enum class MouseAction { down, move, up, double_click, context, hover };
    int mouse(MouseAction action, double x, double y, bool shift);
    int wheel(double x, double y, double notches, bool shift = false);
    // The CursorKind the view would show at (x, y).
    int cursor(double x, double y, bool shift);
    // Closes the current instance as the window's close does; the last
    // loaded of those left becomes current. The terminate handlers' status.
    int close();
    // Selects the current instance's language by name or code and, when
    // that changes it, runs the language init.
    int language(const std::string& name);

    // The handlers of the current instance. The host processes the flags
    // afterwards (process_flags), as the shell does after handlers ran.
    int init();
    int undo();
    int redo();
    // Calls the handler of the n-th record (from 1) of the kind a keyword
    // names; 10041 when there is none.
    int run_handler(const std::string& keyword, int n);
    // Stores the value of an expression as the instance's variable `name`;
    // 10010 for a name that is not its own variable.
    int set_variable(const std::string& name, const std::string& expression);
    // Writes "name = value;" for each own variable (all in store order when
    // `names` is empty) to the engine's descriptor 1.
    int print_variables(const std::vector<std::string>& names);

    // The menu lists of the current instance with their states, printed.
    int menus();
    // The entry of the menu, import or export list titled `title` (null:
    // the first entry with a text), or -1; the others run it: 10041 for -1.
    enum class EntryList { menus, imports, exports };
    int32_t find_entry(EntryList list, const std::string* title);
    int run_menu(int32_t entry);
    // Imports a text through an import entry.
    int import_text(int32_t entry, const std::string& text);
    // The text an export entry produces.
    int export_text(int32_t entry, std::string* text);

    // The menu lists as a window builds its menus from them, step by step:
    // the menu entries (with menu starts and submenus), the plot choice
    // (figure entries), the titled imports, the exports, and the languages
    // (each code once; the title is the name). Positions name the entries
    // for the calls below; the titles are copied (UTF-8).
    enum class MenuList { menus, figures, imports, exports, languages };
    struct MenuStep {
        int32_t position = -1;
        bool titled = false; // false: a separator or a submenu's end
        bool submenu = false;
        bool menu_start = false;
        std::string title;
    };
    int menu_steps(MenuList list, std::vector<MenuStep>* steps);
    // The state of a menu, import, export or language entry (bit 0 enabled,
    // bit 1 checked) for a clipboard text and its hash (text null: none);
    // it may run `_menuFlags`, unless a handler runs.
    uint8_t entry_state(int32_t position, uint32_t hash, const char* text, int32_t length);
    // The state of a figure entry of the plot choice (-3: Remove).
    uint8_t plot_state(int32_t position);
    // Shows a figure entry in the selected subplots (-1: removes it), drawn.
    int choose_plot(int32_t position);
    // Makes the language entry at a position current (LANGUAGE_CHANGED
    // when it changes).
    int set_language(int32_t position);
    // Sets the subplot grid as one undo step and draws the figure.
    int change_grid(int32_t rows, int32_t columns);

    // A GUI command by name: runs it (one not enabled does nothing), or
    // tells whether it is enabled or checked (mixed when its targets
    // disagree).
    int gui_command(const std::string& name);
    bool gui_enabled(const std::string& name);
    bool gui_checked(const std::string& name, bool* mixed);
    // A key (a character or a key code) to the current instance; *taken
    // false when neither a keydown record nor a figure key takes it. The
    // flags are processed after it.
    int key(uint16_t code, bool* taken);
    // One tick of the idle runner, then the flags: 0 also when idle was not
    // due; 501 without a tick while a break is requested.
    int idle();
    // Initialises, redraws or runs the language init of each instance as
    // its flags ask.
    int process_flags();
    // From now on the header's clock reads `seconds`.
    void set_clock(double seconds);

    // Runs one command of a runner's script ("eval TEXT", "menu TITLE",
    // ...): 0, or the status that ended it (its message shown already when
    // it came from the engine); kUnknownCommand for a line that names no
    // command or whose arguments do not fit it. Commands that ran handlers
    // end with a flag pass.
    int run_command(const std::string& line);
    static constexpr int kUnknownCommand = -1;
    // The status of a run or restore that found no room it could grow to.
    static constexpr int kExhausted = 10000;
    // One line per command: its form and what it does.
    static std::string command_usage();

    // Closes every file the language left open: 0, or the first failure.
    int close_files();

    // What the window asks besides: its re-entrancy guard, the frame's
    // engine tick, the view's refresh and commands (runtime/host/window.cpp).
    // Whether engine code runs now: a handler (one waiting in a dialog too)
    // or the engine inside a run.
    bool running() const;
    // Resumes a run the engine left pending: 0 at once when there is none.
    int resume();
    // Whether the window's timers have work: the frame's a run the engine
    // left pending (a deferred call, a task) or the instance shown to draw
    // again; the view's the instance's idle processing on or its display to
    // show again. Without either a timer may rest until engine code ran.
    bool engine_pending() const;
    bool idle_pending() const;
    // Whether an instance's display changed since it was last painted.
    bool display_changed() const;
    bool can_undo();
    bool can_redo();
    // Select All has something to select: the instance has a figure record
    // or is a figure script.
    bool can_select_all();
    // The table and context the runners measure text with between paints,
    // which lay a redrawn figure out with them (lay_out_figure): the host's
    // paint table, kept installed, so that a drag maps through the geometry
    // the paint shows. Null: the runtime's own, the fixed metrics of `draw -`
    // (a runtime starts with it). Another table has the figure measured
    // again.
    void set_measure_context(const DrawingOps* ops, void* context);
    // Moves closer in time than this reach the drag and hover runners as
    // too early (0: every move).
    void set_mouse_interval(double seconds);
    // The user-interface option bits of the instance shown, -1 without its
    // record.
    int32_t ui_options() const;

    // The size in bytes up to which the block may grow: max_bytes, or the
    // restored application's own limit.
    int64_t memory_limit() const;

    // Whether a handler called quit, and with which status.
    bool quitting() const;
    int quit_status() const;

private:
    int follow_client_size(int32_t id);

    struct Body;
    std::unique_ptr<Body> body_;
};
