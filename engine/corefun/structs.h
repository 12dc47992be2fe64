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

#include "engine/core/fields.h"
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
