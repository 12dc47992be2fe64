// The table of open documents and their serial numbers.
#include <random>

#include "formats/xml/dom.h"

DomDocSlot dom_doc_slots[kDomDocSlots];

namespace {

uint32_t first_serial() {
    std::random_device device;
    return device();
}

} // namespace

int32_t dom_next_serial() {
    static uint32_t next = first_serial();
    return int32_t(next++);
}
