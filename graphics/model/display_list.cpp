// The display list's framing: the opcode names, the room rule, the
// subplot-start record, the packed style and the checked walker. Slots that
// hold bits (style bytes, colours) are written byte by byte, never through
// double arithmetic, so a NaN or subnormal pattern survives unchanged.
#include "graphics/model/display_list.h"

#include "engine/builtin.h"

const char* display_opcode_name(int32_t opcode) {
    switch (opcode) {
#define DL_OPCODE(name, value, what, layout, rest, by, per)                                        \
    case value:                                                                                    \
        return what;
#define DL_LAYOUT(layout)
#define DL_FIELD(layout, field, kind, at)
#define DL_VALUE(layout, name, value)
#include "graphics/model/display_list_opcodes.def"
#undef DL_OPCODE
#undef DL_LAYOUT
#undef DL_FIELD
#undef DL_VALUE
    default:
        return nullptr;
    }
}

bool list_has_room(const ListView& list, int64_t need) {
    return need >= 0 && int64_t(*list.write_index) + need <= int64_t(list.capacity);
}

bool append_subplot_marker(int32_t* write_index, double* list, int32_t k) {
    double* at = list + *write_index;
    at[0] = kOpSubplotStart;
    at[1] = -1;
    at[2] = -1;
    at[3] = 1;
    at[4] = k;
    *write_index += kSubplotMarkerSize;
    return true;
}

double* append_header(const ListView& list, int32_t opcode, int64_t n) {
    double* r = list.data + *list.write_index;
    r[0] = opcode;
    r[1] = -1;
    r[2] = -1;
    r[3] = double(n);
    *list.write_index += int32_t(kRecordHeader + n);
    return r + kRecordHeader;
}

namespace {

// Byte i of a double slot, in memory order (little-endian lists).
uint8_t* slot_bytes(double* slot) {
    return reinterpret_cast<uint8_t*>(slot);
}

void put_color(double* slot, ColorWord c) {
    uint8_t* b = slot_bytes(slot);
    b[0] = uint8_t(c);
    b[1] = uint8_t(c >> 8);
    b[2] = uint8_t(c >> 16);
    b[3] = uint8_t(c >> 24);
}

} // namespace

static_assert(dl::Style::fixed == kLongStyleSize && dl::Style::marker_size == kShortStyleSize);

void pack_plot_style(const PlotStyle& style, int32_t record, double* list, bool short_form) {
    namespace slot = dl::Style;
    double* p = list + record + kRecordHeader;
    p[slot::line_width] = double(style.line_width);
    slot_bytes(&p[slot::line])[0] = uint8_t(style.line_style);
    slot_bytes(&p[slot::line])[1] = style.flags;
    put_color(&p[slot::line_colour], style.line_color);
    put_color(&p[slot::fill_colour], style.fill_color);
    if (short_form) return;
    p[slot::marker_size] = double(style.marker_size);
    slot_bytes(&p[slot::marker])[0] = uint8_t(style.marker);
    put_color(&p[slot::edge_colour], style.marker_edge_color);
    put_color(&p[slot::face_colour], style.marker_face_color);
}

int list_begin_write(const ListView& list, int64_t need, bool* fresh) {
    *fresh = *list.write_index == 0;
    const int64_t start = *fresh ? kSubplotMarkerSize : 0;
    if (need < 0 || !list_has_room(list, start + need)) {
        *fresh = false;
        return kPlotOverflow;
    }
    if (*fresh) append_subplot_marker(list.write_index, list.data, 0);
    return 0;
}

ListReader::ListReader(const double* data, int32_t used, int32_t position)
    : data_(data), used_(used), position_(position) {}

bool ListReader::next(ListRecord* record) {
    if (corrupt_at_ >= 0 || position_ >= used_) return false;
    const int64_t left = int64_t(used_) - position_ - kRecordHeader;
    const double* at = data_ + position_;
    int32_t n = 0;
    // NaN, fractions, negatives and counts past the end all fail here, so
    // the walk only moves forward and never leaves the used length.
    if (position_ < 0 || left < 0 || !double_is_i32(at[3], &n) || n < 0 || n > left) {
        corrupt_at_ = position_;
        return false;
    }
    int32_t opcode = 0;
    if (!double_is_i32(at[0], &opcode)) opcode = 0; // no such opcode: stepped over
    record->position = position_;
    record->opcode = opcode;
    record->id = at[1];
    record->index = at[2];
    record->n = n;
    record->payload = at + kRecordHeader;
    position_ += kRecordHeader + n;
    return true;
}
