// Host hooks for runtime tests that need a registered host-hook table and
// no output: writes to descriptors 1 and 2 vanish, every other request is
// not theirs.
#pragma once

#include <cstdint>

#include "engine/engine.h"

inline int write_nothing(EngineContext*, int fd, const char*, int, uintptr_t) {
    return fd == 1 || fd == 2 ? 0 : ST_NOT_MY_DESCRIPTOR;
}
inline int buffer_nothing(EngineContext*, int, int, uintptr_t) {
    return ST_NOT_MY_DESCRIPTOR;
}
inline int control_nothing(EngineContext*, int, int, int64_t*, uintptr_t) {
    return ST_NOT_MY_DESCRIPTOR;
}
