// Confluent entries of f(T): on a run [s, s + m) of equal diagonal entries
// lambda, T = lambda I + N there and f(T) = sum of c_j N^j for j < m, c_j
// the Taylor coefficients at lambda. Equal entries that others separate
// get zero when no chain of nonzero entries of T joins them.
#include "engine/kernels/confluent.h"

namespace kern {
namespace {

// Element (i, j) of an n-by-n split complex matrix.
struct Square {
    double* re;
    double* im;
    ptrdiff_t n;
    Cx at(ptrdiff_t i, ptrdiff_t j) const { return {re[i * n + j], im[i * n + j]}; }
    void set(ptrdiff_t i, ptrdiff_t j, Cx v) const {
        re[i * n + j] = v.re;
        im[i * n + j] = v.im;
    }
    bool nonzero(ptrdiff_t i, ptrdiff_t j) const { return !is_zero(at(i, j)); }
    bool same_diagonal(ptrdiff_t i, ptrdiff_t j) const {
        return re[i * n + i] == re[j * n + j] && im[i * n + i] == im[j * n + j];
    }
};

// The powers of N are kept transposed in F's lower triangle, which the
// recurrence never reads, and cleared after.
bool taylor_run(const Square& t, const Square& f, ptrdiff_t s, ptrdiff_t m,
                TaylorCoefficient coefficient, const void* data) {
    const ptrdiff_t e = s + m;
    bool any = false;
    for (ptrdiff_t r = s; r < e; ++r)
        for (ptrdiff_t c = r + 1; c < e; ++c) {
            f.set(c, r, t.at(r, c));
            any = any || t.nonzero(r, c);
        }
    const Cx lambda = t.at(s, s);
    for (ptrdiff_t j = 1; j < m && any; ++j) {
        Cx cj;
        if (!coefficient(lambda, j, data, &cj)) return false;
        for (ptrdiff_t r = s; r < e; ++r)
            for (ptrdiff_t c = r + j; c < e; ++c)
                f.set(r, c, f.at(r, c) + cj * f.at(c, r));
        // N^(j+1) = N^j N, columns from the right so that the columns read
        // still hold N^j.
        any = false;
        for (ptrdiff_t c = e - 1; c > s; --c)
            for (ptrdiff_t r = s; r < c; ++r) {
                Cx sum{0, 0};
                for (ptrdiff_t k = r + 1; k < c; ++k)
                    sum = sum + f.at(k, r) * t.at(k, c);
                f.set(c, r, sum);
                any = any || !is_zero(sum);
            }
    }
    for (ptrdiff_t r = s; r < e; ++r)
        for (ptrdiff_t c = r + 1; c < e; ++c)
            f.set(c, r, {0, 0});
    return true;
}

// End of the run of diagonal entries equal to T(r, r).
ptrdiff_t run_end(const Square& t, ptrdiff_t r) {
    ptrdiff_t e = r + 1;
    while (e < t.n && t.same_diagonal(r, e))
        ++e;
    return e;
}

// Equal eigenvalues that others separate: their entry of f(T) is zero when
// no chain of nonzero entries of T leads from one to the other, and beyond
// the recurrence otherwise. What row r reaches is marked in column r of F's
// lower triangle and cleared after.
bool separated_pairs(const Square& t, const Square& f) {
    for (ptrdiff_t r = 0; r < t.n; ++r) {
        const ptrdiff_t from = run_end(t, r);
        bool paired = false;
        for (ptrdiff_t c = from; c < t.n && !paired; ++c)
            paired = t.same_diagonal(r, c);
        if (!paired) continue;
        bool joined = false;
        for (ptrdiff_t c = r + 1; c < t.n; ++c) {
            bool reach = t.nonzero(r, c);
            for (ptrdiff_t k = r + 1; k < c && !reach; ++k)
                reach = f.re[k * t.n + r] != 0 && t.nonzero(k, c);
            f.re[c * t.n + r] = reach ? 1 : 0;
            joined = joined || (reach && c >= from && t.same_diagonal(r, c));
        }
        for (ptrdiff_t c = r + 1; c < t.n; ++c)
            f.re[c * t.n + r] = 0;
        if (joined) return false;
    }
    return true;
}

} // namespace

bool confluent_entries(ConstSplitComplex t, SplitComplex f, ptrdiff_t n,
                       TaylorCoefficient coefficient, const void* data) {
    // T is only read; the view drops const for the shared element access.
    const Square ts{const_cast<double*>(t.re), const_cast<double*>(t.im), n};
    const Square fs{f.re, f.im, n};
    if (!separated_pairs(ts, fs)) return false;
    for (ptrdiff_t s = 0; s < n;) {
        const ptrdiff_t e = run_end(ts, s);
        if (e - s > 1 && !taylor_run(ts, fs, s, e - s, coefficient, data)) return false;
        s = e;
    }
    return true;
}

} // namespace kern
