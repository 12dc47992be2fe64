// Reductions along one dimension: any and all; the statistical reductions
// sum ... kurtosis with median; the cumulative functions.
//
// A reduction pushes its result first and only then removes its arguments;
// the cumulative functions change the argument in place once every other
// argument has been read, and cannot fail after that.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "engine/core/numeric.h"
#include "engine/core/strings.h"
#include "engine/corefun/arith.h"
#include "engine/corefun/elements.h"
#include "engine/corefun/reduce.h"
#include "engine/kernels/sort.h"

namespace {

// A double array argument.
struct DoubleArg {
    // ndims, dims and count give the argument's shape as arg_get_ndarray reports it. re and im
    // point into the argument where it lies, so the cumulative functions write their result
    // straight into it.
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    double* re;
    double* im; // null when real
};

int double_arg(EngineContext* ctx, int position, DoubleArg* a) {
    int st = arg_get_ndarray(ctx, position, &a->ndims, a->dims, &a->count, &a->re, &a->im);
    return as_overload(st);
}

// Replaces the top n values by a result pushed by push().
template <class Push> int replace_args(EngineContext* ctx, int n, Push push) {
    // The result is pushed before anything is removed. If push() fails, all n arguments are still
    // on the stack. On success, the n values under the new top are dropped.
    if (int st = push()) return st;
    return stack_drop_below(ctx, 1, n);
}

// ---------------------------------------------------------------------------
// Statistical reductions.

struct Stat {
    // selector is one of the nine letters valid_stat accepts. core_reduce starts order at 2 and
    // weight at false, and stat_args overwrites only the field the selector uses.
    int selector;
    int order;   // moment
    bool weight; // var, std: divide by n
};

// One line of n elements lying stride apart.
struct Line {
    const double* re;
    const double* im; // null when real
    int64_t stride;
    int64_t n;
    // Both accessors scale the index by stride. im_at may be called only when im is not null.
    double at(int64_t m) const { return re[m * stride]; }
    double im_at(int64_t m) const { return im[m * stride]; }
};

std::complex<double> line_mean(const Line& x) {
    // n is at least 1 here, because core_reduce returns early for empty arguments. For a real line
    // si stays 0, so {1, 2, 6} gives {3, 0}.
    double sr = 0, si = 0;
    for (int64_t m = 0; m < x.n; ++m) {
        sr += x.at(m);
        if (x.im) si += x.im_at(m);
    }
    return {sr / double(x.n), si / double(x.n)};
}

// The k-th central moment (k >= 2) of real data: |x - mu|^k, negated for
// odd k below the mean.
double real_moment(const Line& x, double mu, int k) {
    // Example: {1, 2, 6} with mu 3 and k 3 gives deviations -2, -1, 3, so the terms are -8, -1 and
    // 27, and the result is 18 / 3 = 6.
    double s = 0;
    for (int64_t m = 0; m < x.n; ++m) {
        double d = x.at(m) - mu;
        double t = std::pow(std::fabs(d), k);
        s += (k % 2 && d < 0) ? -t : t;
    }
    return s / double(x.n);
}

// The same for complex data, each power in polar form.
std::complex<double> complex_moment(const Line& x, std::complex<double> mu, int k) {
    double sr = 0, si = 0;
    for (int64_t m = 0; m < x.n; ++m) {
        double dr = x.at(m) - mu.real(), di = x.im_at(m) - mu.imag();
        // exp(k/2 * log(r^2)) is r^k. A zero deviation gives log(0) = -inf and a modulus of 0,
        // which is correct because k is at least 2 on this path.
        double modulus = std::exp(k * 0.5 * std::log(dr * dr + di * di));
        double angle = k * std::atan2(di, dr);
        sr += modulus * std::cos(angle);
        si += modulus * std::sin(angle);
    }
    return {sr / double(x.n), si / double(x.n)};
}

std::complex<double> smith_divide(std::complex<double> a, std::complex<double> b) {
    double re, im;
    // Only repacks the out-parameters of complex_divide as a std::complex.
    complex_divide(a.real(), a.imag(), b.real(), b.imag(), &re, &im);
    return {re, im};
}

double sum_squares(const Line& x, std::complex<double> mu) {
    double s = 0;
    for (int64_t m = 0; m < x.n; ++m) {
        double dr = x.at(m) - mu.real();
        // For a real line the imaginary deviation counts as 0, so the sum is the squared modulus
        // of each deviation in both cases.
        double di = x.im ? x.im_at(m) - mu.imag() : 0.0;
        s += dr * dr + di * di;
    }
    return s;
}

std::complex<double> line_product(const Line& x) {
    double pr = 1, pi = 0;
    for (int64_t m = 0; m < x.n; ++m) {
        double cr = x.at(m), ci = x.im ? x.im_at(m) : 0.0;
        // A real line multiplies only the real parts, so pi stays 0.
        if (x.im == nullptr) {
            pr *= cr;
            continue;
        }
        double r = pr * cr - pi * ci;
        pi = pr * ci + pi * cr;
        pr = r;
    }
    return {pr, pi};
}

// The moments of order `order` for moment, 3 for skewness, 4 for kurtosis.
std::complex<double> moment_stat(const Stat& s, const Line& x) {
    std::complex<double> mu = line_mean(x);
    // Skewness and kurtosis fix k at 3 and 4, so the k == 0 and k == 1 shortcuts below are reached
    // only by moment.
    int k = s.selector == 'e' ? 3 : s.selector == 'k' ? 4 : s.order;
    if (k == 0) return {1, 0};
    if (k == 1) return {0, 0};
    if (x.im == nullptr) {
        double mk = real_moment(x, mu.real(), k);
        if (s.selector == 'M') return {mk, 0};
        double m2 = real_moment(x, mu.real(), 2);
        // Skewness is m3 / m2^1.5 and kurtosis is m4 / m2^2. For {1, 2, 6}, m2 = 14/3 and m3 = 6,
        // so skewness is 6 / (14/3)^1.5.
        return {s.selector == 'e' ? mk / std::pow(m2, 1.5) : mk / (m2 * m2), 0};
    }
    std::complex<double> mk = complex_moment(x, mu, k);
    if (s.selector == 'M') return mk;
    std::complex<double> m2 = complex_moment(x, mu, 2);
    if (s.selector == 'k') return smith_divide(mk, m2 * m2);
    // In the complex case, skewness divides by the cube of the principal square root of m2 rather
    // than by a real power.
    std::complex<double> root = std::sqrt(m2);
    return smith_divide(mk, root * root * root);
}

// The result of one line (median reorders the line's real parts).
std::complex<double> line_stat(const Stat& s, const Line& x, double* line_re) {
    // line_re is the argument's own real data at the line start. Median sorts it in place and
    // ignores the imaginary parts.
    switch (s.selector) {
    case 's': {
        double sr = 0, si = 0;
        for (int64_t m = 0; m < x.n; ++m) {
            sr += x.at(m);
            if (x.im) si += x.im_at(m);
        }
        return {sr, si};
    }
    case 'p':
        return line_product(x);
    case 'm':
        return line_mean(x);
    case 'd':
        return {median_select(line_re, x.stride, x.n), 0};
    case 'v':
    case 't': {
        // Example: {1, 2, 6} has a squared-deviation sum of 14. var gives 14 / 2 = 7 without the
        // weight and 14 / 3 with it; std is the square root of that value.
        double v = sum_squares(x, line_mean(x)) / double(s.weight ? x.n : x.n - 1);
        return {s.selector == 't' ? std::sqrt(v) : v, 0};
    }
    default:
        return moment_stat(s, x);
    }
}

bool valid_stat(int selector) {
    switch (selector) {
    case 's':
    case 'p':
    case 'm':
    case 'd':
    case 'v':
    case 't':
    case 'M':
    case 'e':
    case 'k':
        return true;
    default:
        return false;
    }
}

// Reads the arguments after x: the dimension (dim stays -1 when none) and
// the order or weight.
int stat_args(EngineContext* ctx, int n, Stat* s, int* dim) {
    // Moment, var and std take an extra argument: the order or the weight. It lies at position n -
    // 2, and the dimension, when given, is on top at position 0.
    bool third = s->selector == 'M' || s->selector == 'v' || s->selector == 't';
    if (n == (third ? 3 : 2)) {
        if (int st = reduce_arg_dim(ctx, 0, dim)) return st;
    }
    if (!third || n < 2) return 0;
    int position = n - 2;
    if (s->selector == 'M') {
        int32_t order;
        if (int st = arg_get_int_scalar(ctx, position, false, &order)) return as_overload(st);
        // A negative moment order is refused. An order of 0 or 1 is accepted and short-cut in
        // moment_stat.
        if (order < 0) return ST_OUT_OF_RANGE;
        s->order = order;
        return 0;
    }
    bool w;
    if (int st = arg_get_bool(ctx, position, &w)) return as_overload(st);
    s->weight = w;
    return 0;
}

// ---------------------------------------------------------------------------
// Cumulative functions.

struct Cumulative {
    // kind follows the opcode mapping: 0 sum, 1 product, 2 max, 3 min. re and im alias the
    // argument.
    int kind;
    double* re;
    double* im; // null when real
};

// c becomes c combined with its predecessor p (already combined).
void combine(const Cumulative& c, int64_t ci, int64_t pi) {
    double* re = c.re;
    double* im = c.im;
    switch (c.kind) {
    case 0:
        re[ci] += re[pi];
        if (im) im[ci] += im[pi];
        return;
    case 1:
        if (im) {
            double r = re[ci] * re[pi] - im[ci] * im[pi];
            im[ci] = re[ci] * im[pi] + im[ci] * re[pi];
            re[ci] = r;
        } else {
            re[ci] *= re[pi];
        }
        return;
    default: {
        bool max = c.kind == 2;
        bool take;
        if (im == nullptr) {
            // The running extreme replaces a NaN at the current element and keeps a NaN at the
            // predecessor. Example: cummax over {NaN, 3, 1} gives {NaN, 3, 3}.
            take = std::isnan(re[ci]) || (max ? re[ci] < re[pi] : re[ci] > re[pi]);
        } else if (std::isnan(re[ci]) || std::isnan(im[ci])) {
            take = true;
        } else {
            double c2 = re[ci] * re[ci] + im[ci] * im[ci];
            double p2 = re[pi] * re[pi] + im[pi] * im[pi];
            // Complex values are compared by squared modulus, and a tie takes the predecessor. A
            // NaN modulus at the predecessor keeps the current value.
            take = !std::isnan(c2) && !std::isnan(p2) && (max ? c2 <= p2 : c2 >= p2);
        }
        if (take) {
            re[ci] = re[pi];
            if (im) im[ci] = im[pi];
        }
        return;
    }
    }
}

// The direction string on top: empty or "f..." forward, "r..." reverse.
int direction_arg(EngineContext* ctx, bool* reverse) {
    uint16_t* units;
    int32_t len;
    if (int st = arg_get_string16(ctx, 0, &units, &len)) return st;
    *reverse = len > 0 && units[0] == 'r';
    return len == 0 || units[0] == 'f' || units[0] == 'r' ? 0 : ST_UNKNOWN_OPTION;
}

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers.

int reduce_arg_dim(EngineContext* ctx, int position, int* dim) {
    int32_t d;
    if (int st = arg_get_int_scalar(ctx, position, false, &d)) return as_overload(st);
    if (d < 1) return ST_BAD_DIMENSION;
    *dim = d - 1;
    return 0;
}

void reduce_shape(int* dim, DimWalk* walk, int ndims, const int32_t* dims, int32_t* out_dims) {
    // The result's dims copy the argument's, with dim set to 1. Example: {2, 3} along dim 1 gives
    // {2, 1}. A dim beyond ndims leaves the shape as it is.
    reduce_dim_setup(dim, walk, ndims, dims);
    for (int k = 0; k < ndims; ++k)
        out_dims[k] = dims[k];
    if (*dim < ndims) out_dims[*dim] = 1;
}

double median_select(double* data, int64_t stride, int64_t n) {
    for (int64_t m = 0; m < n; ++m)
        if (std::isnan(data[m * stride])) return data[m * stride];
    if (n == 1) return data[0];
    // A sort, not a selection around the last element: the same middle
    // values without the quadratic time of sorted input.
    kern::sort_values(n, data, stride, false);
    // Example: n = 4 sorted to {1, 2, 5, 9} gives mid 2 and (2 + 5) / 2 = 3.5. For n = 3, mid 1 is
    // the middle value.
    int64_t mid = n / 2;
    if (n % 2) return data[mid * stride];
    return (data[(mid - 1) * stride] + data[mid * stride]) / 2;
}

// ---------------------------------------------------------------------------
// Bodies.

int core_any_all(EngineContext* ctx, int n, int selector) {
    if (n < 1 || n > 2 || (selector != 0 && selector != 1)) return ST_BAD_ARGUMENT;
    ArrayView v;
    // Singles are refused: the retry on doubles gives their logical result.
    if (!array_view(ctx, n - 1, &v) || (elem_is_float(v.code) && elem_bytes(v.code) == 4))
        return ST_WRONG_ARG_TYPE;
    int dim = -1;
    if (n == 2) {
        if (int st = reduce_arg_dim(ctx, 0, &dim)) return st;
    }
    bool all = selector == 1;
    // An empty argument gives one logical scalar whether or not dim is given: true for all and
    // false for any.
    if (v.count == 0) return replace_args(ctx, n, [&] { return push_bool(ctx, all); });
    DimWalk w;
    int32_t out_dims[kMaxDims];
    reduce_shape(&dim, &w, v.ndims, v.dims, out_dims);
    uint8_t* out;
    if (int st = push_logical_array(ctx, v.ndims, out_dims, &out)) return st;
    with_truth(v, [&](auto truth) {
        for_each_line(w, [&](int64_t start, int64_t at) {
            bool r = all;
            // The scan stops at the first element whose truth differs from the identity value. For
            // any that is the first true element, and for all the first false one.
            for (int64_t m = 0; m < w.length && r == all; ++m)
                r = truth(start + m * w.stride);
            out[at] = r ? 1 : 0;
        });
    });
    return stack_drop_below(ctx, 1, n);
}

int core_reduce(EngineContext* ctx, int n, int selector) {
    if (n < 1 || n > 3 || !valid_stat(selector)) return ST_BAD_ARGUMENT;
    DoubleArg a;
    if (int st = double_arg(ctx, n - 1, &a)) return st;
    Stat s{selector, 2, false};
    int dim = -1;
    if (int st = stat_args(ctx, n, &s, &dim)) return st;
    bool has_dim = dim >= 0;
    if (a.count == 0) {
        return replace_args(ctx, n, [&] {
            if (has_dim) return push_empty(ctx);
            // Without a dimension, an empty argument gives 0 for sum, 1 for prod and NaN for every
            // other statistic. With a dimension, it gives [].
            return push_real(ctx, selector == 's' ? 0.0 : selector == 'p' ? 1.0 : NAN);
        });
    }
    // Along a dimension of extent 1, the sum, product and mean of each line is its single element,
    // so the argument itself stays as the result.
    bool keeps = selector == 's' || selector == 'p' || selector == 'm';
    if (keeps && has_dim && dim_extent(a.ndims, a.dims, dim) == 1)
        return stack_drop_below(ctx, 0, n - 1); // the argument is its own result
    DimWalk w;
    int32_t out_dims[kMaxDims];
    reduce_shape(&dim, &w, a.ndims, a.dims, out_dims);
    // var and std sum squared moduli, so their result stays real even for complex input.
    bool complex = a.im != nullptr && selector != 'v' && selector != 't';
    double *re, *im = nullptr;
    if (int st = push_ndarray(ctx, a.ndims, out_dims, &re, complex ? &im : nullptr)) return st;
    BreakCheck check(ctx);
    int halted = 0;
    for_each_line(w, [&](int64_t start, int64_t at) {
        if (halted != 0) return;
        Line x{a.re + start, a.im ? a.im + start : nullptr, w.stride, w.length};
        std::complex<double> r = line_stat(s, x, a.re + start);
        re[at] = r.real();
        if (im) im[at] = r.imag();
        // The break check counts the elements of each line. A nonzero status skips the remaining
        // lines, and the partial result is popped below.
        halted = check.step(w.length);
    });
    if (halted != 0) {
        pop_top(ctx);
        return halted;
    }
    return stack_drop_below(ctx, 1, n);
}

int core_cumulative(EngineContext* ctx, int n, int kind) {
    if (n < 1 || n > 3 || kind < 0 || kind > 3) return ST_BAD_ARGUMENT;
    DoubleArg a;
    if (int st = double_arg(ctx, n - 1, &a)) return st;
    bool reverse = false;
    int rest = n;
    // A char value on top is read as the direction only when there are at least two arguments.
    // rest then counts the arguments without it.
    if (n >= 2 && value_is_char(ctx, 0)) {
        if (int st = direction_arg(ctx, &reverse)) return st;
        --rest;
    }
    if (rest > 2) return ST_WRONG_TYPE;
    int dim = -1;
    if (rest == 2) {
        // The dimension sits just above x: at position 1 when a direction is on top, at position 0
        // otherwise.
        if (int st = reduce_arg_dim(ctx, n - 2, &dim)) return st;
    }
    DimWalk w;
    reduce_dim_setup(&dim, &w, a.ndims, a.dims);
    Cumulative c{kind, a.re, a.im};
    BreakCheck check(ctx);
    int halted = 0;
    // Empty arguments and lines of one element have nothing to combine, so the argument is
    // returned unchanged.
    if (a.count > 0 && w.length > 1) {
        for_each_line(w, [&](int64_t start, int64_t) {
            // A break check every kChunk elements of a line and after each.
            constexpr int64_t kChunk = 65536;
            // done starts at 1 because the first element in the walk direction has no predecessor.
            // Example: length 5 in reverse visits m = 3, 2, 1, 0, each combined with m + 1.
            for (int64_t done = 1; done < w.length && halted == 0; done += kChunk) {
                const int64_t end = std::min(w.length, done + kChunk);
                if (reverse) {
                    for (int64_t m = w.length - 1 - done; m > w.length - 1 - end; --m)
                        combine(c, start + m * w.stride, start + (m + 1) * w.stride);
                } else {
                    for (int64_t m = done; m < end; ++m)
                        combine(c, start + m * w.stride, start + (m - 1) * w.stride);
                }
                halted = check.step(end - done);
            }
        });
    }
    if (halted != 0) return halted;
    // The argument, now changed in place, is the result. Only the n - 1 values above it are
    // dropped.
    return stack_drop_below(ctx, 0, n - 1);
}
