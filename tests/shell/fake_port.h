// A runtime port that records what the window asked of it, answers from
// fields the test sets, and counts the calls that would enter engine code.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shell/runtime_port.h"

class FakePort : public RuntimePort {
public:
    std::vector<std::string> calls; // one line per call: "mouse down 10 20 0", ...
    int engine_entries = 0;         // calls that would run engine code
    bool block = true;
    bool is_busy = false;
    int result = 0;      // what the calls return
    int cursor_code = 0; // what cursor() answers
    bool key_taken = true;
    bool enabled = true;
    bool checked = false;

    bool has_block() const override { return block; }
    bool busy() const override { return is_busy; }
    int paint(const DrawingOps*, void*) override { return record("paint"); }
    int set_client_size(double width, double height) override {
        return record("size " + number(width) + " " + number(height));
    }
    int mouse(AppRuntime::MouseAction action, double x, double y, bool shift) override {
        static const char* const names[] = {"down", "move", "up", "double", "context"};
        return record(std::string("mouse ") + names[int(action)] + " " + number(x) + " " +
                      number(y) + (shift ? " 1" : " 0"));
    }
    int wheel(double x, double y, double notches) override {
        return record("wheel " + number(x) + " " + number(y) + " " + number(notches));
    }
    int cursor(double x, double y, bool shift) override {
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
        *mixed = false;
        return checked;
    }
    int undo() override { return record("undo"); }
    int redo() override { return record("redo"); }

    // The text windows: texts by letter; a letter without one answers 10041.
    std::map<int, std::string> texts;
    int instance_text(int letter, std::string* text) override {
        record(std::string("text ") + char(letter));
        auto it = texts.find(letter);
        if (it == texts.end()) return 10041;
        *text = it->second;
        return 0;
    }

protected:
    int record(const std::string& line) {
        calls.push_back(line);
        ++engine_entries;
        return result;
    }
    static std::string number(double value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }
};
