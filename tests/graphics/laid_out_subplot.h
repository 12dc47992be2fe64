// A subplot laid out as a 640 x 480 figure with the default margins and
// the recording table's metrics (characters 9.6 wide, lines 19.2 high):
// plot rectangle 38.4 .. 630.4 by 28.8 .. 451.2; and the lines of a
// transcript that start with one word.
#pragma once

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/model/scales.h"

inline SubplotRecord laid_out_subplot(double x0, double x1, double y0, double y1,
                                      uint32_t flags = 0) {
    SubplotRecord s;
    std::memset(&s, 0, sizeof s);
    subplot_reset(&s);
    scale_set_rect(&s, 0, 640, 0, 480);
    subplot_set_text_metrics(&s, 9.6, 19.2, 9.6, 19.2, 19.2);
    subplot_set_margins(&s, 4, 1, 1.5, 1.5, 0, 0);
    s.scale_flags = flags;
    scale_set_limits(&s, x0, x1, y0, y1);
    return s;
}

inline std::vector<std::string> transcript_lines(const std::string& transcript,
                                                 const std::string& start) {
    std::vector<std::string> out;
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, start.size(), start) == 0) out.push_back(line);
    return out;
}
