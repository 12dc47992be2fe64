// Filled plots that reach down to a base level: area (opcode 4, one polygon
// per series closed along the base) and bar and barh (opcode 8, one record
// per series of grouped, stacked or interval bars). Each worker takes its
// nin inputs off the stack, checks everything and the room of all its
// records before it writes, and grows the subplot's automatic limits.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// A bar record (dl::Bars) holds m positions and m values after its fixed
// fields; intervals hold the m upper values, then the m lower ones.

int area_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);
int bar_worker(EngineContext* ctx, bool horizontal, int nin, SubplotRecord* subplot,
               const ListView& list);
