// Character and entity references. Numbers are bounded digit by digit, and
// a reference to U+0000 is refused: a NUL would split attribute lists.
#include <cstring>

#include "formats/xml/xml_scan.h"

namespace {

// The five predefined references, spelled in full from '&' to ';'. They are searched only after
// the parser's own table, so an entry there with the same spelling wins. The null pair ends the
// search.
const XmlEntity kPredefined[] = {
    {"&lt;", "<"},    {"&amp;", "&"},  {"&gt;", ">"},
    {"&quot;", "\""}, {"&apos;", "'"}, {nullptr, nullptr},
};

int digit_value(uint16_t u, bool hex) {
    if (u >= '0' && u <= '9') return u - '0';
    if (hex && u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (hex && u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Lengths are compared before units, so "&lt" never matches "&lt;". A null table finds nothing,
// and an entry with a null replacement yields empty text rather than nullptr.
const char* find_entity(const XmlEntity* table, const uint16_t* text, int32_t n) {
    for (; table && table->reference; ++table) {
        const char* r = table->reference;
        if (int32_t(std::strlen(r)) != n) continue;
        int32_t i = 0;
        while (i < n && static_cast<unsigned char>(r[i]) == text[i])
            ++i;
        if (i == n) return table->replacement ? table->replacement : "";
    }
    return nullptr;
}

} // namespace

// Only a lowercase 'x' marks hex. "&#X41;" is scanned as decimal, where 'X' fails digit_value and
// the reference is refused. "&#x41;" gives first 3, value 65 and length 6.
int xml_scan_reference(const XmlParser* parser, const uint16_t* text, int32_t n,
                       XmlReference* ref) {
    if (n < 2) return XML_END_OF_FILE;
    const bool numeric = text[1] == '#';
    const bool hex = numeric && n > 2 && text[2] == 'x';
    const int32_t first = numeric ? (hex ? 3 : 2) : 1;
    int32_t i = first;
    uint32_t value = 0;
    bool bad = false;
    // Once bad is set no digit is added, so value stays at most 0x10FFFF * 16 + 15 and cannot
    // wrap. The loop still walks on to ';', checking name characters.
    for (;; ++i) {
        if (i >= n) return XML_END_OF_FILE;
        const uint16_t u = text[i];
        if (u == ';') break;
        if (!xml_is_name_char(u)) return XML_BAD_ENTITY;
        if (!numeric || bad) continue;
        const int d = digit_value(u, hex);
        if (d < 0) {
            bad = true;
            continue;
        }
        value = value * (hex ? 16 : 10) + uint32_t(d);
        if (value > 0x10FFFF) bad = true;
    }
    ref->length = i + 1;
    ref->value = -1;
    ref->replacement = nullptr;
    if (!numeric) {
        const char* r = find_entity(parser ? parser->entities : nullptr, text, i + 1);
        if (!r) r = find_entity(kPredefined, text, i + 1);
        if (!r) return XML_UNKNOWN_ENTITY;
        ref->replacement = r;
        return XML_OK;
    }
    // i == first means no digits, as in "&#;".
    if (bad || i == first || value == 0) return XML_BAD_LITERAL_ENTITY;
    // Surrogates and the last two code points of planes 1 to 16 leave value at -1: the reference
    // is accepted but writes nothing.
    const bool surrogate = value >= 0xD800 && value < 0xE000;
    const bool nonchar = value >= 0x10000 && (value & 0xFFFE) == 0xFFFE;
    if (!surrogate && !nonchar) ref->value = int32_t(value);
    return XML_OK;
}

// A replacement is counted by decoding its UTF-8 up to its NUL. A byte that does not decode moves
// the position with k 0 and so counts for nothing.
int32_t xml_reference_units(const XmlReference& ref) {
    if (!ref.replacement) return ref.value < 0 ? 0 : (ref.value < 0x10000 ? 1 : 2);
    int32_t units = 0;
    int32_t pos = 0;
    uint16_t pair[2];
    for (;;) {
        const int32_t before = pos;
        const int k = xml_utf8_decode(-1, ref.replacement, &pos, pair);
        // Only the NUL makes the decoder neither write nor advance.
        if (k == 0 && pos == before) return units;
        units += k;
    }
}

// Writes exactly xml_reference_units(ref) units, which the caller must have room for; 0x1F600
// becomes 0xD83D, 0xDE00.
void xml_reference_write(const XmlReference& ref, uint16_t* out) {
    if (!ref.replacement) {
        if (ref.value < 0) return;
        if (ref.value < 0x10000) {
            out[0] = uint16_t(ref.value);
            return;
        }
        out[0] = uint16_t(0xD800 + ((ref.value - 0x10000) >> 10));
        out[1] = uint16_t(0xDC00 + (ref.value & 0x3FF));
        return;
    }
    int32_t pos = 0;
    for (;;) {
        const int32_t before = pos;
        const int k = xml_utf8_decode(-1, ref.replacement, &pos, out);
        if (k == 0 && pos == before) return;
        out += k;
    }
}

// Copies one unit, or the replacement of one reference, from source at *in_pos. Both positions
// move only on success, and a result that would pass out_limit is refused before anything is
// written.
int xml_decode_reference(const XmlParser* parser, const uint16_t* source, int32_t length,
                         int32_t* in_pos, uint16_t* output, int32_t* out_pos, int32_t out_limit) {
    const int32_t at = *in_pos;
    if (at >= length) return XML_END_OF_FILE;
    if (source[at] != '&') {
        if (*out_pos + 1 > out_limit) return XML_ATTRIBUTES_TOO_LONG;
        output[(*out_pos)++] = source[at];
        *in_pos = at + 1;
        return XML_OK;
    }
    XmlReference ref;
    if (int st = xml_scan_reference(parser, source + at, length - at, &ref)) return st;
    const int32_t k = xml_reference_units(ref);
    if (*out_pos + k > out_limit) return XML_ATTRIBUTES_TOO_LONG;
    xml_reference_write(ref, output + *out_pos);
    *out_pos += k;
    *in_pos = at + ref.length;
    return XML_OK;
}
