// Appending compiled records with room checks.
#include "runtime/vk/vk_records.h"

#include "engine/runtime_face.h"
#include "runtime/block/app_status.h"
#include "runtime/block/record_search.h"

int32_t record_region_words(const InstanceBlockHeader* block) {
    return block->records_size / 4;
}

int vk_room(InstanceBlockHeader* block, int64_t words) {
    // The lack is in words. With fill 100, 3 words wanted and a region of 101 words, lack is 2 and
    // grow_need becomes 8 bytes.
    const int64_t lack = int64_t(block->record_fill) + words - record_region_words(block);
    if (lack <= 0) return 0;
    block->grow_need = 4 * lack;
    return ST_VK_FILE_MEMORY;
}

int vk_append_word(InstanceBlockHeader* block, int32_t word) {
    if (int st = vk_room(block, 1)) return st;
    // The fill moves only after the room check, so a failed append leaves the region as it was.
    record_words(block)[block->record_fill++] = word;
    return 0;
}

int vk_begin_record(InstanceBlockHeader* block, int32_t kind, int32_t* start) {
    if (int st = vk_room(block, 2)) return st;
    *start = block->record_fill;
    int32_t* w = record_words(block) + block->record_fill;
    w[0] = kind;
    // The length starts at 2, the header alone, so a record whose body fails to append still has a
    // length that record walks can step over.
    w[1] = 2;
    block->record_fill += 2;
    return 0;
}

void vk_end_record(InstanceBlockHeader* block, int32_t start) {
    // The length counts every word appended since start, its two header words included.
    record_words(block)[start + 1] = block->record_fill - start;
}

int vk_notify(InstanceBlockHeader* block, int event, int count, const char* text, int length) {
    EngineContext* ctx = block_engine(block);
    return compile_hook_notify(ctx, text, length, event, count, 0);
}
