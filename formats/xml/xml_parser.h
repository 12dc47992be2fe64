// The incremental XML reader over 16-bit text. A step reads once, handles one
// construct (a tag, a run of text, a comment, declaration or processing
// instruction, or the document's start or end) and reports it through the
// callbacks. Both buffers belong to the owner: the parser allocates nothing,
// so a parser may live in memory that moves as long as the owner refreshes
// its buffer and data pointers before each step.
#pragma once

#include <cstdint>

enum XmlError : int {
    XML_OK = 0,
    XML_INTERRUPTED = 1,
    XML_START_DOCUMENT_REFUSED = 2,
    XML_END_DOCUMENT_REFUSED = 3,
    XML_START_ELEMENT_REFUSED = 4,
    XML_END_ELEMENT_REFUSED = 5,
    XML_TEXT_REFUSED = 6,
    XML_NO_READ_CALLBACK = 7,
    XML_NO_BUFFER = 8,
    XML_TEXT_TOO_LONG = 9,
    XML_ATTRIBUTES_TOO_LONG = 10,
    XML_READ_ERROR = 11,
    XML_TIMEOUT = 12,
    XML_INCOMPLETE_TAG = 13,
    XML_INCOMPLETE_CDATA = 14,
    XML_BAD_TAG = 15,
    XML_BAD_ATTRIBUTE_NAME = 16,
    XML_ATTRIBUTE_WITHOUT_VALUE = 17,
    XML_INCOMPLETE_ATTRIBUTE = 18,
    XML_BAD_COMMENT = 19,
    XML_INCOMPLETE_ENTITY = 20,
    XML_UNKNOWN_ENTITY = 21,
    XML_BAD_LITERAL_ENTITY = 22,
    XML_BAD_ENTITY = 23,
    XML_END_OF_FILE = 24,
    XML_NO_DATA = 25,
    XML_END_OF_DOCUMENT = 26,
    XML_HTTP_ERROR = 27,
    XML_NOT_FOUND = 28,
    XML_ALLOCATION_ERROR = 29,
    XML_UNSUPPORTED = 31,
    XML_MISMATCHED_TAG = 32,
    XML_DUPLICATE_ATTRIBUTE = 33,
};

enum XmlParserState : int32_t {
    XML_BEFORE_DOCUMENT = 0,
    XML_INSIDE_DOCUMENT = 1,
    XML_ENDING_DOCUMENT = 2,
    XML_DONE = 3,
};

// Stores up to `room` units (and at most *limit when limit is not null, which
// it then lowers) at `destination`, their number in *count. Returns 0 with at
// least one unit, or with none when the next character does not fit the room;
// 24 only at the end of the text; another code on failure.
using XmlReadFn = int (*)(uint16_t* destination, int32_t room, int32_t* count, int32_t* limit,
                          void* data);

// A row of an entity table: the reference with its '&' and ';' ("&amp;") and
// the replacement in UTF-8. A table ends with a row whose reference is null.
struct XmlEntity {
    const char* reference;
    const char* replacement;
};

// UTF-8 text for xml_read_utf8; a negative length means NUL-terminated.
struct XmlUtf8Source {
    const char* bytes;
    int32_t length;
    int32_t position;
};

struct XmlUtf16Source {
    const uint16_t* units;
    int32_t length;
    int32_t position;
};

// An attribute list (XmlAttrList) is a run of units: each attribute's
// NUL-terminated name, then its NUL-terminated value; an empty name ends it.
struct XmlParser {
    XmlReadFn read;
    void* read_data;
    uint16_t* buffer;
    int32_t capacity;
    int32_t used;
    int32_t pending; // decoded units of an unfinished text run at the buffer's start
    // Counters at the next event; 64-bit, since a stream may pass 2 GiB.
    int64_t unit_pos;
    int64_t byte_pos;
    int64_t depth;
    int64_t line;
    int32_t state; // XmlParserState
    uint16_t* attrs;
    int32_t attr_capacity;
    uint8_t trim;
    uint8_t html;
    const XmlEntity* entities;
    const char* message;
    bool (*on_start_document)(void* data);
    bool (*on_end_document)(void* data);
    bool (*on_start_element)(const uint16_t* name, int32_t name_length, const uint16_t* attrs,
                             int empty, void* data);
    bool (*on_end_element)(const uint16_t* name, int32_t name_length, int empty, void* data);
    bool (*on_text)(const uint16_t* text, int32_t length, void* data);
    void* callback_data;
    // Progress carried from one step to the next; a restart clears it.
    int64_t run_units;  // source units behind the pending text (a run is open when > 0)
    int64_t run_bytes;  // their UTF-8 length
    uint8_t skip_space; // 1: trimming white space that reached the buffer's end; 2: after a CR
    uint8_t end_owed;   // the empty tag at the buffer's start has had its start event
    // The open elements, so that an end tag naming another element is
    // refused: a hash of each one's qualified name by depth, from the depth
    // at the last restart (the levels above are not known). The owner's
    // memory; null: no check. HTML mode never checks.
    uint64_t* open_tags;
    int64_t open_capacity;
    int64_t open_base;
    // Gives open_tags more room (xml_grow_open_tags does so with realloc);
    // false, or null: the start tag fails with 29.
    bool (*grow_open)(XmlParser* parser);
    // The text of a failure that names its place (codes 32 and 33).
    char detail[112];
};

void xml_parser_init(XmlParser* parser);
// Open-element checks in process memory: a grow_open that doubles the room
// with realloc, and the release of that memory.
bool xml_grow_open_tags(XmlParser* parser);
void xml_free_open_tags(XmlParser* parser);
// Puts the parser at a known point of a text: the counters recorded there,
// state 0 and an empty buffer. The owner positions its reader there too.
void xml_parser_restart(XmlParser* parser, int64_t unit_pos, int64_t byte_pos, int64_t depth,
                        int64_t line);
int xml_sax_parse(XmlParser* parser);
int xml_sax_parse_all(XmlParser* parser);
const char* xml_error_text(const XmlParser* parser, int code);
// Whether a step failed for want of room: a text run, construct or attribute
// list longer than the buffers. Taken again with larger buffers, their
// contents kept, the step goes on; the owner bounds the growth, since a
// text that ends inside a construct fails this way until the rest fits.
bool xml_needs_room(const XmlParser* parser, int code);

// Decodes one unit or reference at source[*in_pos] (available units: length)
// into output[*out_pos], writing below out_limit (10 when the replacement
// does not fit). 24 when the reference runs past the available text.
int xml_decode_reference(const XmlParser* parser, const uint16_t* source, int32_t length,
                         int32_t* in_pos, uint16_t* output, int32_t* out_pos, int32_t out_limit);

void xml_attr_skip(const uint16_t** cursor);
int32_t xml_attr_count(const uint16_t* list);
const uint16_t* xml_attr_find(const uint16_t* list, const char* name, bool ignore_prefix);
const uint16_t* xml_attr_find16(const uint16_t* list, const uint16_t* name, int32_t length);
bool xml_name_equals(const uint16_t* name, const char* name8, bool ignore_prefix);
int32_t utf16_length(const uint16_t* text);

int xml_read_utf8(uint16_t* destination, int32_t room, int32_t* count, int32_t* limit, void* data);
int xml_read_utf16(uint16_t* destination, int32_t room, int32_t* count, int32_t* limit, void* data);
// One character of UTF-8 into out (room for two units): the units written,
// 0 at the end (position kept) or on an invalid or cut sequence (position
// advanced by one byte).
int xml_utf8_decode(int32_t length, const char* bytes, int32_t* position, uint16_t* out);
// The UTF-8 length of n units: a surrogate pair 4 bytes, a lone surrogate 3.
int64_t xml_utf8_length(const uint16_t* units, int64_t n);
