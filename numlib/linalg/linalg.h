// The linear-algebra builtins of the engine's main table, computed by the
// engine's own dense kernels. A group registered later may shadow some of
// these names; calls it refuses still reach these.
#pragma once

#include "engine/builtin.h"

// Singular values: svd, rank, cond ('c') and rank ('r') share a handler,
// pinv, orth, null.
int builtin_svd(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_rank_cond(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_pinv(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_orth_null(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_norm(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Factorisations.
int builtin_lu(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_qr(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_chol(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_hess(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_householder(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_householderapply(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Eigenvalues, Schur forms and the exponential.
int builtin_eig(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_expm(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_balance(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_schur(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Functions of a matrix: sqrtm ('s'), logm ('l') and funm ('f', resumable);
// the linear program.
int builtin_matfun(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_linprog(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
