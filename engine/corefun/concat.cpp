// Concatenation of arrays and containers, list literals and the merging of
// structures.
//
// The first operand decides the class of a joined array, even when it is
// empty; the first operand with rows (or more than two dimensions) decides
// the shape, and the operands before it are not looked at. Shapes are
// checked before anything is converted, so a size mismatch leaves the
// operands as they were. Containers are joined through tables of their
// elements' offsets, joined like numbers, so every element record is
// copied once.
#include "engine/corefun/concat.h"

#include <cstring>

#include "engine/core/containers.h"
#include "engine/core/indexing/subscripts.h"
#include "engine/corefun/corefun.h"

namespace {

// ---------------------------------------------------------------------------
// Arrays.

struct Shape {
    int ndims;
    int32_t dims[kMaxDims];
};

// The shape of the array at a position; false for other values.
bool shape_at(EngineContext* ctx, int position, Shape* s) {
    ArrayView v;
    if (!array_view(ctx, position, &v)) return false;
    s->ndims = v.ndims;
    std::memcpy(s->dims, v.dims, size_t(v.ndims) * 4);
    return true;
}

// The shape of n operands (the first at position n - 1) joined along k.
int concat_shape(EngineContext* ctx, int n, int k, Shape* out) {
    int ref = n - 1;
    Shape s;
    for (int i = 0; i < n; ++i) {
        shape_at(ctx, n - 1 - i, &s);
        if (s.ndims > 2 || s.dims[0] >= 1) {
            ref = i;
            break;
        }
    }
    shape_at(ctx, n - 1 - ref, out);
    for (; out->ndims <= k; ++out->ndims)
        out->dims[out->ndims] = 1;
    for (int i = ref + 1; i < n; ++i) {
        shape_at(ctx, n - 1 - i, &s);
        if ((s.ndims == 2 && s.dims[0] == 0) || s.dims[1] == 0) continue;
        if (s.ndims > out->ndims) return ST_INCOMPATIBLE_SIZE;
        for (int d = 0; d < out->ndims; ++d) {
            int64_t e = dim_extent(s.ndims, s.dims, d);
            if (d == k) {
                if (out->dims[d] + e > INT32_MAX) return ST_TOO_LARGE;
                out->dims[d] = int32_t(out->dims[d] + e);
            } else if (e != out->dims[d]) {
                return ST_INCOMPATIBLE_SIZE;
            }
        }
    }
    return 0;
}

// Converts the n operands in place to the class of the first.
int convert_operands(EngineContext* ctx, int n, const ArrayView& first) {
    if (elem_is_float(first.code))
        return convert_to_float_class(ctx, -n, elem_bytes(first.code) == 4, nullptr);
    for (int p = 0; p < n - 1; ++p) {
        if (first.kind != BLOCK_LOGICAL_ARRAY) {
            bool is_unsigned = first.code & ELEM_UNSIGNED;
            if (int st = convert_to_int_class(ctx, p, elem_bytes(first.code), is_unsigned, false))
                return st;
            continue;
        }
        // A logical result holds whether each value is nonzero, not its low byte.
        ArrayView v;
        array_view(ctx, p, &v);
        if (v.kind == BLOCK_LOGICAL_ARRAY) continue;
        if (elem_is_float(v.code) && elem_bytes(v.code) == 4) {
            if (int st = convert_to_float_class(ctx, p, false, nullptr)) return st;
        }
        if (int st = value_to_logical(ctx, p)) return st;
    }
    return 0;
}

// Copies each operand's slab along k into the result lying on top of them.
void fill_slabs(EngineContext* ctx, int n, int k, const Shape& rs, uint8_t* out, bool complex) {
    int dim = k;
    DimWalk w;
    reduce_dim_setup(&dim, &w, rs.ndims, rs.dims);
    const int64_t total = w.outer * w.length * w.stride;
    int64_t offset = 0;
    for (int i = 0; i < n; ++i) {
        ArrayView v;
        array_view(ctx, n - i, &v);
        if (v.count == 0) continue;
        const int size = elem_bytes(v.code);
        const int64_t len = dim_extent(v.ndims, v.dims, k);
        const int64_t run = len * w.stride * size;
        const uint8_t* im = elem_is_complex(v.code) ? array_imag(v) : nullptr;
        for (int64_t o = 0; o < w.outer; ++o) {
            int64_t to = (o * w.length + offset) * w.stride;
            std::memcpy(out + to * size, v.data + o * run, size_t(run));
            if (!complex) continue;
            uint8_t* dst = out + (total + to) * size;
            if (im)
                std::memcpy(dst, im + o * run, size_t(run));
            else
                std::memset(dst, 0, size_t(run));
        }
        offset += len;
    }
}

int concat_arrays(EngineContext* ctx, int n, int count, int k) {
    for (int p = 0; p < n; ++p) {
        ArrayView v;
        if (!array_view(ctx, p, &v)) return ST_WRONG_ARG_TYPE;
    }
    Shape rs;
    if (int st = concat_shape(ctx, n, k, &rs)) return st;
    ArrayView first;
    array_view(ctx, n - 1, &first);
    if (int st = convert_operands(ctx, n, first)) return st;
    uint32_t code = first.code;
    if (elem_is_float(code)) {
        code &= ~1u;
        for (int p = 0; p < n; ++p) {
            ArrayView v;
            array_view(ctx, p, &v);
            if (v.count > 0 && elem_is_complex(v.code)) code |= 1u;
        }
    }
    uint8_t* out;
    if (int st = push_array_like(ctx, first.kind, code, rs.ndims, rs.dims, &out)) return st;
    if (out) {
        fill_slabs(ctx, n, k, rs, out, elem_is_complex(code));
        if (first.kind == BLOCK_LOGICAL_ARRAY) {
            ArrayView r;
            array_view(ctx, 0, &r);
            for (int64_t i = 0; i < r.count; ++i)
                out[i] = out[i] != 0;
        }
    }
    return stack_drop_below(ctx, 1, count);
}

// ---------------------------------------------------------------------------
// Containers.

// Gives every struct operand the union of all operands' fields: the last
// operand's fields first, then each earlier one's new fields in its order.
int unite_fields(EngineContext* ctx, int n, int32_t* fields) {
    int64_t all = 0;
    for (int p = 0; p < n; ++p) {
        int32_t f;
        arg_get_container(ctx, p, 's', nullptr, nullptr, nullptr, &f, nullptr);
        all += f;
    }
    DataScratch scratch(ctx);
    int32_t* ids;
    if (int st = scratch.take(all, &ids)) return st;
    int count = 0;
    for (int p = 0; p < n; ++p) {
        int32_t f;
        uint64_t* r;
        arg_get_container(ctx, p, 's', nullptr, nullptr, nullptr, &f, &r);
        for (int32_t j = 0; j < f; ++j, r = record_next(r)) {
            int32_t name = as_record(r)->name;
            bool seen = false;
            for (int i = 0; i < count && !seen; ++i)
                seen = ids[i] == name;
            if (!seen) ids[count++] = name;
        }
    }
    for (int p = 0; p < n; ++p) {
        roll_to_top(ctx, p);
        int st = struct_conform_fields(ctx, ids, count);
        roll_back_to(ctx, p);
        if (st) return st;
    }
    *fields = count;
    return 0;
}

int concat_containers(EngineContext* ctx, int n, int count, int k) {
    const ValueDescriptor* top = value_desc(ctx, 0);
    const bool structs = desc_is_container(top, CONTAINER_STRUCT, CONTAINER_STRUCT_ARRAY);
    if (!structs && !desc_is_container(top, CONTAINER_LIST, CONTAINER_CELL))
        return ST_WRONG_ARG_TYPE;
    for (int p = 0; p < n; ++p) {
        const ValueDescriptor* d = value_desc(ctx, p);
        bool same = structs ? desc_is_container(d, CONTAINER_STRUCT, CONTAINER_STRUCT_ARRAY)
                            : desc_is_container(d, CONTAINER_LIST, CONTAINER_CELL);
        if (!same) return ST_WRONG_ARG_TYPE;
    }
    int32_t fields = -1;
    if (structs) {
        if (int st = unite_fields(ctx, n, &fields)) return st;
    }
    // One table per operand, from the first; each operand in turn lies at n - 1.
    for (int i = 0; i < n; ++i) {
        if (int st = container_offset_table(ctx, n - 1, true)) {
            stack_drop_below(ctx, 0, i);
            return st;
        }
    }
    if (int st = core_concat(ctx, n, k + 1)) {
        stack_drop_below(ctx, 0, n);
        return st;
    }
    if (int st = container_gather(ctx, -1, fields)) {
        pop_top(ctx);
        return st;
    }
    return stack_drop_below(ctx, 1, count);
}

// ---------------------------------------------------------------------------
// Merging structures.

struct StructInfo {
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    int32_t fields;
    uint64_t* first;
};

void struct_info(EngineContext* ctx, int position, StructInfo* s) {
    arg_get_container(ctx, position, 's', &s->ndims, s->dims, &s->count, &s->fields, &s->first);
}

// Where each merged field comes from: s1's field j from s2's field from2[j]
// (or s1 when -1), then s2's fields extra[0..n_extra).
struct MergePlan {
    int32_t f1, f2;
    int32_t* from2;
    int32_t* extra;
    int32_t n_extra;
    int32_t* at2; // an element's s2 records, as offsets from its group
};

// Units of one merged element from the groups g1 and g2; copies it to out
// unless out is null.
int64_t merge_element(const MergePlan& m, uint64_t* g1, uint64_t* g2, uint64_t* out) {
    uint64_t* r = g2;
    for (int32_t j = 0; j < m.f2; ++j, r = record_next(r))
        m.at2[j] = int32_t(r - g2);
    int64_t units = 0;
    auto put = [&](uint64_t* from) {
        int64_t len = 2 + as_record(from)->size;
        if (out) std::memcpy(out + units, from, size_t(len) * 8);
        units += len;
    };
    r = g1;
    for (int32_t j = 0; j < m.f1; ++j, r = record_next(r))
        put(m.from2[j] >= 0 ? g2 + m.at2[m.from2[j]] : r);
    for (int32_t x = 0; x < m.n_extra; ++x)
        put(g2 + m.at2[m.extra[x]]);
    return units;
}

// Units of all merged elements, copied to out unless it is null.
int64_t merge_elements(const MergePlan& m, const StructInfo& s1, const StructInfo& s2, int64_t n,
                       uint64_t* out) {
    int64_t units = 0;
    uint64_t *g1 = s1.first, *g2 = s2.first;
    for (int64_t e = 0; e < n; ++e) {
        units += merge_element(m, g1, g2, out ? out + units : nullptr);
        if (s1.count != 1) g1 = skip_records(g1, s1.fields);
        if (s2.count != 1) g2 = skip_records(g2, s2.fields);
    }
    return units;
}

} // namespace

// ---------------------------------------------------------------------------
// Concatenation.

int core_concat(EngineContext* ctx, int count, int dim) {
    int n = count;
    if (dim == -1) {
        if (count < 1) return ST_TOO_FEW_INPUTS;
        int32_t d;
        if (int st = arg_get_int_scalar(ctx, count - 1, false, &d))
            return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
        dim = d;
        n = count - 1;
    }
    if (dim < 1 || dim > kMaxDims) return ST_BAD_DIMENSION;
    if (n <= 0) {
        stack_drop_below(ctx, 0, count);
        return push_empty(ctx);
    }
    if (n == 1) return stack_drop_below(ctx, 1, count - 1);
    if (desc_class(value_desc(ctx, 0)) == VALUE_CONTAINER)
        return concat_containers(ctx, n, count, dim - 1);
    return concat_arrays(ctx, n, count, dim - 1);
}

int struct_conform_fields(EngineContext* ctx, const int32_t* ids, int count) {
    StructInfo s;
    if (int st = arg_get_container(ctx, 0, 's', &s.ndims, s.dims, &s.count, &s.fields, &s.first))
        return st;
    const bool array = value_desc(ctx, 0)->kind == CONTAINER_STRUCT_ARRAY;
    if (s.fields == count) {
        uint64_t* r = s.first;
        int j = 0;
        for (; j < count && as_record(r)->name == ids[j]; ++j)
            r = record_next(r);
        if (j == count) return 0;
    }
    const int64_t head = array ? container_dims_units(s.ndims + 1) : 0;
    int64_t units = head;
    uint64_t* g = s.first;
    for (int64_t e = 0; e < s.count; ++e, g = skip_records(g, s.fields)) {
        for (int j = 0; j < count; ++j) {
            uint64_t* r = find_field(g, s.fields, ids[j]);
            units += r ? 2 + as_record(r)->size : 2;
        }
    }
    uint64_t* out;
    int32_t kind = array ? CONTAINER_STRUCT_ARRAY : CONTAINER_STRUCT;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, units, kind, &out)) return st;
    if (array) container_write_dims(out, s.ndims, s.dims, count);
    out += head;
    g = s.first;
    for (int64_t e = 0; e < s.count; ++e, g = skip_records(g, s.fields)) {
        for (int j = 0; j < count; ++j) {
            uint64_t* r = find_field(g, s.fields, ids[j]);
            if (r == nullptr) {
                *as_record(out) = ValueRecord{0, 0, 0, ids[j]}; // []
                out += 2;
                continue;
            }
            int64_t len = 2 + as_record(r)->size;
            std::memcpy(out, r, size_t(len) * 8);
            out += len;
        }
    }
    return stack_drop_below(ctx, 1, 1);
}

int expand_value_sequences(EngineContext* ctx, int n, int* count) {
    int total = n;
    // Operand i has n - 1 - i values above it, whatever happened below it.
    for (int i = 0; i < n; ++i) {
        int p = n - 1 - i;
        if (!desc_is_container(value_desc(ctx, p), CONTAINER_FREE_LIST, CONTAINER_FREE_LIST))
            continue;
        roll_to_top(ctx, p);
        int k;
        if (int st = top_expand_list(ctx, &k)) {
            roll_back_to(ctx, p);
            return st;
        }
        stack_roll(ctx, k + p, p);
        total += k - 1;
    }
    *count = total;
    return 0;
}

int core_horzcat(EngineContext* ctx, int n) {
    int count;
    if (int st = expand_value_sequences(ctx, n, &count)) return st;
    return core_concat(ctx, count, 2);
}

int core_list2num(EngineContext* ctx) {
    int nd;
    int32_t dims[kMaxDims];
    const bool cell = arg_get_cell(ctx, 0, &nd, dims, nullptr, nullptr) == 0 &&
                      value_desc(ctx, 0)->kind == CONTAINER_CELL;
    int k;
    if (int st = top_expand_list(ctx, &k)) return st;
    int st = core_concat(ctx, k, 2);
    if (st) {
        // Put the elements back together; they may have been converted.
        if (push_list_or_struct(ctx, k, false, nullptr, 0) == 0 && cell)
            top_reshape_container(ctx, nd, dims);
    }
    return st;
}

// ---------------------------------------------------------------------------
// List literals.

int core_build_list(EngineContext* ctx, int count) {
    const bool pairs = count > 1 && value_is_named_marker(ctx, 1);
    for (int p = 0; p < count; ++p) {
        bool m = value_is_named_marker(ctx, p);
        if (p % 2 == 0 ? m : m != pairs) return ST_NAMED_ARG_NOT_ACCEPTED;
    }
    if (!pairs) return push_list_or_struct(ctx, count, false, nullptr, 0);
    if (count % 2) return ST_NAMED_ARG_NOT_ACCEPTED;
    for (int p = 1; p < count; p += 2) {
        int32_t name = value_desc(ctx, p)->kind;
        if (name == 0) return ST_INVALID_KEY;
        for (int q = p + 2; q < count; q += 2)
            if (value_desc(ctx, q)->kind == name) return ST_NAMED_ARG_REASSIGN;
    }
    if (int st = push_empty_struct(ctx)) return st;
    // Pair i's value lies at count - 1 - 2i once the struct is on top (the
    // values taken before it lay deeper), its marker just under it.
    for (int i = 0; i < count / 2; ++i) {
        int at = count - 1 - 2 * i;
        int32_t name = value_desc(ctx, at + 1)->kind;
        roll_to_top(ctx, at);
        if (int st = struct_set_field(ctx, name)) return st;
    }
    return stack_drop_below(ctx, 1, count / 2);
}

int core_makelist(EngineContext* ctx, int n) {
    int count;
    if (int st = expand_value_sequences(ctx, n, &count)) return st;
    return core_build_list(ctx, count);
}

// ---------------------------------------------------------------------------
// Merging structures.

int core_structmerge(EngineContext* ctx) {
    if (int st = args_check(ctx, 2, "TT")) return st;
    StructInfo s1, s2;
    struct_info(ctx, 1, &s1);
    struct_info(ctx, 0, &s2);
    if (s1.count != 1 && s2.count != 1 &&
        (s1.ndims != s2.ndims || std::memcmp(s1.dims, s2.dims, size_t(s1.ndims) * 4) != 0))
        return ST_INCOMPATIBLE_SIZE;

    MergePlan m{s1.fields, s2.fields, nullptr, nullptr, 0, nullptr};
    DataScratch scratch(ctx);
    if (int st = scratch.take(m.f1, &m.from2)) return st;
    if (int st = scratch.take(m.f2, &m.extra)) return st;
    if (int st = scratch.take(m.f2, &m.at2)) return st;
    uint64_t* r1 = s1.first;
    for (int32_t j = 0; j < m.f1; ++j, r1 = record_next(r1)) {
        m.from2[j] = -1;
        uint64_t* r2 = s2.first;
        for (int32_t i = 0; i < m.f2 && m.from2[j] < 0; ++i, r2 = record_next(r2))
            if (as_record(r2)->name == as_record(r1)->name) m.from2[j] = i;
    }
    uint64_t* r2 = s2.first;
    for (int32_t i = 0; i < m.f2; ++i, r2 = record_next(r2)) {
        if (find_field(s1.first, m.f1, as_record(r2)->name) == nullptr) m.extra[m.n_extra++] = i;
    }

    const StructInfo& shape = s1.count != 1 ? s1 : s2;
    const int64_t n = shape.count;
    const int64_t head = n != 1 ? container_dims_units(shape.ndims + 1) : 0;
    const int64_t units = head + merge_elements(m, s1, s2, n, nullptr);
    uint64_t* out;
    int32_t kind = n != 1 ? CONTAINER_STRUCT_ARRAY : CONTAINER_STRUCT;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, units, kind, &out)) return st;
    if (n != 1) container_write_dims(out, shape.ndims, shape.dims, m.f1 + m.n_extra);
    merge_elements(m, s1, s2, n, out + head);
    return stack_drop_below(ctx, 1, 2);
}
