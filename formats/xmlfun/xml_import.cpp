// xmlimport: a whole document as nested lists and structs, built on the
// stacks while the parser runs. The inputs stay where they are until the
// end, so that a growth code can leave the stacks as the call found them
// and read the file again from where it started.
#include <cstdlib>
#include <cstring>

#include "engine/builtin.h"
#include "formats/xml/xml_parser.h"
#include "formats/xmlfun/dom_values.h"
#include "formats/xmlfun/xml_byte_reader.h"
#include "formats/xmlfun/xml_events.h"
#include "formats/xmlfun/xml_named_args.h"
#include "formats/xmlfun/xmlfun.h"

namespace {

constexpr int32_t kImportByteBuffer = 1024;
constexpr int32_t kImportAttrUnits = 65536;
// The text buffer starts small, since a parser step moves up to the whole
// buffer, and grows while a text run does not fit, up to a quarter of
// what the data stack has free.
constexpr int64_t kImportFirstTextUnits = 1024;
constexpr int64_t kImportMaxTextUnits = int64_t(1) << 28;
// Nested values are stored inline, so every level's end tag moves the
// values of the levels inside it: deeper documents would take quadratic
// time, and are refused with a clear error.
constexpr int64_t kImportMaxDepth = 10000;
// Steps between polls of the host's break request.
constexpr int kBreakPollSteps = 4096;

struct ImportState {
    XmlParser parser;
    XmlByteReader reader;
    XmlEventNames names;
    EngineContext* ctx;
    int32_t status;
    bool unbalanced;
    bool too_deep;
    bool ignore_text;
    XmlAttrFilter filter;
    // Items pushed so far at each open level (0: the top level): an open
    // element is its struct followed by its children's values, packed into
    // its children list at its end tag, so that no list is appended to
    // item by item.
    int64_t* items;
    int64_t open;
    int64_t levels; // room of items
    char bytes[kImportByteBuffer];
    uint16_t attrs[kImportAttrUnits];
};

ImportState* state_of(void* data) {
    return static_cast<ImportState*>(data);
}

bool refuse(ImportState* s, int st) {
    s->status = st;
    return false;
}

bool start_element(const uint16_t* name, int32_t length, const uint16_t* attrs, int, void* data) {
    ImportState* s = state_of(data);
    EngineContext* ctx = s->ctx;
    xml_local_name(&name, &length);
    if (s->open >= kImportMaxDepth) {
        s->too_deep = true;
        return false;
    }
    if (s->open + 1 >= s->levels) {
        const int64_t more = 2 * s->levels;
        auto* items = static_cast<int64_t*>(std::realloc(s->items, size_t(more) * sizeof(int64_t)));
        if (items == nullptr) return refuse(s, ST_TOO_LARGE);
        s->items = items;
        s->levels = more;
    }
    int st = push_empty_struct(ctx);
    if (st == 0) st = push_string16(ctx, length, name);
    if (st == 0) st = struct_set_field(ctx, s->names.tag);
    if (st == 0) st = xml_push_attr_array(ctx, s->names, attrs, s->filter);
    if (st == 0) st = struct_set_field(ctx, s->names.attr);
    if (st != 0) return refuse(s, st);
    ++s->items[s->open];
    s->items[++s->open] = 0;
    return true;
}

bool end_element(const uint16_t*, int32_t, int, void* data) {
    ImportState* s = state_of(data);
    if (s->open == 0) {
        s->unbalanced = true;
        return false;
    }
    int st = push_list_or_struct(s->ctx, int(s->items[s->open]), false, nullptr, 0);
    if (st == 0) st = struct_set_field(s->ctx, s->names.children);
    if (st != 0) return refuse(s, st);
    --s->open;
    return true;
}

bool text(const uint16_t* units, int32_t length, void* data) {
    ImportState* s = state_of(data);
    if (s->ignore_text) return true;
    if (int st = push_string16(s->ctx, length, units)) return refuse(s, st);
    ++s->items[s->open];
    return true;
}

// Owns the parser's state and buffers in process memory.
class ImportMemory {
public:
    ~ImportMemory() {
        if (state_ != nullptr) {
            std::free(state_->items);
            xml_free_open_tags(&state_->parser);
        }
        std::free(state_);
        std::free(text_);
        std::free(names_);
    }
    bool allocate(int64_t text_units) {
        state_ = static_cast<ImportState*>(std::calloc(1, sizeof(ImportState)));
        text_ = static_cast<uint16_t*>(std::malloc(size_t(text_units) * sizeof(uint16_t)));
        if (state_ == nullptr || text_ == nullptr) return false;
        state_->levels = 64;
        state_->items = static_cast<int64_t*>(std::calloc(size_t(state_->levels), sizeof(int64_t)));
        return state_->items != nullptr;
    }
    // A copy of the AttrList text, which must outlive the stacks' changes.
    bool keep_names(const uint16_t* units, int32_t n) {
        names_ = static_cast<uint16_t*>(std::malloc(size_t(n > 0 ? n : 1) * sizeof(uint16_t)));
        if (names_ == nullptr) return false;
        std::memcpy(names_, units, size_t(n) * sizeof(uint16_t));
        state_->filter = {names_, n};
        return true;
    }
    ImportState* state() const { return state_; }
    uint16_t* text() const { return text_; }
    // Four times the room for the parser's text, its units kept; false at
    // the limit or without memory.
    bool grow_text(XmlParser* parser, int64_t limit) {
        const int64_t units = 4 * int64_t(parser->capacity);
        if (parser->capacity >= limit) return false;
        const int64_t want = units < limit ? units : limit;
        auto* more = static_cast<uint16_t*>(std::realloc(text_, size_t(want) * sizeof(uint16_t)));
        if (more == nullptr) return false;
        text_ = more;
        parser->buffer = more;
        parser->capacity = int32_t(want);
        return true;
    }

private:
    ImportState* state_ = nullptr;
    uint16_t* text_ = nullptr;
    uint16_t* names_ = nullptr;
};

// Runs the parser to the end of the document: 0, a status a callback met,
// or a parser failure (raised).
int parse(ImportState* s, ImportMemory* memory, int64_t text_limit) {
    EngineContext* ctx = s->ctx;
    int steps = 0;
    while (s->parser.state < XML_DONE) {
        const int code = xml_sax_parse(&s->parser);
        // A failing step leaves the parser as it was: take it again with
        // more room for the text run or tag (the attribute buffer is fixed).
        if (code != XML_ATTRIBUTES_TOO_LONG && xml_needs_room(&s->parser, code) && s->status == 0 &&
            memory->grow_text(&s->parser, text_limit))
            continue;
        if (s->status != 0) return s->status;
        if (s->unbalanced) return xml_raise(ctx, "xml:sax", "Unbalanced end tag");
        if (s->too_deep) return xml_raise(ctx, "xml:sax", "Elements nested too deeply");
        if (code == XML_READ_ERROR && status_asks_growth(s->reader.failure))
            return s->reader.failure;
        if (code != 0) return xml_raise_parse(ctx, &s->parser, code);
        if (++steps == kBreakPollSteps) {
            steps = 0;
            if (poll_break(ctx)) return ST_HALTED;
        }
    }
    if (s->open != 0) return xml_raise(ctx, "xml:sax", xml_error_text(&s->parser, 13));
    return 0;
}

} // namespace

int builtin_xmlimport(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    static const char* const kNames[] = {"IgnoreText", "AttrList"};
    XmlNamedArgs args;
    if (int st = xml_named_args(ctx, nargin, kNames, 2, &args)) return st;
    if (args.positional_count > 1) return ST_TOO_MANY_INPUTS;
    if (args.positional_count == 0) return ST_TOO_FEW_INPUTS;
    bool ignore_text = false;
    if (int st = xml_named_bool(ctx, args, 0, false, &ignore_text)) return st;
    int32_t fd = 0;
    if (int st = xml_get_descriptor(ctx, args.positional[0], &fd)) return st;

    int64_t free_bytes = 0;
    void* start = nullptr;
    if (int st = data_free_space(ctx, &free_bytes, &start)) return st;
    int64_t text_limit = free_bytes / 8;
    if (text_limit < kImportFirstTextUnits) text_limit = kImportFirstTextUnits;
    if (text_limit > kImportMaxTextUnits) text_limit = kImportMaxTextUnits;
    ImportMemory memory;
    if (!memory.allocate(kImportFirstTextUnits))
        return xml_raise(ctx, "xml:sax", "Not enough memory for text");
    ImportState* s = memory.state();
    if (args.value_at[1] >= 0) {
        uint16_t* names = nullptr;
        int32_t n = 0;
        if (!value_is_char(ctx, args.value_at[1])) return ST_WRONG_ARG_TYPE;
        if (int st = arg_get_string16(ctx, args.value_at[1], &names, &n)) return st;
        if (!memory.keep_names(names, n)) return xml_raise(ctx, "xml:sax", "Not enough memory");
    }
    if (int st = xml_event_names(ctx, &s->names)) return st;
    s->ctx = ctx;
    s->ignore_text = ignore_text;
    s->reader = XmlByteReader{ctx, fd, s->bytes, kImportByteBuffer, 0, 0, 0, 0, 0};
    XmlParser& p = s->parser;
    xml_parser_init(&p);
    p.read = xml_byte_read;
    p.read_data = &s->reader;
    p.buffer = memory.text();
    p.capacity = int32_t(kImportFirstTextUnits);
    p.attrs = s->attrs;
    p.attr_capacity = kImportAttrUnits;
    p.grow_open = xml_grow_open_tags;
    p.on_start_element = start_element;
    p.on_end_element = end_element;
    p.on_text = text;
    p.callback_data = s;

    // Where the file stood, to read it again after the engine grows.
    int64_t position = 0;
    const bool can_seek = io_control(ctx, fd, IOC_TELL, 0, &position, nullptr) == 0;
    const int32_t top = stack_mark(ctx);
    int st = parse(s, &memory, text_limit);
    if (st == 0) st = push_list_or_struct(ctx, int(s->items[0]), false, nullptr, 0);
    if (st == 0) return stack_drop_below(ctx, 1, nargin);
    stack_drop_to(ctx, top);
    if (status_asks_growth(st)) {
        if (!can_seek || io_control(ctx, fd, IOC_SEEK_FROM_START, position, nullptr, nullptr) != 0)
            return xml_raise(ctx, "xml:sax", "Cannot read the file again after growth");
    }
    return st;
}
