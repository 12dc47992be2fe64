// The node queries. Each positions the parser (at the node, or at the start
// for parent and previous siblings), steps it until its callbacks have the
// answer, and leaves it where it stopped; the next query positions it again.
#include "formats/xml/dom.h"

namespace {

// The name given to a text node: five units with no terminator, and the name query appends exactly
// these five.
constexpr uint16_t kTextName[] = {'#', 't', 'e', 'x', 't'};
// The document's name: nine units, copied out without positioning the parser.
constexpr uint16_t kDocumentName[] = {'#', 'd', 'o', 'c', 'u', 'm', 'e', 'n', 't'};

DomQuery* query_of(void* data) {
    return static_cast<DomQuery*>(data);
}

// Stores the counters the parser holds at the current event while there is room, but counts every
// call, so list queries report the full count. Single queries pass a capacity of one, and the
// last-wins queries reset the count before each call, so it stays at one.
void record(DomQuery* q, int32_t kind) {
    if (q->count < q->capacity) {
        const XmlParser& p = q->parser;
        q->results[q->count] = {kind, int32_t(p.unit_pos), int32_t(p.byte_pos), int32_t(p.depth),
                                int32_t(p.line)};
    }
    ++q->count;
}

// Kinds 13 and 14: the first node at the target depth after the reference,
// before anything at a smaller depth.
bool next_sibling_event(DomQuery* q, int32_t kind) {
    const int64_t d = q->parser.depth;
    // A smaller depth means the parent's content has ended, so the search stops with no sibling.
    if (d < q->target_depth) return false;
    // The reference node sits at the target depth at an equal position, so the strict comparison
    // skips it and takes the next node.
    if (d == q->target_depth && q->parser.unit_pos > q->node->unit_pos) {
        record(q, kind);
        return false;
    }
    return true;
}

// Kinds 15 and 16: the nearest node at the target depth before the reference.
bool previous_sibling_event(DomQuery* q, int32_t kind) {
    const int64_t at = q->parser.unit_pos;
    // Reaching the reference node ends the search, and the last node recorded is the answer.
    if (at == q->node->unit_pos) return false;
    if (q->parser.depth == q->target_depth && at < q->node->unit_pos) {
        // Each newer candidate replaces the one before, so the nearest sibling before the node
        // wins.
        q->count = 0;
        record(q, kind);
    }
    return true;
}

// Appends to the output up to its capacity; the count grows by the whole text.
void append(DomQuery* q, const uint16_t* text, int32_t n) {
    // Units past the capacity are dropped but still counted: with count 0, capacity 3 and n 5,
    // three units are copied and count becomes 5, which is the size the caller needs.
    for (int32_t i = 0; i < n; ++i)
        if (q->count + i < q->capacity) q->output[q->count + i] = text[i];
    q->count += n;
}

bool valid_node(const DomQuery* q, const DomNodeRef* n) {
    // The document node is accepted only with exactly the counters of kDomDocumentNode.
    if (n->kind == DOM_DOCUMENT_NODE)
        return n->unit_pos == 0 && n->byte_pos == 0 && n->depth == 0 && n->line == 1;
    // Other nodes need a position inside the text (its end allowed), non-negative counters, and a
    // line of at least one.
    return (n->kind == DOM_ELEMENT_NODE || n->kind == DOM_TEXT_NODE) && n->unit_pos >= 0 &&
           n->unit_pos <= q->length && n->byte_pos >= 0 && n->depth >= 0 && n->line >= 1;
}

void position_at(DomQuery* q, const DomNodeRef* n) {
    // Reading starts at the node's position, so the parser resumes with the counters saved at the
    // node's event instead of parsing from the start.
    q->source = {q->text + n->unit_pos, q->length - n->unit_pos, 0};
    xml_parser_restart(&q->parser, n->unit_pos, n->byte_pos, n->depth, n->line);
    // Targets are measured from the node's own depth: its children come at one more and its
    // siblings at the same depth.
    q->target_depth = n->depth;
    q->count = 0;
}

// Leaves target_depth as it was, so callers parsing from the start must set it themselves.
void position_at_start(DomQuery* q) {
    q->source = {q->text, q->length, 0};
    xml_parser_restart(&q->parser, 0, 0, 0, 1);
    q->count = 0;
}

// Steps until the answer is in; the query's own stops (4, 5, 6) are success.
// A step that failed for want of room is taken again in grown buffers.
int run(DomQuery* q) {
    int st = XML_OK;
    // Steps until the parser is done or a step returns a status. A callback that returns false
    // ends the loop with one of the refused statuses.
    while (q->parser.state < XML_DONE && st == XML_OK) {
        st = xml_sax_parse(&q->parser);
        // Only a failure for want of room is retried, and only when the owner's grow call
        // succeeded. The step is then taken again in the larger buffers.
        if (st != XML_OK && q->grow && xml_needs_room(&q->parser, st) && q->grow(q, q->grow_data))
            st = XML_OK;
    }
    // A refusal here is the query's own callback stopping once the answer is in. The tag query's
    // callbacks never return false, so for it these statuses pass through unchanged.
    if (q->kind != DOM_QUERY_BY_TAG && (st == XML_START_ELEMENT_REFUSED ||
                                        st == XML_END_ELEMENT_REFUSED || st == XML_TEXT_REFUSED))
        return XML_OK;
    return st;
}

} // namespace

int dom_check_structure(DomQuery* q) {
    XmlParser& p = q->parser;
    // A copy of the parser, kept only to restore its three callbacks after the check.
    const XmlParser events = p;
    // With no callbacks, no query logic runs and nothing stops the parse early, so the check reads
    // to the end of the text or to the first failure.
    p.on_start_element = nullptr;
    p.on_end_element = nullptr;
    p.on_text = nullptr;
    // Open tags are kept in growable memory for this pass only and are freed once it ends.
    p.grow_open = xml_grow_open_tags;
    position_at_start(q);
    int st = XML_OK;
    while (p.state < XML_DONE && st == XML_OK) {
        st = xml_sax_parse(&p);
        if (st != XML_OK && q->grow && xml_needs_room(&p, st) && q->grow(q, q->grow_data))
            st = XML_OK;
    }
    xml_free_open_tags(&p);
    p.grow_open = nullptr;
    p.on_start_element = events.on_start_element;
    p.on_end_element = events.on_end_element;
    p.on_text = events.on_text;
    position_at_start(q);
    // Other failures stay with the queries that reach them.
    return st == XML_MISMATCHED_TAG || st == XML_DUPLICATE_ATTRIBUTE || st == XML_ALLOCATION_ERROR
               ? st
               : XML_OK;
}

namespace {

// A query for a list of nodes, positioned at the node or at the start.
int list_query(DomQuery* q, int32_t kind, const DomNodeRef* node, bool from_start,
               DomNodeRef* results, int32_t capacity, int32_t* count) {
    *count = 0;
    // An invalid node gives not-found, with a count of zero, before the parser is touched.
    if (!valid_node(q, node)) return XML_NOT_FOUND;
    q->kind = kind;
    // Parent and previous-sibling queries parse from the start but still measure depths against
    // the node's depth.
    if (from_start) {
        position_at_start(q);
        q->target_depth = node->depth;
    } else {
        position_at(q, node);
    }
    // The callbacks read the node's position through this pointer while the query runs, so the
    // node must stay alive until run returns.
    q->node = node;
    q->results = results;
    q->capacity = capacity;
    const int st = run(q);
    *count = q->count;
    return st;
}

int single_query(DomQuery* q, int32_t kind, const DomNodeRef* node, bool from_start,
                 DomNodeRef* result) {
    int32_t count = 0;
    // One result slot; the count shows whether any node was recorded.
    const int st = list_query(q, kind, node, from_start, result, 1, &count);
    if (st) return st;
    return count > 0 ? XML_OK : XML_NOT_FOUND;
}

// Text answers start at the node and are appended to the output, and the length is the full length
// even beyond the capacity.
int text_query(DomQuery* q, int32_t kind, const DomNodeRef* node, uint16_t* output,
               int32_t capacity, int32_t* length) {
    *length = 0;
    if (!valid_node(q, node)) return XML_NOT_FOUND;
    q->kind = kind;
    position_at(q, node);
    q->node = node;
    q->output = output;
    q->capacity = capacity;
    // Reset so the markup query can tell whether any event stopped it; -1 means it ran to the end
    // of the text.
    q->stop_pos = -1;
    const int st = run(q);
    *length = q->count;
    return st;
}

void copy_out(const uint16_t* text, int32_t n, uint16_t* output, int32_t capacity,
              int32_t* length) {
    // Copies up to the capacity but reports the whole length, the same way append does.
    for (int32_t i = 0; i < n && i < capacity; ++i)
        output[i] = text[i];
    *length = n;
}

// Child queries of the document answer its root element.
int root_as_child(DomQuery* q, const DomNodeRef* node, DomNodeRef* result) {
    if (!valid_node(q, node)) return XML_NOT_FOUND;
    return dom_query_root(q, node, result);
}

int child_list(DomQuery* q, int32_t kind, const DomNodeRef* node, DomNodeRef* results,
               int32_t capacity, int32_t* count) {
    *count = 0;
    if (!valid_node(q, node)) return XML_NOT_FOUND;
    // A text node has no children: success with a count of zero.
    if (node->kind == DOM_TEXT_NODE) return XML_OK;
    if (node->kind == DOM_DOCUMENT_NODE) {
        // With no room, the document still reports its one child, the root element, without
        // parsing.
        if (capacity < 1) {
            *count = 1;
            return XML_OK;
        }
        const int st = dom_query_root(q, node, results);
        if (st == XML_OK) *count = 1;
        // A document with no root element has no children, which is success with a count of zero.
        return st == XML_NOT_FOUND ? XML_OK : st;
    }
    return list_query(q, kind, node, false, results, capacity, count);
}

int child_single(DomQuery* q, int32_t kind, const DomNodeRef* node, DomNodeRef* result) {
    // A text node has no first or last child, and the document's only child is its root element.
    if (!valid_node(q, node) || node->kind == DOM_TEXT_NODE) return XML_NOT_FOUND;
    if (node->kind == DOM_DOCUMENT_NODE) return root_as_child(q, node, result);
    return single_query(q, kind, node, false, result);
}

int sibling_query(DomQuery* q, int32_t kind, const DomNodeRef* node, bool from_start,
                  DomNodeRef* result) {
    // The document has no siblings.
    if (!valid_node(q, node) || node->kind == DOM_DOCUMENT_NODE) return XML_NOT_FOUND;
    return single_query(q, kind, node, from_start, result);
}

// Deliveries of at most the buffers' first size: the parser moves what
// follows each construct to its buffer's start, so a grown buffer kept full
// would make every step as long as the buffer.
int read_text(uint16_t* destination, int32_t room, int32_t* count, int32_t*, void* data) {
    // The caller's own limit, the unnamed fourth parameter, is ignored in favour of this cap.
    int32_t most = kDomBufferUnits;
    return xml_read_utf16(destination, room, count, &most, data);
}

} // namespace

bool dom_node_in_text(const DomQuery* q, const DomNodeRef* node) {
    return valid_node(q, node);
}

int xml_dom_init(DomQuery* q, const uint16_t* text, int32_t length, uint16_t* buffers) {
    // A negative length gives 110, the same as an oversized text.
    if (length < 0) return kDomTextTooLarge;
    // Units and depth stay within the UTF-8 length, the line within it plus one.
    if (xml_utf8_length(text, length) > INT32_MAX - 1) return kDomTextTooLarge;
    *q = DomQuery{};
    XmlParser& p = q->parser;
    xml_parser_init(&p);
    p.read = read_text;
    p.read_data = &q->source;
    // Both buffers start at kDomBufferUnits units, and the rebind places the attribute buffer
    // right after the text buffer, so buffers must hold twice that.
    p.capacity = kDomBufferUnits;
    p.attr_capacity = kDomBufferUnits;
    p.on_start_element = dom_on_start_element;
    p.on_end_element = dom_on_end_element;
    p.on_text = dom_on_text;
    // Every callback finds the query through this pointer.
    p.callback_data = q;
    q->length = length;
    q->stop_pos = -1;
    dom_query_rebind(q, text, buffers);
    return XML_OK;
}

void dom_query_rebind(DomQuery* q, const uint16_t* text, uint16_t* buffers) {
    // The offset already read is kept across moves: if the source had reached text plus 300, after
    // the move it reads from the new text plus 300. A zeroed source gives offset zero.
    const int32_t read = q->source.units ? int32_t(q->source.units - q->text) : 0;
    q->text = text;
    q->source.units = text + read;
    q->parser.buffer = buffers;
    // The attribute buffer follows the text buffer at the current capacity, so after growth the
    // two stay side by side.
    q->parser.attrs = buffers + q->parser.capacity;
    q->parser.read_data = &q->source;
    // Both pointers are set again to this query, so they stay correct if the query moved with the
    // memory.
    q->parser.callback_data = q;
}

int32_t dom_buffer_limit(const DomQuery* q) {
    // The rest of the text from any construct, and the terminators of an
    // attribute list made from it.
    return q->length < INT32_MAX - 16 ? q->length + 16 : INT32_MAX;
}

// Decides for each start tag whether to record, append or stop, and returning false stops the
// parse. An element starts at the depth of its parent's content: the root element starts at depth
// 0 like the document, and a node's children start at its depth plus one.
bool dom_on_start_element(const uint16_t* name, int32_t name_length, const uint16_t* attrs,
                          int empty, void* data) {
    (void)empty;
    DomQuery* q = query_of(data);
    const int64_t d = q->parser.depth;
    const int64_t t = q->target_depth;
    const int64_t at = q->parser.unit_pos;
    // Queries with no node compare against position 0.
    const int64_t node_at = q->node ? q->node->unit_pos : 0;
    switch (q->kind) {
    case DOM_QUERY_ROOT:
        // The first element at depth 0 is the root element.
        if (d != t) return true;
        record(q, DOM_ELEMENT_NODE);
        return false;
    case DOM_QUERY_CHILD_NODES:
    case DOM_QUERY_CHILDREN:
        // Only direct children are recorded; deeper starts pass by.
        if (d == t + 1) record(q, DOM_ELEMENT_NODE);
        return true;
    case DOM_QUERY_FIRST_CHILD:
    case DOM_QUERY_FIRST_ELEMENT_CHILD:
        if (d != t + 1) return true;
        record(q, DOM_ELEMENT_NODE);
        return false;
    case DOM_QUERY_LAST_CHILD:
    case DOM_QUERY_LAST_ELEMENT_CHILD:
        if (d == t + 1) {
            // Each child replaces the one before, so once the node's end stops the parse, the
            // record left is the last child.
            q->count = 0;
            record(q, DOM_ELEMENT_NODE);
        }
        return true;
    case DOM_QUERY_BY_ID: {
        // The id value comes back as a zero-terminated string, or null when the element has no id
        // attribute.
        const uint16_t* id = xml_attr_find(attrs, "id", false);
        if (!id) return true;
        int32_t i = 0;
        // A match needs all query units equal and the id to end right there: query "ab" against id
        // "abc" stops at i 2, where id[2] is 'c', so it is no match.
        while (i < q->query_length && id[i] && id[i] == q->query[i])
            ++i;
        if (i != q->query_length || id[i] != 0) return true;
        record(q, DOM_ELEMENT_NODE);
        return false;
    }
    case DOM_QUERY_BY_TAG: {
        // Names match only whole and unit for unit; every match is recorded and the parse goes on.
        if (name_length != q->query_length) return true;
        for (int32_t i = 0; i < name_length; ++i)
            if (name[i] != q->query[i]) return true;
        record(q, DOM_ELEMENT_NODE);
        return true;
    }
    case DOM_QUERY_NAME:
        // Positioned at the node, the first start at its depth is the node itself.
        if (d != t) return true;
        append(q, name, name_length);
        return false;
    case DOM_QUERY_ATTRIBUTES: {
        if (d != t) return true;
        const uint16_t* end = attrs;
        // The list is zero-terminated strings, a name then a value, ending at an empty one, and
        // each pass skips one pair. For a="1" the list is a, 0, 1, 0, 0, so five units are
        // appended, terminator included; with no attributes the length is 1.
        while (*end) {
            xml_attr_skip(&end);
            xml_attr_skip(&end);
        }
        append(q, attrs, int32_t(end - attrs) + 1);
        return false;
    }
    case DOM_QUERY_VALUE:
        // Only text nodes reach this query, so a start tag means the positioned event was no text
        // and the value stays empty.
        return false;
    case DOM_QUERY_PARENT:
        // Parsing from the start, each element opening one depth above the node replaces the
        // candidate, so the last one before the node is its parent.
        if (d == t - 1) {
            q->count = 0;
            record(q, DOM_ELEMENT_NODE);
            return true;
        }
        // Reaching the node itself stops the parse.
        return at != node_at;
    case DOM_QUERY_NEXT_ELEMENT_SIBLING:
    case DOM_QUERY_NEXT_SIBLING:
        return next_sibling_event(q, DOM_ELEMENT_NODE);
    case DOM_QUERY_PREVIOUS_ELEMENT_SIBLING:
    case DOM_QUERY_PREVIOUS_SIBLING:
        if (d == t - 1) {
            q->count = 0; // a new parent: its earlier siblings are not the node's
            return true;
        }
        return previous_sibling_event(q, DOM_ELEMENT_NODE);
    case DOM_QUERY_TEXT_CONTENT:
        // Descendant elements add nothing themselves; only their texts do.
        return true;
    case DOM_QUERY_XML:
        // The node's markup ends at the first start at a smaller depth, or at its own depth after
        // the node, and the copy stops at that position.
        if (d < t || (d == t && at > node_at)) {
            q->stop_pos = at;
            return false;
        }
        return true;
    default:
        return false;
    }
}

// An end tag at the node's depth or above ends the child, last-child and text-content queries, and
// a last-child query keeps its latest record.
bool dom_on_end_element(const uint16_t* name, int32_t name_length, int empty, void* data) {
    (void)name, (void)name_length, (void)empty;
    DomQuery* q = query_of(data);
    const int64_t d = q->parser.depth;
    const int64_t t = q->target_depth;
    switch (q->kind) {
    case DOM_QUERY_CHILD_NODES:
    case DOM_QUERY_CHILDREN:
    case DOM_QUERY_FIRST_CHILD:
    case DOM_QUERY_FIRST_ELEMENT_CHILD:
    case DOM_QUERY_LAST_CHILD:
    case DOM_QUERY_LAST_ELEMENT_CHILD:
    case DOM_QUERY_TEXT_CONTENT:
        return d > t;
    case DOM_QUERY_XML:
        // An end tag shallower than the node closes the node's parent, so the node's markup stops
        // there.
        if (d < t) {
            q->stop_pos = q->parser.unit_pos;
            return false;
        }
        return true;
    default:
        return true;
    }
}

// Element-only queries fall to the default here and pass texts by.
bool dom_on_text(const uint16_t* text, int32_t length, void* data) {
    DomQuery* q = query_of(data);
    const int64_t d = q->parser.depth;
    const int64_t t = q->target_depth;
    const int64_t at = q->parser.unit_pos;
    const int64_t node_at = q->node ? q->node->unit_pos : 0;
    switch (q->kind) {
    case DOM_QUERY_CHILD_NODES:
        if (d == t + 1) record(q, DOM_TEXT_NODE);
        return true;
    case DOM_QUERY_FIRST_CHILD:
        // Unlike the element-only variant, a text can be the first child.
        if (d != t + 1) return true;
        record(q, DOM_TEXT_NODE);
        return false;
    case DOM_QUERY_LAST_CHILD:
        if (d == t + 1) {
            q->count = 0;
            record(q, DOM_TEXT_NODE);
        }
        return true;
    case DOM_QUERY_NAME:
        if (d != t) return true;
        append(q, kTextName, 5);
        return false;
    case DOM_QUERY_VALUE:
        // Positioned at a text node, its own text is the first event: it is copied and the parse
        // stops.
        append(q, text, length);
        return false;
    case DOM_QUERY_PARENT:
        // The node's own text event ends the parent search.
        return at != node_at;
    case DOM_QUERY_NEXT_SIBLING:
        return next_sibling_event(q, DOM_TEXT_NODE);
    case DOM_QUERY_PREVIOUS_ELEMENT_SIBLING:
        return at != node_at;
    case DOM_QUERY_PREVIOUS_SIBLING:
        return previous_sibling_event(q, DOM_TEXT_NODE);
    case DOM_QUERY_TEXT_CONTENT:
        append(q, text, length);
        // A text node's own text sits at the target depth, so the query stops right after
        // appending it; texts inside an element are deeper and keep it going.
        return d > t;
    case DOM_QUERY_XML:
        // Texts inside the node, or the node's own text, do not end its markup.
        if (d > t || at <= node_at) return true;
        q->stop_pos = at;
        return false;
    default:
        return true;
    }
}

int dom_query_root(DomQuery* q, const DomNodeRef* node, DomNodeRef* result) {
    // Null counts as the document, and any other node gives not-found. The search always starts
    // from the document, with target depth 0.
    if (node && node->kind != DOM_DOCUMENT_NODE) return XML_NOT_FOUND;
    return single_query(q, DOM_QUERY_ROOT, &kDomDocumentNode, true, result);
}

int dom_query_child_nodes(DomQuery* q, const DomNodeRef* node, DomNodeRef* results,
                          int32_t capacity, int32_t* count) {
    return child_list(q, DOM_QUERY_CHILD_NODES, node, results, capacity, count);
}

int dom_query_children(DomQuery* q, const DomNodeRef* node, DomNodeRef* results, int32_t capacity,
                       int32_t* count) {
    return child_list(q, DOM_QUERY_CHILDREN, node, results, capacity, count);
}

int dom_query_first_child(DomQuery* q, const DomNodeRef* node, DomNodeRef* result) {
    return child_single(q, DOM_QUERY_FIRST_CHILD, node, result);
}

int dom_query_first_element_child(DomQuery* q, const DomNodeRef* node, DomNodeRef* result) {
    return child_single(q, DOM_QUERY_FIRST_ELEMENT_CHILD, node, result);
}

int dom_query_last_child(DomQuery* q, const DomNodeRef* node, DomNodeRef* result) {
    return child_single(q, DOM_QUERY_LAST_CHILD, node, result);
}

int dom_query_last_element_child(DomQuery* q, const DomNodeRef* node, DomNodeRef* result) {
    return child_single(q, DOM_QUERY_LAST_ELEMENT_CHILD, node, result);
}

int dom_query_by_id(DomQuery* q, const uint16_t* id, int32_t length, const DomNodeRef* node,
                    DomNodeRef* result) {
    q->query = id;
    q->query_length = length;
    // With no node the search runs from the start of the text; with one it runs from the node's
    // position onward.
    return single_query(q, DOM_QUERY_BY_ID, node ? node : &kDomDocumentNode, false, result);
}

int dom_query_by_tag(DomQuery* q, const uint16_t* name, int32_t length, const DomNodeRef* node,
                     DomNodeRef* results, int32_t capacity, int32_t* count) {
    q->query = name;
    q->query_length = length;
    // The same scoping as the id query, but every match is listed, not just the first.
    return list_query(q, DOM_QUERY_BY_TAG, node ? node : &kDomDocumentNode, false, results,
                      capacity, count);
}

int dom_query_name(DomQuery* q, const DomNodeRef* node, uint16_t* output, int32_t capacity,
                   int32_t* length) {
    *length = 0;
    if (!valid_node(q, node)) return XML_NOT_FOUND;
    if (node->kind == DOM_DOCUMENT_NODE) {
        // The document's name needs no parse.
        copy_out(kDocumentName, 9, output, capacity, length);
        return XML_OK;
    }
    const int st = text_query(q, DOM_QUERY_NAME, node, output, capacity, length);
    // An empty answer means no start or text was found at the node's depth where it points, so the
    // result is not-found.
    return st == XML_OK && *length == 0 ? XML_NOT_FOUND : st;
}

int dom_query_attributes(DomQuery* q, const DomNodeRef* node, uint16_t* output, int32_t capacity,
                         int32_t* length) {
    *length = 0;
    if (!valid_node(q, node)) return XML_NOT_FOUND;
    // A text node has an empty attribute list: one zero unit.
    if (node->kind == DOM_TEXT_NODE) {
        const uint16_t empty = 0;
        copy_out(&empty, 1, output, capacity, length);
        return XML_OK;
    }
    const int st = text_query(q, DOM_QUERY_ATTRIBUTES, node, output, capacity, length);
    // An element always appends at least its terminator, so a length of zero means no element was
    // found at the node.
    return st == XML_OK && *length == 0 ? XML_NOT_FOUND : st;
}

int dom_query_value(DomQuery* q, const DomNodeRef* node, uint16_t* output, int32_t capacity,
                    int32_t* length) {
    *length = 0;
    // Only text nodes have a value.
    if (!valid_node(q, node) || node->kind != DOM_TEXT_NODE) return XML_NOT_FOUND;
    return text_query(q, DOM_QUERY_VALUE, node, output, capacity, length);
}

int dom_query_parent(DomQuery* q, const DomNodeRef* node, DomNodeRef* result) {
    if (!valid_node(q, node) || node->kind == DOM_DOCUMENT_NODE) return XML_NOT_FOUND;
    const int st = single_query(q, DOM_QUERY_PARENT, node, true, result);
    // A node with no element above it, such as the root element, has the document as its parent.
    if (st == XML_NOT_FOUND) *result = kDomDocumentNode;
    return st == XML_NOT_FOUND ? XML_OK : st;
}

int dom_query_next_element_sibling(DomQuery* q, const DomNodeRef* node, DomNodeRef* result) {
    return sibling_query(q, DOM_QUERY_NEXT_ELEMENT_SIBLING, node, false, result);
}

int dom_query_next_sibling(DomQuery* q, const DomNodeRef* node, DomNodeRef* result) {
    return sibling_query(q, DOM_QUERY_NEXT_SIBLING, node, false, result);
}

int dom_query_previous_sibling(DomQuery* q, const DomNodeRef* node, bool any_node,
                               DomNodeRef* result) {
    const int32_t kind = any_node ? DOM_QUERY_PREVIOUS_SIBLING : DOM_QUERY_PREVIOUS_ELEMENT_SIBLING;
    return sibling_query(q, kind, node, true, result);
}

int dom_query_text_content(DomQuery* q, const DomNodeRef* node, uint16_t* output, int32_t capacity,
                           int32_t* length) {
    *length = 0;
    if (!valid_node(q, node)) return XML_NOT_FOUND;
    DomNodeRef root;
    if (node->kind == DOM_DOCUMENT_NODE) {
        const int st = dom_query_root(q, node, &root);
        // A document with no root element has empty text content; other failures pass through.
        if (st) return st == XML_NOT_FOUND ? XML_OK : st;
        node = &root;
    }
    return text_query(q, DOM_QUERY_TEXT_CONTENT, node, output, capacity, length);
}

int dom_query_xml(DomQuery* q, const DomNodeRef* node, uint16_t* output, int32_t capacity,
                  int32_t* length) {
    *length = 0;
    if (!valid_node(q, node)) return XML_NOT_FOUND;
    // The document's markup is the whole text.
    int64_t end = q->length;
    if (node->kind != DOM_DOCUMENT_NODE) {
        int32_t ignored = 0;
        // Runs only to find where the markup ends; nothing is copied during the parse.
        const int st = text_query(q, DOM_QUERY_XML, node, nullptr, 0, &ignored);
        if (st) return st;
        // With no stop, the node's markup runs to the end of the text.
        if (q->stop_pos >= 0) end = q->stop_pos;
    }
    // Copies from the node's position to the end, reporting the full length even past the
    // capacity.
    copy_out(q->text + node->unit_pos, int32_t(end - node->unit_pos), output, capacity, length);
    return XML_OK;
}
