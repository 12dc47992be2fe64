// Core-function bodies: the functions the interpreter calls for the opcodes
// of the core functions. A body takes the context, then the counts its
// instruction carries (nargin, then nargout where the count varies; a
// statement passes a negative nargout), then a selector where several
// opcodes share it. Its arguments are the top values of the stacks, the
// first deepest; on success its results replace them, the first result on
// top. 47 asks the interpreter to try the operation as a method of an
// object argument (or on doubles); 46 is raised at once.
//
// core_concat, which the engine core calls as well, is declared in
// engine/core/upcalls.h.
#pragma once

#include "engine/core/upcalls.h"
#include "engine/engine.h"

// ---------------------------------------------------------------------------
// Concatenation and list literals (concat.cpp).

// Opcode 67, [a, b]: value sequences expanded, then joined along columns.
int core_horzcat(EngineContext* ctx, int n);
// Opcode 71, {a, b}: value sequences expanded, then a list (or a struct of
// name=value pairs).
int core_makelist(EngineContext* ctx, int n);
int core_build_list(EngineContext* ctx, int count);
// Opcode 70.
int core_structmerge(EngineContext* ctx);
// Opcode 302: the elements of a list or cell joined along columns.
int core_list2num(EngineContext* ctx);

// ---------------------------------------------------------------------------
// Reshaping, permutation and index conversion (reshape.cpp).

// Opcodes 80 (n = nargin) and 81 (squeeze, n = -1).
int core_reshape(EngineContext* ctx, int n);
// Opcodes 82 and 83 (inverse 0 / 1).
int core_permute(EngineContext* ctx, int inverse);
// Opcode 93.
int core_sub2ind(EngineContext* ctx, int n);
// Opcode 94.
int core_ind2sub(EngineContext* ctx, int nargout);

// ---------------------------------------------------------------------------
// Sizes and array constructors (constructors.cpp).

int core_ndims(EngineContext* ctx);                             // 76
int core_size(EngineContext* ctx, int nargin, int nargout);     // 77
int core_length_numel(EngineContext* ctx, int selector);        // 78, 79 (0 length, 1 numel)
int core_join_pair(EngineContext* ctx, int n);                  // 73
int core_join(EngineContext* ctx, int n);                       // 74
int core_cell(EngineContext* ctx, int n);                       // 75
int core_filled_array(EngineContext* ctx, int n, int selector); // 84-86: 'z', 'o', 'e'
int core_true_false(EngineContext* ctx, int n, int selector);   // 13, 14: 't', 'f'
// Opcodes 6-10: 'i' inf, 'n' nan, 'm' realmin, 'M' realmax, 'f' flintmax.
int core_special_constant(EngineContext* ctx, int n, int selector);
int core_eps(EngineContext* ctx, int n); // 11
int core_complex(EngineContext* ctx);    // 130
int core_imag(EngineContext* ctx);       // 132

// ---------------------------------------------------------------------------
// Random arrays (random_arrays.cpp). The generator is the context's `rand`.

// Opcodes 87 and 88: selector 0 rand, 1 randn.
int core_rand(EngineContext* ctx, int n, int selector);
int core_randi(EngineContext* ctx, int n);                 // 89
int core_rng(EngineContext* ctx, int nargin, int nargout); // 90
