// The lapack group: linear-algebra builtins computed by BLAS and LAPACK.
// Their records (lapack_records.def) stand in the system's hook table,
// which registers after the engine's main table, so they shadow the main
// table's builtins and the core functions of the same names; a call whose
// counts a record refuses still reaches those.
#pragma once

#include "engine/builtin.h"

// Products and divisions, which the operators *, \ and / reach.
int lapack_mtimes(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_mldivide(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_mrdivide(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Built on the LU factorisation and the least-squares driver.
int lapack_lu(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_inv(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_det(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_rcond(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_pinv(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Built on the singular value decomposition; cond and rank share a handler
// (selector 'c' or 'r').
int lapack_svd(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_cond_rank(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_orth(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_null(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Factorisations.
int lapack_qr(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_chol(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_hess(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_balance(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Eigenvalues and Schur forms; logm and sqrtm share a handler (selector 'l'
// or 's') built on the complex Schur form.
int lapack_eig(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_schur(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_qz(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int lapack_logm_sqrtm(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
