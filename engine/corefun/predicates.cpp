// Element functions and tests of single values: abs, angle and sign of
// double arrays; class and shape tests; not, uplus and swapbytes; the
// floating-point and ASCII character-class tests and case conversion.
//
// Functions that keep the argument's class work in its own payload; tests
// push their logical result first and then drop the argument, so a full
// stack leaves the argument as it was for the retry after growth.
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/corefun/compare.h"

namespace {

// Replaces the top value by a 1-by-1 logical.
int replace_top_bool(EngineContext* ctx, bool b) {
    if (int st = push_bool(ctx, b)) return st;
    return stack_drop_below(ctx, 1, 1);
}

// The double array on top (plain or typed); false for other values.
struct DoubleTop {
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    double* re;
    double* im; // null when real
};

bool double_top(EngineContext* ctx, DoubleTop* a) {
    return arg_get_ndarray(ctx, 0, &a->ndims, a->dims, &a->count, &a->re, &a->im) == 0;
}

// Replaces the double array on top by a logical array of its shape holding
// test(re, im) per element.
template <class Test> int replace_by_test(EngineContext* ctx, const DoubleTop& a, Test test) {
    uint8_t* out;
    if (int st = push_logical_array(ctx, a.ndims, a.dims, &out)) return st;
    for (int64_t k = 0; k < a.count; ++k)
        out[k] = test(a.re[k], a.im ? a.im[k] : 0.0) ? 1 : 0;
    return stack_drop_below(ctx, 1, 1);
}

// The unit direction of a nonzero complex number, computed on parts scaled
// by the larger magnitude so that neither overflow nor underflow loses it;
// an infinite part counts as the dominant direction.
void complex_sign(double* re, double* im) {
    double s = std::fmax(std::fabs(*re), std::fabs(*im));
    if (s == 0 || std::isnan(s)) return; // 0 stays 0; NaN stays NaN
    double r, i;
    if (std::isinf(s)) {
        r = std::isinf(*re) ? std::copysign(1.0, *re) : std::copysign(0.0, *re);
        i = std::isinf(*im) ? std::copysign(1.0, *im) : std::copysign(0.0, *im);
    } else {
        r = *re / s;
        i = *im / s;
    }
    double m = std::hypot(r, i);
    *re = r / m;
    *im = i / m;
}

bool is_ascii_digit(uint16_t c) {
    return c >= '0' && c <= '9';
}
bool is_ascii_letter(uint16_t c) {
    return c < 0x80 && (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
bool is_ascii_space(uint16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// ---------------------------------------------------------------------------
// abs, angle, sign.

int core_abs(EngineContext* ctx) {
    DoubleTop a;
    if (!double_top(ctx, &a)) return ST_WRONG_ARG_TYPE;
    if (a.im == nullptr) {
        for (int64_t k = 0; k < a.count; ++k)
            a.re[k] = std::fabs(a.re[k]);
        return 0;
    }
    for (int64_t k = 0; k < a.count; ++k)
        a.re[k] = std::hypot(a.re[k], a.im[k]);
    return top_make_real(ctx);
}

int core_angle(EngineContext* ctx) {
    DoubleTop a;
    if (!double_top(ctx, &a)) return ST_WRONG_ARG_TYPE;
    if (a.im == nullptr) {
        // NaN takes the negative branch: pi.
        for (int64_t k = 0; k < a.count; ++k)
            a.re[k] = a.re[k] >= 0 ? 0.0 : std::numbers::pi;
        return 0;
    }
    for (int64_t k = 0; k < a.count; ++k)
        a.re[k] = std::atan2(a.im[k], a.re[k]);
    return top_make_real(ctx);
}

int core_sign(EngineContext* ctx) {
    DoubleTop a;
    if (!double_top(ctx, &a)) return ST_WRONG_ARG_TYPE;
    if (a.im == nullptr) {
        for (int64_t k = 0; k < a.count; ++k) {
            double x = a.re[k];
            a.re[k] = x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; // NaN gives 0
        }
        return 0;
    }
    for (int64_t k = 0; k < a.count; ++k)
        complex_sign(&a.re[k], &a.im[k]);
    return 0;
}

// ---------------------------------------------------------------------------
// Class and shape tests.

int core_ischar(EngineContext* ctx) {
    return replace_top_bool(ctx, value_is_char(ctx, 0));
}

int core_islogical(EngineContext* ctx) {
    return replace_top_bool(ctx, value_is_logical(ctx, 0));
}

int core_isnumeric(EngineContext* ctx) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    bool numeric =
        desc_is_plain(d) || (desc_class(d) == VALUE_TYPED && d->kind == BLOCK_NUMERIC_ARRAY);
    return replace_top_bool(ctx, numeric);
}

int core_isfloat(EngineContext* ctx) {
    ArrayView v;
    return replace_top_bool(ctx, array_view(ctx, 0, &v) && elem_is_float(v.code));
}

int core_isinteger(EngineContext* ctx) {
    ArrayView v;
    return replace_top_bool(ctx, array_view(ctx, 0, &v) && elem_is_int(v.code));
}

int core_isscalar(EngineContext* ctx) {
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    return replace_top_bool(ctx, v.count == 1);
}

int core_is_shape(EngineContext* ctx, int selector) {
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    bool two = v.ndims == 2;
    bool row = two && v.dims[0] <= 1;
    bool column = two && v.dims[1] <= 1;
    bool result;
    switch (selector) {
    case 'm':
        result = two;
        break;
    case 'r':
        result = row;
        break;
    case 'c':
        result = column;
        break;
    case 'v':
        result = row || column;
        break;
    default:
        return ST_BAD_ARGUMENT;
    }
    return replace_top_bool(ctx, result);
}

// ---------------------------------------------------------------------------
// not, uplus, swapbytes.

int core_not(EngineContext* ctx) {
    if (int st = value_to_logical(ctx, 0)) return as_overload(st);
    ArrayView v;
    array_view(ctx, 0, &v);
    for (int64_t k = 0; k < v.count; ++k)
        v.data[k] = v.data[k] == 0 ? 1 : 0;
    return 0;
}

int core_uplus(EngineContext* ctx) {
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    // Characters keep their units as uint16, logicals their bytes as uint8.
    if (v.kind == BLOCK_CHAR_ARRAY || v.kind == BLOCK_LOGICAL_ARRAY)
        value_desc(ctx, 0)->kind = BLOCK_NUMERIC_ARRAY;
    return 0;
}

int core_swapbytes(EngineContext* ctx) {
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    if (elem_is_complex(v.code)) {
        if (int st = top_make_real(ctx)) return st;
        array_view(ctx, 0, &v);
    }
    int size = elem_bytes(v.code);
    for (int64_t k = 0; k < v.count; ++k) {
        uint8_t* p = v.data + k * size;
        for (int i = 0, j = size - 1; i < j; ++i, --j)
            std::swap(p[i], p[j]);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Floating-point and character tests, case conversion.

int core_float_predicate(EngineContext* ctx, int selector) {
    DoubleTop a;
    if (!double_top(ctx, &a)) return ST_WRONG_ARG_TYPE;
    switch (selector) {
    case 'f':
        return replace_by_test(
            ctx, a, [](double re, double im) { return std::isfinite(re) && std::isfinite(im); });
    case 'i':
        return replace_by_test(
            ctx, a, [](double re, double im) { return std::isinf(re) || std::isinf(im); });
    case 'n':
        return replace_by_test(
            ctx, a, [](double re, double im) { return std::isnan(re) || std::isnan(im); });
    default:
        return ST_BAD_ARGUMENT;
    }
}

int core_char_class(EngineContext* ctx, int selector) {
    bool (*test)(uint16_t);
    switch (selector) {
    case 'd':
        test = is_ascii_digit;
        break;
    case 'l':
        test = is_ascii_letter;
        break;
    case 's':
        test = is_ascii_space;
        break;
    default:
        return ST_BAD_ARGUMENT;
    }
    ArrayView v;
    if (!value_is_char(ctx, 0) || !array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    uint8_t* out;
    if (int st = push_logical_array(ctx, v.ndims, v.dims, &out)) return st;
    const auto* units = reinterpret_cast<const uint16_t*>(v.data);
    // Whole units are tested: a unit above 0xff is in no ASCII class,
    // whatever its low byte.
    for (int64_t k = 0; k < v.count; ++k)
        out[k] = test(units[k]) ? 1 : 0;
    return stack_drop_below(ctx, 1, 1);
}

int core_case_convert(EngineContext* ctx, int selector) {
    if (selector != 'u' && selector != 'l') return ST_BAD_ARGUMENT;
    ArrayView v;
    if (!value_is_char(ctx, 0) || !array_view(ctx, 0, &v)) return ST_WRONG_ARG_TYPE;
    uint16_t from = selector == 'u' ? 'a' : 'A';
    auto* units = reinterpret_cast<uint16_t*>(v.data);
    for (int64_t k = 0; k < v.count; ++k)
        if (units[k] >= from && units[k] <= from + 25) units[k] ^= 0x20;
    return 0;
}
