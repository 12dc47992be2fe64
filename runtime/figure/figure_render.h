// Painting an instance's figure through the drawing table installed in the
// block: the window background, every subplot's part of the display list,
// the selection frames. The scratch the renderer works in is the largest
// free block of the graphics heap; a paint that finds it too short grows the
// block and paints again.
#pragma once

#include <cstdint>

#include "graphics/render/drawing/drawing_ops.h"
#include "graphics/render/drawing/paint_break.h"
#include "runtime/block/instance_block.h"

// Renders the subplot whose start record lies at *position of the
// instance's list (the closed one, or the one being written) and advances
// *position past it. False when ops is null, the instance or its list does
// not exist, *position is at the list's end or not at a start record, or
// the list ends with this subplot. *status: 0, or 10001 when the scratch
// was too short, or kPaintHalted when halt stopped it. fitted: the margins
// already hold the labels (a paint fits and lines up every subplot's
// first), else the subplot fits its own.
bool render_subplot(InstanceBlockHeader* block, int32_t id, int32_t* position,
                    const DrawingOps* ops, void* context, int* status, bool fitted = false,
                    PaintBreak* halt = nullptr);

// The shell's paint (background true), printing and copies (false): every
// subplot through the block's drawing table, then the selection frames;
// clears zoom_box_shown and DISPLAY_CHANGED. Lends the renderer enough scratch,
// growing the block when the heap lacks it: 0, or 10001 when the block
// cannot grow that far. An unknown instance paints nothing (0). The paint
// polls the host's break test (the block's cancel test) as it goes: once
// it says stop, what was drawn stays, nothing more is, and the answer is
// kPaintHalted (501).
int render_figure(InstanceBlockHeader** block, int32_t id, bool background);
// The subplots of the list alone, without background or selection frames
// (a copy of one subplot); otherwise as render_figure.
int render_figure_plain(InstanceBlockHeader** block, int32_t id);
// The layout of a paint through the block's drawing table, drawing
// nothing: the margins fitted and lined up, the geometry of the control
// rows, tab stops, legend and open pop-up written into the list, where the
// hit test and the drag tracker read it. A redraw rebuilds the list without
// that geometry; laid out again at once, the next press finds what the
// window shows. Leaves DISPLAY_CHANGED and the zoom box alone; nothing
// without a table; scratch and status as render_figure.
int lay_out_figure(InstanceBlockHeader** block, int32_t id);

// The rectangle a copy of the figure covers: the only selected subplot's
// outer rectangle, else in a free layout the subplots' bounding rectangle,
// else the figure extent. Outputs may be null; untouched for an unknown
// instance.
void figure_copy_rect(InstanceBlockHeader* block, int32_t id, double* x0, double* x1, double* y0,
                      double* y1);

// The rectangle around the grid's outer rectangles, with subplot 0's axis
// directions: where its x0 > x1 the low edge takes the maximum.
void subplots_bounding_rect(InstanceBlockHeader* block, int32_t id, double* x0, double* x1,
                            double* y0, double* y1);

// The instance's list as a paint finds it (the closed one, or the one
// being written) and the scratch lent with it: while any list is open, the
// open block's room after its write index; otherwise the largest free
// block of the heap, found by a walk that may compact, so the list is
// located after it. False, the scratch still set, when there is no list.
struct FigureListScratch {
    double* list = nullptr;
    int32_t length = 0;
    double* scratch = nullptr;
    int32_t scratch_length = 0;
};
bool figure_list_and_scratch(InstanceBlockHeader* block, int32_t id, FigureListScratch* out);
