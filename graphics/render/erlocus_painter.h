// The extended root locus: the shading of a record of opcode 48, computed
// for the pixels of the current view each time the subplot is drawn. A
// pixel's colour tells how far the stored polynomial, whose lower
// coefficients have the stored covariance, is from having a root there.
#pragma once

#include <cstdint>

#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"
#include "graphics/render/drawing/drawing_ops.h"

// The parts of a record, once its counts agree with its length.
struct ErlocusData {
    int32_t m;              // degree
    const double* p;        // m + 1 coefficients, highest power first
    const double* cov;      // m x m, row by row
    int32_t d;              // levels
    const double* levels;   // d, squared
    const uint8_t* colours; // 3d bytes: red, green, blue of each level
};

// False unless m is whole and >= 1, d whole and >= 0, and
// 3 + m(m + 1) + d + (3d + 7) / 8 is the record's n.
bool erlocus_read_record(const ListRecord& r, ErlocusData* out);

// The least weighted change of the m lower coefficients that puts a root
// at a + ib; powers holds 2m doubles.
double erlocus_margin(const ErlocusData& e, double a, double b, double* powers);

// Shades the visible part of the subplot row by row through
// draw_rgb_image, evaluating the upper half-plane only and drawing each
// row again mirrored. At most one evaluation per drawing unit: a host with
// finer device pixels gets the rows zoomed. 0, or 10001 when the scratch
// cannot hold a row; a record that fails the check draws nothing.
int painter_erlocus(const ListRecord& r, const SubplotRecord* s, double* scratch,
                    int32_t scratch_length, const DrawingOps* ops, void* context);
