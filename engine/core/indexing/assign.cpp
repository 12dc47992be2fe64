// Indexed assignment into the target of a variable reference: elements of
// arrays (converted to the target's class, growing it with zeros, promoting
// it to complex), elements of lists and cells, and deletion of elements of
// both. Everything is checked and resolved before the first write, so a
// failure leaves the variable as it was; a target the chain created for this
// assignment is given up again (engine/core/indexing/varref.h).
#include "engine/core/indexing/assign.h"

#include <algorithm>
#include <cstring>

#include "engine/core/containers.h"
#include "engine/core/indexing/indexref.h"
#include "engine/core/indexing/varref.h"
#include "engine/core/varblock.h"

namespace {

// Whether the value at a position has no elements: an empty array, or a
// list, cell or struct array without elements.
bool value_is_empty(EngineContext* ctx, int position) {
    ArrayView a;
    if (array_view(ctx, position, &a)) return a.count == 0;
    const ValueDescriptor* d = value_desc(ctx, position);
    if (desc_class(d) != VALUE_CONTAINER) return false;
    if (d->kind == CONTAINER_LIST || d->kind == CONTAINER_FREE_LIST) return d->size == 0;
    ContainerShape s;
    return d->kind != CONTAINER_STRUCT &&
           container_shape(d, value_payload(ctx, position), &s) == 0 && s.count == 0;
}

// A single colon on an empty base takes the right-hand side's shape.
void colon_takes_rhs_shape(SubscriptPlan* p, int64_t base_count, int rhs_nd,
                           const int32_t* rhs_dims) {
    const bool colon = p->ndims == 1 && p->index[0] == nullptr && p->mask[0] == nullptr;
    if (!colon || base_count != 0 || p->total == 0) return;
    p->grown_ndims = std::max(rhs_nd, 2);
    for (int k = 0; k < p->grown_ndims; ++k)
        p->grown[k] = int32_t(dim_extent(rhs_nd, rhs_dims, k));
    p->growth = true;
}

// ---------------------------------------------------------------------------
// Arrays.

// Converts the value at position pv to the class of the base.
int convert_to_base_class(EngineContext* ctx, int pv, const ArrayView& base) {
    if (elem_is_float(base.code))
        return convert_to_float_class(ctx, pv, elem_bytes(base.code) == 4, nullptr);
    if (base.kind == BLOCK_LOGICAL_ARRAY) {
        ArrayView v;
        if (array_view(ctx, pv, &v) && elem_is_float(v.code) && elem_bytes(v.code) == 4)
            if (int st = convert_to_float_class(ctx, pv, false, nullptr)) return st;
        return value_to_logical(ctx, pv);
    }
    return convert_to_int_class(ctx, pv, elem_bytes(base.code), base.code & ELEM_UNSIGNED, false);
}

// An array of the target's class and the grown dimensions, zeros with the
// base's elements at their places, pushed on top.
int push_grown_array(EngineContext* ctx, const ArrayView* base, const ArrayView& v, int nd,
                     const int32_t* dims) {
    int32_t kind = v.kind;
    uint32_t code = v.code;
    if (base != nullptr) {
        kind = base->kind;
        code = base->code;
        if (elem_is_float(code) && elem_is_complex(v.code)) code |= 1;
    }
    uint8_t* data;
    if (int st = push_array_like(ctx, kind, code, nd, dims, &data)) return st;
    ArrayView out;
    array_view(ctx, 0, &out);
    const int size = elem_bytes(code);
    const int parts = elem_is_complex(code) ? 2 : 1;
    if (out.count > 0) std::memset(out.data, 0, size_t(out.count * size * parts));
    if (base == nullptr || base->count == 0) return 0;
    const bool base_complex = elem_is_complex(base->code);
    walk_old_in_new(base->ndims, base->dims, nd, dims, [&](int64_t q, int64_t p) {
        std::memcpy(out.data + p * size, base->data + q * size, size_t(size));
        if (base_complex)
            std::memcpy(array_imag(out) + p * size, array_imag(*base) + q * size, size_t(size));
    });
    return 0;
}

// Assigns v (at position pv, below the reference and the subscripts) into
// the array target, or into a new array that replaces it when it must grow
// or become complex, or when there is no base.
int assign_array_elements(EngineContext* ctx, VariableReference* r, bool has_base, int t,
                          uint32_t colon_mask, int pv) {
    ArrayView base;
    if (has_base) {
        ValueRecord* target;
        if (varref_locate(ctx, *r, &target) || !record_array_view(target, &base)) return ST_ILLEGAL;
        if (int st = convert_to_base_class(ctx, pv, base)) return st;
    }
    ArrayView v;
    if (!array_view(ctx, pv, &v)) return ST_WRONG_TYPE;
    SubscriptPlan plan;
    if (int st = subscripts_resolve(ctx, has_base ? base.ndims : 0, has_base ? base.dims : nullptr,
                                    v.ndims, v.dims, t, colon_mask, RESOLVE_GROW, &plan))
        return st;
    colon_takes_rhs_shape(&plan, has_base ? base.count : 0, v.ndims, v.dims);
    if (v.count != 1 && v.count != plan.total) return ST_ASSIGNMENT_SIZE;

    const bool base_real_float =
        has_base && elem_is_float(base.code) && !elem_is_complex(base.code);
    const bool fresh = !has_base || plan.growth || (base_real_float && elem_is_complex(v.code));
    ArrayView out = base;
    if (fresh) {
        // With growth allowed the plan always gives the dimensions to grow to.
        if (int st =
                push_grown_array(ctx, has_base ? &base : nullptr, v, plan.grown_ndims, plan.grown))
            return st;
        array_view(ctx, 0, &out);
        array_view(ctx, pv + 1, &v);
    }
    const int size = elem_bytes(out.code);
    const bool out_complex = elem_is_complex(out.code);
    const bool v_complex = elem_is_complex(v.code);
    uint8_t* out_imag = out_complex ? array_imag(out) : nullptr;
    const uint8_t* v_imag = v_complex ? array_imag(v) : nullptr;
    const int64_t step = v.count == 1 ? 0 : 1;
    for_each_selected(plan, out.ndims, out.dims, [&](int64_t k, int64_t p) {
        std::memcpy(out.data + p * size, v.data + k * step * size, size_t(size));
        if (out_imag == nullptr) return;
        if (v_imag)
            std::memcpy(out_imag + p * size, v_imag + k * step * size, size_t(size));
        else
            std::memset(out_imag + p * size, 0, size_t(size));
    });
    if (!fresh) return 0;
    const int st = store_at_target(ctx, r, *value_desc(ctx, 0), value_payload(ctx, 0));
    pop_top(ctx);
    return st;
}

// Deletes the planned elements of an array target in place. A double array
// left with two dimensions becomes a plain matrix.
void delete_array_elements(EngineContext* ctx, const VariableReference& r, ValueRecord* target,
                           const ArrayView& base, const DeletionPlan& dp) {
    const int size = elem_bytes(base.code);
    const bool complex = elem_is_complex(base.code);
    const int64_t kept = dp.all ? 0 : dp.outer * (dp.length - dp.removed) * dp.inner;
    const bool is_double = elem_is_float(base.code) && size == 8;
    const bool plain = is_double && dp.ndims <= 2;
    uint64_t* payload = record_payload(target);
    uint8_t* dst = reinterpret_cast<uint8_t*>(payload + (plain ? 0 : array_header_units(dp.ndims)));
    // The destination never passes the source: the kept runs move down.
    for (int part = 0; part < (complex ? 2 : 1) && kept > 0; ++part) {
        const uint8_t* src = base.data + part * base.count * size;
        const int64_t run = dp.inner * size;
        for (int64_t o = 0; o < dp.outer; ++o) {
            for (int64_t p = 0; p < dp.length; ++p, src += run) {
                if (plan_deletes(dp, p)) continue;
                std::memmove(dst, src, size_t(run));
                dst += run;
            }
        }
    }
    int64_t units;
    if (plain) {
        const int32_t rows = kept > 0 ? dp.dims[0] : 0;
        target->flags = complex && rows > 0 ? uint32_t(VALUE_COMPLEX) : 0u;
        target->kind = rows > 0 ? dp.dims[1] : 0;
        units = kept * (target->flags ? 2 : 1);
    } else {
        array_write_header(payload, base.code, dp.ndims, dp.dims);
        units = array_payload_units(dp.ndims, base.code, kept);
        const int64_t used = kept * size * (complex ? 2 : 1);
        uint8_t* data = reinterpret_cast<uint8_t*>(payload + array_header_units(dp.ndims));
        std::memset(data + used, 0, size_t((units - array_header_units(dp.ndims)) * 8 - used));
    }
    shrink_target(ctx, r, units);
}

// Every error of an array target is raised with the variable's name.
int assign_to_array(EngineContext* ctx, VariableReference* r, bool has_base, int t,
                    uint32_t colon_mask, int pv) {
    ValueRecord* target;
    ArrayView base;
    if (int st = varref_locate(ctx, *r, &target)) return st;
    if (has_base && !record_array_view(target, &base))
        return varref_error(ctx, *r, ST_WRONG_VAR_TYPE);
    if (!value_is_empty(ctx, pv)) {
        const int st = assign_array_elements(ctx, r, has_base, t, colon_mask, pv);
        return st ? varref_error(ctx, *r, st) : 0;
    }
    DeletionPlan dp;
    bool planned;
    if (int st = plan_deletion(ctx, has_base ? base.ndims : 0, has_base ? base.dims : nullptr, t,
                               colon_mask, &dp, &planned))
        return varref_error(ctx, *r, st);
    if (!planned) return 0;
    if (!has_base) {
        *target = ValueRecord{0, 0, 0, target->name};
        return 0;
    }
    delete_array_elements(ctx, *r, target, base, dp);
    return 0;
}

// ---------------------------------------------------------------------------
// Lists and cells.

// The elements of the value assigned into a list or cell: the records of a
// list, cell or value sequence, or a struct taken whole as one element.
struct Elements {
    ContainerShape shape;
    bool whole; // the value itself, not its records
};

int value_elements(EngineContext* ctx, int position, Elements* e) {
    const ValueDescriptor* d = value_desc(ctx, position);
    uint64_t* payload = value_payload(ctx, position);
    e->whole = false;
    if (desc_class(d) != VALUE_CONTAINER) return ST_WRONG_ARG_TYPE;
    if (d->kind == CONTAINER_STRUCT) {
        e->whole = true;
        e->shape.ndims = 2;
        e->shape.dims[0] = e->shape.dims[1] = 1;
        e->shape.count = 1;
        return 0;
    }
    if (d->kind == CONTAINER_FREE_LIST) {
        const ValueDescriptor as_list{d->flags, d->size, CONTAINER_LIST};
        return container_shape(&as_list, payload, &e->shape);
    }
    if (!kind_is_list_or_cell(d->kind)) return ST_WRONG_ARG_TYPE;
    return container_shape(d, payload, &e->shape);
}

// Deletes the planned elements of a list, cell, struct or struct array. A
// struct loses its only element and becomes an empty struct array, which
// needs a dims record it did not have: that one is rebuilt.
int delete_container_elements(EngineContext* ctx, VariableReference* r, ValueRecord* target,
                              const ContainerShape& s, const DeletionPlan& dp) {
    const int64_t kept = dp.all ? 0 : dp.outer * (dp.length - dp.removed) * dp.inner;
    const bool structs = kind_is_struct(target->kind);
    const int32_t fields = kept == 0 ? 0 : s.fields; // an empty struct array keeps no names
    const int64_t head =
        target->kind == CONTAINER_LIST ? 0 : container_dims_units(dp.ndims + (structs ? 1 : 0));
    if (target->kind == CONTAINER_STRUCT) {
        Rebuild rb;
        uint64_t* dst;
        if (int st =
                rebuild_begin(ctx, *r, head, VALUE_CONTAINER, CONTAINER_STRUCT_ARRAY, &rb, &dst))
            return st;
        container_write_dims(dst, dp.ndims, dp.dims, 0);
        rebuild_finish(ctx, r, rb);
        return 0;
    }
    uint64_t* payload = record_payload(target);
    uint64_t* dst = payload + head;
    uint64_t* src = s.first;
    for (int64_t e = 0; e < s.count; ++e) {
        uint64_t* next = skip_elements(src, 1, s.per);
        if (kept > 0 && !plan_deletes(dp, (e / dp.inner) % dp.length)) {
            std::memmove(dst, src, size_t(next - src) * 8);
            dst += next - src;
        }
        src = next;
    }
    if (target->kind != CONTAINER_LIST)
        container_write_dims(payload, dp.ndims, dp.dims, structs ? fields : -1);
    shrink_target(ctx, *r, dst - payload);
    return 0;
}

// Assigns the elements of v (at position pv) into a list or cell target in
// one rebuilt block: every position of the (grown) target receives the last
// element of v assigned to it, its old element, or an empty matrix.
int assign_container_elements(EngineContext* ctx, VariableReference* r, ValueRecord* target,
                              const ContainerShape& s, int t, uint32_t colon_mask, int pv) {
    Elements v;
    if (int st = value_elements(ctx, pv, &v)) return st;
    SubscriptPlan plan;
    if (int st = subscripts_resolve(ctx, s.ndims, s.dims, v.shape.ndims, v.shape.dims, t,
                                    colon_mask, RESOLVE_GROW, &plan))
        return st;
    colon_takes_rhs_shape(&plan, s.count, v.shape.ndims, v.shape.dims);
    if (v.shape.count != 1 && v.shape.count != plan.total)
        return varref_error(ctx, *r, ST_ASSIGNMENT_SIZE);
    if (plan.total == 0) return 0;

    const int nd = plan.growth ? plan.grown_ndims : s.ndims;
    const int32_t* dims = plan.growth ? plan.grown : s.dims;
    const bool list = target->kind == CONTAINER_LIST && !plan.growth;
    int64_t n;
    if (extents_product(dims, nd, &n) || n > INT32_MAX) return ST_TOO_LARGE;

    // source[p]: v's element k >= 0, old element q as -2 - q, or -1 empty.
    DataScratch scratch(ctx);
    int32_t *source, *old_at, *v_at;
    if (int st = scratch.take(n, &source)) return st;
    if (int st = scratch.take(s.count, &old_at)) return st;
    if (int st = scratch.take(v.shape.count, &v_at)) return st;
    std::fill(source, source + n, -1);
    walk_old_in_new(s.ndims, s.dims, nd, dims,
                    [&](int64_t q, int64_t p) { source[p] = int32_t(-2 - q); });
    const int32_t step = v.shape.count == 1 ? 0 : 1;
    for_each_selected(plan, nd, dims, [&](int64_t k, int64_t p) { source[p] = int32_t(k) * step; });

    uint64_t* old = varblock_data(ctx, r->cell);
    uint64_t* at = s.first;
    for (int64_t q = 0; q < s.count; ++q, at = record_next(at))
        old_at[q] = int32_t(at - old);
    const ValueDescriptor* vd = value_desc(ctx, pv);
    uint64_t* vfirst = v.whole ? nullptr : v.shape.first;
    at = vfirst;
    for (int64_t k = 0; !v.whole && k < v.shape.count; ++k, at = record_next(at))
        v_at[k] = int32_t(at - vfirst);

    auto length = [&](int32_t src) -> int64_t {
        if (src == -1) return 2;
        if (src <= -2) return 2 + as_record(old + old_at[-2 - src])->size;
        return 2 + (v.whole ? vd->size : as_record(vfirst + v_at[src])->size);
    };
    const int64_t head = list ? 0 : container_dims_units(nd);
    int64_t size = head;
    for (int64_t p = 0; p < n; ++p)
        size += length(source[p]);

    Rebuild rb;
    uint64_t* dst;
    if (int st = rebuild_begin(ctx, *r, size, VALUE_CONTAINER,
                               list ? CONTAINER_LIST : CONTAINER_CELL, &rb, &dst))
        return varref_error(ctx, *r, st);
    if (!list) container_write_dims(dst, nd, dims, -1);
    dst += head;
    for (int64_t p = 0; p < n; ++p) {
        const int32_t src = source[p];
        const int64_t len = length(src);
        if (src == -1) {
            *as_record(dst) = ValueRecord{0, 0, 0, 0};
        } else if (src <= -2) {
            std::memcpy(dst, old + old_at[-2 - src], size_t(len) * 8);
        } else if (v.whole) {
            *as_record(dst) = ValueRecord{vd->flags & kClassBits, vd->size, vd->kind, 0};
            std::memcpy(dst + 2, value_payload(ctx, pv), size_t(vd->size) * 8);
        } else {
            std::memcpy(dst, vfirst + v_at[src], size_t(len) * 8);
            as_record(dst)->name = 0;
        }
        dst += len;
    }
    rebuild_finish(ctx, r, rb);
    return 0;
}

int assign_to_container(EngineContext* ctx, VariableReference* r, int t, uint32_t colon_mask,
                        int pv) {
    ValueRecord* target;
    if (int st = varref_locate(ctx, *r, &target)) return st;
    ContainerShape s;
    if (int st = record_container_shape(target, &s)) return st;
    if (value_is_empty(ctx, pv)) {
        DeletionPlan dp;
        bool planned;
        if (int st = plan_deletion(ctx, s.ndims, s.dims, t, colon_mask, &dp, &planned)) return st;
        if (!planned) return 0;
        if (int st = delete_container_elements(ctx, r, target, s, dp))
            return varref_error(ctx, *r, st);
        return 0;
    }
    if (desc_class(value_desc(ctx, pv)) != VALUE_CONTAINER || kind_is_struct(target->kind))
        return ST_WRONG_ARG_TYPE;
    return assign_container_elements(ctx, r, target, s, t, colon_mask, pv);
}

} // namespace

// ---------------------------------------------------------------------------

bool plan_deletes(const DeletionPlan& dp, int64_t p) {
    if (dp.all) return true;
    if (dp.mask) return dp.mask[p] != 0;
    return std::binary_search(dp.index, dp.index + dp.removed, int32_t(p + 1));
}

int plan_deletion(EngineContext* ctx, int ndims, const int32_t* dims, int t, uint32_t colon_mask,
                  DeletionPlan* dp, bool* planned) {
    *planned = false;
    int nd = 2;
    int32_t d[kMaxDims] = {0, 0};
    if (dims != nullptr && ndims >= 1) {
        nd = std::max(ndims, 2);
        std::copy(dims, dims + ndims, d);
        if (ndims == 1) d[1] = 1;
    }
    int64_t count;
    if (extents_product(d, nd, &count)) return ST_TOO_LARGE;
    *dp = DeletionPlan{1, count, count, 1, true, nullptr, nullptr, 2, {0, 0}};
    const int pushed = subscripts_pushed(t, colon_mask);
    if (pushed == 0) {
        *planned = true;
        return 0;
    }
    for (int position = 0; position < pushed; ++position) {
        ArrayView s;
        if (!array_view(ctx, position, &s)) return ST_BAD_INDEX_TYPE;
        const bool selects =
            s.kind == BLOCK_LOGICAL_ARRAY
                ? std::any_of(s.data, s.data + s.count, [](uint8_t b) { return b; })
                : s.count > 0;
        if (!selects) return 0;
    }
    if (pushed > 1) return ST_DELETE_MULTIPLE_DIMS;
    SubscriptPlan p;
    if (int st = subscripts_resolve(ctx, nd, d, 0, nullptr, t, colon_mask, RESOLVE_SORT_MERGE, &p))
        return st;
    int j = 0; // the subscript that is not a colon
    while (j < t && ((colon_mask >> j) & 1))
        ++j;
    if (t == 1) {
        dp->length = count;
    } else {
        dp->length = dim_extent(nd, d, j);
        dp->inner = storage_stride(nd, d, j);
        dp->outer = dp->length * dp->inner > 0 ? count / (dp->length * dp->inner) : 0;
    }
    const int k = t == 1 ? 0 : j;
    dp->removed = p.count[k];
    dp->index = p.index[k];
    dp->mask = p.mask[k];
    dp->all = dp->removed >= dp->length;
    *planned = true;
    if (dp->all) return 0;
    const int32_t remaining = int32_t(dp->length - dp->removed);
    if (t == 1) {
        const bool column = nd == 2 && d[1] == 1 && d[0] > 1;
        dp->dims[0] = column ? remaining : 1;
        dp->dims[1] = column ? 1 : remaining;
        return 0;
    }
    dp->ndims = std::max(nd, j + 1);
    for (int q = 0; q < dp->ndims; ++q)
        dp->dims[q] = int32_t(dim_extent(nd, d, q));
    dp->dims[j] = remaining;
    while (dp->ndims > 2 && dp->dims[dp->ndims - 1] == 1)
        --dp->ndims;
    return 0;
}

namespace {

constexpr int kOtherShape = -1;

// v(k) = x with k past the end of a real double row, column or 0-by-0 array
// that is a whole variable, x a real double scalar (on top of the reference
// and the index): the element is written in place, zeros before it, as the
// general assignment would give, and the variable's block keeps spare room
// for the next one. kOtherShape for any other assignment.
int append_in_place(EngineContext* ctx, VariableReference* r, ValueRecord* target) {
    ArrayView v;
    if (r->offset != 0 || target->flags != 0 || !record_array_view(target, &v) || v.kind != 0 ||
        v.code != ELEM_DOUBLE || v.ndims != 2)
        return kOtherShape;
    const bool column = v.dims[1] == 1 && v.dims[0] > 1;
    if (v.dims[0] != 1 && v.count != 0 && !column) return kOtherShape;
    if (v.count == 0 && (v.dims[0] != 0 || v.dims[1] != 0)) return kOtherShape;
    const ValueDescriptor* s = value_desc(ctx, 0);
    if (s->flags != 0 || s->size != 1 || s->kind != 1) return kOtherShape;
    double at;
    std::memcpy(&at, value_payload(ctx, 0), 8);
    int32_t k;
    if (!double_is_i32(at, &k) || k <= v.count || k > INT32_MAX - 2) return kOtherShape;
    const int64_t count = v.count;
    if (int st = reserve_variable_cells(ctx, r, 2 + int64_t(k))) {
        // Without a host that grows the block, the general assignment runs
        // and fails (or fits without the spare room) as it always did.
        const bool room = st >= ST_STACK_OVERFLOW && st <= ST_CODE_OVERFLOW;
        return room && ctx->grow_in_run != 1 ? kOtherShape : st;
    }
    target = as_record(varblock_data(ctx, r->cell));
    auto* data = reinterpret_cast<double*>(record_payload(target));
    std::fill(data + count, data + k - 1, 0.0);
    std::memcpy(data + k - 1, value_payload(ctx, 2), 8);
    target->size = k;
    target->kind = column ? 1 : k;
    return 0;
}

} // namespace

int multilevel_assign(EngineContext* ctx, int t, uint32_t colon_mask) {
    const int pushed = subscripts_pushed(t, colon_mask);
    if (!value_is_varref(ctx, pushed)) {
        // A chain that turned into a read left a value sequence.
        const ValueDescriptor* d = value_desc(ctx, pushed);
        const bool sequence = desc_class(d) == VALUE_CONTAINER && d->kind == CONTAINER_FREE_LIST;
        return sequence ? ST_VALUE_SEQUENCE_ASSIGNMENT : ST_ILLEGAL;
    }
    VariableReference r = *varref_at(ctx, pushed);
    ValueRecord* target;
    if (int st = varref_locate(ctx, r, &target)) return st;
    if (t == 1 && pushed == 1 && !r.created) {
        // v(k) = x of a real double vector, k in range and x a real scalar:
        // stored in place, as the general assignment would.
        const ValueDescriptor* x = value_desc(ctx, 2);
        if (x->flags == 0 && x->size == 1 && x->kind == 1) {
            if (double* e = vector_element_at(ctx, target, 0)) {
                std::memcpy(e, value_payload(ctx, 2), 8);
                return stack_drop_below(ctx, 0, 3);
            }
            const int st = append_in_place(ctx, &r, target);
            if (st == 0) return stack_drop_below(ctx, 0, 3);
            if (st != kOtherShape) return varref_error(ctx, r, st);
        }
    }
    if (int st = subscripts_check(ctx, t, colon_mask, record_descriptor(target), nullptr))
        return varref_error(ctx, r, st);
    const int pv = pushed + 1;
    const bool created = r.created;
    const bool v_container = desc_class(value_desc(ctx, pv)) == VALUE_CONTAINER;
    if (created && v_container)
        *target = ValueRecord{VALUE_CONTAINER, 0, CONTAINER_LIST, target->name};
    r.created = 0;
    int st;
    const bool container_target = created ? v_container
                                          : record_is_container(target) &&
                                                target->kind >= CONTAINER_LIST &&
                                                target->kind <= CONTAINER_STRUCT_ARRAY;
    if (container_target)
        st = assign_to_container(ctx, &r, t, colon_mask, pv);
    else
        st = assign_to_array(ctx, &r, !created, t, colon_mask, pv);
    if (st) {
        // Lack of room keeps the target for the assignment to run again.
        const bool room = st >= ST_STACK_OVERFLOW && st <= ST_CODE_OVERFLOW;
        if (created && !room) varref_give_up_created(ctx, r);
        return st;
    }
    return stack_drop_below(ctx, 0, pushed + 2);
}
