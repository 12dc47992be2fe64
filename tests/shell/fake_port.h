// A runtime port that records what the window asked of it, answers from
// fields the test sets, and counts the calls that would enter engine code.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/runtime_port.h"

// FakePort answers every RuntimePort call without an engine. Calls that would run engine code go
// through record(), which appends a line to `calls`, counts an engine entry and returns `result`.
// Queries such as display_changed, the can_ checks, copy_size and the break calls only append to
// `calls`, so they are not counted in engine_entries. Tests set the public fields before use to
// choose the answers.
class FakePort : public RuntimePort {
public:
    std::vector<std::string> calls; // one line per call: "mouse down 10 20 0", ...
    int engine_entries = 0;         // calls that would run engine code
    bool block = true;
    // Feeds both busy() and engine_busy().
    bool is_busy = false;
    int result = 0;      // what the calls return
    int cursor_code = 0; // what cursor() answers
    bool key_taken = true;
    bool enabled = true;
    bool checked = false;

    bool has_block() const override { return block; }
    // Mutable, so the const busy() can count its calls.
    mutable int busy_checks = 0; // how often a timer or an input asked busy()
    bool busy() const override {
        ++busy_checks;
        return is_busy;
    }
    int paint(const DrawingOps*, void*) override { return record("paint"); }
    int set_client_size(double width, double height) override {
        return record("size " + number(width) + " " + number(height));
    }
    int mouse(AppRuntime::MouseAction action, double x, double y, bool shift) override {
        // Indexed by the integer value of `action`, so these names must follow the order of
        // AppRuntime::MouseAction.
        static const char* const names[] = {"down", "move", "up", "double", "context", "hover"};
        const int st = record(std::string("mouse ") + names[int(action)] + " " + number(x) + " " +
                              number(y) + (shift ? " 1" : " 0"));
        // Each mouse call takes the front of mouse_results. For example, {5, 0} makes the first
        // two calls return 5 and then 0, and later calls return `result`.
        if (mouse_results.empty()) return st;
        const int next = mouse_results.front();
        mouse_results.erase(mouse_results.begin());
        return next;
    }
    int wheel(double x, double y, double notches, bool shift) override {
        return record("wheel " + number(x) + " " + number(y) + " " + number(notches) +
                      (shift ? " 1" : " 0"));
    }
    int cursor(double x, double y, bool shift) override {
        // Records the call but returns cursor_code, not `result`.
        record("cursor " + number(x) + " " + number(y) + (shift ? " 1" : " 0"));
        return cursor_code;
    }
    int key(uint16_t code, bool* taken) override {
        *taken = key_taken;
        return record("key " + std::to_string(code));
    }
    int idle() override { return record("idle"); }
    int process_flags() override { return record("flags"); }
    int gui_command(const std::string& name) override { return record("gui " + name); }
    bool gui_enabled(const std::string& name) override {
        record("enabled " + name);
        return enabled;
    }
    bool gui_checked(const std::string& name, bool* mixed) override {
        record("checked " + name);
        *mixed = mixed_names.count(name) != 0;
        return checked || checked_names.count(name) != 0;
    }
    int undo() override { return record("undo"); }
    int redo() override { return record("redo"); }

    // The view's and the frame's.
    bool changed = false;                // what display_changed() answers
    std::vector<int> mouse_results;      // what the mouse calls answer, in turn, before `result`
    // Kept so a test can check which table the window handed over.
    const DrawingOps* measure = nullptr; // the table set for the mouse runners
    double mouse_interval = 0;
    bool pending = true; // what engine_pending() and idle_pending() answer
    int resume() override { return record("resume"); }
    bool engine_pending() override { return pending; }
    bool idle_pending() override { return pending; }
    bool display_changed() override {
        // Appended directly rather than through record(), so it is not counted as an engine entry.
        calls.push_back("changed");
        return changed;
    }
    bool can_undo() override {
        calls.push_back("can undo");
        return enabled;
    }
    bool can_redo() override {
        calls.push_back("can redo");
        return enabled;
    }
    bool can_select_all() override {
        calls.push_back("can select all");
        return enabled;
    }
    void set_measure_context(const DrawingOps* ops, void*) override { measure = ops; }
    void set_mouse_interval(double seconds) override { mouse_interval = seconds; }
    void request_break() override { calls.push_back("break"); }
    void withdraw_break() override { calls.push_back("withdraw"); }
    int32_t options = 0; // what ui_options() answers
    int32_t ui_options() override { return options; }

    // The menus: the lists the test sets (by MenuList), the states they
    // answer, the texts an export gives and the status a menu call returns.
    std::set<std::string> checked_names, mixed_names;
    std::map<int, std::vector<MenuStep>> lists;
    uint8_t entry_bits = 1;
    uint8_t plot_bits = 1;
    std::string exported;
    std::string message;
    int menu_result = 0;

    int menu_steps(MenuList list, std::vector<MenuStep>* steps) override {
        *steps = lists[int(list)];
        return 0;
    }
    uint8_t entry_state(int32_t position, uint32_t hash, const std::string* clipboard) override {
        // When there is no clipboard the line ends in "none", so tests can tell the two cases
        // apart.
        record("state " + std::to_string(position) + " " + std::to_string(hash) +
               (clipboard ? " " + *clipboard : std::string(" none")));
        return entry_bits;
    }
    uint8_t plot_state(int32_t position) override {
        record("plot state " + std::to_string(position));
        return plot_bits;
    }
    int run_menu(int32_t position) override {
        record("run menu " + std::to_string(position));
        return menu_result;
    }
    int import_text(int32_t position, const std::string& text) override {
        record("import " + std::to_string(position) + " " + text);
        return menu_result;
    }
    int export_text(int32_t position, std::string* text) override {
        record("export " + std::to_string(position));
        *text = exported;
        return menu_result;
    }
    int set_language(int32_t position) override {
        record("language " + std::to_string(position));
        return menu_result;
    }
    int choose_plot(int32_t position) override {
        record("choose " + std::to_string(position));
        return menu_result;
    }
    int change_grid(int32_t rows, int32_t columns) override {
        return record("grid " + std::to_string(rows) + " " + std::to_string(columns));
    }
    std::string error_text(int) override { return message; }

    // Copy, printing and texts. A render draws with `drawing` when set.
    double copy_width = 100, copy_height = 100;
    std::map<int, std::string> texts; // by letter; a missing one is empty (10041)
    std::function<void(const DrawingOps*, void*)> drawing;
    void copy_size(double* width, double* height) override {
        calls.push_back("copy size");
        *width = copy_width;
        *height = copy_height;
    }
    int resize_figure(double x0, double x1, double y0, double y1) override {
        return record("resize " + number(x0) + " " + number(x1) + " " + number(y0) + " " +
                      number(y1));
    }
    void mark_subplots_pending() override { calls.push_back("pending"); }
    int render_copy(const DrawingOps* ops, void* context, double width, double height) override {
        if (drawing) drawing(ops, context);
        return record("render copy " + number(width) + " " + number(height));
    }
    int render_plain(const DrawingOps* ops, void* context) override {
        if (drawing) drawing(ops, context);
        return record("render plain");
    }
    int instance_text(int letter, std::string* text) override {
        record(std::string("text ") + char(letter));
        const auto found = texts.find(letter);
        // An empty text counts as missing.
        if (found == texts.end() || found->second.empty()) return 10041;
        *text = found->second;
        return 0;
    }

    // The document's and the application's. One instance, `instance`, whose
    // texts are those above, its flags `flags`, its options `options`.
    int32_t instance = 0;
    uint32_t flags = 0;
    // Records the request and always answers with an empty list and status 0.
    int saved_extensions(const std::string& path, bool embedded, std::string* list) override {
        calls.push_back("extensions " + path + (embedded ? " 1" : " 0"));
        list->clear();
        return 0;
    }
    int restore(const std::string& path, bool embedded) override {
        return record("restore " + path + (embedded ? " 1" : " 0"));
    }
    int32_t first_instance() override { return instance; }
    int select_instance(int32_t id) override {
        calls.push_back("select " + std::to_string(id));
        // Only the one instance can be selected. Any other id gets 10042.
        return id == instance ? 0 : 10042;
    }
    int instance_text(int32_t id, int letter, std::string* text) override {
        if (id != instance) return 10042;
        return instance_text(letter, text);
    }
    bool instance_options(int32_t id, int32_t* out) override {
        *out = options;
        return id == instance;
    }
    bool fixed_window_size(int32_t, double*, double*) override { return false; }
    bool has_header_record(int32_t id) override { return id == instance; }
    bool flags_of(int32_t id, uint32_t* out) override {
        *out = flags;
        return id == instance;
    }
    void clear_flags(int32_t id, uint32_t bits) override {
        if (id == instance) flags &= ~bits;
    }
    // With `changed` set and instance 0, a pass starting from -1 returns 0, and the next call from
    // 0 returns -1, which ends the pass.
    int32_t next_changed(int32_t id) override { return changed && id < instance ? instance : -1; }
    bool engine_busy() override { return is_busy; }
    int redraw(int32_t id) override { return record("redraw " + std::to_string(id)); }
    int init() override { return record("init"); }
    int close() override { return record("close"); }
    // Reports that there is no number format to store.
    bool number_format(NumberFormat*) override { return false; }
    int close_files() override {
        calls.push_back("close files");
        return 0;
    }
    void set_interactive_highlight(bool on) override {
        calls.push_back(on ? "highlight 1" : "highlight 0");
    }

protected:
    // The only place that counts engine entries and returns `result`.
    int record(const std::string& line) {
        calls.push_back(line);
        ++engine_entries;
        return result;
    }
    // to_string gives six decimals. The trailing zeros are dropped, and then a bare point is
    // dropped too: 10.0 becomes "10.000000", then "10.", then "10", while 2.5 becomes "2.5".
    static std::string number(double value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }
};
