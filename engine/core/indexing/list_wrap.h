// getvar c, makelist 1, setvar c: c = {c} on a local
// (engine/core/indexing/list_wrap.cpp).
#pragma once

#include "engine/core/interp_ops.h"

// At getvar of local i: when the next instructions are makelist 1 and setvar
// of the same local, wraps the stored value in a one-element list where it
// lies and skips both; false (nothing changed) when the instructions run as
// always.
bool wrap_local_in_place(Interp& r, int32_t i);
