// The checks of a restored application, before anything of it runs: the
// graphics heap, the compiled records, the instance records and the name
// table all come from outside, and every position, length and count that
// the runtime will follow must lie where it says.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// The heap read into region 1 (`bytes` of it): its blocks tile its
// capacity, which lies inside what was read.
bool restored_heap_ok(const uint8_t* heap, int64_t bytes);
// The name table read into region 3 (`bytes` of it, the region `region`
// bytes): the slots in use fit the capacity those bytes give and their
// codes are variable codes; the table then takes the region's capacity.
bool restored_names_ok(uint8_t* names, int64_t bytes, int32_t region);
// The compiled records and the instance records: the record chain (lengths,
// header records naming the restored instances, texts, handler records and
// their code) and, in every instance, the grid, the current language and
// the figure and handler positions of its subplots.
bool restored_records_ok(InstanceBlockHeader* block);
