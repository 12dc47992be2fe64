// Variable references: pushing them, the field and element steps that move
// them into a variable (creating what an assignment chain needs), the final
// store of a whole record, and the record surgery that all assignments share.
//
// References may lie on a saved stack, so every step checks that the home
// word still names the block and walks from the variable's record to the
// target before it trusts the offset.
#include "engine/core/indexing/varref.h"

#include <algorithm>
#include <cstring>

#include "engine/core/containers.h"
#include "engine/core/errors.h"
#include "engine/core/fields.h"
#include "engine/core/frame.h"
#include "engine/core/frames.h"
#include "engine/core/indexing/var_index.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"

namespace {

constexpr int64_t kMaxBlockCells = kVarSizeMask;

// The home word of a reference, or null when it names nothing.
int32_t* home_word(EngineContext* ctx, const VariableReference& r) {
    if (r.link == kVarRefSlot) {
        if (r.home < 0 || r.home >= ctx->desc_top) return nullptr;
        return ctx->desc_base + r.home;
    }
    if (r.link == kVarRefEntry) {
        if (r.home < 1 || r.home >= ctx->fun_count || r.home >= ctx->fun_max) return nullptr;
        return reinterpret_cast<int32_t*>(ctx->code_base + 8 * int64_t(r.home)) + 2;
    }
    return nullptr;
}

int64_t record_length(const uint64_t* at) {
    return 2 + int64_t(reinterpret_cast<const ValueRecord*>(at)->size);
}

// Steps from the variable's record down to the record at `offset`, calling
// fn on every record that encloses it. With check, every record passed must
// lie inside its parent (false otherwise); without, the walk trusts sizes
// that may already be off by the change being propagated.
template <class Fn> bool walk_to(uint64_t* base, int64_t offset, bool check, Fn fn) {
    int64_t at = 0;
    int64_t end = check ? record_length(base) : 0;
    while (at != offset) {
        ValueRecord* r = as_record(base + at);
        if (check && (!record_is_container(r) || offset <= at || offset >= end)) return false;
        fn(r);
        int64_t child = at + 2;
        for (;;) {
            const int64_t len = record_length(base + child);
            if (check && (len < 2 || child + len > end)) return false;
            if (offset < child + len) break;
            child += len;
        }
        at = child;
        if (check) end = at + record_length(base + at);
    }
    return true;
}

// Adds delta to the sizes of the records enclosing the one at offset: those
// of the known path, else those a walk passes.
void adjust_enclosing(uint64_t* base, int64_t offset, int64_t delta, const WalkKeep& keep) {
    if (delta == 0) return;
    if (keep.depth >= 0) {
        for (int i = 0; i < keep.depth; ++i)
            as_record(base + keep.path[i])->size += int32_t(delta);
        return;
    }
    walk_to(base, offset, false, [&](ValueRecord* r) { r->size += int32_t(delta); });
}

// The path of a step's new target, the record at offset inside the
// container at the reference's target: the container's own path and itself.
void remember_inner_path(EngineContext* ctx, const VariableReference& r, int64_t offset) {
    int32_t path[kWalkDepth];
    const int depth = var_walk_path(ctx, r.cell, r.offset, path);
    if (depth >= 0 && depth < kWalkDepth) path[depth] = r.offset;
    var_walk_remember_path(ctx, r.cell, offset, depth >= 0 && depth < kWalkDepth ? depth + 1 : -1,
                           path);
}

// The record named `field` among n records from p, or null.
uint64_t* find_named(uint64_t* p, int64_t n, int32_t field) {
    for (int64_t i = 0; i < n; ++i, p = record_next(p))
        if (as_record(p)->name == field) return p;
    return nullptr;
}

void write_record_header(uint64_t* at, uint32_t flags, int32_t size, int32_t kind, int32_t name) {
    *as_record(at) = ValueRecord{flags, size, kind, name};
}

// A created target has no value yet: it becomes the empty container the
// step needs.
void make_empty_container(ValueRecord* t, int32_t kind) {
    t->flags = VALUE_CONTAINER;
    t->kind = kind;
}

// Writes the reference back on the stack at a position.
void put_ref(EngineContext* ctx, int position, const VariableReference& r) {
    std::memcpy(varref_at(ctx, position), &r, sizeof r);
}

// A subscript at a position as an element number: scalar is set for an
// integer real scalar (the caller refuses values below 1), clear for
// anything that needs the general path (a mask, an array, a fraction or
// something that is no number).
struct ListIndex {
    bool scalar;
    int64_t value;
};
ListIndex list_index(EngineContext* ctx, int position) {
    ArrayView v;
    if (!array_view(ctx, position, &v) || v.kind == BLOCK_LOGICAL_ARRAY || v.count != 1)
        return {false, 0};
    if (elem_is_complex(v.code)) {
        ArrayView im = v;
        im.data = array_imag(v);
        if (array_elem_real(im, 0) != 0) return {false, 0};
    }
    const double x = array_elem_real(v, 0);
    int64_t n;
    if (!double_to_i64(x, &n) || double(n) != x) return {false, 0};
    return {true, n};
}

// %i of error 38: the last subscript when it is a real scalar, else -1.
int last_subscript_number(EngineContext* ctx, int t, uint32_t colon_mask, int pushed, int above) {
    if (t < 1 || pushed < 1 || ((colon_mask >> (t - 1)) & 1)) return -1;
    ArrayView v;
    if (!array_view(ctx, above, &v) || v.count != 1 || elem_is_complex(v.code)) return -1;
    int64_t n;
    if (!double_to_i64(array_elem_real(v, 0), &n) || n < INT32_MIN || n > INT32_MAX) return -1;
    return int(n);
}

// New dimensions of a vector reached by one subscript k beyond its end: a
// row grows along its columns, a column along its rows; false for others.
bool vector_growth(const ContainerShape& s, int64_t k, int* nd, int32_t* dims) {
    if (s.ndims > 2 || k > INT32_MAX) return false;
    const bool row = s.dims[0] <= 1;
    const bool column = !row && s.dims[1] <= 1;
    if (!row && !column) return false;
    *nd = 2;
    dims[0] = row ? 1 : int32_t(k);
    dims[1] = row ? int32_t(k) : 1;
    return true;
}

// The chain turns into a read of a copy of its target: the field of a
// struct array of several elements is a value sequence of the elements'
// fields, a selection that is not one element a copy of the selection.
// Whatever steps follow read, and a store through them gives 44.
int read_from_copy_field(EngineContext* ctx, int32_t field, int32_t method_class) {
    if (int st = deref_variable(ctx, 0)) return st;
    return extract_field(ctx, field, method_class);
}

int read_from_copy_selection(EngineContext* ctx, int t, uint32_t colon_mask, int32_t field,
                             int above) {
    stack_drop_below(ctx, 0, above); // the field's name, interned already
    const int32_t call_param = running_library(ctx);
    if (int st = index_through_reference(ctx, call_param, t, colon_mask, 1)) return st;
    ValueDescriptor* d = value_desc(ctx, 0);
    if (desc_class(d) != VALUE_CONTAINER) return 0;
    if (kind_is_struct(d->kind)) {
        if (field == 0) return 0;
        const int32_t method_class =
            ctx->frame >= 0 ? ctx->desc_base[ctx->frame + FRAME_METHOD_CLASS] : 0;
        return extract_field(ctx, field, method_class);
    }
    if (d->kind == CONTAINER_CELL) {
        if (int st = top_reshape_container(ctx, 0, nullptr)) return st;
        d = value_desc(ctx, 0);
    }
    if (d->kind == CONTAINER_LIST) d->kind = CONTAINER_FREE_LIST;
    return 0;
}

// A field step into an object: only its methods reach its fields, those of
// the part that belongs to the method's class (the object itself, or a
// nested record of a parent class), and may give that part new fields.
int object_field(EngineContext* ctx, VariableReference* r, ValueRecord* t, int32_t field,
                 int32_t method_class) {
    if (method_class == 0) return varref_error(ctx, *r, ST_INVALID_FIELD_ACCESS);
    int64_t at, units;
    switch (int st = container_find_field(ctx, t->kind, record_payload(t), t->size, method_class,
                                          &at, &units)) {
    case 0:
        break;
    case ST_UNDEFINED_FIELD:
    case ST_WRONG_TYPE:
        return varref_error(ctx, *r, ST_INVALID_FIELD_ACCESS);
    default:
        return st;
    }
    uint64_t* base = varblock_data(ctx, r->cell);
    const int64_t part = (record_payload(t) - base) + at;
    uint64_t* f = find_named(base + part, container_count(base + part, units), field);
    if (f != nullptr) {
        r->offset = int32_t(f - base);
        r->created = 0;
        return 0;
    }
    if (!r->create) return varref_error(ctx, *r, ST_UNDEFINED_FIELD, field);
    // The part's own record (the object's when the part is all of it) grows.
    r->offset = int32_t(at == 0 ? reinterpret_cast<uint64_t*>(t) - base : part - 2);
    if (int st = add_struct_field(ctx, r, field)) return varref_error(ctx, *r, st);
    r->offset = int32_t(part + units);
    r->created = 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Quick element steps: a step into a list, cell or struct array reads the
// element count from the dims record (or the element memo for lists) and
// reaches the element from the memo of the last one reached, so that
// sequential access and appends cost no walk over the container. Anything
// they do not take, or records that do not add up, goes the general way.

constexpr int kNotQuick = -1;

struct QuickShape {
    int raw_ndims; // entries of the dims record (0 for lists)
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    int64_t per;
    int64_t first;   // offset of the first element record
    int64_t end;     // offset just past the container's payload
    int64_t dims_at; // offset of the dims record
};

// The records from `at` to `end`, or -1 when one crosses it.
int64_t count_list_records(const uint64_t* base, int64_t at, int64_t end) {
    int64_t n = 0;
    for (; at < end; ++n) {
        const int64_t len = record_length(base + at);
        if (len < 2 || at + len > end) return -1;
        at += len;
    }
    return n;
}

bool quick_shape(EngineContext* ctx, const VariableReference& r, const ValueRecord* t,
                 QuickShape* q) {
    const uint64_t* base = varblock_data(ctx, r.cell);
    q->first = r.offset + 2;
    q->end = q->first + t->size;
    if (t->kind == CONTAINER_LIST) {
        q->raw_ndims = 0;
        q->per = 1;
        q->dims_at = -1;
        const ElementMemo* m = var_walk_at(ctx, r.cell, r.offset);
        if (m != nullptr && m->count >= 0) {
            q->count = m->count;
        } else {
            q->count = count_list_records(base, q->first, q->end);
            if (q->count < 0) return false;
            var_walk_remember_at(ctx, r.cell, r.offset, q->count, 0, q->first);
        }
        q->ndims = 2;
        q->dims[0] = q->count > 0 ? 1 : 0;
        q->dims[1] = int32_t(q->count);
        return q->count <= INT32_MAX;
    }
    if (t->kind != CONTAINER_CELL && t->kind != CONTAINER_STRUCT_ARRAY) return false;
    ArrayView dv;
    if (t->size < 2 || q->first + record_length(base + q->first) > q->end ||
        !record_array_view(as_record(varblock_data(ctx, r.cell) + q->first), &dv) ||
        dv.code != ELEM_INT32 || dv.ndims != 2 || dv.dims[0] != 1)
        return false;
    const bool cell = t->kind == CONTAINER_CELL;
    const int entries = dv.dims[1];
    const int nd = cell ? entries : entries - 1;
    if (nd < 1 || nd > kMaxDims) return false;
    const auto* e = reinterpret_cast<const int32_t*>(dv.data);
    std::copy(e, e + nd, q->dims);
    q->raw_ndims = nd;
    q->ndims = std::max(nd, 2);
    if (nd == 1) q->dims[1] = 1;
    q->per = cell ? 1 : e[nd];
    if (q->per < 1 || extents_product(q->dims, q->ndims, &q->count)) return false;
    q->dims_at = q->first;
    q->first += record_length(base + q->first);
    return true;
}

// The offset of element record j (0-based) of the container the reference
// targets, walking on from the memo when it lies at or before j; -1 when
// the records end first.
int64_t quick_record(EngineContext* ctx, const VariableReference& r, const QuickShape& q,
                     int64_t j) {
    const uint64_t* base = varblock_data(ctx, r.cell);
    int64_t k = 0, at = q.first;
    const ElementMemo* m = var_walk_at(ctx, r.cell, r.offset);
    if (m != nullptr && m->record <= j && m->offset >= q.first) {
        k = m->record;
        at = m->offset;
    }
    if (j - k > kIndexReach && j % q.per == 0) {
        const int64_t size = as_record(base + r.offset)->size;
        const int64_t e = var_index_find(ctx, r.cell, r.offset, size, q.count, j / q.per);
        if (e >= q.first && e < q.end) {
            k = j;
            at = e;
        }
    }
    const int64_t from = k;
    for (;; ++k) {
        if (at + 2 > q.end) return -1;
        const int64_t len = record_length(base + at);
        if (len < 2 || at + len > q.end) return -1;
        if (k == j) break;
        at += len;
    }
    var_index_walked(ctx, r.cell, r.offset, q.count, q.per, q.first, q.end, j - from);
    var_walk_remember_at(ctx, r.cell, r.offset, q.count, j, at);
    return at;
}

// The position of `field` among the per records from `at`, or -1.
int64_t field_position(const uint64_t* base, int64_t at, const QuickShape& q, int32_t field) {
    for (int64_t i = 0; i < q.per; ++i) {
        if (at + 2 > q.end) return -1;
        if (as_record(base + at)->name == field) return i;
        at += record_length(base + at);
    }
    return -1;
}

// c{end + 1} = x, s(end + 1).f = x, c{k} past the end by one: a row or
// column (a list, a 0-by-0 cell) grows by one element of empty records at
// its end, in the variable's own block, which keeps spare room for more.
int quick_append(EngineContext* ctx, VariableReference* r, const QuickShape& q, bool struct_flag,
                 int32_t field) {
    int nd = 2;
    int32_t dims[kMaxDims] = {};
    if (q.raw_ndims != 0) {
        ContainerShape s;
        s.ndims = q.ndims;
        std::copy(q.dims, q.dims + q.ndims, s.dims);
        if (q.raw_ndims != 2 || !vector_growth(s, q.count + 1, &nd, dims)) return kNotQuick;
    }
    const uint64_t* base = varblock_data(ctx, r->cell);
    int64_t index = 0;
    if (struct_flag) {
        if (q.count == 0) return kNotQuick;
        index = field_position(base, q.first, q, field);
        if (index < 0) return kNotQuick;
    }
    const int64_t more = 2 * q.per;
    WalkKeep keep;
    walk_keep_begin(ctx, r->cell, r->offset, &keep);
    const int64_t root = record_length(base);
    if (root + more > kMaxBlockCells || q.count >= INT32_MAX) return kNotQuick;
    if (int st = reserve_variable_cells(ctx, r, root + more)) {
        const bool room = st >= ST_STACK_OVERFLOW && st <= ST_CODE_OVERFLOW;
        return room && ctx->grow_in_run != 1 ? kNotQuick : varref_error(ctx, *r, st);
    }
    uint64_t* b = varblock_data(ctx, r->cell);
    std::memmove(b + q.end + more, b + q.end, size_t(root - q.end) * 8);
    int64_t name = q.first;
    for (int64_t j = 0; j < q.per; ++j) {
        int32_t id = 0;
        if (struct_flag) {
            id = as_record(b + name)->name;
            name += record_length(b + name);
        }
        write_record_header(b + q.end + 2 * j, 0, 0, 0, id);
    }
    if (q.dims_at >= 0) {
        ArrayView dv;
        record_array_view(as_record(b + q.dims_at), &dv);
        auto* e = reinterpret_cast<int32_t*>(dv.data);
        e[0] = dims[0];
        e[1] = dims[1];
    }
    as_record(b + r->offset)->size += int32_t(more);
    adjust_enclosing(b, r->offset, more, keep);
    walk_keep_end(ctx, keep, r->cell, r->offset);
    const int64_t element = q.end + 2 * index;
    var_walk_remember_at(ctx, r->cell, r->offset, q.count + 1, q.count * q.per + index, element);
    remember_inner_path(ctx, *r, element);
    r->offset = int32_t(element);
    r->created = 1;
    return 0;
}

// The element step on a list, cell or struct array target with integer
// subscripts (0-based in subs): 0 with the reference moved to the element
// (or its field), an error, or kNotQuick for the general step.
int quick_element_step(EngineContext* ctx, VariableReference* r, const ValueRecord* target, int t,
                       const int64_t* subs, bool struct_flag, int32_t field) {
    const bool list = target->kind == CONTAINER_LIST;
    if (list ? struct_flag || t != 1
             : target->kind != (struct_flag ? CONTAINER_STRUCT_ARRAY : CONTAINER_CELL))
        return kNotQuick;
    QuickShape q;
    if (!quick_shape(ctx, *r, target, &q) || (t > 1 && t < q.ndims)) return kNotQuick;
    int64_t lin = subs[0];
    if (t > 1) {
        for (int j = 0; j < t; ++j)
            if (subs[j] >= dim_extent(q.ndims, q.dims, j)) return kNotQuick;
        lin = array_linear_index(t, subs, q.ndims, q.dims);
    }
    if (lin >= q.count) {
        if (!r->create || t != 1 || lin != q.count) return kNotQuick;
        return quick_append(ctx, r, q, struct_flag, field);
    }
    int64_t at = quick_record(ctx, *r, q, lin * q.per);
    if (at < 0) return kNotQuick;
    if (struct_flag) {
        const uint64_t* base = varblock_data(ctx, r->cell);
        const int64_t index = field_position(base, at, q, field);
        if (index < 0) return kNotQuick;
        for (int64_t i = 0; i < index; ++i)
            at += record_length(base + at);
    }
    remember_inner_path(ctx, *r, at);
    r->offset = int32_t(at);
    r->created = 0;
    return 0;
}

int field_step(EngineContext* ctx, int32_t field, int32_t method_class);
int element_step(EngineContext* ctx, int t, bool struct_flag, uint32_t colon_mask, int32_t field,
                 int above);

} // namespace

// ---------------------------------------------------------------------------
// References and their targets.

bool value_is_varref(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    return desc_class(d) == VALUE_VARREF && d->size == 4;
}

int varref_locate(EngineContext* ctx, const VariableReference& r, ValueRecord** target) {
    const int32_t* home = home_word(ctx, r);
    if (home == nullptr || *home != r.cell || r.cell < 1 || r.cell >= ctx->var_cells)
        return ST_ILLEGAL;
    if (!(*varblock_header(ctx, r.cell - 1) & kVarInUse)) return ST_ILLEGAL;
    uint64_t* base = varblock_data(ctx, r.cell);
    const int64_t cells = varblock_cells(ctx, r.cell);
    if (int64_t(r.cell) + cells > ctx->var_cells || cells < 2 || r.offset < 0 ||
        record_length(base) < 2 || record_length(base) > cells)
        return ST_ILLEGAL;
    int32_t path[kWalkDepth];
    if (var_walk_path(ctx, r.cell, r.offset, path) < 0) {
        int depth = 0;
        const bool ok = walk_to(base, r.offset, true, [&](ValueRecord* e) {
            if (depth < kWalkDepth) path[depth] = int32_t(reinterpret_cast<uint64_t*>(e) - base);
            ++depth;
        });
        if (!ok) return ST_ILLEGAL;
        var_walk_remember_path(ctx, r.cell, r.offset, depth <= kWalkDepth ? depth : -1, path);
    }
    *target = as_record(base + r.offset);
    return 0;
}

int varref_error(EngineContext* ctx, const VariableReference& r, int code, int32_t field,
                 int number) {
    return err_format(ctx, code, r.local, field, number, nullptr);
}

int container_shape(const ValueDescriptor* d, uint64_t* payload, ContainerShape* s) {
    if (desc_class(d) != VALUE_CONTAINER || d->kind < CONTAINER_LIST ||
        d->kind > CONTAINER_STRUCT_ARRAY)
        return ST_WRONG_ARG_TYPE;
    // Every record must lie inside the payload before anything is counted.
    int64_t records = 0;
    for (int64_t at = 0; at < d->size; ++records) {
        const int64_t len = record_length(payload + at);
        if (len < 2 || at + len > d->size) return ST_ILLEGAL;
        at += len;
    }
    s->head = 0;
    s->first = payload;
    s->units = d->size;
    s->ndims = 2;
    if (d->kind == CONTAINER_LIST || d->kind == CONTAINER_STRUCT) {
        const bool list = d->kind == CONTAINER_LIST;
        s->count = list ? records : 1;
        s->fields = list ? -1 : int32_t(records);
        s->per = list ? 1 : records;
        s->dims[0] = s->count > 0 ? 1 : 0;
        s->dims[1] = int32_t(s->count);
        return 0;
    }
    ArrayView dv;
    if (records < 1 || !record_array_view(as_record(payload), &dv) || dv.code != ELEM_INT32 ||
        dv.ndims != 2 || dv.dims[0] != 1)
        return ST_ILLEGAL;
    const int entries = dv.dims[1];
    const auto* e = reinterpret_cast<const int32_t*>(dv.data);
    const bool cell = d->kind == CONTAINER_CELL;
    const int nd = cell ? entries : entries - 1;
    if (nd < 1 || nd > kMaxDims) return ST_ILLEGAL;
    std::memcpy(s->dims, e, size_t(nd) * 4);
    s->ndims = std::max(nd, 2);
    if (nd == 1) s->dims[1] = 1;
    s->fields = cell ? -1 : e[nd];
    s->per = cell ? 1 : s->fields;
    if (extents_product(s->dims, s->ndims, &s->count) || s->per < 0) return ST_ILLEGAL;
    if (records - 1 != s->count * s->per) return ST_ILLEGAL;
    s->head = record_length(payload);
    s->first = payload + s->head;
    s->units = d->size - s->head;
    return 0;
}

uint64_t* skip_elements(uint64_t* first, int64_t k, int64_t per) {
    for (int64_t i = k * per; i > 0; --i)
        first = record_next(first);
    return first;
}

// ---------------------------------------------------------------------------
// Record surgery.

int rebuild_begin(EngineContext* ctx, const VariableReference& r, int64_t new_size, uint32_t flags,
                  int32_t kind, Rebuild* rb, uint64_t** dst) {
    uint64_t* old = varblock_data(ctx, r.cell);
    const int64_t old_size = as_record(old + r.offset)->size;
    const int64_t root = record_length(old);
    const int64_t total = root + new_size - old_size;
    if (new_size < 0 || new_size > INT32_MAX - 2 || total > kMaxBlockCells) return ST_TOO_LARGE;
    walk_keep_begin(ctx, r.cell, r.offset, &rb->keep);
    int32_t fresh;
    if (int st = alloc_variable(ctx, int32_t(total), &fresh)) return st;
    old = varblock_data(ctx, r.cell);
    uint64_t* nb = varblock_data(ctx, fresh);
    std::memcpy(nb, old, size_t(r.offset) * 8);
    write_record_header(nb + r.offset, flags, int32_t(new_size), kind,
                        as_record(old + r.offset)->name);
    const int64_t tail = r.offset + 2 + old_size;
    std::memcpy(nb + r.offset + 2 + new_size, old + tail, size_t(root - tail) * 8);
    rb->fresh = fresh;
    rb->delta = new_size - old_size;
    *dst = nb + r.offset + 2;
    return 0;
}

void rebuild_finish(EngineContext* ctx, VariableReference* r, const Rebuild& rb) {
    adjust_enclosing(varblock_data(ctx, rb.fresh), r->offset, rb.delta, rb.keep);
    varblock_release(ctx, r->cell);
    *home_word(ctx, *r) = rb.fresh;
    r->cell = rb.fresh;
    walk_keep_end(ctx, rb.keep, r->cell, r->offset);
}

void shrink_target(EngineContext* ctx, const VariableReference& r, int64_t new_size) {
    uint64_t* base = varblock_data(ctx, r.cell);
    ValueRecord* t = as_record(base + r.offset);
    const int64_t delta = new_size - t->size;
    if (delta == 0) return;
    WalkKeep keep;
    walk_keep_begin(ctx, r.cell, r.offset, &keep);
    const int64_t root = record_length(base);
    const int64_t tail = r.offset + 2 + t->size;
    std::memmove(base + r.offset + 2 + new_size, base + tail, size_t(root - tail) * 8);
    t->size = int32_t(new_size);
    adjust_enclosing(base, r.offset, delta, keep);
    const int64_t length = root + delta;
    const int64_t cells = varblock_cells(ctx, r.cell);
    if (cells > length) {
        *varblock_header(ctx, r.cell - 1) = uint32_t(length) | kVarInUse;
        varblock_write_free(ctx, int32_t(r.cell + length), int32_t(cells - length - 1));
    }
    walk_keep_end(ctx, keep, r.cell, r.offset);
}

namespace {

constexpr int kNoRoom = -1;

// Stores a value longer than the target in the variable's own block, moving
// the records after the target up. A target that ends a variable with spare
// room (an element just appended) gets more room with spare, so that appends
// copy the variable only after geometric growth; otherwise the block must
// have the room already. kNoRoom when it has not (nothing changed).
int grow_target_in_place(EngineContext* ctx, VariableReference* r, const ValueDescriptor& d,
                         const uint64_t* payload, const WalkKeep& keep) {
    uint64_t* base = varblock_data(ctx, r->cell);
    const int64_t root = record_length(base);
    const int64_t tail = r->offset + record_length(base + r->offset);
    const int64_t delta = d.size - as_record(base + r->offset)->size;
    if (root + delta > kMaxBlockCells) return kNoRoom;
    const int64_t cells = varblock_cells(ctx, r->cell);
    if (root + delta > cells) {
        // Only a variable that is growing already (it has spare room) and
        // ends in the target takes more spare; others keep their exact size.
        if (tail != root || cells <= root) return kNoRoom;
        if (int st = reserve_variable_cells(ctx, r, root + delta)) {
            const bool room = st >= ST_STACK_OVERFLOW && st <= ST_CODE_OVERFLOW;
            return room && ctx->grow_in_run != 1 ? kNoRoom : st;
        }
        base = varblock_data(ctx, r->cell);
    }
    std::memmove(base + tail + delta, base + tail, size_t(root - tail) * 8);
    ValueRecord* t = as_record(base + r->offset);
    std::memcpy(record_payload(t), payload, size_t(d.size) * 8);
    t->flags = d.flags & kClassBits;
    t->kind = d.kind;
    t->size = d.size;
    adjust_enclosing(base, r->offset, delta, keep);
    walk_keep_end(ctx, keep, r->cell, r->offset);
    return 0;
}

} // namespace

int store_at_target(EngineContext* ctx, VariableReference* r, const ValueDescriptor& d,
                    const uint64_t* payload) {
    const uint32_t flags = d.flags & kClassBits;
    ValueRecord* t = as_record(varblock_data(ctx, r->cell) + r->offset);
    WalkKeep keep;
    walk_keep_begin(ctx, r->cell, r->offset, &keep);
    if (d.size <= t->size) {
        std::memmove(record_payload(t), payload, size_t(d.size) * 8);
        t->flags = flags;
        t->kind = d.kind;
        shrink_target(ctx, *r, d.size);
        walk_keep_end(ctx, keep, r->cell, r->offset);
        return 0;
    }
    if (int st = grow_target_in_place(ctx, r, d, payload, keep); st != kNoRoom) return st;
    Rebuild rb;
    uint64_t* dst;
    if (int st = rebuild_begin(ctx, *r, d.size, flags, d.kind, &rb, &dst)) return st;
    std::memcpy(dst, payload, size_t(d.size) * 8);
    rebuild_finish(ctx, r, rb);
    return 0;
}

int reserve_variable_cells(EngineContext* ctx, VariableReference* r, int64_t cells) {
    if (varblock_cells(ctx, r->cell) >= cells) return 0;
    if (cells > kMaxBlockCells) return ST_TOO_LARGE;
    const int64_t spare = std::min(cells + cells / 2 + 8, kMaxBlockCells);
    int32_t fresh;
    if (int st = alloc_variable(ctx, int32_t(spare), &fresh)) return st;
    const int64_t length = record_length(varblock_data(ctx, r->cell));
    uint64_t* nb = varblock_data(ctx, fresh);
    std::memcpy(nb, varblock_data(ctx, r->cell), size_t(length) * 8);
    std::memset(nb + length, 0, size_t(spare - length) * 8);
    varblock_release(ctx, r->cell);
    *home_word(ctx, *r) = fresh;
    r->cell = fresh;
    return 0;
}

int resize_variable_record(EngineContext* ctx, VariableReference* r, int64_t n, int64_t* added) {
    const ValueRecord* t = as_record(varblock_data(ctx, r->cell) + r->offset);
    const int64_t old_size = t->size;
    Rebuild rb;
    uint64_t* dst;
    if (int st = rebuild_begin(ctx, *r, old_size + n, t->flags, t->kind, &rb, &dst)) return st;
    std::memcpy(dst, varblock_data(ctx, r->cell) + r->offset + 2, size_t(old_size) * 8);
    rebuild_finish(ctx, r, rb);
    *added = r->offset + 2 + old_size;
    return 0;
}

int add_struct_field(EngineContext* ctx, VariableReference* r, int32_t field) {
    int64_t at;
    if (int st = resize_variable_record(ctx, r, 2, &at)) return st;
    write_record_header(varblock_data(ctx, r->cell) + at, VALUE_CONTAINER, 0, CONTAINER_LIST,
                        field);
    return 0;
}

int add_struct_array_field(EngineContext* ctx, VariableReference* r, int32_t field) {
    ValueRecord* t = as_record(varblock_data(ctx, r->cell) + r->offset);
    ContainerShape s;
    if (!record_is_container(t) || t->kind != CONTAINER_STRUCT_ARRAY ||
        record_container_shape(t, &s) != 0)
        return ST_ILLEGAL;
    const int64_t head = container_dims_units(s.ndims + 1);
    Rebuild rb;
    uint64_t* dst;
    if (int st = rebuild_begin(ctx, *r, head + s.units + 2 * s.count, t->flags, t->kind, &rb, &dst))
        return st;
    container_write_dims(dst, s.ndims, s.dims, s.fields + 1);
    dst += head;
    uint64_t* from = s.first;
    for (int64_t e = 0; e < s.count; ++e) {
        uint64_t* end = skip_elements(from, 1, s.per);
        std::memcpy(dst, from, size_t(end - from) * 8);
        dst += end - from;
        write_record_header(dst, 0, 0, 0, field);
        dst += 2;
        from = end;
    }
    rebuild_finish(ctx, r, rb);
    return 0;
}

int grow_variable_container(EngineContext* ctx, VariableReference* r, int32_t fields, int new_ndims,
                            const int32_t* new_dims) {
    ValueRecord* t = as_record(varblock_data(ctx, r->cell) + r->offset);
    ContainerShape s;
    if (int st = record_container_shape(t, &s)) return st;
    int64_t count;
    if (extents_product(new_dims, new_ndims, &count) || count > INT32_MAX) return ST_TOO_LARGE;
    const int64_t per = fields >= 0 ? fields : 1;
    uint64_t* names = s.first; // the field names of new struct-array elements
    if (fields > 0 && s.count == 0 && count > 0) return ST_ILLEGAL;
    const int64_t head = container_dims_units(new_ndims + (fields >= 0 ? 1 : 0));
    const int64_t size = head + s.units + (count - s.count) * 2 * per;
    Rebuild rb;
    uint64_t* dst;
    if (int st = rebuild_begin(ctx, *r, size, VALUE_CONTAINER,
                               fields >= 0 ? CONTAINER_STRUCT_ARRAY : CONTAINER_CELL, &rb, &dst))
        return st;
    container_write_dims(dst, new_ndims, new_dims, fields);
    dst += head;
    int64_t next = 0; // the next new position to write
    auto empties = [&](int64_t upto) {
        for (; next < upto; ++next) {
            uint64_t* name = names;
            for (int64_t j = 0; j < per; ++j, dst += 2) {
                write_record_header(dst, 0, 0, 0, fields >= 0 ? as_record(name)->name : 0);
                if (fields >= 0) name = record_next(name);
            }
        }
    };
    uint64_t* from = s.first;
    walk_old_in_new(s.ndims, s.dims, new_ndims, new_dims, [&](int64_t, int64_t p) {
        empties(p);
        uint64_t* end = skip_elements(from, 1, s.per);
        std::memcpy(dst, from, size_t(end - from) * 8);
        dst += end - from;
        from = end;
        next = p + 1;
    });
    empties(count);
    rebuild_finish(ctx, r, rb);
    return 0;
}

// ---------------------------------------------------------------------------
// Opcode bodies.

int push_local_ref(EngineContext* ctx, int32_t i, bool create) {
    if (int64_t(ctx->desc_top) + 3 >= ctx->desc_cap)
        return err_format(ctx, ST_VAR_STACK_OVERFLOW, i, 0, -1, nullptr);
    if (int64_t(ctx->data_top) + 4 >= ctx->data_cap)
        return err_format(ctx, ST_VAR_DATA_OVERFLOW, i, 0, -1, nullptr);
    int32_t *slot, *home;
    if (int st = local_find(ctx, i, &slot, &home)) return st;
    VariableReference r{
        create ? 1 : 0, kVarRefSlot, int32_t(slot - ctx->desc_base), *home, 0, 0, i, 0};
    if (home != slot) {
        r.link = kVarRefEntry;
        r.home = int32_t((home - 2 - reinterpret_cast<int32_t*>(ctx->code_base)) / 4);
    }
    if (*home == -1) {
        if (!create) return err_format(ctx, ST_UNDEFINED_VARIABLE, i, 0, -1, nullptr);
        int32_t cell;
        if (int st = alloc_variable(ctx, 2, &cell)) return err_format(ctx, st, i, 0, -1, nullptr);
        write_record_header(varblock_data(ctx, cell), VALUE_CONTAINER, 0, CONTAINER_LIST, 0);
        *home = r.cell = cell;
        r.created = 1;
    }
    uint64_t* p;
    if (int st = push_raw_value(ctx, VALUE_VARREF, 4, 0, &p)) return st;
    std::memcpy(p, &r, sizeof r);
    return 0;
}

int ref_extract_field(EngineContext* ctx, int32_t field, int32_t method_class) {
    return field_step(ctx, field, method_class);
}

namespace {

int field_step(EngineContext* ctx, int32_t field, int32_t method_class) {
    const int at = 0;
    if (!value_is_varref(ctx, at)) return ST_ILLEGAL;
    VariableReference r = *varref_at(ctx, at);
    ValueRecord* t;
    if (int st = varref_locate(ctx, r, &t)) return st;
    const bool is_container = record_is_container(t);
    if (r.create && r.created && !(is_container && kind_is_struct(t->kind))) {
        if (t->size != 0) return ST_ILLEGAL;
        make_empty_container(t, CONTAINER_STRUCT);
        r.created = 0;
    }
    if (!record_is_container(t) || kind_is_list_or_cell(t->kind) || t->kind == CONTAINER_FREE_LIST)
        return varref_error(ctx, r, ST_WRONG_FIELD_ACCESS, field);
    if (t->kind < CONTAINER_LIST || t->kind > CONTAINER_FREE_LIST) {
        if (int st = object_field(ctx, &r, t, field, method_class)) return st;
        put_ref(ctx, at, r);
        return 0;
    }
    ContainerShape s;
    if (int st = record_container_shape(t, &s)) return st;
    if (t->kind == CONTAINER_STRUCT_ARRAY && s.count != 1)
        return read_from_copy_field(ctx, field, method_class);
    // A struct, or a struct array of one element, which is as good as one.
    uint64_t* f = find_named(s.first, s.per, field);
    if (f == nullptr) {
        if (!r.create) return varref_error(ctx, r, ST_UNDEFINED_FIELD, field);
        int st = t->kind == CONTAINER_STRUCT ? add_struct_field(ctx, &r, field)
                                             : add_struct_array_field(ctx, &r, field);
        if (st) return varref_error(ctx, r, st);
        // The new field is the last record, two units long.
        uint64_t* base = varblock_data(ctx, r.cell);
        r.offset += as_record(base + r.offset)->size;
        r.created = 1;
        put_ref(ctx, at, r);
        return 0;
    }
    r.offset = int32_t(f - varblock_data(ctx, r.cell));
    r.created = 0;
    put_ref(ctx, at, r);
    return 0;
}

} // namespace

int ref_index_reference(EngineContext* ctx, int t, bool struct_flag, uint32_t colon_mask,
                        int32_t field, int above) {
    return element_step(ctx, t, struct_flag, colon_mask, field, above);
}

namespace {

// The element step on the reference under the subscripts and `above` more
// values (the field's name); all of them go when it succeeds. A failure
// leaves them, so that the step can run again once the area has grown.
int element_step(EngineContext* ctx, int t, bool struct_flag, uint32_t colon_mask, int32_t field,
                 int above) {
    const int pushed = subscripts_pushed(t, colon_mask);
    const int at = above + pushed;
    if (!value_is_varref(ctx, at)) return ST_ILLEGAL;
    VariableReference r = *varref_at(ctx, at);
    ValueRecord* target;
    if (int st = varref_locate(ctx, r, &target)) return st;
    const bool fits =
        record_is_container(target) &&
        (struct_flag ? kind_is_struct(target->kind) : kind_is_list_or_cell(target->kind));
    if (!fits) {
        if (!(r.create && r.created))
            return varref_error(ctx, r, ST_ELEMENT_OF_NON_LIST, 0,
                                last_subscript_number(ctx, t, colon_mask, pushed, above));
        if (target->size != 0) return ST_ILLEGAL;
        make_empty_container(target, struct_flag ? CONTAINER_STRUCT : CONTAINER_LIST);
        r.created = 0;
        put_ref(ctx, at, r);
    }
    if (t > kMaxSubscripts) return varref_error(ctx, r, ST_BAD_DIMENSION, 0, t);
    if (pushed < t) return read_from_copy_selection(ctx, t, colon_mask, field, above);
    int64_t subs[kMaxSubscripts];
    for (int j = 0; j < t; ++j) {
        const ListIndex k = list_index(ctx, above + pushed - 1 - j);
        if (!k.scalar) return read_from_copy_selection(ctx, t, colon_mask, field, above);
        if (k.value < 1 || k.value > INT32_MAX)
            return varref_error(ctx, r, ST_INDEX_OUT_OF_RANGE, 0,
                                int(std::clamp<int64_t>(k.value, INT32_MIN, INT32_MAX)));
        subs[j] = k.value - 1;
    }
    const int quick = quick_element_step(ctx, &r, target, t, subs, struct_flag, field);
    if (quick != kNotQuick) {
        if (quick != 0) return quick;
        stack_drop_below(ctx, 0, at);
        put_ref(ctx, 0, r);
        return 0;
    }
    ContainerShape s;
    if (int st = record_container_shape(target, &s)) return st;
    if (t > 1 && t < s.ndims) return varref_error(ctx, r, ST_WRONG_INDEX_COUNT, 0, t);

    // The dimensions that hold the element, and whether it lies outside.
    int nd = s.ndims;
    int32_t dims[kMaxDims];
    std::copy(s.dims, s.dims + s.ndims, dims);
    bool outside = t == 1 && subs[0] >= s.count;
    int beyond = t == 1 && outside ? 0 : -1; // the first subscript beyond its dimension
    if (t > 1) {
        nd = std::max(t, s.ndims);
        for (int j = 0; j < nd; ++j) {
            const int64_t old = dim_extent(s.ndims, s.dims, j);
            const int64_t want = j < t ? subs[j] + 1 : 1;
            dims[j] = int32_t(std::max(old, want));
            if (want > old && beyond < 0) beyond = j;
        }
        outside = beyond >= 0;
        while (nd > 2 && dims[nd - 1] == 1)
            --nd;
    }
    if (outside && !r.create)
        return varref_error(ctx, r, ST_INDEX_OUT_OF_RANGE, 0, int(subs[beyond] + 1));

    bool field_added = false;
    if (r.create) {
        const int32_t kind = target->kind;
        if (kind == CONTAINER_LIST && t == 1) {
            if (outside) {
                int64_t at;
                const int64_t more = subs[0] + 1 - s.count;
                if (int st = resize_variable_record(ctx, &r, 2 * more, &at))
                    return varref_error(ctx, r, st);
                for (int64_t e = 0; e < more; ++e)
                    write_record_header(varblock_data(ctx, r.cell) + at + 2 * e, 0, 0, 0, 0);
            }
        } else if (kind == CONTAINER_STRUCT || kind == CONTAINER_LIST || outside) {
            if (t == 1 && outside && !vector_growth(s, subs[0] + 1, &nd, dims))
                return varref_error(ctx, r, ST_INDEX_OUT_OF_RANGE, 0, int(subs[0] + 1));
            const int32_t fields = kind_is_struct(kind) ? s.fields : -1;
            if (int st = grow_variable_container(ctx, &r, fields, nd, dims))
                return varref_error(ctx, r, st);
        }
        if (struct_flag) {
            target = as_record(varblock_data(ctx, r.cell) + r.offset);
            if (int st = record_container_shape(target, &s)) return st;
            if (s.count == 0 || find_named(s.first, s.per, field) == nullptr) {
                if (int st = add_struct_array_field(ctx, &r, field))
                    return varref_error(ctx, r, st);
                field_added = true;
            }
        }
    }

    uint64_t* base = varblock_data(ctx, r.cell);
    target = as_record(base + r.offset);
    if (int st = record_container_shape(target, &s)) return st;
    const int64_t lin = t == 1 ? subs[0] : array_linear_index(t, subs, s.ndims, s.dims);
    if (lin < 0 || lin >= s.count)
        return varref_error(ctx, r, ST_INDEX_OUT_OF_RANGE, 0,
                            int(std::min<int64_t>(lin + 1, INT32_MAX)));
    uint64_t* element = skip_elements(s.first, lin, s.per);
    if (struct_flag) {
        element = find_named(element, s.per, field);
        if (element == nullptr) return varref_error(ctx, r, ST_UNDEFINED_FIELD, field);
    }
    r.offset = int32_t(element - base);
    r.created = r.create && (outside || field_added) ? 1 : 0;
    stack_drop_below(ctx, 0, at);
    put_ref(ctx, 0, r);
    return 0;
}

} // namespace

int set_from_reference(EngineContext* ctx) {
    if (!value_is_varref(ctx, 0)) {
        const ValueDescriptor* d = value_desc(ctx, 0);
        const bool sequence = desc_class(d) == VALUE_CONTAINER && d->kind == CONTAINER_FREE_LIST;
        return sequence ? ST_VALUE_SEQUENCE_ASSIGNMENT : ST_ILLEGAL;
    }
    VariableReference r = *varref_at(ctx, 0);
    ValueRecord* t;
    if (int st = varref_locate(ctx, r, &t)) return st;
    ValueDescriptor d = *value_desc(ctx, 1);
    const uint64_t* payload = value_payload(ctx, 1);
    if (desc_class(&d) == VALUE_NONE) return stack_drop_below(ctx, 0, 2);
    if (desc_class(&d) == VALUE_CONTAINER && d.kind == CONTAINER_FREE_LIST) {
        // As in a plain assignment, a sequence of exactly one value stores it.
        const ValueRecord* only = reinterpret_cast<const ValueRecord*>(payload);
        if (d.size < 2 || int64_t(only->size) + 2 != d.size)
            return varref_error(ctx, r, ST_MULTIPLE_VALUES);
        d = ValueDescriptor{only->flags, only->size, only->kind};
        payload += 2;
    }
    if (int st = store_at_target(ctx, &r, d, payload)) return varref_error(ctx, r, st);
    return stack_drop_below(ctx, 0, 2);
}

bool varref_list_count(EngineContext* ctx, int position, ValueRecord* r, int64_t* count) {
    if (!record_is_container(r) || r->kind != CONTAINER_LIST || !value_is_varref(ctx, position))
        return false;
    VariableReference ref = *varref_at(ctx, position);
    QuickShape q;
    if (!quick_shape(ctx, ref, r, &q)) return false;
    *count = q.count;
    return true;
}

void varref_give_up_created(EngineContext* ctx, const VariableReference& r) {
    int32_t* home = home_word(ctx, r);
    if (home == nullptr || *home != r.cell) return;
    ValueRecord* t = as_record(varblock_data(ctx, r.cell) + r.offset);
    if (t->size != 0) return;
    var_walk_forget(ctx, r.cell);
    if (r.offset == 0) {
        varblock_release(ctx, r.cell);
        *home = -1;
        return;
    }
    *t = ValueRecord{0, 0, 0, t->name};
}
