// The parser's step: the document's start and end, the read, then one
// construct or text run. A failing step consumes nothing and leaves the
// counters as they were, so stepping again meets the same event.
#include <cstdlib>
#include <cstring>

#include "formats/xml/xml_scan.h"

void xml_parser_init(XmlParser* parser) {
    std::memset(static_cast<void*>(parser), 0, sizeof *parser);
    parser->line = 1;
    parser->trim = 1;
}

bool xml_grow_open_tags(XmlParser* p) {
    const int64_t more = p->open_capacity < 64 ? 64 : 2 * p->open_capacity;
    auto* tags =
        static_cast<uint64_t*>(std::realloc(p->open_tags, size_t(more) * sizeof(uint64_t)));
    if (tags == nullptr) return false;
    p->open_tags = tags;
    p->open_capacity = more;
    return true;
}

void xml_free_open_tags(XmlParser* p) {
    std::free(p->open_tags);
    p->open_tags = nullptr;
    p->open_capacity = 0;
}

void xml_parser_restart(XmlParser* p, int64_t unit_pos, int64_t byte_pos, int64_t depth,
                        int64_t line) {
    p->unit_pos = unit_pos;
    p->byte_pos = byte_pos;
    p->depth = depth;
    p->line = line;
    p->state = XML_BEFORE_DOCUMENT;
    p->used = 0;
    p->pending = 0;
    p->run_units = 0;
    p->run_bytes = 0;
    p->skip_space = 0;
    p->end_owed = 0;
    p->open_base = depth;
}

void xml_consume(XmlParser* p, int32_t n, bool after_cr) {
    uint16_t* b = p->buffer;
    p->line += xml_count_lines(b, n, after_cr);
    p->byte_pos += xml_utf8_length(b, n);
    p->unit_pos += n;
    std::memmove(b, b + n, size_t(p->used - n) * sizeof(uint16_t));
    p->used -= n;
}

namespace {

// White space that trim consumes behind a construct of an earlier step.
void continue_trim(XmlParser* p, bool eof) {
    int32_t i = 0;
    while (i < p->used && xml_is_space(p->buffer[i]))
        ++i;
    const bool after_cr = p->skip_space == 2;
    uint8_t carry = 0;
    if (i == p->used && !eof) carry = i == 0 ? p->skip_space : (p->buffer[i - 1] == '\r' ? 2 : 1);
    xml_consume(p, i, after_cr);
    p->skip_space = carry;
}

int step_inside(XmlParser* p) {
    if (p->capacity < 1 || p->used < 0 || p->used > p->capacity || p->pending < 0 ||
        p->pending > p->used)
        return XML_NO_BUFFER;
    const int32_t room = p->capacity - p->used;
    int32_t count = 0;
    const int code = p->read(p->buffer + p->used, room, &count, nullptr, p->read_data);
    if (code != XML_OK && code != XML_END_OF_FILE) return code;
    if (count < 0 || count > room) return XML_READ_ERROR;
    p->used += count;
    const bool eof = code == XML_END_OF_FILE;
    const bool no_room = code == XML_OK && count == 0;
    if (p->skip_space) continue_trim(p, eof);
    if (p->run_units > 0 || p->pending > 0) return xml_text_run(p, eof, no_room);
    if (p->used == 0) return eof ? xml_end_document(p) : XML_OK;
    if (p->buffer[0] != '<') return xml_text_run(p, eof, no_room);
    return xml_markup(p, eof, no_room);
}

} // namespace

int xml_sax_parse(XmlParser* p) {
    if (!p->read) return XML_NO_READ_CALLBACK;
    if (!p->buffer) return XML_NO_BUFFER;
    switch (p->state) {
    case XML_BEFORE_DOCUMENT:
        if (p->on_start_document && !p->on_start_document(p->callback_data))
            return XML_START_DOCUMENT_REFUSED;
        p->state = XML_INSIDE_DOCUMENT;
        return XML_OK;
    case XML_INSIDE_DOCUMENT:
        return step_inside(p);
    case XML_ENDING_DOCUMENT:
        if (p->on_end_document && !p->on_end_document(p->callback_data))
            return XML_END_DOCUMENT_REFUSED;
        p->state = XML_DONE;
        return XML_OK;
    case XML_DONE:
        return XML_END_OF_DOCUMENT;
    default:
        return XML_OK;
    }
}

bool xml_needs_room(const XmlParser* p, int code) {
    // An incomplete construct is for want of room only in a full buffer (a
    // read that could not place a surrogate pair leaves one unit free).
    return code == XML_TEXT_TOO_LONG || code == XML_ATTRIBUTES_TOO_LONG ||
           (code == XML_INCOMPLETE_TAG && p->used + 1 >= p->capacity);
}

int xml_sax_parse_all(XmlParser* p) {
    while (p->state >= XML_BEFORE_DOCUMENT && p->state < XML_DONE)
        if (int st = xml_sax_parse(p)) return st;
    return XML_OK;
}
