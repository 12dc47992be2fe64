// Shared helpers of the linear-algebra builtins: matrix views, room checks,
// far-end scratch, diagonal matrices, basis completion and the tolerance
// arguments.
#include "numlib/linalg/linalg_util.h"

#include <algorithm>
#include <cmath>

namespace linalg {

namespace {

// 2^-52, the spacing of doubles at 1; complete_basis uses it to scale its rank tolerance.
constexpr double kEps = 0x1p-52;
// The data stack counts its units in 32 bits: more can never fit.
constexpr int64_t kMaxUnits = INT32_MAX;

} // namespace

int get_mat(EngineContext* ctx, int position, Mat* m) {
    int32_t rows, cols;
    double *re, *im;
    if (int st = arg_get_matrix(ctx, position, &rows, &cols, &re, &im)) return st;
    *m = Mat{re, im, rows, cols};
    return 0;
}

int get_mat_retry(EngineContext* ctx, int position, Mat* m) {
    return as_overload(get_mat(ctx, position, m));
}

// Rejects negative sizes and totals past 32 bits before asking the stack, so the int32 cast in
// reserve cannot wrap. pushes counts descriptors; units and scratch are data units.
int check_room(EngineContext* ctx, int pushes, int64_t units, int64_t scratch) {
    if (units < 0 || scratch < 0 || units + scratch > kMaxUnits) return ST_TOO_LARGE;
    return stack_check_room(ctx, pushes, units + scratch);
}

// Scratch at the top of the free data area; its size must already have passed check_room.
double* reserve(EngineContext* ctx, int64_t units) {
    void* at = nullptr;
    data_reserve_top(ctx, int32_t(units), &at);
    return static_cast<double*>(at);
}

int push_mat(EngineContext* ctx, int64_t rows, int64_t cols, bool complex, Mat* m) {
    double *re = nullptr, *im = nullptr;
    if (int st = push_matrix(ctx, int32_t(rows), int32_t(cols), &re, complex ? &im : nullptr))
        return st;
    *m = Mat{re, rows > 0 && cols > 0 ? im : nullptr, rows, cols};
    // An empty matrix gets no imaginary view and reads as 0-by-0, so a 0-by-5 push gives count()
    // 0.
    if (rows == 0 || cols == 0) m->rows = m->cols = 0;
    return 0;
}

// Zeroes m, then writes its min(rows, cols) diagonal entries. A null d_re gives ones and a null
// d_im gives zeros, so a 2-by-3 m gets (0,0) and (1,1).
void set_diagonal(const Mat& m, const double* d_re, const double* d_im) {
    std::fill(m.re, m.re + m.count(), 0.0);
    if (m.im) std::fill(m.im, m.im + m.count(), 0.0);
    for (int64_t k = 0; k < std::min(m.rows, m.cols); ++k) {
        m.re[k * m.cols + k] = d_re ? d_re[k] : 1.0;
        if (m.im) m.im[k * m.cols + k] = d_im ? d_im[k] : 0.0;
    }
}

void set_identity(const Mat& m) {
    set_diagonal(m, nullptr, nullptr);
}

bool all_finite(const Mat& m) {
    for (int64_t k = 0; k < m.count(); ++k)
        if (!std::isfinite(m.re[k]) || (m.im && !std::isfinite(m.im[k]))) return false;
    return true;
}

void fill_nan(const Mat& m) {
    std::fill(m.re, m.re + m.count(), NAN);
    if (m.im) std::fill(m.im, m.im + m.count(), NAN);
}

// Replaces each column of q whose value in w is not above tol, or which lies past nw, with a unit
// vector orthogonal to the good columns. With n = c = 3, w = {2, 1e-20} and nw = 2, tol is about
// 1.3e-15, and columns 1 and 2 are mended.
void complete_basis(const Mat& q, const double* w, int64_t nw) {
    const int64_t n = q.rows, c = q.cols;
    const double tol = nw > 0 ? double(std::max(n, c)) * kEps * w[0] : 0.0;
    // A NaN value also counts as bad, since the comparison fails.
    auto bad = [&](int64_t j) { return j >= nw || !(w[j] > tol); };
    auto im = [&](int64_t i) { return q.im ? q.im[i] : 0.0; };
    // Bad columns are mended in order; one becomes the unit vector least
    // covered by the good and the mended ones, orthogonalised twice.
    int64_t j = 0;
    // Columns before j are either kept or already mended, so they count as good.
    auto good = [&](int64_t g) { return g < j || !bad(g); };
    for (; j < c; ++j) {
        if (!bad(j)) continue;
        int64_t best = 0;
        double best_left = -1;
        for (int64_t k = 0; k < n; ++k) {
            double covered = 0;
            for (int64_t g = 0; g < c; ++g)
                if (good(g))
                    covered += q.re[k * c + g] * q.re[k * c + g] + im(k * c + g) * im(k * c + g);
            // covered is the squared length of row k over the good columns. The row with the most
            // left uncovered, the first one on ties, picks the new unit vector.
            if (1 - covered > best_left) {
                best_left = 1 - covered;
                best = k;
            }
        }
        for (int64_t i = 0; i < n; ++i) {
            q.re[i * c + j] = i == best ? 1.0 : 0.0;
            if (q.im) q.im[i * c + j] = 0;
        }
        // A second Gram-Schmidt pass removes what rounding left after the first.
        for (int pass = 0; pass < 2; ++pass) {
            for (int64_t g = 0; g < c; ++g) {
                if (!good(g) || g == j) continue;
                // s = q_g^H q_j, then q_j -= s q_g.
                double sr = 0, si = 0;
                for (int64_t i = 0; i < n; ++i) {
                    const double ar = q.re[i * c + g], ai = im(i * c + g);
                    const double br = q.re[i * c + j], bi = im(i * c + j);
                    sr += ar * br + ai * bi;
                    si += ar * bi - ai * br;
                }
                for (int64_t i = 0; i < n; ++i) {
                    const double ar = q.re[i * c + g], ai = im(i * c + g);
                    q.re[i * c + j] -= sr * ar - si * ai;
                    if (q.im) q.im[i * c + j] -= sr * ai + si * ar;
                }
            }
        }
        double norm = 0;
        for (int64_t i = 0; i < n; ++i)
            norm = std::hypot(norm, std::hypot(q.re[i * c + j], im(i * c + j)));
        // A column that came out zero is left unnormalised.
        if (norm > 0) {
            for (int64_t i = 0; i < n; ++i) {
                q.re[i * c + j] /= norm;
                if (q.im) q.im[i * c + j] /= norm;
            }
        }
    }
}

// Reads tol from the named argument tol or, when positional is set, from a second plain argument
// at position 0. Any other name, or more plain arguments than allowed, fails. Each named argument
// takes two positions.
int read_tolerance(EngineContext* ctx, int nargin, bool positional, double* tol, bool* given) {
    *given = false;
    const int named = count_named_args(ctx, nargin);
    const int at = find_named_arg(ctx, nargin, sym_known(ctx, KnownSymbol::tol));
    if (named > (at >= 0 ? 1 : 0)) return ST_UNKNOWN_NAMED_ARG;
    const int plain = nargin - 2 * named;
    if (plain > (positional && at < 0 ? 2 : 1)) return ST_TOO_MANY_INPUTS;
    if (at >= 0) {
        if (int st = arg_get_real_scalar(ctx, at, tol)) return st;
        *given = true;
    } else if (plain == 2) {
        if (int st = arg_get_real_scalar(ctx, 0, tol)) return st;
        *given = true;
    }
    return 0;
}

} // namespace linalg
