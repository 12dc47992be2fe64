// care and dare. The data are first scaled by a diagonal change of state
// coordinates, chosen so that the rows and columns of the Hamiltonian
// [A, G; Q, A'] balance (powers of two, undone exactly at the end). care
// takes the Schur form of the Hamiltonian, dare the generalised Schur form
// of the pencil ([A 0; -Q I], [I G; 0 A']), which needs no inverse of A
// (without the lapack group, the kernels take the Schur form of its Cayley
// transform (M + L)^-1 (M - L) instead); the stable eigenvalues are sorted
// to the front and X = U21 U11^-1. X is then made symmetric (for care,
// refined by a Newton step when its residual is above rounding) and checked: a
// residual beyond sqrt(eps) of the equation's terms or a closed loop that
// is not stable means there is no stabilising solution, which is an error.
//
// Every array lives in one pushed workspace, above which the group's
// builtins take their own; the outputs are pushed at the end.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/kernels/eig.h"
#include "engine/kernels/lu.h"
#include "engine/kernels/schur.h"
#include "engine/kernels/sylvester.h"
#include "numlib/linalg/linalg_util.h"
#include "numlib/lti/group_calls.h"
#include "numlib/lti/lti.h"
#include "numlib/lti/lyapunov.h"
#include "numlib/lti/riccati.h"

namespace {

using linalg::Mat;

constexpr double kEps = 0x1p-52;

// Why there is no stabilising solution.
const char* boundary(bool discrete) {
    return discrete ? "the pencil has eigenvalues on the unit circle"
                    : "the Hamiltonian has eigenvalues on the imaginary axis";
}
// The residual the Cayley transform's X must reach to be kept, refined:
// the QZ's answers reach a few hundred units of rounding.
constexpr double kCayleyResidual = 1e-13;
constexpr const char* kResidual = "the residual of the equation is too large";
constexpr const char* kUnstable = "the closed loop is not stable";
constexpr const char* kNotStabilisable = "(A, B) is not stabilisable";
constexpr const char* kSingular = "the stable subspace gives no finite X (is (A, B) stabilisable?)";

// The equation's data: A, B (or G), Q, R and S (absent ones not read).
struct Problem {
    Mat a, b, q, r, s;
    bool has_r = false, has_s = false, given_g = false, discrete = false;
    int64_t n = 0, m = 0;
};

// The workspace, laid out one part after the other.
struct Layout {
    int64_t n, m, big;
    bool discrete;
    double *e = nullptr, *g = nullptr, *qh = nullptr, *d = nullptr;
    double *h = nullptr, *l = nullptr, *t_re = nullptr, *t_im = nullptr;
    double *u_re = nullptr, *u_im = nullptr, *kern_scratch = nullptr, *measure = nullptr;
    double *x = nullptr, *u11 = nullptr, *y = nullptr, *z = nullptr, *rc = nullptr;
    double *k = nullptr, *p = nullptr, *w1 = nullptr, *w2 = nullptr, *w3 = nullptr;
    double *wr = nullptr, *wi = nullptr;
    int32_t* perm = nullptr;

    Layout(int64_t n_, int64_t m_, bool discrete_)
        : n(n_), m(m_), big(2 * n_), discrete(discrete_) {}

    template <class F> void parts(F f) {
        const int64_t nn = n * n, bb = big * big, nm = std::max(n, m);
        for (double** blk : {&e, &g, &qh})
            f(blk, nn);
        f(&d, n);
        for (double** blk : {&h, &l, &t_re, &t_im, &u_re, &u_im})
            f(blk, bb);
        f(&kern_scratch, std::max<int64_t>(kern::schur_real_scratch(big), big));
        f(&measure, big);
        f(&x, 2 * nn);
        f(&u11, 2 * nn);
        f(&y, n * m);
        f(&z, n * m);
        f(&rc, m * m + m * n);
        f(&k, m * n + nn);
        f(&p, n * nm);
        for (double** blk : {&w1, &w2, &w3})
            f(blk, n * nm);
        f(&wr, n);
        f(&wi, n);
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

// y (rows by m) := y R^-1 (R copied, since the solver destroys it).
void solve_right_r(const Problem& p, double* y, int64_t rows, const Layout& l) {
    if (!p.has_r) return;
    std::copy(p.r.re, p.r.re + p.m * p.m, l.rc);
    kern::gauss_solve_right(l.rc, y, p.m, rows, l.perm);
}

// out (n by n) := s x y' for x and y n by m.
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

// E = A - B R^-1 S', G = B R^-1 B' (or the G given) and Q - S R^-1 S'.
void blocks(const Problem& p, const Layout& l) {
    const int64_t n = p.n, m = p.m;
    std::copy(p.a.re, p.a.re + n * n, l.e);
    std::copy(p.q.re, p.q.re + n * n, l.qh);
    if (p.given_g) {
        std::copy(p.b.re, p.b.re + n * n, l.g);
        return;
    }
    std::copy(p.b.re, p.b.re + n * m, l.y);
    solve_right_r(p, l.y, n, l);
    outer(l.y, p.b.re, n, m, 1, l.g);
    if (!p.has_s) return;
    std::copy(p.s.re, p.s.re + n * m, l.z);
    solve_right_r(p, l.z, n, l);
    outer(l.y, p.s.re, n, m, 1, l.w1);
    for (int64_t k = 0; k < n * n; ++k)
        l.e[k] -= l.w1[k];
    outer(l.z, p.s.re, n, m, 1, l.w1);
    for (int64_t k = 0; k < n * n; ++k)
        l.qh[k] -= l.w1[k];
}

// The state scaling d (powers of two) that balances row i of [E, G]
// against column i of [E; Q], for each i in turn, as in the balancing of
// eigenvalue problems; then E := D^-1 E D, G := D^-1 G D^-1, Q := D Q D.
void balance(const Layout& l) {
    const int64_t n = l.n;
    std::fill(l.d, l.d + n, 1.0);
    for (int sweep = 0; sweep < 64; ++sweep) {
        bool changed = false;
        for (int64_t i = 0; i < n; ++i) {
            double c = 0, r = 0;
            for (int64_t j = 0; j < n; ++j) {
                if (j != i) c += std::fabs(l.e[j * n + i]) * l.d[i] / l.d[j];
                if (j != i) r += std::fabs(l.e[i * n + j]) * l.d[j] / l.d[i];
                c += std::fabs(l.qh[j * n + i]) * l.d[i] * l.d[j];
                r += std::fabs(l.g[i * n + j]) / (l.d[i] * l.d[j]);
            }
            if (!(c > 0 && r > 0 && std::isfinite(c + r))) continue;
            double f = 1;
            while (c * f * f * 4 < r && l.d[i] * f < 0x1p200)
                f *= 2;
            while (c * f * f > r * 4 && l.d[i] * f > 0x1p-200)
                f /= 2;
            if (c * f + r / f < 0.95 * (c + r)) {
                l.d[i] *= f;
                changed = true;
            }
        }
        if (!changed) break;
    }
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < n; ++j) {
            l.e[i * n + j] *= l.d[j] / l.d[i];
            l.g[i * n + j] /= l.d[i] * l.d[j];
            l.qh[i * n + j] *= l.d[i] * l.d[j];
        }
    }
}

// Writes the n-by-n block v at block row br, column bc of the 2n-by-2n h,
// times s (transposed when asked).
void put_block(double* h, int64_t n, int64_t br, int64_t bc, const double* v, double s,
               bool transposed = false) {
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
            h[(br * n + i) * 2 * n + bc * n + j] = s * (transposed ? v[j * n + i] : v[i * n + j]);
}

void put_identity(double* h, int64_t n, int64_t br, int64_t bc) {
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
            h[(br * n + i) * 2 * n + bc * n + j] = i == j ? 1.0 : 0.0;
}

// The Hamiltonian [E, -G; -Q, -E'] into h.
void hamiltonian(const Layout& l) {
    put_block(l.h, l.n, 0, 0, l.e, 1);
    put_block(l.h, l.n, 0, 1, l.g, -1);
    put_block(l.h, l.n, 1, 0, l.qh, -1);
    put_block(l.h, l.n, 1, 1, l.e, -1, true);
}

// The pencil M = [A, 0; -Q, I] into h, L = [I, G; 0, A'] into l.
void pencil(const Layout& l) {
    const int64_t n = l.n;
    std::fill(l.h, l.h + l.big * l.big, 0.0);
    std::fill(l.l, l.l + l.big * l.big, 0.0);
    put_block(l.h, n, 0, 0, l.e, 1);
    put_block(l.h, n, 1, 0, l.qh, -1);
    put_identity(l.h, n, 1, 1);
    put_identity(l.l, n, 0, 0);
    put_block(l.l, n, 0, 1, l.g, 1);
    put_block(l.l, n, 1, 1, l.e, 1, true);
}

// Whether the n-by-n a has an exactly zero pivot (factored in the copy).
bool exactly_singular(const double* a, double* copy, int64_t n, int32_t* perm) {
    std::copy(a, a + n * n, copy);
    kern::lu_factor_real(copy, n, n, perm);
    for (int64_t i = 0; i < n; ++i)
        if (copy[i * n + i] == 0) return true;
    return false;
}

// The Cayley transform (M + L)^-1 (M - L) of the pencil, into h: its
// eigenvalues (z - 1)/(z + 1) lie left of the axis where z lies inside the
// unit circle.
int cayley(EngineContext* ctx, const LapackGroup& grp, const Layout& l) {
    const int64_t bb = l.big * l.big;
    for (int64_t k = 0; k < bb; ++k) {
        const double mk = l.h[k], lk = l.l[k];
        l.t_re[k] = mk + lk;
        l.h[k] = mk - lk;
    }
    if (grp.present()) {
        // An exactly singular M + L makes the transform non-finite without
        // the group's warning: this attempt is internal, and QZ decides.
        if (exactly_singular(l.t_re, l.t_im, l.big, l.perm)) {
            std::fill(l.h, l.h + bb, NAN);
            return 0;
        }
        return group_solve(ctx, grp, l.t_re, l.big, l.h, l.big);
    }
    kern::gauss_solve(l.t_re, l.h, l.big, l.big, l.perm);
    return 0;
}

bool all_finite(const double* x, int64_t count) {
    return std::all_of(x, x + count, [](double v) { return std::isfinite(v); });
}

// X = U21 U11^-1 from the first n columns of U (complex when u_im is
// given), real part into l.x; false when not finite.
bool solution(const Layout& l, const double* u_re, const double* u_im) {
    const int64_t n = l.n, big = l.big;
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < n; ++j) {
            l.u11[i * n + j] = u_re[i * big + j];
            l.x[i * n + j] = u_re[(n + i) * big + j];
            l.u11[n * n + i * n + j] = u_im ? u_im[i * big + j] : 0.0;
            l.x[n * n + i * n + j] = u_im ? u_im[(n + i) * big + j] : 0.0;
        }
    }
    if (u_im)
        kern::gauss_solve_right_complex({l.u11, n * n}, {l.x, n * n}, n, n, l.perm);
    else
        kern::gauss_solve_right(l.u11, l.x, n, n, l.perm);
    return all_finite(l.x, n * n);
}

// X := D^-1 X D^-1, made symmetric.
void unscale(const Layout& l) {
    const int64_t n = l.n;
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j <= i; ++j) {
            const double v = 0.5 * (l.x[i * n + j] + l.x[j * n + i]) / (l.d[i] * l.d[j]);
            l.x[i * n + j] = v;
            l.x[j * n + i] = v;
        }
    }
}

double norm1(const double* x, int64_t rows, int64_t cols) {
    double best = 0;
    for (int64_t j = 0; j < cols; ++j) {
        double s = 0;
        for (int64_t i = 0; i < rows; ++i)
            s += std::fabs(x[i * cols + j]);
        best = std::max(best, s);
    }
    return best;
}

// K into l.k (m by n): R^-1 (B'X + S') for care, (R + B'XB)^-1 B'XA for
// dare; P = XB + S (care) or A'XB (dare) into l.p. The relative residual of
// the equation into *residual and the closed loop A - BK (A - GX with G
// given) into l.w3.
int check(EngineContext* ctx, const LapackGroup& grp, const Problem& p, const Layout& l,
          double* residual) {
    const int64_t n = p.n, m = p.m;
    const double* a = p.a.re;
    const double* b = p.b.re;
    double* xa = l.w1;
    double* ax = l.w2;
    if (int st = multiply(ctx, grp, l.x, false, a, false, n, n, n, xa)) return st;
    double scale = norm1(p.q.re, n, n);
    double* res = l.w3;
    if (p.given_g) {
        // A'X + XA - XGX + Q; the closed loop A - GX.
        if (int st = multiply(ctx, grp, b, false, l.x, false, n, n, n, l.p)) return st;
        if (int st = multiply(ctx, grp, l.x, false, l.p, false, n, n, n, ax)) return st;
        scale += 2 * norm1(xa, n, n) + norm1(ax, n, n);
        for (int64_t i = 0; i < n; ++i)
            for (int64_t j = 0; j < n; ++j)
                res[i * n + j] = xa[j * n + i] + xa[i * n + j] - ax[i * n + j] + p.q.re[i * n + j];
        *residual = norm1(res, n, n) / std::max(scale, 1e-300);
        std::copy(res, res + n * n, l.l);
        for (int64_t k = 0; k < n * n; ++k)
            res[k] = a[k] - l.p[k];
        return 0;
    }
    double* sys = l.rc;
    if (!p.discrete) {
        if (int st = multiply(ctx, grp, l.x, false, b, false, n, n, m, l.p)) return st;
        if (p.has_s)
            for (int64_t k = 0; k < n * m; ++k)
                l.p[k] += p.s.re[k];
        // K' = P R^-1.
        std::copy(l.p, l.p + n * m, l.y);
        solve_right_r(p, l.y, n, l);
        for (int64_t i = 0; i < m; ++i)
            for (int64_t j = 0; j < n; ++j)
                l.k[i * n + j] = l.y[j * m + i];
        if (int st = multiply(ctx, grp, l.p, false, l.k, false, n, m, n, ax)) return st;
        scale += 2 * norm1(xa, n, n) + norm1(ax, n, n);
        for (int64_t i = 0; i < n; ++i)
            for (int64_t j = 0; j < n; ++j)
                res[i * n + j] = xa[j * n + i] + xa[i * n + j] - ax[i * n + j] + p.q.re[i * n + j];
    } else {
        // P = A'XB = (XA)'B; K = (R + B'XB)^-1 B'XA = (R + B'XB)^-1 P'.
        if (int st = multiply(ctx, grp, xa, true, b, false, n, n, m, l.p)) return st;
        if (int st = multiply(ctx, grp, l.x, false, b, false, n, n, m, l.y)) return st;
        for (int64_t i = 0; i < m; ++i) {
            for (int64_t j = 0; j < m; ++j) {
                double sum = p.has_r ? p.r.re[i * m + j] : (i == j ? 1.0 : 0.0);
                for (int64_t k = 0; k < n; ++k)
                    sum += b[k * m + i] * l.y[k * m + j];
                sys[i * m + j] = sum;
            }
        }
        for (int64_t i = 0; i < m; ++i)
            for (int64_t j = 0; j < n; ++j)
                l.k[i * n + j] = l.p[j * m + i];
        kern::gauss_solve(sys, l.k, m, n, l.perm);
        // A'XA = (XA)'A, and A'XB K = P K.
        if (int st = multiply(ctx, grp, xa, true, a, false, n, n, n, ax)) return st;
        double* pk = l.u11;
        if (int st = multiply(ctx, grp, l.p, false, l.k, false, n, m, n, pk)) return st;
        scale += norm1(ax, n, n) + norm1(l.x, n, n) + norm1(pk, n, n);
        for (int64_t k = 0; k < n * n; ++k)
            res[k] = ax[k] - l.x[k] - pk[k] + p.q.re[k];
    }
    *residual = norm1(res, n, n) / std::max(scale, 1e-300);
    std::copy(res, res + n * n, l.l);
    // The closed loop A - B K.
    if (int st = multiply(ctx, grp, b, false, l.k, false, n, m, n, res)) return st;
    for (int64_t k = 0; k < n * n; ++k)
        res[k] = a[k] - res[k];
    return 0;
}

// One Newton step on X, kept only when it lowers the residual: the Schur
// vectors give X to the accuracy of the subspace, which for an
// ill-conditioned U11 is far from what the equation allows. The step solves
// Ac' D + D Ac + Res = 0 (care) or Ac' D Ac - D + Res = 0 (dare), Ac the
// closed loop (l.w3) and Res the residual (l.l), in the Schur vectors'
// places (the Schur form keeps L) and the kernels' scratch that follows
// them.
int newton_step(EngineContext* ctx, const LapackGroup& grp, const Problem& p, const Layout& l,
                double* residual) {
    const int64_t n = p.n;
    double* d = l.u_re;
    double* scratch = d + n * n;
    const int64_t room = (l.measure + l.big) - scratch;
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
            l.h[i * n + j] = l.w3[j * n + i];
    std::copy(l.l, l.l + n * n, d);
    if (grp.present()) {
        if (lyapunov_group_scratch(n, n) > room) return 0;
        Mat ac, dm;
        ac.rows = ac.cols = dm.rows = dm.cols = n;
        ac.re = l.h;
        dm.re = d;
        if (int st = lyapunov_by_group(ctx, grp, p.discrete, ac, nullptr, dm, scratch)) return st;
    } else {
        if (kern::sylvester_scratch(n, n) > room) return 0;
        const bool solved = p.discrete ? kern::dlyap_solve(l.h, d, n, scratch)
                                       : kern::sylvester_solve(l.h, nullptr, d, n, n, scratch);
        if (!solved) return 0;
    }
    if (!all_finite(d, n * n)) return 0;
    // X kept beyond the residual check's copy in L (check uses u11).
    double* saved = l.l + n * n;
    std::copy(l.x, l.x + n * n, saved);
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
            l.x[i * n + j] += 0.5 * (d[i * n + j] + d[j * n + i]);
    const double before = *residual;
    if (int st = check(ctx, grp, p, l, residual)) return st;
    if (*residual < before) return 0;
    std::copy(saved, saved + n * n, l.x);
    return check(ctx, grp, p, l, residual);
}

// v := v minus its part in the first k columns of the orthonormal basis q
// (n by n, column j at q[i * n + j]), twice for accuracy; its norm after.
double orthogonalise(const double* q, int64_t n, int64_t k, double* v) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int64_t j = 0; j < k; ++j) {
            double dot = 0;
            for (int64_t i = 0; i < n; ++i)
                dot += q[i * n + j] * v[i];
            for (int64_t i = 0; i < n; ++i)
                v[i] -= dot * q[i * n + j];
        }
    }
    double s = 0;
    for (int64_t i = 0; i < n; ++i)
        s += v[i] * v[i];
    return std::sqrt(s);
}

// Adds v (norm `after`, `before` before orthogonalisation) as column k of
// q when it is not in the span already; the new column count.
int64_t add_column(double* q, int64_t n, int64_t k, const double* v, double before, double after) {
    if (!(after > std::sqrt(kEps) * before)) return k;
    for (int64_t i = 0; i < n; ++i)
        q[i * n + k] = v[i] / after;
    return k + 1;
}

// Whether (A, B) (G in place of B when given) has an unstable mode that no
// input reaches: the controllable subspace V by the Krylov sequence of B
// under A, then the modes A leaves outside it, the eigenvalues of W'AW for
// an orthonormal complement W. Run only once a solve has failed.
int not_stabilisable(const Problem& p, const Layout& l, bool* result) {
    const int64_t n = p.n, m = p.given_g ? p.n : p.m;
    const double* a = p.a.re;
    const double* b = p.b.re;
    double* q = l.h;
    double* v = l.t_re;
    *result = false;
    int64_t r = 0;
    for (int64_t j = 0; j < m && r < n; ++j) {
        double before = 0;
        for (int64_t i = 0; i < n; ++i) {
            v[i] = b[i * m + j];
            before += v[i] * v[i];
        }
        r = add_column(q, n, r, v, std::sqrt(before), orthogonalise(q, n, r, v));
    }
    for (int64_t k = 0; k < r && r < n; ++k) {
        double before = 0;
        for (int64_t i = 0; i < n; ++i) {
            double s = 0;
            for (int64_t j = 0; j < n; ++j)
                s += a[i * n + j] * q[j * n + k];
            v[i] = s;
            before += s * s;
        }
        r = add_column(q, n, r, v, std::sqrt(before), orthogonalise(q, n, r, v));
    }
    if (r == n) return 0;
    int64_t c = r;
    for (int64_t e = 0; e < n && c < n; ++e) {
        std::fill(v, v + n, 0.0);
        v[e] = 1;
        const double after = orthogonalise(q, n, c, v);
        if (after > 0.1) c = add_column(q, n, c, v, 1, after);
    }
    if (c < n) return 0;
    const int64_t u = n - r;
    double* w = l.l;
    for (int64_t i = 0; i < u; ++i) {
        for (int64_t j = 0; j < u; ++j) {
            double s = 0;
            for (int64_t x = 0; x < n; ++x) {
                double aw = 0;
                for (int64_t y = 0; y < n; ++y)
                    aw += a[x * n + y] * q[y * n + r + j];
                s += q[x * n + r + i] * aw;
            }
            w[i * u + j] = s;
        }
    }
    kern::hessenberg_elim(w, u, l.perm);
    if (!kern::hessenberg_qr_eig(w, u, l.wr, l.wi)) return ST_NO_CONVERGENCE;
    for (int64_t k = 0; k < u; ++k) {
        const double re = l.wr[k], im = l.wi[k];
        *result = *result || (p.discrete ? re * re + im * im >= 1 : re >= 0);
    }
    return 0;
}

// The eigenvalues of the closed loop in l.w3 into l.wr, l.wi.
int closed_loop_eigenvalues(EngineContext* ctx, const LapackGroup& grp, const Layout& l) {
    const int64_t n = l.n;
    if (grp.present()) return group_eig(ctx, grp, l.w3, n, l.wr, l.wi);
    std::copy(l.w3, l.w3 + n * n, l.w1);
    kern::hessenberg_elim(l.w1, n, l.perm);
    return kern::hessenberg_qr_eig(l.w1, n, l.wr, l.wi) ? 0 : ST_NO_CONVERGENCE;
}

int no_solution(EngineContext* ctx, bool discrete, const char* why) {
    char text[200];
    std::snprintf(text, sizeof text, "%s: no %sstabilising solution: %s",
                  discrete ? "dare" : "care",
                  why == kResidual || why == kUnstable ? "accurate " : "", why);
    return err_raise_id(ctx, "OZM:noConvergence", -1, text, -1);
}

// The real Schur form of h into (t_re, u_re), then the complex one when it
// has complex pairs; *complex tells which.
int schur_form(EngineContext* ctx, const LapackGroup& grp, const Layout& l, bool* complex) {
    const int64_t big = l.big;
    if (grp.present()) {
        if (int st = group_schur(ctx, grp, l.h, big, l.t_re, l.u_re)) return st;
        *complex = false;
        for (int64_t k = 0; k + 1 < big; ++k)
            *complex = *complex || l.t_re[(k + 1) * big + k] != 0;
    } else {
        std::copy(l.h, l.h + big * big, l.t_re);
        if (!kern::schur_real(l.t_re, big, l.u_re, l.kern_scratch, complex))
            return ST_NO_CONVERGENCE;
    }
    if (*complex) kern::schur_real_to_complex({l.t_re, l.t_im}, big, {l.u_re, l.u_im});
    return 0;
}

// The stable invariant subspace by the ordered Schur form of h, and X from
// it; *why set when there is none.
int by_schur(EngineContext* ctx, const LapackGroup& grp, const Layout& l, bool* complex,
             const char** why) {
    if (int st = schur_form(ctx, grp, l, complex)) return st;
    const int64_t big = l.big;
    int64_t stable = 0;
    for (int64_t k = 0; k < big; ++k)
        stable += l.t_re[k * big + k] < 0 ? 1 : 0;
    if (stable != l.n) {
        *why = boundary(l.discrete);
        return 0;
    }
    schur_sort_stable(l.t_re, *complex ? l.t_im : nullptr, l.u_re, *complex ? l.u_im : nullptr, big,
                      false, l.measure);
    if (!solution(l, l.u_re, *complex ? l.u_im : nullptr)) *why = kSingular;
    return 0;
}

// The same for the pencil of dare through the generalised Schur form.
int by_qz(EngineContext* ctx, const LapackGroup& grp, const Layout& l, const char** why) {
    const kern::SplitComplex s{l.t_re, l.t_im}, t{l.u_re, l.u_im}, v{l.h, l.l};
    // The pencil is copied by the call before its places are reused.
    if (int st = group_qz(ctx, grp, l.h, l.l, l.big, s, t, v)) return st;
    if (qz_sort_stable(s, t, v, l.big) != l.n) {
        *why = boundary(l.discrete);
        return 0;
    }
    if (!solution(l, v.re, v.im)) *why = kSingular;
    return 0;
}

// Reads the arguments: A, B, Q[, R[, S]] or, for care, A, G, Q, flag.
int read_problem(EngineContext* ctx, int nargin, int nargout, bool discrete, Problem* p) {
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

// X, L (complex at most) and K, the first on top.
int push_outputs(EngineContext* ctx, const Problem& p, const Layout& l, int outs, bool complex) {
    const int64_t n = p.n, m = p.m, big = l.big;
    for (int k = outs - 1; k >= 0; --k) {
        Mat out;
        if (k == 0) {
            linalg::push_mat(ctx, n, n, false, &out);
            std::copy(l.x, l.x + n * n, out.re);
        } else if (k == 1) {
            linalg::push_mat(ctx, n, 1, complex, &out);
            for (int64_t i = 0; i < n; ++i) {
                // care: the sorted Schur form's stable eigenvalues; dare:
                // the closed loop's.
                out.re[i] = p.discrete ? l.wr[i] : l.t_re[i * big + i];
                if (out.im) out.im[i] = p.discrete ? l.wi[i] : l.t_im[i * big + i];
            }
        } else {
            linalg::push_mat(ctx, m, n, false, &out);
            std::copy(l.k, l.k + m * n, out.re);
        }
    }
    return 0;
}

// X from the subspace, checked: *why set when its residual is above tol or
// its closed loop is not stable.
int finish(EngineContext* ctx, const LapackGroup& grp, const Problem& p, const Layout& l,
           bool* complex, const char** why, double tol) {
    unscale(l);
    double residual = 0;
    if (int st = check(ctx, grp, p, l, &residual)) return st;
    // Newton converges fast from the subspace's X: a second step only when
    // the first helped and left more than rounding.
    for (int step = 0; step < 2 && residual > 16 * kEps; ++step) {
        const double before = residual;
        if (int st = newton_step(ctx, grp, p, l, &residual)) return st;
        if (!(residual < before)) break;
    }
    if (!(residual <= tol)) {
        *why = kResidual;
        return 0;
    }
    if (int st = closed_loop_eigenvalues(ctx, grp, l)) return st;
    bool stable = true, pair = false;
    for (int64_t k = 0; k < p.n; ++k) {
        const double re = l.wr[k], im = l.wi[k];
        stable = stable && (p.discrete ? re * re + im * im < 1 : re < 0);
        pair = pair || im != 0;
    }
    if (!stable) *why = kUnstable;
    if (p.discrete) *complex = pair;
    return 0;
}

// dare through the real Schur form of the pencil's Cayley transform, a
// fraction of the complex QZ's cost; *kept when it gave a stabilising X
// that satisfies the equation to rounding (else the pencil, rebuilt,
// decides: the transform loses accuracy near an eigenvalue at -1).
int by_cayley(EngineContext* ctx, const LapackGroup& grp, const Problem& p, const Layout& l,
              bool* complex, bool* kept) {
    *kept = false;
    if (int st = cayley(ctx, grp, l)) return st;
    if (!all_finite(l.h, l.big * l.big)) return 0;
    const char* why = nullptr;
    if (int st = by_schur(ctx, grp, l, complex, &why)) return st;
    if (why) return 0;
    if (int st = finish(ctx, grp, p, l, complex, &why, kCayleyResidual)) return st;
    *kept = why == nullptr;
    return 0;
}

// The solution in the workspace; *why set when there is none.
int solve(EngineContext* ctx, const Problem& p, const Layout& l, bool* complex, const char** why) {
    const LapackGroup grp = lapack_group(ctx);
    blocks(p, l);
    balance(l);
    if (!p.discrete) {
        hamiltonian(l);
        if (!all_finite(l.h, l.big * l.big)) return ST_NO_CONVERGENCE;
        if (int st = by_schur(ctx, grp, l, complex, why)) return st;
    } else {
        pencil(l);
        if (!all_finite(l.h, l.big * l.big) || !all_finite(l.l, l.big * l.big))
            return ST_NO_CONVERGENCE;
        if (grp.present()) {
            bool kept = false;
            if (int st = by_cayley(ctx, grp, p, l, complex, &kept)) return st;
            if (kept) return 0;
            pencil(l);
            if (int st = by_qz(ctx, grp, l, why)) return st;
        } else {
            if (int st = cayley(ctx, grp, l)) return st;
            if (!all_finite(l.h, l.big * l.big)) {
                *why = boundary(l.discrete);
                return 0;
            }
            if (int st = by_schur(ctx, grp, l, complex, why)) return st;
        }
    }
    if (*why) return 0;
    return finish(ctx, grp, p, l, complex, why, std::sqrt(kEps));
}

} // namespace

int builtin_riccati(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    const bool discrete = selector == 'd';
    const int outs = linalg::output_count(nargout);
    Problem p;
    if (int st = read_problem(ctx, nargin, nargout, discrete, &p)) return st;
    const int64_t n = p.n, m = p.m;
    Layout l(n, m, discrete);
    const int64_t work = l.size();
    // The workspace, then X, L (complex at most) and K.
    const int64_t units = work + n * n + (outs >= 2 ? 2 * n : 0) + (outs >= 3 ? m * n : 0);
    if (int st = linalg::check_room(ctx, outs + 1, units, 0)) return st;
    const int32_t mark = stack_mark(ctx);
    Mat space;
    linalg::push_mat(ctx, 1, std::max<int64_t>(work, 1), false, &space);
    l.place(space.re);
    bool complex = false;
    const char* why = nullptr;
    if (n > 0) {
        if (int st = solve(ctx, p, l, &complex, &why)) {
            stack_drop_to(ctx, mark);
            return st;
        }
    }
    if (why) {
        bool hopeless = false;
        if (int st = not_stabilisable(p, l, &hopeless)) {
            stack_drop_to(ctx, mark);
            return st;
        }
        stack_drop_to(ctx, mark);
        return no_solution(ctx, discrete, hopeless ? kNotStabilisable : why);
    }
    if (n == 0) std::fill(l.k, l.k + m * n, 0.0);
    push_outputs(ctx, p, l, outs, complex);
    return stack_drop_below(ctx, outs, nargin + 1);
}
