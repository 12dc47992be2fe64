// Helpers shared by the parser's steps: character classes, line counting,
// consumption of the buffer's start, and the two construct readers.
#pragma once

#include <cstdint>

#include "formats/xml/xml_parser.h"

inline bool xml_is_space(uint16_t u) {
    return u == ' ' || u == '\t' || u == '\r' || u == '\n';
}
inline bool xml_is_name_start(uint16_t u) {
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}
inline bool xml_is_name_char(uint16_t u) {
    return xml_is_name_start(u) || (u >= '0' && u <= '9') || u == '-' || u == '.';
}
inline bool xml_is_high(uint16_t u) {
    return u >= 0xD800 && u < 0xDC00;
}
inline bool xml_is_low(uint16_t u) {
    return u >= 0xDC00 && u < 0xE000;
}

// Line ends in n units, a CR LF pair once; after_cr: the unit before was a CR.
int64_t xml_count_lines(const uint16_t* text, int64_t n, bool after_cr);

// Removes n source units from the buffer's start and advances the counters.
void xml_consume(XmlParser* parser, int32_t n, bool after_cr);

// Ends the document at the end of input: refused above depth 0 in XML mode.
int xml_end_document(XmlParser* parser);

// One text run (decoded in place, possibly over several steps) and one
// construct that starts with '<'. eof: the read of this step met the end
// of input; no_room: it could deliver nothing for want of room.
int xml_text_run(XmlParser* parser, bool eof, bool no_room);
int xml_markup(XmlParser* parser, bool eof, bool no_room);

// The reference at text[0] == '&' with n units available: its length and
// its replacement, a character (value, -1 when dropped) or an entity's text.
struct XmlReference {
    int32_t length;
    int32_t value;
    const char* replacement;
};
int xml_scan_reference(const XmlParser* parser, const uint16_t* text, int32_t n, XmlReference* ref);
// Units of the replacement, and its writing.
int32_t xml_reference_units(const XmlReference& ref);
void xml_reference_write(const XmlReference& ref, uint16_t* out);
