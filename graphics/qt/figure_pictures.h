// A figure as a picture: painted through the Qt drawing table into a
// QImage (PNG), an SVG or a PDF of the figure's size in drawing units. The
// caller's paint function draws the figure with the table and context it is
// given, as the window's paint does.
#pragma once

#include <QImage>
#include <QString>

#include "graphics/render/drawing_ops.h"

// (table, context, data): the figure drawn through them; a status.
using FigurePaintFn = int (*)(const DrawingOps* ops, void* context, void* data);

// Paints into the image (its size in device pixels, `scale` of them a
// drawing unit), filled with the window colour first and antialiased. An
// image of no pixels is left as it is.
int paint_figure(QImage* image, double scale, FigurePaintFn paint, void* data);

enum class PictureKind { png, svg, pdf, unknown };
PictureKind picture_kind(const QString& path);

// Writes the figure of width x height drawing units into the file, its
// kind from the extension: 0, or 1 when it cannot be written. A PNG is
// width x scale by height x scale pixels and is kept in *image.
int write_figure_picture(const QString& path, double width, double height, double scale,
                         FigurePaintFn paint, void* data, QImage* image);
