// Field names and the fields of structs and objects, shared by the core's
// indexing and assignments and by the struct bodies (engine/corefun/structs.cpp).
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Where the fields of a struct or of one part of an object lie: `units`
// units from `offset` in the payload of the container, inside the nested
// records whose headers lie at path[0..depth) (offsets; scratch in the free
// data stack, valid until the next push).
struct FieldRun {
    int64_t offset;
    int64_t units;
    const int32_t* path;
    int depth;
};

// The units of a character array given by its descriptor words and payload;
// false for any other value.
bool char_units(uint32_t flags, int32_t kind, int32_t size, const uint64_t* payload,
                const uint16_t** units, int64_t* n);
// The field-name symbol of the text in `units`: interned when asked (211
// when empty, 212 beyond 32 characters), else looked up (0 when never
// interned, which no field can be named).
int text_symbol(EngineContext* ctx, const uint16_t* units, int64_t n, bool intern, int32_t* id);
// The symbol named by the character array at a position, each unit cut to
// its low byte: interned when asked (211 when empty, 212 beyond 32
// characters), else looked up (0 when never interned). 46 for other values.
int arg_field_symbol(EngineContext* ctx, int position, bool intern, int32_t* id);
// The same for a character array stored as a record.
int record_field_symbol(EngineContext* ctx, uint64_t* r, bool intern, int32_t* id);
// The text of a field name (empty for a record without a name).
void field_text(EngineContext* ctx, int32_t id, const char** text, int* len);
// The name of a name/value pair: a named-argument marker's key or a
// character array, interned.
int pair_name_symbol(EngineContext* ctx, int position, int32_t* id);

// Depth-first search of the nested base-class parts of a container's payload
// for the part of class cls.
int find_part(EngineContext* ctx, int32_t kind, const uint64_t* payload, int64_t size, int32_t cls,
              FieldRun* run);
// The class whose methods run in the current frame; 0 outside methods.
int32_t running_method_class(EngineContext* ctx);
// The fields of the struct or object at a position that the running code may
// see: a struct's own, or an object's part of the running method's class
// (42 when it has none).
int visible_fields(EngineContext* ctx, int position, FieldRun* run);
// Sets field `field` of the run in the container on top to a copy of the
// value at `position`: its record replaced in place, or a new one appended
// to the run; the enclosing records grow with it.
int put_field(EngineContext* ctx, const FieldRun& run, int32_t field, int position);

// Sets the field `field` of the struct on top to a copy of the value at
// `position` (at least 1), replacing that field's record in place or
// appending a new last one. 3 when the data stack lacks room (nothing
// changes), 46 when the top value is not a struct.
int top_struct_put_field(EngineContext* ctx, int32_t field, int position);

// The part of an object's payload that belongs to class `cls`: the whole
// payload when the object's kind is cls, else the nested record of a base
// class (a container record whose kind equals its name) of that kind,
// searched depth first. offset and units (the part's payload, in 8-byte
// units from the payload's start). 39 when there is none, 46 when kind is 0,
// 3 when the free data stack cannot hold the search.
int container_find_field(EngineContext* ctx, int32_t kind, const uint64_t* payload, int64_t size,
                         int32_t cls, int64_t* offset, int64_t* units);
