// Searches of the compiled records in region 2: an instance's records run
// from its header record (kind 1, first payload word the id) to the next
// header record. Records inside a language section count only when the
// section is the instance's current language. Positions are word indices
// from the start of the region; every walk stops at a length below 2 or
// past the fill, so damaged records never loop.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// The records of region 2 as words.
int32_t* record_words(InstanceBlockHeader* block);
// The length of the record at p, or 0 when it cannot be one.
int32_t record_length(InstanceBlockHeader* block, int32_t p);
// Language records (16 a section, 17 a repeated section naming the first,
// 18 the end) switch the counting of the records after them: on in the
// section that is the current language (offset from the header record),
// off in others, end_turns_on after an end. Other records change nothing.
void follow_language(InstanceBlockHeader* block, int32_t p, int32_t header, int32_t language,
                     bool end_turns_on, bool* counting);
bool is_language_record(int32_t kind);

int find_instance_header(InstanceBlockHeader* block, int32_t id, int32_t* position);
// Removes the instance's compiled records; the records after them move down.
void remove_instance_records(InstanceBlockHeader* block, int32_t id);
int32_t first_instance_id(InstanceBlockHeader* block);
int32_t find_instance_by_name(InstanceBlockHeader* block, const char* name);
// The next record of a kind after *position (< 0: from the instance's
// header; kind 53 the init records of the active language): 0 with
// *position at it, 10041 when none is left, 10042 for an unknown instance.
int find_record(InstanceBlockHeader* block, int32_t id, int32_t* position, int32_t kind);
// The first record of a kind among the declarations before the first menu
// or figure: its second payload word and its first payload word.
int find_declaration_record(InstanceBlockHeader* block, int32_t id, int32_t kind, int32_t** payload,
                            int32_t* first_word);
// True when the instance's first record after its header is a figure script.
bool is_script_figure(InstanceBlockHeader* block, int32_t id);
