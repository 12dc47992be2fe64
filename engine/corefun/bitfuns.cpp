// The bit functions. Every operand is seen as a BitView: its elements as
// patterns of w bits (the low 32 bits of a double's int64 truncation), a
// scalar repeated over the result. Arguments are converted in place before
// anything is pushed, by conversions that a second run leaves as they are,
// so a retry after growth sees the same values.
#include "engine/corefun/bitfuns.h"

#include <cstring>

#include "engine/core/indexing/subscripts.h"
#include "engine/core/numeric.h"
#include "engine/corefun/reduce.h"

namespace {

uint64_t width_mask(int w) {
    return w >= 64 ? ~uint64_t(0) : (uint64_t(1) << w) - 1;
}

// 2^n - 1, kept within w bits; n of 0 or less gives 0.
uint64_t low_mask(int64_t n, int w) {
    if (n <= 0) return 0;
    return n >= w ? width_mask(w) : (uint64_t(1) << n) - 1;
}

uint64_t shift_left(uint64_t x, int64_t k, int w) {
    return k >= w ? 0 : (x << k) & width_mask(w);
}

// An arithmetic shift copies the sign bit of the w-bit pattern.
uint64_t shift_right(uint64_t x, int64_t k, int w, bool arithmetic) {
    const bool negative = arithmetic && ((x >> (w - 1)) & 1) != 0;
    if (k >= w) return negative ? width_mask(w) : 0;
    uint64_t r = x >> k;
    if (negative) r |= width_mask(w) & ~(width_mask(w) >> k);
    return r;
}

uint64_t double_bits32(double x) {
    return uint32_t(uint64_t(double_to_int_wrap<int64_t>(x)));
}

struct BitView {
    uint8_t* data = nullptr;
    uint32_t code = ELEM_DOUBLE;
    int width = 32;
    bool is_signed = false; // of an integer class: right shifts are arithmetic
    int64_t count = 0;
    int64_t step = 1; // 0: a scalar repeated over the result

    bool is_double() const { return code == ELEM_DOUBLE; }
    int bytes() const { return is_double() ? 8 : width / 8; }
    // Element i of the view as a w-bit pattern.
    uint64_t bits(int64_t i) const {
        if (is_double()) {
            double x;
            std::memcpy(&x, data + 8 * i, 8);
            return double_bits32(x);
        }
        return int_elem_bits(data + i * bytes(), code) & width_mask(width);
    }
    // Element k of the result's walk.
    uint64_t operand(int64_t k) const { return bits(k * step); }
    // The integer value of element k of the walk (integer classes only).
    int64_t number(int64_t k) const {
        return int64_t(int_elem_bits(data + k * step * bytes(), code));
    }
    void put(int64_t i, uint64_t pattern) const {
        if (is_double()) {
            const double x = double(uint32_t(pattern));
            std::memcpy(data + 8 * i, &x, 8);
        } else {
            int_elem_store(data + i * bytes(), pattern, bytes());
        }
    }
};

// The value at a position as a bit operand: doubles and integer classes;
// 46 for singles, 47 for what is no array at all.
int bit_view(EngineContext* ctx, int position, BitView* b) {
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_ARG_TYPE;
    if (elem_is_float(v.code)) {
        if (v.code != ELEM_DOUBLE) return ST_WRONG_TYPE;
        *b = BitView{};
    } else {
        b->code = v.code;
        b->width = 8 * elem_bytes(v.code);
        b->is_signed = (v.code & ELEM_UNSIGNED) == 0;
    }
    b->data = v.data;
    b->count = v.count;
    b->step = v.count == 1 ? 0 : 1;
    return 0;
}

// A complex argument contributes its real part.
int make_real_at(EngineContext* ctx, int position) {
    ArrayView v;
    if (!array_view(ctx, position, &v) || !elem_is_complex(v.code)) return 0;
    roll_to_top(ctx, position);
    const int st = top_make_real(ctx);
    roll_back_to(ctx, position);
    return st;
}

// The value operated on: real, and text and truth values as uint16 and uint8.
int prepare_operand(EngineContext* ctx, int position) {
    if (int st = make_real_at(ctx, position)) return st;
    if (value_is_char(ctx, position)) return convert_to_int_class(ctx, position, 2, true, false);
    if (value_is_logical(ctx, position)) return convert_to_int_class(ctx, position, 1, true, false);
    return 0;
}

struct Shape {
    int ndims = 2;
    int32_t dims[kMaxDims] = {};
    int64_t count = 0;
};

// The common size of the top n values (20 when two arrays differ).
int common_shape(EngineContext* ctx, int n, Shape* s) {
    double* re[3];
    void* idata[3];
    return args_binary_operands(ctx, n, &s->ndims, s->dims, &s->count, re, nullptr, nullptr,
                                nullptr, idata, nullptr, nullptr, nullptr);
}

// Pushes an array of the class of `like` with the given dimensions.
int push_like(EngineContext* ctx, const BitView& like, int ndims, const int32_t* dims,
              BitView* out) {
    void* data;
    if (like.is_double()) {
        double* re;
        if (int st = push_ndarray(ctx, ndims, dims, &re, nullptr)) return st;
        data = re;
    } else {
        if (int st = push_int_array(ctx, ndims, dims, like.bytes(), !like.is_signed, &data))
            return st;
    }
    *out = like;
    out->data = static_cast<uint8_t*>(data);
    out->step = 1;
    return 0;
}

// A new array of the class of `a` and the common shape, element k being
// f(k), in place of the top n values.
template <class F> int fill_new(EngineContext* ctx, int n, const BitView& a, const Shape& s, F f) {
    BitView out;
    if (int st = push_like(ctx, a, s.ndims, s.dims, &out)) return st;
    for (int64_t k = 0; k < s.count; ++k)
        out.put(k, f(k));
    return stack_drop_below(ctx, 1, n);
}

// The integer operand at a position, converted to int32 or uint32 (the
// language's cast: truncated and wrapped).
int int_operand(EngineContext* ctx, int position, bool is_unsigned, BitView* b) {
    if (int st = convert_to_int_class(ctx, position, 4, is_unsigned, false)) return st;
    return bit_view(ctx, position, b);
}

// bitget and bitset share the reading of a, n and the check of n.
int bit_number_args(EngineContext* ctx, int nargin, BitView* a, BitView* n, Shape* s) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    if (int st = prepare_operand(ctx, nargin - 1)) return st;
    if (int st = int_operand(ctx, nargin - 2, false, n)) return st;
    if (nargin == 3) {
        if (int st = value_to_logical(ctx, 0)) return st;
    }
    if (int st = bit_view(ctx, nargin - 1, a)) return st;
    if (int st = common_shape(ctx, nargin, s)) return st;
    for (int64_t i = 0; i < n->count; ++i) {
        const int64_t bit = int64_t(int_elem_bits(n->data + 4 * i, n->code));
        if (bit < 1 || bit > a->width) return ST_INDEX_OUT_OF_RANGE;
    }
    return 0;
}

// The words of the Gray-code pair.
uint64_t gray(uint64_t x, int w, bool inverse) {
    if (!inverse) return x ^ (x >> 1);
    return w <= 32 ? gray_decode32(uint32_t(x)) : gray_decode64(x);
}

} // namespace

uint32_t gray_decode32(uint32_t x) {
    for (int s = 1; s <= 16; s *= 2) {
        const uint32_t shifted = x >> s;
        x ^= shifted;
        if (shifted <= 1) break; // the highest bit is reached: nothing more to fold
    }
    return x;
}

uint64_t gray_decode64(uint64_t x) {
    for (int s = 1; s <= 32; s *= 2) {
        const uint64_t shifted = x >> s;
        x ^= shifted;
        if (shifted <= 1) break;
    }
    return x;
}

int builtin_bitop(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    if (nargin != 2) return ST_BAD_ARGUMENT;
    if (int st = args_check(ctx, 2, nullptr)) return st;
    // A single operand is refused even beside a double, which would
    // otherwise make both doubles.
    for (int p = 0; p < 2; ++p) {
        ArrayView v;
        if (array_view(ctx, p, &v) && elem_is_float(v.code) && elem_bytes(v.code) == 4)
            return ST_WRONG_TYPE;
        if (int st = make_real_at(ctx, p)) return st;
    }
    if (int st = args_common_class(ctx, 2)) return st;
    Shape s;
    if (int st = common_shape(ctx, 2, &s)) return st;
    BitView a, b;
    if (int st = bit_view(ctx, 1, &a)) return st;
    if (int st = bit_view(ctx, 0, &b)) return st;
    // The result takes the place of the operand that is not a scalar, of a
    // when both are arrays or both scalars.
    const bool into_b = b.step == 1 && a.step == 0;
    BitView out = into_b ? b : a;
    out.step = 1;
    for (int64_t k = 0; k < s.count; ++k) {
        const uint64_t x = a.operand(k), y = b.operand(k);
        out.put(k, selector == '&' ? x & y : selector == '|' ? x | y : x ^ y);
    }
    return into_b ? stack_drop_below(ctx, 1, 1) : stack_drop_below(ctx, 0, 1);
}

int builtin_bitget(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 2) return ST_BAD_ARGUMENT;
    BitView a, n;
    Shape s;
    if (int st = bit_number_args(ctx, nargin, &a, &n, &s)) return st;
    return fill_new(ctx, nargin, a, s,
                    [&](int64_t k) { return (a.operand(k) >> (n.number(k) - 1)) & 1; });
}

int builtin_bitset(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 2 && nargin != 3) return ST_BAD_ARGUMENT;
    BitView a, n, v;
    Shape s;
    if (int st = bit_number_args(ctx, nargin, &a, &n, &s)) return st;
    if (nargin == 3) {
        if (int st = bit_view(ctx, 0, &v)) return st;
    }
    return fill_new(ctx, nargin, a, s, [&](int64_t k) {
        const uint64_t bit = uint64_t(1) << (n.number(k) - 1);
        const bool set = nargin == 2 || v.number(k) != 0;
        return set ? a.operand(k) | bit : a.operand(k) & ~bit;
    });
}

int builtin_bitcmp(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 1 && nargin != 2) return ST_BAD_ARGUMENT;
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    if (int st = prepare_operand(ctx, nargin - 1)) return st;
    BitView a;
    if (nargin == 1) {
        if (int st = bit_view(ctx, 0, &a)) return st;
        if (a.is_double()) return ST_WRONG_TYPE;
        for (int64_t i = 0; i < a.count; ++i)
            a.put(i, ~a.bits(i));
        return 0;
    }
    BitView n;
    if (int st = int_operand(ctx, 0, true, &n)) return st;
    if (int st = bit_view(ctx, 1, &a)) return st;
    Shape s;
    if (int st = common_shape(ctx, 2, &s)) return st;
    return fill_new(ctx, 2, a, s,
                    [&](int64_t k) { return low_mask(n.number(k), a.width) & ~a.operand(k); });
}

int builtin_bitshift(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin != 2 && nargin != 3) return ST_BAD_ARGUMENT;
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    if (int st = prepare_operand(ctx, nargin - 1)) return st;
    BitView a, shift, n;
    if (int st = int_operand(ctx, nargin - 2, false, &shift)) return st;
    if (nargin == 3) {
        if (int st = int_operand(ctx, 0, false, &n)) return st;
    }
    if (int st = bit_view(ctx, nargin - 1, &a)) return st;
    Shape s;
    if (int st = common_shape(ctx, nargin, &s)) return st;
    const bool arithmetic = !a.is_double() && a.is_signed;
    return fill_new(ctx, nargin, a, s, [&](int64_t k) {
        const int64_t by = shift.number(k);
        uint64_t r = by >= 0 ? shift_left(a.operand(k), by, a.width)
                             : shift_right(a.operand(k), -by, a.width, arithmetic);
        if (nargin == 3) r &= low_mask(n.number(k), a.width);
        return r;
    });
}

int builtin_bitreduce(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    if (nargin != 1 && nargin != 2) return ST_BAD_ARGUMENT;
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    if (int st = make_real_at(ctx, nargin - 1)) return st;
    ArrayView v;
    if (!array_view(ctx, nargin - 1, &v) || (v.kind != 0 && v.kind != BLOCK_NUMERIC_ARRAY) ||
        (elem_is_float(v.code) && v.code != ELEM_DOUBLE))
        return ST_WRONG_ARG_TYPE;
    int dim = -1;
    if (nargin == 2) {
        int32_t d;
        if (arg_get_int_scalar(ctx, 0, false, &d) != 0 || d < 1) return ST_BAD_DIMENSION;
        dim = d - 1;
    }
    BitView a, out;
    bit_view(ctx, nargin - 1, &a);
    DimWalk walk;
    int32_t out_dims[kMaxDims];
    reduce_shape(&dim, &walk, v.ndims, v.dims, out_dims);
    if (int st = push_like(ctx, a, v.ndims, out_dims, &out)) return st;
    const bool all = selector == '&';
    for_each_line(walk, [&](int64_t start, int64_t at) {
        uint64_t r = all ? width_mask(a.width) : 0;
        for (int64_t m = 0; m < walk.length; ++m) {
            const uint64_t x = a.bits(start + m * walk.stride);
            r = all ? r & x : r | x;
        }
        out.put(at, r);
    });
    return stack_drop_below(ctx, 1, nargin);
}

int builtin_graycode(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    if (nargin != 1) return ST_BAD_ARGUMENT;
    if (int st = args_check(ctx, 1, nullptr)) return st;
    if (int st = make_real_at(ctx, 0)) return st;
    ArrayView v;
    if (!array_view(ctx, 0, &v) || (v.kind != 0 && v.kind != BLOCK_NUMERIC_ARRAY) ||
        (elem_is_float(v.code) && v.code != ELEM_DOUBLE))
        return ST_WRONG_ARG_TYPE;
    const bool inverse = selector == 'i';
    if (v.code == ELEM_DOUBLE) {
        // All 64 bits of the truncation, returned unsigned.
        for (int64_t i = 0; i < v.count; ++i) {
            double x;
            std::memcpy(&x, v.data + 8 * i, 8);
            x = double(gray(uint64_t(double_to_int_wrap<int64_t>(x)), 64, inverse));
            std::memcpy(v.data + 8 * i, &x, 8);
        }
        return 0;
    }
    const int size = elem_bytes(v.code);
    const int w = 8 * size;
    for (int64_t i = 0; i < v.count; ++i) {
        uint8_t* p = v.data + i * size;
        int_elem_store(p, gray(int_elem_bits(p, v.code) & width_mask(w), w, inverse), size);
    }
    return 0;
}
