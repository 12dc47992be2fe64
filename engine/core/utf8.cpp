// UTF-8 conversions of single characters.
#include "engine/core/utf8.h"

namespace {

bool is_continuation(uint8_t b) {
    return (b & 0xc0) == 0x80;
}

// Lead byte: sequence length and the smallest code point that needs it (a
// smaller one would be an overlong form); 0 for bytes that cannot lead.
struct Lead {
    int length;
    uint32_t min;
    uint32_t bits;
};

Lead lead_of(uint8_t b) {
    if (b < 0x80) return {1, 0, b};
    if ((b & 0xe0) == 0xc0) return {2, 0x80, uint32_t(b & 0x1f)};
    if ((b & 0xf0) == 0xe0) return {3, 0x800, uint32_t(b & 0x0f)};
    if ((b & 0xf8) == 0xf0) return {4, 0x10000, uint32_t(b & 0x07)};
    return {0, 0, 0};
}

} // namespace

int utf8_to_utf16(const uint8_t* bytes, int* pos, int count, uint16_t* out) {
    int p = pos ? *pos : 0;
    if (p < 0 || p >= count) return 0;
    Lead lead = lead_of(bytes[p]);
    bool valid = lead.length > 0 && p + lead.length <= count;
    uint32_t c = lead.bits;
    for (int i = 1; valid && i < lead.length; ++i) {
        valid = is_continuation(bytes[p + i]);
        c = (c << 6) | (bytes[p + i] & 0x3f);
    }
    if (!valid || c < lead.min || c > 0x10ffff) {
        if (pos) *pos = p + 1;
        return 0;
    }
    if (pos) *pos = p + lead.length;
    if (c < 0x10000) {
        out[0] = uint16_t(c);
        return 1;
    }
    c -= 0x10000;
    out[0] = uint16_t(0xd800 + (c >> 10));
    out[1] = uint16_t(0xdc00 + (c & 0x3ff));
    return 2;
}

int utf8_put_char(int* pos, uint8_t* buf, const uint16_t* src, int n, int size) {
    int p = *pos;
    if (n < 1 || p < 0 || p + 4 > size) return 0;
    uint32_t u = src[0];
    if (u < 0x80) {
        buf[p] = uint8_t(u);
        *pos = p + 1;
        return 1;
    }
    if (u < 0x800) {
        buf[p] = uint8_t(0xc0 | (u >> 6));
        buf[p + 1] = uint8_t(0x80 | (u & 0x3f));
        *pos = p + 2;
        return 1;
    }
    if (u >= 0xd800 && u <= 0xdbff) {
        if (n < 2 || src[1] < 0xdc00 || src[1] > 0xdfff) return 1; // dropped
        uint32_t c = 0x10000 + ((u & 0x3ff) << 10) + (src[1] & 0x3ffu);
        buf[p] = uint8_t(0xf0 | (c >> 18));
        buf[p + 1] = uint8_t(0x80 | ((c >> 12) & 0x3f));
        buf[p + 2] = uint8_t(0x80 | ((c >> 6) & 0x3f));
        buf[p + 3] = uint8_t(0x80 | (c & 0x3f));
        *pos = p + 4;
        return 2;
    }
    buf[p] = uint8_t(0xe0 | (u >> 12));
    buf[p + 1] = uint8_t(0x80 | ((u >> 6) & 0x3f));
    buf[p + 2] = uint8_t(0x80 | (u & 0x3f));
    *pos = p + 3;
    return 1;
}

int utf8_bom_length(const uint8_t* text, int length) {
    return length >= 3 && text[0] == 0xef && text[1] == 0xbb && text[2] == 0xbf ? 3 : 0;
}

int utf8_decode_chars(const uint8_t* text, int* pos, int length, uint16_t* out) {
    return utf8_to_utf16(text, pos, length, out);
}

int utf8_encode_chars(int* pos, uint8_t* out, const uint16_t* src, int n, int size) {
    return utf8_put_char(pos, out, src, n, size);
}
