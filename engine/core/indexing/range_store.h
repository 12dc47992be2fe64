// colon with a setvar after it (engine/core/indexing/range_store.cpp).
#pragma once

#include "engine/core/interp_ops.h"

// colon n (operands at ip): a range of real double scalars that a setvar of
// a local takes next goes straight into the local's block and the setvar is
// skipped; otherwise colon runs as always.
int run_colon(Interp& r, const CodeWord* ip);
