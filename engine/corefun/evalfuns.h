// Builtins of the engine's library that evaluate text under restrictions
// and keep old names working.
#pragma once

#include "engine/engine.h"

// split(s, sep): the non-empty chunks of s between occurrences of sep, as a
// list; an empty separator gives {s} (or the empty list for an empty s).
int builtin_split(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// findstr(s, p): warns on descriptor 2 that the name is obsolete, then
// runs strfind.
int builtin_findstr(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// sandbox(code [, variables]): the text runs as a command line in a frame
// of its own whose sandbox word is set; the interpreter runs it after the
// handler returns.
int builtin_sandbox(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// sandboxtrust(f): the user function named by f (a reference or a name) is
// compiled when needed and marked trusted.
int builtin_sandboxtrust(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// str2obj(text): the values of a text that only builds data, run at once.
int builtin_str2obj(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
