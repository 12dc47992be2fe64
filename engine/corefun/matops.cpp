// The matrix product of two plain matrices, inv and det, and the helpers the
// operator files share.
//
// Products run over the row-wise storage directly (row i of C gathers the
// rows of B scaled by row i of A), so every entry sums its products in order
// of increasing inner index however the loop is unrolled. inv and det take
// their index array from the free descriptor stack and work in the storage
// of their operand or of the identity they push.
#include <algorithm>

#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/corefun/arith.h"
#include "engine/corefun/matops.h"
#include "engine/kernels/lu.h"

namespace {

// c[j] += a[p] * b[p][j] over p in [0, k), four rows of B at a time; the
// additions keep their order, so unrolling changes no bits.
void add_row_products(const double* a, const double* b, double* c, ptrdiff_t k, ptrdiff_t n) {
    ptrdiff_t p = 0;
    for (; p + 4 <= k; p += 4) {
        const double a0 = a[p], a1 = a[p + 1], a2 = a[p + 2], a3 = a[p + 3];
        const double* b0 = b + p * n;
        const double* b1 = b0 + n;
        const double* b2 = b1 + n;
        const double* b3 = b2 + n;
        for (ptrdiff_t j = 0; j < n; ++j)
            c[j] = c[j] + a0 * b0[j] + a1 * b1[j] + a2 * b2[j] + a3 * b3[j];
    }
    for (; p < k; ++p) {
        const double ap = a[p];
        const double* bp = b + p * n;
        for (ptrdiff_t j = 0; j < n; ++j)
            c[j] += ap * bp[j];
    }
}

// The complex form: each product (ar br - ai bi) + i (ar bi + ai br) is
// formed whole before it is added.
void add_row_products_complex(const double* ar, const double* ai, const double* br,
                              const double* bi, double* cr, double* ci, ptrdiff_t k, ptrdiff_t n) {
    ptrdiff_t p = 0;
    for (; p + 4 <= k; p += 4) {
        const double r0 = ar[p], r1 = ar[p + 1], r2 = ar[p + 2], r3 = ar[p + 3];
        const double i0 = ai[p], i1 = ai[p + 1], i2 = ai[p + 2], i3 = ai[p + 3];
        const double *br0 = br + p * n, *bi0 = bi + p * n;
        const double *br1 = br0 + n, *bi1 = bi0 + n;
        const double *br2 = br1 + n, *bi2 = bi1 + n;
        const double *br3 = br2 + n, *bi3 = bi2 + n;
        for (ptrdiff_t j = 0; j < n; ++j) {
            cr[j] = cr[j] + (r0 * br0[j] - i0 * bi0[j]) + (r1 * br1[j] - i1 * bi1[j]) +
                    (r2 * br2[j] - i2 * bi2[j]) + (r3 * br3[j] - i3 * bi3[j]);
            ci[j] = ci[j] + (r0 * bi0[j] + i0 * br0[j]) + (r1 * bi1[j] + i1 * br1[j]) +
                    (r2 * bi2[j] + i2 * br2[j]) + (r3 * bi3[j] + i3 * br3[j]);
        }
    }
    for (; p < k; ++p) {
        const double r = ar[p], i = ai[p];
        const double *brp = br + p * n, *bip = bi + p * n;
        for (ptrdiff_t j = 0; j < n; ++j) {
            cr[j] += r * brp[j] - i * bip[j];
            ci[j] += r * bip[j] + i * brp[j];
        }
    }
}

// Replaces the operands by [].
int empty_result(EngineContext* ctx, int operands) {
    stack_drop_below(ctx, 0, operands);
    return push_empty(ctx);
}

// Turns the plain matrix on top into the scalar re + i im (real when im is
// 0), in its own storage; only a 0-by-0 matrix needs room (3).
int top_to_scalar(EngineContext* ctx, double re, double im) {
    const bool complex = im != 0;
    if (int st = top_resize(ctx, complex ? 2 : 1)) return st;
    ValueDescriptor* d = value_desc(ctx, 0);
    d->flags = complex ? uint32_t(VALUE_COMPLEX) : 0u;
    d->kind = 1;
    auto* p = reinterpret_cast<double*>(value_payload(ctx, 0));
    p[0] = re;
    if (complex) p[1] = im;
    return 0;
}

} // namespace

void matrix_product_real(const double* a, const double* b, double* c, ptrdiff_t m, ptrdiff_t k,
                         ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < m; ++i) {
        double* ci = c + i * n;
        std::fill(ci, ci + n, 0.0);
        add_row_products(a + i * k, b, ci, k, n);
    }
}

void matrix_product_complex(const double* a_re, const double* a_im, const double* b_re,
                            const double* b_im, double* c_re, double* c_im, ptrdiff_t m,
                            ptrdiff_t k, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < m; ++i) {
        double* cr = c_re + i * n;
        double* ci = c_im + i * n;
        std::fill(cr, cr + n, 0.0);
        std::fill(ci, ci + n, 0.0);
        add_row_products_complex(a_re + i * k, a_im + i * k, b_re, b_im, cr, ci, k, n);
    }
}

void set_identity(double* re, int64_t n) {
    std::fill(re, re + n * n, 0.0);
    for (int64_t i = 0; i < n; ++i)
        re[i * n + i] = 1;
}

PlainMatrix plain_matrix(EngineContext* ctx, int position) {
    PlainMatrix m{};
    arg_get_matrix(ctx, position, &m.rows, &m.cols, &m.re, &m.im);
    return m;
}

int pivot_index_array(EngineContext* ctx, int64_t n, int32_t** perm) {
    if (int64_t(ctx->desc_cap) - ctx->desc_top < n) return ST_STACK_OVERFLOW;
    *perm = ctx->desc_base + ctx->desc_top;
    return 0;
}

int stack_room(EngineContext* ctx, int64_t words, int64_t units) {
    if (int64_t(ctx->desc_cap) - ctx->desc_top < words) return ST_STACK_OVERFLOW;
    return int64_t(ctx->data_cap) - ctx->data_top > units ? 0 : data_short_of(ctx, units);
}

int mtimes_matrices(EngineContext* ctx) {
    PlainMatrix a = plain_matrix(ctx, 1), b = plain_matrix(ctx, 0);
    if (a.rows == 0 || b.cols == 0) return empty_result(ctx, 2);
    if (a.cols != b.rows) return ST_INCOMPATIBLE_SIZE;
    const bool complex = a.im || b.im;
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, a.rows, b.cols, &re, complex ? &im : nullptr)) return st;
    a = plain_matrix(ctx, 2);
    b = plain_matrix(ctx, 1);
    if (a.im && b.im) {
        matrix_product_complex(a.re, a.im, b.re, b.im, re, im, a.rows, a.cols, b.cols);
    } else if (b.im) {
        matrix_product_real(a.re, b.re, re, a.rows, a.cols, b.cols);
        matrix_product_real(a.re, b.im, im, a.rows, a.cols, b.cols);
    } else if (a.im) {
        matrix_product_real(a.re, b.re, re, a.rows, a.cols, b.cols);
        matrix_product_real(a.im, b.re, im, a.rows, a.cols, b.cols);
    } else {
        matrix_product_real(a.re, b.re, re, a.rows, a.cols, b.cols);
    }
    return stack_drop_below(ctx, 1, 2);
}

int core_inv(EngineContext* ctx) {
    if (!desc_is_plain(value_desc(ctx, 0))) return ST_WRONG_ARG_TYPE;
    const PlainMatrix x = plain_matrix(ctx, 0);
    if (!x.square()) return ST_NON_SQUARE;
    const int64_t n = x.rows;
    if (n == 0) return 0;
    if (n == 1) {
        if (x.im)
            complex_divide(1, 0, x.re[0], x.im[0], x.re, x.im);
        else
            x.re[0] = 1 / x.re[0];
        return 0;
    }
    // The index array lies above the identity.
    int32_t* perm;
    if (int st = pivot_index_array(ctx, n + 3, &perm)) return st;
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, x.rows, x.cols, &re, x.im ? &im : nullptr)) return st;
    set_identity(re, n);
    if (im) std::fill(im, im + n * n, 0.0);
    pivot_index_array(ctx, n, &perm);
    const PlainMatrix a = plain_matrix(ctx, 1);
    if (a.im)
        kern::gauss_solve_complex({a.re, n * n}, {re, n * n}, n, n, perm);
    else
        kern::gauss_solve(a.re, re, n, n, perm);
    return stack_drop_below(ctx, 1, 1);
}

int core_det(EngineContext* ctx) {
    if (!desc_is_plain(value_desc(ctx, 0))) return ST_WRONG_ARG_TYPE;
    const PlainMatrix x = plain_matrix(ctx, 0);
    if (!x.square()) return ST_INCOMPATIBLE_SIZE;
    const int64_t n = x.rows;
    if (n == 1) return 0;
    double re = 1, im = 0;
    if (n > 1) {
        int32_t* perm;
        if (int st = pivot_index_array(ctx, n, &perm)) return st;
        if (x.im)
            kern::det_complex({x.re, x.im}, n, &re, &im, perm);
        else
            kern::det_real(x.re, n, &re, perm);
    }
    return top_to_scalar(ctx, re, im);
}
