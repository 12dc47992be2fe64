// The `data` block of an instance (typically a saved session) applied when
// it initialises: handed to the instance's `input` handler as the text of
// its input descriptor, or wrapped into the function `_d_`, whose outputs
// are the instance's dumpable variables and its twelve layout values, each
// "_undef" or empty unless the block sets it.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// The text of the instance's data record: its byte offset in region 2 and
// its length; 10041 when it has none, 10042 for an unknown instance.
int find_data_text(InstanceBlockHeader* block, int32_t id, int32_t* offset, int32_t* length);

// Applies the text at byte `offset` of region 2 (length bytes) to the
// instance. The text is read through its offset, so the block may move
// while the handler runs.
int compile_input_handler(InstanceBlockHeader** block_ref, int32_t id, int32_t offset,
                          int32_t length);
// Writes the data function around the text in scratch (the unused words of
// region 2, else the largest free block of the graphics heap; 10000 when
// neither holds it) and compiles it as `_d_`.
int build_data_function(InstanceBlockHeader* block, int32_t id, const char* text, int32_t length);
// Runs `_d_`, stores the values it set at the current level and applies the
// layout values; when it fails nothing changes.
int run_data_function(InstanceBlockHeader** block_ref, int32_t id);
