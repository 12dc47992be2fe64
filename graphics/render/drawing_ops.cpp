// The null drawing table.
#include "graphics/render/drawing_ops.h"

// Every slot empty; scales 1, character cell 8 by 8, pick distance 20, both flag bytes clear.
const DrawingOps kNullDrawingOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, 1.0,     1.0,
                                    8.0,     8.0,     20.0,    0,       0};
