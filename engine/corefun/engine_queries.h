// Builtins that query the engine: the platform tests, keywords, features, what a
// name denotes, whether a local is global, the use of the engine's block
// and the version and sizes `info` reports.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// ispc, isunix, ismac: true for selector 't'.
int builtin_platform_flag(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// iskeyword(name), or the list of keywords without argument.
int builtin_iskeyword(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// hasfeature(name): a registered record named "=" and the name.
int builtin_hasfeature(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_isglobal(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_which(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// info ('i'), inmem ('m') and memory ('M').
int builtin_info(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Writes a byte count with its unit: bytes below 65536, KB below 64 MiB,
// else MB (counts truncated).
void print_byte_size(EngineContext* ctx, int fd, int64_t n);
