// Index references: reading parts of values. a(...) on arrays and
// containers, a{...} on lists and cells, s(i) and s(i).f on struct arrays,
// a.f and a.(name), subsref, the values of `end`, `beginning`, `matrixrow`
// and `matrixcol`, and reading a variable, whole or by subscripts, through a
// variable reference without copying the rest of it.
//
// Every operation finds its base under its subscripts on the stack (colons
// are not pushed: bit j of the colon mask marks subscript j) and replaces
// both by its result. On failure the stack holds what the operation left;
// the interpreter's error path unwinds it. Moving a variable reference into
// a variable (assignment chains) belongs to the variable references; the
// operations here read.
#pragma once

#include <cstdint>

#include "engine/code/code_operands.h"
#include "engine/core/numeric.h"

struct Interp;

// a(...) (extractmat, 109): arrays keep their class; a list, struct, cell or
// struct array gives the container of the selected elements (one subscript
// on a list or cell that is a colon, a mask or an index row gives a list).
// With `call`, an inline function or function reference base without colon
// subscripts is called with the subscripts as arguments. A container asked
// for other than one output gives 126 or 127; other bases 47.
int index_array(EngineContext* ctx, int t, uint32_t mask, bool call, int32_t call_param,
                int nargout);
// Replaces the t checked subscripts on top by the selection from the array,
// list, struct, cell or struct array at position `base`, which stays.
int index_select(EngineContext* ctx, int t, uint32_t mask, int base);

// a{...} (extractlistel, 110; structs 0) and s(...).f (extractstructarrayel,
// 111; structs 1, field 0 for none): one element is the element itself,
// several a value sequence. Scalar integer subscripts find the element
// directly.
int index_reference(EngineContext* ctx, int t, bool structs, uint32_t mask, int32_t field);
// s(...).(name) (112): the field name is the string on top.
int index_reference_by_name(EngineContext* ctx, int t, uint32_t mask);
// Reads the t subscripts on top as positive integer scalars, 0-based into
// subs, and pops them; 34 for more than 16, 31 for a subscript that is no
// real scalar, 28 for a non-integer, 29 below 1 (nothing popped then).
int list_subscripts(EngineContext* ctx, int t, int64_t* subs);

// a.f (-extractfield, 107): a struct's field, or a value sequence of the
// field of every element of a struct array; an object's fields only inside
// a method (method_class nonzero, else 42). 39 for a missing field.
int extract_field(EngineContext* ctx, int32_t field, int32_t method_class);
// a.(name) (extractindfield, 108): the name is the string on top.
int extract_field_by_name(EngineContext* ctx, int32_t method_class);

// The value of `end` in subscript position k (1-based) of t for a base of
// the given dimensions: the product of the remaining extents in the last
// position, else extent k.
int push_end_value(EngineContext* ctx, int k, int ndims, const int32_t* dims, int t);
// getexprbeg/getexprend (113, 114): the base lies at position `depth`. 35 for
// a base without dimensions (a value sequence, an object or a function), so
// that a class can answer with its own method.
int push_index_bound(EngineContext* ctx, int depth, int k, int t, bool beginning);
// matrixrow/matrixcol (115, 116): with one subscript an array of the base's
// shape holding each element's row or column number; with more a row
// 1..rows or 1..columns.
int push_matrix_position(EngineContext* ctx, int depth, int t, bool row);

// subsref(a, s) (98).
int core_subsref(EngineContext* ctx);

// getvarfromref (119): a variable reference on top becomes a copy of its
// target; a value naming a function calls it without arguments; any other
// value stays.
int deref_variable(EngineContext* ctx, int32_t call_param);
// getvarindfromref (120): a(...) through the reference under the subscripts,
// copying only the selection out of the variable.
int index_through_reference(EngineContext* ctx, int32_t call_param, int t, uint32_t mask,
                            int nargout);

// ---------------------------------------------------------------------------
// Variable references: {create, link kind, home word, cell, offset of the
// target record from the cell, created, local index, -} as int32 words.

enum VarRefWord : int {
    VARREF_CREATE = 0,
    VARREF_LINK = 1,
    VARREF_HOME = 2,
    VARREF_CELL = 3,
    VARREF_OFFSET = 4,
    VARREF_CREATED = 5,
    VARREF_LOCAL = 6,
};

// The record that the reference at a position targets, and its local's
// index; null when the reference names no record inside its block.
ValueRecord* varref_target(EngineContext* ctx, int position, int32_t* local);
// What a numeric, character or logical array stored as a record is.
bool record_array_view(ValueRecord* r, ArrayView* v);
// Element k of the record when it is a real double vector (1-by-n or n-by-1)
// and the value at a stack position is a real double scalar k, a whole
// number from 1 to its length; null otherwise.
double* vector_element_at(EngineContext* ctx, ValueRecord* r, int position);

// The interpreter's indexing instructions (98, 107-116, 119, 120).
int run_index_op(Interp& r, const CodeWord* operands);
