// The two read callbacks and the UTF-8 helpers. A reader reports the end of
// input (24) only at the end of its text: a delivery cut short by the room
// is 0 with no unit, which the parser takes for a full buffer.
#include "formats/xml/xml_parser.h"

namespace {

// A byte of the text, or -1 past its end (the NUL of a NUL-terminated text).
int byte_at(int32_t length, const char* bytes, int32_t i) {
    if (length >= 0 && i >= length) return -1;
    const int b = static_cast<unsigned char>(bytes[i]);
    if (length < 0 && b == 0) return -1;
    return b;
}

} // namespace

int xml_utf8_decode(int32_t length, const char* bytes, int32_t* position, uint16_t* out) {
    const int32_t pos = *position;
    const int lead = byte_at(length, bytes, pos);
    if (lead < 0) return 0;
    if (lead < 0x80) {
        out[0] = uint16_t(lead);
        *position = pos + 1;
        return 1;
    }
    int extra = 0;
    uint32_t value = 0;
    uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = uint32_t(lead & 0x1F), least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = uint32_t(lead & 0x0F), least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = uint32_t(lead & 0x07), least = 0x10000;
    } else {
        *position = pos + 1;
        return 0;
    }
    for (int k = 1; k <= extra; ++k) {
        const int b = byte_at(length, bytes, pos + k);
        if (b < 0 || (b & 0xC0) != 0x80) {
            *position = pos + 1;
            return 0;
        }
        value = (value << 6) | uint32_t(b & 0x3F);
    }
    // Overlong forms and values past U+10FFFF would alias other characters
    // or make pairs that decode to nothing.
    if (value < least || value > 0x10FFFF) {
        *position = pos + 1;
        return 0;
    }
    *position = pos + 1 + extra;
    if (value < 0x10000) {
        out[0] = uint16_t(value);
        return 1;
    }
    out[0] = uint16_t(0xD800 + ((value - 0x10000) >> 10));
    out[1] = uint16_t(0xDC00 + (value & 0x3FF));
    return 2;
}

int64_t xml_utf8_length(const uint16_t* units, int64_t n) {
    int64_t bytes = 0;
    for (int64_t i = 0; i < n; ++i) {
        const uint16_t u = units[i];
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 &&
                   units[i + 1] < 0xE000) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

int xml_read_utf8(uint16_t* destination, int32_t room, int32_t* count, int32_t* limit, void* data) {
    auto* source = static_cast<XmlUtf8Source*>(data);
    int32_t most = room < 0 ? 0 : room;
    if (limit && *limit < most) most = *limit < 0 ? 0 : *limit;
    const char* bytes = source->bytes;
    const int32_t length = source->length;
    int32_t pos = source->position;
    int32_t n = 0;
    bool at_end = pos < 0;
    while (!at_end) {
        const int b = byte_at(length, bytes, pos);
        if (b < 0) {
            at_end = true;
        } else if (b < 0x80) {
            if (n >= most) break;
            destination[n++] = uint16_t(b);
            ++pos;
        } else {
            uint16_t pair[2];
            int32_t next = pos;
            const int k = xml_utf8_decode(length, bytes, &next, pair);
            if (k > 0 && n + k > most) break;
            for (int i = 0; i < k; ++i)
                destination[n + i] = pair[i];
            n += k;
            pos = next; // an invalid byte is skipped
        }
    }
    if (pos >= 0) source->position = pos;
    *count = n;
    if (limit) *limit -= n;
    return n == 0 && at_end ? XML_END_OF_FILE : XML_OK;
}

int xml_read_utf16(uint16_t* destination, int32_t room, int32_t* count, int32_t* limit,
                   void* data) {
    auto* source = static_cast<XmlUtf16Source*>(data);
    *count = 0;
    if (source->position < 0 || source->position >= source->length) return XML_END_OF_FILE;
    int32_t n = source->length - source->position;
    if (room < n) n = room < 0 ? 0 : room;
    if (limit && *limit < n) n = *limit < 0 ? 0 : *limit;
    for (int32_t i = 0; i < n; ++i)
        destination[i] = source->units[source->position + i];
    source->position += n;
    *count = n;
    if (limit) *limit -= n;
    return XML_OK;
}
