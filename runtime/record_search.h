// Searches of the compiled records in region 2: an instance's records run
// from its header record (kind 1, first payload word the id) to the next
// header record. Records inside a language section count only when the
// section is the instance's current language. Positions are word indices
// from the start of the region; every walk stops at a length below 2 or
// past the fill, so damaged records never loop.
#pragma once

#include <cstdint>

#include "runtime/instance_block.h"

// The records of region 2 as words.
int32_t* record_words(InstanceBlockHeader* block);

int find_instance_header(InstanceBlockHeader* block, int32_t id, int32_t* position);
int32_t first_instance_id(InstanceBlockHeader* block);
int32_t find_instance_by_name(InstanceBlockHeader* block, const char* name);
// The next record of a kind after *position (< 0: from the instance's
// header; kind 53 the init records of the active language): 0 with
// *position at it, 10041 when none is left, 10042 for an unknown instance.
int find_record(InstanceBlockHeader* block, int32_t id, int32_t* position, int32_t kind);
// The first record of a kind among the declarations before the first menu
// or figure: its second payload word and its first payload word.
int find_declaration_record(int32_t id, InstanceBlockHeader* block, int32_t kind, int32_t** payload,
                            int32_t* first_word);
