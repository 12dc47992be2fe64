// Walks over attribute lists. A walk ends only at the empty name, so an
// attribute with an empty value hides nothing behind it.
#include "formats/xml/xml_parser.h"

namespace {

// The part of an attribute name after its first ':' (the whole name without one).
const uint16_t* local_part(const uint16_t* name) {
    for (const uint16_t* p = name; *p; ++p)
        if (*p == ':') return p + 1;
    return name;
}

} // namespace

void xml_attr_skip(const uint16_t** cursor) {
    const uint16_t* p = *cursor;
    while (*p)
        ++p;
    *cursor = p + 1;
}

int32_t xml_attr_count(const uint16_t* list) {
    if (!list) return 0;
    int32_t n = 0;
    while (*list) {
        xml_attr_skip(&list);
        xml_attr_skip(&list);
        ++n;
    }
    return n;
}

bool xml_name_equals(const uint16_t* name, const char* name8, bool ignore_prefix) {
    const uint16_t* p = ignore_prefix ? local_part(name) : name;
    const auto* q = reinterpret_cast<const unsigned char*>(name8);
    while (*p && *q && *p == *q) {
        ++p;
        ++q;
    }
    return *p == 0 && *q == 0;
}

const uint16_t* xml_attr_find(const uint16_t* list, const char* name, bool ignore_prefix) {
    if (!list) return nullptr;
    while (*list) {
        const uint16_t* value = list;
        xml_attr_skip(&value);
        if (xml_name_equals(list, name, ignore_prefix)) return value;
        list = value;
        xml_attr_skip(&list);
    }
    return nullptr;
}

const uint16_t* xml_attr_find16(const uint16_t* list, const uint16_t* name, int32_t length) {
    if (!list) return nullptr;
    while (*list) {
        const uint16_t* value = list;
        xml_attr_skip(&value);
        const uint16_t* local = local_part(list);
        int32_t i = 0;
        while (i < length && local[i] && local[i] == name[i])
            ++i;
        if (i == length && local[i] == 0) return value;
        list = value;
        xml_attr_skip(&list);
    }
    return nullptr;
}

int32_t utf16_length(const uint16_t* text) {
    int32_t n = 0;
    while (text[n])
        ++n;
    return n;
}
