// Sorting and sets: the bodies of sort, unique, union, intersect, setdiff,
// setxor and ismember. When a function has several outputs, the first
// ends on top.
#pragma once

#include "engine/engine.h"

int core_sort(EngineContext* ctx, int nargin, int nargout); // 142 (sort.cpp)
int core_unique(EngineContext* ctx, int nargout);           // 143
int core_union(EngineContext* ctx, int nargout);            // 144
int core_intersect(EngineContext* ctx, int nargout);        // 145
int core_setdiff(EngineContext* ctx, int nargout);          // 146
int core_setxor(EngineContext* ctx, int nargout);           // 147
int core_ismember(EngineContext* ctx, int nargout);         // 148

// Replaces A (deeper) and B on top by one value holding the elements of A
// followed by those of B: two lists or cells become one list; otherwise
// both are made columns and joined vertically, so A's class decides.
int set_join_operands(EngineContext* ctx);
