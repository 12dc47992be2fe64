// The layout as variables of the instance, so that it takes part in undo
// and in saved data. Narrow stand-ins until the layout variables are built.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// Stores the layout at the current history level.
int store_layout_variables(int32_t id, InstanceBlockHeader* block);
// Restores the layout stored at the current history level.
int apply_layout_variables(InstanceBlockHeader* block, int32_t id);

// Stands in for the layout builtins that a data block's values go to
// (`subplots` to `vkwindowsize`) until the graphics registers them: takes
// the nargin values on top, which must all be empty (1000 otherwise).
int apply_layout_builtin(InstanceBlockHeader* block, const char* name, int nargin);
