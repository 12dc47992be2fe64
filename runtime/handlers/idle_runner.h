// The idle runner: the idle handler of an instance when it is due, and the
// schedule of its next run. The host's idle tick runs it, and so do the
// mouse runners before a drag or a wheel, so it lives below them.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// How the next due time of the idle handler follows a run (idle_mode):
// 0 after 0.1 s; 1 after the period the handler set; 2 by the proportion p
// it set: the first run after initialisation after 0.1 s, later ones after
// d / p, d the run's duration and p clamped to [0.01, 1].
enum IdleMode : int32_t { kIdleEvery = 0, kIdlePeriod = 1, kIdleProportion = 2 };

// 0; ST_VK_NOT_NOW when not due or idle is off; 10042; a handler's status
// (402 as 0), which turns idle processing off.
int run_idle_handler(InstanceBlockHeader** block_ref, int32_t id, bool redraw);
