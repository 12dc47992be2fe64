// The display list: the records the graphics builtins append while an
// instance's draw handlers run, and the renderer and hit test read. A
// record is doubles [opcode, id, index, n, n payload doubles]; a list is a
// sequence of subplot sections, each starting with [77, -1, -1, 1, k]. The
// list is saved with the graphics heap, so the format is a stored one.
#pragma once

#include <cstdint>

#include "graphics/model/plot_style.h"

// The opcodes, generated from one table (display_list_opcodes.def).
enum DisplayOpcode : int32_t {
#define DL_OPCODE(name, value, what, layout, rest, by, per) name = value,
#define DL_LAYOUT(layout)
#define DL_FIELD(layout, field, kind, at)
#define DL_VALUE(layout, name, value)
#include "graphics/model/display_list_opcodes.def"
#undef DL_OPCODE
#undef DL_LAYOUT
#undef DL_FIELD
#undef DL_VALUE
};
// The name of an opcode ("Polyline"), or null for a number with none.
const char* display_opcode_name(int32_t opcode);

constexpr int32_t kRecordHeader = 4;      // opcode, id, index, n
constexpr int32_t kSubplotMarkerSize = 5; // [77, -1, -1, 1, k]
constexpr int32_t kLongStyleSize = 8;     // packed style with markers
constexpr int32_t kShortStyleSize = 4;    // packed style without

// The payloads, from the same table: every layout's fields as payload
// positions, dl::Slider::count, with the size of its fixed part,
// dl::Slider::fixed, and the values its fields hold, dl::Bars::intervals.
// Writers and readers address fields through these names alone.
enum class PayloadKind : uint8_t {
    Number,
    Count,
    Length,
    Bits,
    Colour,
    Char,
    LongStyle,
    ShortStyle,
    Plane,
};

constexpr int32_t payload_kind_width(PayloadKind kind) {
    switch (kind) {
    case PayloadKind::LongStyle:
        return kLongStyleSize;
    case PayloadKind::ShortStyle:
        return kShortStyleSize;
    case PayloadKind::Plane:
        return 4;
    default:
        return 1;
    }
}

enum class PayloadLayout : uint8_t {
#define DL_OPCODE(name, value, what, layout, rest, by, per)
#define DL_LAYOUT(layout) layout,
#define DL_FIELD(layout, field, kind, at)
#define DL_VALUE(layout, name, value)
#include "graphics/model/display_list_opcodes.def"
#undef DL_OPCODE
#undef DL_LAYOUT
#undef DL_FIELD
#undef DL_VALUE
};

struct PayloadField {
    PayloadLayout layout;
    PayloadKind kind;
    int32_t at;
};

inline constexpr PayloadField kPayloadFields[] = {
#define DL_OPCODE(name, value, what, layout, rest, by, per)
#define DL_LAYOUT(layout)
#define DL_FIELD(layout, field, kind, at) {PayloadLayout::layout, PayloadKind::kind, at},
#define DL_VALUE(layout, name, value)
#include "graphics/model/display_list_opcodes.def"
#undef DL_OPCODE
#undef DL_LAYOUT
#undef DL_FIELD
#undef DL_VALUE
};

// The doubles a layout's fixed fields take.
constexpr int32_t payload_fixed_size(PayloadLayout layout) {
    int32_t end = 0;
    for (const PayloadField& f : kPayloadFields)
        if (f.layout == layout && f.at + payload_kind_width(f.kind) > end)
            end = f.at + payload_kind_width(f.kind);
    return end;
}

// The layout of an opcode's payload; Empty for a number with no row.
constexpr PayloadLayout payload_layout(int32_t opcode) {
    switch (opcode) {
#define DL_OPCODE(name, value, what, layout, rest, by, per)                                        \
    case value:                                                                                    \
        return PayloadLayout::layout;
#define DL_LAYOUT(layout)
#define DL_FIELD(layout, field, kind, at)
#define DL_VALUE(layout, name, value)
#include "graphics/model/display_list_opcodes.def"
#undef DL_OPCODE
#undef DL_LAYOUT
#undef DL_FIELD
#undef DL_VALUE
    default:
        return PayloadLayout::Empty;
    }
}

namespace dl {

// The group size of an opcode's variable part (its `per`).
template <int32_t opcode> inline constexpr int32_t rest_per = 0;

#define DL_OPCODE(name, value, what, layout, rest, by, per)                                        \
    template <> inline constexpr int32_t rest_per<value> = per;
#define DL_LAYOUT(layout)                                                                          \
    namespace layout {                                                                             \
    inline constexpr int32_t fixed = payload_fixed_size(PayloadLayout::layout);                    \
    }
#define DL_FIELD(layout, field, kind, at)                                                          \
    namespace layout {                                                                             \
    inline constexpr int32_t field = at;                                                           \
    }
#define DL_VALUE(layout, name, value)                                                              \
    namespace layout {                                                                             \
    inline constexpr int32_t name = value;                                                         \
    }
#include "graphics/model/display_list_opcodes.def"
#undef DL_OPCODE
#undef DL_LAYOUT
#undef DL_FIELD
#undef DL_VALUE

} // namespace dl

// "Plot memory overflow" (VK:plotOverflow): a record does not fit; the
// runtime grows the heap and draws again.
constexpr int kPlotOverflow = 10001;

// The list a writer appends to: the doubles at the cursor's base, their
// number and the address of the write index (the header's word).
struct ListView {
    double* data;
    int32_t capacity;
    int32_t* write_index;
};

// One rule for room: a record of `need` doubles fits when write index +
// need <= capacity (64-bit sum, so a huge need never wraps).
bool list_has_room(const ListView& list, int64_t need);

// Writes [77, -1, -1, 1, k] at the write index and advances it by 5; the
// caller has checked the room.
bool append_subplot_marker(int32_t* write_index, double* list, int32_t k);

// Stores the style as the packed style into payload positions 0-7 (short:
// 0-3) of the record starting at `record`; only the significant bytes are
// written.
void pack_plot_style(const PlotStyle& style, int32_t record, double* list, bool short_form);

// Writes the header of a record of n payload doubles that is never picked
// (id -1, index -1) at the write index and advances it past the payload,
// which the caller fills; the caller has checked the room.
double* append_header(const ListView& list, int32_t opcode, int64_t n);

// The start a writer needs: on an empty list the subplot-start record of
// subplot 0 (10001 when the capacity is below 5), after which `fresh` is
// true and the caller resets the subplot's limits. `need` is the room of
// the records the writer will append; 10001 when they do not fit with the
// start record. Nothing is written on failure: the start record is
// written only together with room for the records after it.
int list_begin_write(const ListView& list, int64_t need, bool* fresh);

// The header of the record at `position`, n as a whole number.
struct ListRecord {
    int32_t position; // of the opcode
    int32_t opcode;
    double id;
    double index;
    int32_t n;
    const double* payload;
};

// Walks a list of `used` doubles record by record. A record whose n is not
// a whole number with 0 <= n <= used - position - 4 (a corrupt or damaged
// list restored from a file) ends the walk: next() gives false and
// corrupt() tells where.
class ListReader {
public:
    ListReader(const double* data, int32_t used, int32_t position = 0);
    bool next(ListRecord* record);
    bool corrupt() const { return corrupt_at_ >= 0; }
    int32_t corrupt_at() const { return corrupt_at_; }
    int32_t position() const { return position_; }

private:
    const double* data_;
    int32_t used_;
    int32_t position_;
    int32_t corrupt_at_ = -1;
};
