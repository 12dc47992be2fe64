// The stream layer: every byte the engine writes or reads passes through
// here. The engine owns no files or consoles; it knows descriptors and hands
// each request to the hook records of the registered libraries, newest first,
// until one owns the descriptor (an answer other than 302). Standard output
// and standard error follow the context's RedirectTable; descriptor 6 is the
// host's capture buffer.
//
// Descriptors: 0 standard input (no owner: end of file), 1 standard output,
// 2 standard error, 3 the console's third stream, 6 the capture buffer, from
// 1024 ranges reserved by back-ends with io_reserve_fds.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/runtime_face.h"

// Closes fd; fd -1 closes every descriptor of every back-end.
int io_close(EngineContext* ctx, int fd);
// 0 when fd can be written (checked before a value is displayed).
int io_probe_descriptor(EngineContext* ctx, int fd);
// The line end of the back-end that owns descriptor 1, NUL-terminated.
void hook_line_ending(EngineContext* ctx, char out[3]);
