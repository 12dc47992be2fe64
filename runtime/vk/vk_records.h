// Appending compiled records to region 2: every word is checked against
// the region before it is written (10006), so a record never runs into the
// name table behind it.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// Words of region 2.
int32_t record_region_words(const InstanceBlockHeader* block);
// 0 when `words` more fit behind the fill, else 10006 with the bytes the
// region lacks in the header's grow_need.
int vk_room(InstanceBlockHeader* block, int64_t words);
int vk_append_word(InstanceBlockHeader* block, int32_t word);
// Appends [kind][length to come]; *start receives its position.
int vk_begin_record(InstanceBlockHeader* block, int32_t kind, int32_t* start);
// Sets the length of the record at start to reach the fill.
void vk_end_record(InstanceBlockHeader* block, int32_t start);
// The compile-notification callback of the engine, when one is installed.
int vk_notify(InstanceBlockHeader* block, int event, int count, const char* text, int length);
