// Small services over the compiled records: the language sections of an
// instance (kind-16 entries "name;code", the current one an offset from the
// instance's header record), the instance's library, the removal of its
// records, the "+readlib" hook that serves an instance's functions back to
// the engine, and the builtin vkload. Offsets count words from the
// instance's header record.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "runtime/block/instance_block.h"

// The text of the record at header + offset split at its first ';': the
// name before it and the rest after it (the whole text when there is no
// ';' or nothing follows it). A negative offset gives empty texts. 0, or
// 10042 for an unknown instance.
int split_entry_text(InstanceBlockHeader* block, int32_t offset, int32_t id, const char** name,
                     int32_t* name_length, const char** rest, int32_t* rest_length);
// The next language entry after *position (-1: the first) whose code no
// earlier entry has: 0 with its offset and texts, 10041 when none is left,
// 10042 for an unknown instance.
int find_named_entry(InstanceBlockHeader* block, int32_t id, int32_t* position, const char** name,
                     int32_t* name_length, const char** rest, int32_t* rest_length);
int current_language_name(InstanceBlockHeader* block, int32_t id, const char** name,
                          int32_t* name_length, const char** rest, int32_t* rest_length);
// A new current language sets LANGUAGE_CHANGED; the same one changes nothing.
int set_current_language(InstanceBlockHeader* block, int32_t id, int32_t offset);
// The first language whose name or code equals `name` (length < 0: up to a
// NUL), ignoring ASCII case, becomes current: 0, 10041 or 10042.
int select_language_by_name(int32_t length, InstanceBlockHeader* block, int32_t id,
                            const char* name);
// The engine library of the instance's header record; 0 for none.
int32_t instance_library_index(InstanceBlockHeader* block, int32_t id);

// "+readlib": the functions part of the instance whose file is the rest of
// a library name "_VK_<name>" (300 for any other request). Without a
// buffer, the count grows by what would be copied.
int vk_readlib_hook(EngineContext* ctx, const char* name, const char* extension,
                    const char* directory, char* buffer, int size, int* count, int offset,
                    int* first_line, uint8_t* sandboxed, uintptr_t data);
// vkload(text): compiles a VK file into a new instance in a new window;
// the new id. 10043 without the host's create_window, 10044 when it fails.
int builtin_vkload(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
