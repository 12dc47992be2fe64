// The shared steps of the resumable builtins (apply, map, cellfun, arrayfun,
// fevalx): between two calls a builtin keeps its state as ordinary values
// on the stacks above its own inputs, addressed by depth from the top; a
// call is posted with the resume mark, and the builtin finishes by leaving
// its outputs in place of everything from its first input up.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/core/numeric.h"

// The k results on top of a re-call, a lone no-value marker (what a call
// as a statement gives when the function has no value) dropped: *k becomes 0.
void resume_take_results(EngineContext* ctx, int* k);

// A counter kept as a plain real 1-by-1 value at a depth, read and
// rewritten in place.
int64_t resume_get_count(EngineContext* ctx, int depth);
void resume_set_count(EngineContext* ctx, int depth, int64_t n);

// Posts the call of the function at fun_depth with the nargin values on top
// and the resume mark.
inline int resume_post(EngineContext* ctx, int fun_depth, int nargin, int nargout) {
    return call_function_value(ctx, fun_depth, nargin, nargout, true);
}

// The outputs on top stay; the `below` values under them go (the builtin's
// inputs and what is left of its state).
inline int resume_finish(EngineContext* ctx, int outputs, int below) {
    return stack_drop_below(ctx, outputs, below);
}

// A fresh call that fails after pushing leaves the stacks as it found them,
// so that a growth code lets the instruction run again.
int resume_unwind(EngineContext* ctx, int32_t desc_mark, int st);

// Asks for room for `outputs` typed arrays of n elements (complex double,
// the widest) before a fresh call changes anything: they are made in a
// re-call, where a growth code could no longer let the instruction run again.
int resume_reserve_outputs(EngineContext* ctx, int outputs, int64_t n);

// The number of elements of a list, struct, cell array or struct array
// (46 for other values).
int resume_container_count(EngineContext* ctx, int position, int64_t* n);

// A double or single array on top loses its imaginary part when every one
// of them is 0; other values stay.
int resume_drop_zero_imag(EngineContext* ctx);

// The dimensions of an array or container, at least two (a list of n
// elements is 1-by-n, an empty one 0-by-0; a struct 1-by-1).
int resume_shape(EngineContext* ctx, int position, int* nd, int32_t* dims, int64_t* count);

// Pushes an output array of the given dimensions for results of r's class:
// complex for double and single, else r's class, size and signedness.
int resume_push_output(EngineContext* ctx, const ArrayView& r, int nd, const int32_t* dims);

// A 1-by-1 result r may be stored into the typed output array out: the same
// float class, or the same integer, char or logical class with the same
// element size and signedness (reading it through another width would run
// past the element).
bool resume_result_fits(const ArrayView& out, const ArrayView& r);
// Stores element 0 of r at index i of out (the imaginary part, or 0, for a
// complex out).
void resume_store_result(const ArrayView& out, int64_t i, const ArrayView& r);

// Builtins of the family besides apply (engine/corefun/funvalues.h).
// map (selector 'm') and cellfun ('c'): one call per element of containers.
int builtin_map(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// arrayfun: one call per element of arrays of one size, typed outputs.
int builtin_arrayfun(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// fevalx: one call with the arguments expanded along singleton dimensions.
int builtin_fevalx(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
