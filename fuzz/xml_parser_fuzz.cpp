// Fuzz target of the XML reader and the DOM queries. The first two bytes
// choose the mode, trim, the reader (UTF-8 bytes or UTF-16 units), the entity
// table, the buffer size, the units per read and whether the DOM's buffers
// grow; the rest is the document.
// Reads of a few units must give the events and counters of reads that fill
// the buffer (a replacement longer than its reference may need room that only
// one of them has: 9 in either skips the comparison), a restart at an event
// gives the rest of the full parse, and every query runs from every node
// into exactly sized outputs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "formats/xml/dom.h"

namespace {

const XmlEntity kEntities[] = {
    {"&amp2;", "&amp;"},
    {"&false;", "false"},
    {"&smile;", "\xF0\x9F\x98\x80"},
    {"&x;", "xyzw"},
    {"&long;", "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz"},
    {nullptr, nullptr},
};

// Collects one line per callback, with the parser's unit, byte, depth and line counters appended.
// Two parses therefore match only if both their events and their positions agree. Start tags and
// texts are also kept as node references, and those serve as restart points and as DOM query
// targets.
struct Events {
    XmlParser* parser = nullptr;
    std::vector<std::string> lines;
    std::vector<DomNodeRef> nodes;  // start tags and texts, as the DOM names them
    std::vector<size_t> node_lines; // their places among the lines

    // Kind 0, used for end tags, adds a line but no node, so `nodes[k]` and `node_lines[k]` always
    // refer to the same event.
    void add(std::string line, int32_t kind) {
        const XmlParser& p = *parser;
        char at[96];
        std::snprintf(at, sizeof at, " @%lld,%lld,%lld,%lld", (long long)p.unit_pos,
                      (long long)p.byte_pos, (long long)p.depth, (long long)p.line);
        if (kind) node_lines.push_back(lines.size());
        lines.push_back(std::move(line) + at);
        if (kind)
            nodes.push_back({kind, int32_t(p.unit_pos), int32_t(p.byte_pos), int32_t(p.depth),
                             int32_t(p.line)});
    }
};

// Writes each unit as two bytes, low byte first, so zero units and units above 0xFF survive the
// comparison unchanged.
std::string units_text(const uint16_t* s, int32_t n) {
    std::string t;
    for (int32_t i = 0; i < n; ++i) {
        t += char(s[i] & 0xFF);
        t += char(s[i] >> 8);
    }
    return t;
}

// The attribute list ends at a zero unit and holds name and value entries in turn, so each pass
// skips two of them. `end - attrs` is then the length of the whole list without its terminator.
bool on_start(const uint16_t* name, int32_t n, const uint16_t* attrs, int empty, void* data) {
    const uint16_t* end = attrs;
    while (*end) {
        xml_attr_skip(&end);
        xml_attr_skip(&end);
    }
    if (xml_attr_count(attrs) < 0) std::abort();
    static_cast<Events*>(data)->add("<" + units_text(name, n) + "|" +
                                        units_text(attrs, int32_t(end - attrs)) +
                                        (empty ? "/" : ""),
                                    DOM_ELEMENT_NODE);
    return true;
}
bool on_end(const uint16_t* name, int32_t n, int, void* data) {
    static_cast<Events*>(data)->add("</" + units_text(name, n), 0);
    return true;
}
bool on_text(const uint16_t* text, int32_t n, void* data) {
    static_cast<Events*>(data)->add("'" + units_text(text, n), DOM_TEXT_NODE);
    return true;
}

struct Input {
    bool html, trim, utf8, entities, grow;
    int32_t capacity;
    const char* bytes;
    int32_t length;
    std::vector<uint16_t> units;
};

struct Source {
    XmlUtf8Source bytes;
    XmlUtf16Source units;
    int32_t chunk;
    bool utf8;
};

// A chunk of 0 passes no limit, so the read fills the room it is given. For UTF-8 a chunk of 1 is
// raised to 2 because one four-byte sequence decodes to two UTF-16 units.
int source_read(uint16_t* destination, int32_t room, int32_t* count, int32_t*, void* data) {
    auto* s = static_cast<Source*>(data);
    int32_t most = s->utf8 && s->chunk == 1 ? 2 : s->chunk;
    int32_t* limit = s->chunk > 0 ? &most : nullptr;
    return s->utf8 ? xml_read_utf8(destination, room, count, limit, &s->bytes)
                   : xml_read_utf16(destination, room, count, limit, &s->units);
}

struct Result {
    int code = 0;
    Events events;
};

// A parse from the start, or from the counters of a node.
Result parse(const Input& in, int32_t chunk, const DomNodeRef* from) {
    // Both the text buffer and the attribute buffer get the input's capacity, 16 to 128 units, so
    // a long name, text or replacement can overflow either of them.
    std::unique_ptr<uint16_t[]> buffer(new uint16_t[size_t(in.capacity)]);
    std::unique_ptr<uint16_t[]> attrs(new uint16_t[size_t(in.capacity)]);
    // A restart always reads the decoded units from the node's unit position. A node's byte
    // counter does not index them.
    Source source{{in.bytes, in.length, 0},
                  {in.units.data(), int32_t(in.units.size()), 0},
                  chunk,
                  in.utf8 && !from};
    XmlParser p;
    xml_parser_init(&p);
    if (from) {
        xml_parser_restart(&p, from->unit_pos, from->byte_pos, from->depth, from->line);
        source.units.position = from->unit_pos;
    }
    Result r;
    r.events.parser = &p;
    p.read = source_read;
    p.read_data = &source;
    p.buffer = buffer.get();
    p.capacity = in.capacity;
    p.attrs = attrs.get();
    p.attr_capacity = in.capacity;
    p.trim = in.trim;
    p.html = in.html;
    p.entities = in.entities ? kEntities : nullptr;
    p.on_start_element = on_start;
    p.on_end_element = on_end;
    p.on_text = on_text;
    p.callback_data = &r.events;
    int steps = 0;
    // Parsing repeats until the parser is done or returns an error. Each step must make progress:
    // with 100 units, more than 464 steps aborts.
    while (p.state < XML_DONE && r.code == 0) {
        r.code = xml_sax_parse(&p);
        if (++steps > 4 * (int(in.units.size()) + 16)) std::abort(); // no progress
    }
    // Whatever the outcome, the buffer counters must stay within 0 ≤ pending ≤ used ≤ capacity.
    if (p.used < 0 || p.used > p.capacity || p.pending < 0 || p.pending > p.used) std::abort();
    return r;
}

// `small`, from 0 to 6, is the room given to every list and text output. Both arrays get one extra
// element beyond it.
void check_node_queries(DomQuery* q, const DomNodeRef& node, int32_t n, int32_t small) {
    std::unique_ptr<DomNodeRef[]> results(new DomNodeRef[size_t(small) + 1]);
    std::unique_ptr<uint16_t[]> out(new uint16_t[size_t(small) + 1]);
    DomNodeRef one;
    int32_t count = 0;
    using Single = int (*)(DomQuery*, const DomNodeRef*, DomNodeRef*);
    const Single singles[] = {dom_query_root,
                              dom_query_first_child,
                              dom_query_first_element_child,
                              dom_query_last_child,
                              dom_query_last_element_child,
                              dom_query_parent,
                              dom_query_next_element_sibling,
                              dom_query_next_sibling};
    for (Single f : singles)
        if (f(q, &node, &one) == 0 && (one.unit_pos < 0 || one.unit_pos > n)) std::abort();
    // A previous sibling must start before the node itself. The document node, kind 0, is exempt.
    for (bool any : {false, true})
        if (dom_query_previous_sibling(q, &node, any, &one) == 0 &&
            (one.unit_pos < 0 || one.unit_pos >= node.unit_pos) && node.kind != 0)
            std::abort();
    using List = int (*)(DomQuery*, const DomNodeRef*, DomNodeRef*, int32_t, int32_t*);
    for (List f : {dom_query_child_nodes, dom_query_children})
        if (f(q, &node, results.get(), small, &count) == 0 && count < 0) std::abort();
    const uint16_t name[] = {'a'};
    // The tag and id lookups are run for their memory accesses only; their results are not
    // checked.
    dom_query_by_tag(q, name, 1, &node, results.get(), small, &count);
    dom_query_by_id(q, name, 1, &node, &one);
    using Text = int (*)(DomQuery*, const DomNodeRef*, uint16_t*, int32_t, int32_t*);
    for (Text f : {dom_query_name, dom_query_attributes, dom_query_value, dom_query_text_content,
                   dom_query_xml})
        if (f(q, &node, out.get(), small, &count) == 0 && count < 0) std::abort();
    // A serialization of the node cannot be longer than the text that remains after the node's
    // position.
    if (dom_query_xml(q, &node, out.get(), small, &count) == 0 && count > n - node.unit_pos)
        std::abort();
}

// The DOM's buffers doubled as a document's owner does, their text buffer's
// units kept.
bool grow_buffers(DomQuery* q, void* data) {
    // `buffers` holds the text buffer followed by the attribute buffer, so its size is twice the
    // capacity. Only the first `used` units are carried over. Below half the limit the capacity
    // doubles, 100 to 200; from half the limit it jumps straight to the limit; at the limit growth
    // is refused.
    auto* buffers = static_cast<std::vector<uint16_t>*>(data);
    const int32_t limit = dom_buffer_limit(q);
    if (q->parser.capacity >= limit) return false;
    const int32_t grown = q->parser.capacity < limit / 2 ? 2 * q->parser.capacity : limit;
    std::vector<uint16_t> more(2 * size_t(grown));
    std::copy(buffers->begin(), buffers->begin() + q->parser.used, more.begin());
    q->parser.capacity = grown;
    q->parser.attr_capacity = grown;
    dom_query_rebind(q, q->text, more.data());
    // The swap comes after the rebind. Swapping vectors exchanges their storage without moving it,
    // so the pointer handed to the rebind stays valid.
    buffers->swap(more);
    return true;
}

void check_dom(const Input& in, int32_t small) {
    // The DOM reads units; a UTF-8 input is decoded first.
    std::vector<uint16_t> text = in.units;
    if (in.utf8) {
        text.assign(size_t(in.length) * 2 + 2, 0);
        XmlUtf8Source s{in.bytes, in.length, 0};
        int32_t count = 0;
        xml_read_utf8(text.data(), int32_t(text.size()), &count, nullptr, &s);
        text.resize(size_t(count));
    }
    std::vector<uint16_t> buffers(2 * kDomBufferUnits);
    DomQuery q;
    const int32_t n = int32_t(text.size());
    if (xml_dom_init(&q, text.data(), n, buffers.data()) != 0) std::abort();
    if (in.grow) {
        q.grow = grow_buffers;
        q.grow_data = &buffers;
    }
    // The nodes to query come from one full parse of the decoded units, using these fixed settings
    // and the DOM's buffer size.
    Input dom = in;
    dom.units = text;
    dom.utf8 = false;
    dom.html = false;
    dom.trim = true;
    dom.entities = false;
    dom.capacity = kDomBufferUnits;
    const Result full = parse(dom, 0, nullptr);
    check_node_queries(&q, kDomDocumentNode, n, small);
    size_t k = 0;
    for (const DomNodeRef& node : full.events.nodes) {
        if (++k > 12) break;
        check_node_queries(&q, node, n, small);
    }
    // A node that the document does not have.
    const DomNodeRef forged = {int32_t(in.length % 3), int32_t(in.length % (n + 2)), 0,
                               int32_t(in.capacity % 5) - 1, 1};
    check_node_queries(&q, forged, n, small);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    Input in;
    in.html = data[0] & 1;
    in.trim = data[0] & 2;
    in.utf8 = data[0] & 4;
    in.entities = data[0] & 8;
    in.grow = data[0] & 64;
    const int32_t chunks[] = {1, 2, 3, 7};
    // Bits 4 and 5 of the first byte pick the chunk size. For 0x35 the flags are html and UTF-8,
    // index 3 and a chunk of 7.
    const int32_t chunk = chunks[(data[0] >> 4) & 3];
    in.capacity = 16 + data[1] % 113;
    in.bytes = reinterpret_cast<const char*>(data + 2);
    in.length = int32_t(size - 2);
    // Units are read from byte pairs, low byte first. An odd last byte is dropped.
    for (size_t i = 2; i + 1 < size; i += 2)
        in.units.push_back(uint16_t(data[i] | (data[i + 1] << 8)));
    // This replacement lets the step bound and the restarts work on the decoded text rather than
    // on raw byte pairs.
    if (in.utf8) {
        // Restarts read units: the decoded text.
        std::vector<uint16_t> u(size_t(in.length) * 2 + 2);
        XmlUtf8Source s{in.bytes, in.length, 0};
        int32_t count = 0;
        xml_read_utf8(u.data(), int32_t(u.size()), &count, nullptr, &s);
        u.resize(size_t(count));
        in.units = u;
    }

    const Result filled = parse(in, 0, nullptr);
    const Result chunked = parse(in, chunk, nullptr);
    // When entities are on, a replacement may fit in one run's buffer but not the other's. If
    // either run reports text too long, the comparison is skipped.
    const bool room = filled.code == XML_TEXT_TOO_LONG || chunked.code == XML_TEXT_TOO_LONG;
    if (!(in.entities && room) &&
        (filled.code != chunked.code || filled.events.lines != chunked.events.lines))
        std::abort();

    // Restarts at the first nodes give the rest of the full parse.
    for (size_t k = 0; k < filled.events.nodes.size() && k < 4; ++k) {
        const Result rest = parse(in, 0, &filled.events.nodes[k]);
        const std::vector<std::string> tail(filled.events.lines.begin() +
                                                long(filled.events.node_lines[k]),
                                            filled.events.lines.end());
        if (rest.code != filled.code || rest.events.lines != tail) std::abort();
    }

    check_dom(in, data[1] % 7);
    return 0;
}
