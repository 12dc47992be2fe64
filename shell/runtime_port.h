// What the window's view, menus and document ask of the application
// runtime, as one narrow interface: the shell runs it on the real runtime
// (AppRuntimePort) and its tests on a recording fake. Add a method here
// when a window part needs one more thing of the runtime; keep it a thin
// forward to runtime/runtime.h.
#pragma once

#include <cstdint>
#include <string>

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
    virtual int wheel(double x, double y, double notches) = 0;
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

    // The text windows: the current instance's text of a letter ('v' its
    // about text, 'h' its help text) as UTF-8; non-zero when there is none.
    virtual int instance_text(int letter, std::string* text) = 0;
};

// The port on a real runtime, which it does not own.
class AppRuntimePort : public RuntimePort {
public:
    explicit AppRuntimePort(AppRuntime& runtime) : runtime_(runtime) {}

    bool has_block() const override { return runtime_.block() != nullptr; }
    bool busy() const override;

    int paint(const DrawingOps* ops, void* context) override {
        return runtime_.paint(ops, context);
    }
    int set_client_size(double width, double height) override {
        return runtime_.set_client_size(width, height);
    }
    int mouse(AppRuntime::MouseAction action, double x, double y, bool shift) override {
        return runtime_.mouse(action, x, y, shift);
    }
    int wheel(double x, double y, double notches) override { return runtime_.wheel(x, y, notches); }
    int cursor(double x, double y, bool shift) override { return runtime_.cursor(x, y, shift); }
    int key(uint16_t code, bool* taken) override { return runtime_.key(code, taken); }
    int idle() override { return runtime_.idle(); }
    int process_flags() override { return runtime_.process_flags(); }

    int gui_command(const std::string& name) override { return runtime_.gui_command(name); }
    bool gui_enabled(const std::string& name) override { return runtime_.gui_enabled(name); }
    bool gui_checked(const std::string& name, bool* mixed) override {
        return runtime_.gui_checked(name, mixed);
    }
    int undo() override { return runtime_.undo(); }
    int redo() override { return runtime_.redo(); }

    // The text windows.
    int instance_text(int letter, std::string* text) override {
        return runtime_.instance_text(letter, text);
    }

    AppRuntime& runtime() { return runtime_; }

private:
    AppRuntime& runtime_;
};
