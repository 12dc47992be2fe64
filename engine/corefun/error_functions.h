// The bodies of error, warning, rethrow, lasterr and lasterror, which raise
// and report errors from the language.
#pragma once

#include "engine/engine.h"

// Pushes the identifier of a code as a character array.
int err_push_identifier(int code, EngineContext* ctx);

// Opcode bodies: error (349) and warning (350), rethrow (351), lasterr (352,
// kind 'l') and lasterror (353 and 354, kinds 'L' and 'M').
int core_error_warning(EngineContext* ctx, int nargin, bool is_warning);
int core_rethrow(EngineContext* ctx, int nargin);
int core_lasterr(EngineContext* ctx, int nargout, char kind);
