// A display sink for tests: it gathers the text (line ends as "\n"), records
// the buffering requests, refuses one descriptor and can ask the display to
// stop after a number of lines.
#pragma once

#include <string>
#include <vector>

#include "engine/textio/display.h"

struct DisplayCapture {
    std::string text;
    std::vector<int> buffering; // fd * 10 + mode
    int bad_fd = 9;             // probe answers 302
    int stop_after_lines = -1;  // -1: never
    int lines = 0;
};

inline DisplayCapture& capture() {
    static DisplayCapture c;
    return c;
}

inline const DisplaySink* capture_sink() {
    static const DisplaySink sink{
        [](EngineContext*, int, const char* bytes, int n) {
            capture().text.append(bytes, size_t(n));
            return 0;
        },
        [](EngineContext*, int) {
            capture().text += '\n';
            ++capture().lines;
            return 0;
        },
        [](EngineContext*, int fd, int mode) {
            capture().buffering.push_back(fd * 10 + mode);
            return 0;
        },
        [](EngineContext*, int fd) { return fd == capture().bad_fd ? 302 : 0; },
        [](EngineContext*) {
            const DisplayCapture& c = capture();
            return c.stop_after_lines >= 0 && c.lines >= c.stop_after_lines;
        },
    };
    return &sink;
}

inline void capture_reset() {
    capture() = DisplayCapture{};
}
