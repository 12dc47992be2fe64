// Rasters and colour maps in the display list: image (opcodes 10 and 11,
// 8-bit or 16-bit samples packed into the record's doubles), pcolor
// (opcode 12, a pseudo-colour grid) and colormap (opcode 13, one per
// subplot section). Each worker takes its nin inputs off the stack; image
// and pcolor grow the subplot's automatic limits.
#pragma once

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

int image_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);
int pcolor_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);
int colormap_worker(EngineContext* ctx, int nin, int nout, SubplotRecord* subplot,
                    const ListView& list);
