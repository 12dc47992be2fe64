// Loops and case tests.
//
// The pass count of a loop lives in bits 7-31 of its value's flags: a
// range loop computes element k from its state and the count of its range
// each pass, so the state row never changes while it runs, except that a
// long loop over integer values moves its first element forward (folding
// the count into the row) every 2^24 passes, before the flag bits run out.
// A failed push leaves the count as it was, so the instruction can run
// again.
#include "engine/core/loops.h"

#include <cmath>
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/core/containers.h"
#include "engine/core/indexing/indexref.h"
#include "engine/core/indexing/subscripts.h"
#include "engine/core/interp_ops.h"
#include "engine/core/numeric.h"
#include "engine/core/range_count.h"
#include "engine/core/upcalls.h"

namespace {

constexpr uint32_t kPassUnit = kLoopPassUnit;
constexpr uint32_t kMaxPasses = 0xffffffffu >> 7; // what bits 7-31 hold
constexpr uint32_t kFoldPasses = kLoopFoldPasses;
constexpr double kTwo53 = 9007199254740992.0;

uint32_t passes_of(const ValueDescriptor* d) {
    return d->flags >> 7;
}

// Whole numbers well inside 2^53, where first + k stays exact and
// range_count(first, 1, last) is last - first + 1.
bool unit_step_count_is_exact(double first, double last) {
    constexpr double kLimit = 2147483648.0;
    return std::fabs(first) < kLimit && std::fabs(last) < kLimit && std::trunc(first) == first &&
           std::trunc(last) == last;
}

// ---------------------------------------------------------------------------
// Range states.

struct RangeState {
    ArrayView v;
    bool is_int;
    bool down;                         // an unsigned row counting down (four elements)
    double first[2], step[2], last[2]; // floats: {real, imaginary}
    uint64_t bits[3];                  // integers: first, step, last
};

int read_range_state(EngineContext* ctx, RangeState* s) {
    ArrayView& v = s->v;
    if (!array_view(ctx, 0, &v) || v.count < 2 || v.count > 4) return ST_ILLEGAL;
    const int n = int(v.count);
    const int last = n == 2 ? 1 : 2;
    s->is_int = elem_is_int(v.code);
    s->down = n == 4;
    if (s->is_int) {
        const int size = elem_bytes(v.code);
        s->bits[0] = int_elem_bits(v.data, v.code);
        s->bits[1] = n == 2 ? 1 : int_elem_bits(v.data + size, v.code);
        s->bits[2] = int_elem_bits(v.data + last * size, v.code);
        return 0;
    }
    if (n == 4) return ST_ILLEGAL;
    ArrayView im = v;
    im.data = array_imag(v);
    im.code = v.code & ~1u;
    const bool complex = elem_is_complex(v.code);
    auto part = [&](int i, double* out) {
        out[0] = array_elem_real(v, i);
        out[1] = complex ? array_elem_real(im, i) : 0.0;
    };
    part(0, s->first);
    part(last, s->last);
    s->step[0] = 1;
    s->step[1] = 0;
    if (n == 3) part(1, s->step);
    return 0;
}

uint64_t state_count(const RangeState& s) {
    if (s.is_int) return int_range_count(s.v.code, s.bits[0], s.bits[1], s.bits[2], s.down);
    if (elem_is_complex(s.v.code)) return uint64_t(range_count_complex(s.first, s.step, s.last));
    return uint64_t(range_count(s.first[0], s.step[0], s.last[0]));
}

// Element k of the range, in the state's class.
int push_state_element(EngineContext* ctx, const RangeState& s, uint64_t k) {
    const int32_t one[2] = {1, 1};
    if (s.is_int) {
        uint8_t* p;
        if (int st = push_array_like(ctx, s.v.kind, s.v.code, 2, one, &p)) return st;
        int_elem_store(p, int_range_element(s.bits[0], s.bits[1], k), elem_bytes(s.v.code));
        return 0;
    }
    const bool complex = elem_is_complex(s.v.code);
    const double re = range_element(s.first[0], s.step[0], int64_t(k));
    const double im = range_element(s.first[1], s.step[1], int64_t(k));
    if (elem_bytes(s.v.code) == 8) return complex ? push_complex(ctx, re, im) : push_real(ctx, re);
    float *r, *i;
    if (int st = push_single_ndarray(ctx, 2, one, &r, complex ? &i : nullptr)) return st;
    r[0] = range_single(re);
    if (complex) i[0] = range_single(im);
    return 0;
}

// Moves the first element of the state on top forward by `passes` elements
// when the elements that follow stay exactly the same: always for integers,
// for floats when first and step are integers below 2^53.
bool fold_state(const RangeState& s, uint64_t passes, uint64_t count) {
    if (s.is_int) {
        int_elem_store(s.v.data, int_range_element(s.bits[0], s.bits[1], passes),
                       elem_bytes(s.v.code));
        return true;
    }
    if (elem_is_complex(s.v.code)) return false;
    const double first = s.first[0], step = s.step[0];
    const double moved = range_element(first, step, int64_t(passes));
    if (std::trunc(first) != first || std::trunc(step) != step || !(std::fabs(moved) < kTwo53))
        return false;
    if (range_count(moved, step, s.last[0]) != int64_t(count - passes)) return false;
    if (elem_bytes(s.v.code) == 8) {
        std::memcpy(s.v.data, &moved, 8);
        return true;
    }
    const float f = range_single(moved);
    if (double(f) != moved) return false;
    std::memcpy(s.v.data, &f, 4);
    return true;
}

// ---------------------------------------------------------------------------
// Loops over values.

// Column n (1-based) of the plain matrix on top, as a new column.
int push_column(EngineContext* ctx, uint32_t n) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    const int32_t cols = d->kind;
    if (cols <= 0 || n > uint32_t(cols)) return ST_INDEX_OUT_OF_RANGE;
    const bool complex = d->flags & VALUE_COMPLEX;
    const int64_t rows = d->size / (int64_t(cols) * (complex ? 2 : 1));
    if (rows == 1 && !complex)
        return push_real(ctx, reinterpret_cast<double*>(value_payload(ctx, 0))[n - 1]);
    double *re, *im = nullptr;
    if (int st = push_matrix(ctx, int32_t(rows), 1, &re, complex ? &im : nullptr)) return st;
    const double* x = reinterpret_cast<const double*>(value_payload(ctx, 1)) + (n - 1);
    for (int64_t i = 0; i < rows; ++i) {
        re[i] = x[i * cols];
        if (complex) im[i] = x[(rows + i) * cols];
    }
    return 0;
}

int push_list_element(EngineContext* ctx, uint32_t n) {
    int64_t count;
    if (int st = arg_get_list(ctx, 0, &count, nullptr)) return st;
    if (n > count) return ST_INDEX_OUT_OF_RANGE;
    return arg_push_element(ctx, 0, n);
}

// value(:, n, :, ..., :) of the array or container on top.
int push_slice(EngineContext* ctx, uint32_t n) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (arg_get_dims(ctx, 0, &nd, dims, &count) == 0 && count == 0) return ST_INDEX_OUT_OF_RANGE;
    const int32_t mark = ctx->desc_top;
    const int32_t one[2] = {1, 1};
    void* p;
    if (int st = push_int_array(ctx, 2, one, 4, false, &p)) return st;
    const int32_t index = int32_t(n);
    std::memcpy(p, &index, 4);
    const uint32_t all_but_second = 0xffffu & ~2u;
    const int st = index_select(ctx, kMaxSubscripts, all_but_second, 1);
    // A failed selection leaves what it had pushed above the value.
    if (st) stack_drop_below(ctx, 0, (ctx->desc_top - mark) / 3);
    return st;
}

// ---------------------------------------------------------------------------
// Case tests.

// A number compared exactly: integers by value, floats by both parts.
struct Number {
    bool integral;
    bool is_unsigned;
    uint64_t bits;
    double re, im;
};

Number number_at(const ArrayView& v, int64_t i) {
    Number x{};
    if (elem_is_int(v.code)) {
        x.integral = true;
        x.is_unsigned = v.code & ELEM_UNSIGNED;
        x.bits = int_elem_bits(v.data + i * elem_bytes(v.code), v.code);
        return x;
    }
    x.re = array_elem_real(v, i);
    if (elem_is_complex(v.code)) {
        ArrayView im = v;
        im.data = array_imag(v);
        im.code = v.code & ~1u;
        x.im = array_elem_real(im, i);
    }
    return x;
}

bool integer_equals(const Number& a, double x) {
    if (std::trunc(x) != x) return false; // also NaN and the infinities
    if (a.is_unsigned) {
        uint64_t u;
        return double_to_u64(x, &u) && u == a.bits;
    }
    int64_t s;
    return double_to_i64(x, &s) && s == int64_t(a.bits);
}

bool numbers_equal(const Number& a, const Number& b) {
    if (a.integral && b.integral) {
        if (a.is_unsigned == b.is_unsigned) return a.bits == b.bits;
        const Number& s = a.is_unsigned ? b : a;
        return int64_t(s.bits) >= 0 && a.bits == b.bits;
    }
    if (a.integral) return b.im == 0 && integer_equals(a, b.re);
    if (b.integral) return a.im == 0 && integer_equals(b, a.re);
    return a.re == b.re && a.im == b.im;
}

bool same_text(const ArrayView& a, const ArrayView& b) {
    return a.count == b.count && std::memcmp(a.data, b.data, size_t(a.count) * 2) == 0;
}

// The switch value: nothing (empty), a number or a text.
struct SwitchValue {
    enum Kind { NOTHING, NUMBER, TEXT } kind;
    Number number;
    ArrayView text;
};

int read_switch_value(EngineContext* ctx, SwitchValue* s) {
    ArrayView v;
    if (!array_view(ctx, 1, &v)) return ST_WRONG_TYPE;
    s->kind = SwitchValue::NOTHING;
    if (v.kind == BLOCK_CHAR_ARRAY) {
        s->kind = SwitchValue::TEXT;
        s->text = v;
        return 0;
    }
    if (v.count == 0) return 0;
    if (v.kind == 0 && v.count != 1) return ST_WRONG_TYPE;
    if (v.ndims != 2 || v.count != 1) return ST_BAD_SIZE;
    s->kind = SwitchValue::NUMBER;
    s->number = number_at(v, 0);
    return 0;
}

// A list or cell of case values: the first element that matches decides.
int match_any_element(EngineContext* ctx, const SwitchValue& s, bool* match) {
    int64_t count;
    uint64_t* r;
    if (int st = arg_get_container(ctx, 0, 'c', nullptr, nullptr, &count, nullptr, &r)) return st;
    for (int64_t e = 0; e < count; ++e, r = record_next(r)) {
        ArrayView v;
        const bool array = record_array_view(reinterpret_cast<ValueRecord*>(r), &v);
        if (!array || (v.kind == BLOCK_CHAR_ARRAY) != (s.kind == SwitchValue::TEXT))
            return ST_WRONG_TYPE;
        if (s.kind == SwitchValue::TEXT) {
            *match = same_text(s.text, v);
        } else {
            if (v.kind != 0) return ST_NOT_SUPPORTED;
            if (v.count != 1) return ST_BAD_SIZE;
            *match = numbers_equal(s.number, number_at(v, 0));
        }
        if (*match) return 0;
    }
    return 0;
}

// A numeric or logical case value: a plain matrix matches when any element
// equals the switch value, any other array when every element does.
bool match_numbers(const SwitchValue& s, const ArrayView& c) {
    if (c.count == 0) return false;
    const bool any = c.kind == 0;
    for (int64_t i = 0; i < c.count; ++i)
        if (numbers_equal(s.number, number_at(c, i)) == any) return any;
    return !any;
}

} // namespace

// ---------------------------------------------------------------------------
// Range loops.

int make_range_state(EngineContext* ctx, int n) {
    if (n < 2 || n > 3) return ST_ILLEGAL;
    bool scalars = true;
    for (int i = 0; i < n && scalars; ++i) {
        const ValueDescriptor* d = value_desc(ctx, i);
        scalars =
            desc_is_plain(d) && d->kind == 1 && d->size == ((d->flags & VALUE_COMPLEX) ? 2 : 1);
    }
    if (!scalars) {
        const bool down = n == 3 && colon_step_counts_down(ctx, 1);
        if (int st = args_common_class(ctx, n)) return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
        ArrayView v;
        for (int i = 0; i < n; ++i)
            if (!array_view(ctx, i, &v) || v.count != 1) return ST_NON_SCALAR;
        if (down && elem_is_int(v.code) && (v.code & ELEM_UNSIGNED)) {
            if (int st = stack_dup(ctx, 0, 1)) return st;
            ++n;
        }
    }
    return core_concat(ctx, n, 2);
}

int range_next(EngineContext* ctx) {
    ValueDescriptor* d = value_desc(ctx, 0);
    uint32_t passes = passes_of(d);
    if (desc_class(d) == 0 && (d->kind == 2 || d->kind == 3) && d->size == d->kind &&
        passes < kFoldPasses) {
        // The common loop: a real double row.
        const double* x = reinterpret_cast<const double*>(ctx->data_base + ctx->data_top) - d->size;
        const double step = d->kind == 3 ? x[1] : 1;
        const double last = x[d->kind - 1];
        if (step == 1 && unit_step_count_is_exact(x[0], last)) {
            // The count of a unit step between whole numbers is last - first + 1.
            if (!(x[0] + double(passes) <= last)) return ST_INDEX_OUT_OF_RANGE;
        } else if (uint64_t(passes) >= uint64_t(range_count(x[0], step, last))) {
            return ST_INDEX_OUT_OF_RANGE;
        }
        if (int st = push_real(ctx, range_element(x[0], step, passes))) return st;
        value_desc(ctx, 1)->flags += kPassUnit;
        return 0;
    }
    RangeState s;
    if (int st = read_range_state(ctx, &s)) return st;
    const uint64_t count = state_count(s);
    if (passes >= count) return ST_INDEX_OUT_OF_RANGE;
    if (passes == kFoldPasses && fold_state(s, passes, count)) {
        d->flags &= kClassBits;
        passes = 0;
        read_range_state(ctx, &s);
    }
    if (passes >= kMaxPasses) return ST_TOO_LARGE;
    if (int st = push_state_element(ctx, s, passes)) return st;
    value_desc(ctx, 1)->flags += kPassUnit;
    return 0;
}

int discardcount(EngineContext* ctx) {
    RangeState s;
    if (int st = read_range_state(ctx, &s)) return st;
    const uint64_t count = state_count(s);
    if (int st = count == 0 ? push_null(ctx) : push_state_element(ctx, s, count - 1)) return st;
    return stack_drop_below(ctx, 1, 1);
}

// ---------------------------------------------------------------------------
// Loops over values.

int for_next(EngineContext* ctx) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    const uint32_t n = passes_of(d) + 1;
    if (n > kMaxPasses) return ST_TOO_LARGE;
    ArrayView v;
    int st;
    if (desc_is_plain(d))
        st = push_column(ctx, n);
    else if (desc_class(d) == VALUE_CONTAINER && d->kind == CONTAINER_LIST)
        st = push_list_element(ctx, n);
    else if (desc_class(d) == VALUE_CONTAINER || array_view(ctx, 0, &v))
        st = push_slice(ctx, n);
    else
        return ST_WRONG_ARG_TYPE;
    if (st) return st;
    value_desc(ctx, 1)->flags += kPassUnit;
    return 0;
}

// ---------------------------------------------------------------------------
// Case tests.

int case_matches(EngineContext* ctx, bool* match) {
    SwitchValue s;
    if (int st = read_switch_value(ctx, &s)) return st;
    bool m = false;
    if (s.kind != SwitchValue::NOTHING) {
        ArrayView c;
        if (value_is_list_or_cell(ctx, 0)) {
            if (int st = match_any_element(ctx, s, &m)) return st;
        } else if (!array_view(ctx, 0, &c)) {
            return ST_WRONG_TYPE;
        } else if (c.kind == BLOCK_CHAR_ARRAY) {
            if (s.kind != SwitchValue::TEXT) return ST_WRONG_TYPE;
            m = same_text(s.text, c);
        } else if (s.kind == SwitchValue::NUMBER) {
            m = match_numbers(s, c);
        }
    }
    pop_top(ctx);
    *match = m;
    return 0;
}

// ---------------------------------------------------------------------------
// The interpreter's instructions.

int run_loop_op(Interp& r) {
    EngineContext* ctx = r.ctx;
    // The state, loop value or case values the instruction reads must lie on
    // the stack (code may come from a loaded image).
    const int values = r.opcode == OP_MAKEVEC ? r.ip[0] : r.opcode == OP_JUMPIFDIFF ? 2 : 1;
    if (values < 1 || 3 * values > ctx->desc_top) return ST_ILLEGAL;
    switch (r.opcode) {
    case OP_MAKEVEC:
        r.ip += 1;
        return make_range_state(ctx, r.ip[-1]);
    case OP_DISCARDCOUNT:
        return discardcount(ctx);
    default:
        break;
    }
    // A later pass comes back by the loop's jump and finds the state it left,
    // which has counted a pass. Anything else on top is a value some call
    // left behind: stop here rather than loop over it.
    if (r.opcode != OP_JUMPIFDIFF) {
        const bool came_back = r.back_to == r.at;
        r.back_to = nullptr;
        if (came_back && passes_of(value_desc(ctx, 0)) == 0) return ST_ILLEGAL;
    }
    bool go_on;
    int st;
    if (r.opcode == OP_JUMPIFDIFF) {
        st = case_matches(ctx, &go_on);
    } else {
        st = r.opcode == OP_GETFOR ? for_next(ctx) : range_next(ctx);
        go_on = st == 0;
        if (st == ST_INDEX_OUT_OF_RANGE) st = 0;
    }
    if (st) return st;
    const int offset = r.ip[0];
    r.ip += 1;
    if (!go_on) r.ip += offset;
    return 0;
}
