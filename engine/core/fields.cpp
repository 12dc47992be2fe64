// Field names and the fields of structs and objects: the primitives that the
// core's indexing and assignments and the struct bodies share. Field names
// are symbols of at most 32 characters; text becomes a name by keeping the
// low byte of each unit, the same way for interning and for lookups.
#include "engine/core/fields.h"

#include <cstring>

#include "engine/core/containers.h"
#include "engine/core/context_fields.h"
#include "engine/core/frame.h"
#include "engine/core/numeric.h"

namespace {

constexpr int kMaxFieldName = 32;

bool is_base_part(const ValueRecord* r) {
    return (r->flags & kClassBits) == VALUE_CONTAINER && r->name != 0 && r->kind == r->name;
}

} // namespace

// The units of a character array given by its descriptor words and payload;
// false for any other value.
bool char_units(uint32_t flags, int32_t kind, int32_t size, const uint64_t* payload,
                const uint16_t** units, int64_t* n) {
    if ((flags & kClassBits) != VALUE_TYPED || kind != BLOCK_CHAR_ARRAY || size < 2) return false;
    const auto* h = reinterpret_cast<const uint32_t*>(payload);
    if (h[0] != ELEM_UINT16 || h[1] > uint32_t(kMaxDims)) return false;
    int64_t count;
    if (extents_product(reinterpret_cast<const int32_t*>(h + 2), int(h[1]), &count)) return false;
    int64_t head = array_header_units(int(h[1]));
    if (head + (count * 2 + 7) / 8 > size) return false;
    *units = reinterpret_cast<const uint16_t*>(payload + head);
    *n = count;
    return true;
}

// ---------------------------------------------------------------------------
// Names.

// The field-name symbol of the text in `units`: interned when asked (211
// when empty, 212 beyond 32 characters), else looked up (0 when never
// interned, which no field can be named).
int text_symbol(EngineContext* ctx, const uint16_t* units, int64_t n, bool intern, int32_t* id) {
    if (n > kMaxFieldName) {
        *id = 0;
        return intern ? ST_NAME_TOO_LONG : 0;
    }
    char text[kMaxFieldName];
    for (int64_t i = 0; i < n; ++i)
        text[i] = char(units[i] & 0xff);
    if (!intern) {
        *id = n > 0 ? sym_find(ctx, text, int(n)) : 0;
        return 0;
    }
    return sym_intern(ctx, text, int(n), kMaxFieldName, id);
}

// The symbol named by the character array at a position; 46 for other values.
int arg_field_symbol(EngineContext* ctx, int position, bool intern, int32_t* id) {
    const ValueDescriptor* d = value_desc(ctx, position);
    const uint16_t* units;
    int64_t n;
    if (!char_units(d->flags, d->kind, d->size, value_payload(ctx, position), &units, &n))
        return ST_WRONG_TYPE;
    return text_symbol(ctx, units, n, intern, id);
}

// The same for a character array stored as a record.
int record_field_symbol(EngineContext* ctx, uint64_t* r, bool intern, int32_t* id) {
    const ValueRecord* h = as_record(r);
    const uint16_t* units;
    int64_t n;
    if (!char_units(h->flags, h->kind, h->size, r + 2, &units, &n)) return ST_WRONG_TYPE;
    return text_symbol(ctx, units, n, intern, id);
}

// The text of a field name (empty for a record without a name).
void field_text(EngineContext* ctx, int32_t id, const char** text, int* len) {
    if (id == 0 || sym_name(ctx, id, text, len) != 0) {
        *text = "";
        *len = 0;
    }
}

// The name of a name/value pair: a named-argument marker's key or a
// character array, interned.
int pair_name_symbol(EngineContext* ctx, int position, int32_t* id) {
    if (value_is_named_marker(ctx, position)) {
        *id = value_desc(ctx, position)->kind;
        return 0;
    }
    return arg_field_symbol(ctx, position, true, id);
}

// ---------------------------------------------------------------------------
// Parts of objects.

// Depth-first search of the nested base-class parts for the part of class
// cls; the stack holds {header offset, end of the enclosing run} pairs.
int find_part(EngineContext* ctx, int32_t kind, const uint64_t* payload, int64_t size, int32_t cls,
              FieldRun* run) {
    if (kind == 0) return ST_WRONG_TYPE;
    if (kind == cls) {
        *run = FieldRun{0, size, nullptr, 0};
        return 0;
    }
    int64_t room = int64_t(ctx->data_cap) - ctx->data_top;
    void* scratch;
    if (room < 1 || data_reserve_top(ctx, int32_t(room), &scratch)) return ST_DATA_OVERFLOW;
    auto* stack = static_cast<int32_t*>(scratch);
    int depth = 0;
    int64_t p = 0, end = size;
    for (;;) {
        if (p >= end) {
            if (depth == 0) return ST_UNDEFINED_FIELD;
            end = stack[2 * --depth + 1];
            continue;
        }
        const auto* r = reinterpret_cast<const ValueRecord*>(payload + p);
        int64_t next = p + 2 + r->size;
        if (r->size < 0 || next > end) return ST_UNDEFINED_FIELD;
        if (!is_base_part(r)) {
            p = next;
            continue;
        }
        if (depth >= room) return ST_DATA_OVERFLOW;
        stack[2 * depth] = int32_t(p);
        stack[2 * depth + 1] = int32_t(end);
        ++depth;
        if (r->kind == cls) {
            *run = FieldRun{p + 2, r->size, stack, depth};
            return 0;
        }
        end = next;
        p += 2;
    }
}

// The class whose methods run in the current frame; 0 outside methods.
int32_t running_method_class(EngineContext* ctx) {
    if (ctx->frame < 0) return 0;
    return ctx->desc_base[ctx->frame + FRAME_METHOD_CLASS];
}

// The fields of the struct or object at a position that the running code may
// see: a struct's own, or an object's part of the running method's class
// (42 when it has none).
int visible_fields(EngineContext* ctx, int position, FieldRun* run) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (!value_is_object(ctx, position)) {
        *run = FieldRun{0, d->size, nullptr, 0};
        return 0;
    }
    int st = find_part(ctx, d->kind, value_payload(ctx, position), d->size,
                       running_method_class(ctx), run);
    return st == ST_UNDEFINED_FIELD || st == ST_WRONG_TYPE ? ST_INVALID_FIELD_ACCESS : st;
}

// Sets field `field` of the run in the container on top to a copy of the
// value at `position`: its record replaced in place, or a new one appended
// to the run; the enclosing records grow with it.
int put_field(EngineContext* ctx, const FieldRun& run, int32_t field, int position) {
    uint64_t* p = value_payload(ctx, 0);
    const int64_t size = value_desc(ctx, 0)->size;
    uint64_t* found = find_record(p + run.offset, p + run.offset + run.units, field);
    const int64_t at = found ? found - p : run.offset + run.units;
    const int64_t old_units = found ? 2 + as_record(found)->size : 0;
    const ValueDescriptor* v = value_desc(ctx, position);
    const int64_t new_units = 2 + int64_t(v->size);
    const int64_t delta = new_units - old_units;
    if (delta > 0 && int64_t(ctx->data_top) + delta + 1 > ctx->data_cap)
        return data_short_of(ctx, delta);
    if (size + delta > INT32_MAX) return ST_TOO_LARGE;
    // The path lies in the free data stack, which growing overwrites.
    for (int i = 0; i < run.depth; ++i)
        as_record(p + run.path[2 * i])->size += int32_t(delta);
    const int64_t tail = size - (at + old_units);
    if (delta > 0) top_resize(ctx, size + delta);
    std::memmove(p + at + new_units, p + at + old_units, size_t(tail) * 8);
    if (delta < 0) top_resize(ctx, size + delta);
    v = value_desc(ctx, position);
    *as_record(p + at) = ValueRecord{v->flags & kClassBits, v->size, v->kind, field};
    std::memcpy(p + at + 2, value_payload(ctx, position), size_t(v->size) * 8);
    return 0;
}

int top_struct_put_field(EngineContext* ctx, int32_t field, int position) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    if (!desc_is_container(d, CONTAINER_STRUCT) || position < 1) return ST_WRONG_TYPE;
    return put_field(ctx, FieldRun{0, d->size, nullptr, 0}, field, position);
}

int container_find_field(EngineContext* ctx, int32_t kind, const uint64_t* payload, int64_t size,
                         int32_t cls, int64_t* offset, int64_t* units) {
    FieldRun run;
    if (int st = find_part(ctx, kind, payload, size, cls, &run)) return st;
    *offset = run.offset;
    *units = run.units;
    return 0;
}
