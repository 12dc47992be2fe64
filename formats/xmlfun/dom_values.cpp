// Opening documents into the slot table, and the values that name them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/builtin.h"
#include "formats/xmlfun/dom_values.h"
#include "formats/xmlfun/xml_tables.h"

// Both strings are measured with strlen, so each must end in a NUL. The result is err_raise_id's
// status, and every caller here returns it as its own.
int xml_raise(EngineContext* ctx, const char* identifier, const char* message) {
    return err_raise_id(ctx, identifier, int(std::strlen(identifier)), message,
                        int(std::strlen(message)));
}

int xml_raise_parse(EngineContext* ctx, const XmlParser* parser, int code) {
    const char* what = nullptr;
    // The text buffer's capacity is the default limit, used for both text and tag failures;
    // attribute failures report attr_capacity instead.
    int32_t limit = parser->capacity;
    if (code == XML_TEXT_TOO_LONG) {
        what = "XML text";
    } else if (code == XML_ATTRIBUTES_TOO_LONG) {
        what = "XML attributes";
        limit = parser->attr_capacity;
    } else if (xml_needs_room(parser, code)) {
        what = "XML tag"; // complete or not, it cannot fit
    }
    // A code that is not a size failure, or a parser that already carries its own message, gets
    // the parser's error text unchanged.
    if (what == nullptr || parser->message != nullptr)
        return xml_raise(ctx, "xml:sax", xml_error_text(parser, code));
    // The longest name has 14 characters, the fixed words add 46 and the number at most 11 with
    // its sign, so the message stays under 96. A SAX parser's text failure reads "XML text longer
    // than the reader's limit of 2048 characters".
    char text[96];
    std::snprintf(text, sizeof text, "%s longer than the reader's limit of %d characters", what,
                  int(limit));
    return xml_raise(ctx, "xml:sax", text);
}

int xml_get_descriptor(EngineContext* ctx, int position, int32_t* fd) {
    if (!desc_is_plain(value_descriptor(ctx, position))) return ST_WRONG_ARG_TYPE;
    if (int st = as_overload(arg_get_int_scalar(ctx, position, false, fd))) return st;
    // No back-end owns the descriptor: refused at once, as by every reader,
    // not at the first read. Some inputs answer reads only.
    bool at_end = false;
    // Any answer to the end-of-file query other than ST_NOT_MY_DESCRIPTOR, an error included,
    // counts as owned.
    if (io_control(ctx, *fd, IOC_END_OF_FILE, 0, nullptr, &at_end) != ST_NOT_MY_DESCRIPTOR)
        return 0;
    char none = 0;
    int count = 0;
    // The read asks for zero bytes. Only when it also answers ST_NOT_MY_DESCRIPTOR is the
    // descriptor refused.
    return io_read(ctx, *fd, &none, 0, false, &count) == ST_NOT_MY_DESCRIPTOR ? ST_NOT_MY_DESCRIPTOR
                                                                              : 0;
}

int xml_push_subs_field(EngineContext* ctx, int position, int32_t field) {
    if (!value_is_struct(ctx, position)) return ST_WRONG_VAR_TYPE;
    return arg_push_struct_array_field(ctx, position, 1, field);
}

int xml_subs_text(EngineContext* ctx, int32_t field, char* text, int32_t capacity, int32_t* n) {
    // The field of the struct at position 0 is pushed on top, so position 0 then names that field
    // for the char check and the copy.
    if (int st = xml_push_subs_field(ctx, 0, field)) return st;
    int st =
        value_is_char(ctx, 0) ? arg_get_string8_copy(ctx, 0, text, capacity, n) : ST_WRONG_TYPE;
    // The pushed field is popped whether or not the copy succeeded, so the stack ends as it began.
    pop_top(ctx);
    return st;
}

void dom_release_slot(DomDocSlot* slot) {
    // The serial is left as it was; dom_open_document assigns a new one from dom_next_serial
    // before the slot is used again.
    std::free(slot->memory);
    slot->memory = nullptr;
    slot->in_use = 0;
    slot->engine = 0;
}

void dom_release_documents(uint32_t engine_id) {
    for (DomDocSlot& slot : dom_doc_slots)
        if (slot.in_use && (engine_id == 0 || slot.engine == engine_id)) dom_release_slot(&slot);
}

int dom_get_node(EngineContext* ctx, int position, DomNodeRef* ref, DomDocSlot** slot,
                 int32_t* class_word) {
    int64_t bytes = 0;
    void* data = nullptr;
    if (int st = arg_get_own_object(ctx, position, &bytes, &data)) return st;
    // A payload shorter than the 28-byte DomNodeValue belongs to some other object and gets
    // ST_WRONG_TYPE rather than a DOM error.
    if (bytes < int64_t(sizeof(DomNodeValue))) return ST_WRONG_TYPE;
    DomNodeValue value;
    std::memcpy(&value, data, sizeof value);
    if (value.slot < 0 || value.slot >= kDomDocSlots)
        return xml_raise(ctx, "dom:invalid", "Invalid DOM node");
    DomDocSlot* s = &dom_doc_slots[value.slot];
    // A slot freed and reopened since the value was made has a new serial, a slot of another
    // engine has a different identity, and a reference outside the current text fails
    // dom_node_in_text.
    if (!s->in_use || s->serial != value.serial || s->engine != engine_identity(ctx) ||
        !dom_node_in_text(&s->query, &value.ref))
        return xml_raise(ctx, "dom:invalid", "Invalid DOM node");
    *ref = value.ref;
    *slot = s;
    if (class_word) *class_word = current_class_id(ctx);
    return 0;
}

int dom_push_node(EngineContext* ctx, int32_t class_word, const DomNodeRef& ref,
                  const DomDocSlot* slot) {
    void* data = nullptr;
    if (int st = push_block(ctx, sizeof(DomNodeValue), class_word, &data)) return st;
    // The slot index is the pointer's distance from dom_doc_slots, so slot must point into that
    // array: &dom_doc_slots[3] is stored as 3.
    const DomNodeValue value{int32_t(slot - dom_doc_slots), slot->serial, ref};
    std::memcpy(data, &value, sizeof value);
    return 0;
}

int dom_push_attributes(EngineContext* ctx, int32_t class_word, const uint16_t* units,
                        int32_t count) {
    void* data = nullptr;
    // Two bytes per unit, rounded up to a multiple of 8: count 5 needs 10 bytes and is stored in
    // 16, while count 0 gives an empty block. Zeroing first leaves the rounding tail as zeros.
    const int64_t bytes = (2 * int64_t(count) + 7) / 8 * 8;
    if (int st = push_block(ctx, bytes, class_word + 1, &data)) return st;
    std::memset(data, 0, size_t(bytes));
    std::memcpy(data, units, 2 * size_t(count));
    return 0;
}

namespace {

// Doubles both buffers of a document in a new block of its own: the text,
// then the buffers, the text buffer's units kept for the step taken again.
bool grow_buffers(DomQuery* q, void* data) {
    auto* slot = static_cast<DomDocSlot*>(data);
    const int64_t capacity = q->parser.capacity;
    const int64_t limit = dom_buffer_limit(q);
    if (capacity >= limit) return false;
    // Doubling is capped at the limit: capacity 4096 with limit 6000 grows to 6000, not 8192.
    const int64_t grown = 2 * capacity < limit ? 2 * capacity : limit;
    const size_t units = size_t(q->length) + 2 * size_t(grown);
    auto* memory = static_cast<uint16_t*>(std::malloc(units * sizeof(uint16_t)));
    // If the allocation fails, the old block and the query are left untouched.
    if (memory == nullptr) return false;
    // Only the text and the used part of the text buffer are copied; the attribute buffer's old
    // content is not carried over.
    std::memcpy(memory, slot->memory, (size_t(q->length) + size_t(q->parser.used)) * 2);
    q->parser.capacity = int32_t(grown);
    q->parser.attr_capacity = int32_t(grown);
    // The query is pointed at the new block before the old one is freed.
    dom_query_rebind(q, memory, memory + q->length);
    std::free(slot->memory);
    slot->memory = memory;
    return true;
}

} // namespace

int dom_open_document(EngineContext* ctx, bool from_file) {
    if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
    uint16_t* units = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string16(ctx, 0, &units, &n)) return as_overload(st);
    DomDocSlot* slot = nullptr;
    for (DomDocSlot& s : dom_doc_slots) {
        if (!s.in_use) {
            slot = &s;
            break;
        }
    }
    if (slot == nullptr) return xml_raise(ctx, "dom:tooManyDoc", "Too many opened XML documents");
    // One block holds the n units of the text, then the text buffer and then the attribute buffer,
    // each of kDomBufferUnits units. grow_buffers rebuilds the same layout.
    const size_t total = size_t(n) + 2 * size_t(kDomBufferUnits);
    auto* memory = static_cast<uint16_t*>(std::malloc(total * sizeof(uint16_t)));
    if (memory == nullptr) return ST_VARIABLE_OVERFLOW;
    std::memcpy(memory, units, size_t(n) * sizeof(uint16_t));
    if (int st = xml_dom_init(&slot->query, memory, n, memory + n)) {
        std::free(memory);
        return st;
    }
    // The hook is set before dom_check_structure runs, so any growth the check asks for goes
    // through grow_buffers and replaces slot->memory.
    slot->query.grow = grow_buffers;
    slot->query.grow_data = slot;
    slot->memory = memory;
    if (int st = dom_check_structure(&slot->query)) {
        // slot->memory is freed rather than the local pointer, since a growth during the check may
        // have replaced the block. The slot stays free.
        std::free(slot->memory);
        slot->memory = nullptr;
        return xml_raise(ctx, "xml:sax", xml_error_text(&slot->query.parser, st));
    }
    slot->serial = dom_next_serial();
    slot->from_file = from_file ? 1 : 0;
    slot->engine = engine_identity(ctx);
    slot->in_use = 1;
    if (int st = dom_push_node(ctx, current_class_id(ctx), kDomDocumentNode, slot)) {
        // The push failed after the slot was marked in use, so the slot is released again.
        dom_release_slot(slot);
        return st;
    }
    // Drops the char array below the new node, leaving the node as the only result.
    return stack_drop_below(ctx, 1, 1);
}

void xml_release_documents(uint32_t engine_id) {
    // Documents and SAX parsers are released together; engine_id 0 releases those of every engine.
    dom_release_documents(engine_id);
    sax_release_parsers(engine_id);
}
