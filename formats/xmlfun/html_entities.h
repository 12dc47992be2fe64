// The entity table of SAX parsers opened with HTML entities.
#pragma once

#include "formats/xml/xml_parser.h"

// 59 rows and the terminating row.
extern const XmlEntity kHtmlEntities[];
