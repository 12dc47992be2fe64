// Sizes of values and the constructors of arrays from size arguments.
//
// Size arguments follow one rule (args_get_size): none is 1-by-1, one scalar
// n is n-by-n, one vector gives the extents, several scalars give one each;
// any extent of 0 or less makes the whole array 0-by-0. A size argument of
// the wrong class gives 47, so that the interpreter retries on doubles.
#include "engine/corefun/constructors.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/indexing/subscripts.h"
#include "engine/corefun/corefun.h"

const ClassOptionRecord kClassOptions[] = {
    {"int8", 1, 0},   {"int16", 2, 0},   {"int32", 4, 0}, {"uint8", 1, 1},
    {"uint16", 2, 1}, {"uint32", 4, 1},  {"int64", 8, 0}, {"uint64", 8, 1},
    {"double", 0, 0}, {"single", -1, 0}, {nullptr, 0, 0},
};

namespace {

constexpr int64_t kMaxTotalElements = INT32_MAX;

int wrong_type_to_retry(int st) {
    return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
}

// Whether the character array at a position reads exactly `name`.
bool text_is(EngineContext* ctx, int position, const char* name) {
    uint16_t* units;
    int32_t n;
    if (arg_get_string16(ctx, position, &units, &n)) return false;
    if (size_t(n) != std::strlen(name)) return false;
    for (int32_t i = 0; i < n; ++i)
        if (units[i] != uint8_t(name[i])) return false;
    return true;
}

// The element code of a class option.
uint32_t option_code(const ClassOptionRecord& c) {
    if (c.elem_kind == 0) return ELEM_DOUBLE;
    if (c.elem_kind < 0) return ELEM_SINGLE;
    return uint32_t(c.elem_kind) | (c.is_unsigned ? ELEM_UNSIGNED : 0u);
}

// Stores x in count elements of a real class.
void fill_elements(uint8_t* data, uint32_t code, int64_t count, double x) {
    const int size = elem_bytes(code);
    uint8_t one[8];
    if (elem_is_float(code) && size == 8) {
        std::memcpy(one, &x, 8);
    } else if (elem_is_float(code)) {
        float f = float(x);
        std::memcpy(one, &f, 4);
    } else {
        int64_t v = 0;
        double_to_i64(x, &v);
        int_elem_store(one, uint64_t(v), size);
    }
    for (int64_t i = 0; i < count; ++i)
        std::memcpy(data + i * size, one, size_t(size));
}

// Pushes an array of the shape and class, every element x; then removes the
// n arguments under it.
int push_filled(EngineContext* ctx, int n, uint32_t code, int nd, const int32_t* dims, double x) {
    uint8_t* data;
    if (int st = push_array_like(ctx, BLOCK_NUMERIC_ARRAY, code, nd, dims, &data)) return st;
    ArrayView v;
    array_view(ctx, 0, &v);
    if (data) fill_elements(data, code, v.count, x);
    return stack_drop_below(ctx, 1, n);
}

// The shape of any value that has one: lists and structs (one dimension)
// report [1 n], or [0 0] when empty (a struct without fields is). 47 for
// values without a shape.
struct ValueShape {
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    bool one_dim;
};

int shape_of(EngineContext* ctx, int position, ValueShape* s) {
    if (int st = arg_get_dims(ctx, position, &s->ndims, s->dims, &s->count))
        return wrong_type_to_retry(st);
    s->one_dim = s->ndims < 2;
    if (s->one_dim) s->ndims = 2;
    const ValueDescriptor* d = value_desc(ctx, position);
    if (desc_is_container(d, CONTAINER_STRUCT, CONTAINER_STRUCT) && d->size == 0) {
        // The empty struct (what a list of no structs becomes), as isempty
        // says: no elements.
        s->dims[0] = s->dims[1] = 0;
        s->count = 0;
    }
    return 0;
}

// Extent i (0-based) of a shape: beyond its dimensions 1, or 0 when empty.
double extent_of(const ValueShape& s, int64_t i) {
    if (i < s.ndims) return s.dims[i];
    return s.count > 0 ? 1 : 0;
}

// Size arguments of inf, nan and the like: one argument as args_get_size;
// two or more are real double scalars read from the last, the first below 1
// making the array empty before the others are read.
int special_size(EngineContext* ctx, int count, int first, int* nd, int32_t* dims, int64_t* total) {
    if (count <= 1) return args_get_size(ctx, count, first, nd, dims, total);
    if (count > kMaxDims) return ST_TOO_LARGE;
    for (int i = count - 1; i >= 0; --i) {
        double x;
        if (int st = arg_get_real_scalar(ctx, first - i, &x)) return st;
        if (!(x >= 1)) { // below 1 once truncated, or NaN: empty
            *nd = 2;
            dims[0] = dims[1] = 0;
            *total = 0;
            return 0;
        }
        int64_t t;
        if (!double_to_i64(x, &t) || t > INT32_MAX) return ST_TOO_LARGE;
        dims[i] = int32_t(t);
    }
    *nd = count;
    return extents_product(dims, count, kMaxTotalElements, total);
}

// The distance from x to the next number away from zero, signed like x:
// x with its lowest mantissa bit set, less x cut to its sign, exponent and
// highest mantissa bits (U holds the bits of F; `keep` masks what stays).
template <class F, class U> F eps_of(F x, U keep) {
    U bits;
    std::memcpy(&bits, &x, sizeof bits);
    U a = bits & keep, b = a | 1;
    F fa, fb;
    std::memcpy(&fa, &a, sizeof fa);
    std::memcpy(&fb, &b, sizeof fb);
    return fb - fa;
}

int push_single_scalar(EngineContext* ctx, float x) {
    const int32_t one[2] = {1, 1};
    float* p;
    if (int st = push_single_ndarray(ctx, 2, one, &p, nullptr)) return st;
    *p = x;
    return 0;
}

} // namespace

int class_option_find(EngineContext* ctx, int position, const ClassOptionRecord** found) {
    if (!value_is_char(ctx, position)) return ST_WRONG_TYPE;
    for (const ClassOptionRecord* c = kClassOptions; c->name; ++c) {
        if (text_is(ctx, position, c->name)) {
            *found = c;
            return 0;
        }
    }
    return ST_UNKNOWN_OPTION;
}

int cell_to_list(EngineContext* ctx) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    if (desc_class(d) != VALUE_CONTAINER) return ST_WRONG_TYPE;
    if (d->kind == CONTAINER_LIST) return 0;
    if (d->kind != CONTAINER_CELL) return ST_WRONG_TYPE;
    return top_reshape_container(ctx, 0, nullptr);
}

// ---------------------------------------------------------------------------
// Sizes.

int core_ndims(EngineContext* ctx) {
    ValueShape s;
    if (int st = shape_of(ctx, 0, &s)) return st;
    if (int st = push_real(ctx, s.one_dim ? 1 : s.ndims)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int core_size(EngineContext* ctx, int nargin, int nargout) {
    const int nout = nargout < 1 ? 1 : nargout;
    if (nargin == 2) {
        if (nout > 1) return ST_TOO_MANY_OUTPUTS;
        ValueShape s;
        if (int st = shape_of(ctx, 1, &s)) return st;
        int32_t dim;
        if (int st = arg_get_int_scalar(ctx, 0, false, &dim)) return wrong_type_to_retry(st);
        if (dim < 1) return ST_BAD_DIMENSION;
        if (int st = push_real(ctx, extent_of(s, dim - 1))) return st;
        return stack_drop_below(ctx, 1, 2);
    }
    if (nargin != 1) return nargin < 1 ? ST_TOO_FEW_INPUTS : ST_TOO_MANY_INPUTS;
    ValueShape s;
    if (int st = shape_of(ctx, 0, &s)) return st;
    if (nout == 1) {
        double* row;
        if (int st = push_matrix(ctx, 1, s.ndims, &row, nullptr)) return st;
        for (int i = 0; i < s.ndims; ++i)
            row[i] = s.dims[i];
        return stack_drop_below(ctx, 1, 1);
    }
    // From the last output, so that the first ends on top.
    for (int i = nout - 1; i >= 0; --i) {
        if (int st = push_real(ctx, extent_of(s, i))) {
            stack_drop_below(ctx, 0, nout - 1 - i);
            return st;
        }
    }
    return stack_drop_below(ctx, nout, 1);
}

int core_length_numel(EngineContext* ctx, int selector) {
    ValueShape s;
    if (int st = shape_of(ctx, 0, &s)) return st;
    double x = double(s.count);
    if (selector == 0) {
        x = 0;
        for (int i = 0; i < s.ndims; ++i)
            x = std::fmax(x, s.dims[i]);
    }
    if (int st = push_real(ctx, x)) return st;
    return stack_drop_below(ctx, 1, 1);
}

// ---------------------------------------------------------------------------
// Joining lists.

int core_join(EngineContext* ctx, int n) {
    if (n <= 0) return push_empty_list(ctx);
    for (int p = 0; p < n; ++p)
        if (!value_is_list_or_cell(ctx, p)) return ST_WRONG_ARG_TYPE;
    for (int p = 0; p < n; ++p) {
        roll_to_top(ctx, p);
        int st = cell_to_list(ctx);
        roll_back_to(ctx, p);
        if (st) return st;
    }
    // The payloads lie one after the other: the deepest list takes them all.
    int64_t units = 0;
    for (int p = 0; p < n; ++p)
        units += value_desc(ctx, p)->size;
    ValueDescriptor* d = value_desc(ctx, n - 1);
    d->flags = VALUE_CONTAINER;
    d->kind = CONTAINER_LIST;
    d->size = int32_t(units);
    ctx->desc_top -= 3 * (n - 1);
    return 0;
}

int core_join_pair(EngineContext* ctx, int n) {
    if (n < 1) return ST_TOO_FEW_INPUTS;
    if (!value_is_list_or_cell(ctx, 0)) return ST_WRONG_ARG_TYPE;
    if (int st = cell_to_list(ctx)) return st;
    if (n == 1) return 0;
    stack_move_top_under(ctx, n);
    if (int st = push_list_or_struct(ctx, n - 1, false, nullptr, 0)) {
        stack_roll(ctx, n, 1);
        return st;
    }
    stack_roll(ctx, 2, 1);
    return core_join(ctx, 2);
}

// ---------------------------------------------------------------------------
// Constructors.

int core_cell(EngineContext* ctx, int n) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t total;
    if (int st = args_get_size(ctx, n, n - 1, &nd, dims, &total)) return wrong_type_to_retry(st);
    if (int st = push_empty_cell(ctx, nd, dims)) return st;
    return stack_drop_below(ctx, 1, n);
}

int core_filled_array(EngineContext* ctx, int n, int selector) {
    const ClassOptionRecord* cls = nullptr;
    int args = n;
    if (n > 0 && value_is_char(ctx, 0)) {
        if (int st = class_option_find(ctx, 0, &cls)) return st;
        --args;
    }
    int nd;
    int32_t dims[kMaxDims];
    int64_t total;
    if (int st = args_get_size(ctx, args, n - 1, &nd, dims, &total)) return wrong_type_to_retry(st);
    while (nd > 2 && dims[nd - 1] == 1)
        --nd;
    if (selector == 'e' && nd > 2) return ST_BAD_SIZE;
    const uint32_t code = cls ? option_code(*cls) : ELEM_DOUBLE;
    if (int st = push_filled(ctx, n, code, nd, dims, selector == 'o' ? 1 : 0)) return st;
    if (selector == 'e' && total > 0) {
        ArrayView v;
        array_view(ctx, 0, &v);
        const int size = elem_bytes(code);
        int64_t diagonal = std::min(v.dims[0], v.dims[1]);
        for (int64_t i = 0; i < diagonal; ++i)
            fill_elements(v.data + (i * v.dims[1] + i) * size, code, 1, 1);
    }
    return 0;
}

int core_true_false(EngineContext* ctx, int n, int selector) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t total;
    if (int st = args_get_size(ctx, n, n - 1, &nd, dims, &total)) return wrong_type_to_retry(st);
    uint8_t* data;
    if (int st = push_logical_array(ctx, nd, dims, &data)) return st;
    std::memset(data, selector == 't' ? 1 : 0, size_t(total));
    return stack_drop_below(ctx, 1, n);
}

int core_special_constant(EngineContext* ctx, int n, int selector) {
    double x;
    float xs;
    switch (selector) {
    case 'i':
        x = xs = INFINITY;
        break;
    case 'n': { // the NaN that 0/0 gives at run time
        const uint64_t bits = 0xfff8000000000000ull;
        const uint32_t sbits = 0xffc00000u;
        std::memcpy(&x, &bits, 8);
        std::memcpy(&xs, &sbits, 4);
        break;
    }
    case 'm':
        x = DBL_MIN;
        xs = FLT_MIN;
        break;
    case 'M':
        x = DBL_MAX;
        xs = FLT_MAX;
        break;
    case 'f':
        x = 9007199254740992.0;
        xs = 16777216.0f;
        break;
    default:
        return ST_ILLEGAL;
    }
    if (selector == 'f' && (n > 1 || (n == 1 && !value_is_char(ctx, 0)))) return ST_WRONG_ARG_TYPE;
    if (n <= 0) return push_real(ctx, x);
    bool single = false;
    int args = n;
    if (value_is_char(ctx, 0)) {
        single = text_is(ctx, 0, "single");
        if (!single && !text_is(ctx, 0, "double")) return ST_UNKNOWN_OPTION;
        --args;
    }
    int nd;
    int32_t dims[kMaxDims];
    int64_t total;
    if (int st = special_size(ctx, args, n - 1, &nd, dims, &total)) return st;
    return push_filled(ctx, n, single ? ELEM_SINGLE : ELEM_DOUBLE, nd, dims, single ? xs : x);
}

int core_eps(EngineContext* ctx, int n) {
    if (n <= 0) return push_real(ctx, 0x1p-52);
    if (n > 1) return ST_TOO_MANY_INPUTS;
    if (value_is_char(ctx, 0)) {
        int st;
        if (text_is(ctx, 0, "double"))
            st = push_real(ctx, 0x1p-52);
        else if (text_is(ctx, 0, "single"))
            st = push_single_scalar(ctx, 0x1p-23f);
        else
            return ST_UNKNOWN_OPTION;
        return st ? st : stack_drop_below(ctx, 1, 1);
    }
    ArrayView v;
    if (!array_view(ctx, 0, &v) || !elem_is_float(v.code)) return ST_WRONG_TYPE;
    if (int st = top_make_real(ctx)) return st;
    array_view(ctx, 0, &v);
    for (int64_t i = 0; i < v.count; ++i) {
        if (elem_bytes(v.code) == 8) {
            double* p = reinterpret_cast<double*>(v.data) + i;
            *p = eps_of<double, uint64_t>(*p, 0xffff000000000000ull);
        } else {
            float* p = reinterpret_cast<float*>(v.data) + i;
            *p = eps_of<float, uint32_t>(*p, 0xffff0000u);
        }
    }
    return 0;
}

int core_complex(EngineContext* ctx) {
    int na, nb;
    int32_t da[kMaxDims], db[kMaxDims];
    int64_t ca, cb;
    double *ra, *rb;
    if (arg_get_ndarray(ctx, 1, &na, da, &ca, &ra, nullptr) ||
        arg_get_ndarray(ctx, 0, &nb, db, &cb, &rb, nullptr))
        return ST_WRONG_ARG_TYPE;
    const bool same = na == nb && std::memcmp(da, db, size_t(na) * 4) == 0;
    if (!same && ca != 1 && cb != 1) return ST_INCOMPATIBLE_SIZE;
    const bool from_b = ca == 1 && cb != 1;
    const int64_t count = from_b ? cb : ca;
    double *re, *im;
    if (int st = push_ndarray(ctx, from_b ? nb : na, from_b ? db : da, &re, &im)) return st;
    for (int64_t i = 0; i < count; ++i) {
        re[i] = ra[ca == 1 ? 0 : i];
        im[i] = rb[cb == 1 ? 0 : i];
    }
    return stack_drop_below(ctx, 1, 2);
}

int core_imag(EngineContext* ctx) {
    int64_t count;
    double *re, *im;
    if (arg_get_ndarray(ctx, 0, nullptr, nullptr, &count, &re, &im)) return ST_WRONG_ARG_TYPE;
    if (im == nullptr) {
        std::memset(re, 0, size_t(count) * 8);
        return 0;
    }
    std::memmove(re, im, size_t(count) * 8);
    return top_make_real(ctx);
}
