/*
 * Connects the instance block to the renderer's hit test and drag tracker. Each entry point finds
 * the instance record and subplot k, locates the instance's list in heap region 1, and copies the
 * header's CurrentEvent into a HitEvent and back around the renderer call. What the renderer
 * reports comes back as changes to the instance: DISPLAY_CHANGED, a lowered idle state, or a
 * started text-field edit.
 */
#include "runtime/figure/input/hit_event.h"

#include <cstdio>
#include <cstring>

#include "graphics/model/heap.h"
#include "graphics/render/drawing/recording_ops.h"
#include "graphics/render/input/drag_track.h"
#include "graphics/render/input/hit_testing.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_render.h"
#include "runtime/figure/input/text_field_edit.h"

namespace {

// The event fields a hit test owns; the kind, key and texts of the event
// stay as the handler call set them.
void store(const HitEvent& h, CurrentEvent* e) {
    e->event_subplot = h.subplot;
    e->draw_x = h.draw_x;
    e->draw_y = h.draw_y;
    e->x = h.x;
    e->y = h.y;
    e->x0 = h.x0;
    e->y0 = h.y0;
    e->z0 = h.z0;
    e->x1 = h.x1;
    e->y1 = h.y1;
    e->dx = h.dx;
    e->dy = h.dy;
    e->q0 = h.q0;
    e->q1 = h.q1;
    e->element_id = h.element_id;
    e->element_number = h.element_number;
    e->point_index = h.point_index;
    e->alt_hit = h.alt_hit;
    std::memcpy(e->control_rect, h.control_rect, sizeof e->control_rect);
    e->valid = h.valid;
}

// The inverse of store. The HitEvent is value-initialised first, so any member store does not
// carry reads as zero.
HitEvent load(const CurrentEvent& e) {
    HitEvent h{};
    h.subplot = e.event_subplot;
    h.draw_x = e.draw_x;
    h.draw_y = e.draw_y;
    h.x = e.x;
    h.y = e.y;
    h.x0 = e.x0;
    h.y0 = e.y0;
    h.z0 = e.z0;
    h.x1 = e.x1;
    h.y1 = e.y1;
    h.dx = e.dx;
    h.dy = e.dy;
    h.q0 = e.q0;
    h.q1 = e.q1;
    h.element_id = e.element_id;
    h.element_number = e.element_number;
    h.point_index = e.point_index;
    h.alt_hit = e.alt_hit;
    std::memcpy(h.control_rect, e.control_rect, sizeof h.control_rect);
    h.valid = e.valid;
    return h;
}

} // namespace

void figure_track_drag(InstanceBlockHeader* block, int32_t id, int32_t k, bool modifier, double x,
                       double y, bool* moved_out) {
    // Cleared first, so every early return reports that the mouse was not moved.
    if (moved_out != nullptr) *moved_out = false;
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || k < 0 || k >= subplot_grid_count(r)) return;
    uint8_t* heap = block_region(block, 1);
    int32_t position = 0, length = 0;
    double* list = nullptr;
    // Without a list, track_drag still runs on the subplot record, with a null list and length 0.
    if (graphics_heap_find_list(heap, id, &position, &length))
        list = graphics_heap_slots(heap, position);
    else
        length = 0;
    CurrentEvent& e = block->event;
    // A drag step continues from what the press and earlier steps left in the header's event,
    // including the dragged point saved in drag_draw_x, drag_draw_y and z1.
    HitEvent h = load(e);
    DragFields f{e.drag_draw_x, e.drag_draw_y, e.z1, false, false};
    track_drag(list, length, k, &r->subplots[k], modifier, &h, x, y, &f);
    store(h, &e);
    e.drag_draw_x = f.draw_x;
    e.drag_draw_y = f.draw_y;
    e.z1 = f.z1;
    if (moved_out != nullptr) *moved_out = f.moved_out;
    if (f.display_changed) r->flags |= DISPLAY_CHANGED;
}

bool figure_hit_test(InstanceBlockHeader* block, int32_t id, int32_t k, bool modifier, bool press,
                     double x, double y, double pick, CurrentEvent* event) {
    HitEvent h;
    // The reset result is stored before any lookup, so each false return still leaves *event
    // naming subplot k at (x, y).
    hit_event_reset(&h, k, x, y);
    store(h, event);
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr || k < 0 || k >= subplot_grid_count(r)) return false;
    // Borrowing the scratch may compact the heap: the list is found after.
    FigureListScratch ls;
    const bool found = figure_list_and_scratch(block, id, &ls);
    // Looked up again after the borrow, like the list, rather than kept from before it.
    r = find_instance_record(block, id);
    // When no list was found, the renderer gets a null list but still the scratch, which
    // figure_list_and_scratch sets in that case too.
    HitInput in{found ? ls.list : nullptr,
                ls.length,
                ls.scratch,
                ls.scratch_length,
                &r->subplots[k],
                k,
                modifier,
                press,
                x,
                y,
                pick};
    HitPress done;
    const bool ok = hit_test_display_list(in, &h, &done);
    store(h, event);
    if (done.display_changed) {
        if (uint32_t* flags = instance_flags(block, id)) *flags |= DISPLAY_CHANGED;
    }
    // A pause request only lowers idle_state 2 to 1; any other idle state is left as it is.
    if (done.pause_idle && r->idle_state == 2) r->idle_state = 1;
    // edit_record is a position in in.list, the list exactly as the hit test read it.
    if (done.edit_record >= 0) start_text_field_edit(r, k, in.list, done.edit_record);
    return ok;
}

double* figure_popup_record(InstanceBlockHeader* block, int32_t id, int32_t k, int32_t element) {
    uint8_t* heap = block_region(block, 1);
    int32_t position = 0, length = 0;
    if (!graphics_heap_find_list(heap, id, &position, &length)) return nullptr;
    // The pointer points into heap slots, so it must not be kept across anything that may move the
    // heap.
    return find_popup_record(graphics_heap_slots(heap, position), length, k, element);
}

int32_t figure_subplot_at(InstanceBlockHeader* block, int32_t id, double x, double y, bool outer) {
    const InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return -1;
    return subplot_at(r->subplots, subplot_grid_count(r), x, y, outer);
}

std::string hit_event_text(const CurrentEvent& e) {
    // A field counts only when every bit of its mask is set in valid.
    const auto has = [&e](uint32_t bits) { return (e.valid & bits) == bits; };
    std::string text = "subplot " + std::to_string(e.event_subplot);
    const auto number = [&text](const char* name, double v) {
        text += std::string(" ") + name + " " + transcript_number(v);
    };
    if (has(kHitValidId)) number("_id", e.element_id);
    if (has(kHitValidNumber)) number("_nb", e.element_number);
    if (has(kHitValidIndex)) number("_ix", e.point_index);
    // The table order fixes the output order after the three integer fields; _q prints q0, and q1
    // never appears.
    const struct {
        const char* name;
        uint32_t bit;
        double value;
    } fields[] = {{"_x", kHitValidX, e.x},    {"_y", kHitValidY, e.y},
                  {"_x0", kHitValidX0, e.x0}, {"_y0", kHitValidY0, e.y0},
                  {"_z0", kHitValidZ0, e.z0}, {"_x1", kHitValidX1, e.x1},
                  {"_y1", kHitValidY1, e.y1}, {"_q", kHitValidQ, e.q0}};
    for (const auto& f : fields)
        if (has(f.bit)) number(f.name, f.value);
    if (has(kHitValidModifier)) text += " _m 1";
    char hex[16];
    // The hex has no leading zeros, so an event with only the overview-drag bit ends in "valid
    // 0x20000".
    std::snprintf(hex, sizeof hex, "%x", e.valid);
    return text + " valid 0x" + hex;
}
