// A transcript of the recording table with every style replaced by S, so
// that a test of where things are drawn reads as the points alone.
#pragma once

#include <string>

inline std::string transcript_geometry(const std::string& transcript) {
    std::string out;
    bool in_style = false;
    for (char c : transcript) {
        if (c == '{') {
            in_style = true;
            out += 'S';
        } else if (c == '}') {
            in_style = false;
        } else if (!in_style) {
            out += c;
        }
    }
    return out;
}
