// Event structs and attribute arrays.
#include "formats/xmlfun/xml_events.h"

#include <cstring>

#include "engine/builtin.h"

namespace {

XmlEventBuilder* builder_of(void* data) {
    return static_cast<XmlEventBuilder*>(data);
}

// Removes what a failed event pushed and refuses the step.
bool failed(XmlEventBuilder* b, int32_t top, int st) {
    stack_drop_to(b->ctx, top);
    b->status = st;
    return false;
}

// Pushes the string and stores it into the struct just below it.
int set_text16(EngineContext* ctx, int32_t field, const uint16_t* text, int32_t n) {
    if (int st = push_string16(ctx, n, text)) return st;
    return struct_set_field(ctx, field);
}

// Leaves a new struct on top with its event field set; each event function then adds its own
// fields to it.
int begin_event(XmlEventBuilder* b, const char* event) {
    if (int st = push_empty_struct(b->ctx)) return st;
    if (int st = push_string_bytes(b->ctx, -1, event)) return st;
    return struct_set_field(b->ctx, b->names.event);
}

bool on_document(XmlEventBuilder* b, const char* event) {
    const int32_t top = stack_mark(b->ctx);
    // docBegin and docEnd carry only the event field.
    if (int st = begin_event(b, event)) return failed(b, top, st);
    b->produced = 1;
    return true;
}

bool start_document(void* data) {
    return on_document(builder_of(data), "docBegin");
}

bool end_document(void* data) {
    return on_document(builder_of(data), "docEnd");
}

bool start_element(const uint16_t* name, int32_t length, const uint16_t* attrs, int empty,
                   void* data) {
    XmlEventBuilder* b = builder_of(data);
    const int32_t top = stack_mark(b->ctx);
    // Only what follows the first colon is kept: "svg:rect" becomes "rect".
    xml_local_name(&name, &length);
    int st = begin_event(b, empty ? "elEmpty" : "elBegin");
    if (st == 0) st = set_text16(b->ctx, b->names.tag, name, length);
    // The empty filter keeps every attribute.
    if (st == 0) st = xml_push_attr_array(b->ctx, b->names, attrs, {nullptr, 0});
    if (st == 0) st = struct_set_field(b->ctx, b->names.attr);
    // A failure at any step removes the partial struct, so a refused step leaves nothing pushed.
    if (st != 0) return failed(b, top, st);
    b->produced = 1;
    return true;
}

bool end_element(const uint16_t* name, int32_t length, int, void* data) {
    XmlEventBuilder* b = builder_of(data);
    // An empty-element tag has given its one event already.
    if (b->produced) return true;
    const int32_t top = stack_mark(b->ctx);
    xml_local_name(&name, &length);
    int st = begin_event(b, "elEnd");
    if (st == 0) st = set_text16(b->ctx, b->names.tag, name, length);
    if (st != 0) return failed(b, top, st);
    b->produced = 1;
    return true;
}

bool text(const uint16_t* units, int32_t length, void* data) {
    XmlEventBuilder* b = builder_of(data);
    const int32_t top = stack_mark(b->ctx);
    int st = begin_event(b, "text");
    if (st == 0) st = set_text16(b->ctx, b->names.text, units, length);
    if (st != 0) return failed(b, top, st);
    b->produced = 1;
    return true;
}

bool kept(const XmlAttrFilter& filter, const uint16_t* name, int32_t length) {
    if (filter.names == nullptr) return true;
    int32_t start = 0;
    // Filter names are separated by commas, and k runs up to length itself so that the last name
    // is compared too. With "id,class" and the name "class", "id" is compared at k 2, start moves
    // to 3, and "class" matches at k 8.
    for (int32_t k = 0; k <= filter.length; ++k) {
        if (k < filter.length && filter.names[k] != ',') continue;
        if (k - start == length &&
            std::memcmp(filter.names + start, name, size_t(length) * sizeof(uint16_t)) == 0)
            return true;
        start = k + 1;
    }
    return false;
}

int32_t length16(const uint16_t* text) {
    // The text must end in a 0 unit.
    int32_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

} // namespace

int xml_event_names(EngineContext* ctx, XmlEventNames* names) {
    struct Name {
        const char* text;
        int32_t* id;
    };
    const Name table[] = {{"event", &names->event},      {"tag", &names->tag},
                          {"attr", &names->attr},        {"text", &names->text},
                          {"name", &names->name},        {"value", &names->value},
                          {"children", &names->children}};
    // Interns the seven field names in order and stops at the first failure, leaving the later ids
    // as they were.
    for (const Name& n : table)
        if (int st = sym_intern(ctx, n.text, int(std::strlen(n.text)), 32, n.id)) return st;
    return 0;
}

void xml_event_builder_attach(XmlEventBuilder* builder, XmlParser* parser) {
    parser->on_start_document = start_document;
    parser->on_end_document = end_document;
    parser->on_start_element = start_element;
    parser->on_end_element = end_element;
    parser->on_text = text;
    // The builder becomes the data of every callback, so all the parser's callbacks reach this
    // builder.
    parser->callback_data = builder;
}

void xml_local_name(const uint16_t** name, int32_t* length) {
    // A name without a colon is left unchanged.
    for (int32_t k = 0; k < *length; ++k) {
        if ((*name)[k] == ':') {
            *name += k + 1;
            *length -= k + 1;
            return;
        }
    }
}

int xml_push_attr_array(EngineContext* ctx, const XmlEventNames& names, const uint16_t* attrs,
                        const XmlAttrFilter& filter) {
    const int32_t top = stack_mark(ctx);
    int st = push_empty_list(ctx);
    // The list holds name, 0, value, 0 pairs and ends with a 0 unit where a name would start; a
    // null list gives an empty array. For example, "a",0,"1",0,0 gives one struct with name "a"
    // and value "1".
    for (const uint16_t* at = attrs; st == 0 && at != nullptr && *at != 0;) {
        const int32_t name_length = length16(at);
        const uint16_t* value = at + name_length + 1;
        const int32_t value_length = length16(value);
        if (kept(filter, at, name_length)) {
            st = push_empty_struct(ctx);
            if (st == 0) st = set_text16(ctx, names.name, at, name_length);
            if (st == 0) st = set_text16(ctx, names.value, value, value_length);
            if (st == 0) st = list_append_top(ctx);
        }
        at = value + value_length + 1;
    }
    // The collected structs become one struct array. On any failure, everything pushed since the
    // mark is dropped.
    if (st == 0) st = top_struct_list_to_array(ctx);
    if (st != 0) stack_drop_to(ctx, top);
    return st;
}
