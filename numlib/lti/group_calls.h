// The LTI builtins' calls of the lapack group: each call pushes copies of
// its operands, runs the group's builtin on them and copies the results
// out, leaving the stacks as it found them, also when it fails. A failure
// is the builtin's status: 1 or 3 when the stacks need to grow (the caller
// drops what it pushed and returns it, so that the call runs again), 9
// when the iteration did not converge.
//
// Matrices are row-major n-by-n unless said otherwise; complex ones split.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/kernels/kernel.h"

// The group's builtins; all null when the group is left out (ozm
// --no-lapack), and the callers then compute with the engine's kernels.
struct LapackGroup {
    BuiltinHandler schur = nullptr;
    BuiltinHandler qz = nullptr;
    BuiltinHandler eig = nullptr;
    BuiltinHandler mtimes = nullptr;
    BuiltinHandler mldivide = nullptr;
    bool present() const {
        return schur != nullptr && qz != nullptr && eig != nullptr && mtimes != nullptr &&
               mldivide != nullptr;
    }
};
LapackGroup lapack_group(EngineContext* ctx);

// A = U T U' with T real quasi-triangular (xGEES).
int group_schur(EngineContext* ctx, const LapackGroup& g, const double* a, int64_t n, double* t,
                double* u);

// The generalised Schur form of the real pair (A, B) in complex arithmetic
// (xGGES): A = Q S V^H, B = Q T V^H with S and T upper triangular; S, T and
// the right Schur vectors V come back.
int group_qz(EngineContext* ctx, const LapackGroup& g, const double* a, const double* b, int64_t n,
             kern::SplitComplex s, kern::SplitComplex t, kern::SplitComplex v);

// The eigenvalues of the real A (xGEEV).
int group_eig(EngineContext* ctx, const LapackGroup& g, const double* a, int64_t n, double* wr,
              double* wi);

// out (rows by cols) := op(x) op(y) (xGEMM), op(x) rows by inner, op(y)
// inner by cols; op transposes the stored matrix when asked (x is then
// stored inner by rows).
int group_mtimes(EngineContext* ctx, const LapackGroup& g, const double* x, bool tx,
                 const double* y, bool ty, int64_t rows, int64_t inner, int64_t cols, double* out);

// b (n by cols) := a^-1 b for the square a (xGESV); an exactly singular a
// gives non-finite elements.
int group_solve(EngineContext* ctx, const LapackGroup& g, const double* a, int64_t n, double* b,
                int64_t cols);

// The same product by the group when it is present, else by plain loops.
int multiply(EngineContext* ctx, const LapackGroup& g, const double* x, bool tx, const double* y,
             bool ty, int64_t rows, int64_t inner, int64_t cols, double* out);
