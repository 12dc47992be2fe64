// The payload layouts of the raster records that image and pcolor write
// and the renderer and the hit test read: an image (opcodes 10 and 11) and
// a pseudo-colour grid (opcode 12).
#pragma once

#include <cstdint>

#include "graphics/model/display_list.h"

// Payload positions of an image record: flags, rows, columns, x0, y0,
// width, height, then the samples from kImageSamples on.
constexpr int32_t kImageSamples = 7;
constexpr uint32_t kImageRgb = 0x1;
constexpr uint32_t kImageIntegerZoom = 0x2;
// Sampling mode in bits 2-3: 1 bilinear, 3 bicubic, anything else nearest.
constexpr int kImageSamplingShift = 2;

// Flags of a pseudo-colour record (payload position 4): how x and y are
// given.
constexpr uint32_t kCellsXVector = 0x1;
constexpr uint32_t kCellsXMatrix = 0x2;
constexpr uint32_t kCellsYVector = 0x4;
constexpr uint32_t kCellsYMatrix = 0x8;
// The values of a pseudo-colour record start after the short style, the
// flags and the row and column counts.
constexpr int32_t kCellsValues = kShortStyleSize + 3;
