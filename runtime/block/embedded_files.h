// Files embedded in a VK file (`embeddedfile` records), read through the
// ordinary file functions: efopen opens one as a read-only descriptor, and
// the runtime's "+read", "+write", "+fclose" and "+iocontrol" hooks answer
// for the 32 descriptors of the process-wide table and pass every other one
// on (302). An entry keeps offsets into its instance's records, so only code
// of the instance that opened it may use it.
#pragma once

#include <cstdint>

#include "engine/engine.h"

constexpr int kEmbeddedFileCount = 32;

// Marks every entry free and forgets the descriptor range, which the next
// efopen takes from its engine again (a new block starts a new engine).
void embedded_files_reset();

// efopen(name [, "text" | "base64"]).
int builtin_efopen(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

int embedded_write(EngineContext* ctx, int fd, const char* bytes, int length, uintptr_t data);
int embedded_read(EngineContext* ctx, int fd, char* buffer, int length, int* count, uintptr_t data);
int embedded_close(EngineContext* ctx, int fd, uintptr_t data);
int embedded_control(EngineContext* ctx, int fd, int request, int64_t* value, uintptr_t data);
