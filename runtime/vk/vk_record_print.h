// The compiled records of an instance as text, one record a line: its
// index, kind and length, then its payload words in decimal, texts quoted
// and a handler's inline function as `fn` (its code depends on the
// optimisation level).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/block/instance_block.h"

// 0, or 10042 for an instance without records.
int print_instance_records(InstanceBlockHeader* block, int32_t id, std::string* out);
