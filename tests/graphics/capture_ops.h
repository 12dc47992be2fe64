// A drawing table that keeps what it was asked to draw as values: images
// with their planes, texts, polylines and ellipses. Text measures 10
// units a byte and 10 high; a device pixel is one unit. Tests empty the
// slots they do without.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/render/drawing/drawing_ops.h"

struct CapturedImage {
    double x, y;
    int32_t width, height;
    // Each plane holds width × height bytes row by row; at(1, 2) on a width of 4 reads index 9.
    std::vector<uint8_t> red, green, blue;
    // A pixel as 0xRRGGBB.
    uint32_t at(int32_t i, int32_t j) const {
        const size_t k = size_t(j) * size_t(width) + size_t(i);
        return uint32_t(red[k]) << 16 | uint32_t(green[k]) << 8 | blue[k];
    }
};

struct CapturedText {
    double x, y;
    std::string text;
    uint32_t align;
    // Records whether a colour pointer was passed; colour is 0 when it was not.
    bool coloured;
    ColorWord colour;
};

struct CapturedLine {
    std::vector<double> x, y;
    PlotStyle style;
};

struct CapturedEllipse {
    double cx, cy, rx, ry;
    PlotStyle style;
};

class CaptureOps {
public:
    CaptureOps() {
        // Slots not set below keep their kNullDrawingOps entries. The lambdas capture nothing, so
        // they convert to plain function pointers and reach this object through the context
        // argument, which must be context().
        ops_ = kNullDrawingOps;
        ops_.draw_polyline = [](const double* x, const double* y, int32_t n, const PlotStyle* s,
                                void* c) {
            // The n points are copied, so the record stays valid after the caller's arrays are
            // gone.
            self(c)->lines.push_back({{x, x + n}, {y, y + n}, *s});
        };
        ops_.draw_ellipse = [](double cx, double cy, double rx, double ry, const PlotStyle* s,
                               void* c) {
            self(c)->ellipses.push_back({cx, cy, rx, ry, *s});
        };
        ops_.draw_text = [](double x, double y, const char* t, int32_t n, uint32_t align,
                            const ColorWord* colour, void* c) {
            self(c)->texts.push_back(
                {x, y, std::string(t, size_t(n)), align, colour != nullptr, colour ? *colour : 0});
        };
        ops_.measure_text = [](const char*, int32_t n, double* w, double* h, double* descent,
                               double* ascent, void*) {
            // A null output is skipped; 'abc' measures 30 wide and 10 high.
            if (w) *w = 10.0 * n;
            if (h) *h = 10.0;
            if (descent) *descent = -2.0;
            if (ascent) *ascent = 3.2;
        };
        ops_.select_font = [](const char*, double, int32_t, const ColorWord*, void*) {};
        ops_.draw_rgb_image = [](double x, double y, int32_t w, int32_t h, int32_t, int32_t,
                                 const uint8_t* r, const uint8_t* g, const uint8_t* b, void* c) {
            const size_t n = size_t(w) * size_t(h);
            // Each plane copies w × h bytes; the two unnamed sizes are ignored.
            self(c)->images.push_back({x, y, w, h, {r, r + n}, {g, g + n}, {b, b + n}});
        };
        ops_.query_scale = [](double* sx, double* sy, void*) { *sx = *sy = 1.0; };
    }
    // Copying is refused because ops calls reach the object whose address context() handed out.
    CaptureOps(const CaptureOps&) = delete;
    CaptureOps& operator=(const CaptureOps&) = delete;

    DrawingOps& ops() { return ops_; }
    void* context() { return this; }
    // Empties the records between draws; the ops table stays as it is.
    void clear() {
        images.clear();
        texts.clear();
        lines.clear();
        ellipses.clear();
    }

    std::vector<CapturedImage> images;
    std::vector<CapturedText> texts;
    std::vector<CapturedLine> lines;
    std::vector<CapturedEllipse> ellipses;

private:
    static CaptureOps* self(void* c) { return static_cast<CaptureOps*>(c); }
    DrawingOps ops_;
};
