// engine/core/indexing: reading and assigning parts of values. Read the
// folder in this order:
//   subscripts.h     checking and resolving subscripts, and gathering the
//                    elements they select (subscripts.cpp);
//   indexref.h       index references: a(...), a{...}, s.f and subsref read
//                    parts of values (indexref.cpp);
//   varref.h         variable references: the steps into a variable's
//                    record that an assignment chain takes, and the final
//                    store (varref.cpp); var_walk.h and var_index.h, the
//                    memos and element offsets that keep repeated steps
//                    short (var_index.cpp);
//   assign.h         indexed assignment and deletion at the target of a
//                    reference (assign.cpp); subsasgn.cpp, the core function
//                    subsasgn on the same steps;
//   the fast paths   borrowed.h and real_in_place.h (element-wise operators
//                    and sum read a local where it lies), range_store.h (a
//                    range written straight into its variable) and
//                    self_append.cpp (s = [s, x] in place).
//
// Subscripts and gathering: checking and resolving the subscripts of an
// indexing expression against the dimensions of the indexed value, copying
// the selected elements of an array into a new array, doing the same for
// the elements of lists, cells and struct arrays through tables of element
// offsets, and the walks along one dimension that reductions share.
//
// Subscripts lie on the stack above the indexed value, the last on top; a
// bare colon is not pushed but marked in a colon mask (bit j for subscript
// j). Checking turns every subscript that is not a logical mask into an
// int32 array of the same values, so a failed operation that is tried again
// (as a method, or on doubles) sees the indices it was given.
#pragma once

#include <cstdint>

#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"

constexpr int kMaxSubscripts = 16;

// ---------------------------------------------------------------------------
// Scratch space at the far end of the free data stack. While a DataScratch
// lives, the data stack's capacity is lowered by what it took, so no push
// can reach the scratch; the capacity comes back when it goes out of scope.
// Nothing may move the block meanwhile (the block only moves between calls).

class DataScratch {
public:
    explicit DataScratch(EngineContext* ctx) : ctx_(ctx) {}
    ~DataScratch() { ctx_->data_cap += int32_t(taken_); }
    DataScratch(const DataScratch&) = delete;
    DataScratch& operator=(const DataScratch&) = delete;

    // n elements of T, 8-byte aligned; 3 when the free data stack (less one
    // spare unit) cannot give them.
    template <class T> int take(int64_t n, T** out) {
        int64_t units = (n * int64_t(sizeof(T)) + 7) / 8;
        if (n < 0 || units + 1 > int64_t(ctx_->data_cap) - ctx_->data_top) return ST_DATA_OVERFLOW;
        ctx_->data_cap -= int32_t(units);
        taken_ += units;
        *out = reinterpret_cast<T*>(ctx_->data_base + ctx_->data_cap);
        return 0;
    }

private:
    EngineContext* ctx_;
    int64_t taken_ = 0;
};

// ---------------------------------------------------------------------------
// Positions and walks in storage order (row by row within a page, the
// column index fastest, then the pages). A dimension at or beyond ndims has
// extent 1; no dims[] entry is read for it.

inline int64_t dim_extent(int ndims, const int32_t* dims, int64_t k) {
    return k < ndims ? dims[k] : 1;
}

// The step in elements between neighbours along dimension k.
int64_t storage_stride(int ndims, const int32_t* dims, int64_t k);

// The storage position of the 0-based subscripts subs[0..n-1]; one
// subscript is its own position, none gives 0.
int64_t array_linear_index(int n, const int64_t* subs, int ndims, const int32_t* dims);

// An operation along one dimension visits, for each of `outer` blocks and
// each of `stride` inner positions, `length` elements lying stride apart.
struct DimWalk {
    int64_t outer;
    int64_t stride;
    int64_t length;
};
// dim is 0-based; below 0 it becomes the first dimension whose extent
// exceeds 1 (0 when there is none) and is written back.
void reduce_dim_setup(int* dim, DimWalk* walk, int ndims, const int32_t* dims);

// One dimension of a gathering walk: `count` positions that lie `stride`
// elements apart, taken from a 1-based index list, from the nonzero bytes of
// a mask of `extent` bytes, or (neither) 0, 1, ..., count - 1.
struct GatherAxis {
    int64_t count;
    int64_t stride;
    int64_t extent;
    const int32_t* index;
    const uint8_t* mask;
};
// Copies the selected elements of `size` bytes from src to dst, dst filled
// in order with axes[0] running fastest.
void gather_walk(uint8_t* dst, const uint8_t* src, int size, const GatherAxis* axes, int n);

// ---------------------------------------------------------------------------
// Subscripts on the stack.

// Subscripts among the first t that are pushed (not colons).
int subscripts_pushed(int t, uint32_t colon_mask);

// True for a base whose subscripts are arguments of a call (a function value,
// an object of a class written in the language): they are not checked.
bool subscripts_base_defers(const ValueDescriptor* base);

// Checks the t subscripts and turns every one that is not logical into an
// int32 array: 27 for a subscript that is no number, 28 for a non-integer
// (or complex) one, 29 for one outside the int32 range. `base` (the
// indexed value's descriptor or record header, or null for no check) may
// defer the subscripts, which then stay as they are. pushed may be null.
int subscripts_check(EngineContext* ctx, int t, uint32_t colon_mask, const ValueDescriptor* base,
                     int* pushed);

// Per dimension of the selection: the positions selected, and where they
// come from. Index lists are the checked int32 subscripts, 1-based and in
// place on the stack; they stay valid until the stacks change shape.
struct SubscriptPlan {
    int ndims;  // dimensions of the selection
    int pushed; // subscripts on the stack
    int64_t total;
    int64_t count[kMaxDims];
    int64_t extent[kMaxDims]; // the base's extent (the element count for one subscript)
    int32_t* index[kMaxDims]; // null for a colon or a mask
    const uint8_t* mask[kMaxDims];
    // With RESOLVE_GROW: the dimensions the base must grow to.
    int grown_ndims;
    int32_t grown[kMaxDims];
    bool growth;
};

enum ResolveFlags : unsigned {
    RESOLVE_GROW = 1,       // assignments: indices beyond the base grow it
    RESOLVE_SORT_MERGE = 2, // deletion: index lists sorted, duplicates dropped, in place
};

// Resolves the t checked subscripts against a base of base_ndims dimensions
// (null dims: 0-by-0). rhs dims, given by assignments only, size a colon of
// an empty base. 32 wrong number of indices, 33 a mask of the wrong size,
// 29 an index out of range, 27 a subscript not checked, 104 more than 16.
int subscripts_resolve(EngineContext* ctx, int base_ndims, const int32_t* base_dims, int rhs_ndims,
                       const int32_t* rhs_dims, int t, uint32_t colon_mask, unsigned flags,
                       SubscriptPlan* plan);

// Replaces the t checked subscripts on top by the array of the selected
// elements of base (which is not on top: it lies below them or elsewhere in
// the block); the base stays. 34 for more than 16 subscripts, else the codes
// of subscripts_resolve; on failure the subscripts stay as they are.
int gather_array(EngineContext* ctx, const ArrayView& base, int t, uint32_t colon_mask);

// Pushes an array of the class given by a typed kind (0 for a plain matrix)
// and element code, as push_ndarray and its kin do; data receives the first
// element (imaginary parts follow the real ones), null when empty.
int push_array_like(EngineContext* ctx, int32_t kind, uint32_t code, int ndims, const int32_t* dims,
                    uint8_t** data);

// The real part of element i of an array view, as a double.
double array_elem_real(const ArrayView& v, int64_t i);

// ---------------------------------------------------------------------------
// Elements of containers. An element is one record of a list or cell, or the
// f field records of a struct (one element) or of a struct array element.

// Records in a container payload of `units` units.
int64_t container_count(const uint64_t* payload, int64_t units);

// Pushes an int32 array of the container's shape (a list of n is 1-by-n)
// holding each element's offset in units: from the data stack's base when
// absolute, else from the container's first element. 46 for other values.
int container_offset_table(EngineContext* ctx, int position, bool absolute);

// Replaces the int32 offset table on top by a container of the elements it
// names. source >= 0: the container at that position (the table being at 0),
// whose kind gives the records per element; -1: absolute offsets with
// records_per_element given (-1 for lists and cells, else the field count).
// Gives a cell of the table's shape, or a struct (one element) or struct
// array; no elements (or no fields) give the empty list or struct. 12 for a
// table that is not int32 or names records outside the container.
int container_gather(EngineContext* ctx, int source, int32_t records_per_element);

// Pushes a list of copies of records from the run starting at first: the
// first n when whole, else those the int32 index array on top names (1..n,
// else 29; 12 when it is not int32), which is removed under the list.
int gather_records(EngineContext* ctx, const uint64_t* first, int64_t n, bool whole);
