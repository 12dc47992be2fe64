// What the DOM builtins share: node values, the slot lookup and the errors.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "formats/xml/dom.h"

// The payload of a DOMNode object; saved in images byte for byte.
struct DomNodeValue {
    int32_t slot;
    int32_t serial;
    DomNodeRef ref;
};
static_assert(sizeof(DomNodeValue) == 28, "a DOMNode payload is seven int32");

// The node argument at `position` of the class whose method runs: its
// reference, slot and class word. 46 for another value; "dom:invalid" for a
// node of a released, reused or foreign slot or one its text cannot hold.
int dom_get_node(EngineContext* ctx, int position, DomNodeRef* ref, DomDocSlot** slot,
                 int32_t* class_word);
int dom_push_node(EngineContext* ctx, int32_t class_word, const DomNodeRef& ref,
                  const DomDocSlot* slot);
// A DOMAttributes object (class_word + 1) holding count units of a list.
int dom_push_attributes(EngineContext* ctx, int32_t class_word, const uint16_t* units,
                        int32_t count);
// Opens the char array on top as a document and replaces it by the document
// node.
int dom_open_document(EngineContext* ctx, bool from_file);

// Field `field` of the subs struct at `position` (a struct, or a struct
// array of one element) pushed on top.
int xml_push_subs_field(EngineContext* ctx, int position, int32_t field);
// The text of that field of the struct on top, copied; 46 when it holds no
// text that fits.
int xml_subs_text(EngineContext* ctx, int32_t field, char* text, int32_t capacity, int32_t* n);

// A descriptor argument: an integer scalar, 47 for anything else; 302
// ("Bad file ID") when no stream back-end owns it.
int xml_get_descriptor(EngineContext* ctx, int position, int32_t* fd);

// Raises "xml:sax" with the text of a parser's failure; a text, tag or
// attribute list that did not fit the buffers is named with the limit.
int xml_raise_parse(EngineContext* ctx, const XmlParser* parser, int code);
// Raises identifier with message; returns the code to return.
int xml_raise(EngineContext* ctx, const char* identifier, const char* message);
