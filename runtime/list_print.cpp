// The display list of an instance as text.
#include "runtime/list_print.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/model/display_list.h"
#include "graphics/model/heap.h"
#include "graphics/model/record_payload.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"

namespace {

// Numbers in their shortest round-trip form, infinities by name, NaNs and
// subnormals (packed style bytes) as their bits.
void append_number(std::string* out, double v) {
    char text[40];
    if (std::isinf(v)) {
        *out += v > 0 ? "inf" : "-inf";
        return;
    }
    if (std::isnan(v) || std::fpclassify(v) == FP_SUBNORMAL) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        std::snprintf(text, sizeof text, "x%016llx", static_cast<unsigned long long>(bits));
        *out += text;
        return;
    }
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
    out->append(text, r.ptr);
}

} // namespace

int print_display_list(InstanceBlockHeader* block, int32_t id, std::string* out) {
    if (find_instance_record(block, id) == nullptr) return ST_VK_NO_INSTANCE;
    uint8_t* heap = block_region(block, 1);
    int32_t position = 0;
    int32_t used = 0;
    if (block->list_instance == id) {
        position = block->list_base;
        used = block->write_index;
    } else if (!graphics_heap_find_list(heap, id, &position, &used)) {
        used = 0;
    }
    ListReader reader(graphics_heap_slots(heap, position), used);
    for (ListRecord r; reader.next(&r);) {
        // Piece by piece: GCC 12 warns (falsely) about chained temporaries.
        *out += std::to_string(r.position);
        *out += ": ";
        *out += std::to_string(r.opcode);
        *out += ' ';
        append_number(out, r.id);
        *out += ' ';
        append_number(out, r.index);
        *out += ' ';
        *out += std::to_string(r.n);
        *out += " |";
        for (int32_t k = 0; k < r.n; ++k) {
            *out += ' ';
            append_number(out, r.payload[k]);
        }
        // Readers skip such a record; the listing says why it was not drawn.
        if (!payload_fits(r)) *out += " (does not fit its layout)";
        *out += '\n';
    }
    if (reader.corrupt()) {
        *out += "corrupt at ";
        *out += std::to_string(reader.corrupt_at());
        *out += '\n';
    }
    return 0;
}
