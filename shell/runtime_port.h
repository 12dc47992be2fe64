// What the window's view, menus, document and application ask of the
// application runtime, as one narrow interface: the shell runs it on the
// real runtime (AppRuntimePort) and its tests on a recording fake; no other
// part of the window calls AppRuntime. Add a method here when a window part
// needs one more thing of the runtime; keep it a thin forward to
// runtime/runtime.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/runtime.h"

class RuntimePort {
public:
    virtual ~RuntimePort() = default;

    // Whether an application is there at all (a block was set up).
    virtual bool has_block() const = 0;
    // Whether engine code runs now (a handler waits in a dialog, or the
    // engine is inside a call): timers, paints, the mouse, keys and menu
    // updates then enter no engine code.
    virtual bool busy() const = 0;

    // The view.
    virtual int paint(const DrawingOps* ops, void* context) = 0;
    virtual int set_client_size(double width, double height) = 0;
    virtual int mouse(AppRuntime::MouseAction action, double x, double y, bool shift) = 0;
    virtual int wheel(double x, double y, double notches, bool shift) = 0;
    virtual int cursor(double x, double y, bool shift) = 0;
    virtual int key(uint16_t code, bool* taken) = 0;
    // One tick of the idle runner and the flags.
    virtual int idle() = 0;
    virtual int process_flags() = 0;

    // Commands.
    virtual int gui_command(const std::string& name) = 0;
    virtual bool gui_enabled(const std::string& name) = 0;
    virtual bool gui_checked(const std::string& name, bool* mixed) = 0;
    virtual int undo() = 0;
    virtual int redo() = 0;

    // The view's and the frame's: the engine tick, the repaint of changed
    // displays, their commands' states and the mouse runners' set-up.
    virtual int resume() = 0;
    // Whether the frame's and the view's timers have work (AppRuntime's
    // engine_pending and idle_pending).
    virtual bool engine_pending() = 0;
    virtual bool idle_pending() = 0;
    virtual bool display_changed() = 0;
    virtual bool can_undo() = 0;
    virtual bool can_redo() = 0;
    virtual bool can_select_all() = 0;
    virtual void set_measure_context(const DrawingOps* ops, void* context) = 0;
    virtual void set_mouse_interval(double seconds) = 0;
    virtual int32_t ui_options() = 0;
    // Ctrl+Break: the run in progress is asked to stop; a request no run
    // took is withdrawn.
    virtual void request_break() = 0;
    virtual void withdraw_break() = 0;

    // The menus: the application's lists, their states and what their
    // items run (positions from menu_steps), and the figure grid.
    using MenuList = AppRuntime::MenuList;
    using MenuStep = AppRuntime::MenuStep;
    virtual int menu_steps(MenuList list, std::vector<MenuStep>* steps) = 0;
    virtual uint8_t entry_state(int32_t position, uint32_t hash, const std::string* clipboard) = 0;
    virtual uint8_t plot_state(int32_t position) = 0;
    virtual int run_menu(int32_t position) = 0;
    virtual int import_text(int32_t position, const std::string& text) = 0;
    virtual int export_text(int32_t position, std::string* text) = 0;
    virtual int set_language(int32_t position) = 0;
    virtual int choose_plot(int32_t position) = 0;
    virtual int change_grid(int32_t rows, int32_t columns) = 0;
    virtual std::string error_text(int status) = 0;

    // Copy, printing and the application's texts: the copied rectangle's
    // size, the figure laid out and drawn for another surface, and the
    // current instance's texts (AppRuntime's of the same names).
    virtual void copy_size(double* width, double* height) = 0;
    virtual int resize_figure(double x0, double x1, double y0, double y1) = 0;
    virtual void mark_subplots_pending() = 0;
    virtual int render_copy(const DrawingOps* ops, void* context, double width, double height) = 0;
    virtual int render_plain(const DrawingOps* ops, void* context) = 0;
    // The current instance's text of a letter ('v' its about text, 'h' its
    // help text) as UTF-8; non-zero when there is none.
    virtual int instance_text(int letter, std::string* text) = 0;

    // The document's (AppRuntime's of the same names): the saved
    // application's extensions, read before the block is made for them, and
    // its restore; its instances with their texts, flags and window, their
    // redraws, Reset Data's init and the close; the number format kept in
    // the settings (false without an engine).
    virtual int saved_extensions(const std::string& path, bool embedded, std::string* list) = 0;
    virtual int restore(const std::string& path, bool embedded) = 0;
    virtual int32_t first_instance() = 0;
    virtual int select_instance(int32_t id) = 0;
    virtual int instance_text(int32_t id, int letter, std::string* text) = 0;
    virtual bool instance_options(int32_t id, int32_t* options) = 0;
    virtual bool fixed_window_size(int32_t id, double* width, double* height) = 0;
    virtual bool has_header_record(int32_t id) = 0;
    virtual bool flags_of(int32_t id, uint32_t* flags) = 0;
    virtual void clear_flags(int32_t id, uint32_t bits) = 0;
    virtual int32_t next_changed(int32_t id) = 0;
    // Wider than busy(): a run the engine left pending, or a figure script,
    // counts too (AppRuntime::busy), so that no redraw comes between.
    virtual bool engine_busy() = 0;
    virtual int redraw(int32_t id) = 0;
    virtual int init() = 0;
    virtual int close() = 0;
    virtual bool number_format(NumberFormat* format) = 0;
    // The application's: the files the language left open, closed at exit,
    // and the highlight of the object under the mouse.
    virtual int close_files() = 0;
    virtual void set_interactive_highlight(bool on) = 0;
};

// The port on a real runtime, which it does not own. Every forward that
// may run engine code counts itself in the guard's depth while it runs, so
// that events pumped from inside it (a dialog, the break test) find the
// port busy.
class AppRuntimePort : public RuntimePort {
public:
    explicit AppRuntimePort(AppRuntime& runtime) : runtime_(runtime) {}

    bool has_block() const override { return runtime_.block() != nullptr; }
    bool busy() const override;

    int paint(const DrawingOps* ops, void* context) override {
        return enter([&] { return runtime_.paint(ops, context); });
    }
    int set_client_size(double width, double height) override {
        return enter([&] { return runtime_.set_client_size(width, height); });
    }
    int mouse(AppRuntime::MouseAction action, double x, double y, bool shift) override {
        return enter([&] { return runtime_.mouse(action, x, y, shift); });
    }
    int wheel(double x, double y, double notches, bool shift) override {
        return enter([&] { return runtime_.wheel(x, y, notches, shift); });
    }
    int cursor(double x, double y, bool shift) override {
        return enter([&] { return runtime_.cursor(x, y, shift); });
    }
    int key(uint16_t code, bool* taken) override {
        return enter([&] { return runtime_.key(code, taken); });
    }
    int idle() override {
        return enter([&] { return runtime_.idle(); });
    }
    int process_flags() override {
        return enter([&] { return runtime_.process_flags(); });
    }

    int gui_command(const std::string& name) override {
        return enter([&] { return runtime_.gui_command(name); });
    }
    bool gui_enabled(const std::string& name) override { return runtime_.gui_enabled(name); }
    bool gui_checked(const std::string& name, bool* mixed) override {
        return runtime_.gui_checked(name, mixed);
    }
    int undo() override {
        return enter([&] { return runtime_.undo(); });
    }
    int redo() override {
        return enter([&] { return runtime_.redo(); });
    }

    int resume() override {
        return enter([&] { return runtime_.resume(); });
    }
    bool engine_pending() override { return runtime_.engine_pending(); }
    bool idle_pending() override { return runtime_.idle_pending(); }
    bool display_changed() override { return runtime_.display_changed(); }
    bool can_undo() override { return runtime_.can_undo(); }
    bool can_redo() override { return runtime_.can_redo(); }
    bool can_select_all() override { return runtime_.can_select_all(); }
    void set_measure_context(const DrawingOps* ops, void* context) override {
        runtime_.set_measure_context(ops, context);
    }
    void set_mouse_interval(double seconds) override { runtime_.set_mouse_interval(seconds); }
    int32_t ui_options() override { return runtime_.ui_options(); }
    void request_break() override;
    void withdraw_break() override;

    int menu_steps(MenuList list, std::vector<MenuStep>* steps) override {
        return runtime_.menu_steps(list, steps);
    }
    uint8_t entry_state(int32_t position, uint32_t hash, const std::string* clipboard) override {
        return uint8_t(enter([&] {
            return clipboard ? runtime_.entry_state(position, hash, clipboard->data(),
                                                    int32_t(clipboard->size()))
                             : runtime_.entry_state(position, 0, nullptr, 0);
        }));
    }
    uint8_t plot_state(int32_t position) override { return runtime_.plot_state(position); }
    int run_menu(int32_t position) override {
        return enter([&] { return runtime_.run_menu(position); });
    }
    int import_text(int32_t position, const std::string& text) override {
        return enter([&] { return runtime_.import_text(position, text); });
    }
    int export_text(int32_t position, std::string* text) override {
        return enter([&] { return runtime_.export_text(position, text); });
    }
    int set_language(int32_t position) override {
        return enter([&] { return runtime_.set_language(position); });
    }
    int choose_plot(int32_t position) override {
        return enter([&] { return runtime_.choose_plot(position); });
    }
    int change_grid(int32_t rows, int32_t columns) override {
        return enter([&] { return runtime_.change_grid(rows, columns); });
    }
    std::string error_text(int status) override {
        const char* text = runtime_.error_text(status);
        return text ? text : "";
    }

    void copy_size(double* width, double* height) override { runtime_.copy_size(width, height); }
    int resize_figure(double x0, double x1, double y0, double y1) override {
        return enter([&] { return runtime_.resize_figure(x0, x1, y0, y1); });
    }
    void mark_subplots_pending() override { runtime_.mark_subplots_pending(); }
    int render_copy(const DrawingOps* ops, void* context, double width, double height) override {
        return enter([&] { return runtime_.render_copy(ops, context, width, height); });
    }
    int render_plain(const DrawingOps* ops, void* context) override {
        return enter([&] { return runtime_.render_plain(ops, context); });
    }
    int instance_text(int letter, std::string* text) override {
        return runtime_.instance_text(letter, text);
    }

    int saved_extensions(const std::string& path, bool embedded, std::string* list) override {
        return AppRuntime::saved_extensions(path, embedded, list);
    }
    int restore(const std::string& path, bool embedded) override {
        return enter([&] { return runtime_.restore(path, embedded); });
    }
    int32_t first_instance() override { return runtime_.first_instance(); }
    int select_instance(int32_t id) override { return runtime_.select_instance(id); }
    int instance_text(int32_t id, int letter, std::string* text) override {
        return runtime_.instance_text(id, letter, text);
    }
    bool instance_options(int32_t id, int32_t* options) override {
        return runtime_.instance_options(id, options);
    }
    bool fixed_window_size(int32_t id, double* width, double* height) override {
        return runtime_.fixed_window_size(id, width, height);
    }
    bool has_header_record(int32_t id) override { return runtime_.has_header_record(id); }
    bool flags_of(int32_t id, uint32_t* flags) override { return runtime_.flags_of(id, flags); }
    void clear_flags(int32_t id, uint32_t bits) override { runtime_.clear_flags(id, bits); }
    int32_t next_changed(int32_t id) override { return runtime_.next_changed(id); }
    bool engine_busy() override { return runtime_.busy(); }
    int redraw(int32_t id) override {
        return enter([&] { return runtime_.redraw(id); });
    }
    int init() override {
        return enter([&] { return runtime_.init(); });
    }
    int close() override {
        return enter([&] { return runtime_.close(); });
    }
    bool number_format(NumberFormat* format) override;
    int close_files() override { return runtime_.close_files(); }
    void set_interactive_highlight(bool on) override { runtime_.set_interactive_highlight(on); }

    AppRuntime& runtime() { return runtime_; }
    // Calls into the runtime under way through this port.
    int depth() const { return depth_; }
    // After each call into the runtime, once none is under way: what it
    // did may have given the timers work.
    std::function<void()> returned;

protected:
    // Runs a call into the runtime counted in the depth.
    template <class Call> int enter(Call call) {
        ++depth_;
        const int result = call();
        if (--depth_ == 0 && returned) returned();
        return result;
    }

private:
    AppRuntime& runtime_;
    int depth_ = 0;
};
