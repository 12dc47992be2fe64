// Convolution and filtering on plain double matrices: conv, conv2, deconv,
// filter and addpol.
//
// Results are pushed first and accumulated in place; the arguments are
// removed only once nothing can fail, so a full stack (1, 3) leaves them for
// the retry after growth. conv2 polls the host's break request after each
// result row.
#include <algorithm>
#include <complex>
#include <cstring>
#include <string_view>

#include "engine/core/indexing/subscripts.h"
#include "engine/core/numeric.h"
#include "engine/corefun/signal.h"

namespace {

using cplx = std::complex<double>;

// The shape option of conv and conv2.
enum Shape { SHAPE_FULL, SHAPE_SAME, SHAPE_VALID };

// Reads the shape string at a position: 109 for text outside the table.
int read_shape(EngineContext* ctx, int position, Shape* shape) {
    // The shape name is copied into a buffer of eight characters; a longer string cannot match any
    // entry in the table, so its too-large status is reported as an unknown option.
    char text[8];
    int32_t n;
    int st = arg_get_string8_copy(ctx, position, text, sizeof text, &n);
    if (st == ST_TOO_LARGE) return ST_UNKNOWN_OPTION;
    if (st) return st;
    const std::string_view s(text, size_t(n));
    if (s.empty() || s == "full" || s == "f") {
        *shape = SHAPE_FULL;
    } else if (s == "same" || s == "s") {
        *shape = SHAPE_SAME;
    } else if (s == "valid" || s == "v") {
        *shape = SHAPE_VALID;
    } else {
        return ST_UNKNOWN_OPTION;
    }
    return 0;
}

// The result length along a dimension (below 1: empty) and the offset of
// its first element in the full result.
int64_t shape_length(Shape s, int64_t n, int64_t m) {
    // For n = 5 and m = 3 the lengths are 7 (full), 5 (same) and 3 (valid); a valid result with m
    // > n comes out at zero or below, and callers clamp or test it.
    return s == SHAPE_FULL ? n + m - 1 : s == SHAPE_SAME ? n : n - m + 1;
}
int64_t shape_offset(Shape s, int64_t m) {
    // With a kernel of m = 4 the same-shape result starts at element 1 of the full one ((4 - 1) /
    // 2) and the valid one at element 3, the first position where the whole kernel overlaps.
    return s == SHAPE_FULL ? 0 : s == SHAPE_SAME ? (m - 1) / 2 : m - 1;
}

// A plain matrix argument.
struct Mat {
    int32_t rows = 0, cols = 0;
    double* re = nullptr;
    double* im = nullptr; // null when real
    // A real matrix reads as complex with imaginary part 0, so the arithmetic below needs only one
    // complex path.
    cplx at(int64_t k) const { return {re[k], im ? im[k] : 0.0}; }
    bool empty() const { return rows == 0 || cols == 0; }
};

int get_mat(EngineContext* ctx, int position, Mat* m) {
    return as_overload(arg_get_matrix(ctx, position, &m->rows, &m->cols, &m->re, &m->im));
}

// Adds v to element k of a result with parts re and im (im null: real).
inline void accumulate(double* re, double* im, int64_t k, cplx v) {
    re[k] += v.real();
    if (im) im[k] += v.imag();
}

// One operand of conv seen along the convolved dimension: `len` elements
// `step` apart in each of `lines` lines `across` apart (one line repeats).
struct ConvView {
    // Matrices are read row-major (element (row, col) at row * cols + col), which the steps of
    // conv_view follow.
    const Mat* m;
    int64_t len, lines, step, across;
    cplx at(int64_t line, int64_t i) const {
        return m->at((lines == 1 ? 0 : line) * across + i * step);
    }
};

ConvView conv_view(const Mat& m, int dim) {
    // Along dimension 1 each column is a line: element i of column `line` is at i * cols + line.
    // Along dimension 2 each row is a line of cols consecutive elements.
    if (dim == 1) return {&m, m.rows, m.cols, m.cols, 1};
    return {&m, m.cols, m.rows, 1, m.cols};
}

} // namespace

// ---------------------------------------------------------------------------
// conv(a, b [, shape or dim]).

int core_conv(EngineContext* ctx, int nargin) {
    if (int st = args_check(ctx, nargin, "CC*")) return st;
    Shape shape = SHAPE_FULL;
    int dim = 0;
    if (nargin == 3) {
        if (value_is_char(ctx, 0)) {
            if (int st = read_shape(ctx, 0, &shape)) return st;
        } else {
            int32_t d;
            if (int st = arg_get_int_scalar(ctx, 0, false, &d)) return st;
            if (d != 1 && d != 2) return ST_BAD_DIMENSION;
            dim = d;
        }
    }
    const int base = nargin - 2; // position of b
    Mat a, b;
    if (int st = get_mat(ctx, base + 1, &a)) return st;
    if (int st = get_mat(ctx, base, &b)) return st;
    // Two row vectors convolve along rows; anything else goes down columns. For a 1-by-3 a and a
    // 3-by-1 b this gives dim 1: a becomes three lines of length 1 and b one line of length 3.
    if (dim == 0) dim = (a.rows == 1 && b.rows == 1) ? 2 : 1;
    if (a.empty() || b.empty()) {
        if (int st = push_empty(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    const ConvView x = conv_view(a, dim), k = conv_view(b, dim);
    // Line counts must agree unless one operand has a single line, which is then reused for every
    // line of the other.
    if (x.lines != k.lines && x.lines != 1 && k.lines != 1) return ST_INCOMPATIBLE_SIZE;
    const int64_t len = std::max<int64_t>(shape_length(shape, x.len, k.len), 0);
    const int64_t offset = shape_offset(shape, k.len);
    const int64_t lines = std::max(x.lines, k.lines);
    int32_t dims[2] = {int32_t(dim == 1 ? len : lines), int32_t(dim == 1 ? lines : len)};
    if (len > INT32_MAX) return ST_TOO_LARGE;
    const bool complex = a.im || b.im;
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, dims[0], dims[1], &re, complex ? &im : nullptr)) return st;
    const int64_t total = len * lines;
    // The result is accumulated with +=, so it must start at zero.
    std::fill(re, re + total, 0.0);
    if (im) std::fill(im, im + total, 0.0);
    // The result is len-by-lines for dim 1, so element t of a line lies lines apart; for dim 2 it
    // is lines-by-len and a line's elements are consecutive.
    const int64_t rstep = dim == 1 ? lines : 1, racross = dim == 1 ? 1 : len;
    for (int64_t line = 0; line < lines; ++line) {
        for (int64_t i = 0; i < x.len; ++i) {
            const cplx xi = x.at(line, i);
            // j starts where t = i + j - offset first reaches 0, and t only grows with j, so the
            // loop stops at the first t past the result. Same shape, k.len 3: offset 1, and i = 0
            // begins at j = 1 with t = 0.
            for (int64_t j = std::max<int64_t>(0, offset - i); j < k.len; ++j) {
                const int64_t t = i + j - offset;
                if (t >= len) break;
                accumulate(re, im, line * racross + t * rstep, xi * k.at(line, j));
            }
        }
    }
    return stack_drop_below(ctx, 1, nargin);
}

// ---------------------------------------------------------------------------
// conv2(a, k [, shape]).

int core_conv2(EngineContext* ctx, int nargin) {
    if (int st = args_check(ctx, nargin, "CC[S")) return st;
    Shape shape = SHAPE_FULL;
    if (nargin == 3) {
        if (int st = read_shape(ctx, 0, &shape)) return st;
    }
    const int base = nargin - 2;
    Mat a, k;
    if (int st = get_mat(ctx, base + 1, &a)) return st;
    if (int st = get_mat(ctx, base, &k)) return st;
    // Dropping the nargin - 1 top values leaves a, the deepest argument, as the result, whether a
    // or k is the empty one.
    if (a.empty() || k.empty()) return stack_drop_below(ctx, 0, nargin - 1); // a stays
    const int64_t r = a.rows, c = a.cols, p = k.rows, q = k.cols;
    if (shape == SHAPE_VALID && (r < p || c < q)) {
        if (int st = push_empty(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    const int64_t rows = shape_length(shape, r, p), cols = shape_length(shape, c, q);
    if (rows > INT32_MAX || cols > INT32_MAX) return ST_TOO_LARGE;
    // s and t are the row and column of a lying under the kernel's first element for result
    // element (0, 0). For p = 3: s = -2 for full and -1 for same.
    const int64_t s = shape == SHAPE_FULL ? 1 - p : shape == SHAPE_SAME ? -(p / 2) : 0;
    const int64_t t = shape == SHAPE_FULL ? 1 - q : shape == SHAPE_SAME ? -(q / 2) : 0;
    const bool complex = a.im || k.im;
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, int32_t(rows), int32_t(cols), &re, complex ? &im : nullptr))
        return st;
    for (int64_t i = 0; i < rows; ++i) {
        // Only the kernel rows whose row of a lies inside the matrix.
        const int64_t u0 = std::max<int64_t>(0, -(i + s)), u1 = std::min(p, r - (i + s));
        for (int64_t j = 0; j < cols; ++j) {
            const int64_t v0 = std::max<int64_t>(0, -(j + t)), v1 = std::min(q, c - (j + t));
            cplx sum = 0;
            for (int64_t u = u0; u < u1; ++u) {
                // a row i + s + u meets kernel row p - 1 - u, and krow - v walks that kernel row
                // from its last column back: the kernel is flipped in both directions, as
                // convolution requires.
                const int64_t arow = (i + s + u) * c + (j + t), krow = (p - 1 - u) * q + (q - 1);
                for (int64_t v = v0; v < v1; ++v)
                    sum += a.at(arow + v) * k.at(krow - v);
            }
            re[i * cols + j] = sum.real();
            if (im) im[i * cols + j] = sum.imag();
        }
        // A break pops the partial result, which leaves the arguments as they were.
        if (poll_break(ctx)) {
            pop_top(ctx);
            return ST_HALTED;
        }
    }
    return stack_drop_below(ctx, 1, nargin);
}

// ---------------------------------------------------------------------------
// [q, r] = deconv(a, b).

int core_deconv(EngineContext* ctx, int nargout) {
    Mat a, b;
    if (int st = get_mat(ctx, 1, &a)) return st;
    if (int st = get_mat(ctx, 0, &b)) return st;
    // Only vectors are divided, and the divisor must hold at least one coefficient.
    if ((a.rows > 1 && a.cols > 1) || (b.rows > 1 && b.cols > 1) || b.empty())
        return ST_INCOMPATIBLE_SIZE;
    const int64_t na = int64_t(a.rows) * a.cols, nb = int64_t(b.rows) * b.cols;
    const bool column = a.cols == 1 && a.rows > 1;
    const bool complex = a.im || b.im;
    const int outputs = nargout >= 2 ? 2 : 1;
    // Dividing 5 coefficients by 3 gives a quotient of 3 and a remainder of 2; a dividend shorter
    // than the divisor gives an empty quotient.
    const int64_t nq = std::max<int64_t>(na - nb + 1, 0), nr = nb - 1;

    // The division works on a copy of a's coefficients.
    DataScratch scratch(ctx);
    double *wre, *wim = nullptr;
    if (int st = scratch.take(na, &wre)) return st;
    if (complex) {
        if (int st = scratch.take(na, &wim)) return st;
    }
    for (int64_t i = 0; i < na; ++i) {
        wre[i] = a.re[i];
        if (wim) wim[i] = a.im ? a.im[i] : 0.0;
    }
    auto push_vector = [&](int64_t n, double** re, double** im) {
        int32_t m = int32_t(n);
        return push_matrix(ctx, column ? m : 1, column ? 1 : m, re, complex ? im : nullptr);
    };
    double *rre = nullptr, *rim = nullptr, *qre, *qim = nullptr;
    // The remainder is pushed first so that the quotient, the first output, ends on top.
    if (outputs == 2) {
        if (int st = push_vector(nr, &rre, &rim)) return st;
    }
    if (int st = push_vector(nq, &qre, &qim)) {
        // On failure this removes the remainder pushed before, when there is one.
        stack_drop_below(ctx, 0, outputs - 1);
        return st;
    }
    const cplx b0 = b.at(0);
    const double b0norm = std::norm(b0);
    for (int64_t i = 0; i < nq; ++i) {
        const cplx x{wre[i], wim ? wim[i] : 0.0};
        // The complex quotient multiplies by the conjugate and divides by |b0|^2; the real path
        // divides the real parts directly.
        const cplx qi = complex ? x * std::conj(b0) / b0norm : cplx(x.real() / b0.real());
        qre[i] = qi.real();
        if (qim) qim[i] = qi.imag();
        // Long division: qi times the divisor's remaining coefficients is taken from the next nb -
        // 1 working coefficients. Position i itself is left as it is, since it is never read
        // again.
        for (int64_t j = 1; j < nb; ++j) {
            const cplx d = b.at(j) * qi;
            wre[i + j] -= d.real();
            if (wim) wim[i + j] -= d.imag();
        }
    }
    // The remainder is the tail of what is left of a; positions before a's
    // first coefficient (a shorter than the divisor) are zero.
    for (int64_t k = 0; k < nr && rre; ++k) {
        // For na = 5 and nr = 2 the remainder is working elements 3 and 4. For na = 1 and nb = 4
        // the indices are -2, -1 and 0, so only the last entry takes a's coefficient.
        const int64_t from = na - nr + k;
        rre[k] = from >= 0 ? wre[from] : 0.0;
        if (rim) rim[k] = from >= 0 ? wim[from] : 0.0;
    }
    return stack_drop_below(ctx, outputs, 2);
}

// ---------------------------------------------------------------------------
// [y, zf] = filter(b, a, x [, zi [, dim]]).

namespace {

// Reads a coefficient row: 21 when empty, 105 when not one plain row.
int coefficient_row(EngineContext* ctx, int position, Mat* m) {
    int st = arg_get_matrix(ctx, position, &m->rows, &m->cols, &m->re, &m->im);
    if (st == ST_WRONG_TYPE) {
        int64_t count;
        // A value of another type is reported as empty when it has no elements, and otherwise as
        // not a plain row.
        if (arg_get_dims(ctx, position, nullptr, nullptr, &count) == 0 && count == 0)
            return ST_BAD_SIZE;
        return ST_NON_SCALAR;
    }
    if (st) return st;
    if (m->empty()) return ST_BAD_SIZE;
    return m->rows == 1 ? 0 : ST_NON_SCALAR;
}

} // namespace

int core_filter(EngineContext* ctx, int nargin, int nargout) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    // Arguments lie deepest first: b at nargin - 1, then a, then x; zi and dim, when given, lie
    // above x.
    const int pb = nargin - 1, pa = nargin - 2, px = nargin - 3;
    ArrayView xv;
    if (!array_view(ctx, px, &xv) || !elem_is_float(xv.code)) return ST_WRONG_ARG_TYPE;
    for (int p = nargin - 1; p >= 0; --p) {
        if (p == px) continue;
        // Every argument except x is converted in place; x has already been required to be of a
        // float class.
        if (int st = convert_to_float_class(ctx, p, false, nullptr)) return as_overload(st);
    }
    Mat b, a;
    if (int st = coefficient_row(ctx, pb, &b)) return st;
    if (int st = coefficient_row(ctx, pa, &a)) return st;
    // nb and na are the polynomial degrees; with 3 numerator and 2 denominator coefficients the
    // filter keeps order 2 state values.
    const int64_t nb = b.cols - 1, na = a.cols - 1, order = std::max(na, nb);

    int dim = -1;
    if (nargin == 5) {
        double d;
        if (int st = arg_get_real_scalar(ctx, 0, &d)) return st;
        int64_t di;
        if (!double_to_i64(d, &di) || double(di) != d || di < 1 || di > INT32_MAX)
            return ST_BAD_DIMENSION;
        // A dimension given as 1-based becomes 0-based, capped at kMaxDims; without one, -1 is
        // passed to reduce_dim_setup.
        dim = int(std::min<int64_t>(di - 1, kMaxDims));
    }
    array_view(ctx, px, &xv);
    DimWalk walk;
    reduce_dim_setup(&dim, &walk, xv.ndims, xv.dims);
    // Each sequence is one line of x along the filtered dimension: walk.length elements
    // walk.stride apart, one for every combination of the other indices.
    const int64_t sequences = walk.outer * walk.stride;

    // zi, when given and not empty: N rows and a column per sequence, or
    // one row of N for a single sequence.
    Mat zi;
    bool has_zi = false;
    if (nargin >= 4) {
        const int pz = nargin - 4;
        int st = arg_get_matrix(ctx, pz, &zi.rows, &zi.cols, &zi.re, &zi.im);
        if (st == ST_WRONG_TYPE) return ST_INCOMPATIBLE_SIZE;
        if (st) return st;
        has_zi = !zi.empty();
        // The state is read as z_at(i, s) = element i * sequences + s, so an order-by-sequences
        // matrix and, for one sequence, a 1-by-order row lie the same way in memory.
        const bool columns = zi.rows == order && zi.cols == sequences;
        const bool row = sequences == 1 && zi.rows == 1 && zi.cols == order;
        if (has_zi && !columns && !row) return ST_INCOMPATIBLE_SIZE;
    }
    const bool complex = a.im || b.im || elem_is_complex(xv.code) || (has_zi && zi.im);

    // Normalised coefficients in scratch: a(0) becomes 1.
    DataScratch scratch(ctx);
    cplx *bc, *ac;
    if (int st = scratch.take(b.cols, &bc)) return st;
    if (int st = scratch.take(a.cols, &ac)) return st;
    const cplx a0 = a.at(0);
    // When a(0) is exactly 1 the coefficients are copied unchanged instead of being divided.
    const bool unit = a0 == cplx(1, 0);
    for (int64_t i = 0; i <= nb; ++i)
        bc[i] = unit ? b.at(i) : b.at(i) * std::conj(a0) / std::norm(a0);
    for (int64_t i = 0; i <= na; ++i)
        ac[i] = unit ? a.at(i) : a.at(i) * std::conj(a0) / std::norm(a0);
    // ac[0] is set to exactly 1 whatever the division gave.
    ac[0] = 1;

    // zf, shaped as zi or N-by-sequences, then y shaped as x.
    double *zre, *zim = nullptr;
    const int32_t zr = has_zi ? zi.rows : int32_t(order),
                  zc = has_zi ? zi.cols : int32_t(sequences);
    // zf goes first so that y, the first output, ends on top.
    if (int st = push_matrix(ctx, zr, zc, &zre, complex ? &zim : nullptr)) return st;
    const int64_t zcount = int64_t(zr) * zc;
    for (int64_t k = 0; k < zcount; ++k) {
        zre[k] = has_zi ? zi.re[k] : 0.0;
        if (zim) zim[k] = has_zi && zi.im ? zi.im[k] : 0.0;
    }
    const bool single = elem_bytes(xv.code) == 4;
    void *yre, *yim = nullptr;
    int st = single ? push_single_ndarray(ctx, xv.ndims, xv.dims, reinterpret_cast<float**>(&yre),
                                          complex ? reinterpret_cast<float**>(&yim) : nullptr)
                    : push_ndarray(ctx, xv.ndims, xv.dims, reinterpret_cast<double**>(&yre),
                                   complex ? reinterpret_cast<double**>(&yim) : nullptr);
    if (st) {
        pop_top(ctx);
        return st;
    }
    // With zf and y pushed above it, x now lies two positions deeper.
    array_view(ctx, px + 2, &xv);
    auto x_at = [&](int64_t k) -> cplx {
        if (single) {
            const float* f = reinterpret_cast<const float*>(xv.data);
            // A complex array keeps all its real parts first and its imaginary parts after them,
            // count elements on.
            return {f[k], elem_is_complex(xv.code) ? f[xv.count + k] : 0.0f};
        }
        const double* d = reinterpret_cast<const double*>(xv.data);
        return {d[k], elem_is_complex(xv.code) ? d[xv.count + k] : 0.0};
    };
    auto y_set = [&](int64_t k, cplx v) {
        if (single) {
            static_cast<float*>(yre)[k] = double_to_single(v.real());
            if (yim) static_cast<float*>(yim)[k] = double_to_single(v.imag());
            return;
        }
        static_cast<double*>(yre)[k] = v.real();
        if (yim) static_cast<double*>(yim)[k] = v.imag();
    };
    auto z_at = [&](int64_t i, int64_t s) {
        return cplx{zre[i * sequences + s], zim ? zim[i * sequences + s] : 0.0};
    };
    auto z_set = [&](int64_t i, int64_t s, cplx v) {
        zre[i * sequences + s] = v.real();
        if (zim) zim[i * sequences + s] = v.imag();
    };
    // Transposed direct form II: y = b0 x + z0, then z(i) = b(i+1) x + z(i+1) - a(i+1) y.
    // Increasing i reads z(i+1) before it is overwritten. For order 1: y = b0 x + z0 and z0
    // becomes b1 x - a1 y.
    for (int64_t o = 0; o < walk.outer; ++o) {
        for (int64_t in = 0; in < walk.stride; ++in) {
            // Sequence `in` of block o starts at o * length * stride + in, and its elements lie
            // stride apart.
            const int64_t seq = o * walk.stride + in, start = o * walk.length * walk.stride + in;
            for (int64_t n = 0; n < walk.length; ++n) {
                const int64_t k = start + n * walk.stride;
                const cplx xn = x_at(k);
                const cplx yn = bc[0] * xn + (order > 0 ? z_at(0, seq) : 0.0);
                for (int64_t i = 0; i < order; ++i) {
                    cplx z = i < nb ? bc[i + 1] * xn : 0.0;
                    if (i + 1 < order) z += z_at(i + 1, seq);
                    if (i < na) z -= ac[i + 1] * yn;
                    z_set(i, seq, z);
                }
                y_set(k, yn);
            }
        }
    }
    // With one output, zf, which lies under y, is removed first; then the nargin arguments under
    // the outputs go.
    if (nargout < 2) stack_drop_below(ctx, 1, 1);
    return stack_drop_below(ctx, nargout < 2 ? 1 : 2, nargin);
}

// ---------------------------------------------------------------------------
// addpol(a, b): aligned on the last coefficient.

int core_addpol(EngineContext* ctx) {
    Mat a, b;
    if (int st = get_mat(ctx, 1, &a)) return st;
    if (int st = get_mat(ctx, 0, &b)) return st;
    // An empty b is dropped, leaving a; an empty a is dropped from under b, leaving b.
    if (b.empty()) return stack_drop_below(ctx, 0, 1);
    if (a.empty()) return stack_drop_below(ctx, 1, 1);
    const int32_t rows = std::max(a.rows, b.rows), cols = std::max(a.cols, b.cols);
    const bool complex = a.im || b.im;
    auto add_into = [&](double* re, double* im, const Mat& m) {
        for (int64_t i = 0; i < m.rows; ++i) {
            for (int64_t j = 0; j < m.cols; ++j) {
                // Operands are aligned on their last row and column. a = [1 2 3] plus b = [4 5]
                // puts b into columns 1 and 2, giving [1 6 8].
                const int64_t to = (i + rows - m.rows) * cols + (j + cols - m.cols);
                re[to] += m.re[i * m.cols + j];
                // A real operand adds nothing to the imaginary part, which the target already
                // holds.
                if (im && m.im) im[to] += m.im[i * m.cols + j];
            }
        }
    };
    // An operand of the result's shape and complexity takes the sum in place.
    if (a.rows == rows && a.cols == cols && bool(a.im) == complex) {
        add_into(a.re, a.im, b);
        pop_top(ctx);
        return 0;
    }
    if (b.rows == rows && b.cols == cols && bool(b.im) == complex) {
        add_into(b.re, b.im, a);
        // b takes the sum, and a is removed from under it.
        return stack_drop_below(ctx, 1, 1);
    }
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, rows, cols, &re, complex ? &im : nullptr)) return st;
    // The new matrix is cleared from re over the size recorded for it, so the two operands can be
    // added into it.
    std::memset(re, 0, size_t(value_desc(ctx, 0)->size) * 8);
    // After the push, a and b lie at positions 2 and 1, and their matrices are read again from
    // there.
    get_mat(ctx, 2, &a);
    get_mat(ctx, 1, &b);
    add_into(re, im, a);
    add_into(re, im, b);
    return stack_drop_below(ctx, 1, 2);
}
