// The methods of DOMAttributes: a copy of one element's attribute list.
#include <cstdlib>
#include <cstring>

#include "engine/builtin.h"
#include "formats/xml/xml_parser.h"
#include "formats/xmlfun/dom_values.h"
#include "formats/xmlfun/xmlfun.h"

namespace {

// A copy of the list of the argument at `position`, terminated, in process
// memory: the object may move while values are pushed.
class AttrList {
public:
    ~AttrList() { std::free(units_); }
    // Takes the object's data as units, dropping an odd last byte, and appends two zero units so
    // that walks over the copy stop inside it. A failed allocation gives ST_TOO_LARGE, and a
    // failed argument read leaves units_ null.
    int get(EngineContext* ctx, int position) {
        int64_t bytes = 0;
        void* data = nullptr;
        if (int st = arg_get_own_object(ctx, position, &bytes, &data)) return st;
        const int64_t units = bytes / 2;
        units_ = static_cast<uint16_t*>(std::malloc(size_t(units + 2) * sizeof(uint16_t)));
        if (units_ == nullptr) return ST_TOO_LARGE;
        std::memcpy(units_, data, size_t(units) * 2);
        units_[units] = 0;
        units_[units + 1] = 0;
        return 0;
    }
    const uint16_t* units() const { return units_; }

private:
    uint16_t* units_ = nullptr;
};

// Past one attribute's name and value.
void skip_attribute(const uint16_t** at) {
    // The first call passes the name, the second the value.
    xml_attr_skip(at);
    xml_attr_skip(at);
}

int push_text16(EngineContext* ctx, const uint16_t* text) {
    return push_string16(ctx, utf16_length(text), text);
}

// The attribute's name and value as the struct {name, value}.
int push_pair(EngineContext* ctx, const uint16_t* name) {
    int32_t name_id = 0;
    int32_t value_id = 0;
    if (int st = sym_intern(ctx, "name", 4, 32, &name_id)) return st;
    if (int st = sym_intern(ctx, "value", 5, 32, &value_id)) return st;
    // In the list each value follows its name's zero unit: a name "id" takes units 0 to 1, its
    // zero unit is unit 2, and its value starts at unit 3.
    const uint16_t* value = name + utf16_length(name) + 1;
    if (int st = push_empty_struct(ctx)) return st;
    int st = push_text16(ctx, name);
    if (st == 0) st = struct_set_field(ctx, name_id);
    if (st == 0) st = push_text16(ctx, value);
    if (st == 0) st = struct_set_field(ctx, value_id);
    if (st != 0) pop_top(ctx);
    return st;
}

// The one index of a "()" or "{}" subscript list: 27 for anything else.
int subscript_index(EngineContext* ctx, double* index) {
    // Reads the subs field as a list, or else as a cell, and accepts only a single element that is
    // not char and that arg_get_int_scalar can read; *index gets 0 when that element is refused.
    // Statuses that status_asks_growth accepts pass out unchanged, any other failure becomes
    // ST_BAD_INDEX_TYPE, and the subs field is popped on every path after its push.
    if (int st = xml_push_subs_field(ctx, 0, sym_known(ctx, KnownSymbol::subs))) return st;
    int64_t count = 0;
    uint64_t* first = nullptr;
    int ndims = 0;
    int32_t dims[kMaxDims];
    int st = arg_get_list(ctx, 0, &count, &first);
    if (st != 0) st = arg_get_cell(ctx, 0, &ndims, dims, &count, &first);
    if (st == 0 && count != 1) st = ST_BAD_INDEX_TYPE;
    if (st == 0) st = arg_push_element(ctx, 0, 1);
    if (st == 0) {
        int32_t k = 0;
        if (value_is_char(ctx, 0) || arg_get_int_scalar(ctx, 0, false, &k) != 0)
            st = ST_BAD_INDEX_TYPE;
        *index = k;
        pop_top(ctx);
    } else if (!status_asks_growth(st)) {
        st = ST_BAD_INDEX_TYPE;
    }
    pop_top(ctx);
    return st;
}

} // namespace

// Writes, for example, "DOM attributes (3 items)"; counts of 0 and 1 take "item". The argument is
// popped only after the writing has succeeded, and nothing is pushed.
int builtin_attributes_disp(EngineContext* ctx, int, int, uintptr_t) {
    AttrList copy;
    if (int st = copy.get(ctx, 0)) return st;
    const uint16_t* list = copy.units();
    const int32_t count = xml_attr_count(list);
    if (int st = io_write(ctx, 1, "DOM attributes (", -1)) return st;
    io_write_number(ctx, 1, count);
    if (int st = io_write(ctx, 1, count < 2 ? " item)" : " items)", -1)) return st;
    if (int st = io_write_newline(ctx, 1)) return st;
    pop_top(ctx);
    return 0;
}

// The count is pushed as a real number before stack_drop_below is applied.
int builtin_attributes_length(EngineContext* ctx, int, int, uintptr_t) {
    AttrList copy;
    if (int st = copy.get(ctx, 0)) return st;
    const uint16_t* list = copy.units();
    if (int st = push_real(ctx, xml_attr_count(list))) return st;
    return stack_drop_below(ctx, 1, 1);
}

// Names are taken from the start of the list up to its terminating zero unit. A failed push or
// append pops one entry and returns its status.
int builtin_attributes_fieldnames(EngineContext* ctx, int, int, uintptr_t) {
    AttrList copy;
    if (int st = copy.get(ctx, 0)) return st;
    const uint16_t* list = copy.units();
    if (int st = push_empty_list(ctx)) return st;
    for (const uint16_t* at = list; *at != 0; skip_attribute(&at)) {
        int st = push_text16(ctx, at);
        if (st == 0) st = list_append_top(ctx);
        if (st != 0) {
            pop_top(ctx);
            return st;
        }
    }
    return stack_drop_below(ctx, 1, 1);
}

// The object is argument 1. A '.' subscript looks the name up in the list, and a non-char name, an
// empty name or a name not in the list gives ST_UNDEFINED_FIELD.
int builtin_attributes_subsref(EngineContext* ctx, int, int, uintptr_t) {
    AttrList copy;
    if (int st = copy.get(ctx, 1)) return st;
    const uint16_t* list = copy.units();
    char type[4];
    int32_t n = 0;
    if (xml_subs_text(ctx, sym_known(ctx, KnownSymbol::type), type, sizeof type, &n) != 0)
        return ST_WRONG_VAR_TYPE;
    if (n == 1 && type[0] == '.') {
        if (int st = xml_push_subs_field(ctx, 0, sym_known(ctx, KnownSymbol::subs))) return st;
        uint16_t* name = nullptr;
        int32_t length = 0;
        const int st = value_is_char(ctx, 0) ? arg_get_string16(ctx, 0, &name, &length) : 1;
        const uint16_t* value =
            st == 0 && length > 0 ? xml_attr_find16(list, name, length) : nullptr;
        pop_top(ctx);
        if (value == nullptr) return ST_UNDEFINED_FIELD;
        if (int s = push_text16(ctx, value)) return s;
        return stack_drop_below(ctx, 1, 2);
    }
    // Indices count from 1, so index 3 skips two attributes and lands on the third. An index above
    // the count, or a walk that reaches the list's end, gives ST_INDEX_OUT_OF_RANGE.
    if (n == 2 && (std::memcmp(type, "()", 2) == 0 || std::memcmp(type, "{}", 2) == 0)) {
        double index = 0;
        if (int st = subscript_index(ctx, &index)) return st;
        const int32_t count = xml_attr_count(list);
        if (index > count) return ST_INDEX_OUT_OF_RANGE;
        const uint16_t* at = list;
        for (int32_t k = 1; k < index; ++k)
            skip_attribute(&at);
        if (*at == 0) return ST_INDEX_OUT_OF_RANGE;
        if (int st = push_pair(ctx, at)) return st;
        return stack_drop_below(ctx, 1, 2);
    }
    return ST_WRONG_VAR_TYPE;
}
