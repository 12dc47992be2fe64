// A plot style as one line of text, so that a failed comparison shows every
// field of both styles.
#pragma once

#include <cstdio>
#include <string>

#include "graphics/model/plot_style.h"

inline std::string style_text(const PlotStyle& s) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "width %d size %d line '%c' marker '%c' flags %02x draw %02x line %08x "
                  "fill %08x edge %08x face %08x",
                  s.line_width, s.marker_size, s.line_style ? s.line_style : '0',
                  s.marker ? s.marker : '0', unsigned(s.flags), unsigned(s.draw_flags),
                  unsigned(s.line_color), unsigned(s.fill_color), unsigned(s.marker_edge_color),
                  unsigned(s.marker_face_color));
    return buf;
}
