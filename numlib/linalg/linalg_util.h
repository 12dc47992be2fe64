// What the linear-algebra builtins share: a view of a plain matrix, the room
// check made before any argument changes, scratch from the far end of the
// free data stack, and the orthonormal completion of factors.
//
// A builtin checks the room for all its pushes and its far-end scratch
// before it changes the stacks, so that a growth status leaves the
// arguments as they were and the instruction can run again; the scratch is
// reserved after the last push, which does not know about it.
#pragma once

#include <cstdint>

#include "engine/builtin.h"

namespace linalg {

// A plain double matrix on the stacks; im is null when real.
struct Mat {
    double* re = nullptr;
    double* im = nullptr;
    int64_t rows = 0;
    int64_t cols = 0;
    int64_t count() const { return rows * cols; }
    bool empty() const { return rows == 0 || cols == 0; }
    bool square() const { return rows == cols; }
};

// The plain matrix at a position; the getter's code (46) otherwise.
int get_mat(EngineContext* ctx, int position, Mat* m);
// The same with 46 passed on as 47, so that the call is retried on doubles
// or as a method.
int get_mat_retry(EngineContext* ctx, int position, Mat* m);

// The outputs a call asks for: a displayed statement (-1) asks for one.
inline int output_count(int nargout) {
    return nargout < 1 ? 1 : nargout;
}

// Units a pushed matrix takes.
inline int64_t mat_units(int64_t rows, int64_t cols, bool complex) {
    return rows * cols * (complex ? 2 : 1);
}

// 0 when `pushes` values with `units` payload units in all, and `scratch`
// far-end units besides, fit; else the growth code (1 or 3). Sizes that no
// block can hold give 110.
int check_room(EngineContext* ctx, int pushes, int64_t units, int64_t scratch);
// The far-end scratch, after the room check.
double* reserve(EngineContext* ctx, int64_t units);

// Pushes an m-by-n matrix (complex when asked), elements not set.
int push_mat(EngineContext* ctx, int64_t rows, int64_t cols, bool complex, Mat* m);

// Sets the m-by-n matrix to zero with d[k] on its diagonal (both parts;
// ones when d_re is null).
void set_diagonal(const Mat& m, const double* d_re, const double* d_im);

// Sets the matrix to the identity (rectangular: ones on the diagonal).
void set_identity(const Mat& m);

// Whether every element (both parts) is finite; every element set to NaN.
bool all_finite(const Mat& m);
void fill_nan(const Mat& m);

// Columns of the rows-by-cols matrix q (stride cols) whose singular value
// in w is negligible are replaced by unit vectors orthogonal to the other
// columns, so that q is orthonormal (unitary) even for a rank-deficient
// matrix; such columns meet only zero singular values in A = U S V'.
void complete_basis(const Mat& q, const double* w, int64_t nw);

// The tolerance of rank and pinv (A [, tol] or A, tol = value) and of orth
// and null (A [, tol = value]), read without changing the stacks. *given
// tells whether a value was given. 47, 105, 46, 124 or 130 otherwise.
int read_tolerance(EngineContext* ctx, int nargin, bool positional, double* tol, bool* given);

} // namespace linalg
