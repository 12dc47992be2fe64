// The handler-variable builtins (runtime/handlers/handler_vars.def): the event
// data of the running handler and a few instance properties, read through
// the host record, and the setters _cursor, _msg, _idletime, _idleprop.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "runtime/block/instance_block.h"

// Pushes the value of special variable `code` (2 to 32) from the header's
// event: [] when the validity bits it needs are missing or for a code
// without a value; `level` reads _param one level down.
int handler_variable(int32_t code, InstanceBlockHeader* block, int32_t instance, bool level);

#define HANDLER_VAR(name, function, code, min_in, max_in, min_out, max_out)                        \
    int function(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
#include "runtime/handlers/handler_vars.def"
#undef HANDLER_VAR
