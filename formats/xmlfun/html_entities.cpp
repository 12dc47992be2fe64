// The HTML entities of SAX parsers: each names the Latin-1 character of its
// code point, stored as UTF-8. Searched before the five of XML.
#include "formats/xmlfun/html_entities.h"

// Each row pairs a full reference, with its ampersand and semicolon, with its replacement bytes,
// each a two-byte UTF-8 sequence. Names match case as stored, so &Auml; and &auml; are separate
// rows. The row of two null pointers is the only end marker, so new rows go before it. init_state
// in the SAX builtins gives this table to every parser it sets up, whatever the HTML option.
const XmlEntity kHtmlEntities[] = {
    {"&nbsp;", "\xC2\xA0"},   {"&iexcl;", "\xC2\xA1"},  {"&cent;", "\xC2\xA2"},
    {"&pound;", "\xC2\xA3"},  {"&curren;", "\xC2\xA4"}, {"&yen;", "\xC2\xA5"},
    {"&brvbar;", "\xC2\xA6"}, {"&sect;", "\xC2\xA7"},   {"&uml;", "\xC2\xA8"},
    {"&copy;", "\xC2\xA9"},   {"&ordf;", "\xC2\xAA"},   {"&reg;", "\xC2\xAE"},
    {"&macr;", "\xC2\xAF"},   {"&deg;", "\xC2\xB0"},    {"&plusmn;", "\xC2\xB1"},
    {"&sup2;", "\xC2\xB2"},   {"&sup3;", "\xC2\xB3"},   {"&acute;", "\xC2\xB4"},
    {"&micro;", "\xC2\xB5"},  {"&middot;", "\xC2\xB7"}, {"&ordm;", "\xC2\xBA"},
    {"&Agrave;", "\xC3\x80"}, {"&Auml;", "\xC3\x84"},   {"&Aring;", "\xC3\x85"},
    {"&AElig;", "\xC3\x86"},  {"&Ccedil;", "\xC3\x87"}, {"&Egrave;", "\xC3\x88"},
    {"&Eacute;", "\xC3\x89"}, {"&Ecirc;", "\xC3\x8A"},  {"&Icirc;", "\xC3\x8E"},
    {"&Ntilde;", "\xC3\x91"}, {"&Ocirc;", "\xC3\x94"},  {"&Ouml;", "\xC3\x96"},
    {"&times;", "\xC3\x97"},  {"&Oslash;", "\xC3\x98"}, {"&Ugrave;", "\xC3\x99"},
    {"&Ucirc;", "\xC3\x9B"},  {"&Uuml;", "\xC3\x9C"},   {"&szlig;", "\xC3\x9F"},
    {"&agrave;", "\xC3\xA0"}, {"&aacute;", "\xC3\xA1"}, {"&acirc;", "\xC3\xA2"},
    {"&auml;", "\xC3\xA4"},   {"&aring;", "\xC3\xA5"},  {"&aelig;", "\xC3\xA6"},
    {"&ccedil;", "\xC3\xA7"}, {"&egrave;", "\xC3\xA8"}, {"&eacute;", "\xC3\xA9"},
    {"&ecirc;", "\xC3\xAA"},  {"&euml;", "\xC3\xAB"},   {"&icirc;", "\xC3\xAE"},
    {"&iuml;", "\xC3\xAF"},   {"&ntilde;", "\xC3\xB1"}, {"&ocirc;", "\xC3\xB4"},
    {"&ouml;", "\xC3\xB6"},   {"&divide;", "\xC3\xB7"}, {"&ugrave;", "\xC3\xB9"},
    {"&ucirc;", "\xC3\xBB"},  {"&uuml;", "\xC3\xBC"},   {nullptr, nullptr},
};
