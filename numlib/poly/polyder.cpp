// polyder: derivatives of a polynomial, of a product and of a quotient.
#include <algorithm>

#include "numlib/linalg/linalg_util.h"
#include "numlib/poly/poly.h"

namespace {

using linalg::Mat;

// A polynomial by its coefficients; im is null when real.
struct Poly {
    const double* re;
    const double* im;
    int64_t degree;
};

// Pushes a 1-by-(degree + 1) zero row (the empty matrix for degree -1).
int poly_push_zeros(EngineContext* ctx, int64_t degree, bool complex, Mat* m) {
    double *re = nullptr, *im = nullptr;
    // Any degree below 0 gives n = 0: a 0-by-0 value with no imaginary part. Degree 2 gives a
    // 1-by-3 row.
    const int64_t n = std::max<int64_t>(degree + 1, 0);
    if (int st = push_matrix(ctx, n > 0 ? 1 : 0, int32_t(n), &re, complex ? &im : nullptr))
        return st;
    *m = Mat{re, n > 0 ? im : nullptr, n > 0 ? 1 : 0, n};
    std::fill_n(re, n, 0.0);
    if (m->im) std::fill_n(m->im, n, 0.0);
    return 0;
}

// acc (degree a + degree b) += a * b.
void poly_mul_acc(const Poly& a, const Poly& b, double* acc_re, double* acc_im) {
    const bool cx = a.im || b.im;
    // Both vectors run highest power first, so a[i] * b[j] lands at index i + j of the degree a +
    // b product. For example, [1 1] times [1 1] gives [1 2 1].
    for (int64_t i = 0; i <= a.degree; ++i) {
        for (int64_t j = 0; j <= b.degree; ++j) {
            acc_re[i + j] += a.re[i] * b.re[j];
            if (!cx) continue;
            // A missing imaginary part counts as 0. acc_im must be non-null whenever either
            // operand is complex.
            const double ai = a.im ? a.im[i] : 0.0, bi = b.im ? b.im[j] : 0.0;
            acc_re[i + j] -= ai * bi;
            acc_im[i + j] += a.re[i] * bi + ai * b.re[j];
        }
    }
}

// d (n - 1) := the derivative of p (n), both parts, times sign.
void derivative(const double* re, const double* im, int64_t n, double sign, double* d_re,
                double* d_im) {
    // Coefficient j carries power n - 1 - j, so it becomes (n - 1 - j) * p[j] and the constant is
    // dropped: [3 2 1] gives [6 2]. When n <= 1, nothing is written.
    for (int64_t j = 0; j + 1 < n; ++j) {
        d_re[j] = sign * double(n - 1 - j) * re[j];
        if (d_im) d_im[j] = im ? sign * double(n - 1 - j) * im[j] : 0.0;
    }
}

int get_vector(EngineContext* ctx, int position, Mat* m) {
    linalg::get_mat(ctx, position, m);
    // Only a matrix with more than one row and more than one column is refused; empty values pass.
    return m->rows > 1 && m->cols > 1 ? ST_NON_VECTOR : 0;
}

int single(EngineContext* ctx) {
    Mat p, d;
    get_vector(ctx, 0, &p);
    const int64_t n = p.count();
    const bool cx = p.im != nullptr;
    if (int st = linalg::check_room(ctx, 1, linalg::mat_units(1, n, cx), 0)) return st;
    poly_push_zeros(ctx, n - 2, cx, &d);
    // The push can move values, so p is read again, now at depth 1 under d.
    get_vector(ctx, 1, &p);
    derivative(p.re, p.im, n, 1.0, d.re, d.im);
    return stack_drop_below(ctx, 1, 1);
}

int product(EngineContext* ctx) {
    Mat a, b, ab, d;
    get_vector(ctx, 1, &a);
    get_vector(ctx, 0, &b);
    const bool cx = a.im || b.im;
    // Lengths na and nb give na + nb - 1 product coefficients, or none when either is empty.
    const int64_t n = a.empty() || b.empty() ? 0 : a.count() + b.count() - 1;
    if (int st = linalg::check_room(ctx, 2, linalg::mat_units(1, 2 * n, cx), 0)) return st;
    poly_push_zeros(ctx, n - 1, cx, &ab);
    get_vector(ctx, 2, &a);
    get_vector(ctx, 1, &b);
    if (n > 0) poly_mul_acc({a.re, a.im, a.count() - 1}, {b.re, b.im, b.count() - 1}, ab.re, ab.im);
    poly_push_zeros(ctx, n - 2, cx, &d);
    linalg::get_mat(ctx, 1, &ab);
    // ab now lies at depth 1 under d. Afterwards a, b and ab are dropped, leaving only d.
    derivative(ab.re, ab.im, n, 1.0, d.re, d.im);
    return stack_drop_below(ctx, 1, 3);
}

// [num, den] of a/b: den = b*b, num = a'*b - a*b'.
int quotient(EngineContext* ctx) {
    Mat a, b, num, den;
    get_vector(ctx, 1, &a);
    get_vector(ctx, 0, &b);
    const bool cx = a.im || b.im;
    const bool none = a.empty() || b.empty();
    const int64_t na = a.count(), nb = b.count();
    // a'*b has (na - 1) + nb - 1 coefficients and b*b has 2 nb - 1. For na 3 and nb 2, num and den
    // both have 3.
    const int64_t n_num = none ? 0 : na + nb - 2, n_den = none ? 0 : 2 * nb - 1;
    const int64_t scratch = linalg::mat_units(1, na + nb, cx);
    const int64_t units = linalg::mat_units(1, n_num + n_den, cx);
    if (int st = linalg::check_room(ctx, 2, units, scratch)) return st;
    // The first output lies on top.
    poly_push_zeros(ctx, n_den - 1, cx, &den);
    poly_push_zeros(ctx, n_num - 1, cx, &num);
    get_vector(ctx, 3, &a);
    get_vector(ctx, 2, &b);
    linalg::get_mat(ctx, 1, &den);
    if (!none) {
        const Poly pa{a.re, a.im, na - 1}, pb{b.re, b.im, nb - 1};
        poly_mul_acc(pb, pb, den.re, den.im);
        // a' and -b' in the scratch, so that a and b stay as they were.
        double* w = linalg::reserve(ctx, scratch);
        double *da_re = w, *da_im = cx ? w + na : nullptr;
        // In the complex case, a' sits at w (real) and w + na (imaginary), and b' at w + 2 na and
        // w + 2 na + nb. In the real case, a' is at w and b' at w + na.
        double *db_re = w + (cx ? 2 * na : na), *db_im = cx ? db_re + nb : nullptr;
        derivative(a.re, a.im, na, 1.0, da_re, da_im);
        // b' is negated, so accumulating a * (-b') subtracts a * b' from a' * b.
        derivative(b.re, b.im, nb, -1.0, db_re, db_im);
        // A constant a or b has an empty derivative, so its term is skipped.
        if (na > 1) poly_mul_acc({da_re, da_im, na - 2}, pb, num.re, num.im);
        if (nb > 1) poly_mul_acc(pa, {db_re, db_im, nb - 2}, num.re, num.im);
    }
    return stack_drop_below(ctx, 2, 2);
}

} // namespace

int builtin_polyder(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    // A single input has only one result, its derivative, so asking for a second output is
    // refused.
    if (nargin == 1 && nargout >= 2) return ST_TOO_FEW_INPUTS;
    if (int st = args_check(ctx, nargin, "C[C")) return st;
    Mat m;
    for (int k = 0; k < nargin; ++k)
        if (int st = get_vector(ctx, k, &m)) return st;
    if (nargin == 1) return single(ctx);
    // With two inputs, two outputs select the quotient rule and one output selects the product
    // rule.
    return nargout >= 2 ? quotient(ctx) : product(ctx);
}
