// Containers on the stack: packing values into records, reading shapes,
// copying elements and fields out, expanding and reshaping. Everything moves
// payloads in place inside the data stack; nothing goes through scratch.
//
// Apart from the two appending operations, which consume their values when
// there is nothing to append to, a failure leaves the stacks as they were.
#include "engine/core/containers.h"

#include <algorithm>
#include <cstring>

#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/core/upcalls.h"

namespace {

// The longest field name that push_list_or_struct lets sym_intern take.
constexpr int kMaxFieldName = 32;

bool is_container(const ValueDescriptor* d) {
    return desc_class(d) == VALUE_CONTAINER;
}

// Records in [p, end).
int64_t count_records(uint64_t* p, uint64_t* end) {
    // Walks record by record with record_next; an empty range gives 0.
    int64_t n = 0;
    for (; p < end; p = record_next(p))
        ++n;
    return n;
}

// The entries of a dimension record and their number.
const int32_t* dim_record_entries(uint64_t* at, int* n) {
    // A dimension record is a 2-unit record header followed by a 1-by-n int32 array header, as
    // container_write_dims writes it. h[3] is its column count n, and the entries begin 4 units
    // in.
    const auto* h = reinterpret_cast<const uint32_t*>(at + 2);
    *n = int(h[3]);
    return reinterpret_cast<const int32_t*>(at + 4);
}

// Packs the top n values into records named `name`, in place: each payload
// moves up by two units per record still to pack and gets its header in
// front. The records then either extend the container under them (append)
// or become a new container of the given kind.
int pack_records(EngineContext* ctx, int n, bool append, int32_t name, int32_t kind) {
    // Packing needs 2 more units per value. This is checked before any move, so a failure changes
    // nothing.
    if (int64_t(ctx->data_top) + 2 * int64_t(n) + 1 > ctx->data_cap) return ST_DATA_OVERFLOW;
    uint64_t* end = ctx->data_base + ctx->data_top;
    int64_t total = 0;
    // Values are handled from the top down, so each payload moves into space already vacated above
    // it. For example, with A (3 units) under B (1 unit), B moves up 4 and gets its header 2 units
    // past A's old end. A then moves up 2 with its header at A's old start, so A's record lies
    // directly before B's.
    for (int pos = 0; pos < n; ++pos) {
        const ValueDescriptor* d = value_desc(ctx, pos);
        int64_t shift = 2 * int64_t(n - pos);
        uint64_t* start = end - d->size;
        std::memmove(start + shift, start, size_t(d->size) * 8);
        *as_record(start + shift - 2) = ValueRecord{d->flags, d->size, d->kind, name};
        // total counts each record with its 2-unit header; it is the new container payload's size.
        total += d->size + 2;
        end = start;
    }
    // The n descriptors go, and the data stack grows by the n headers.
    ctx->desc_top -= 3 * n;
    ctx->data_top += 2 * n;
    // On append the container lay directly under the packed values. It is now at position 0 and
    // its payload simply extends over the new records; its own kind is kept and `kind` is not
    // used.
    if (append) {
        value_desc(ctx, 0)->size += int32_t(total);
        return 0;
    }
    // Otherwise the records form a new container whose payload begins where the deepest packed
    // value began.
    int32_t* d = ctx->desc_base + ctx->desc_top;
    d[0] = VALUE_CONTAINER;
    d[1] = int32_t(total);
    d[2] = kind;
    ctx->desc_top += 3;
    return 0;
}

// Gives the top container the dimension record `dim_units` long (0 for none)
// in place of the one of `old_units` in front of its element records; the
// caller writes the new record afterwards.
int move_elements(EngineContext* ctx, int64_t old_units, int64_t new_units) {
    // elems is the number of units of element records after the old dimension record.
    ValueDescriptor* d = value_desc(ctx, 0);
    int64_t elems = d->size - old_units;
    // The top is resized first; moving the elements to new_units then leaves the first new_units
    // units for the caller to fill.
    if (int st = top_resize(ctx, new_units + elems)) return st;
    uint64_t* p = value_payload(ctx, 0);
    std::memmove(p + new_units, p + old_units, size_t(elems) * 8);
    return 0;
}

// Normalises new dimensions of a container reshape and checks them against
// the element count: trailing 1s dropped, one dimension d meaning d-by-1.
int reshape_dims(int ndims, const int32_t* dims, int64_t count, int32_t* out, int* n) {
    *n = normalise_dims(ndims, dims, out);
    if (*n < 0) return ST_OUT_OF_RANGE;
    // Dims [3,2,1] become [3,2] and pass for 6 elements; with 5 elements they fail with
    // ST_BAD_SIZE.
    int64_t product;
    if (extents_product(out, *n, &product) || product != count) return ST_BAD_SIZE;
    return 0;
}

// A struct made of copies of the f field records from group.
int push_fields_as_struct(EngineContext* ctx, uint64_t* group, int32_t f) {
    // The group's extent is found by skipping f records, so the copy takes the f headers with
    // their payloads: a struct with the element's fields.
    uint64_t* end = skip_records(group, f);
    int64_t units = end - group;
    uint64_t* p;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, units, CONTAINER_STRUCT, &p)) return st;
    std::memcpy(p, group, size_t(units) * 8);
    return 0;
}

} // namespace

int64_t container_dims_units(int entries) {
    // A dimension record takes 2 units of record header, 2 of array header and one unit per two
    // entries, rounded up. Two dims need 5 units; three entries (two dims and a field count) need
    // 6.
    return 2 + 2 + (entries + 1) / 2;
}

void container_write_dims(uint64_t* at, int nd, const int32_t* dims, int32_t f) {
    // A field count f ≥ 0 goes in as one extra entry after the dims; -1 adds none.
    int n = nd + (f >= 0 ? 1 : 0);
    *as_record(at) =
        ValueRecord{VALUE_TYPED, int32_t(container_dims_units(n) - 2), BLOCK_NUMERIC_ARRAY, 0};
    int32_t shape[2] = {1, n};
    auto* entries = reinterpret_cast<int32_t*>(array_write_header(at + 2, ELEM_INT32, 2, shape));
    std::memcpy(entries, dims, size_t(nd) * 4);
    if (f >= 0) entries[nd] = f;
    // With an odd number of entries, the unused half of the last unit is zeroed.
    if (n % 2) entries[n] = 0;
}

// ---------------------------------------------------------------------------
// Building.

int push_empty_list(EngineContext* ctx) {
    return push_raw_value(ctx, VALUE_CONTAINER, 0, CONTAINER_LIST, nullptr);
}

int push_empty_struct(EngineContext* ctx) {
    return push_raw_value(ctx, VALUE_CONTAINER, 0, CONTAINER_STRUCT, nullptr);
}

int push_list_or_struct(EngineContext* ctx, int n, bool append, const char* name, int name_len) {
    // Appending nothing leaves the stack as it is. Appending to a non-container drops the n values
    // before failing.
    if (append) {
        if (n <= 0) return 0;
        if (!is_container(value_desc(ctx, n))) {
            stack_drop_below(ctx, 0, n);
            return ST_BAD_ARGUMENT;
        }
    }
    int32_t id = 0;
    // With a name, every packed record gets the same interned symbol as its field name, and the
    // container is a struct. Without one, the records are list elements.
    if (name != nullptr && name_len > 0) {
        if (int st = sym_intern(ctx, name, name_len, kMaxFieldName, &id)) return st;
    }
    int32_t kind = id != 0 ? CONTAINER_STRUCT : CONTAINER_LIST;
    // n ≤ 0 without append pushes an empty container of that kind.
    if (n <= 0) return push_raw_value(ctx, VALUE_CONTAINER, 0, kind, nullptr);
    return pack_records(ctx, n, append, id, kind);
}

int list_append_top(EngineContext* ctx) {
    // The value under the top must be a container; the top becomes its last record.
    return push_list_or_struct(ctx, 1, true, nullptr, 0);
}

int struct_set_field(EngineContext* ctx, int32_t field) {
    // The top is appended as one record named field to the container under it; when that is no
    // container, the top is popped and ST_BAD_ARGUMENT returned.
    if (!is_container(value_desc(ctx, 1))) {
        pop_top(ctx);
        return ST_BAD_ARGUMENT;
    }
    return pack_records(ctx, 1, true, field, 0);
}

int push_empty_cell(EngineContext* ctx, int ndims, const int32_t* dims) {
    // nd starts zeroed, so without dims the cell has at least 2 extents, all 0; ndims 3 gives
    // 0x0x0.
    int32_t nd[kMaxDims] = {};
    int n;
    if (dims == nullptr) {
        n = ndims < 2 ? 2 : ndims;
        if (n > kMaxDims) return ST_OUT_OF_RANGE;
    } else {
        // A single dimension d means a d-by-d cell.
        if (ndims == 1) {
            nd[0] = nd[1] = dims[0];
            n = 2;
        } else if ((n = normalise_dims(ndims, dims, nd)) < 0) {
            return ST_OUT_OF_RANGE;
        }
        // Any extent below 1 makes all extents 0, so [2,0,3] becomes 0x0x0 with no elements.
        bool empty = false;
        for (int i = 0; i < n; ++i)
            empty = empty || nd[i] < 1;
        if (empty) std::memset(nd, 0, sizeof nd);
    }
    int64_t count;
    // extents_product is given a cap of INT32_MAX / 2 elements. For example, [2,3] gives 6
    // elements, 12 units after a 5-unit head.
    if (int st = extents_product(nd, n, INT32_MAX / 2, &count)) return st;
    int64_t head = container_dims_units(n);
    uint64_t* p;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, head + 2 * count, CONTAINER_CELL, &p, true))
        return st;
    container_write_dims(p, n, nd, -1);
    std::memset(p + head, 0, size_t(count) * 16); // {0, 0, 0, 0}: the empty matrix
    return 0;
}

int top_struct_list_to_array(EngineContext* ctx) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    if (!is_container(d) || (d->kind != CONTAINER_LIST && d->kind != CONTAINER_CELL))
        return ST_WRONG_TYPE;
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    uint64_t* first;
    // Every element is checked before anything changes, so a non-struct element leaves the value
    // as it was.
    if (int st = arg_get_container(ctx, 0, 'c', &nd, dims, &count, nullptr, &first)) return st;
    uint64_t* r = first;
    for (int64_t i = 0; i < count; ++i, r = record_next(r)) {
        const ValueRecord* e = as_record(r);
        if ((e->flags & kClassBits) != VALUE_CONTAINER || e->kind != CONTAINER_STRUCT)
            return ST_WRONG_TYPE;
    }
    if (count == 0) {
        // The empty struct, made in place.
        value_desc(ctx, 0)->kind = CONTAINER_STRUCT;
        return top_resize(ctx, 0);
    }
    // The kind is read before expanding, which replaces the descriptor.
    bool was_cell = d->kind == CONTAINER_CELL;
    int k;
    if (int st = top_expand_list(ctx, &k)) return st;
    int st = core_concat(ctx, k, 1);
    if (st) {
        // Put the elements back as they were: packing needs only the units
        // that expanding freed.
        pack_records(ctx, k, false, 0, CONTAINER_LIST);
        if (was_cell) top_reshape_container(ctx, nd, dims);
    }
    return st;
}

// ---------------------------------------------------------------------------
// Reshaping.

int top_reshape_container(EngineContext* ctx, int ndims, const int32_t* dims) {
    if (ndims > kMaxDims) return ST_OUT_OF_RANGE;
    int nd0;
    int32_t dims0[kMaxDims];
    int64_t count;
    int32_t f;
    uint64_t* first;
    if (int st = arg_get_container(ctx, 0, '?', &nd0, dims0, &count, &f, &first)) return st;
    int32_t kind = value_desc(ctx, 0)->kind;
    // old_head is the size of the dimension record in units: 0 for lists and structs, whose
    // records start at the payload.
    int64_t old_head = first - value_payload(ctx, 0);
    int32_t nd[kMaxDims];
    int n;
    // Without dims, a cell loses its dimension record and becomes a list, and a struct array
    // becomes a count-by-1 column; other kinds stay as they are.
    if (dims == nullptr) {
        switch (kind) {
        case CONTAINER_CELL:
            if (int st = move_elements(ctx, old_head, 0)) return st;
            value_desc(ctx, 0)->kind = CONTAINER_LIST;
            return 0;
        case CONTAINER_STRUCT_ARRAY: // a column of all the elements
            nd[0] = int32_t(count);
            nd[1] = 1;
            n = 2;
            break;
        default:
            return 0;
        }
    } else if (int st = reshape_dims(ndims, dims, count, nd, &n)) {
        return st;
    }
    // With dims, lists become cells and structs become struct arrays, which keep field count f in
    // their dimension record; a struct's f is its record count. For example, a list of 6 reshaped
    // to [2,3] gets a 5-unit record and becomes a 2x3 cell.
    bool structs = kind == CONTAINER_STRUCT || kind == CONTAINER_STRUCT_ARRAY;
    int64_t head = container_dims_units(n + (structs ? 1 : 0));
    if (int st = move_elements(ctx, old_head, head)) return st;
    container_write_dims(value_payload(ctx, 0), n, nd, structs ? f : -1);
    value_desc(ctx, 0)->kind = structs ? CONTAINER_STRUCT_ARRAY : CONTAINER_CELL;
    return 0;
}

int top_reshape(EngineContext* ctx, int ndims, const int32_t* dims) {
    if (ndims > kMaxDims) return ST_OUT_OF_RANGE;
    ValueDescriptor* d = value_desc(ctx, 0);
    // Containers go to top_reshape_container; other values must be arrays that array_view can
    // read.
    if (is_container(d)) return top_reshape_container(ctx, ndims, dims);
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_TYPE;
    int32_t nd[kMaxDims];
    int n;
    if (dims == nullptr) {
        // Without dims an array becomes a count-by-1 column.
        nd[0] = int32_t(v.count);
        nd[1] = 1;
        n = 2;
    } else if (int st = reshape_dims(ndims, dims, v.count, nd, &n)) {
        return st;
    }
    bool is_double = elem_is_float(v.code) && elem_bytes(v.code) == 8;
    // 8-byte float data with two dims, or with no elements, takes the plain matrix form. The
    // header is dropped and only the data remains, with complex data taking two parts per element.
    if (is_double && (n == 2 || v.count == 0)) {
        // A plain matrix, also when the block had more dimensions.
        int64_t parts = elem_is_complex(v.code) ? 2 : 1;
        uint64_t* p = value_payload(ctx, 0);
        std::memmove(p, v.data, size_t(v.count * parts) * 8);
        top_resize(ctx, v.count * parts);
        d->flags = (d->flags & ~kClassBits) | (parts == 2 ? uint32_t(VALUE_COMPLEX) : 0u);
        // In the plain form the descriptor's kind holds the column count: 6 doubles reshaped to
        // [3,2] give kind 2, and an empty array gives 0.
        d->kind = v.count == 0 ? 0 : nd[1];
        return 0;
    }
    // Otherwise the data keeps its units and gets a header for n dims in front.
    int64_t data_units = d->size - v.header_units;
    int64_t head = array_header_units(n);
    if (int st = top_resize(ctx, head + data_units)) return st;
    uint64_t* p = value_payload(ctx, 0);
    std::memmove(p + head, v.data, size_t(data_units) * 8);
    array_write_header(p, v.code, n, nd);
    // When the view's kind is 0, the value is marked a typed numeric array, so the header just
    // written is read as one.
    if (v.kind == 0) {
        d->flags = (d->flags & ~kClassBits) | VALUE_TYPED;
        d->kind = BLOCK_NUMERIC_ARRAY;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Reading the shape.

int container_info(uint64_t* payload, int32_t* fields, const ValueDescriptor* d, int mode,
                   int* ndims, int32_t* dims, int64_t* count, uint64_t** first) {
    // Only kinds from CONTAINER_LIST to CONTAINER_STRUCT_ARRAY are accepted. Mode 'c' refuses
    // structs, 's' refuses the rest, and other modes accept both.
    if (!is_container(d) || d->kind < CONTAINER_LIST || d->kind > CONTAINER_STRUCT_ARRAY)
        return ST_WRONG_TYPE;
    bool structs = d->kind == CONTAINER_STRUCT || d->kind == CONTAINER_STRUCT_ARRAY;
    if ((mode == 'c' && structs) || (mode == 's' && !structs)) return ST_WRONG_TYPE;
    uint64_t* end = payload + d->size;
    int nd = 1;
    int32_t dd[kMaxDims + 1] = {};
    int64_t n = 0;
    int32_t f = -1;
    uint64_t* start = payload;
    // A list is 1-by-n (0-by-0 when empty) with no field count. A struct is one 1-by-1 element
    // whose records are its f fields.
    if (d->kind == CONTAINER_LIST || d->kind == CONTAINER_STRUCT) {
        int64_t records = count_records(payload, end);
        bool list = d->kind == CONTAINER_LIST;
        n = list ? records : 1;
        f = list ? -1 : int32_t(records);
        dd[0] = n > 0 ? 1 : 0;
        dd[1] = int32_t(n);
    } else {
        int entries;
        const int32_t* e = dim_record_entries(payload, &entries);
        // A struct array's last entry is its field count, so it has one dimension fewer than
        // entries.
        nd = d->kind == CONTAINER_CELL ? entries : entries - 1;
        if (nd < 1 || nd > kMaxDims) return ST_WRONG_TYPE;
        std::memcpy(dd, e, size_t(entries) * 4);
        start = record_next(payload);
        // Only the count needs the records counted.
        int64_t records = count || fields ? count_records(start, end) : 0;
        if (d->kind == CONTAINER_CELL) {
            n = records;
        } else {
            // With fields the count is records / f, so 24 records of 4 fields give 6. Without
            // fields there are no records, so the product of the dims is used.
            f = e[nd];
            if (f > 0)
                n = records / f;
            else if (extents_product(dd, nd, &n))
                return ST_WRONG_TYPE;
        }
    }
    if (fields) *fields = f;
    if (ndims) *ndims = nd;
    // At least two dims are written, so a list (nd 1) still gives its 1-by-n pair; dd is zero past
    // nd.
    if (dims) std::memcpy(dims, dd, size_t(nd < 2 ? 2 : nd) * 4);
    if (count) *count = n;
    if (first) *first = start;
    return 0;
}

int arg_get_container(EngineContext* ctx, int position, int mode, int* ndims, int32_t* dims,
                      int64_t* count, int32_t* fields, uint64_t** first) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (!is_container(d)) return ST_WRONG_TYPE;
    return container_info(value_payload(ctx, position), fields, d, mode, ndims, dims, count, first);
}

int arg_get_cell(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count,
                 uint64_t** first) {
    return arg_get_container(ctx, position, 'c', ndims, dims, count, nullptr, first);
}

int arg_get_list(EngineContext* ctx, int position, int64_t* count, uint64_t** first) {
    // Any container kind is accepted; count is the number of top-level records in its payload.
    const ValueDescriptor* d = value_desc(ctx, position);
    if (!is_container(d)) return ST_WRONG_TYPE;
    uint64_t* p = value_payload(ctx, position);
    if (count) *count = count_records(p, p + d->size);
    if (first) *first = p;
    return 0;
}

bool value_is_list_or_cell(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    return is_container(d) && (d->kind == CONTAINER_LIST || d->kind == CONTAINER_CELL);
}

bool value_is_struct(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    return is_container(d) && (d->kind == CONTAINER_STRUCT || d->kind == CONTAINER_STRUCT_ARRAY);
}

bool value_is_object(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    // Containers whose kind lies outside CONTAINER_LIST..CONTAINER_FREE_LIST count as objects.
    return is_container(d) && (d->kind < CONTAINER_LIST || d->kind > CONTAINER_FREE_LIST);
}

namespace {

// The field records of a struct, struct array (its first element) or object,
// and their number; 46 for other values.
int field_records(EngineContext* ctx, int position, uint64_t** first, int64_t* f) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (!is_container(d)) return ST_WRONG_TYPE;
    uint64_t* p = value_payload(ctx, position);
    // A struct array's fields are those of its first element, which begins after the dimension
    // record.
    if (d->kind == CONTAINER_STRUCT_ARRAY) {
        int32_t fields;
        if (int st = container_info(p, &fields, d, 's', nullptr, nullptr, nullptr, first))
            return st;
        *f = fields;
        return 0;
    }
    // A struct or an object has all its records as fields.
    if (d->kind == CONTAINER_STRUCT || value_is_object(ctx, position)) {
        *first = p;
        *f = count_records(p, p + d->size);
        return 0;
    }
    return ST_WRONG_TYPE;
}

} // namespace

int arg_get_field_id(EngineContext* ctx, int position, int n, int32_t* field) {
    uint64_t* first;
    int64_t f;
    if (int st = field_records(ctx, position, &first, &f)) return st;
    // n is 1-based; 0 or anything past f gives ST_INDEX_OUT_OF_RANGE.
    if (n < 1 || n > f) return ST_INDEX_OUT_OF_RANGE;
    *field = as_record(skip_records(first, n - 1))->name;
    return 0;
}

int arg_get_field_name(EngineContext* ctx, int position, int n, const char** text, int* length) {
    int32_t field;
    if (int st = arg_get_field_id(ctx, position, n, &field)) return st;
    *text = nullptr;
    *length = 0;
    // A record named 0 has no name: text is null, length 0, status 0.
    if (field == 0) return 0;
    return sym_name(ctx, field, text, length);
}

// ---------------------------------------------------------------------------
// Copying out.

namespace {

// Element n of a container: its record, or for structs and struct arrays the
// first of its f field records; 29 outside 1..count.
int element_at(EngineContext* ctx, int position, int mode, int64_t n, int32_t* f, uint64_t** at) {
    int64_t count;
    uint64_t* first;
    if (int st = arg_get_container(ctx, position, mode, nullptr, nullptr, &count, f, &first))
        return st;
    if (n < 1 || n > count) return ST_INDEX_OUT_OF_RANGE;
    *at = skip_records(first, (n - 1) * (*f >= 0 ? *f : 1));
    return 0;
}

} // namespace

int arg_push_element(EngineContext* ctx, int position, int64_t n) {
    const ValueDescriptor* d = value_desc(ctx, position);
    // A struct is its own single element and is copied whole.
    if (is_container(d) && d->kind == CONTAINER_STRUCT) {
        if (n != 1) return ST_INDEX_OUT_OF_RANGE;
        return stack_dup(ctx, position, 1);
    }
    int32_t f;
    uint64_t* at;
    if (int st = element_at(ctx, position, '?', n, &f, &at)) return st;
    // A struct-array element is rebuilt as a struct from its field group.
    if (d->kind == CONTAINER_STRUCT_ARRAY) return push_fields_as_struct(ctx, at, f);
    return push_value_record(ctx, at);
}

// cursor[0] is an element index, and cursor[1] that element's unit offset from the first element,
// as the last call left them. Reading n = 1, 2, 3 in turn skips one element each time instead of
// starting over. A cursor past n, or an offset outside the records, restarts from element 1.
int arg_push_element_from(EngineContext* ctx, int position, int64_t n, int64_t* cursor) {
    const ValueDescriptor* d = value_desc(ctx, position);
    const bool records =
        is_container(d) && (d->kind == CONTAINER_LIST || d->kind == CONTAINER_CELL ||
                            d->kind == CONTAINER_STRUCT_ARRAY);
    if (!records || n < 1) return arg_push_element(ctx, position, n);
    uint64_t* p = value_payload(ctx, position);
    uint64_t* end = p + d->size;
    uint64_t* first = p;
    int32_t step = 1;
    if (d->kind != CONTAINER_LIST) {
        if (d->size < 2) return arg_push_element(ctx, position, n);
        int entries;
        const int32_t* e = dim_record_entries(p, &entries);
        if (d->kind == CONTAINER_STRUCT_ARRAY) {
            // A dimension record with too few or too many entries is not walked here;
            // arg_push_element answers instead.
            if (entries < 2 || entries > kMaxDims + 1) return arg_push_element(ctx, position, n);
            step = e[entries - 1];
        }
        first = record_next(p);
    }
    // Elements without records (a struct array without fields) have no place.
    if (step <= 0 || first > end) return arg_push_element(ctx, position, n);
    int64_t k = 1;
    uint64_t* at = first;
    if (cursor[0] >= 1 && cursor[0] <= n && cursor[1] >= 0 && cursor[1] <= end - first) {
        k = cursor[0];
        at = first + cursor[1];
    }
    for (; k < n && at < end; ++k)
        at = skip_records(at, step);
    // Running past the end is out of range; the cursor changes only on success.
    if (at >= end) return ST_INDEX_OUT_OF_RANGE;
    const int64_t next = skip_records(at, step) - first;
    const int st = d->kind == CONTAINER_STRUCT_ARRAY ? push_fields_as_struct(ctx, at, step)
                                                     : push_value_record(ctx, at);
    if (st) return st;
    // The cursor now marks the element after n, ready for a call with n + 1.
    cursor[0] = n + 1;
    cursor[1] = next;
    return 0;
}

int list_append_top_to(EngineContext* ctx, int depth) {
    // depth is the list's stack position. The values between it and the top stay on the stack, and
    // the top becomes the list's last record.
    if (depth <= 1) return list_append_top(ctx);
    ValueDescriptor* list = value_desc(ctx, depth);
    if (!is_container(list)) {
        pop_top(ctx);
        return ST_BAD_ARGUMENT;
    }
    // Only 2 units are needed for the new header; this is checked before any move.
    if (int64_t(ctx->data_top) + 3 > ctx->data_cap) return ST_DATA_OVERFLOW;
    // The top's descriptor is copied first, because the descriptor stack shrinks below.
    const ValueDescriptor top = *value_desc(ctx, 0);
    uint64_t* end = ctx->data_base + ctx->data_top;
    uint64_t* between = value_payload(ctx, depth) + list->size;
    // The values between keep their order and move up behind the new record.
    std::rotate(between, end - top.size, end);
    std::memmove(between + 2, between, size_t(end - between) * 8);
    *as_record(between) = ValueRecord{top.flags, top.size, top.kind, 0};
    // The list's size grows by the new record, header included.
    list->size += top.size + 2;
    ctx->desc_top -= 3;
    ctx->data_top += 2;
    return 0;
}

int arg_push_field(EngineContext* ctx, int position, int32_t field) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (!is_container(d) || d->kind != CONTAINER_STRUCT) return ST_WRONG_TYPE;
    uint64_t* p = value_payload(ctx, position);
    // Field 0 never matches. Only plain structs are searched here, not struct arrays.
    uint64_t* r = field == 0 ? nullptr : find_field(p, count_records(p, p + d->size), field);
    if (r == nullptr) return ST_UNDEFINED_FIELD;
    return push_value_record(ctx, r);
}

int arg_push_struct_array_field(EngineContext* ctx, int position, int64_t n, int32_t field) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (!is_container(d) || (d->kind != CONTAINER_STRUCT && d->kind != CONTAINER_STRUCT_ARRAY))
        return ST_WRONG_TYPE;
    int32_t f;
    uint64_t* group;
    // For a plain struct, element_at accepts only n 1.
    if (int st = element_at(ctx, position, 's', n, &f, &group)) return st;
    uint64_t* r = field == 0 ? nullptr : find_field(group, f, field);
    if (r == nullptr) return ST_UNDEFINED_FIELD;
    return push_value_record(ctx, r);
}

int top_expand_list(EngineContext* ctx, int* count) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    // A typed function-name value also holds records and expands like a list.
    bool records = is_container(d) ? d->kind == CONTAINER_LIST || d->kind == CONTAINER_CELL ||
                                         d->kind == CONTAINER_FREE_LIST
                                   : desc_class(d) == VALUE_TYPED && d->kind == BLOCK_FUNCTION_NAME;
    if (!records) return ST_WRONG_TYPE;
    uint64_t* p = value_payload(ctx, 0);
    uint64_t* end = p + d->size;
    // A cell's dimension record is skipped and so dropped along with the headers.
    uint64_t* r = is_container(d) && d->kind == CONTAINER_CELL ? record_next(p) : p;
    int64_t k = count_records(r, end);
    // The container's descriptor goes, and one comes for each record.
    if (int64_t(ctx->desc_top) - 3 + 3 * k + 1 > ctx->desc_cap) return ST_STACK_OVERFLOW;
    ctx->desc_top -= 3;
    uint64_t* w = p;
    for (; r < end;) {
        // The payload moves down before the next header is read; it never
        // reaches that header, which lies above its old place.
        ValueRecord h = *as_record(r);
        std::memmove(w, r + 2, size_t(h.size) * 8);
        int32_t* desc = ctx->desc_base + ctx->desc_top;
        desc[0] = int32_t(h.flags);
        desc[1] = h.size;
        desc[2] = h.kind;
        ctx->desc_top += 3;
        w += h.size;
        r += 2 + h.size;
    }
    // The data stack shrinks by 2 units per record, plus a cell's dimension record. A list of
    // records of 1 and 3 units shrinks from 8 to 4 units; an empty list leaves no value and count
    // 0.
    ctx->data_top = int32_t(w - ctx->data_base);
    if (count) *count = int(k);
    return 0;
}

int arg_get_inline_function(EngineContext* ctx, int position, const char** source, int* source_len,
                            const ValueRecord** bound) {
    int64_t bytes;
    int32_t kind;
    void* data;
    if (int st = arg_get_block(ctx, &bytes, position, &kind, &data)) return st;
    if (kind != BLOCK_INLINE_FUNCTION) return ST_WRONG_TYPE;
    const auto* p = static_cast<const uint8_t*>(data);
    // Layout: i16 m, m code words, i16 L, L bytes of source, padding to 8,
    // then a record of bound values when one begins before the end.
    int16_t m, len;
    // Each length is checked against bytes before it is used, so a short payload gives
    // ST_WRONG_TYPE.
    if (bytes < 2) return ST_WRONG_TYPE;
    std::memcpy(&m, p, 2);
    int64_t at = 2 + 2 * int64_t(m);
    if (m < 0 || at + 2 > bytes) return ST_WRONG_TYPE;
    std::memcpy(&len, p + at, 2);
    int64_t text = at + 2;
    if (len < 0 || text + len > bytes) return ST_WRONG_TYPE;
    // The source is padded to the next multiple of 8 bytes. With m = 3, L lies at byte 8 and the
    // source starts at 10; with L 5 it ends at 15, and a bound record would start at 16.
    int64_t rec_at = (text + len + 7) & ~int64_t(7);
    if (source) *source = reinterpret_cast<const char*>(p + text);
    if (source_len) *source_len = len;
    if (bound)
        *bound = rec_at + 16 <= bytes ? reinterpret_cast<const ValueRecord*>(p + rec_at) : nullptr;
    return 0;
}
