// A figure as a picture: painted through the Qt drawing table into a
// QImage (PNG), an SVG or a PDF of the figure's size in drawing units. The
// caller's paint function draws the figure with the table and context it is
// given, as the window's paint does.
#pragma once

#include <QImage>
#include <QString>

#include "graphics/render/drawing/drawing_ops.h"

// (table, context, data): the figure drawn through them; a status.
using FigurePaintFn = int (*)(const DrawingOps* ops, void* context, void* data);

// Paints into the image (its size in device pixels, `scale` of them a
// drawing unit), filled with the window colour first and antialiased. An
// image of no pixels is left as it is.
int paint_figure(QImage* image, double scale, FigurePaintFn paint, void* data);

enum class PictureKind { png, svg, pdf, unknown };
PictureKind picture_kind(const QString& path);

// A PNG has at most kPicturePixels pixels (8192 x 8192, 256 MiB of image,
// which the window's figures reach only at absurd scales, and beyond which
// the renderer leaves images out) and at most kPictureSide on a side (what
// the painter handles). SVG and PDF are not limited by pixels, only by
// kVectorSide units on a side (what a QSize holds).
constexpr double kPicturePixels = double(int64_t(1) << 26);
constexpr double kPictureSide = 32767;
constexpr double kVectorSide = double(int64_t(1) << 30);

// The size of the picture of a figure of width x height drawing units: a
// PNG's pixels at the scale, an SVG's or PDF's units, rounded.
void picture_size(PictureKind kind, double width, double height, double scale, double* w,
                  double* h);

enum class PictureStatus {
    written,
    unknown_kind,
    too_small,    // below one pixel (or unit) on a side
    too_large,    // above the limits
    too_detailed, // an SVG or PDF past kVectorUnits: nothing written
    no_memory,    // a PNG's image could not be made
    halted,       // the stop test said so: nothing written
    cannot_write,
};

// Whether the picture's work should stop (the break request).
struct PictureStop {
    bool (*test)(void* context) = nullptr;
    void* context = nullptr;
};

// Writes the figure of width x height drawing units into the file, its
// kind from the extension; a PNG is picture_size's pixels, opaque, and is
// kept in *image. The file is written whole or not at all: one there before stays
// as it was unless the new one is complete. The stop test is asked once
// the figure is painted and while the file is written (a PNG while it is
// encoded).
PictureStatus write_figure_picture(const QString& path, double width, double height, double scale,
                                   FigurePaintFn paint, void* data, QImage* image,
                                   PictureStop stop = PictureStop());
