// Array rearrangement: flips, rotations, repetitions, diagonals and
// triangles, differences, Kronecker products, grids and spaced rows.
//
// core_flip, core_rot90, core_repmat and core_diff are also called directly
// by classes that keep double arrays inside (the quaternion class), with
// their arguments on the stacks as for the instructions.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// rearrange.cpp: numeric, char and logical arrays of every class keep their
// class; lists, cells, structs and struct arrays go through their offset
// tables and keep their kind (a list becomes a cell array).
int core_fliplr(EngineContext* ctx);             // 138: a list stays a list
int core_flip(EngineContext* ctx, int mode);     // 139 mode 1 flipud, 140 mode 0 flipdim, 2 fliplr
int core_rot90(EngineContext* ctx, int nargin);  // 141
int core_repmat(EngineContext* ctx, int nargin); // 207

// diagonals.cpp.
int core_diag(EngineContext* ctx, int nargin);                    // 204
int core_tril_triu(EngineContext* ctx, int nargin, int selector); // 205 'l', 206 'u'
int core_diff(EngineContext* ctx, int nargin);                    // 213
int core_kron(EngineContext* ctx);                                // 214

// grids.cpp.
// 208 ndgrid (selector 0), 209 meshgrid (1).
int core_grid(EngineContext* ctx, int nargin, int nargout, int selector);
// 210 linspace (selector 0), 211 logspace (1).
int core_linspace(EngineContext* ctx, int nargin, int selector);

// Pushes an array or container of nd dimensions whose element e is element
// source(e) of the value at a position (storage order; source is called with
// `user`); the value stays. An array keeps its class, a container its kind
// (a list becomes a cell array). 47 for other values and objects.
using RearrangeSource = int64_t (*)(int64_t e, const void* user);
int rearrange_push(EngineContext* ctx, int position, int nd, const int32_t* dims,
                   RearrangeSource source, const void* user);

// Pushes the array or container at a position tiled to the nd dimensions
// `out`: the element at each subscript is the value's element at that
// subscript taken modulo the value's own extent in each dimension (repmat,
// and expansion along singleton dimensions); the value stays.
int push_tiled(EngineContext* ctx, int position, int nd, const int32_t* out);
