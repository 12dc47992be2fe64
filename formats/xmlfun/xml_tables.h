// The process-wide tables of the XML builtins.
#pragma once

#include <cstdint>

#include "formats/xml/dom.h"

void dom_release_slot(DomDocSlot* slot);
void dom_release_documents(uint32_t engine_id);
void sax_release_parsers(uint32_t engine_id);
