// The runners of host events that are not mouse events: a key (the keydown
// handlers, else the figure keys), the idle tick with its schedule, and the
// processing of the instance flags that builtins and handlers leave behind.
#pragma once

#include <cstdint>

#include "runtime/block/host_contract.h"
#include "runtime/block/instance_block.h"

// How the next due time of the idle handler follows a run (idle_mode):
// 0 after 0.1 s; 1 after the period the handler set; 2 by the proportion p
// it set: the first run after initialisation after 0.1 s, later ones after
// d / p, d the run's duration and p clamped to [0.01, 1].
enum IdleMode : int32_t { kIdleEvery = 0, kIdlePeriod = 1, kIdleProportion = 2 };

// 0; a handler's status (402 as 0); 10042; 10041 when no keydown record
// takes the key and it is not a figure key.
int run_keydown_handler(InstanceBlockHeader** block_ref, int32_t id, uint16_t key);
// The built-in figure keys: 0, or 10041 for a key outside the table.
int dispatch_figure_command(int32_t id, InstanceBlockHeader** block_ref, uint16_t key);
// 0; ST_VK_NOT_NOW when not due or idle is off; 10042; a handler's status
// (402 as 0), which turns idle processing off.
int run_idle_handler(int32_t id, InstanceBlockHeader** block_ref, bool redraw);
// Initialises, re-runs the language init or redraws each instance as its
// flags ask: 0 or the first failing status (later instances wait).
int process_instance_flags(InstanceBlockHeader** block_ref);
// The id of the next instance after `id` (-1: from the first) whose display
// changed, or -1.
int32_t next_changed_instance(int32_t id, InstanceBlockHeader* block);
