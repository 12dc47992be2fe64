// The texts of the parser's codes.
#include "formats/xml/xml_parser.h"

namespace {

// Indexed directly by error code, so each row must stay at its code's position; for example, code
// 13 (XML_INCOMPLETE_TAG) reads row 13.
const char* const kXmlErrorTexts[] = {
    "",
    "Parsing interrupted",
    "SAX start document interrupted",
    "SAX end document interrupted",
    "SAX start element interrupted",
    "SAX end element interrupted",
    "SAX characters interrupted",
    "No read callback",
    "No buffer",
    "Not enough memory for text",
    "Not enough memory for attribute",
    "Read error",
    "Timeout",
    "Incomplete XML tag",
    "Incomplete CDATA",
    "Bad XML tag",
    "Bad XML attribute name",
    "XML attribute without value",
    "Incomplete XML attribute",
    "Malformed XML comment",
    "Incomplete XML entity",
    "Unknown XML entity",
    "Invalid literal XML entity",
    "Bad XML entity",
    "End of file",
    "No data",
    "End of XML document",
    "HTTP error",
    "Not found",
    "Memory allocation error",
    "",
    "Unsupported XML feature",
    "Mismatched XML end tag",
    "Duplicate XML attribute",
};

} // namespace

const char* xml_error_text(const XmlParser* parser, int code) {
    // A message the owner set on the parser overrides every code's text.
    if (parser && parser->message) return parser->message;
    // Only codes 32 and 33 use detail, and only when it has been written, which gives the name and
    // line of the failing construct.
    if (parser && (code == XML_MISMATCHED_TAG || code == XML_DUPLICATE_ATTRIBUTE) &&
        parser->detail[0] != 0)
        return parser->detail;
    // The row count bounds the lookup, so codes at or past it, zero and negative codes all get the
    // empty text.
    const int n = int(sizeof kXmlErrorTexts / sizeof kXmlErrorTexts[0]);
    return code > 0 && code < n ? kXmlErrorTexts[code] : "";
}
