// Element-wise arithmetic on every numeric class, unary minus, the complex
// conjugate and the complex power.
//
// Two real double scalars are computed in the first operand's slot without
// any push; real double matrices in the place of the operands, in one pass
// (engine/core/indexing/real_in_place.h). Everything else is brought to one class, read through
// args_binary_operands (a one-element operand steps with stride 0, never
// expanded) and computed into a pushed result, which then replaces the
// operands. The scalar path and the general path share every element rule,
// so both give the same bits.
#include "engine/corefun/arith.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/base/intops.h"
#include "engine/core/context_fields.h"
#include "engine/core/indexing/real_in_place.h"
#include "engine/core/numeric.h"
#include "engine/corefun/elements.h"
#include "engine/kernels/complex_arith.h"

namespace {

// A getter's refusal of an operand lets the interpreter try an overload.

bool is_integral(double b) {
    return std::floor(b + 0.5) == b;
}

// The real power a^b; false when it is complex (a negative base and an
// exponent that is not integral). An infinite exponent is even; a square is
// a product, exact to the last bit on every path.
bool real_power(double a, double b, double* r) {
    if (b == 2) {
        *r = a * a;
        return true;
    }
    if (a >= 0 || (std::isnan(a) && !is_integral(b))) {
        *r = std::pow(a, b);
        return true;
    }
    if (!is_integral(b)) return false;
    double p = std::pow(std::fabs(a), b);
    *r = std::isfinite(b) && std::fmod(b, 2) != 0 ? -p : p;
    return true;
}

// Calls f with the real operation of a selector; false for '^', whose
// result may be complex, and for selectors that are no operator.
template <class F> bool with_real_op(int sel, F&& f) {
    switch (sel) {
    case ARITH_PLUS:
        f([](double x, double y) { return x + y; });
        return true;
    case ARITH_MINUS:
        f([](double x, double y) { return x - y; });
        return true;
    case ARITH_TIMES:
        f([](double x, double y) { return x * y; });
        return true;
    case ARITH_RDIVIDE:
        f([](double x, double y) { return x / y; });
        return true;
    case ARITH_REM:
        f([](double x, double y) { return kern::real_rem(x, y); });
        return true;
    case ARITH_MOD:
        f([](double x, double y) { return kern::real_mod(x, y); });
        return true;
    case ARITH_REALPOW:
        f([](double x, double y) { return std::pow(x, y); });
        return true;
    default:
        return false;
    }
}

// Two real double operands: the result in their place, in one pass.
int real_in_place(EngineContext* ctx, int sel, bool* done) {
    *done = false;
    switch (sel) {
    case ARITH_PLUS:
        return real_binary_in_place(ctx, kern::REAL_PLUS, done);
    case ARITH_MINUS:
        return real_binary_in_place(ctx, kern::REAL_MINUS, done);
    case ARITH_TIMES:
        return real_binary_in_place(ctx, kern::REAL_TIMES, done);
    case ARITH_RDIVIDE:
        return real_binary_in_place(ctx, kern::REAL_RDIVIDE, done);
    case ARITH_LDIVIDE:
        return real_binary_in_place(ctx, kern::REAL_LDIVIDE, done);
    case ARITH_REM:
        return real_binary_in_place(ctx, kern::REAL_REM, done);
    case ARITH_MOD:
        return real_binary_in_place(ctx, kern::REAL_MOD, done);
    default:
        return 0;
    }
}

bool valid_selector(int sel) {
    return with_real_op(sel, [](auto) {}) || sel == ARITH_POWER || sel == ARITH_LDIVIDE;
}

// The scalar path: two real plain double scalars, computed in place of the
// first; false when the result is not a real number.
bool scalar_pair_in_place(EngineContext* ctx, int sel) {
    const ValueDescriptor* a = value_desc(ctx, 1);
    const ValueDescriptor* b = value_desc(ctx, 0);
    if ((a->flags & kClassBits) != 0 || a->size != 1 || (b->flags & kClassBits) != 0 ||
        b->size != 1) {
        return false;
    }
    auto* p = reinterpret_cast<double*>(ctx->data_base + ctx->data_top - 2);
    double x = p[0], y = p[1], r = 0;
    if (sel == ARITH_LDIVIDE) {
        std::swap(x, y);
        sel = ARITH_RDIVIDE;
    }
    bool done = sel == ARITH_POWER ? real_power(x, y, &r)
                                   : with_real_op(sel, [&](auto op) { r = op(x, y); });
    if (!done) return false;
    p[0] = r;
    pop_top(ctx);
    return true;
}

// One operand of a loop: its parts and the step between its elements (0 for
// a one-element operand).
template <class T> struct Operand {
    const T* re;
    const T* im; // null when real
    int64_t step;
    double re_at(int64_t k) const { return double(re[k * step]); }
    double im_at(int64_t k) const { return im ? double(im[k * step]) : 0.0; }
};

template <class T> T to_class(double x) {
    if constexpr (sizeof(T) == 4)
        return double_to_single(x);
    else
        return x;
}

// ---------------------------------------------------------------------------
// Integer classes.

template <class T, class Op> void int_each(Operand<T> a, Operand<T> b, T* out, int64_t n, Op op) {
    for (int64_t k = 0; k < n; ++k)
        out[k] = op(a.re[k * a.step], b.re[k * b.step]);
}

template <class T> void int_binary(int sel, Operand<T> a, Operand<T> b, T* out, int64_t n) {
    switch (sel) {
    case ARITH_PLUS:
        int_each(a, b, out, n, wrap_add<T>);
        break;
    case ARITH_MINUS:
        int_each(a, b, out, n, wrap_sub<T>);
        break;
    case ARITH_TIMES:
        int_each(a, b, out, n, wrap_mul<T>);
        break;
    case ARITH_RDIVIDE:
        int_each(a, b, out, n, trunc_div<T>);
        break;
    case ARITH_REM:
        int_each(a, b, out, n, trunc_rem<T>);
        break;
    case ARITH_MOD:
        // Unsigned classes give 0 for a zero divisor, as the remainder does.
        if constexpr (std::is_signed_v<T>)
            int_each(a, b, out, n, floor_mod<T>);
        else
            int_each(a, b, out, n, trunc_rem<T>);
        break;
    }
}

// ---------------------------------------------------------------------------
// Floating-point classes (single computes in double and rounds).

template <class T> void real_binary(int sel, Operand<T> a, Operand<T> b, T* out, int64_t n) {
    with_real_op(sel, [&](auto op) {
        for (int64_t k = 0; k < n; ++k)
            out[k] = to_class<T>(op(a.re_at(k), b.re_at(k)));
    });
}

// Real operands of '^': the result turns complex at the first element that
// needs it (the elements before keep a zero imaginary part).
template <class T>
int real_power_fill(EngineContext* ctx, Operand<T> a, Operand<T> b, T* out, int64_t n) {
    T* im = nullptr;
    for (int64_t k = 0; k < n; ++k) {
        double x = a.re_at(k), y = b.re_at(k), r;
        if (!real_power(x, y, &r)) {
            if (im == nullptr) {
                void* p;
                if (int st = top_make_complex(ctx, &p)) return st;
                im = static_cast<T*>(p);
            }
            double i;
            complex_power(x, 0, y, 0, &r, &i);
            im[k] = to_class<T>(i);
        }
        out[k] = to_class<T>(r);
    }
    return 0;
}

template <class Op, class T>
void complex_each(Operand<T> a, Operand<T> b, T* re, T* im, int64_t n, Op op) {
    for (int64_t k = 0; k < n; ++k) {
        double r, i;
        op(a.re_at(k), a.im_at(k), b.re_at(k), b.im_at(k), &r, &i);
        re[k] = to_class<T>(r);
        im[k] = to_class<T>(i);
    }
}

// Either operand complex (rem and mod are refused before).
template <class T>
void complex_binary(int sel, Operand<T> a, Operand<T> b, T* re, T* im, int64_t n) {
    switch (sel) {
    case ARITH_PLUS:
        return complex_each(a, b, re, im, n,
                            [](double ar, double ai, double br, double bi, double* r, double* i) {
                                *r = ar + br;
                                *i = ai + bi;
                            });
    case ARITH_MINUS:
        return complex_each(a, b, re, im, n,
                            [](double ar, double ai, double br, double bi, double* r, double* i) {
                                *r = ar - br;
                                *i = ai - bi;
                            });
    case ARITH_TIMES:
        // A real operand scales the other's parts (no 0 * Inf terms).
        if (b.im == nullptr) {
            return complex_each(a, b, re, im, n,
                                [](double ar, double ai, double br, double, double* r, double* i) {
                                    *r = ar * br;
                                    *i = ai * br;
                                });
        }
        if (a.im == nullptr) {
            return complex_each(a, b, re, im, n,
                                [](double ar, double, double br, double bi, double* r, double* i) {
                                    *r = ar * br;
                                    *i = ar * bi;
                                });
        }
        return complex_each(a, b, re, im, n,
                            [](double ar, double ai, double br, double bi, double* r, double* i) {
                                *r = ar * br - ai * bi;
                                *i = ar * bi + ai * br;
                            });
    case ARITH_RDIVIDE:
        if (b.im == nullptr) {
            return complex_each(a, b, re, im, n,
                                [](double ar, double ai, double br, double, double* r, double* i) {
                                    *r = ar / br;
                                    *i = ai / br;
                                });
        }
        return complex_each(a, b, re, im, n, complex_divide);
    case ARITH_POWER:
        if (b.step == 0 && b.im == nullptr && b.re_at(0) == 2) {
            return complex_each(a, b, re, im, n,
                                [](double ar, double ai, double, double, double* r, double* i) {
                                    *r = ar * ar - ai * ai;
                                    *i = 2 * ar * ai;
                                });
        }
        return complex_each(a, b, re, im, n, complex_power);
    }
}

template <class T> Operand<T> operand(const BinaryOperands& o, int i, T* const* re, T* const* im) {
    return {re[i], im[i], o.non_scalar[i] ? 1 : 0};
}

template <class T>
int float_result(EngineContext* ctx, int sel, Operand<T> a, Operand<T> b, const BinaryOperands& o) {
    const bool complex = (a.im || b.im) && sel != ARITH_REALPOW;
    if (complex && (sel == ARITH_REM || sel == ARITH_MOD)) return ST_WRONG_TYPE;
    T *re, *im = nullptr;
    int st;
    if constexpr (sizeof(T) == 8)
        st = push_ndarray(ctx, o.ndims, o.dims, &re, complex ? &im : nullptr);
    else
        st = push_single_ndarray(ctx, o.ndims, o.dims, &re, complex ? &im : nullptr);
    if (st) return st;
    if (o.count > 0) {
        if (complex) {
            complex_binary(sel, a, b, re, im, o.count);
        } else if (sel == ARITH_POWER) {
            if ((st = real_power_fill(ctx, a, b, re, o.count))) return st;
        } else {
            real_binary(sel, a, b, re, o.count);
        }
    }
    return stack_drop_below(ctx, 1, 2);
}

int int_result(EngineContext* ctx, int sel, const BinaryOperands& o, int ia, int ib) {
    if (sel == ARITH_POWER || sel == ARITH_REALPOW) return ST_BAD_ARGUMENT;
    void* out;
    if (int st = push_int_array(ctx, o.ndims, o.dims, o.size[0], o.is_unsigned[0], &out)) return st;
    with_int_type(o.size[0], o.is_unsigned[0], [&](auto t) {
        using T = decltype(t);
        int_binary<T>(sel, {static_cast<const T*>(o.idata[ia]), nullptr, o.non_scalar[ia]},
                      {static_cast<const T*>(o.idata[ib]), nullptr, o.non_scalar[ib]},
                      static_cast<T*>(out), o.count);
    });
    return stack_drop_below(ctx, 1, 2);
}

template <class T> void negate_all(uint8_t* data, int64_t n) {
    auto* x = reinterpret_cast<T*>(data);
    for (int64_t k = 0; k < n; ++k)
        x[k] = -x[k];
}

// Two's-complement negation of n elements of `size` bytes.
void negate_ints(uint8_t* data, int64_t n, int size) {
    for (int64_t k = 0; k < n; ++k) {
        uint8_t* p = data + k * size;
        uint64_t bits = 0;
        std::memcpy(&bits, p, size_t(size));
        int_elem_store(p, wrap_neg(bits), size);
    }
}

} // namespace

int core_elementwise_binary(EngineContext* ctx, int sel) {
    if (!valid_selector(sel)) return ST_BAD_ARGUMENT;
    if (scalar_pair_in_place(ctx, sel)) return 0;
    bool done = false;
    if (int st = real_in_place(ctx, sel, &done); done || st) return st;
    if (int st = args_common_class(ctx, 2)) return as_overload(st);
    BinaryOperands o;
    if (int st = read_binary_operands(ctx, &o, true)) return as_overload(st);
    // a \ b is b / a.
    int ia = 1, ib = 0;
    if (sel == ARITH_LDIVIDE) {
        std::swap(ia, ib);
        sel = ARITH_RDIVIDE;
    }
    if (o.re[0] != nullptr) {
        return float_result<double>(ctx, sel, operand(o, ia, o.re, o.im),
                                    operand(o, ib, o.re, o.im), o);
    }
    if (o.sre[0] != nullptr) {
        return float_result<float>(ctx, sel, operand(o, ia, o.sre, o.sim),
                                   operand(o, ib, o.sre, o.sim), o);
    }
    return int_result(ctx, sel, o, ia, ib);
}

int core_uminus(EngineContext* ctx) {
    ValueDescriptor* d = value_desc(ctx, 0);
    if (desc_is_plain(d)) {
        negate_all<double>(reinterpret_cast<uint8_t*>(value_payload(ctx, 0)), d->size);
        return 0;
    }
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    const int64_t parts = v.count * (elem_is_complex(v.code) ? 2 : 1);
    if (elem_is_float(v.code)) {
        if (elem_bytes(v.code) == 8)
            negate_all<double>(v.data, parts);
        else
            negate_all<float>(v.data, parts);
        return 0;
    }
    negate_ints(v.data, v.count, elem_bytes(v.code));
    // Characters and logicals become the unsigned class of their width.
    d->kind = BLOCK_NUMERIC_ARRAY;
    return 0;
}

int core_conj(EngineContext* ctx) {
    ValueDescriptor* d = value_desc(ctx, 0);
    if (desc_is_plain(d)) {
        if (d->flags & VALUE_COMPLEX) {
            auto* p = reinterpret_cast<uint8_t*>(value_payload(ctx, 0));
            negate_all<double>(p + 8 * int64_t(d->size / 2), d->size / 2);
        }
        return 0;
    }
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    if (!elem_is_complex(v.code)) return 0;
    if (elem_bytes(v.code) == 8)
        negate_all<double>(array_imag(v), v.count);
    else
        negate_all<float>(array_imag(v), v.count);
    return 0;
}

void complex_power(double ar, double ai, double br, double bi, double* re, double* im) {
    if (br == 0 && bi == 0) {
        *re = 1;
        *im = 0;
        return;
    }
    if (ar == 0 && ai == 0) {
        *re = 0;
        *im = 0;
        return;
    }
    double log_abs, arg;
    if (ai == 0) {
        log_abs = std::log(std::fabs(ar));
        arg = ar >= 0 ? 0.0 : std::numbers::pi;
    } else {
        log_abs = std::log(std::hypot(ar, ai));
        arg = std::atan2(ai, ar);
    }
    const double m = std::exp(log_abs * br - arg * bi);
    const double phi = arg * br + log_abs * bi;
    *re = m * std::cos(phi);
    *im = m * std::sin(phi);
}

void complex_divide(double ar, double ai, double br, double bi, double* re, double* im) {
    const kern::Cx q = kern::smith_quotient({ar, ai}, {br, bi});
    *re = q.re;
    *im = q.im;
}
