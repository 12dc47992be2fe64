// The runners of host events that are not mouse events: a key (the keydown
// handlers, else the figure keys) and the processing of the instance flags
// that builtins and handlers leave behind. The idle tick's runner is in
// runtime/handlers/idle_runner.h, below the mouse runners that run it too.
#pragma once

#include <cstdint>

#include "runtime/block/host_contract.h"
#include "runtime/block/instance_block.h"

// 0; a handler's status (402 as 0); 10042; 10041 when no keydown record
// takes the key and it is not a figure key.
int run_keydown_handler(InstanceBlockHeader** block_ref, int32_t id, uint16_t key);
// The built-in figure keys: 0, or 10041 for a key outside the table.
int dispatch_figure_command(InstanceBlockHeader** block_ref, int32_t id, uint16_t key);
// Initialises, re-runs the language init or redraws each instance as its
// flags ask: 0 or the first failing status (later instances wait).
int process_instance_flags(InstanceBlockHeader** block_ref);
// The id of the next instance after `id` (-1: from the first) whose display
// changed, or -1.
int32_t next_changed_instance(InstanceBlockHeader* block, int32_t id);
