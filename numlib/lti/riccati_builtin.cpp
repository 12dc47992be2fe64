// care and dare by the Schur method: the Hamiltonian (continuous) or
// symplectic (discrete) 2n-by-2n matrix, its Schur form with the stable
// eigenvalues sorted to the front, and X = U21 U11^-1 from the first n
// Schur vectors. Everything is computed in far-end scratch after one room
// check; the outputs are pushed at the end. A matrix that cannot give a
// finite solution (a singular R or U11, a singular A for dare) gives 9.
#include <algorithm>
#include <cmath>

#include "engine/kernels/lu.h"
#include "engine/kernels/schur.h"
#include "numlib/linalg/linalg_util.h"
#include "numlib/lti/lti.h"
#include "numlib/lti/riccati.h"

namespace {

using linalg::Mat;

// The equation's data: A, B (or G), Q, R and S (null when absent).
struct Problem {
    Mat a, b, q, r, s;
    bool has_r = false, has_s = false, given_g = false, discrete = false;
    int64_t n = 0, m = 0;
};

// The scratch, in doubles, laid out one part after the other; counted
// before it is placed.
struct Layout {
    int64_t n, m, big;
    double *t_re = nullptr, *t_im = nullptr, *u_re = nullptr, *u_im = nullptr;
    double *schur = nullptr, *measure = nullptr, *x = nullptr, *u11 = nullptr;
    double *y = nullptr, *z = nullptr, *rc = nullptr, *work = nullptr;
    double *k_work = nullptr, *k_sys = nullptr;
    int32_t* perm = nullptr;

    Layout(int64_t n_, int64_t m_) : n(n_), m(m_), big(2 * n_) {}

    // Visits every part with its size, in order.
    template <class F> void parts(F f) {
        f(&t_re, big * big);
        f(&t_im, big * big);
        f(&u_re, big * big);
        f(&u_im, big * big);
        f(&schur, int64_t(kern::schur_real_scratch(big)));
        f(&measure, big);
        f(&x, 2 * n * n);
        f(&u11, 2 * n * n);
        f(&y, n * m);
        f(&z, n * m);
        f(&rc, m * m);
        f(&work, 5 * n * n);
        f(&k_work, 2 * n * std::max(n, m));
        f(&k_sys, m * m + m * n);
    }
    int64_t size() {
        int64_t total = 0;
        parts([&](double**, int64_t count) { total += count; });
        return total + kern::doubles_for_ints(big + m);
    }
    void place(double* base) {
        int64_t at = 0;
        parts([&](double** p, int64_t count) {
            *p = base + at;
            at += count;
        });
        perm = kern::ints_in(base + at);
    }
};

// y (rows by m) := y R^-1, R copied first since the solver destroys it.
void solve_right_r(const Problem& p, double* y, int64_t rows, const Layout& l) {
    if (!p.has_r) return;
    std::copy(p.r.re, p.r.re + p.m * p.m, l.rc);
    kern::gauss_solve_right(l.rc, y, p.m, rows, l.perm);
}

// out (n by n) := x y' for x and y n by m, times s.
void outer(const double* x, const double* y, int64_t n, int64_t m, double s, double* out) {
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < n; ++j) {
            double sum = 0;
            for (int64_t k = 0; k < m; ++k)
                sum += x[i * m + k] * y[j * m + k];
            out[i * n + j] = s * sum;
        }
    }
}

// Writes the n-by-n block at block row br, column bc of the 2n-by-2n H.
void put_block(double* h, int64_t n, int64_t br, int64_t bc, const double* v) {
    for (int64_t i = 0; i < n; ++i)
        std::copy(v + i * n, v + (i + 1) * n, h + (br * n + i) * 2 * n + bc * n);
}

void hamiltonian(const Problem& p, const Layout& l) {
    const int64_t n = p.n, m = p.m;
    double* e = l.work;
    double* ur = e + n * n;
    double* ll = ur + n * n;
    std::copy(p.a.re, p.a.re + n * n, e);
    if (p.given_g) {
        for (int64_t k = 0; k < n * n; ++k)
            ur[k] = -p.b.re[k];
    } else {
        std::copy(p.b.re, p.b.re + n * m, l.y);
        solve_right_r(p, l.y, n, l);
        outer(l.y, p.b.re, n, m, -1, ur);
    }
    for (int64_t k = 0; k < n * n; ++k)
        ll[k] = -p.q.re[k];
    if (p.has_s) {
        // E = A - B R^-1 S', and -Q + S R^-1 S' below.
        std::copy(p.s.re, p.s.re + n * m, l.z);
        solve_right_r(p, l.z, n, l);
        double* t = ll + n * n;
        outer(l.y, p.s.re, n, m, 1, t);
        for (int64_t k = 0; k < n * n; ++k)
            e[k] -= t[k];
        outer(l.z, p.s.re, n, m, 1, t);
        for (int64_t k = 0; k < n * n; ++k)
            ll[k] += t[k];
    }
    put_block(l.t_re, n, 0, 0, e);
    put_block(l.t_re, n, 0, 1, ur);
    put_block(l.t_re, n, 1, 0, ll);
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
            l.t_re[(n + i) * 2 * n + n + j] = -e[j * n + i];
}

// [A + G A^-T Q, -G A^-T; -A^-T Q, A^-T] with G = B R^-1 B'.
void symplectic(const Problem& p, const Layout& l) {
    const int64_t n = p.n, m = p.m;
    double* g = l.work;
    double* w = g + n * n;
    double* v = w + n * n;
    double* at = v + n * n;
    double* inv = at + n * n;
    std::copy(p.b.re, p.b.re + n * m, l.y);
    solve_right_r(p, l.y, n, l);
    outer(l.y, p.b.re, n, m, 1, g);
    auto transpose_a = [&](double sign) {
        for (int64_t i = 0; i < n; ++i)
            for (int64_t j = 0; j < n; ++j)
                at[i * n + j] = sign * p.a.re[j * n + i];
    };
    // w = -A^-T Q.
    transpose_a(-1);
    std::copy(p.q.re, p.q.re + n * n, w);
    kern::gauss_solve(at, w, n, n, l.perm);
    // v = G A^-T.
    transpose_a(1);
    std::copy(g, g + n * n, v);
    kern::gauss_solve_right(at, v, n, n, l.perm);
    transpose_a(1);
    std::fill(inv, inv + n * n, 0.0);
    for (int64_t k = 0; k < n; ++k)
        inv[k * n + k] = 1;
    kern::gauss_solve(at, inv, n, n, l.perm);
    put_block(l.t_re, n, 1, 0, w);
    put_block(l.t_re, n, 1, 1, inv);
    for (int64_t k = 0; k < n * n; ++k)
        v[k] = -v[k];
    put_block(l.t_re, n, 0, 1, v);
    // A - G w, into the spent copy of A'.
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < n; ++j) {
            double sum = p.a.re[i * n + j];
            for (int64_t k = 0; k < n; ++k)
                sum -= g[i * n + k] * w[k * n + j];
            at[i * n + j] = sum;
        }
    }
    put_block(l.t_re, n, 0, 0, at);
}

bool all_finite(const double* x, int64_t count) {
    return std::all_of(x, x + count, [](double v) { return std::isfinite(v); });
}

// X = U21 U11^-1 in l.x (real parts first); false when not finite.
bool solution(const Layout& l, bool complex) {
    const int64_t n = l.n, big = l.big;
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < n; ++j) {
            l.u11[i * n + j] = l.u_re[i * big + j];
            l.x[i * n + j] = l.u_re[(n + i) * big + j];
            l.u11[n * n + i * n + j] = complex ? l.u_im[i * big + j] : 0.0;
            l.x[n * n + i * n + j] = complex ? l.u_im[(n + i) * big + j] : 0.0;
        }
    }
    if (complex)
        kern::gauss_solve_right_complex({l.u11, n * n}, {l.x, n * n}, n, n, l.perm);
    else
        kern::gauss_solve_right(l.u11, l.x, n, n, l.perm);
    return all_finite(l.x, n * n);
}

// K (m by n) in l.k_sys: R^-1 (B'X + S') for care, (R + B'XB)^-1 B'XA for
// dare.
void gain(const Problem& p, const Layout& l) {
    const int64_t n = p.n, m = p.m;
    double* xb = l.k_work;
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < m; ++j) {
            double sum = p.has_s ? p.s.re[i * m + j] : 0.0;
            for (int64_t k = 0; k < n; ++k)
                sum += l.x[i * n + k] * p.b.re[k * m + j];
            xb[i * m + j] = sum;
        }
    }
    double* k_out = l.k_sys + m * m;
    if (!p.discrete) {
        solve_right_r(p, xb, n, l);
        for (int64_t i = 0; i < m; ++i)
            for (int64_t j = 0; j < n; ++j)
                k_out[i * n + j] = xb[j * m + i];
        return;
    }
    // M = R + B'XB (the identity for an absent R), right-hand side B'XA.
    double* sys = l.k_sys;
    for (int64_t i = 0; i < m; ++i) {
        for (int64_t j = 0; j < m; ++j) {
            double sum = p.has_r ? p.r.re[i * m + j] : (i == j ? 1.0 : 0.0);
            for (int64_t k = 0; k < n; ++k)
                sum += p.b.re[k * m + i] * xb[k * m + j];
            sys[i * m + j] = sum;
        }
    }
    double* xa = xb + n * m;
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < n; ++j) {
            double sum = 0;
            for (int64_t k = 0; k < n; ++k)
                sum += l.x[i * n + k] * p.a.re[k * n + j];
            xa[i * n + j] = sum;
        }
    }
    for (int64_t i = 0; i < m; ++i) {
        for (int64_t j = 0; j < n; ++j) {
            double sum = 0;
            for (int64_t k = 0; k < n; ++k)
                sum += p.b.re[k * m + i] * xa[k * n + j];
            k_out[i * n + j] = sum;
        }
    }
    kern::gauss_solve(sys, k_out, m, n, l.perm);
}

// Reads the arguments: A, B, Q[, R[, S]] or, for care, A, G, Q, flag.
int read_problem(EngineContext* ctx, int nargin, int nargout, bool discrete, Problem* p,
                 int* removed) {
    p->discrete = discrete;
    int count = nargin;
    if (int st = args_check(ctx, nargin, "R+")) {
        if (discrete || nargin != 4 || args_check(ctx, 4, "RRRL") != 0) return st;
        bool flag = false;
        if (int st2 = arg_get_bool(ctx, 0, &flag)) return st2;
        count = 3;
        p->given_g = flag;
        if (flag && nargout > 2) return ST_TOO_MANY_OUTPUTS;
    }
    const int top = nargin - count;
    *removed = nargin;
    linalg::get_mat(ctx, nargin - 1, &p->a);
    linalg::get_mat(ctx, nargin - 2, &p->b);
    linalg::get_mat(ctx, nargin - 3, &p->q);
    p->has_r = count >= 4;
    p->has_s = count >= 5;
    if (p->has_r) linalg::get_mat(ctx, top + count - 4, &p->r);
    if (p->has_s) linalg::get_mat(ctx, top + count - 5, &p->s);
    if (p->given_g && !p->b.square()) return ST_NON_SQUARE;
    const int64_t n = p->b.rows, m = p->b.cols;
    p->n = n;
    p->m = m;
    if (p->a.rows != n || p->a.cols != n || p->q.rows != n || p->q.cols != n)
        return ST_INCOMPATIBLE_SIZE;
    if (p->has_r && (p->r.rows != m || p->r.cols != m)) return ST_INCOMPATIBLE_SIZE;
    if (p->has_s && (p->s.rows != n || p->s.cols != m)) return ST_INCOMPATIBLE_SIZE;
    return 0;
}

} // namespace

int builtin_riccati(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    const bool discrete = selector == 'd';
    const int outs = linalg::output_count(nargout);
    Problem p;
    int removed = nargin;
    if (int st = read_problem(ctx, nargin, nargout, discrete, &p, &removed)) return st;
    const int64_t n = p.n, m = p.m;
    Layout l(n, m);
    const int64_t scratch = l.size();
    // X, then L (complex at most), then K.
    const int64_t units = n * n + (outs >= 2 ? 2 * n : 0) + (outs >= 3 ? m * n : 0);
    if (int st = linalg::check_room(ctx, outs, units, scratch)) return st;
    l.place(linalg::reserve(ctx, scratch));
    const int64_t big = 2 * n;
    if (discrete)
        symplectic(p, l);
    else
        hamiltonian(p, l);
    if (!all_finite(l.t_re, big * big)) return ST_NO_CONVERGENCE;
    bool complex = false;
    if (!kern::schur_real(l.t_re, big, l.u_re, l.schur, &complex)) return ST_NO_CONVERGENCE;
    if (complex) kern::schur_real_to_complex({l.t_re, l.t_im}, big, {l.u_re, l.u_im});
    schur_sort_stable(l.t_re, complex ? l.t_im : nullptr, l.u_re, complex ? l.u_im : nullptr, big,
                      discrete, l.measure);
    if (!solution(l, complex)) return ST_NO_CONVERGENCE;
    if (outs >= 3) gain(p, l);
    for (int k = outs - 1; k >= 0; --k) {
        Mat out;
        if (k == 0) {
            linalg::push_mat(ctx, n, n, false, &out);
            std::copy(l.x, l.x + n * n, out.re);
        } else if (k == 1) {
            linalg::push_mat(ctx, n, 1, complex, &out);
            for (int64_t i = 0; i < n; ++i) {
                out.re[i] = l.t_re[i * big + i];
                if (out.im) out.im[i] = l.t_im[i * big + i];
            }
        } else {
            linalg::push_mat(ctx, m, n, false, &out);
            std::copy(l.k_sys + m * m, l.k_sys + m * m + m * n, out.re);
        }
    }
    return stack_drop_below(ctx, outs, removed);
}
