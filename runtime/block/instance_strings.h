// The texts of an instance: title, version, help and the paths of its VK
// and data files. Each is the instance's variable (_title 104 ... _vkdpath
// 108) when that holds a string at the current level, else its VK file's
// declaration record, else empty.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "runtime/block/instance_block.h"

// Pushes the text of letter 't', 'v', 'h', 's' or 'd' (12 for another).
int push_instance_string(int letter, InstanceBlockHeader* block, int32_t instance);
// Stores `length` bytes of UTF-8 text as the instance's text of the letter.
int set_instance_string(const char* text, InstanceBlockHeader* block, int32_t instance,
                        int32_t length, int letter);
// The builtins vktitle, vkversion and vkhelp: with an argument the text is
// set (a non-string stores the empty value); with an output it is read.
int instance_string_property(EngineContext* ctx, int nargin, int nargout,
                             const BuiltinEnvironment* host, int letter);
int builtin_vktitle(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_vkversion(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_vkhelp(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The instance's text of a letter (as push_instance_string) encoded to 8
// bits with a NUL: it stays readable until the next value is pushed. 10042
// for an unknown instance, 10041 when the text is empty.
int instance_string_by_code(InstanceBlockHeader* block, int32_t id, int letter, const char** text,
                            int32_t* length);
