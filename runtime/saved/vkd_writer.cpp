// Writing saved applications (vkd_writer.h).
#include "runtime/saved/vkd_writer.h"

#include <cstring>
#include <vector>

#include "graphics/model/heap.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"

namespace {

// Copies exactly n bytes from p into a string, zero bytes included, so each block keeps its full
// size whatever it holds.
std::string bytes_of(const void* p, int64_t n) {
    return std::string(static_cast<const char*>(p), size_t(n));
}

} // namespace

VkdParts vkd_of(InstanceBlockHeader* block, const std::string& text) {
    VkdParts v;
    VkdHeader& h = v.header;
    const uint8_t* heap = block_region(block, 1);
    // The heap is saved only up to its capacity: its header plus 8 bytes per capacity unit, so
    // anything beyond that in region 1 stays out of the stream.
    const int64_t heap_bytes = kHeapHeaderBytes + 8 * int64_t(graphics_heap_capacity(heap));
    v.heap = bytes_of(heap, heap_bytes);
    const int64_t records_bytes = int64_t(kInstanceRecordBytes) * block->instance_count;
    // The instance records are the last instance_count * kInstanceRecordBytes bytes of the
    // graphics region, which starts where the heap does.
    v.instances = bytes_of(heap + block->graphics_size - records_bytes, records_bytes);
    v.records = bytes_of(block_region(block, 2), 4 * int64_t(block->record_fill));
    const uint8_t* names = block_region(block, 3);
    v.names =
        bytes_of(names, kNameTableHeaderBytes + int64_t(kNameSlotBytes) * var_names_used(names));

    // The store compacted in a copy, its free tail left out.
    std::vector<uint8_t> store(block_region(block, 4), block_region(block, 4) + block->store_size);
    // Compacting the copy leaves the live store untouched.
    var_store_compact(store.data());
    const VariableStoreInfo info = var_store_info(store.data());
    int32_t used_cells = 0;
    // Walks the entries from first_cell. Each entry starts with a pair whose second word counts
    // the cells after it, so a pair {code, 3} covers 4 cells. A zero first word ends the used
    // part, and used_cells ends up where the last entry ended.
    for (int32_t i = 0; i < info.cell_count;) {
        int32_t b[2];
        std::memcpy(b, store.data() + 8 * (int64_t(info.first_cell) + i), 8);
        if (b[0] == 0) break;
        i += b[1] + 1;
        used_cells = i;
    }
    v.store = bytes_of(store.data(), kStoreHeaderBytes + 4 * int64_t(info.words_used));
    v.cells = bytes_of(store.data() + 8 * int64_t(info.first_cell), 8 * int64_t(used_cells));
    v.image = image_of(block_engine(block));
    v.text = text;

    h.block_size = int32_t(block_size_sum(block));
    h.memory_limit = INT32_MAX;
    h.text_length = int32_t(text.size());
    h.heap_bytes = int32_t(heap_bytes);
    h.instance_count = block->instance_count;
    h.record_words = block->record_fill;
    h.names_bytes = int32_t(v.names.size());
    h.store_bytes = int32_t(v.store.size());
    h.store_cells = used_cells;
    h.current_figure = block->current_figure;
    h.next_instance_id = block->next_instance_id;
    h.sandbox_default = block->sandbox_default;
    h.mouse_action_mode = block->mouse_action_mode;
    h.figure_settings = block->figure_settings;
    h.interactive_highlight = block->interactive_highlight;
    h.drag_moved = block->zoom_box_shown;
    return v;
}

std::string encode_vkd(const VkdParts& v, int damaged) {
    const int32_t length = int32_t(v.extensions.size());
    std::string out = chunk_of(bytes_of(&v.header, sizeof v.header));
    // The list's length goes out as 4 raw bytes rather than as a chunk. The list's chunk follows
    // only when that length is positive, so an empty list costs just those 4 bytes.
    out += bytes_of(&length, 4);
    if (length > 0) out += chunk_of(v.extensions);
    out += encode_image(v.image);
    // The chunks after the image are numbered from 9: heap 9, instances 10, records 11, names 12,
    // store 13, cells 14, text 15. damaged picks one of them by that number, and a chunk of 8
    // bytes or fewer is left whole.
    int k = 9;
    for (const std::string* s :
         {&v.heap, &v.instances, &v.records, &v.names, &v.store, &v.cells, &v.text}) {
        std::string c = chunk_of(*s);
        if (k++ == damaged && c.size() > 8) c[c.size() / 2] = char(c[c.size() / 2] ^ 0x5A);
        out += c;
    }
    return out;
}
