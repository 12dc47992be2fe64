// The built-in manipulations. A press opens one undo step and a release
// stores the layout variables, so that one press is one undo level. The
// zooms and drags act on subplot k and, while k is not synchronised, on the
// subplots of zoom_mask, each at the point translated into its plot
// rectangle; synchronised subplots follow k through
// sync_after_manipulation. The block may move in every draw, so records
// are found again after run_draw_handlers.
#include "runtime/figure/input/manipulations.h"

#include <cmath>

#include "graphics/model/camera.h"
#include "graphics/model/scales.h"
#include "graphics/render/drawing/drawing_ops.h"
#include "graphics/render/input/zoom.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/input/mouse_runners.h"
#include "runtime/figure/layout_variables.h"
#include "runtime/handlers/handler_runners.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr uint32_t kOneToOne = 0x200;
constexpr uint32_t kEqualAspectOrOneToOne = 0x240;
constexpr uint32_t kLegendLeft = 0x400000;
constexpr uint32_t kLegendBottom = 0x800000;
constexpr uint32_t kOverviewDragValid = 0x20000;

SubplotRecord* subplot_of(InstanceBlockHeader* block, int32_t id, int32_t k) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || k < 0 || k >= subplot_grid_count(r)) return nullptr;
    return &r->subplots[k];
}

// The subplot of a press: 0, 10042 without the instance,
// kMouseNothingToDo outside its grid.
int press_subplot(InstanceBlockHeader* block, int32_t id, int32_t k, SubplotRecord** s) {
    if (find_instance_record(block, id) == nullptr) return ST_VK_NO_INSTANCE;
    *s = subplot_of(block, id, k);
    return *s != nullptr ? 0 : kMouseNothingToDo;
}

void set_flags(InstanceBlockHeader* block, int32_t id, uint32_t on) {
    if (uint32_t* f = instance_flags(block, id)) *f |= on;
}

double pick_distance(const InstanceBlockHeader* block) {
    const DrawingOps* ops = block->callbacks.drawing_ops;
    return (ops != nullptr ? ops : &kNullDrawingOps)->pick_distance;
}

bool is_zoom(int32_t kind) {
    return kind == kActionZoom || kind == kActionZoomReversed;
}

bool is_zoom_x(int32_t kind) {
    return kind == kActionZoomX || kind == kActionZoomXReversed;
}

bool is_camera(int32_t kind) {
    return kind >= kActionOrbit && kind <= kActionDollyForward;
}

// Modes 2 and 3 zoom out with Shift, modes 6 and 7 without.
bool zoom_out_wanted(int32_t kind, bool shift) {
    return kind == kActionZoom || kind == kActionZoomX ? shift : !shift;
}

// Mode 4 drags along x with Shift, mode 8 without.
bool drag_along_x(int32_t kind, bool shift) {
    return kind == (shift ? kActionDrag : kActionDragReversed);
}

// Subplot k, then, while k follows no synchronisation group, every other
// subplot of zoom_mask: apply(k's record, the record to change).
// Synchronised subplots take k's scale between the two.
template <class Apply>
void for_following(InstanceBlockHeader* block, int32_t id, int32_t k, Apply apply) {
    InstanceRecord* r = find_instance_record(block, id);
    SubplotRecord* from = &r->subplots[k];
    apply(from, from);
    sync_after_manipulation(block, id, k);
    if (from->sync_mode != 1) return;
    const int32_t n = subplot_grid_count(r);
    for (int32_t j = 0; j < n; ++j)
        if (j != k && (block->zoom_mask >> j & 1u) != 0) apply(from, &r->subplots[j]);
}

// The end of a zoom or a drag: the subplots of the mask selected again and
// the layout stored in the press's undo level.
void end_manipulation(InstanceBlockHeader** block_ref, int32_t id, uint32_t flags) {
    if (InstanceRecord* r = find_instance_record(*block_ref, id))
        r->selection = int32_t((*block_ref)->zoom_mask);
    store_layout_variables(block_ref, id);
    InstanceBlockHeader* block = *block_ref;
    set_flags(block, id, flags);
    block->zoom_box_shown = 0;
    block->drag_kind = 0;
}

// --- Zoom ---------------------------------------------------------------------

int zoom_release(InstanceBlockHeader** block, int32_t id, int32_t k, int32_t kind, bool shift) {
    InstanceBlockHeader* b = *block;
    const bool out = zoom_out_wanted(kind, shift);
    for_following(b, id, k, [&](const SubplotRecord* from, SubplotRecord* to) {
        double px = b->drag_start[0], py = b->drag_start[1];
        subplot_translate_point(from, to, &px, &py);
        if (out) {
            zoom_out(to, px, py);
            return;
        }
        double cx = b->drag_current[0], cy = b->drag_current[1];
        subplot_translate_point(from, to, &cx, &cy);
        zoom_to_rect(to, px, cx, py, cy);
    });
    run_draw_handlers(block, id);
    end_manipulation(block, id, DISPLAY_CHANGED | REPAINT);
    return 0;
}

int zoom_x_release(InstanceBlockHeader** block, int32_t id, int32_t k, int32_t kind, bool shift) {
    InstanceBlockHeader* b = *block;
    if (subplot_of(b, id, k)->scale_flags & kEqualAspectOrOneToOne) {
        b->zoom_box_shown = 0;
        b->drag_kind = 0;
        return kMouseNothingToDo;
    }
    const bool out = zoom_out_wanted(kind, shift);
    for_following(b, id, k, [&](const SubplotRecord* from, SubplotRecord* to) {
        double px = b->drag_start[0], cx = b->drag_current[0];
        subplot_translate_point(from, to, &px, nullptr);
        subplot_translate_point(from, to, &cx, nullptr);
        if (out)
            zoom_x_out(to, px);
        else
            zoom_x_to_interval(to, px, cx);
    });
    run_draw_handlers(block, id);
    end_manipulation(block, id, DISPLAY_CHANGED);
    return 0;
}

int zoom_drag(InstanceBlockHeader* block, int32_t id, SubplotRecord* s, int32_t kind, bool shift,
              double x, double y) {
    if (s->is_3d || zoom_out_wanted(kind, shift)) {
        block->drag_start[0] = x;
        block->drag_start[1] = y;
        return 0;
    }
    clamp_to_plot_rect(s, &x, &y);
    block->zoom_box_shown = 1;
    block->drag_current[0] = x;
    block->drag_current[1] = y;
    set_flags(block, id, DISPLAY_CHANGED);
    return 0;
}

int zoom_x_drag(InstanceBlockHeader* block, int32_t id, SubplotRecord* s, int32_t kind, bool shift,
                double x) {
    if (s->scale_flags & kEqualAspectOrOneToOne) {
        block->drag_subplot = -1;
        block->drag_kind = 0;
        return kMouseNothingToDo;
    }
    if (zoom_out_wanted(kind, shift)) {
        block->drag_start[0] = x;
        return 0;
    }
    clamp_to_plot_rect(s, &x, nullptr);
    block->zoom_box_shown = 1;
    block->drag_current[0] = x;
    // An interval along x: the renderer draws it across the plot.
    block->drag_current[1] = block->drag_start[1] = 0;
    set_flags(block, id, DISPLAY_CHANGED);
    return 0;
}

// --- Camera -------------------------------------------------------------------

double plot_centre_x(const SubplotRecord* s) {
    return (s->plot_rect[0] + s->plot_rect[1]) / 2;
}

double plot_centre_y(const SubplotRecord* s) {
    return (s->plot_rect[2] + s->plot_rect[3]) / 2;
}

// Turns of a 3-D camera for a move from (sx, sy) to (x, y): a move across
// half the larger side of the plot rectangle is a quarter turn. 11 orbits,
// 12 pans and tilts, 13 rolls about the plot centre, 14 dollies laterally.
void turn_camera(SubplotRecord* s, int32_t kind, double sx, double sy, double x, double y) {
    const double* p = s->plot_rect;
    const double w = std::fabs(p[1] - p[0]), h = std::fabs(p[3] - p[2]);
    const double half = (w > h ? w : h) / 2;
    const bool y_down = scale_y_down(s);
    if (kind == kActionRoll) {
        const double cx = plot_centre_x(s), cy = plot_centre_y(s);
        cam_roll(s, std::atan2(y - cy, x - cx) - std::atan2(sy - cy, sx - cx));
        return;
    }
    if (kind == kActionDollyLateral) {
        cam_move_view(s, false, sx - x, y_down ? y - sy : sy - y, 0);
        return;
    }
    if (!(half > 0)) return;
    const double a = (x - sx) * kPi / 2 / half;
    const double b = (y_down ? sy - y : y - sy) * kPi / 2 / half;
    if (kind == kActionOrbit) cam_orbit(s, -a, b);
    if (kind == kActionPanTilt && s->view_scale != 0)
        cam_pan(s, 0.06 * a / s->view_scale, -0.06 * b / s->view_scale);
}

// Dolly forward: the eye moves along the line of sight by twice the
// press's eye distance per diagonal of the plot rectangle that the mouse
// moves away from (or towards) its centre.
void dolly_forward(InstanceBlockHeader* block, SubplotRecord* s, bool shift, double x, double y) {
    const double* p = s->plot_rect;
    const double r = std::hypot(x - plot_centre_x(s), y - plot_centre_y(s));
    const double g = std::hypot(p[1] - p[0], p[3] - p[2]);
    const double d0 = block->drag_start[0], r0 = block->drag_start[1];
    const double c = 2 * d0 * s->scale_x * (r - r0) / (cam_distance(s) * g);
    // An eye on its target, or without distance, has no step to scale.
    if (std::isfinite(c)) cam_move_view(s, shift, 0, 0, c);
    block->drag_start[1] = r;
}

int camera_drag(InstanceBlockHeader** block, int32_t id, SubplotRecord* s, int32_t kind, bool shift,
                double x, double y) {
    InstanceBlockHeader* b = *block;
    if (kind == kActionDollyForward) {
        dolly_forward(b, s, shift, x, y);
    } else {
        turn_camera(s, kind, b->drag_start[0], b->drag_start[1], x, y);
        b->drag_start[0] = x;
        b->drag_start[1] = y;
    }
    run_draw_handlers(block, id);
    return 0;
}

// --- Drag of the scale ------------------------------------------------------

int scale_drag_move(InstanceBlockHeader** block, int32_t id, int32_t k, int32_t kind, bool shift,
                    double x, double y) {
    InstanceBlockHeader* b = *block;
    clamp_to_plot_rect(subplot_of(b, id, k), &x, &y);
    const bool along_x = drag_along_x(kind, shift);
    const double sx = b->drag_start[0], sy = b->drag_start[1];
    for_following(b, id, k, [&](const SubplotRecord* from, SubplotRecord* to) {
        if (to->is_3d) {
            double px = sx, py = sy, qx = x, qy = y;
            subplot_translate_point(from, to, &px, &py);
            subplot_translate_point(from, to, &qx, &qy);
            turn_camera(to, shift ? 13 : 11, px, py, qx, qy);
        } else if (along_x) {
            scale_drag_x(to, x - sx);
        } else {
            scale_drag(to, x - sx, y - sy);
        }
    });
    b->drag_start[0] = x;
    b->drag_start[1] = y;
    run_draw_handlers(block, id);
    return 0;
}

// --- Scale-overview rectangle --------------------------------------------------

// The part of the rectangle [X0, X1] x [Y0, Y1] (drawing units) under
// (x, y) with pick distance p: 1, 2, 4, 8 an edge, 5, 6, 9, 10 a corner,
// 15 the inside, 3 or 12 the inside of a rectangle flat in y or in x, 0
// off it. Inside, a point near an edge takes the edge only outside the
// edge's middle half, so that a small rectangle can still be moved.
int32_t overview_part(double X0, double X1, double Y0, double Y1, double p, double x, double y) {
    int32_t part = std::fabs(x - X0) < p ? 1 : std::fabs(x - X1) < p ? 2 : 0;
    if ((x - X0) * (x - X1) <= 0 &&
        (part == 0 || (x - (X1 + 3 * X0) / 4) * (x - (X0 + 3 * X1) / 4) <= 0))
        part = 3;
    if (std::fabs(y - Y0) < p)
        part = (part & 3) + 4;
    else if (std::fabs(y - Y1) < p)
        part = (part & 3) + 8;
    if ((y - Y0) * (y - Y1) <= 0) {
        const int32_t h = part & 3;
        if (h == 0 || (y - (Y1 + 3 * Y0) / 4) * (y - (Y0 + 3 * Y1) / 4) <= 0) part = h | 12;
    }
    if (X0 == X1) part &= ~3;
    if (Y0 == Y1) part &= ~12;
    if (X0 != X1 && Y0 != Y1 && ((part & 3) == 0 || (part & 12) == 0)) part = 0;
    if ((part & 3) == 3 && ((part & 12) == 4 || (part & 12) == 8)) part &= 12;
    if ((part & 12) == 12 && ((part & 3) == 1 || (part & 3) == 2)) part &= 3;
    return part;
}

int overview_move(InstanceBlockHeader** block, int32_t id, int32_t k, SubplotRecord* s, double x,
                  double y) {
    InstanceBlockHeader* b = *block;
    if (b->event.valid != kOverviewDragValid) return 0;
    overview_drag(s, &b->drag_start[0], &b->drag_start[1], b->event.point_index, x, y,
                  pick_distance(b));
    sync_after_manipulation(b, id, k);
    run_draw_handlers(block, id);
    return 0;
}

// A scroll offset stays between 0 and the y upper limit.
double scroll_bounded(const SubplotRecord* s, double offset) {
    const double top = s->limit_max[1];
    if (!(offset > 0)) return 0;
    if (offset > top) return top > 0 ? top : 0;
    return offset;
}

} // namespace

int manipulation_press(InstanceBlockHeader** block, int32_t id, int32_t k, int32_t kind, bool shift,
                       double x, double y) {
    InstanceBlockHeader* b = *block;
    SubplotRecord* s = nullptr;
    if (int st = press_subplot(b, id, k, &s)) return st;
    const bool zoom_in = !zoom_out_wanted(kind, shift);
    if (is_zoom(kind)) {
        // The press's own direction decides: at the zoom-in limit a zoom
        // out must still start.
        if ((s->scale_flags & kOneToOne) || !zoom_allowed(s, zoom_in)) return kMouseNothingToDo;
    } else if (is_zoom_x(kind)) {
        if ((s->scale_flags & kEqualAspectOrOneToOne) || !zoom_x_allowed(s, zoom_in))
            return kMouseNothingToDo;
    } else if (is_camera(kind)) {
        if (!s->is_3d) return kMouseNothingToDo;
    } else if (kind != kActionDrag && kind != kActionDragReversed) {
        return kMouseNothingToDo;
    }
    begin_undo_step(block_region(b, 4), id);
    b->drag_start[0] = b->drag_current[0] = x;
    b->drag_start[1] = b->drag_current[1] = y;
    b->zoom_box_shown = 0;
    if (kind == kActionDollyForward) {
        b->drag_start[0] = cam_distance(s);
        b->drag_start[1] = std::hypot(x - plot_centre_x(s), y - plot_centre_y(s));
    }
    return 0;
}

int manipulation_drag(InstanceBlockHeader** block, int32_t id, int32_t k, int32_t kind, bool shift,
                      double x, double y) {
    InstanceBlockHeader* b = *block;
    SubplotRecord* s = nullptr;
    if (int st = press_subplot(b, id, k, &s)) return st;
    if (is_zoom(kind)) return zoom_drag(b, id, s, kind, shift, x, y);
    if (is_zoom_x(kind)) return zoom_x_drag(b, id, s, kind, shift, x);
    if (kind == kActionDrag || kind == kActionDragReversed)
        return scale_drag_move(block, id, k, kind, shift, x, y);
    if (is_camera(kind)) return camera_drag(block, id, s, kind, shift, x, y);
    if (kind == kActionOverview) return overview_move(block, id, k, s, x, y);
    return kMouseNothingToDo;
}

int manipulation_release(InstanceBlockHeader** block, int32_t id, int32_t k, int32_t kind,
                         bool shift) {
    InstanceBlockHeader* b = *block;
    SubplotRecord* s = nullptr;
    if (int st = press_subplot(b, id, k, &s)) {
        b->drag_kind = 0;
        return st;
    }
    if (is_zoom(kind)) return zoom_release(block, id, k, kind, shift);
    if (is_zoom_x(kind)) return zoom_x_release(block, id, k, kind, shift);
    if (kind == kActionDrag || kind == kActionDragReversed || is_camera(kind))
        end_manipulation(block, id, DISPLAY_CHANGED | REPAINT);
    // The overview's drag stored nothing at its press and stores nothing
    // now.
    (*block)->drag_kind = 0;
    return 0;
}

bool overview_part_at(const InstanceBlockHeader* block, const SubplotRecord* s, double x, double y,
                      int32_t* part) {
    *part = 0;
    // A 3-D subplot draws no overview rectangle to take hold of.
    if (!s->overview_on || s->is_3d || block->mouse_action_mode == kActionSelect) return false;
    double X[2], Y[2];
    transform_points(s, s->overview_x, s->overview_y, nullptr, 2, X, Y, nullptr);
    *part = overview_part(X[0], X[1], Y[0], Y[1], pick_distance(block), x, y);
    return true;
}

int scroll_press(InstanceBlockHeader* block, int32_t id, SubplotRecord* s, double y) {
    block->event.draw_y = scale_y_down(s) ? y + s->offset_y : y - s->offset_y;
    set_flags(block, id, DISPLAY_CHANGED);
    return 0;
}

int scroll_drag(InstanceBlockHeader* block, int32_t id, SubplotRecord* s, double y) {
    const double grip = block->event.draw_y;
    s->offset_y = scroll_bounded(s, scale_y_down(s) ? grip - y : y - grip);
    set_flags(block, id, DISPLAY_CHANGED);
    return 0;
}

int scroll_wheel(InstanceBlockHeader* block, int32_t id, SubplotRecord* s, double dy) {
    s->offset_y = scroll_bounded(s, s->offset_y + s->tick_line_height * dy);
    set_flags(block, id, DISPLAY_CHANGED);
    return 0;
}

int legend_drag(InstanceBlockHeader* block, int32_t id, SubplotRecord* s, double x, double y) {
    const CurrentEvent& e = block->event;
    const double corner_x = e.x0 + x - e.draw_x, corner_y = e.y0 + y - e.draw_y;
    if (s->legend_pos[0] != corner_x || s->legend_pos[1] != corner_y) {
        s->legend_pos[0] = corner_x;
        s->legend_pos[1] = corner_y;
        set_flags(block, id, DISPLAY_CHANGED);
    }
    // The legend's centre chooses the corner it settles in at the release.
    const double cx = x + e.dx, cy = y + e.dy;
    uint32_t side = 0;
    if (cx < plot_centre_x(s)) side |= kLegendLeft;
    if ((cy < plot_centre_y(s)) != scale_y_down(s)) side |= kLegendBottom;
    if ((s->options & (kLegendLeft | kLegendBottom)) != side) {
        subplot_set_options(s, side, kLegendLeft | kLegendBottom);
        set_flags(block, id, DISPLAY_CHANGED);
    }
    return 0;
}

int wheel_pan(InstanceBlockHeader** block, int32_t id, int32_t k, double dx, double dy) {
    SubplotRecord* s = subplot_of(*block, id, k);
    if (s == nullptr)
        return find_instance_record(*block, id) ? kMouseNothingToDo : ST_VK_NO_INSTANCE;
    scale_drag(s, -std::fabs(s->tick_char_width) * dx, -std::fabs(s->tick_line_height) * dy);
    sync_after_manipulation(*block, id, k);
    return run_draw_handlers(block, id);
}
