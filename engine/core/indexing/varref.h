// Variable references: assignment to parts of a variable without copying
// it. A reference on the stack names a variable's home word and a target
// record inside its block; navigation steps move the target into fields and
// elements (creating them in an assignment chain), and the final store
// replaces the target record or assigns into it (engine/core/indexing/assign.h).
//
// The block of a variable holds exactly its one ValueRecord, and the size of
// every container record equals the summed lengths (size + 2) of the records
// in its payload; every change of a nested record's length is added to all
// records that enclose it. A step that needs a longer block allocates the
// new block before it releases the old one, so a step that fails for lack of
// room leaves the variable as it was. No address inside the block is kept
// across a step: the reference holds cell and offset only.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/core/containers.h"
#include "engine/core/indexing/indexref.h"
#include "engine/core/indexing/subscripts.h"
#include "engine/core/indexing/var_walk.h"
#include "engine/engine.h"

// The payload of a value {VALUE_VARREF, 4, 0}.
struct VariableReference {
    int32_t create;  // 1 in an assignment chain, 0 in a reading chain
    int32_t link;    // kVarRefSlot or kVarRefEntry
    int32_t home;    // the slot's word index from the descriptor base, or the entry's index
    int32_t cell;    // the variable's block
    int32_t offset;  // of the target record, in cells from cell
    int32_t created; // the target was made by this chain and has no value yet
    int32_t local;   // names the variable in errors
    int32_t borrow;  // 1: a read an operator takes where it lies (engine/core/indexing/borrowed.h)
};
static_assert(sizeof(VariableReference) == 32, "a reference is eight words");

constexpr int32_t kVarRefEntry = 1; // home word: the cell word of a global-variable entry
constexpr int32_t kVarRefSlot = 2;  // home word: a slot of a frame

// ---------------------------------------------------------------------------
// Opcode bodies.

// pushvarrefget (create false) and pushvarrefset (create true): pushes a
// reference to local i. An undefined local gives 120 in a reading chain; an
// assignment chain gives it a placeholder (an empty list) to build on.
int push_local_ref(EngineContext* ctx, int32_t i, bool create);
// The steps of the indexing instructions when their base is a reference
// (engine/core/indexing/indexref.h sends them here). A field step on the reference
// on top (-extractfield, extractindfield):
int ref_extract_field(EngineContext* ctx, int32_t field, int32_t method_class);
// An element step on the reference under the t subscripts and `above` more
// values (extractlistel, extractstructarrayel, and with the field's name
// above, extractstructarrayelind): struct_flag 0 for lists and cells, 1 for
// structs and struct arrays with a field. A step that cannot stay inside
// the variable (a colon, a subscript that is no integer scalar, a field of
// several struct-array elements) reads a copy instead: the chain goes on as
// a read, and a store through it gives 44.
int ref_index_reference(EngineContext* ctx, int t, bool struct_flag, uint32_t colon_mask,
                        int32_t field, int above = 0);
// setvarfromref: replaces the target record by the value under the
// reference; both are popped.
int set_from_reference(EngineContext* ctx);

// ---------------------------------------------------------------------------
// References and their targets.

bool value_is_varref(EngineContext* ctx, int position);
inline VariableReference* varref_at(EngineContext* ctx, int position) {
    return reinterpret_cast<VariableReference*>(value_payload(ctx, position));
}
inline const ValueDescriptor* record_descriptor(const ValueRecord* r) {
    return reinterpret_cast<const ValueDescriptor*>(r);
}
inline uint64_t* record_payload(ValueRecord* r) {
    return reinterpret_cast<uint64_t*>(r) + 2;
}

// Checks that the reference's home word still names its block and that the
// offset lands on a record of it; gives the target. 12 otherwise.
int varref_locate(EngineContext* ctx, const VariableReference& ref, ValueRecord** target);

// A created target whose assignment failed: the variable's own record makes
// the variable undefined again, a nested one becomes the empty matrix.
void varref_give_up_created(EngineContext* ctx, const VariableReference& ref);

// Raises code about the referenced variable (its name fills %v).
int varref_error(EngineContext* ctx, const VariableReference& ref, int code, int32_t field = 0,
                 int number = -1);

inline bool record_is_container(const ValueRecord* r) {
    return (r->flags & kClassBits) == VALUE_CONTAINER;
}
inline bool kind_is_struct(int32_t kind) {
    return kind == CONTAINER_STRUCT || kind == CONTAINER_STRUCT_ARRAY;
}
inline bool kind_is_list_or_cell(int32_t kind) {
    return kind == CONTAINER_LIST || kind == CONTAINER_CELL;
}

// The shape of a list, struct, cell or struct array: a list of n is 1-by-n
// (0-by-0 when empty), a struct 1-by-1 whose one element is all its records.
struct ContainerShape {
    int ndims; // at least 2
    int32_t dims[kMaxDims];
    int64_t count;
    int32_t fields;  // -1 for lists and cells
    int64_t per;     // records per element
    int64_t head;    // units of the dims record (0 for lists and structs)
    int64_t units;   // of the element records
    uint64_t* first; // the first element record
};
// From a container's descriptor words and payload; 12 when its records do
// not agree with its dims record, 47 for other values.
int container_shape(const ValueDescriptor* d, uint64_t* payload, ContainerShape* s);
inline int record_container_shape(ValueRecord* r, ContainerShape* s) {
    return container_shape(record_descriptor(r), record_payload(r), s);
}

// Records of an element: the first, after k elements of `per` records.
uint64_t* skip_elements(uint64_t* first, int64_t k, int64_t per);

// ---------------------------------------------------------------------------
// Record surgery inside the referenced variable's block. Each keeps the
// enclosing sizes right; those that reallocate update the home word and the
// reference's cell.

// A rebuild copies the variable into a new block with the target replaced
// by a record of new_size payload units (flags, kind given; the name word
// stays). Between begin and finish the caller writes the new payload at dst,
// reading the old block, which is released only by finish. begin gives 5
// when the variable area cannot hold the new block (nothing changes) and
// 110 for an impossible size.
struct Rebuild {
    int32_t fresh;
    int64_t delta;
    WalkKeep keep;
};
int rebuild_begin(EngineContext* ctx, const VariableReference& ref, int64_t new_size,
                  uint32_t flags, int32_t kind, Rebuild* rb, uint64_t** dst);
void rebuild_finish(EngineContext* ctx, VariableReference* ref, const Rebuild& rb);

// The number of elements of the list that the reference at a position
// targets (record r), from the element memo or counted once and remembered;
// false when r is no list.
bool varref_list_count(EngineContext* ctx, int position, ValueRecord* r, int64_t* count);

// The target's payload has been rewritten in place to new_size units (not
// more than before): the rest of the variable moves down, the enclosing
// sizes shrink, and the block's unused tail becomes a free block.
void shrink_target(EngineContext* ctx, const VariableReference& ref, int64_t new_size);
// Replaces the target by a value given by its descriptor words and payload
// (the target keeps its name): in place when it is not longer or the block
// has the room, more room taken with spare when the target ends a variable
// that has spare room already (appends), else in a new block (5).
int store_at_target(EngineContext* ctx, VariableReference* ref, const ValueDescriptor& d,
                    const uint64_t* payload);

// Gives the variable's block at least `cells` data cells: kept when it has
// them, else its record moves into a block with half as much again to
// spare, so that a value growing step by step is copied only after
// geometric growth. Spare cells are zero and belong to no record. 5 when the
// variable area cannot hold the block (nothing changes).
int reserve_variable_cells(EngineContext* ctx, VariableReference* ref, int64_t cells);

// Makes the target record n cells longer at its end, copying it; added
// receives the offset of the n new cells (uninitialised) from the cell.
int resize_variable_record(EngineContext* ctx, VariableReference* ref, int64_t n, int64_t* added);
// Appends a placeholder field {4, 0, 0, field} to the struct target.
int add_struct_field(EngineContext* ctx, VariableReference* ref, int32_t field);
// Gives every element of the struct-array target a last field record
// {0, 0, 0, field}; 12 for another target.
int add_struct_array_field(EngineContext* ctx, VariableReference* ref, int32_t field);
// Rebuilds the list, struct, cell or struct-array target as a cell (fields
// -1) or struct array (fields F) of new dimensions that contain the old
// ones: old elements keep their positions, new ones are empty matrices
// (named like the first element's fields for a struct array).
int grow_variable_container(EngineContext* ctx, VariableReference* ref, int32_t fields,
                            int new_ndims, const int32_t* new_dims);

// Calls fn(q, p) for every element q of an old shape, in storage order
// (column fastest, then rows, then pages), with its position p in a new
// shape that contains the old one.
template <class Fn>
void walk_old_in_new(int old_nd, const int32_t* old_dims, int new_nd, const int32_t* new_dims,
                     Fn fn) {
    const int n = std::max({old_nd, new_nd, 2});
    int64_t ext[kMaxDims], stride[kMaxDims], sub[kMaxDims] = {};
    int64_t count = 1;
    for (int a = 0; a < n; ++a) {
        const int d = a == 0 ? 1 : a == 1 ? 0 : a; // the column runs fastest
        ext[a] = dim_extent(old_nd, old_dims, d);
        stride[a] = storage_stride(new_nd, new_dims, d);
        count *= ext[a];
    }
    int64_t pos = 0;
    for (int64_t q = 0; q < count; ++q) {
        fn(q, pos);
        for (int a = 0; a < n; ++a) {
            if (++sub[a] < ext[a]) {
                pos += stride[a];
                break;
            }
            pos -= (ext[a] - 1) * stride[a];
            sub[a] = 0;
        }
    }
}
