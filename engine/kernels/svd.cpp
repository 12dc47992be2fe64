// Singular value decompositions: Householder bidiagonalisation, then
// implicit-shift QR on the bidiagonal. The real kernel follows Golub and
// Reinsch with its scaled column and row sums; the complex one reduces to a
// real bidiagonal with non-negative entries, so the QR stage is shared.
#include "engine/kernels/svd.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

#include "engine/kernels/sort.h"

namespace kern {
namespace {

using cplx = std::complex<double>;

// A squared column or row norm below this counts as zero in the complex
// bidiagonalisation.
constexpr double kTiny = 1.0020959530862092e-292;

// sqrt(a^2 + b^2) without overflow, as the real kernel forms it.
double pythag(double a, double b) {
    double aa = std::fabs(a);
    double ab = std::fabs(b);
    if (aa > ab) return aa * std::sqrt(1.0 + (ab / aa) * (ab / aa));
    if (ab != 0) return ab * std::sqrt(1.0 + (aa / ab) * (aa / ab));
    return 0;
}

// Columns of a real row-major matrix that plane rotations act on; a null
// matrix ignores them.
struct Cols {
    double* a;
    ptrdiff_t rows;
    ptrdiff_t stride;

    // (p, q) := (p c + q s, q c - p s) for columns i and j.
    void rotate(ptrdiff_t i, ptrdiff_t j, double c, double s) const {
        if (!a) return;
        for (ptrdiff_t r = 0; r < rows; ++r) {
            double p = a[r * stride + i];
            double q = a[r * stride + j];
            a[r * stride + i] = p * c + q * s;
            a[r * stride + j] = q * c - p * s;
        }
    }
    void negate(ptrdiff_t j) const {
        if (!a) return;
        for (ptrdiff_t r = 0; r < rows; ++r)
            a[r * stride + j] = -a[r * stride + j];
    }
    void swap(ptrdiff_t i, ptrdiff_t j) const {
        if (!a) return;
        for (ptrdiff_t r = 0; r < rows; ++r)
            std::swap(a[r * stride + i], a[r * stride + j]);
    }
};

// What differs between the two QR stages. The real kernel calls q negligible
// when anorm + |q| == anorm and uses pythag; the complex one compares |q| with
// t = eps * max(d + e), uses the plain hypot and turns a zero norm in the
// chase into the identity rotation.
struct QrRules {
    bool plain;
    double scale; // anorm, or t
    int max_sweeps;

    bool negligible(double q) const {
        return plain ? std::fabs(q) <= scale : scale + std::fabs(q) == scale;
    }
    double hyp(double a, double b) const { return plain ? std::sqrt(a * a + b * b) : pythag(a, b); }
};

// Zeroes e[l..k] through rotations with row l - 1 when w[l - 1] is negligible.
void cancel_superdiagonal(double* w, double* e, ptrdiff_t l, ptrdiff_t k, const Cols& u,
                          const QrRules& rules) {
    double c = 0;
    double s = 1;
    for (ptrdiff_t i = l; i <= k; ++i) {
        double f = s * e[i];
        e[i] = c * e[i];
        if (rules.negligible(f)) break;
        double g = w[i];
        double h = rules.hyp(f, g);
        w[i] = h;
        c = g / h;
        s = -f / h;
        u.rotate(l - 1, i, c, s);
    }
}

// One implicit-shift QR sweep over w[l..k], e[l+1..k], the shift taken from
// the trailing 2-by-2 block.
void qr_sweep(double* w, double* e, ptrdiff_t l, ptrdiff_t k, const Cols& u, const Cols& v,
              const QrRules& rules) {
    double x = w[l];
    double y = w[k - 1];
    double z = w[k];
    double g = e[k - 1];
    double h = e[k];
    double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
    g = rules.hyp(f, 1);
    f = ((x - z) * (x + z) + h * (y / (f + (f >= 0 ? g : -g)) - h)) / x;
    double c = 1;
    double s = 1;
    for (ptrdiff_t j = l; j < k; ++j) {
        ptrdiff_t i = j + 1;
        g = e[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = rules.hyp(f, h);
        e[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        v.rotate(j, i, c, s);
        z = rules.hyp(f, h);
        w[j] = z;
        if (z != 0) {
            c = f / z;
            s = h / z;
        } else if (rules.plain) {
            c = 1;
            s = 0;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        u.rotate(j, i, c, s);
    }
    e[l] = 0;
    e[k] = f;
    w[k] = x;
}

// Diagonalises the bidiagonal (w on the diagonal, e[i] above w[i], e[0] = 0),
// rotating the columns of u and v along. Each value gets max_sweeps sweeps; a
// value that does not converge is left as the last sweep left it and the
// result is false.
bool bidiagonal_qr(double* w, double* e, ptrdiff_t n, const Cols& u, const Cols& v,
                   const QrRules& rules) {
    bool converged = true;
    for (ptrdiff_t k = n - 1; k >= 0; --k) {
        for (int sweeps = 0;; ++sweeps) {
            ptrdiff_t l = k;
            bool cancel = false;
            for (; l > 0; --l) {
                if (rules.negligible(e[l])) break;
                if (rules.negligible(w[l - 1])) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) cancel_superdiagonal(w, e, l, k, u, rules);
            if (l == k) {
                if (w[k] < 0) {
                    w[k] = -w[k];
                    v.negate(k);
                }
                break;
            }
            if (sweeps == rules.max_sweeps) {
                converged = false;
                break;
            }
            qr_sweep(w, e, l, k, u, v, rules);
        }
    }
    return converged;
}

bool any_nan(const double* w, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < n; ++i) {
        if (std::isnan(w[i])) return true;
    }
    return false;
}

// Starts a reflection on the count elements x[k * stride]: scale := the sum
// of their magnitudes; when it is not zero they are divided by it and the
// first becomes f - g, g = -+sqrt(sum of squares) against the sign of f, and
// h := f g - s. Returns g, 0 for a zero vector.
double reflection_start(double* x, ptrdiff_t count, ptrdiff_t stride, double* scale, double* h) {
    double sc = 0;
    for (ptrdiff_t k = 0; k < count; ++k)
        sc += std::fabs(x[k * stride]);
    *scale = sc;
    if (sc == 0) return 0;
    double s = 0;
    for (ptrdiff_t k = 0; k < count; ++k) {
        x[k * stride] /= sc;
        s += x[k * stride] * x[k * stride];
    }
    double f = x[0];
    double g = f >= 0 ? -std::sqrt(s) : std::sqrt(s);
    *h = f * g - s;
    x[0] = f - g;
    return g;
}

// Householder bidiagonalisation of the real kernel: U's reflections stay in
// the columns of a, V's in its rows, e gets the superdiagonal. Returns anorm.
double bidiagonalise_real(ptrdiff_t n, double* a, ptrdiff_t m, double* w, double* e) {
    double g = 0;
    double scale = 0;
    double anorm = 0;
    for (ptrdiff_t i = 0; i < n; ++i) {
        ptrdiff_t l = i + 1;
        e[i] = scale * g;
        g = 0;
        scale = 0;
        double h;
        if (i < m) {
            g = reflection_start(a + i * n + i, m - i, n, &scale, &h);
            if (scale != 0) {
                for (ptrdiff_t j = l; j < n; ++j) {
                    double t = 0;
                    for (ptrdiff_t k = i; k < m; ++k)
                        t += a[k * n + i] * a[k * n + j];
                    t /= h;
                    for (ptrdiff_t k = i; k < m; ++k)
                        a[k * n + j] += t * a[k * n + i];
                }
                for (ptrdiff_t k = i; k < m; ++k)
                    a[k * n + i] *= scale;
            }
        }
        w[i] = scale * g;
        g = 0;
        scale = 0;
        if (i < m && i != n - 1) {
            g = reflection_start(a + i * n + l, n - l, 1, &scale, &h);
            if (scale != 0) {
                for (ptrdiff_t k = l; k < n; ++k)
                    e[k] = a[i * n + k] / h;
                for (ptrdiff_t j = l; j < m; ++j) {
                    double t = 0;
                    for (ptrdiff_t k = l; k < n; ++k)
                        t += a[j * n + k] * a[i * n + k];
                    for (ptrdiff_t k = l; k < n; ++k)
                        a[j * n + k] += t * e[k];
                }
                for (ptrdiff_t k = l; k < n; ++k)
                    a[i * n + k] *= scale;
            }
        }
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(e[i]));
    }
    return anorm;
}

// V from the row reflections kept in a.
void accumulate_right(ptrdiff_t n, const double* a, const double* e, double* v) {
    for (ptrdiff_t i = n - 1; i >= 0; --i) {
        ptrdiff_t l = i + 1;
        if (i < n - 1 && e[l] != 0) {
            for (ptrdiff_t j = l; j < n; ++j)
                v[j * n + i] = (a[i * n + j] / a[i * n + l]) / e[l];
            for (ptrdiff_t j = l; j < n; ++j) {
                double t = 0;
                for (ptrdiff_t k = l; k < n; ++k)
                    t += a[i * n + k] * v[k * n + j];
                for (ptrdiff_t k = l; k < n; ++k)
                    v[k * n + j] += t * v[k * n + i];
            }
        }
        for (ptrdiff_t j = l; j < n; ++j) {
            v[i * n + j] = 0;
            v[j * n + i] = 0;
        }
        v[i * n + i] = 1;
    }
}

// U, in place of a, from the column reflections kept in a.
void accumulate_left(ptrdiff_t n, double* a, ptrdiff_t m, const double* w) {
    for (ptrdiff_t i = std::min(m, n) - 1; i >= 0; --i) {
        ptrdiff_t l = i + 1;
        for (ptrdiff_t j = l; j < n; ++j)
            a[i * n + j] = 0;
        double g = w[i];
        if (g != 0) {
            g = 1 / g;
            for (ptrdiff_t j = l; j < n; ++j) {
                double s = 0;
                for (ptrdiff_t k = l; k < m; ++k)
                    s += a[k * n + i] * a[k * n + j];
                double t = (s / a[i * n + i]) * g;
                for (ptrdiff_t k = i; k < m; ++k)
                    a[k * n + j] += t * a[k * n + i];
            }
            for (ptrdiff_t k = i; k < m; ++k)
                a[k * n + i] *= g;
        } else {
            for (ptrdiff_t k = i; k < m; ++k)
                a[k * n + i] = 0;
        }
        a[i * n + i] += 1;
    }
}

// New column c of each of the rows takes old column index[c].
void permute_columns(double* a, ptrdiff_t rows, ptrdiff_t n, const int32_t* index, double* tmp) {
    for (ptrdiff_t r = 0; r < rows; ++r) {
        double* row = a + r * n;
        for (ptrdiff_t c = 0; c < n; ++c)
            tmp[c] = row[index[c]];
        std::copy(tmp, tmp + n, row);
    }
}

// ---------------------------------------------------------------------------
// Complex kernel.

cplx at(const SplitComplex& x, ptrdiff_t i) {
    return cplx(x.re[i], x.im[i]);
}
void put(const SplitComplex& x, ptrdiff_t i, cplx z) {
    x.re[i] = z.real();
    x.im[i] = z.imag();
}

// z scaled to modulus |z| + norm (norm itself when z is 0), the first element
// of a reflection vector.
cplx lead_element(cplx z, double norm) {
    double az = std::abs(z);
    return az != 0 ? z * ((az + norm) / az) : cplx(norm, 0);
}

// The phase of z (1 for 0).
cplx phase(cplx z) {
    double az = std::abs(z);
    return az != 0 ? z / az : cplx(1, 0);
}

// Reduces x (r-by-n, r >= n, stride n) to a real bidiagonal d, e (e[0] = 0)
// with non-negative entries. Column l keeps its left reflection vector from
// row l down, row l its right one from column l + 1 on.
void bidiagonalise_complex(const SplitComplex& x, ptrdiff_t r, ptrdiff_t n, double* d, double* e) {
    e[0] = 0;
    for (ptrdiff_t l = 0; l < n; ++l) {
        double sig2 = 0;
        for (ptrdiff_t k = l; k < r; ++k)
            sig2 += std::norm(at(x, k * n + l));
        if (sig2 <= kTiny) {
            d[l] = 0;
        } else {
            double dl = std::sqrt(sig2);
            d[l] = dl;
            double ax0 = std::abs(at(x, l * n + l));
            put(x, l * n + l, lead_element(at(x, l * n + l), dl));
            double h = dl * (ax0 + dl);
            for (ptrdiff_t j = l + 1; j < n; ++j) {
                cplx s = 0;
                for (ptrdiff_t k = l; k < r; ++k)
                    s += std::conj(at(x, k * n + l)) * at(x, k * n + j);
                s /= h;
                for (ptrdiff_t k = l; k < r; ++k) {
                    put(x, k * n + j, at(x, k * n + j) - s * at(x, k * n + l));
                }
            }
            // The diagonal, -phase * d, becomes d.
            cplx ph = -std::conj(phase(at(x, l * n + l)));
            for (ptrdiff_t j = l + 1; j < n; ++j)
                put(x, l * n + j, at(x, l * n + j) * ph);
        }
        if (l == n - 1) break;
        double rho2 = 0;
        for (ptrdiff_t j = l + 1; j < n; ++j)
            rho2 += std::norm(at(x, l * n + j));
        if (rho2 <= kTiny) {
            e[l + 1] = 0;
            continue;
        }
        double el = std::sqrt(rho2);
        e[l + 1] = el;
        double ay0 = std::abs(at(x, l * n + l + 1));
        put(x, l * n + l + 1, lead_element(at(x, l * n + l + 1), el));
        double h = el * (ay0 + el);
        for (ptrdiff_t k = l + 1; k < r; ++k) {
            cplx s = 0;
            for (ptrdiff_t j = l + 1; j < n; ++j)
                s += at(x, k * n + j) * std::conj(at(x, l * n + j));
            s /= h;
            for (ptrdiff_t j = l + 1; j < n; ++j) {
                put(x, k * n + j, at(x, k * n + j) - s * at(x, l * n + j));
            }
        }
        cplx ph = -std::conj(phase(at(x, l * n + l + 1)));
        for (ptrdiff_t k = l + 1; k < r; ++k)
            put(x, k * n + l + 1, at(x, k * n + l + 1) * ph);
    }
}

// A complex matrix under construction: rows by cols with a row stride.
struct Factor {
    SplitComplex z;
    ptrdiff_t rows;
    ptrdiff_t cols;
    bool wanted() const { return z.re != nullptr; }
    Cols real_cols() const { return Cols{z.re, rows, cols}; }
    void set_identity() const {
        for (ptrdiff_t i = 0; i < rows; ++i) {
            for (ptrdiff_t j = 0; j < cols; ++j) {
                z.re[i * cols + j] = i == j ? 1.0 : 0.0;
                z.im[i * cols + j] = 0;
            }
        }
    }
    void scale_row(ptrdiff_t i, cplx f) const {
        for (ptrdiff_t j = 0; j < cols; ++j)
            put(z, i * cols + j, at(z, i * cols + j) * f);
    }
};

// U := H_0 D_0 H_1 D_1 ... U_B: for each reflected column, from the last, row
// l is multiplied by -phase and every column reflected.
void apply_left(const SplitComplex& x, ptrdiff_t r, ptrdiff_t n, const double* d, const Factor& u) {
    for (ptrdiff_t l = n - 1; l >= 0; --l) {
        if (d[l] == 0) continue;
        cplx lead = at(x, l * n + l);
        u.scale_row(l, -phase(lead));
        double h = std::abs(lead) * d[l];
        for (ptrdiff_t c = 0; c < u.cols; ++c) {
            cplx s = 0;
            for (ptrdiff_t k = l; k < r; ++k)
                s += std::conj(at(x, k * n + l)) * at(u.z, k * u.cols + c);
            s /= h;
            for (ptrdiff_t k = l; k < r; ++k) {
                put(u.z, k * u.cols + c, at(u.z, k * u.cols + c) - s * at(x, k * n + l));
            }
        }
    }
}

// V := G_0 D'_0 G_1 D'_1 ... V_B, the right reflections in the same way.
void apply_right(const SplitComplex& x, ptrdiff_t n, const double* e, const Factor& v) {
    for (ptrdiff_t l = n - 2; l >= 0; --l) {
        if (e[l + 1] == 0) continue;
        cplx lead = at(x, l * n + l + 1);
        v.scale_row(l + 1, -std::conj(phase(lead)));
        double h = std::abs(lead) * e[l + 1];
        for (ptrdiff_t c = 0; c < v.cols; ++c) {
            cplx s = 0;
            for (ptrdiff_t j = l + 1; j < n; ++j)
                s += at(x, l * n + j) * at(v.z, j * v.cols + c);
            s /= h;
            for (ptrdiff_t j = l + 1; j < n; ++j) {
                put(v.z, j * v.cols + c, at(v.z, j * v.cols + c) - s * std::conj(at(x, l * n + j)));
            }
        }
    }
}

// Rows and columns of a work copy that the caller's factor has room for.
void copy_out(const Factor& from, const SplitComplex& to, ptrdiff_t rows, ptrdiff_t cols) {
    for (ptrdiff_t i = 0; i < rows; ++i) {
        for (ptrdiff_t j = 0; j < cols; ++j)
            put(to, i * cols + j, at(from.z, i * from.cols + j));
    }
}

// Where the complex kernel's scratch goes: the QR's d and e, the reflections'
// original d and e, then the padded copy and work copies when needed.
struct ComplexLayout {
    ptrdiff_t rows;    // of the working matrix: max(m, n)
    bool pad;          // m < n: an n-by-n zero-padded copy
    ptrdiff_t u_cols;  // columns of the U work copy; 0: none (U direct or not wanted)
    bool v_copy;       // an n-by-n V work copy
    ptrdiff_t doubles; // total

    ComplexLayout(ptrdiff_t m, ptrdiff_t n, ptrdiff_t a, ptrdiff_t b)
        : rows(std::max(m, n)), pad(m < n), u_cols(a > 0 && (m < n || a < n) ? std::max(a, n) : 0),
          v_copy(b > 0 && b < n) {
        doubles = 4 * n + (pad ? 2 * n * n : 0) + 2 * rows * u_cols + (v_copy ? 2 * n * n : 0);
    }
};

} // namespace

ptrdiff_t svd_real_scratch(ptrdiff_t n) {
    return n + doubles_for_ints(n);
}

bool svd_real(ptrdiff_t n, double* a, ptrdiff_t m, double* w, double* v, double* scratch) {
    double* e = scratch;
    double anorm = bidiagonalise_real(n, a, m, w, e);
    if (v) accumulate_right(n, a, e, v);
    accumulate_left(n, a, m, w);
    bool converged =
        bidiagonal_qr(w, e, n, Cols{a, m, n}, Cols{v, v ? n : 0, n}, QrRules{false, anorm, 30});
    if (!v) {
        sort_values(n, w, 1, true);
    } else if (n > 0) {
        // Ascending from the last element leaves w descending in memory.
        int32_t* index = ints_in(scratch + n);
        for (ptrdiff_t i = 0; i < n; ++i)
            index[i] = static_cast<int32_t>(i);
        sort_values_int_index(n, index + n - 1, w + n - 1, -1);
        permute_columns(a, m, n, index, scratch);
        permute_columns(v, n, n, index, scratch);
    }
    return converged && !any_nan(w, n);
}

ptrdiff_t svd_complex_values_scratch(ptrdiff_t m, ptrdiff_t n) {
    return svd_real_scratch(2 * n) + 4 * m * n + 2 * n;
}

bool svd_complex_values(ConstSplitComplex a, ptrdiff_t m, ptrdiff_t n, double* w, double* scratch) {
    double* big = scratch + svd_real_scratch(2 * n);
    double* values = big + 4 * m * n;
    ptrdiff_t cols = 2 * n;
    for (ptrdiff_t r = 0; r < m; ++r) {
        for (ptrdiff_t c = 0; c < n; ++c) {
            double re = a.re[r * n + c];
            double im = a.im[r * n + c];
            big[r * cols + c] = re;
            big[r * cols + n + c] = -im;
            big[(r + m) * cols + c] = im;
            big[(r + m) * cols + n + c] = re;
        }
    }
    // Every singular value of A appears twice among the 2n.
    bool converged = svd_real(cols, big, 2 * m, values, nullptr, scratch);
    for (ptrdiff_t i = 0; i < n; ++i)
        w[i] = values[2 * i];
    return converged;
}

ptrdiff_t svd_complex_scratch(ptrdiff_t m, ptrdiff_t n, ptrdiff_t a, ptrdiff_t b) {
    return ComplexLayout(m, n, a, b).doubles;
}

bool svd_complex(ptrdiff_t n, SplitComplex a, ptrdiff_t m, double* w, SplitComplex u, ptrdiff_t ua,
                 SplitComplex v, ptrdiff_t vb, double* scratch) {
    if (!u.re) ua = 0;
    if (!v.re) vb = 0;
    ComplexLayout layout(m, n, ua, vb);
    ptrdiff_t r = layout.rows;
    double* d = scratch;
    double* e = d + n;
    double* d0 = e + n;
    double* e0 = d0 + n;
    double* next = e0 + n;

    SplitComplex x = a;
    if (layout.pad) {
        x = SplitComplex{next, next + n * n};
        next += 2 * n * n;
        for (ptrdiff_t i = 0; i < n * n; ++i) {
            x.re[i] = i < m * n ? a.re[i] : 0.0;
            x.im[i] = i < m * n ? a.im[i] : 0.0;
        }
    }
    Factor uf{u, r, ua};
    if (layout.u_cols > 0) {
        uf = Factor{SplitComplex{next, next + r * layout.u_cols}, r, layout.u_cols};
        next += 2 * r * layout.u_cols;
    }
    Factor vf{v, n, vb};
    if (layout.v_copy) vf = Factor{SplitComplex{next, next + n * n}, n, n};

    bidiagonalise_complex(x, r, n, d0, e0);
    double t = 0;
    for (ptrdiff_t l = 0; l < n; ++l) {
        d[l] = d0[l];
        e[l] = e0[l];
        t = std::max(t, d0[l] + e0[l]);
    }
    if (uf.wanted()) uf.set_identity();
    if (vf.wanted()) vf.set_identity();
    Cols ucols = uf.real_cols();
    Cols vcols = vf.real_cols();
    bool converged = bidiagonal_qr(d, e, n, ucols, vcols, QrRules{true, kEps * t, 71});

    // Descending by selection, the first of equal values taken.
    for (ptrdiff_t i = 0; i + 1 < n; ++i) {
        ptrdiff_t best = i;
        for (ptrdiff_t j = i + 1; j < n; ++j) {
            if (d[j] > d[best]) best = j;
        }
        if (best == i) continue;
        std::swap(d[i], d[best]);
        ucols.swap(i, best);
        vcols.swap(i, best);
    }
    if (uf.wanted()) apply_left(x, r, n, d0, uf);
    if (vf.wanted()) apply_right(x, n, e0, vf);
    if (layout.u_cols > 0) copy_out(uf, u, m, ua);
    if (layout.v_copy) copy_out(vf, v, n, vb);
    std::copy(d, d + n, w);
    return converged && !any_nan(w, n);
}

} // namespace kern
