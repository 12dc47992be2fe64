// Structures, lists and cells: the core functions that build containers
// from values and take them apart, field access and editing (which the
// interpreter's dynamic field names use too), and the helpers that option
// structs and object fields share.
//
// Bodies follow the core-function convention: arguments on top of the
// stacks, the first deepest, replaced by the results on success; 47 lets the
// interpreter retry the call as a method of an object argument, 46 is raised
// at once. A body that fails leaves its arguments as it found them.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// ---------------------------------------------------------------------------
// Core-function bodies.

int core_num2list(EngineContext* ctx, int nargin);                 // 300
int core_num2cell(EngineContext* ctx, int nargin);                 // 301
int core_islist_iscell(EngineContext* ctx, int selector);          // 303 (0), 304 (1)
int core_replist(EngineContext* ctx);                              // 305
int core_struct(EngineContext* ctx, int nargin);                   // 306
int core_structarray(EngineContext* ctx, int nargin);              // 307
int core_struct2cell(EngineContext* ctx);                          // 308
int core_cell2struct(EngineContext* ctx, int nargin);              // 309
int core_isstruct(EngineContext* ctx);                             // 310
int core_isfield(EngineContext* ctx);                              // 311
int core_getfield(EngineContext* ctx);                             // 312
int core_setfield(EngineContext* ctx);                             // 313
int core_rmfield(EngineContext* ctx);                              // 314
int core_fieldnames(EngineContext* ctx);                           // 315
int core_orderfields(EngineContext* ctx, int nargin, int nargout); // 316

// ---------------------------------------------------------------------------
// Shared helpers.

// Turns the struct array on top into a cell array (to_cell) or the cell
// array on top into a struct array, keeping the records where they are:
// extents [e0 e1 ... e(n-2) F] become [e1 F e0 e2 ... e(n-2)] and back. A
// two-dimensional cell first gets a third extent 1. 46 for another value, 3
// when the data stack has no room for the longer extents record.
int convert_cell_struct_array(EngineContext* ctx, bool to_cell);

// Orders two field names byte by byte, bytes compared as signed 8-bit
// values, a name that is a prefix of the other first: <0, 0 or >0.
int compare_field_names(const char* a, int a_len, const char* b, int b_len);

// Sets the field `field` of the struct on top to a copy of the value at
// `position` (at least 1), replacing that field's record in place or
// appending a new last one. 3 when the data stack lacks room (nothing
// changes), 46 when the top value is not a struct.
int top_struct_put_field(EngineContext* ctx, int32_t field, int position);

// The symbol named by the character array at a position, each unit cut to
// its low byte: interned when asked (211 when empty, 212 beyond 32
// characters), else looked up (0 when never interned). 46 for other values.
int arg_name_symbol(EngineContext* ctx, int position, bool intern, int32_t* id);

// The part of an object's payload that belongs to class `cls`: the whole
// payload when the object's kind is cls, else the nested record of a base
// class (a container record whose kind equals its name) of that kind,
// searched depth first. offset and units (the part's payload, in 8-byte
// units from the payload's start). 39 when there is none, 46 when kind is 0,
// 3 when the free data stack cannot hold the search.
int container_find_field(EngineContext* ctx, int32_t kind, const uint64_t* payload, int64_t size,
                         int32_t cls, int64_t* offset, int64_t* units);
