// Stand-ins for core functions that the engine core calls before the core
// functions themselves exist. Each does only what the engine core asks of it;
// this file goes away when the full bodies arrive.
//
// core_concat: only vertical concatenation of structs, which turning a list
// of structs into a struct array needs. Fields are united as the full body
// unites them (the last operand's fields first, then each earlier operand's
// new fields in its order); an element lacking a field gets the empty
// matrix. Any other use gives ST_NOT_SUPPORTED.
#include <cstring>

#include "engine/core/containers.h"
#include "engine/core/numeric.h"

namespace {

ValueRecord* rec(uint64_t* r) {
    return reinterpret_cast<ValueRecord*>(r);
}

int64_t field_count(EngineContext* ctx, int position) {
    int32_t f;
    arg_get_container(ctx, position, 's', nullptr, nullptr, nullptr, &f, nullptr);
    return f;
}

// The record named `name` among the fields of the struct at a position.
uint64_t* struct_field(EngineContext* ctx, int position, int32_t name) {
    uint64_t* p = value_payload(ctx, position);
    uint64_t* end = p + value_descriptor(ctx, position)->size;
    for (; p < end; p = record_next(p))
        if (rec(p)->name == name) return p;
    return nullptr;
}

} // namespace

int core_concat(EngineContext* ctx, int count, int dim) {
    if (dim != 1 || count < 1) return ST_NOT_SUPPORTED;
    int64_t records = 0;
    for (int pos = 0; pos < count; ++pos) {
        const ValueDescriptor* d = value_descriptor(ctx, pos);
        if (desc_class(d) != VALUE_CONTAINER || d->kind != CONTAINER_STRUCT)
            return ST_NOT_SUPPORTED;
        records += field_count(ctx, pos);
    }
    if (count == 1) return 0;

    // The union of the field names, built in the far end of the free data
    // stack, which the result must not reach.
    int64_t scratch_units = (records + 1) / 2;
    void* scratch;
    if (scratch_units > INT32_MAX || data_reserve_top(ctx, int32_t(scratch_units), &scratch))
        return ST_DATA_OVERFLOW;
    auto* names = static_cast<int32_t*>(scratch);
    int32_t fields = 0;
    for (int pos = 0; pos < count; ++pos) {
        uint64_t* p = value_payload(ctx, pos);
        uint64_t* end = p + value_descriptor(ctx, pos)->size;
        for (; p < end; p = record_next(p)) {
            int32_t name = rec(p)->name;
            bool seen = false;
            for (int32_t i = 0; i < fields && !seen; ++i)
                seen = names[i] == name;
            if (!seen) names[fields++] = name;
        }
    }

    // Every operand contributes its own records and an empty one per field
    // it lacks; the dimension record holds (count, 1, fields).
    const int64_t head = 6;
    int64_t units = head;
    for (int pos = 0; pos < count; ++pos)
        units += value_descriptor(ctx, pos)->size + 2 * (fields - field_count(ctx, pos));
    if (int64_t(ctx->data_top) + units + 1 > int64_t(ctx->data_cap) - scratch_units)
        return ST_DATA_OVERFLOW;
    uint64_t* out;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, units, CONTAINER_STRUCT_ARRAY, &out))
        return st;
    *rec(out) = ValueRecord{VALUE_TYPED, int32_t(head - 2), BLOCK_NUMERIC_ARRAY, 0};
    int32_t shape[2] = {1, 3};
    auto* words = reinterpret_cast<int32_t*>(array_write_header(out + 2, ELEM_INT32, 2, shape));
    words[0] = count;
    words[1] = 1;
    words[2] = fields;
    words[3] = 0;
    uint64_t* w = out + head;
    // The result lies on top: the operands are at positions 1 to count, the
    // first (element 1) deepest.
    for (int pos = count; pos >= 1; --pos) {
        for (int32_t i = 0; i < fields; ++i) {
            uint64_t* src = struct_field(ctx, pos, names[i]);
            if (src) {
                int64_t n = 2 + rec(src)->size;
                std::memcpy(w, src, size_t(n) * 8);
                w += n;
            } else {
                *rec(w) = ValueRecord{0, 0, 0, names[i]};
                w += 2;
            }
        }
    }
    return stack_drop_below(ctx, 1, count);
}
