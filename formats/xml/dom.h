// The DOM over an open document: no tree, only the text and a parser. A node
// is the parser's counters at its event; every query restarts the parser at
// a node (or at the start) and answers from the events that follow.
#pragma once

#include <cstdint>

#include "formats/xml/xml_parser.h"

enum DomNodeKind : int32_t {
    DOM_DOCUMENT_NODE = 0,
    DOM_ELEMENT_NODE = 1,
    DOM_TEXT_NODE = 2,
};

// Saved inside node values: five little-endian int32, no padding.
struct DomNodeRef {
    int32_t kind;
    int32_t unit_pos;
    int32_t byte_pos;
    int32_t depth;
    int32_t line;
};
static_assert(sizeof(DomNodeRef) == 20, "DomNodeRef is saved byte for byte");

constexpr DomNodeRef kDomDocumentNode = {DOM_DOCUMENT_NODE, 0, 0, 0, 1};

enum DomQueryKind : int32_t {
    DOM_QUERY_ROOT = 0,
    DOM_QUERY_CHILD_NODES = 1,
    DOM_QUERY_CHILDREN = 2,
    DOM_QUERY_FIRST_CHILD = 3,
    DOM_QUERY_FIRST_ELEMENT_CHILD = 4,
    DOM_QUERY_LAST_CHILD = 5,
    DOM_QUERY_LAST_ELEMENT_CHILD = 6,
    DOM_QUERY_BY_ID = 7,
    DOM_QUERY_BY_TAG = 8,
    DOM_QUERY_NAME = 9,
    DOM_QUERY_ATTRIBUTES = 10,
    DOM_QUERY_VALUE = 11,
    DOM_QUERY_PARENT = 12,
    DOM_QUERY_NEXT_ELEMENT_SIBLING = 13,
    DOM_QUERY_NEXT_SIBLING = 14,
    DOM_QUERY_PREVIOUS_ELEMENT_SIBLING = 15,
    DOM_QUERY_PREVIOUS_SIBLING = 16,
    DOM_QUERY_TEXT_CONTENT = 17,
    DOM_QUERY_XML = 18,
};

// The first size of the parser's text buffer and attribute buffer, in
// units, side by side; they grow through the query's `grow`.
constexpr int32_t kDomBufferUnits = 512;
// A text whose counters would not fit a DomNodeRef.
constexpr int kDomTextTooLarge = 110;

struct DomQuery {
    XmlParser parser;
    XmlUtf16Source source;
    const uint16_t* text;
    int32_t length;
    int32_t kind; // DomQueryKind
    const uint16_t* query;
    int32_t query_length;
    int64_t target_depth;
    const DomNodeRef* node;
    DomNodeRef* results;
    uint16_t* output;
    int32_t capacity;
    int32_t count;
    int64_t stop_pos; // where kind 18 stopped, -1 before
    // Called when a step fails for want of room (xml_needs_room): true when
    // the owner gave both buffers a larger capacity, their contents kept, and
    // rebound the query; the step is then taken again. Null: no growth.
    bool (*grow)(DomQuery* query, void* data);
    void* grow_data;
};

// Sets the query's parser up for a text of `length` units; buffers holds
// 2 * kDomBufferUnits units. 110 when the text's counters would not fit.
int xml_dom_init(DomQuery* query, const uint16_t* text, int32_t length, uint16_t* buffers);
// Reads the whole text once for what makes it no document: an end tag
// that names another element than the open one (32), a repeated attribute
// (33); 29 without memory for the check. Other failures give 0: the
// queries that reach them report them.
int dom_check_structure(DomQuery* query);
// Points the query at its text and buffers again after the memory moved:
// the text buffer, then the attribute buffer, parser.capacity units each.
void dom_query_rebind(DomQuery* query, const uint16_t* text, uint16_t* buffers);
// The capacity the buffers may grow to: room for any construct of the text.
int32_t dom_buffer_limit(const DomQuery* query);

bool dom_on_start_element(const uint16_t* name, int32_t name_length, const uint16_t* attrs,
                          int empty, void* data);
bool dom_on_end_element(const uint16_t* name, int32_t name_length, int empty, void* data);
bool dom_on_text(const uint16_t* text, int32_t length, void* data);

// Single-node queries give 28 when there is no such node; list and text
// queries report the full count even beyond the capacity.
int dom_query_root(DomQuery* q, const DomNodeRef* node, DomNodeRef* result);
int dom_query_child_nodes(DomQuery* q, const DomNodeRef* node, DomNodeRef* results,
                          int32_t capacity, int32_t* count);
int dom_query_children(DomQuery* q, const DomNodeRef* node, DomNodeRef* results, int32_t capacity,
                       int32_t* count);
int dom_query_first_child(DomQuery* q, const DomNodeRef* node, DomNodeRef* result);
int dom_query_first_element_child(DomQuery* q, const DomNodeRef* node, DomNodeRef* result);
int dom_query_last_child(DomQuery* q, const DomNodeRef* node, DomNodeRef* result);
int dom_query_last_element_child(DomQuery* q, const DomNodeRef* node, DomNodeRef* result);
int dom_query_by_id(DomQuery* q, const uint16_t* id, int32_t length, const DomNodeRef* node,
                    DomNodeRef* result);
int dom_query_by_tag(DomQuery* q, const uint16_t* name, int32_t length, const DomNodeRef* node,
                     DomNodeRef* results, int32_t capacity, int32_t* count);
int dom_query_name(DomQuery* q, const DomNodeRef* node, uint16_t* output, int32_t capacity,
                   int32_t* length);
int dom_query_attributes(DomQuery* q, const DomNodeRef* node, uint16_t* output, int32_t capacity,
                         int32_t* length);
int dom_query_value(DomQuery* q, const DomNodeRef* node, uint16_t* output, int32_t capacity,
                    int32_t* length);
int dom_query_parent(DomQuery* q, const DomNodeRef* node, DomNodeRef* result);
int dom_query_next_element_sibling(DomQuery* q, const DomNodeRef* node, DomNodeRef* result);
int dom_query_next_sibling(DomQuery* q, const DomNodeRef* node, DomNodeRef* result);
// any_node false: element siblings only (kind 15); true: texts too (kind 16).
int dom_query_previous_sibling(DomQuery* q, const DomNodeRef* node, bool any_node,
                               DomNodeRef* result);
int dom_query_text_content(DomQuery* q, const DomNodeRef* node, uint16_t* output, int32_t capacity,
                           int32_t* length);
// Whether a node's counters can lie in the query's text (positioning would
// refuse them with 28).
bool dom_node_in_text(const DomQuery* q, const DomNodeRef* node);
int dom_query_xml(DomQuery* q, const DomNodeRef* node, uint16_t* output, int32_t capacity,
                  int32_t* length);

// The table of open documents, process-wide and outside engine memory: the
// text and both buffers of a document live in process memory of the slot's
// own, so no block move or sweep of the engine's areas can reach them.
constexpr int kDomDocSlots = 32;
struct DomDocSlot {
    uint8_t in_use;
    int32_t serial;
    uint8_t from_file; // offsets in bytes (1) or in units (0)
    uint32_t engine;   // the engine_id of the engine that opened it
    uint16_t* memory;  // the text, then the parser's two buffers
    DomQuery query;
};
extern DomDocSlot dom_doc_slots[kDomDocSlots];
// The next document serial. The count starts at a random value, so that a
// node saved by another process does not name a document of this one.
int32_t dom_next_serial();
