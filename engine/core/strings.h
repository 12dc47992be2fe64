// Text in values beyond the builtin face (engine/builtin.h declares the
// pushes, string buffers and getters of character arrays): host-encoded
// text in and out of character arrays. A length n below 0 means the text
// ends at its first 0 byte or unit. (engine/core/strings.cpp)
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/runtime_face.h"

// Encodes n units through the output converter (their low bytes without
// one) into dest (capacity bytes), with a 0 byte when terminate; count
// receives the bytes written. False when they do not fit.
bool string16_to_bytes(EngineContext* ctx, int32_t n, const uint16_t* units, bool terminate,
                       uint8_t* dest, int64_t capacity, int64_t* count);
