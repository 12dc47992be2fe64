// Character-set declarations and the conversion of sources to UTF-8.
#include "engine/textio/charsets.h"

#include <cstring>

#include "engine/base/status.h"
#include "engine/core/utf8.h"

// clang-format off
uint32_t CodePage1252Table[128] = {
    0x20ac, 0xf702, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
    0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0xf702, 0x017d, 0xf702,
    0xf702, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
    0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xf702, 0x017e, 0x0178,
    0x00a0, 0x00a1, 0x00a2, 0x00a3, 0x00a4, 0x00a5, 0x00a6, 0x00a7,
    0x00a8, 0x00a9, 0x00aa, 0x00ab, 0x00ac, 0x00ad, 0x00ae, 0x00af,
    0x00b0, 0x00b1, 0x00b2, 0x00b3, 0x00b4, 0x00b5, 0x00b6, 0x00b7,
    0x00b8, 0x00b9, 0x00ba, 0x00bb, 0x00bc, 0x00bd, 0x00be, 0x00bf,
    0x00c0, 0x00c1, 0x00c2, 0x00c3, 0x00c4, 0x00c5, 0x00c6, 0x00c7,
    0x00c8, 0x00c9, 0x00ca, 0x00cb, 0x00cc, 0x00cd, 0x00ce, 0x00cf,
    0x00d0, 0x00d1, 0x00d2, 0x00d3, 0x00d4, 0x00d5, 0x00d6, 0x00d7,
    0x00d8, 0x00d9, 0x00da, 0x00db, 0x00dc, 0x00dd, 0x00de, 0x00df,
    0x00e0, 0x00e1, 0x00e2, 0x00e3, 0x00e4, 0x00e5, 0x00e6, 0x00e7,
    0x00e8, 0x00e9, 0x00ea, 0x00eb, 0x00ec, 0x00ed, 0x00ee, 0x00ef,
    0x00f0, 0x00f1, 0x00f2, 0x00f3, 0x00f4, 0x00f5, 0x00f6, 0x00f7,
    0x00f8, 0x00f9, 0x00fa, 0x00fb, 0x00fc, 0x00fd, 0x00fe, 0x00ff,
};

// Like CodePage1252Table, this is indexed by a byte minus 0x80, so it covers only bytes 0x80 to
// 0xFF. Lower bytes pass through as their own code points.
uint32_t MacRomanTable[128] = {
    0x00c4, 0x00c5, 0x00c7, 0x00c9, 0x00d1, 0x00d6, 0x00dc, 0x00e1,
    0x00e0, 0x00e2, 0x00e4, 0x00e3, 0x00e5, 0x00e7, 0x00e9, 0x00e8,
    0x00ea, 0x00eb, 0x00ed, 0x00ec, 0x00ee, 0x00ef, 0x00f1, 0x00f3,
    0x00f2, 0x00f4, 0x00f6, 0x00f5, 0x00fa, 0x00f9, 0x00fb, 0x00fc,
    0x2020, 0x00b0, 0x00a2, 0x00a3, 0x00a7, 0x2022, 0x00b6, 0x00df,
    0x00ae, 0x00a9, 0x2122, 0x00b4, 0x00a8, 0x2260, 0x00c6, 0x00d8,
    0x221e, 0x00b1, 0x2264, 0x2265, 0x00a5, 0x00b5, 0x2202, 0x2211,
    0x220f, 0x03c0, 0x222b, 0x00aa, 0x00ba, 0x03a9, 0x00e6, 0x00f8,
    0x00bf, 0x00a1, 0x00ac, 0x221a, 0x0192, 0x2248, 0x2206, 0x00ab,
    0x00bb, 0x2026, 0x00a0, 0x00c0, 0x00c3, 0x00d5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201c, 0x201d, 0x2018, 0x2019, 0x00f7, 0x25ca,
    0x00ff, 0x0178, 0x2044, 0x20ac, 0x2039, 0x203a, 0xfb01, 0xfb02,
    0x2021, 0x00b7, 0x201a, 0x201e, 0x2030, 0x00c2, 0x00ca, 0x00c1,
    0x00cb, 0x00c8, 0x00cd, 0x00ce, 0x00cf, 0x00cc, 0x00d3, 0x00d4,
    0xf8ff, 0x00d2, 0x00da, 0x00db, 0x00d9, 0x0131, 0x02c6, 0x02dc,
    0x00af, 0x02d8, 0x02d9, 0x02da, 0x00b8, 0x02dd, 0x02db, 0x02c7,
};
// clang-format on

namespace {

bool is_line_end(uint8_t b) {
    return b == '\r' || b == '\n';
}

// The bytes a charset name may contain. The name ends at the first byte outside this set, such as
// a space or a line end.
bool is_name_byte(uint8_t b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '_';
}

// Compares without regard to ASCII case, but only `name` is folded, so every `known` entry must be
// lowercase. The lengths must match exactly; "utf-8x" does not match "utf-8".
bool name_is(const uint8_t* name, int n, const char* known) {
    if (int(std::strlen(known)) != n) return false;
    for (int i = 0; i < n; ++i) {
        uint8_t b = name[i];
        if (b >= 'A' && b <= 'Z') b = uint8_t(b + 32);
        if (b != uint8_t(known[i])) return false;
    }
    return true;
}

bool is_high(uint32_t u) {
    return u >= 0xd800 && u <= 0xdbff;
}

// Combines two bytes into one 16-bit unit, in the byte order of the source.
uint32_t unit16_at(const uint8_t* p, bool big_endian) {
    return big_endian ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
}

// One character of the source at src[*i]: its code point.
uint32_t next_code_point(int from, const uint8_t* src, int n, int* i) {
    // Each case advances *i past the bytes it consumes. That advance is how convert_charset moves
    // through the source.
    switch (from) {
    case CHARSET_ASCII:
        // Only the low seven bits are kept, so 0xC1 becomes 0x41.
        return src[(*i)++] & 0x7fu;
    case CHARSET_UTF8: {
        uint32_t c;
        utf8_decode_code_point(n, src, i, &c);
        return c;
    }
    case CHARSET_CP1252:
    case CHARSET_MAC_ROMAN: {
        const uint8_t b = src[(*i)++];
        if (b < 0x80) return b;
        return (from == CHARSET_CP1252 ? CodePage1252Table : MacRomanTable)[b - 0x80];
    }
    // A unit that is not a high surrogate comes back unchanged, even a lone low surrogate. A high
    // surrogate without a following low one gives 0xFFFD and consumes only its own two bytes.
    default: { // UTF-16; a last odd byte has no partner
        const bool big = from == CHARSET_UTF16BE || from == CHARSET_UTF16BE_2;
        if (*i + 2 > n) {
            *i = n;
            return 0xfffd;
        }
        const uint32_t u = unit16_at(src + *i, big);
        *i += 2;
        if (!is_high(u)) return u;
        if (*i + 2 <= n) {
            const uint32_t low = unit16_at(src + *i, big);
            if (low >= 0xdc00 && low <= 0xdfff) {
                *i += 2;
                // For example, u = 0xD83D and low = 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                return 0x10000 + ((u & 0x3ff) << 10) + (low & 0x3ff);
            }
        }
        return 0xfffd;
    }
    }
}

// Every constant numbered from CHARSET_ASCII through CHARSET_MAC_ROMAN counts as convertible, so
// this test depends on the order of those constants.
bool is_known_code(int code) {
    return code >= CHARSET_ASCII && code <= CHARSET_MAC_ROMAN;
}

} // namespace

// Skips a UTF-8 BOM, then looks at no more than the first two lines. A declaration must begin the
// line with "//" or "%", followed by optional spaces or tabs and then "charset=". For example, "%
// charset=macintosh" yields a name of 9 bytes. The test for 9 remaining bytes requires at least
// one byte after the '='. That byte may still end an empty name.
bool find_charset_declaration(const uint8_t* bytes, int length, const uint8_t** name,
                              int* name_length) {
    int p = utf8_bom_length(bytes, length);
    for (int line = 0; line < 2 && p < length; ++line) {
        int marker = 0;
        if (p + 1 < length && bytes[p] == '/' && bytes[p + 1] == '/')
            marker = 2;
        else if (bytes[p] == '%')
            marker = 1;
        if (marker > 0) {
            p += marker;
            while (p < length && (bytes[p] == ' ' || bytes[p] == '\t'))
                ++p;
            if (length - p >= 9 && std::memcmp(bytes + p, "charset=", 8) == 0) {
                const int start = p + 8;
                int end = start;
                while (end < length && is_name_byte(bytes[end]))
                    ++end;
                *name = bytes + start;
                *name_length = end - start;
                return true;
            }
        }
        while (p < length && !is_line_end(bytes[p]))
            ++p;
        // CR, LF or CR LF ends the line.
        if (p < length && bytes[p] == '\r') ++p;
        if (p < length && bytes[p] == '\n') ++p;
    }
    return false;
}

// Gives CHARSET_NONE when there is no declaration and CHARSET_UNKNOWN for a name missing from the
// table, such as "latin1". Case is ignored, so "UTF-8" matches. The ASCII names map to the UTF-8
// code.
int charset_code_of_text(int length, const uint8_t* bytes) {
    const uint8_t* name;
    int n;
    if (!find_charset_declaration(bytes, length, &name, &n)) return CHARSET_NONE;
    static const struct {
        const char* name;
        int code;
    } kNames[] = {
        {"ascii", CHARSET_UTF8},          {"usascii", CHARSET_UTF8},
        {"utf-8", CHARSET_UTF8},          {"utf8", CHARSET_UTF8},
        {"iso-8859-1", CHARSET_CP1252},   {"iso-latin-1", CHARSET_CP1252},
        {"macintosh", CHARSET_MAC_ROMAN}, {"macosroman", CHARSET_MAC_ROMAN},
    };
    for (const auto& k : kNames)
        if (name_is(name, n, k.name)) return k.code;
    return CHARSET_UNKNOWN;
}

// The largest number of bytes a conversion of n source bytes can produce. For example, 10 bytes of
// UTF-16 into UTF-8 give 10 / 2 * 6 + 6 = 36. 10 bytes of CP1252 give 40.
int64_t charset_size_bound(int64_t n, int from, int to) {
    const bool from_utf8 = from == CHARSET_UTF8;
    const bool from_utf16 = from >= CHARSET_UTF16BE && from <= CHARSET_UTF16LE_2;
    switch (to) {
    case CHARSET_UTF8:
        return from_utf8 ? n : from_utf16 ? n / 2 * 6 + 6 : 4 * n;
    case CHARSET_ASCII:
        return from_utf16 ? (n + 1) / 2 : n;
    case CHARSET_UTF16BE:
        return from_utf8 ? 3 * n + 2 : from_utf16 ? n + 2 : 2 * n;
    case CHARSET_UTF16BE_2:
    case CHARSET_UTF16LE:
    case CHARSET_UTF16LE_2:
        return from_utf8 ? 3 * n : from_utf16 ? n : 2 * n;
    default:
        return from_utf16 ? n / 2 + 1 : n;
    }
}

// Produces nothing for an unknown code or an empty source. With dest null, only the UTF-8 length
// is counted. For in-place CP1252 with n = 100, the bound is 400, so the source moves to offsets
// 300 to 399. The buffer must therefore hold the bound, not just n.
void convert_charset(int from, uint8_t* src, int n, uint8_t* dest, int* length) {
    *length = 0;
    if (!is_known_code(from) || n <= 0) return;
    if (dest == src) {
        // The source moves up, so that the output never overtakes it.
        const int shift = int(charset_size_bound(n, from, CHARSET_UTF8) - n);
        std::memmove(src + shift, src, size_t(n));
        src += shift;
    }
    int out = 0;
    for (int i = 0; i < n;) {
        const uint32_t c = next_code_point(from, src, n, &i);
        out += utf8_encode_code_point(c, dest ? dest + out : nullptr);
    }
    *length = out;
}

// Converts a loaded source to UTF-8 in place and updates *count to the new length. The declaration
// line itself is kept in the output. Text without a declaration, or declared as ASCII or UTF-8, is
// left untouched. The capacity check comes before any byte moves, so an overflow leaves the buffer
// as it was.
int convert_charset_hook(EngineContext*, char* buffer, int capacity, int* count, uintptr_t) {
    auto* bytes = reinterpret_cast<uint8_t*>(buffer);
    const int n = *count;
    const int code = charset_code_of_text(n, bytes);
    if (code == CHARSET_NONE || code == CHARSET_ASCII || code == CHARSET_UTF8) return ST_OK;
    if (code == CHARSET_UNKNOWN) return ST_UNKNOWN_CHARSET;
    if (charset_size_bound(n, code, CHARSET_UTF8) > capacity) return ST_DATA_OVERFLOW;
    convert_charset(code, bytes, n, bytes, count);
    return ST_OK;
}
