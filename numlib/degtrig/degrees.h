// The conversion factors between degrees and radians.
#pragma once

#include <cstdint>

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// A selector's lower-case letter names the function; upper case adds the
// reciprocal.
inline char degree_function(uintptr_t selector) {
    return char(selector | 0x20);
}
inline bool takes_reciprocal(uintptr_t selector) {
    return (selector & 0x20) == 0;
}
