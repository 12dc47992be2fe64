// SAX parsers: saxnew, saxnext and the other methods of the SAX class. A
// parser's state lives in process memory, found through the object's slot
// index and checked by a token that both hold, so a released parser or a
// copy of its object is refused instead of reaching another's state.
#include <cstdlib>
#include <cstring>

#include "engine/builtin.h"
#include "formats/xml/xml_parser.h"
#include "formats/xmlfun/dom_values.h"
#include "formats/xmlfun/html_entities.h"
#include "formats/xmlfun/xml_byte_reader.h"
#include "formats/xmlfun/xml_events.h"
#include "formats/xmlfun/xml_named_args.h"
#include "formats/xmlfun/xml_tables.h"
#include "formats/xmlfun/xmlfun.h"

namespace {

// This is the fixed size of both the text and the attribute buffer of every parser;
// xml_raise_parse names this number in its too-long messages.
constexpr int32_t kSaxBufferUnits = 2048;
constexpr int32_t kSaxByteBuffer = 256;
// At most this many parsers exist at once across all engines; saxnew refuses the next one.
constexpr int kSaxSlots = 256;

// One calloc block holds the whole state, buffers included, so one free releases it. Only the
// parser's open-tag list lives apart.
struct SaxState {
    XmlParser parser;
    XmlByteReader reader;
    XmlEventBuilder events;
    uint32_t engine;
    uint32_t token;
    char bytes[kSaxByteBuffer];
    uint16_t text[kSaxBufferUnits];
    uint16_t attrs[kSaxBufferUnits];
};

// The payload of a SAX object.
struct SaxValue {
    int32_t slot;
    uint32_t token;
};
static_assert(sizeof(SaxValue) == 8, "a SAX payload is two int32");

SaxState* sax_slots[kSaxSlots];
// Each new parser takes the next token, so a slot reused after a release carries a different token
// from any old object that names it.
uint32_t sax_next_token = 0x5a5a0001;

void release_slot(int k) {
    // The open-tag list is freed first, while the parser it belongs to is still inside the block.
    xml_free_open_tags(&sax_slots[k]->parser);
    std::free(sax_slots[k]);
    sax_slots[k] = nullptr;
}

int invalid(EngineContext* ctx) {
    return xml_raise(ctx, "xml:sax", "Invalid SAX parser");
}

// The parser of the SAX object at `position`, ready to step.
int get_state(EngineContext* ctx, int position, SaxState** state, int* slot) {
    int64_t bytes = 0;
    void* data = nullptr;
    if (int st = arg_get_own_object(ctx, position, &bytes, &data)) return st;
    // A payload too short for slot and token, a slot out of range, a free slot, a token mismatch
    // and another engine's parser all give the same "Invalid SAX parser" error.
    if (bytes < int64_t(sizeof(SaxValue))) return invalid(ctx);
    SaxValue value;
    std::memcpy(&value, data, sizeof value);
    if (value.slot < 0 || value.slot >= kSaxSlots) return invalid(ctx);
    SaxState* s = sax_slots[value.slot];
    if (s == nullptr || s->token != value.token || s->engine != engine_identity(ctx))
        return invalid(ctx);
    // The context is stored in the reader and the builder again on every call, because each step's
    // reads and pushes go through it.
    s->reader.ctx = ctx;
    s->events.ctx = ctx;
    *state = s;
    if (slot) *slot = value.slot;
    return 0;
}

// Sets up the parser of a new state over the descriptor.
void init_state(SaxState* s, EngineContext* ctx, int32_t fd, bool trim, bool html) {
    // Count, position, the end flag, failure and the started flag all begin at zero.
    s->reader = XmlByteReader{ctx, fd, s->bytes, kSaxByteBuffer, 0, 0, 0, 0, 0};
    XmlParser& p = s->parser;
    xml_parser_init(&p);
    p.read = xml_byte_read;
    p.read_data = &s->reader;
    p.buffer = s->text;
    p.capacity = kSaxBufferUnits;
    p.attrs = s->attrs;
    p.attr_capacity = kSaxBufferUnits;
    p.trim = trim ? 1 : 0;
    p.html = html ? 1 : 0;
    p.entities = kHtmlEntities;
    p.grow_open = xml_grow_open_tags;
    xml_event_builder_attach(&s->events, &p);
}

} // namespace

void sax_release_parsers(uint32_t engine_id) {
    for (int k = 0; k < kSaxSlots; ++k)
        if (sax_slots[k] != nullptr && (engine_id == 0 || sax_slots[k]->engine == engine_id))
            release_slot(k);
}

int builtin_saxnew(EngineContext* ctx, int nargin, int, uintptr_t) {
    static const char* const kNames[] = {"Trim", "HTML"};
    XmlNamedArgs args;
    // Every check runs before the object is pushed, and the slot is taken only at the end, so no
    // failure leaves a slot in use. Both options default to false.
    if (int st = xml_named_args(ctx, nargin, kNames, 2, &args)) return st;
    if (args.positional_count > 1) return ST_TOO_MANY_INPUTS;
    if (args.positional_count == 0) return ST_TOO_FEW_INPUTS;
    bool trim = false;
    bool html = false;
    if (int st = xml_named_bool(ctx, args, 0, false, &trim)) return st;
    if (int st = xml_named_bool(ctx, args, 1, false, &html)) return st;
    int32_t fd = 0;
    if (int st = xml_get_descriptor(ctx, args.positional[0], &fd)) return st;
    int slot = 0;
    while (slot < kSaxSlots && sax_slots[slot] != nullptr)
        ++slot;
    if (slot == kSaxSlots) return xml_raise(ctx, "xml:sax", "Too many SAX parsers");
    XmlEventNames names;
    if (int st = xml_event_names(ctx, &names)) return st;
    void* data = nullptr;
    if (int st = push_object_block(ctx, sizeof(SaxValue), &data)) return st;
    auto* s = static_cast<SaxState*>(std::calloc(1, sizeof(SaxState)));
    if (s == nullptr) {
        // The object pushed above is popped, so a memory failure leaves the stack as it was.
        pop_top(ctx);
        return xml_raise(ctx, "xml:sax", "Not enough memory for a SAX parser");
    }
    s->engine = engine_identity(ctx);
    s->token = sax_next_token++;
    s->events.names = names;
    init_state(s, ctx, fd, trim, html);
    sax_slots[slot] = s;
    const SaxValue value{slot, s->token};
    std::memcpy(data, &value, sizeof value);
    // Replaces all nargin arguments with the new object.
    return stack_drop_below(ctx, 1, nargin);
}

int builtin_saxnext(EngineContext* ctx, int, int, uintptr_t) {
    SaxState* s = nullptr;
    if (int st = get_state(ctx, 0, &s, nullptr)) return st;
    for (;;) {
        // Both flags are cleared before each step, because the callbacks only ever set them.
        s->events.produced = 0;
        s->events.status = 0;
        const int code = xml_sax_parse(&s->parser);
        // A refused step stays as it was: the next call gives the same event.
        if (s->events.status != 0) return s->events.status;
        // The failure is cleared from the reader so it is reported once. A status that
        // status_asks_growth accepts is returned as it is; any other falls through to the parse
        // error.
        if (code == XML_READ_ERROR && s->reader.failure != 0) {
            const int failure = s->reader.failure;
            s->reader.failure = 0;
            if (status_asks_growth(failure)) return failure;
        }
        if (code != 0) return xml_raise_parse(ctx, &s->parser, code);
        // A step that gives no event repeats the loop. The result is the event struct the
        // callbacks left on top, and the drop below removes the object under it.
        if (s->events.produced) break;
    }
    return stack_drop_below(ctx, 1, 1);
}

int builtin_sax_position(EngineContext* ctx, int, int, uintptr_t selector) {
    SaxState* s = nullptr;
    if (int st = get_state(ctx, 0, &s, nullptr)) return st;
    // 'l' selects the line; any other selector gives the byte position.
    const double value = selector == 'l' ? double(s->parser.line) : double(s->parser.byte_pos);
    if (int st = push_real(ctx, value)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int builtin_saxrelease(EngineContext* ctx, int, int, uintptr_t) {
    SaxState* s = nullptr;
    int slot = 0;
    if (int st = get_state(ctx, 0, &s, &slot)) return st;
    // After release, this object and any copy of it fail get_state, because the slot is null until
    // reused and a reuse brings a new token.
    release_slot(slot);
    pop_top(ctx);
    return 0;
}

int builtin_sax_disp(EngineContext* ctx, int, int, uintptr_t) {
    SaxState* s = nullptr;
    if (int st = get_state(ctx, 0, &s, nullptr)) return st;
    if (int st = io_write(ctx, 1, "SAX parser", -1)) return st;
    if (int st = io_write_newline(ctx, 1)) return st;
    pop_top(ctx);
    return 0;
}
