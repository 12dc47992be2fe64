// The display list of an instance as text, one record a line, for the
// runners' `list` command.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/block/instance_block.h"

// Appends "P: OP ID INDEX N | v0 v1 ..." for each record of the instance's
// list (the open one when it is the instance's): numbers in their shortest
// round-trip form, inf and -inf, a NaN or subnormal as x and the 16 hex
// digits of its bits. A record whose length cannot be ends the text with
// "corrupt at P". 10042 for an unknown instance.
int print_display_list(InstanceBlockHeader* block, int32_t id, std::string* out);
