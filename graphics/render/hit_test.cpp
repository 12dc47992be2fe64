/*
 * Maps a mouse position in drawing units to the control or region under it and fills a HitEvent.
 * It finds a subplot's section of a display list, the column of a control row, the knob a slider
 * press lands on, the item a button row or pop-up is pressed on, and even-odd polygon containment.
 * hit_event_reset comes first, so ids and indices read -1 and no valid bit is set until a hit sets
 * them. Column bounds come from column_x, which takes the optional tab stops.
 */
#include "graphics/render/hit_test.h"

#include <cmath>
#include <cstring>

#include "graphics/commands/display_list.h"
#include "graphics/render/control_rows.h"
#include "graphics/render/drag_track.h"

// Sections are counted from 0. A list that does not begin with a subplot-start record has an
// implicit section 0 at position 0, and each start record opens the next section. For the list [A,
// S1, B, S2], k = 0 gives 0, k = 1 gives S1's position and k = 2 gives S2's. A k past the last
// section gives false, and so does k = 0 on an empty list.
bool find_subplot_section(const double* data, int32_t used, int32_t k, int32_t* position) {
    ListReader reader(data, used);
    ListRecord r;
    if (k < 0) {
        // With k < 0 the result is just past the last start record's payload, or 0 when the list
        // has none.
        int32_t after = 0;
        while (reader.next(&r))
            if (r.opcode == kOpSubplotStart) after = r.position + kRecordHeader + r.n;
        *position = after;
        return true;
    }
    int32_t section = 0;
    bool first = true;
    while (reader.next(&r)) {
        if (first && r.opcode != kOpSubplotStart) {
            if (k == 0) {
                *position = 0;
                return true;
            }
            ++section;
        }
        first = false;
        if (r.opcode != kOpSubplotStart) continue;
        if (section == k) {
            *position = r.position;
            return true;
        }
        ++section;
    }
    return false;
}

void hit_event_reset(HitEvent* e, int32_t k, double x, double y) {
    std::memset(e, 0, sizeof *e);
    e->subplot = k;
    e->draw_x = x;
    e->draw_y = y;
    e->element_id = -1;
    e->element_number = -1;
    e->point_index = -1;
}

// Gives the first column whose right edge lies beyond u. It gives -1 left of `left`, for a NaN u,
// or beyond the last column.
int32_t control_column_at(int32_t columns, double left, double right, double u, const double* tabs,
                          int32_t tab_count) {
    if (!(u >= left)) return -1;
    for (int32_t i = 0; i < columns; ++i) {
        // The end of column i is where column i + 1 starts.
        if (u < column_x(columns, i + 1, left, right, tab_count, tabs)) return i;
    }
    return -1;
}

bool slider_value_at(int32_t id, int32_t index, const double* values, int32_t count, int hit,
                     double u, double v, double a0, double a1, double centre, double half,
                     double vmin, double vmax, bool logarithmic, HitEvent* e) {
    // With hit 0 this is a drag step, not a press, and the knob is chosen by slider_track_value.
    if (!hit) return slider_track_value(u, a0, a1, vmin, vmax, logarithmic, e);
    if (!hit || count < 1 || !(a0 != a1)) return false;
    const double lo = a0 < a1 ? a0 : a1;
    const double hi = a0 < a1 ? a1 : a0;
    // A press counts within half of the centre across the track and within half beyond either end
    // along it.
    if (!(std::fabs(v - centre) <= half) || !(u >= lo - half && u <= hi + half)) return false;
    // A range that maps no value to the track leaves every knob
    // undefined; the first then stands for them all.
    const bool mapped = logarithmic ? vmin > 0 && vmax > 0 && vmin != vmax : vmin != vmax;
    int32_t best = 0;
    if (mapped) {
        double nearest = INFINITY;
        // Picks the knob whose mapped position is nearest u, and the strict < keeps the lower
        // index on ties. With track 0..100, range 0..10, values {2, 7} and u = 65, the knob
        // positions are 20 and 70, so knob 1 wins and point_index is 2.
        for (int32_t k = 0; k < count; ++k) {
            const double t = logarithmic ? std::log(values[k] / vmin) / std::log(vmax / vmin)
                                         : (values[k] - vmin) / (vmax - vmin);
            const double d = std::fabs(u - (a0 + t * (a1 - a0)));
            if (d < nearest) {
                nearest = d;
                best = k;
            }
        }
    }
    e->valid = kHitValidX | kHitValidX0 | kHitValidId | kHitValidNumber | kHitValidIndex;
    e->point_index = best + 1;
    e->x0 = values[best];
    e->element_id = id;
    e->element_number = index;
    // A mapped logarithmic slider reports the value under the mouse, unclamped; any other reports
    // the chosen knob's own value.
    if (logarithmic && mapped)
        e->x = vmin * std::pow(vmax / vmin, (u - a0) / (a1 - a0));
    else
        e->x = values[best];
    return true;
}

bool button_hit(int32_t id, int32_t index, char kind, double x, double y, double left, double right,
                double y_top, double y_bottom, double value, const double* tabs, int32_t tab_count,
                int32_t columns, HitEvent* e) {
    if (!(y >= y_top && y <= y_bottom)) return false;
    const int32_t c = control_column_at(columns, left, right, x, tabs, tab_count);
    // Column 0 holds no item, so items are columns 1 .. columns - 1.
    if (c < 1 || c > columns - 1) return false;
    if (kind == 'b') {
        e->valid = kHitValidId | kHitValidNumber | kHitValidIndex;
        e->point_index = c;
        e->x = c;
    } else {
        double x_value = c;
        if (kind == 'c') {
            // A value that is no 64-bit integer (a restored list) counts as 0.
            const double t = std::trunc(value);
            // The range check keeps the cast defined; out-of-range or NaN values become 0.
            const int64_t bits0 = t >= -0x1p63 && t < 0x1p63 ? static_cast<int64_t>(t) : 0;
            int64_t bits = bits0;
            // Bits past 52 are not exact in a double.
            if (c - 1 <= 52) bits ^= int64_t{1} << (c - 1);
            x_value = static_cast<double>(bits);
        }
        e->x = x_value;
        e->x0 = value;
        e->valid = kHitValidX | kHitValidX0 | kHitValidId | kHitValidNumber;
    }
    e->element_id = id;
    e->element_number = index;
    return true;
}

bool popup_hit(int32_t id, double current, double x, double y, double left, double right,
               double x_from, double x_to, double y_top, double y_bottom, const double* tabs,
               int32_t tab_count, int32_t columns, HitEvent* e) {
    // A press outside every column, or in column 0, still picks the first entry when x lies within
    // x_from .. x_to.
    int32_t c = control_column_at(columns, left, right, x, tabs, tab_count) - 1;
    if ((c < 0 || c >= columns) && x >= x_from && x < x_to) c = 0;
    if (!(y >= y_top && y <= y_bottom) || c < 0 || c >= columns) return false;
    // x is the column number, with the fallback reporting 1.
    e->x = c + 1;
    e->x0 = current;
    e->element_id = id;
    e->valid = kHitValidX | kHitValidX0 | kHitValidId;
    return true;
}

// Casts a ray towards -x and flips `inside` at each edge crossed left of the point. The polygon
// closes from the last vertex back to the first, and n = 0 gives false.
bool even_odd_inside(const double* xs, const double* ys, int32_t n, double x, double y) {
    bool inside = false;
    for (int32_t a = 0; a < n; ++a) {
        const int32_t b = a + 1 < n ? a + 1 : 0;
        const double ya = ys[a], yb = ys[b];
        // Horizontal edges never cross a horizontal ray and would divide by zero.
        if (ya == yb) continue;
        const double lo = ya < yb ? ya : yb;
        const double hi = ya < yb ? yb : ya;
        // The half-open test counts a vertex shared by two edges only once.
        if (!(y >= lo && y < hi)) continue;
        if (xs[a] + (xs[b] - xs[a]) * (y - ya) / (yb - ya) < x) inside = !inside;
    }
    return inside;
}
