// The layout as variables of the instance, so that it takes part in undo
// and in saved data. Narrow stand-ins until the layout variables are built.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// Stores the layout at the current history level.
int store_layout_variables(int32_t id, InstanceBlockHeader* block);
// Restores the layout stored at the current history level.
int apply_layout_variables(InstanceBlockHeader* block, int32_t id);

// Hands the nargin values on top to the layout builtin `name` as its
// inputs (a data block's layout values).
int apply_layout_builtin(InstanceBlockHeader* block, const char* name, int nargin);
