// A writer of saved applications for the tests (the system only reads
// them): the parts of a `.vkd` stream taken from a live block, which a test
// may change before encoding them as chunks. The store's cells are saved
// compacted and only as far as they are used; the name table as far as its
// slots are used.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "graphics/commands/heap.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/saved/vkd_restore.h"
#include "tests/engine/core/image_writer.h"

struct VkdParts {
    VkdHeader header{};
    std::string extensions; // the list's bytes; empty: L = 0
    ImageParts image;
    std::string heap, instances, records, names, store, cells, text;
};

inline VkdParts vkd_of(InstanceBlockHeader* block, const std::string& text = std::string()) {
    VkdParts v;
    VkdHeader& h = v.header;
    const uint8_t* heap = block_region(block, 1);
    const int64_t heap_bytes = kHeapHeaderBytes + 8 * int64_t(graphics_heap_capacity(heap));
    v.heap = bytes_at(heap, heap_bytes);
    const int64_t records_bytes = int64_t(kInstanceRecordBytes) * block->instance_count;
    v.instances = bytes_at(heap + block->graphics_size - records_bytes, records_bytes);
    v.records = bytes_at(block_region(block, 2), 4 * int64_t(block->record_fill));
    const uint8_t* names = block_region(block, 3);
    v.names =
        bytes_at(names, kNameTableHeaderBytes + int64_t(kNameSlotBytes) * var_names_used(names));

    // The store compacted in a copy, its free tail left out.
    std::vector<uint8_t> store(block_region(block, 4), block_region(block, 4) + block->store_size);
    var_store_compact(store.data());
    const VariableStoreInfo info = var_store_info(store.data());
    int32_t used_cells = 0;
    for (int32_t i = 0; i < info.cell_count;) {
        int32_t b[2];
        std::memcpy(b, store.data() + 8 * (int64_t(info.first_cell) + i), 8);
        if (b[0] == 0) break;
        i += b[1] + 1;
        used_cells = i;
    }
    v.store = bytes_at(store.data(), kStoreHeaderBytes + 4 * int64_t(info.words_used));
    v.cells = bytes_at(store.data() + 8 * int64_t(info.first_cell), 8 * int64_t(used_cells));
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

// The stream; the sizes of the header stay as the test left them, so that
// a test can make them disagree with the blocks. With damaged (9 to 15),
// a byte inside that block's zlib stream is flipped.
inline std::string encode_vkd(const VkdParts& v, int damaged = -1) {
    const int32_t length = int32_t(v.extensions.size());
    std::string out = chunk(bytes_at(&v.header, sizeof v.header));
    out += bytes_at(&length, 4);
    if (length > 0) out += chunk(v.extensions);
    out += encode_image(v.image);
    int k = 9;
    for (const std::string* s :
         {&v.heap, &v.instances, &v.records, &v.names, &v.store, &v.cells, &v.text}) {
        std::string c = chunk(*s);
        if (k++ == damaged && c.size() > 8) c[c.size() / 2] = char(c[c.size() / 2] ^ 0x5A);
        out += c;
    }
    return out;
}
