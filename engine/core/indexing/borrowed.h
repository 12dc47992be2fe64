// Borrowed reads: getvar of a local holding a real double matrix, when the
// instructions right after it are an element-wise operator that takes it
// (or a literal or another getvar, then the operator), sum(x) or numel(x),
// pushes a reference to the variable instead of a copy of its elements.
// Nothing can run between the read and its use, so the operator sees the
// value the copy would have held; the reference holds the variable's cell,
// never an address, so the block may move at a growth in between. The
// operator reads the elements in the variable's block
// (engine/core/indexing/real_in_place.h) or, for any other shape or class, replaces
// each reference by a copy first and runs as always.
#pragma once

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "engine/core/interp_ops.h"

// getvar i: pushes a borrowed reference and moves past the instruction when
// the value and the next instructions fit; false, the stacks untouched,
// otherwise.
bool push_borrowed_local(Interp& r, int32_t i);

// A borrowed reference at a position.
bool value_is_borrowed(EngineContext* ctx, int position);
// One of the top two values is a borrowed reference (a cheap test first).
inline bool borrowed_on_top(EngineContext* ctx) {
    const int32_t top = ctx->desc_top;
    const bool refs = (top >= 3 && desc_class(value_desc(ctx, 0)) == VALUE_VARREF) ||
                      (top >= 6 && desc_class(value_desc(ctx, 1)) == VALUE_VARREF);
    return refs && (value_is_borrowed(ctx, 0) || (top >= 6 && value_is_borrowed(ctx, 1)));
}

// The elements of the real double matrix a borrowed reference at a
// position names, with its extents; false when it names anything else.
bool borrowed_matrix(EngineContext* ctx, int position, const double** elements, int32_t* rows,
                     int32_t* cols);

// An instruction (r.opcode: an operator or sum) with a borrowed reference
// among its top two values: computes in one pass where it can, else reads
// the variables in the places of the references and runs its body.
int run_borrowed_op(Interp& r, const CodeWord* ip);
// The same for the system's own mtimes and mrdivide records (r.opcode), which
// * and / compile to while the lapack group is registered.
bool runs_borrowed_builtin(Interp& r);
int run_borrowed_builtin(Interp& r);
