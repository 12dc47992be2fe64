// Formats a text with the buffer grown until it fits, as the rich-text
// display will, and records the reports of the three callbacks.
#pragma once

#include <string>
#include <vector>

#include "formats/markup/markup.h"

struct MarkupRun {
    int status = 0;
    std::string text;
};

inline MarkupRun markup_run(const std::string& src, const MarkupStyle* style = nullptr,
                            const char* line_end = "\n") {
    MarkupRun r;
    int64_t size = 2 * (int64_t)src.size();
    for (;;) {
        std::vector<char> buf((size_t)size + 1);
        char* out = nullptr;
        int64_t len = 0;
        r.status = markup_format(&out, line_end, src.data(), (int64_t)src.size(), buf.data(), size,
                                 style, 0, &len);
        if (r.status != 1 || size > 10 * (int64_t)src.size() + 65536) {
            if (r.status == 0) r.text.assign(out, (size_t)len);
            return r;
        }
        size = size ? 2 * size : 16;
    }
}

// One call with a buffer large enough for small texts (reports come once).
inline MarkupRun markup_once(const std::string& src, const MarkupStyle* style) {
    MarkupRun r;
    std::vector<char> buf(1 << 16);
    char* out = nullptr;
    int64_t len = 0;
    r.status = markup_format(&out, "\n", src.data(), (int64_t)src.size(), buf.data(),
                             (int64_t)buf.size(), style, 0, &len);
    if (r.status == 0) r.text.assign(out, (size_t)len);
    return r;
}

inline std::string markup_plain(const std::string& src) {
    return markup_run(src).text;
}
