/*
 * Runs the parser over a UTF-16 text and turns each event into one line of text. The text is fed
 * to the parser through a Chunked source, either as UTF-16 units or as its UTF-8 re-encoding, and
 * xml_sax_parse is stepped until the parser reaches XML_DONE or a step fails. Each callback
 * formats its event and hands it to Recorder, which can refuse chosen events once and otherwise
 * appends the parser's four counters. The buffers are allocated at exactly the requested capacity,
 * and the counters and failure text are copied into the XmlRun result.
 */
#include "tests/formats/xml/xml_harness.h"

#include <cstdio>

namespace {

struct Recorder {
    XmlParser* parser = nullptr;
    std::vector<std::string>* events = nullptr;
    std::vector<int> refuse;
    int seen = 0; // events offered, refused ones included

    // The index is the number of events accepted so far, so an event offered again after a refusal
    // gets the same index. Setting the entry to -1 lets that second offer through.
    bool offer(const std::string& line) {
        const int index = int(events->size());
        for (int& r : refuse)
            if (r == index) {
                r = -1;
                ++seen;
                return false;
            }
        ++seen;
        // 96 bytes is enough: " @" plus four 64-bit decimals of at most 20 characters each plus
        // three commas is 85, plus the NUL.
        char where[96];
        std::snprintf(where, sizeof where, " @%lld,%lld,%lld,%lld", (long long)parser->unit_pos,
                      (long long)parser->byte_pos, (long long)parser->depth,
                      (long long)parser->line);
        events->push_back(line + where);
        return true;
    }
};

bool on_start_document(void* data) {
    return static_cast<Recorder*>(data)->offer("^doc");
}
bool on_end_document(void* data) {
    return static_cast<Recorder*>(data)->offer("$doc");
}
bool on_start(const uint16_t* name, int32_t n, const uint16_t* attrs, int empty, void* data) {
    std::string line = "<";
    line += xml_show(name, n);
    // The attribute list is name, NUL, value, NUL, and so on, and an empty name ends it. The first
    // skip moves from the name to its value, and the second moves from the value to the next name.
    for (const uint16_t* a = attrs; *a;) {
        const uint16_t* value = a;
        xml_attr_skip(&value);
        line += ' ';
        line += xml_show(a, utf16_length(a));
        line += '=';
        line += xml_show(value, utf16_length(value));
        a = value;
        xml_attr_skip(&a);
    }
    line += empty ? "/>" : ">";
    return static_cast<Recorder*>(data)->offer(line);
}
bool on_end(const uint16_t* name, int32_t n, int empty, void* data) {
    std::string line = empty ? "<" : "</";
    line += xml_show(name, n);
    // An empty element's end prints as "<a/end", which keeps it apart from a real "</a>".
    line += empty ? "/end" : ">";
    return static_cast<Recorder*>(data)->offer(line);
}
bool on_text(const uint16_t* text, int32_t n, void* data) {
    std::string line = "'";
    line += xml_show(text, n);
    line += '\'';
    return static_cast<Recorder*>(data)->offer(line);
}

struct Chunked {
    XmlUtf16Source units;
    XmlUtf8Source bytes;
    int32_t chunk;
    bool utf8;
};

int chunked_read(uint16_t* destination, int32_t room, int32_t* count, int32_t* limit, void* data) {
    (void)limit;
    auto* c = static_cast<Chunked*>(data);
    // chunk 0 passes no cap, so the reader fills all the room. The parser's own limit is ignored
    // in favour of this local cap.
    int32_t most = c->utf8 && c->chunk == 1 ? 2 : c->chunk; // a pair needs two units
    int32_t* cap = c->chunk > 0 ? &most : nullptr;
    return c->utf8 ? xml_read_utf8(destination, room, count, cap, &c->bytes)
                   : xml_read_utf16(destination, room, count, cap, &c->units);
}

} // namespace

std::string xml_show(const uint16_t* text, int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; ++i) {
        if (text[i] >= 0x20 && text[i] < 0x7F) {
            s += char(text[i]);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", unsigned(text[i]));
            s += hex;
        }
    }
    return s;
}

std::u16string xml_units(const std::string& ascii) {
    std::u16string s;
    // Each byte is widened as unsigned, so "\xFF" becomes U+00FF and not a negative value.
    for (char c : ascii)
        s += char16_t(static_cast<unsigned char>(c));
    return s;
}

std::string xml_to_utf8(const std::u16string& text) {
    std::string s;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate followed by a low one becomes one code point. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, which is written as F0 9F 98 80. A lone surrogate is
        // written as three bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    }
    return s;
}

XmlRun xml_run(const std::u16string& text, const XmlOptions& o) {
    XmlRun run;
    // Exactly sized, so that AddressSanitizer sees any write past them.
    std::unique_ptr<uint16_t[]> buffer(new uint16_t[size_t(o.capacity)]);
    std::unique_ptr<uint16_t[]> attrs(new uint16_t[size_t(o.attr_capacity)]);
    const std::string bytes = xml_to_utf8(text);
    Chunked source{{reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), 0},
                   {bytes.data(), int32_t(bytes.size()), 0},
                   o.chunk,
                   o.utf8};
    // Starting both sources at the saved offsets matches the counters that xml_parser_restart
    // sets.
    source.units.position = int32_t(o.at_unit);
    source.bytes.position = int32_t(o.at_byte);
    XmlParser p;
    xml_parser_init(&p);
    xml_parser_restart(&p, o.at_unit, o.at_byte, o.at_depth, o.at_line);
    p.read = chunked_read;
    p.read_data = &source;
    p.buffer = buffer.get();
    p.capacity = o.capacity;
    p.attrs = attrs.get();
    p.attr_capacity = o.attr_capacity;
    p.trim = o.trim;
    p.html = o.html;
    p.entities = o.entities;
    // The open-tag memory is only set up with nesting on; without it end tags are not compared.
    if (o.nesting) p.grow_open = xml_grow_open_tags;
    Recorder recorder{&p, &run.events, o.refuse};
    p.on_start_document = on_start_document;
    p.on_end_document = on_end_document;
    p.on_start_element = on_start;
    p.on_end_element = on_end;
    p.on_text = on_text;
    p.callback_data = &recorder;
    for (int steps = 0; p.state < XML_DONE; ++steps) {
        const int st = xml_sax_parse(&p);
        const bool refused = st >= XML_START_DOCUMENT_REFUSED && st <= XML_TEXT_REFUSED;
        // A refused-event code ends the run only when no refusals were asked for. Any other
        // nonzero code is recorded as the run's code.
        if (st && !(refused && !o.refuse.empty())) {
            run.code = st;
            break;
        }
        if (steps > 50'000'000) {
            run.code = -1; // no progress
            break;
        }
    }
    // These two codes are the ones whose text names a line and byte.
    if (run.code == XML_MISMATCHED_TAG || run.code == XML_DUPLICATE_ATTRIBUTE)
        run.detail = xml_error_text(&p, run.code);
    xml_free_open_tags(&p);
    run.unit_pos = p.unit_pos;
    run.byte_pos = p.byte_pos;
    run.depth = p.depth;
    run.line = p.line;
    return run;
}

std::string xml_lines(const XmlRun& run) {
    std::string s;
    for (const std::string& e : run.events)
        s += e + "\n";
    return s + "code " + std::to_string(run.code) + "\n";
}
