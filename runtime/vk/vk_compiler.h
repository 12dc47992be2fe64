// The compiler of VK files: one text becomes one new instance with its
// compiled records, its library "_VK_<name>" and its handlers. A failure
// removes the instance and every record it wrote (the engine keeps what it
// declared and loaded) and leaves the VK line in the engine's error
// location.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// Compiles `length` bytes of text (UTF-8) into a new instance, whose id
// *id receives. A null text is read through the "+readlib" hooks under the
// empty name into the instance's library-source record. `name` (null:
// none) is the file's name for the header record and the library. A
// capacity status (10006, 10000, the engine's growth codes) asks the
// caller to grow the block and compile again.
int compile_vk_file(InstanceBlockHeader* block, const char* text, int64_t length, int32_t* id,
                    const char* name = nullptr);
// True when the text holds only blanks and comments.
bool vk_text_is_blank(const char* text, int64_t length);
