// The runtime's error table and the text of a status for the host.
#pragma once

#include "engine/builtin.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_block.h"

// The rows of runtime/block/app_errors.def in their order, ended by a null
// message; attached to the runtime's group by its "+errmsgtable" record.
extern const ErrorTableEntry kVkErrorTable[];

// The text of a status in a buffer of 256 bytes that the next call reuses:
// the runtime's message (with " (line N)" when the engine holds an error
// line), the engine's message when there is a block, else "OZM error N".
// At most 254 characters.
const char* format_app_error(InstanceBlockHeader* block, int code);
