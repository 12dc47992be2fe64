// The records of containers (lists, structs, cell arrays, struct arrays and
// value sequences) as the engine's own areas read them. Building, reading,
// copying out and reshaping containers is declared in engine/builtin.h.
//
// A container's payload is a run of ValueRecords (16-byte header, then the
// payload) with no stored count. A cell array starts with a dimension record
// (a 1-by-d int32 array of its dimensions), a struct array with one holding
// its d dimensions and then its number of fields f, followed by f named
// field records per element, every element naming its fields in one order.
// Element and field numbers are 1-based.
#pragma once

#include <cstdint>

#include "engine/builtin.h"

// Reading the shape; mode '?' any container, 'c' no structs or struct
// arrays, 's' no lists or cells. dims holds kMaxDims entries (two are written
// even when ndims is 1); fields is -1 for lists and cells.
int container_info(uint64_t* payload, int32_t* fields, const ValueDescriptor* d, int mode,
                   int* ndims, int32_t* dims, int64_t* count, uint64_t** first);
int arg_get_container(EngineContext* ctx, int position, int mode, int* ndims, int32_t* dims,
                      int64_t* count, int32_t* fields, uint64_t** first);

// Element n of the container at a position, as arg_push_element, reached
// from a cursor that a caller keeps between calls: cursor[0] an element
// number and cursor[1] the offset in units of its first record from the
// first element's. A cursor behind n or beyond the records is ignored; after
// a push the cursor names element n + 1, so a walk in order is O(1) a step.
int arg_push_element_from(EngineContext* ctx, int position, int64_t n, int64_t* cursor);
// Appends the top value to the list at `depth` as list_append_top does, the
// values between moving up behind it (only they and the top value move).
int list_append_top_to(EngineContext* ctx, int depth);

// Copying out.
int arg_get_inline_function(EngineContext* ctx, int position, const char** source, int* source_len,
                            const ValueRecord** bound);

// Runs of value records, as containers hold them: each record is its
// header and `size` payload units.
inline ValueRecord* as_record(uint64_t* at) {
    return reinterpret_cast<ValueRecord*>(at);
}
inline const ValueRecord* as_record(const uint64_t* at) {
    return reinterpret_cast<const ValueRecord*>(at);
}
// The record after r.
inline uint64_t* record_next(uint64_t* r) {
    return r + 2 + as_record(r)->size;
}
// The record k records after r.
inline uint64_t* skip_records(uint64_t* r, int64_t k) {
    for (; k > 0; --k)
        r = record_next(r);
    return r;
}
// The first of the n records from r named `name`, or null.
inline uint64_t* find_field(uint64_t* r, int64_t n, int32_t name) {
    for (int64_t i = 0; i < n; ++i, r = record_next(r))
        if (as_record(r)->name == name) return r;
    return nullptr;
}
// Units of a dimension record with `entries` int32 entries (record header,
// array header, the entries padded to an even count), and writing one: nd
// dimensions, then f when f >= 0 (struct arrays).
int64_t container_dims_units(int entries);
void container_write_dims(uint64_t* at, int nd, const int32_t* dims, int32_t f);
// The first record named `name` in [r, end), or null.
inline uint64_t* find_record(uint64_t* r, const uint64_t* end, int32_t name) {
    for (; r < end; r = record_next(r))
        if (as_record(r)->name == name) return r;
    return nullptr;
}
