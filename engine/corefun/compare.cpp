// Comparisons and equality: the element-wise comparison and logical
// operators, same (identical class, shape and bits) and isequal (equal
// values, classes and field order aside).
//
// The operators bring their operands to one class in place and read them
// through args_binary_operands, so a one-element operand applies to every
// element of the other. same and isequal read values wherever they lie (on
// the stack or as records inside containers) and change nothing; padding
// bytes behind the elements of an array never take part.
#include <cstring>
#include <utility>

#include "engine/core/args.h"
#include "engine/core/containers.h"
#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/core/walk_stack.h"
#include "engine/corefun/compare.h"
#include "engine/corefun/elements.h"

namespace {

// ---------------------------------------------------------------------------
// Comparison operators.

enum class Relation { Equal, NotEqual, Less, LessEqual };

// One part of each operand, x the left and y the right side of the relation.
template <class T> struct Side {
    const T* re;
    const T* im; // null when real
    int64_t step;
    T re_at(int64_t k) const { return re[k * step]; }
    T im_at(int64_t k) const { return im ? im[k * step] : T(0); }
};

template <class T> void relate(Relation r, Side<T> x, Side<T> y, uint8_t* out, int64_t n) {
    switch (r) {
    case Relation::Less:
        for (int64_t k = 0; k < n; ++k)
            out[k] = x.re_at(k) < y.re_at(k);
        break;
    case Relation::LessEqual:
        for (int64_t k = 0; k < n; ++k)
            out[k] = x.re_at(k) <= y.re_at(k);
        break;
    case Relation::Equal:
    case Relation::NotEqual: {
        // Any NaN part makes the elements unequal.
        uint8_t differ = r == Relation::NotEqual;
        for (int64_t k = 0; k < n; ++k) {
            bool eq = x.re_at(k) == y.re_at(k) && x.im_at(k) == y.im_at(k);
            out[k] = uint8_t(eq ? 1 - differ : differ);
        }
        break;
    }
    }
}

bool relation_of(int selector, Relation* r, bool* swapped) {
    *swapped = selector == '>' || selector == 'G';
    switch (selector) {
    case '=':
        *r = Relation::Equal;
        return true;
    case '~':
        *r = Relation::NotEqual;
        return true;
    case '<':
    case '>':
        *r = Relation::Less;
        return true;
    case 'L':
    case 'G':
        *r = Relation::LessEqual;
        return true;
    default:
        return false;
    }
}

bool plain_real_scalar(EngineContext* ctx, int position, double* x) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if ((d->flags & kClassBits) != 0 || d->size != 1) return false;
    std::memcpy(x, value_payload(ctx, position), 8);
    return true;
}

int compare_arrays(EngineContext* ctx, Relation r, bool swapped) {
    if (int st = args_common_class(ctx, 2)) return as_overload(st);
    BinaryOperands o;
    if (int st = read_binary_operands(ctx, &o, true)) return as_overload(st);
    uint8_t* out;
    if (int st = push_logical_array(ctx, o.ndims, o.dims, &out)) return st;
    // a > b is b < a: the left side is operand 1 unless swapped.
    int x = swapped ? 0 : 1, y = 1 - x;
    if (o.re[0]) {
        relate<double>(r, {o.re[x], o.im[x], o.non_scalar[x]}, {o.re[y], o.im[y], o.non_scalar[y]},
                       out, o.count);
    } else if (o.sre[0]) {
        relate<float>(r, {o.sre[x], o.sim[x], o.non_scalar[x]},
                      {o.sre[y], o.sim[y], o.non_scalar[y]}, out, o.count);
    } else {
        with_int_type(o.size[0], o.is_unsigned[0], [&](auto t) {
            using T = decltype(t);
            relate<T>(r, {static_cast<const T*>(o.idata[x]), nullptr, o.non_scalar[x]},
                      {static_cast<const T*>(o.idata[y]), nullptr, o.non_scalar[y]}, out, o.count);
        });
    }
    return stack_drop_below(ctx, 1, 2);
}

// ---------------------------------------------------------------------------
// Values wherever they lie: on the stack or as records in a container.

struct ValueRef {
    ValueDescriptor d; // class bits only in flags
    uint64_t* p;
};

ValueRef stack_ref(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    return {{d->flags & kClassBits, d->size, d->kind}, value_payload(ctx, position)};
}

ValueRef record_ref(uint64_t* r) {
    const ValueRecord* h = as_record(r);
    return {{h->flags & kClassBits, h->size, h->kind}, r + 2};
}

// The array a value holds, read as array_view reads a stack value; false
// for values that are no numeric, char or logical array.
bool ref_array(const ValueRef& v, ArrayView* a) {
    return array_view_of(&v.d, v.p, a);
}

bool is_struct_kind(const ValueDescriptor& d) {
    return desc_class(&d) == VALUE_CONTAINER &&
           (d.kind == CONTAINER_STRUCT || d.kind == CONTAINER_STRUCT_ARRAY);
}

// ---------------------------------------------------------------------------
// same: identical descriptors and identical meaningful bytes.

bool arrays_same(const ArrayView& a, const ArrayView& b) {
    if (a.code != b.code || a.ndims != b.ndims) return false;
    if (std::memcmp(a.dims, b.dims, size_t(a.ndims) * 4) != 0) return false;
    int64_t bytes = a.count * elem_bytes(a.code) * (elem_is_complex(a.code) ? 2 : 1);
    return std::memcmp(a.data, b.data, size_t(bytes)) == 0;
}

bool descriptors_same(const ValueRef& a, const ValueRef& b) {
    return a.d.flags == b.d.flags && a.d.size == b.d.size && a.d.kind == b.d.kind;
}

// The records of a container lie in preorder (a nested container's records
// follow its header), and equal headers keep both runs in step, so one pass
// over the run visits every nested record at any depth without a stack.
bool records_same(uint64_t* a, uint64_t* b, int64_t units) {
    uint64_t* end = a + units;
    while (a < end) {
        const ValueRecord* ra = as_record(a);
        const ValueRecord* rb = as_record(b);
        if (ra->name != rb->name) return false;
        if (a + 2 + ra->size > end) return std::memcmp(a, b, size_t(end - a) * 8) == 0;
        ValueRef x = record_ref(a), y = record_ref(b);
        if (!descriptors_same(x, y)) return false;
        if (desc_class(&x.d) == VALUE_CONTAINER) {
            a += 2;
            b += 2;
            continue;
        }
        ArrayView va, vb;
        if (ref_array(x, &va) && ref_array(y, &vb)) {
            if (!arrays_same(va, vb)) return false;
        } else if (std::memcmp(x.p, y.p, size_t(x.d.size) * 8) != 0) {
            return false;
        }
        a = record_next(a);
        b = record_next(b);
    }
    return true;
}

bool refs_same(const ValueRef& a, const ValueRef& b) {
    if (!descriptors_same(a, b)) return false;
    if (desc_class(&a.d) == VALUE_CONTAINER) return records_same(a.p, b.p, a.d.size);
    ArrayView va, vb;
    if (ref_array(a, &va) && ref_array(b, &vb)) return arrays_same(va, vb);
    return std::memcmp(a.p, b.p, size_t(a.d.size) * 8) == 0;
}

// ---------------------------------------------------------------------------
// isequal: equal values. Arrays are compared as if brought to their common
// class (double, else single, else the widest integer class, unsigned when
// an operand of that width is); nothing is converted in place.

double elem_double(const ArrayView& v, int64_t k, const uint8_t* part) {
    if (elem_is_int(v.code)) return int_elem_double(part + k * elem_bytes(v.code), v.code);
    if (elem_bytes(v.code) == 4) {
        float f;
        std::memcpy(&f, part + 4 * k, 4);
        return f;
    }
    double x;
    std::memcpy(&x, part + 8 * k, 8);
    return x;
}

// An element as single: integers of 64 bits round once from their bits,
// narrower ones are exact in double and round from there.
float elem_single(const ArrayView& v, int64_t k, const uint8_t* part) {
    if (elem_is_int(v.code) && elem_bytes(v.code) == 8) {
        uint64_t bits = int_elem_bits(part + 8 * k, v.code);
        return (v.code & ELEM_UNSIGNED) ? float(bits) : float(int64_t(bits));
    }
    return float(elem_double(v, k, part));
}

template <class T, class Get> bool floats_equal(const ArrayView& a, const ArrayView& b, Get get) {
    const uint8_t* ai = elem_is_complex(a.code) ? array_imag(a) : nullptr;
    const uint8_t* bi = elem_is_complex(b.code) ? array_imag(b) : nullptr;
    for (int64_t k = 0; k < a.count; ++k) {
        if (T(get(a, k, a.data)) != T(get(b, k, b.data))) return false;
        T x = ai ? T(get(a, k, ai)) : T(0);
        T y = bi ? T(get(b, k, bi)) : T(0);
        if (x != y) return false;
    }
    return true;
}

bool arrays_equal(const ArrayView& a, const ArrayView& b) {
    if (a.ndims != b.ndims || std::memcmp(a.dims, b.dims, size_t(a.ndims) * 4) != 0) return false;
    bool fa = elem_is_float(a.code), fb = elem_is_float(b.code);
    if ((fa && elem_bytes(a.code) == 8) || (fb && elem_bytes(b.code) == 8))
        return floats_equal<double>(a, b, elem_double);
    if (fa || fb) return floats_equal<float>(a, b, elem_single);
    // Integer classes: the low bytes of the common width, each operand
    // extended by its own signedness.
    int sa = elem_bytes(a.code), sb = elem_bytes(b.code);
    int size = sa > sb ? sa : sb;
    uint64_t mask = size == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * size)) - 1;
    for (int64_t k = 0; k < a.count; ++k) {
        uint64_t x = int_elem_bits(a.data + k * sa, a.code);
        uint64_t y = int_elem_bits(b.data + k * sb, b.code);
        if (((x ^ y) & mask) != 0) return false;
    }
    return true;
}

// An open container pair of isequal's walk. Structures and struct arrays:
// the same shape and number of fields, and for every field of b a field of
// a of that name, equal in every element. Lists, cells, value sequences and
// objects: the same kind and equal records in order (a cell's dimension
// record compares like an element).
struct EqualFrame {
    uint64_t *pa, *pb;             // next records (structs: a's element, b's field)
    const uint64_t *ea, *eb;       // ends of the runs (lists and cells)
    int64_t element, count;        // structs: the element and the number of them
    int32_t fields_a, fields_b, j; // structs: field counts, b's field in the element
    bool is_struct;
};

// Compares a pair of values that holds no container, or opens a frame for a
// pair of containers; *eq false when they differ already.
int open_pair(const ValueRef& a, const ValueRef& b, bool* eq, WalkStack<EqualFrame>* stack) {
    if (is_struct_kind(a.d) && is_struct_kind(b.d)) {
        EqualFrame f{};
        int na, nb;
        int32_t da[kMaxDims], db[kMaxDims];
        int64_t ca;
        if (int st = container_info(a.p, &f.fields_a, &a.d, 's', &na, da, &ca, &f.pa)) return st;
        if (int st = container_info(b.p, &f.fields_b, &b.d, 's', &nb, db, &f.count, &f.pb))
            return st;
        *eq = f.fields_a == f.fields_b && na == nb && ca == f.count &&
              std::memcmp(da, db, size_t(na) * 4) == 0;
        f.is_struct = true;
        return *eq ? stack->push(f) : 0;
    }
    bool ca = desc_class(&a.d) == VALUE_CONTAINER, cb = desc_class(&b.d) == VALUE_CONTAINER;
    if (ca && cb && !is_struct_kind(a.d) && !is_struct_kind(b.d)) {
        *eq = a.d.kind == b.d.kind;
        EqualFrame f{};
        f.pa = a.p;
        f.pb = b.p;
        f.ea = a.p + a.d.size;
        f.eb = b.p + b.d.size;
        return *eq ? stack->push(f) : 0;
    }
    if (ca || cb) {
        *eq = false;
        return 0;
    }
    ArrayView va, vb;
    if (!ref_array(a, &va) || !ref_array(b, &vb)) return ST_WRONG_TYPE;
    *eq = arrays_equal(va, vb);
    return 0;
}

// The next pair of a frame to compare; false when the frame is done (*eq
// false when its runs differ in length).
bool next_pair(EqualFrame& f, ValueRef* a, ValueRef* b, bool* eq) {
    if (!f.is_struct) {
        if (f.pa < f.ea && f.pb < f.eb) {
            *a = record_ref(f.pa);
            *b = record_ref(f.pb);
            f.pa = record_next(f.pa);
            f.pb = record_next(f.pb);
            return true;
        }
        *eq = f.pa >= f.ea && f.pb >= f.eb;
        return false;
    }
    while (f.element < f.count) {
        if (f.j < f.fields_b) {
            uint64_t* field = find_field(f.pa, f.fields_a, as_record(f.pb)->name);
            if (field == nullptr) {
                *eq = false;
                return false;
            }
            *a = record_ref(field);
            *b = record_ref(f.pb);
            f.pb = record_next(f.pb);
            ++f.j;
            return true;
        }
        f.pa = skip_records(f.pa, f.fields_a);
        f.j = 0;
        ++f.element;
    }
    return false;
}

// isequal of two values at any depth: the open containers are frames on an
// explicit stack, not C++ calls.
int refs_equal(const ValueRef& a, const ValueRef& b, bool* eq) {
    WalkStack<EqualFrame> stack;
    ValueRef x = a, y = b;
    *eq = true;
    for (;;) {
        if (int st = open_pair(x, y, eq, &stack)) return st;
        if (!*eq) return 0;
        for (;;) {
            if (stack.empty()) return 0;
            if (next_pair(stack.top(), &x, &y, eq)) break;
            if (!*eq) return 0;
            stack.pop();
        }
    }
}

} // namespace

int core_compare(EngineContext* ctx, int selector) {
    Relation r;
    bool swapped;
    if (!relation_of(selector, &r, &swapped)) return ST_BAD_ARGUMENT;
    if (r == Relation::Equal || r == Relation::NotEqual) {
        bool na = value_is_null(ctx, 1), nb = value_is_null(ctx, 0);
        if (na || nb) return replace_by_bool(ctx, 2, (na && nb) == (r == Relation::Equal));
    }
    double x, y;
    if (plain_real_scalar(ctx, 1, &x) && plain_real_scalar(ctx, 0, &y)) {
        if (swapped) std::swap(x, y);
        uint8_t b;
        relate<double>(r, {&x, nullptr, 0}, {&y, nullptr, 0}, &b, 1);
        return replace_by_bool(ctx, 2, b != 0);
    }
    return compare_arrays(ctx, r, swapped);
}

int core_logical_op(EngineContext* ctx, int selector) {
    if (selector != '&' && selector != '|' && selector != '^') return ST_BAD_ARGUMENT;
    if (args_check(ctx, 2, nullptr)) return ST_WRONG_ARG_TYPE;
    for (int p = 1; p >= 0; --p)
        if (int st = value_to_logical(ctx, p)) return as_overload(st);
    BinaryOperands o;
    if (int st = read_binary_operands(ctx, &o, false)) return as_overload(st);
    uint8_t* out;
    if (int st = push_logical_array(ctx, o.ndims, o.dims, &out)) return st;
    const auto* a = static_cast<const uint8_t*>(o.idata[1]);
    const auto* b = static_cast<const uint8_t*>(o.idata[0]);
    int64_t sa = o.non_scalar[1], sb = o.non_scalar[0];
    for (int64_t k = 0; k < o.count; ++k) {
        bool x = a[k * sa] != 0, y = b[k * sb] != 0;
        out[k] = selector == '&' ? x && y : selector == '|' ? x || y : x != y;
    }
    return stack_drop_below(ctx, 1, 2);
}

int core_same(EngineContext* ctx, int selector) {
    bool same = refs_same(stack_ref(ctx, 1), stack_ref(ctx, 0));
    return replace_by_bool(ctx, 2, selector == 0 ? same : !same);
}

int core_isequal(EngineContext* ctx, int n) {
    if (n < 1) return ST_TOO_FEW_INPUTS;
    if (args_check(ctx, n, nullptr)) return ST_WRONG_ARG_TYPE;
    bool eq = true;
    for (int p = 0; eq && p + 1 < n; ++p)
        if (int st = refs_equal(stack_ref(ctx, p + 1), stack_ref(ctx, p), &eq)) return st;
    return replace_by_bool(ctx, n, eq);
}
