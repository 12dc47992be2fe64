// Runs the XML parser over a text and records its events as lines
// ("<name a=v> @unit,byte,depth,line", "</name>", "'text'", "^doc", "$doc"),
// through either reader, filling the buffer or a few units per read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/xml/xml_parser.h"

struct XmlOptions {
    int32_t capacity = 256;
    int32_t attr_capacity = 256;
    int32_t chunk = 0; // units per read; 0 fills the buffer
    bool trim = true;
    bool html = false;
    bool utf8 = false; // read the text's UTF-8 form with xml_read_utf8
    const XmlEntity* entities = nullptr;
    bool nesting = false;    // check end tags against the open elements
    std::vector<int> refuse; // indices of events refused once each
    // Where to start, as the counters of an event of an earlier parse.
    int64_t at_unit = 0, at_byte = 0, at_depth = 0, at_line = 1;
};

struct XmlRun {
    std::vector<std::string> events;
    int code = 0; // the first failing step's code; 0 when the document ended
    int64_t unit_pos = 0, byte_pos = 0, depth = 0, line = 0;
    std::string detail; // the text of a failure that names its place
};

// Text as the tests write it: ASCII, or \uXXXX escapes in a u16string.
std::string xml_show(const uint16_t* text, int32_t n);
std::u16string xml_units(const std::string& ascii);
std::string xml_to_utf8(const std::u16string& text);

XmlRun xml_run(const std::u16string& text, const XmlOptions& options);
inline XmlRun xml_run(const std::string& ascii, const XmlOptions& options = {}) {
    return xml_run(xml_units(ascii), options);
}
// The events only, one line each, for readable failures.
std::string xml_lines(const XmlRun& run);
