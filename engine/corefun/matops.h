// The linear-algebra operators: the matrix product, right and left division,
// the matrix power, inv and det, on plain double matrices (real or complex).
// Other numeric representations take only the cases that a scalar operand
// makes element-wise.
//
// The bodies follow the convention of the core functions (engine/corefun/
// arith.h): the operands are the top values, the first deepest; on success
// the result replaces them. A body that fails for lack of room (1, 3) leaves
// its operands as it found them, so that it can run again once the block grew.
#pragma once

#include <cstddef>

#include "engine/engine.h"

// Opcodes 255 (*), 256 (/), 257 (\), 268 (^), 271 and 189.
int core_mtimes(EngineContext* ctx);
int core_mrdivide(EngineContext* ctx);
int core_mldivide(EngineContext* ctx);
int core_mpower(EngineContext* ctx);
int core_inv(EngineContext* ctx);
int core_det(EngineContext* ctx);

// C := A * B for the m-by-k A and the k-by-n B, row by row; every entry sums
// its k products in order of increasing k, starting from 0. C must not
// overlap A or B. The complex form reads and writes split parts.
void matrix_product_real(const double* a, const double* b, double* c, ptrdiff_t m, ptrdiff_t k,
                         ptrdiff_t n);
void matrix_product_complex(const double* a_re, const double* a_im, const double* b_re,
                            const double* b_im, double* c_re, double* c_im, ptrdiff_t m,
                            ptrdiff_t k, ptrdiff_t n);

// ---------------------------------------------------------------------------
// Between the operator files: the cases of two plain operands that no scalar
// makes element-wise (matops.cpp, matops_solve.cpp, matops_power.cpp), and
// what they share.

int mtimes_matrices(EngineContext* ctx);
int mrdivide_matrices(EngineContext* ctx);
int mldivide_matrices(EngineContext* ctx);
int mpower_matrices(EngineContext* ctx);

// A plain double matrix read in place; im is null when it is real.
struct PlainMatrix {
    int32_t rows;
    int32_t cols;
    double* re;
    double* im;
    int64_t count() const { return int64_t(rows) * cols; }
    bool square() const { return rows == cols; }
    bool scalar() const { return rows == 1 && cols == 1; }
};
PlainMatrix plain_matrix(EngineContext* ctx, int position);
// The n-by-n identity (real parts only).
void set_identity(double* re, int64_t n);

// The index array of the Gaussian solvers: n words of the free descriptor
// stack above its top, valid until the next push (1 when there is no room).
int pivot_index_array(EngineContext* ctx, int64_t n, int32_t** perm);
// 1 unless `words` descriptor words are free, 3 unless `units` data units
// are free with one to spare. Checked before an operand is changed.
int stack_room(EngineContext* ctx, int64_t words, int64_t units);
