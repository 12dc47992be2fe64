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

// Returns the sequence length, the least code point that length may carry, and the lead's payload
// bits (bits), which the decoder shifts left six places per continuation byte.
Lead lead_of(uint8_t b) {
    if (b < 0x80) return {1, 0, b};
    if ((b & 0xe0) == 0xc0) return {2, 0x80, uint32_t(b & 0x1f)};
    if ((b & 0xf0) == 0xe0) return {3, 0x800, uint32_t(b & 0x0f)};
    if ((b & 0xf8) == 0xf0) return {4, 0x10000, uint32_t(b & 0x07)};
    return {0, 0, 0};
}

} // namespace

int utf8_decode_code_point(int length, const uint8_t* bytes, int* pos, uint32_t* code_point) {
    const int p = *pos;
    *code_point = 0;
    // A position outside [0, length) returns 0 without moving *pos, unlike an invalid sequence,
    // which moves it by one.
    if (p < 0 || p >= length) return 0;
    Lead lead = lead_of(bytes[p]);
    // A sequence that would run past length is refused here, so the loop never reads beyond the
    // buffer.
    bool valid = lead.length > 0 && p + lead.length <= length;
    uint32_t c = lead.bits;
    for (int i = 1; valid && i < lead.length; ++i) {
        valid = is_continuation(bytes[p + i]);
        c = (c << 6) | (bytes[p + i] & 0x3f);
    }
    // Overlong forms fail the min test: 0xC0 0xAF gives c = 0x2F, below 0x80, so it is refused and
    // *pos moves one byte.
    if (!valid || c < lead.min || c > 0x10ffff) {
        *pos = p + 1;
        return 0;
    }
    *pos = p + lead.length;
    *code_point = c;
    return 1;
}

int utf8_encode_code_point(uint32_t c, uint8_t* out) {
    uint8_t local[4];
    // With out null the bytes go to a local scratch array, so the call only counts.
    uint8_t* d = out ? out : local;
    if (c < 0x80) {
        d[0] = uint8_t(c);
        return 1;
    }
    if (c < 0x800) {
        d[0] = uint8_t(0xc0 | (c >> 6));
        d[1] = uint8_t(0x80 | (c & 0x3f));
        return 2;
    }
    if (c < 0x10000) {
        d[0] = uint8_t(0xe0 | (c >> 12));
        d[1] = uint8_t(0x80 | ((c >> 6) & 0x3f));
        d[2] = uint8_t(0x80 | (c & 0x3f));
        return 3;
    }
    d[0] = uint8_t(0xf0 | ((c >> 18) & 0x07));
    d[1] = uint8_t(0x80 | ((c >> 12) & 0x3f));
    d[2] = uint8_t(0x80 | ((c >> 6) & 0x3f));
    d[3] = uint8_t(0x80 | (c & 0x3f));
    return 4;
}

int utf8_to_utf16(const uint8_t* bytes, int* pos, int count, uint16_t* out) {
    int p = pos ? *pos : 0;
    uint32_t c;
    const int decoded = utf8_decode_code_point(count, bytes, &p, &c);
    if (pos) *pos = p;
    if (decoded == 0) return 0;
    if (c < 0x10000) {
        out[0] = uint16_t(c);
        return 1;
    }
    // For U+1F600, c becomes 0xF600; the high unit is 0xD800 + 0x3D = 0xD83D and the low one is
    // 0xDC00 + 0x200 = 0xDE00.
    c -= 0x10000;
    out[0] = uint16_t(0xd800 + (c >> 10));
    out[1] = uint16_t(0xdc00 + (c & 0x3ff));
    return 2;
}

uint32_t combine_surrogates(const uint16_t* units) {
    const uint32_t u = units[0];
    // A lone low surrogate is below 0xD800 or above 0xDBFF only in part; units from 0xDC00 to
    // 0xDFFF come back as they are and are encoded as three bytes.
    if (u < 0xd800 || u > 0xdbff) return u;
    if (units[1] < 0xdc00 || units[1] > 0xdfff) return 0xfffd;
    return 0x10000 + ((u & 0x3ff) << 10) + (units[1] & 0x3ffu);
}

int utf16_to_utf8_file_name(const uint16_t* units, int count, uint8_t* dest) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        const bool high = u >= 0xd800 && u <= 0xdbff;
        if (u == 0 ||
            (high && (i + 1 >= count || units[i + 1] < 0xdc00 || units[i + 1] > 0xdfff))) {
            // On failure dest still holds a terminated empty string.
            dest[0] = 0;
            return -1;
        }
        n += utf8_encode_code_point(combine_surrogates(units + i), dest + n);
        // Skips the low surrogate that combine_surrogates already joined.
        if (high) ++i;
    }
    dest[n] = 0;
    return n;
}

int utf8_put_char(int* pos, uint8_t* buf, const uint16_t* src, int n, int size) {
    int p = *pos;
    // Four bytes of room are needed even when the character takes fewer.
    if (n < 1 || p < 0 || p + 4 > size) return 0;
    const uint32_t u = src[0];
    // A high surrogate without a low one after it is consumed (returns 1) while *pos stays, so the
    // caller moves past it with nothing written.
    if (u >= 0xd800 && u <= 0xdbff) {
        if (n < 2 || src[1] < 0xdc00 || src[1] > 0xdfff) return 1; // dropped
        *pos = p + utf8_encode_code_point(combine_surrogates(src), buf + p);
        return 2;
    }
    *pos = p + utf8_encode_code_point(u, buf + p);
    return 1;
}

int utf8_bom_length(const uint8_t* text, int length) {
    // Returns 3 for the byte-order mark EF BB BF at the start, else 0.
    return length >= 3 && text[0] == 0xef && text[1] == 0xbb && text[2] == 0xbf ? 3 : 0;
}

int utf8_decode_chars(const uint8_t* text, int* pos, int length, uint16_t* out) {
    return utf8_to_utf16(text, pos, length, out);
}

int utf8_encode_chars(int* pos, uint8_t* out, const uint16_t* src, int n, int size) {
    return utf8_put_char(pos, out, src, n, size);
}
