// Containers: lists, structs, cell arrays, struct arrays and value sequences,
// built from values on the stack, read, copied out, expanded and reshaped.
//
// A container's payload is a run of ValueRecords (16-byte header, then the
// payload) with no stored count. A cell array starts with a dimension record
// (a 1-by-d int32 array of its dimensions), a struct array with one holding
// its d dimensions and then its number of fields f, followed by f named
// field records per element, every element naming its fields in one order.
// Element and field numbers are 1-based.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Building.
int push_empty_list(EngineContext* ctx);
int push_empty_struct(EngineContext* ctx);
int push_list_or_struct(EngineContext* ctx, int n, bool append, const char* name, int name_len);
int list_append_top(EngineContext* ctx);
int struct_set_field(EngineContext* ctx, int32_t field);
int push_empty_cell(EngineContext* ctx, int ndims, const int32_t* dims);
int top_struct_list_to_array(EngineContext* ctx);

// Reshaping: a null dims pointer means no new dimensions (a cell array
// becomes a list, a struct array a column). The element count must not
// change (21).
int top_reshape_container(EngineContext* ctx, int ndims, const int32_t* dims);
int top_reshape(EngineContext* ctx, int ndims, const int32_t* dims);

// Reading the shape; mode '?' any container, 'c' no structs or struct
// arrays, 's' no lists or cells. dims holds kMaxDims entries (two are written
// even when ndims is 1); fields is -1 for lists and cells.
int container_info(uint64_t* payload, int32_t* fields, const ValueDescriptor* d, int mode,
                   int* ndims, int32_t* dims, int64_t* count, uint64_t** first);
int arg_get_container(EngineContext* ctx, int position, int mode, int* ndims, int32_t* dims,
                      int64_t* count, int32_t* fields, uint64_t** first);
int arg_get_cell(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count,
                 uint64_t** first);
int arg_get_list(EngineContext* ctx, int position, int64_t* count, uint64_t** first);
bool value_is_list_or_cell(EngineContext* ctx, int position);
bool value_is_struct(EngineContext* ctx, int position);
bool value_is_object(EngineContext* ctx, int position);
int arg_get_field_id(EngineContext* ctx, int position, int n, int32_t* field);
int arg_get_field_name(EngineContext* ctx, int position, int n, const char** text, int* length);

// Copying out.
int arg_push_element(EngineContext* ctx, int position, int64_t n);
int arg_push_field(EngineContext* ctx, int position, int32_t field);
int arg_push_struct_array_field(EngineContext* ctx, int position, int64_t n, int32_t field);
int top_expand_list(EngineContext* ctx, int* count);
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
// The first record named `name` in [r, end), or null.
inline uint64_t* find_record(uint64_t* r, const uint64_t* end, int32_t name) {
    for (; r < end; r = record_next(r))
        if (as_record(r)->name == name) return r;
    return nullptr;
}
