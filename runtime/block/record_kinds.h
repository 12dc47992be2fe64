// The kinds of the compiled records in region 2, one enumerator per line of
// the keyword table: k<name>Kind. Saved applications hold them, so every
// value is fixed.
#pragma once

#include <cstdint>

enum VkRecordKind : int32_t {
#define VK_KEYWORD(name, word, kind, shape, bit) k##name##Kind = kind,
#define VK_RECORD(name, kind) k##name##Kind = kind,
#define VK_UI_OPTION(word, set, clear)
#include "runtime/block/vk_keywords.def"
#undef VK_UI_OPTION
#undef VK_RECORD
#undef VK_KEYWORD
};
