// A drawing table that writes every call as one line of text instead of
// drawing: the transcript ozm-app prints for `draw -` and the renderer's
// tests compare. Text is measured with fixed metrics so that transcripts do
// not depend on fonts: em = size x 4/3 (size <= 0: 12 points; the figure's
// default font 9), a code point 0.6 em wide, line spacing 1.2 em, descent
// -0.2 em, 0.4 x ascent = 0.32 em; a device pixel is one unit.
//
// Lines: clip X0 X1 Y0 Y1 | unclip | rect X0 Y0 X1 Y1 | scale |
// polyline N S X,Y ... | ellipse CX CY RX RY S | text X Y A C "T" |
// measure "T" | font NAME SIZE STYLE C | image X Y W H ZX ZY R G B, with S
// {W LS MK FL DF LINE FILL EDGE FACE}, colours #rrggbbaa or -, numbers
// rounded to 0.01 without trailing zeros, planes as FNV-1a hashes.
#pragma once

#include <string>

#include "graphics/render/drawing/drawing_ops.h"

class DrawingRecorder {
public:
    DrawingRecorder();
    DrawingRecorder(const DrawingRecorder&) = delete;
    DrawingRecorder& operator=(const DrawingRecorder&) = delete;

    // Every slot filled and the screen's numbers; a test may empty slots.
    DrawingOps& ops() { return ops_; }
    // The same table measuring with the same metrics, recording nothing and
    // drawing nothing: what lays a figure out as a transcript's paint does
    // between paints.
    const DrawingOps& measuring_ops() const { return measuring_; }
    void* context() { return this; }
    const std::string& transcript() const { return out_; }
    // Forgets the transcript and selects the figure's default font again.
    void clear();

    // The state the operations keep, for the static callbacks.
    std::string out_;
    double font_size_ = 9.0;

private:
    DrawingOps ops_;
    DrawingOps measuring_;
};

// A number as the transcript writes it: rounded to 0.01, no trailing
// zeros, 0 for -0, nan, inf and -inf.
std::string transcript_number(double v);
