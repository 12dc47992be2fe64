// XML events as values: the event structs of SAX parsers, and the parts
// that xmlimport's tree is built of.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "formats/xml/xml_parser.h"

struct XmlEventNames {
    int32_t event, tag, attr, text, name, value, children;
};
int xml_event_names(EngineContext* ctx, XmlEventNames* names);

// Pushes each event of a parser's step as a struct. A failure of the engine
// (full stacks) removes what the event had pushed, is kept as the status
// and refuses the step, which the parser then takes again as it was.
struct XmlEventBuilder {
    EngineContext* ctx;
    XmlEventNames names;
    uint8_t produced; // the step pushed an event
    int32_t status;
};
void xml_event_builder_attach(XmlEventBuilder* builder, XmlParser* parser);

// The part of a name after its first ':'.
void xml_local_name(const uint16_t** name, int32_t* length);

// Which attributes a walk keeps: all, or those whose name equals one of the
// segments between commas of a list.
struct XmlAttrFilter {
    const uint16_t* names; // null: every attribute
    int32_t length;
};

// The attribute list as a struct array {name, value}, one element per kept
// attribute in order; the walk ends at the empty name.
int xml_push_attr_array(EngineContext* ctx, const XmlEventNames& names, const uint16_t* attrs,
                        const XmlAttrFilter& filter);
