// In-memory "+readlib" and "+readfn" hooks for tests of library sources: a
// table of hook records whose data word points at a SourceHooks, which
// serves texts by name and extension ("lib.lml", "f.m") and counts every
// read it was asked for.
//
//   SourceHooks hooks;
//   hooks.add("mylib.lml", "function y = f(x)\ny = 2 * x;\n");
//   register_system_libraries(ctx, tables with hooks.table(), n);
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/base/status.h"
#include "engine/core/hooks.h"
#include "system/libraries.h"

class SourceHooks {
public:
    SourceHooks() {
        auto rec = [&](const char* name) {
            BuiltinRecord r{};
            r.handler = handler_address(read_hook);
            r.selector = reinterpret_cast<uintptr_t>(this);
            std::strncpy(r.name, name, sizeof r.name - 1);
            return r;
        };
        table_ = {rec("+readlib"), rec("+readfn"), BuiltinRecord{}};
    }
    SourceHooks(const SourceHooks&) = delete;
    SourceHooks& operator=(const SourceHooks&) = delete;

    const BuiltinRecord* table() const { return table_.data(); }

    // Serves text under "name.ext"; first_line is the line the hook reports.
    void add(const std::string& file, const std::string& text, int first_line = 1,
             bool sandboxed = false) {
        files_[file] = File{text, first_line, sandboxed};
    }
    void remove(const std::string& file) { files_.erase(file); }

    // Serves every function of a text as its own ".m" file holding the text
    // from the function's header to the end: a function of no library is
    // then found wherever its definition stands.
    void add_functions(const std::string& text) {
        size_t line = 0;
        while (line < text.size()) {
            size_t at = text.find_first_not_of(" \t", line);
            if (at != std::string::npos && text.compare(at, 9, "function ") == 0) {
                const std::string name = header_name(text, at + 9);
                if (!name.empty()) add(name + ".m", text.substr(line));
            }
            const size_t eol = text.find('\n', line);
            line = eol == std::string::npos ? text.size() : eol + 1;
        }
    }

    // Reads asked for, by "name.ext" (also those not found).
    int reads(const std::string& file) const {
        auto it = asked_.find(file);
        return it == asked_.end() ? 0 : it->second;
    }
    std::vector<std::string> folders_seen; // folder values the hooks received

private:
    struct File {
        std::string text;
        int first_line;
        bool sandboxed;
    };

    static std::string header_name(const std::string& text, size_t at) {
        const size_t eol = std::min(text.find('\n', at), text.size());
        std::string head = text.substr(at, eol - at);
        const size_t eq = head.find('=');
        const size_t paren = head.find('(');
        if (eq != std::string::npos && (paren == std::string::npos || eq < paren))
            head = head.substr(eq + 1);
        size_t b = head.find_first_not_of(' ');
        size_t e = b;
        while (e < head.size() &&
               (std::isalnum(static_cast<unsigned char>(head[e])) || head[e] == '_'))
            ++e;
        return b == std::string::npos ? "" : head.substr(b, e - b);
    }

    static int read_hook(EngineContext*, const char* name, const char* ext, const char* folder,
                         char* buffer, int size, int* count, int, int* line, uint8_t* sandboxed,
                         uintptr_t data) {
        auto* self = reinterpret_cast<SourceHooks*>(data);
        const std::string file = std::string(name) + "." + (ext ? ext : "");
        self->asked_[file] += 1;
        self->folders_seen.push_back(folder ? folder : "");
        auto it = self->files_.find(file);
        if (it == self->files_.end()) return ST_NOT_HERE;
        const File& f = it->second;
        if (int(f.text.size()) > size) return ST_DATA_OVERFLOW;
        std::memcpy(buffer, f.text.data(), f.text.size());
        *count = int(f.text.size());
        *line = f.first_line;
        *sandboxed = f.sandboxed ? 1 : 0;
        return ST_OK;
    }

    std::vector<BuiltinRecord> table_;
    std::map<std::string, File> files_;
    std::map<std::string, int> asked_;
};
