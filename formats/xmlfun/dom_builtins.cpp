// The DOM builtins: the two constructors, xmlrelease and the methods of
// DOMNode. Every property access runs one query of the document's parser.
#include <cstdlib>
#include <cstring>

#include "engine/builtin.h"
#include "formats/xmlfun/dom_values.h"
#include "formats/xmlfun/xml_tables.h"
#include "formats/xmlfun/xmlfun.h"

namespace {

// A query's answer: 0, 28 (no such node) or a parser failure, raised.
int query_failed(EngineContext* ctx, const DomDocSlot* slot, int code) {
    // The text for code comes from the slot's own parser, the one that ran the query; the status
    // of xml_raise is returned.
    return xml_raise(ctx, "xml:sax", xml_error_text(&slot->query.parser, code));
}

// Every query on the nodes of one document goes through this one DomQuery in its slot.
DomQuery* query_of(DomDocSlot* slot) {
    return &slot->query;
}

// Node lists grow in process memory: a query reports its full count, and a
// list that did not fit is asked again with room for all of it.
class NodeList {
public:
    ~NodeList() { std::free(nodes_); }
    // Starts with no block and capacity 0. Each pass resets the count and runs the query; if the
    // full count exceeds capacity, the block grows to exactly that count and the query is asked
    // again. Five children take two passes: capacity 0 reports 5, then capacity 5 fits. A failed
    // realloc keeps the old block, which the destructor frees.
    template <typename Query> int run(Query query) {
        for (;;) {
            count_ = 0;
            if (int st = query(nodes_, capacity_, &count_)) return st;
            if (count_ <= capacity_) return 0;
            auto* more =
                static_cast<DomNodeRef*>(std::realloc(nodes_, size_t(count_) * sizeof(DomNodeRef)));
            if (more == nullptr) return ST_TOO_LARGE;
            nodes_ = more;
            capacity_ = count_;
        }
    }
    // The nodes as a list, packed once. The room for all of them is asked
    // for at once, measured on the first, so that a long list grows the
    // block in one round.
    int push(EngineContext* ctx, int32_t class_word, const DomDocSlot* slot) const {
        const int32_t top = stack_mark(ctx);
        if (count_ > 1) {
            // The first node is pushed only to measure its data and is then dropped. At 12 units
            // each, 10 nodes ask for room for 11 entries and 136 units.
            const int32_t data = data_mark(ctx);
            if (int st = dom_push_node(ctx, class_word, nodes_[0], slot)) return st;
            const int64_t units = int64_t(data_mark(ctx) - data);
            stack_drop_to(ctx, top);
            if (int st = stack_check_room(ctx, int64_t(count_) + 1, units * count_ + 16)) return st;
        }
        BreakCheck check(ctx);
        int st = 0;
        for (int32_t k = 0; k < count_ && st == 0; ++k)
            if ((st = dom_push_node(ctx, class_word, nodes_[k], slot)) == 0) st = check.step(64);
        if (st == 0) st = push_list_or_struct(ctx, count_, false, nullptr, 0);
        // A failure in the loop or in the packing drops the stack back to the mark.
        if (st != 0) stack_drop_to(ctx, top);
        return st;
    }

private:
    DomNodeRef* nodes_ = nullptr;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};

int push_list_result(EngineContext* ctx, DomDocSlot* slot, int32_t class_word, int st,
                     const NodeList& list) {
    // A failed query is raised before anything is pushed.
    if (st != 0) return query_failed(ctx, slot, st);
    return list.push(ctx, class_word, slot);
}

// A single node, or [] when there is none.
int push_node_result(EngineContext* ctx, DomDocSlot* slot, int32_t class_word, int st,
                     const DomNodeRef& node) {
    // Only XML_NOT_FOUND becomes an empty value; any other failure is raised.
    if (st == XML_NOT_FOUND) return push_empty(ctx);
    if (st != 0) return query_failed(ctx, slot, st);
    return dom_push_node(ctx, class_word, node, slot);
}

// Texts go to a buffer of the free data stack.
using TextQuery = int (*)(DomQuery*, const DomNodeRef*, uint16_t*, int32_t, int32_t*);

// room enters as -1 and push_string_buffer sets it to the units it gives. The query reports the
// full length even when it wrote less. A text longer than room pops the buffer and asks
// data_short_of for length / 4 + 64, so a text of 100000 units asks for 25064.
int push_text(EngineContext* ctx, DomDocSlot* slot, const DomNodeRef& ref, TextQuery query) {
    int32_t room = -1;
    uint16_t* text = nullptr;
    if (int st = push_string_buffer(ctx, &room, &text)) return st;
    int32_t length = 0;
    if (int st = query(query_of(slot), &ref, text, room, &length)) {
        pop_top(ctx);
        return query_failed(ctx, slot, st);
    }
    if (length > room) {
        pop_top(ctx);
        return data_short_of(ctx, int64_t(length) / 4 + 64);
    }
    return top_finish_string16(ctx, length);
}

// The attribute list, asked again with room for all of it when it is longer
// than a first buffer.
int push_attributes(EngineContext* ctx, DomDocSlot* slot, const DomNodeRef& ref, int32_t cls) {
    // The first query uses a stack buffer of kDomBufferUnits. A longer list is asked for again
    // into a heap block of exactly the reported length, which is freed on every path; a second
    // length above that block gives ST_TOO_LARGE.
    uint16_t local[kDomBufferUnits];
    int32_t length = 0;
    if (int st = dom_query_attributes(query_of(slot), &ref, local, kDomBufferUnits, &length))
        return query_failed(ctx, slot, st);
    if (length <= kDomBufferUnits) return dom_push_attributes(ctx, cls, local, length);
    auto* units = static_cast<uint16_t*>(std::malloc(size_t(length) * sizeof(uint16_t)));
    if (units == nullptr) return ST_TOO_LARGE;
    const int32_t capacity = length;
    int st = dom_query_attributes(query_of(slot), &ref, units, capacity, &length);
    if (st != 0)
        st = query_failed(ctx, slot, st);
    else
        st = length > capacity ? ST_TOO_LARGE : dom_push_attributes(ctx, cls, units, length);
    std::free(units);
    return st;
}

// Each value indexes kPropertyNames, so the two must keep one order. P_DOCUMENT_ELEMENT is last so
// that builtin_dom_fieldnames can leave it out by using P_COUNT - 1.
enum Property {
    P_ATTRIBUTES,
    P_CHILD_ELEMENT_COUNT,
    P_CHILD_NODES,
    P_CHILDREN,
    P_DEPTH,
    P_FIRST_CHILD,
    P_FIRST_ELEMENT_CHILD,
    P_LAST_CHILD,
    P_LAST_ELEMENT_CHILD,
    P_LINE,
    P_NEXT_ELEMENT_SIBLING,
    P_NEXT_SIBLING,
    P_NODE_NAME,
    P_NODE_VALUE,
    P_OFFSET,
    P_OWNER_DOCUMENT,
    P_PARENT_NODE,
    P_PREVIOUS_ELEMENT_SIBLING,
    P_PREVIOUS_SIBLING,
    P_TEXT_CONTENT,
    P_XML,
    P_DOCUMENT_ELEMENT,
    P_COUNT,
};

constexpr const char* kPropertyNames[P_COUNT] = {
    "attributes",
    "childElementCount",
    "childNodes",
    "children",
    "depth",
    "firstChild",
    "firstElementChild",
    "lastChild",
    "lastElementChild",
    "line",
    "nextElementSibling",
    "nextSibling",
    "nodeName",
    "nodeValue",
    "offset",
    "ownerDocument",
    "parentNode",
    "previousElementSibling",
    "previousSibling",
    "textContent",
    "xml",
    "documentElement",
};

// A match needs both the exact length and the same bytes, so "firstChil" finds nothing; -1 is
// returned when no name matches.
int find_property(const char* name, int32_t n) {
    for (int k = 0; k < P_COUNT; ++k)
        if (int32_t(std::strlen(kPropertyNames[k])) == n &&
            std::memcmp(kPropertyNames[k], name, size_t(n)) == 0)
            return k;
    return -1;
}

// The document node answers some properties without a query: childElementCount is 1, parentNode is
// empty and ownerDocument raises. documentElement is empty for every other node.
int push_property(EngineContext* ctx, int property, const DomNodeRef& ref, DomDocSlot* slot,
                  int32_t cls) {
    DomQuery* q = query_of(slot);
    const bool document = ref.kind == DOM_DOCUMENT_NODE;
    DomNodeRef node{};
    NodeList list;
    switch (property) {
    case P_ATTRIBUTES:
        return push_attributes(ctx, slot, ref, cls);
    case P_CHILD_ELEMENT_COUNT: {
        if (document) return push_real(ctx, 1);
        int32_t count = 0;
        // A null block of capacity 0 asks the query only for the count.
        if (int st = dom_query_children(q, &ref, nullptr, 0, &count))
            return query_failed(ctx, slot, st);
        return push_real(ctx, count);
    }
    case P_CHILD_NODES:
    case P_CHILDREN: {
        // children uses dom_query_children and childNodes uses dom_query_child_nodes; both go
        // through NodeList.
        auto query = property == P_CHILDREN ? dom_query_children : dom_query_child_nodes;
        const int st = list.run([&](DomNodeRef* r, int32_t cap, int32_t* count) {
            return query(q, &ref, r, cap, count);
        });
        return push_list_result(ctx, slot, cls, st, list);
    }
    case P_DEPTH:
        return push_real(ctx, ref.depth);
    case P_LINE:
        return push_real(ctx, ref.line);
    case P_OFFSET:
        // from_file picks the byte position; otherwise the unit position is used.
        return push_real(ctx, slot->from_file ? ref.byte_pos : ref.unit_pos);
    case P_DOCUMENT_ELEMENT:
        if (!document) return push_empty(ctx);
        return push_node_result(ctx, slot, cls, dom_query_root(q, &ref, &node), node);
    case P_FIRST_CHILD:
        return push_node_result(ctx, slot, cls, dom_query_first_child(q, &ref, &node), node);
    case P_FIRST_ELEMENT_CHILD:
        return push_node_result(ctx, slot, cls, dom_query_first_element_child(q, &ref, &node),
                                node);
    case P_LAST_CHILD:
        return push_node_result(ctx, slot, cls, dom_query_last_child(q, &ref, &node), node);
    case P_LAST_ELEMENT_CHILD:
        return push_node_result(ctx, slot, cls, dom_query_last_element_child(q, &ref, &node), node);
    case P_NEXT_ELEMENT_SIBLING:
        return push_node_result(ctx, slot, cls, dom_query_next_element_sibling(q, &ref, &node),
                                node);
    case P_NEXT_SIBLING:
        return push_node_result(ctx, slot, cls, dom_query_next_sibling(q, &ref, &node), node);
    case P_PREVIOUS_ELEMENT_SIBLING:
    case P_PREVIOUS_SIBLING: {
        // Both previous-sibling properties share one query, and any is true only for
        // previousSibling.
        const bool any = property == P_PREVIOUS_SIBLING;
        return push_node_result(ctx, slot, cls, dom_query_previous_sibling(q, &ref, any, &node),
                                node);
    }
    case P_PARENT_NODE:
        if (document) return push_empty(ctx);
        return push_node_result(ctx, slot, cls, dom_query_parent(q, &ref, &node), node);
    case P_OWNER_DOCUMENT:
        if (document) return xml_raise(ctx, "xml:sax", "Not found");
        return dom_push_node(ctx, cls, kDomDocumentNode, slot);
    case P_NODE_NAME:
        return push_text(ctx, slot, ref, dom_query_name);
    case P_NODE_VALUE:
        // nodeValue exists only on text nodes; elements and the document raise.
        if (ref.kind != DOM_TEXT_NODE) return xml_raise(ctx, "xml:sax", "Not found");
        return push_text(ctx, slot, ref, dom_query_value);
    case P_TEXT_CONTENT:
        return push_text(ctx, slot, ref, dom_query_text_content);
    case P_XML:
        return push_text(ctx, slot, ref, dom_query_xml);
    default:
        return ST_UNDEFINED_FIELD;
    }
}

// Reads a file whole: the bytes left are learnt first, so that a file that
// cannot fit gives 3 before anything is read.
int read_file_bytes(EngineContext* ctx, int32_t fd, int32_t* total) {
    // told holds only when the byte count is known and not negative. A file with 1000 bytes left
    // needs 3 * 1000 + 1024 = 4024 free, and short of that data_short_of is asked for 503 before
    // any read. The buffer then holds (1000 + 2) / 2 + 1 = 502 units, or 1004 bytes, which is more
    // than the file. An unknown size takes free_bytes / 6 units.
    int64_t left = 0;
    const bool told = io_bytes_available(ctx, fd, &left) == 0 && left >= 0;
    int64_t free_bytes = 0;
    void* start = nullptr;
    if (int st = data_free_space(ctx, &free_bytes, &start)) return st;
    // The bytes, their decoding (two bytes a unit) and the node value.
    if (told && 3 * left + 1024 > free_bytes) return data_short_of(ctx, (3 * left + 1024) / 8);
    int32_t room = told ? int32_t((left + 2) / 2 + 1) : int32_t(free_bytes / 6);
    uint16_t* units = nullptr;
    if (int st = push_string_buffer(ctx, &room, &units)) return st;
    char* bytes = reinterpret_cast<char*>(units);
    const int64_t capacity = 2 * int64_t(room);
    int64_t got = 0;
    for (;;) {
        int count = 0;
        const int64_t want = capacity - got;
        if (want == 0) {
            // The buffer is full: the file is longer than it said or than fits.
            char probe = 0;
            // One more byte is asked for. End of input or zero bytes means the file fit exactly;
            // anything else pops the buffer and fails.
            const int st = io_read(ctx, fd, &probe, 1, false, &count);
            if (st == ST_END_OF_FILE || (st == 0 && count == 0)) break;
            pop_top(ctx);
            if (st != 0) return st;
            return xml_raise(ctx, "xml:sax", "Not enough memory for text");
        }
        const int st =
            io_read(ctx, fd, bytes + got, int(want > 1 << 30 ? 1 << 30 : want), false, &count);
        if (st == ST_END_OF_FILE) break;
        if (st != 0) {
            pop_top(ctx);
            return st;
        }
        if (count == 0) break;
        got += count;
    }
    if (got == 0) {
        pop_top(ctx);
        return ST_END_OF_FILE;
    }
    *total = int32_t(got);
    return 0;
}

} // namespace

int builtin_xmlreadstring(EngineContext* ctx, int, int, uintptr_t) {
    // The same constructor that builtin_xmlread calls, here with its flag false.
    return dom_open_document(ctx, false);
}

int builtin_xmlread(EngineContext* ctx, int, int, uintptr_t) {
    int32_t fd = 0;
    if (int st = xml_get_descriptor(ctx, 0, &fd)) return st;
    int32_t bytes = 0;
    if (int st = read_file_bytes(ctx, fd, &bytes)) return st;
    // top_utf8_to_string converts the buffer on top; if the conversion fails, the buffer is
    // popped.
    if (int st = top_utf8_to_string(ctx, bytes)) {
        pop_top(ctx);
        return st;
    }
    // The descriptor goes; the text is the constructor's input now.
    if (int st = stack_drop_below(ctx, 1, 1)) return st;
    return dom_open_document(ctx, true);
}

// Only a document reference releases its slot; a node reference is accepted and changes nothing.
// The argument is popped and nothing is pushed.
int builtin_xmlrelease(EngineContext* ctx, int, int, uintptr_t) {
    DomNodeRef ref;
    DomDocSlot* slot = nullptr;
    if (int st = dom_get_node(ctx, 0, &ref, &slot, nullptr)) return st;
    if (ref.kind == DOM_DOCUMENT_NODE) dom_release_slot(slot);
    pop_top(ctx);
    return 0;
}

int builtin_dom_disp(EngineContext* ctx, int, int, uintptr_t) {
    DomNodeRef ref;
    DomDocSlot* slot = nullptr;
    if (int st = dom_get_node(ctx, 0, &ref, &slot, nullptr)) return st;
    const char* text = ref.kind == DOM_DOCUMENT_NODE  ? "DOM document"
                       : ref.kind == DOM_ELEMENT_NODE ? "DOM element node"
                       : ref.kind == DOM_TEXT_NODE    ? "DOM text node"
                                                      : nullptr;
    // Any kind other than the three gives ST_ILLEGAL without writing.
    if (text == nullptr) return ST_ILLEGAL;
    if (int st = io_write(ctx, 1, text, -1)) return st;
    if (int st = io_write_newline(ctx, 1)) return st;
    pop_top(ctx);
    return 0;
}

int builtin_dom_fieldnames(EngineContext* ctx, int, int, uintptr_t) {
    DomNodeRef ref;
    DomDocSlot* slot = nullptr;
    if (int st = dom_get_node(ctx, 0, &ref, &slot, nullptr)) return st;
    // A document lists all P_COUNT names and any other node lists P_COUNT - 1, leaving out
    // documentElement. A failed push drops the stack back to the mark.
    const int n = ref.kind == DOM_DOCUMENT_NODE ? P_COUNT : P_COUNT - 1;
    const int32_t top = stack_mark(ctx);
    int st = 0;
    for (int k = 0; k < n && st == 0; ++k)
        st = push_string_bytes(ctx, -1, kPropertyNames[k]);
    if (st == 0) st = push_list_or_struct(ctx, n, false, nullptr, 0);
    if (st == 0) return stack_drop_below(ctx, 1, 1);
    stack_drop_to(ctx, top);
    return st;
}

// The node is argument 1 and the id is argument 0, which must be char; a failed string read goes
// through as_overload. No match pushes an empty value.
int builtin_dom_element_by_id(EngineContext* ctx, int, int, uintptr_t) {
    DomNodeRef ref;
    DomDocSlot* slot = nullptr;
    int32_t cls = 0;
    if (int st = dom_get_node(ctx, 1, &ref, &slot, &cls)) return st;
    if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
    uint16_t* id = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string16(ctx, 0, &id, &n)) return as_overload(st);
    DomNodeRef node{};
    const int st = dom_query_by_id(query_of(slot), id, n, &ref, &node);
    if (int s = push_node_result(ctx, slot, cls, st, node)) return s;
    return stack_drop_below(ctx, 1, 2);
}

// Works like builtin_dom_element_by_id, but all matches go through NodeList into one list.
int builtin_dom_elements_by_tag(EngineContext* ctx, int, int, uintptr_t) {
    DomNodeRef ref;
    DomDocSlot* slot = nullptr;
    int32_t cls = 0;
    if (int st = dom_get_node(ctx, 1, &ref, &slot, &cls)) return st;
    if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
    uint16_t* name = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string16(ctx, 0, &name, &n)) return as_overload(st);
    NodeList list;
    const int st = list.run([&](DomNodeRef* r, int32_t cap, int32_t* count) {
        return dom_query_by_tag(query_of(slot), name, n, &ref, r, cap, count);
    });
    if (int s = push_list_result(ctx, slot, cls, st, list)) return s;
    return stack_drop_below(ctx, 1, 2);
}

int builtin_dom_subsref(EngineContext* ctx, int, int, uintptr_t) {
    DomNodeRef ref;
    DomDocSlot* slot = nullptr;
    int32_t cls = 0;
    if (int st = dom_get_node(ctx, 1, &ref, &slot, &cls)) return st;
    char type[4];
    int32_t n = 0;
    int st = xml_subs_text(ctx, sym_known(ctx, KnownSymbol::type), type, sizeof type, &n);
    // Only '.' subscripts are served; "()" and "{}" give ST_WRONG_VAR_TYPE.
    if (st != 0 || n != 1 || type[0] != '.') return ST_WRONG_VAR_TYPE;
    // 40 chars hold the longest property name, previousElementSibling, with room to spare. A name
    // that cannot be read counts as unknown.
    char name[40];
    st = xml_subs_text(ctx, sym_known(ctx, KnownSymbol::subs), name, sizeof name, &n);
    const int property = st == 0 ? find_property(name, n) : -1;
    if (property < 0) return ST_UNDEFINED_FIELD;
    if (int s = push_property(ctx, property, ref, slot, cls)) return s;
    return stack_drop_below(ctx, 1, 2);
}
