// Structures, lists and cells: building containers from values, converting
// between struct arrays and cells, and reading and editing fields.
//
// Containers are edited in place on the data stack where they only shrink
// or where the room was checked first, so a body that fails leaves its
// arguments as it found them. Field names are symbols of at most 32
// characters; text becomes a name by keeping the low byte of each unit, the
// same way for interning and for lookups.
#include "engine/corefun/structs.h"

#include <cstring>

#include "engine/core/args.h"
#include "engine/core/containers.h"
#include "engine/core/fields.h"
#include "engine/core/frame.h"
#include "engine/core/indexing/subscripts.h"
#include "engine/core/numeric.h"
#include "engine/core/strings.h"
#include "engine/corefun/reshape.h"
#include "engine/kernels/sort.h"

namespace {

// Free descriptor words above the top, past `keep` words left for the pushes
// that follow, as an int32 scratch array of n entries; 1 when too few.
int desc_scratch(EngineContext* ctx, int keep, int64_t n, int32_t** out) {
    if (int64_t(ctx->desc_top) + keep + n + 1 > ctx->desc_cap) return ST_STACK_OVERFLOW;
    *out = ctx->desc_base + ctx->desc_top + keep;
    return 0;
}

// The entries of a cell's or struct array's extents record and their number.
int32_t* dims_entries(uint64_t* record, int* entries) {
    auto* h = reinterpret_cast<uint32_t*>(record + 2);
    *entries = int(h[3]);
    return reinterpret_cast<int32_t*>(record + 4);
}

// ---------------------------------------------------------------------------
// Results.

// Units of a record holding a 1-by-n character row (0-by-0 when empty).
int64_t text_record_units(int n) {
    return 2 + 2 + (int64_t(n) * 2 + 7) / 8;
}

void write_text_record(uint64_t* at, const char* text, int n) {
    int32_t dims[2] = {n > 0 ? 1 : 0, n};
    int64_t units = text_record_units(n);
    *as_record(at) = ValueRecord{VALUE_TYPED, int32_t(units - 2), BLOCK_CHAR_ARRAY, 0};
    auto* u = reinterpret_cast<uint16_t*>(array_write_header(at + 2, ELEM_UINT16, 2, dims));
    std::memset(u, 0, size_t(units - 4) * 8);
    for (int i = 0; i < n; ++i)
        u[i] = uint8_t(text[i]);
}

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers.

int compare_field_names(const char* a, int a_len, const char* b, int b_len) {
    int n = a_len < b_len ? a_len : b_len;
    for (int i = 0; i < n; ++i) {
        int x = int8_t(a[i]), y = int8_t(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a_len == b_len ? 0 : (a_len < b_len ? -1 : 1);
}

int convert_cell_struct_array(EngineContext* ctx, bool to_cell) {
    ValueDescriptor* d = value_desc(ctx, 0);
    const int32_t from = to_cell ? CONTAINER_STRUCT_ARRAY : CONTAINER_CELL;
    if (!desc_is_container(d, from) || d->size < 4) return ST_WRONG_TYPE;
    int n;
    int32_t* e = dims_entries(value_payload(ctx, 0), &n);
    if (n < (to_cell ? 3 : 2) || n > kMaxDims + 1) return ST_WRONG_TYPE;
    int32_t old[kMaxDims + 1];
    std::memcpy(old, e, size_t(n) * 4);
    int32_t next[kMaxDims + 1];
    if (to_cell) {
        // [e0 e1 ... e(n-2) F] -> [e1 F e0 e2 ... e(n-2)]
        next[0] = old[1];
        next[1] = old[n - 1];
        next[2] = old[0];
        for (int i = 3; i < n; ++i)
            next[i] = old[i - 1];
        container_write_dims(value_payload(ctx, 0), n, next, -1);
        d->kind = CONTAINER_CELL;
        return 0;
    }
    int m = n;
    if (m == 2) old[m++] = 1;
    if (m > kMaxDims + 1) return ST_OUT_OF_RANGE;
    // [e0 e1 e2 e3 ...] -> [e2 e0 e3 ... e1]
    next[0] = old[2];
    next[1] = old[0];
    for (int i = 3; i < m; ++i)
        next[i - 1] = old[i];
    next[m - 1] = old[1];
    const int64_t grow = container_dims_units(m) - container_dims_units(n);
    if (grow > 0) {
        const int64_t size = d->size;
        if (int st = top_resize(ctx, size + grow)) return st;
        uint64_t* p = value_payload(ctx, 0);
        const int64_t head = container_dims_units(n);
        std::memmove(p + head + grow, p + head, size_t(size - head) * 8);
    }
    container_write_dims(value_payload(ctx, 0), m, next, -1);
    value_desc(ctx, 0)->kind = CONTAINER_STRUCT_ARRAY;
    return 0;
}

// ---------------------------------------------------------------------------
// Tests of kind.

int core_islist_iscell(EngineContext* ctx, int selector) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    bool yes = desc_is_container(d, CONTAINER_LIST) ||
               (selector == 1 && desc_is_container(d, CONTAINER_CELL));
    return replace_by_bool(ctx, 1, yes);
}

int core_isstruct(EngineContext* ctx) {
    return replace_by_bool(ctx, 1, value_is_struct(ctx, 0));
}

int core_isfield(EngineContext* ctx) {
    if (int st = args_check(ctx, 2, "tS")) return st;
    const ValueDescriptor* nd = value_desc(ctx, 0);
    const uint16_t* units = nullptr;
    int64_t n = 0;
    char_units(nd->flags, nd->kind, nd->size, value_payload(ctx, 0), &units, &n);
    uint64_t* p = value_payload(ctx, 1);
    const uint64_t* end = p + value_desc(ctx, 1)->size;
    bool found = false;
    for (; p < end && !found; p = record_next(p)) {
        const char* text;
        int len;
        field_text(ctx, as_record(p)->name, &text, &len);
        found = len == n;
        for (int i = 0; found && i < len; ++i)
            found = units[i] == uint8_t(text[i]);
    }
    return replace_by_bool(ctx, 2, found);
}

// ---------------------------------------------------------------------------
// Reading and editing fields.

int core_getfield(EngineContext* ctx) {
    if (value_is_object(ctx, 1)) {
        if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
    } else if (int st = args_check(ctx, 2, "tS")) {
        return st;
    }
    int32_t field;
    if (int st = arg_field_symbol(ctx, 0, false, &field)) return st;
    if (field == 0) return ST_UNDEFINED_FIELD;
    FieldRun run;
    if (int st = visible_fields(ctx, 1, &run)) return st;
    uint64_t* p = value_payload(ctx, 1) + run.offset;
    uint64_t* r = find_record(p, p + run.units, field);
    if (r == nullptr) return ST_UNDEFINED_FIELD;
    if (int st = push_value_record(ctx, r)) return st;
    return stack_drop_below(ctx, 1, 2);
}

int core_setfield(EngineContext* ctx) {
    if (value_is_object(ctx, 2)) {
        if (!value_is_char(ctx, 1)) return ST_WRONG_ARG_TYPE;
    } else if (int st = args_check(ctx, 3, "tS?")) {
        return st;
    }
    int32_t field;
    if (int st = arg_field_symbol(ctx, 1, true, &field)) return st;
    roll_to_top(ctx, 2); // name, v, s
    FieldRun run;
    int st = visible_fields(ctx, 0, &run);
    if (st == 0) st = put_field(ctx, run, field, 1);
    if (st) {
        roll_back_to(ctx, 2);
        return st;
    }
    return stack_drop_below(ctx, 1, 2);
}

int core_rmfield(EngineContext* ctx) {
    if (!value_is_struct(ctx, 1)) return ST_WRONG_ARG_TYPE;
    // The names become symbols in free descriptor words; a name never
    // interned is no field and is left out.
    int64_t count = 1;
    uint64_t* first = nullptr;
    const bool one = value_is_char(ctx, 0);
    if (!one) {
        if (!value_is_list_or_cell(ctx, 0)) return ST_WRONG_ARG_TYPE;
        if (int st = arg_get_container(ctx, 0, 'c', nullptr, nullptr, &count, nullptr, &first))
            return st;
    }
    int32_t* ids;
    if (int st = desc_scratch(ctx, 0, count, &ids)) return st;
    int names = 0;
    for (int64_t i = 0; i < count; ++i) {
        int32_t id;
        int st = one ? arg_field_symbol(ctx, 0, false, &id)
                     : record_field_symbol(ctx, first, false, &id);
        if (st) return ST_WRONG_ARG_TYPE;
        if (id != 0) ids[names++] = id;
        if (!one) first = record_next(first);
    }
    roll_to_top(ctx, 1); // names, s
    ValueDescriptor* d = value_desc(ctx, 0);
    uint64_t* p = value_payload(ctx, 0);
    const uint64_t* end = p + d->size;
    int32_t f = 0;
    uint64_t* r = p;
    int32_t* entries = nullptr;
    if (d->kind == CONTAINER_STRUCT_ARRAY) {
        int n;
        entries = dims_entries(p, &n);
        f = entries[n - 1];
        entries += n - 1;
        r = record_next(p);
    }
    // Kept records slide down over removed ones; in a struct array every
    // element drops the same fields, counted once in the first element.
    uint64_t* w = r;
    int32_t removed = 0;
    for (int64_t k = 0; r < end; ++k) {
        uint64_t* next = record_next(r);
        bool drop = false;
        for (int i = 0; i < names && !drop; ++i)
            drop = as_record(r)->name == ids[i];
        if (drop) {
            if (entries == nullptr || k < f) ++removed;
        } else {
            std::memmove(w, r, size_t(next - r) * 8);
            w += next - r;
        }
        r = next;
    }
    if (entries) *entries -= removed;
    top_resize(ctx, w - p);
    return stack_drop_below(ctx, 1, 1);
}

int core_fieldnames(EngineContext* ctx) {
    if (int st = args_check(ctx, 1, "T")) return st;
    int64_t count;
    int32_t f;
    uint64_t* first;
    if (int st = arg_get_container(ctx, 0, 's', nullptr, nullptr, &count, &f, &first)) return st;
    if (count == 0) f = 0; // an empty struct array keeps no names
    int64_t units = 0;
    uint64_t* r = first;
    for (int32_t i = 0; i < f; ++i, r = record_next(r)) {
        const char* text;
        int len;
        field_text(ctx, as_record(r)->name, &text, &len);
        units += text_record_units(len);
    }
    uint64_t* out;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, units, CONTAINER_LIST, &out)) return st;
    // The struct lies under the list now; its payload did not move.
    r = first;
    for (int32_t i = 0; i < f; ++i, r = record_next(r)) {
        const char* text;
        int len;
        field_text(ctx, as_record(r)->name, &text, &len);
        write_text_record(out, text, len);
        out = record_next(out);
    }
    return stack_drop_below(ctx, 1, 1);
}

namespace {

struct FieldOrder {
    EngineContext* ctx;
    const int32_t* ids;
};

int compare_fields_at(int32_t a, int32_t b, void* user) {
    const auto* o = static_cast<const FieldOrder*>(user);
    const char *ta, *tb;
    int la, lb;
    field_text(o->ctx, o->ids[a], &ta, &la);
    field_text(o->ctx, o->ids[b], &tb, &lb);
    return compare_field_names(ta, la, tb, lb);
}

int32_t index_of(const int32_t* ids, int32_t f, int32_t id) {
    for (int32_t j = 0; j < f && id != 0; ++j)
        if (ids[j] == id) return j;
    return -1;
}

// The permutation that the order argument on top gives for the f fields
// named ids; seen holds f words of scratch.
int order_from_argument(EngineContext* ctx, int32_t f, const int32_t* ids, int32_t* perm,
                        int32_t* seen) {
    std::memset(seen, 0, size_t(f) * 4);
    auto place = [&](int32_t i, int32_t j) {
        if (j < 0 || seen[j]) return false;
        seen[j] = 1;
        perm[i] = j;
        return true;
    };
    const ValueDescriptor* d = value_desc(ctx, 0);
    uint64_t* p = value_payload(ctx, 0);
    const bool by_struct = desc_is_container(d, CONTAINER_STRUCT);
    if (by_struct || desc_is_container(d, CONTAINER_LIST)) {
        int64_t n;
        arg_get_list(ctx, 0, &n, nullptr);
        if (n != f) return ST_BAD_SIZE;
        for (int32_t i = 0; i < f; ++i, p = record_next(p)) {
            int32_t id = as_record(p)->name;
            if (!by_struct && record_field_symbol(ctx, p, false, &id)) return ST_BAD_ARGUMENT;
            if (!place(i, index_of(ids, f, id))) return ST_BAD_ARGUMENT;
        }
        return 0;
    }
    if (!desc_is_plain(d) || (d->flags & VALUE_COMPLEX)) return ST_WRONG_TYPE;
    if (d->size != f) return ST_BAD_SIZE;
    const auto* x = reinterpret_cast<const double*>(p);
    for (int32_t i = 0; i < f; ++i) {
        int32_t k;
        if (!double_is_i32(x[i], &k)) return ST_NON_INTEGER;
    }
    for (int32_t i = 0; i < f; ++i) {
        int32_t k = 0;
        double_is_i32(x[i], &k);
        if (k < 1 || k > f || !place(i, k - 1)) return ST_BAD_ARGUMENT;
    }
    return 0;
}

} // namespace

int core_orderfields(EngineContext* ctx, int nargin, int nargout) {
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    if (nargin > 2) return ST_TOO_MANY_INPUTS;
    const int s_pos = nargin - 1;
    if (!desc_is_container(value_desc(ctx, s_pos), CONTAINER_STRUCT)) return ST_WRONG_ARG_TYPE;
    int64_t count;
    uint64_t* sp;
    arg_get_list(ctx, s_pos, &count, &sp);
    const int32_t f = int32_t(count);
    // Permutation, field symbols, record offsets and marks, in descriptor
    // words past the two results' descriptors.
    int32_t* perm;
    if (int st = desc_scratch(ctx, 6, 4 * int64_t(f), &perm)) return st;
    int32_t* ids = perm + f;
    int32_t* offsets = ids + f;
    int32_t* seen = offsets + f;
    uint64_t* r = sp;
    for (int32_t j = 0; j < f; ++j, r = record_next(r)) {
        ids[j] = as_record(r)->name;
        offsets[j] = int32_t(r - sp);
    }
    if (nargin == 1) {
        FieldOrder order{ctx, ids};
        kern::sort_index_by_callback(f, compare_fields_at, perm, &order, false);
    } else if (int st = order_from_argument(ctx, f, ids, perm, seen)) {
        return st;
    }
    const int nout = nargout >= 2 ? 2 : 1;
    if (nout == 2) {
        double* x;
        if (int st = push_matrix(ctx, 1, f, &x, nullptr)) return st;
        for (int32_t i = 0; i < f; ++i)
            x[i] = perm[i] + 1.0;
    }
    uint64_t* out;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, value_desc(ctx, s_pos + nout - 1)->size,
                                CONTAINER_STRUCT, &out)) {
        stack_drop_below(ctx, 0, nout - 1);
        return st;
    }
    for (int32_t i = 0; i < f; ++i) {
        uint64_t* from = sp + offsets[perm[i]];
        uint64_t* next = record_next(from);
        std::memcpy(out, from, size_t(next - from) * 8);
        out += next - from;
    }
    return stack_drop_below(ctx, nout, nargin);
}

// ---------------------------------------------------------------------------
// Building structs and lists.

namespace {

// The symbols of the k pair names among the top 2k values, in free
// descriptor words past `keep`: 46 for a name that is neither a marker nor
// text, 211 or 212 for a bad name, 108 for a name given twice.
int pair_names(EngineContext* ctx, int k, int keep, int32_t** ids) {
    if (int st = desc_scratch(ctx, keep, k, ids)) return st;
    for (int i = 0; i < k; ++i) {
        int32_t id;
        if (int st = pair_name_symbol(ctx, 2 * (k - i) - 1, &id)) return st;
        if (index_of(*ids, i, id) >= 0) return ST_BAD_ARGUMENT;
        (*ids)[i] = id;
    }
    return 0;
}

} // namespace

int core_struct(EngineContext* ctx, int nargin) {
    if (nargin <= 0) return push_empty_struct(ctx);
    if (nargin == 1) {
        // An object's own fields, as a plain struct.
        if (!value_is_object(ctx, 0)) return ST_WRONG_ARG_TYPE;
        value_desc(ctx, 0)->kind = CONTAINER_STRUCT;
        return 0;
    }
    if (nargin % 2) return ST_TOO_FEW_INPUTS;
    const int k = nargin / 2;
    int32_t* ids;
    if (int st = pair_names(ctx, k, 0, &ids)) return st;
    // Packing adds a record header per value; checked first so that nothing
    // moves unless it all succeeds.
    if (int64_t(ctx->data_top) + 2 * int64_t(k) + 1 > ctx->data_cap)
        return data_short_of(ctx, 2 * int64_t(k));
    for (int i = 0; i < k; ++i)
        stack_roll(ctx, nargin - 1 - 2 * i + i, 1);
    if (int st = push_list_or_struct(ctx, k, false, nullptr, 0)) return st;
    uint64_t* r = value_payload(ctx, 0);
    for (int i = 0; i < k; ++i, r = record_next(r))
        as_record(r)->name = ids[i];
    value_desc(ctx, 0)->kind = CONTAINER_STRUCT;
    return stack_drop_below(ctx, 1, k);
}

int core_structarray(EngineContext* ctx, int nargin) {
    if (nargin % 2) return ST_TOO_FEW_INPUTS;
    const int k = nargin / 2;
    int32_t* ids;
    if (int st = desc_scratch(ctx, 3, 2 * int64_t(k), &ids)) return st;
    if (int st = pair_names(ctx, k, 3, &ids)) return st;
    int32_t* cursors = ids + k;
    // Every value is a list or cell of one shape (a list counting as one
    // dimension); element i of the result takes element i of each.
    int nd = 2, first_nd = 0;
    int32_t dims[kMaxDims + 1] = {};
    int64_t count = 0, units = 0;
    for (int i = 0; i < k; ++i) {
        const int pos = nargin - 2 - 2 * i;
        if (!value_is_list_or_cell(ctx, pos)) return ST_WRONG_ARG_TYPE;
        int vnd;
        int32_t vdims[kMaxDims];
        int64_t n;
        uint64_t* first;
        arg_get_container(ctx, pos, 'c', &vnd, vdims, &n, nullptr, &first);
        const bool list = desc_is_container(value_desc(ctx, pos), CONTAINER_LIST);
        if (list) vnd = 1;
        if (i == 0) {
            first_nd = vnd;
            nd = list ? 2 : vnd;
            dims[0] = list ? 1 : vdims[0];
            dims[1] = list ? int32_t(n) : vdims[1];
            std::memcpy(dims + 2, vdims + 2, size_t(nd - 2) * 4);
            count = n;
        } else {
            if (vnd != first_nd) return ST_BAD_SIZE;
            bool same = list ? n == count : std::memcmp(vdims, dims, size_t(nd) * 4) == 0;
            if (!same) return ST_INCOMPATIBLE_SIZE;
        }
        uint64_t* p = value_payload(ctx, pos);
        units += value_desc(ctx, pos)->size - (first - p);
        cursors[i] = int32_t(first - ctx->data_base);
    }
    if (k == 0) dims[0] = dims[1] = 0;
    const int64_t head = container_dims_units(nd + 1);
    uint64_t* out;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, head + units, CONTAINER_STRUCT_ARRAY, &out))
        return st;
    container_write_dims(out, nd, dims, k);
    uint64_t* w = out + head;
    for (int64_t e = 0; e < count; ++e) {
        for (int i = 0; i < k; ++i) {
            uint64_t* from = ctx->data_base + cursors[i];
            int64_t len = record_next(from) - from;
            std::memcpy(w, from, size_t(len) * 8);
            as_record(w)->name = ids[i];
            w += len;
            cursors[i] += int32_t(len);
        }
    }
    return stack_drop_below(ctx, 1, nargin);
}

int core_replist(EngineContext* ctx) {
    if (int st = args_check(ctx, 2, "li")) return st;
    int32_t n;
    if (int st = arg_get_int_scalar(ctx, 0, false, &n)) return st;
    const int64_t size = value_desc(ctx, 1)->size;
    const int64_t units = n < 1 ? 0 : size * n;
    if (units > INT32_MAX) return ST_TOO_LARGE;
    uint64_t* out;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, units, CONTAINER_LIST, &out)) return st;
    const uint64_t* from = value_payload(ctx, 2);
    for (int64_t i = 0; size > 0 && i < n; ++i)
        std::memcpy(out + i * size, from, size_t(size) * 8);
    return stack_drop_below(ctx, 1, 2);
}

// ---------------------------------------------------------------------------
// Conversions between structs and cells.

namespace {

// Clears the names of the records of the cell on top.
void top_clear_names(EngineContext* ctx) {
    uint64_t* p = value_payload(ctx, 0);
    const uint64_t* end = p + value_desc(ctx, 0)->size;
    for (p = record_next(p); p < end; p = record_next(p))
        as_record(p)->name = 0;
}

// The F-by-1 cell of a struct's field values.
int push_struct_column(EngineContext* ctx) {
    int64_t f;
    arg_get_list(ctx, 0, &f, nullptr);
    const int32_t dims[2] = {int32_t(f), f > 0 ? 1 : 0};
    const int64_t head = container_dims_units(2);
    const int64_t size = value_desc(ctx, 0)->size;
    uint64_t* out;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, head + size, CONTAINER_CELL, &out)) return st;
    container_write_dims(out, 2, dims, -1);
    std::memcpy(out + head, value_payload(ctx, 1), size_t(size) * 8);
    top_clear_names(ctx);
    return stack_drop_below(ctx, 1, 1);
}

} // namespace

int core_struct2cell(EngineContext* ctx) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    if (desc_is_container(d, CONTAINER_STRUCT)) return push_struct_column(ctx);
    if (!desc_is_container(d, CONTAINER_STRUCT_ARRAY)) return ST_WRONG_ARG_TYPE;
    // In place: the records as a cell [d2 F d1 d3 ...], whose permutation
    // [2 3 1 4 ...] puts the field first: C(f, i1, i2, ...).
    int n;
    dims_entries(value_payload(ctx, 0), &n);
    if (int st = convert_cell_struct_array(ctx, true)) return st;
    int32_t order[kMaxDims] = {1, 2, 0};
    for (int i = 3; i < n; ++i)
        order[i] = i;
    if (int st = top_permute(ctx, n, order)) {
        convert_cell_struct_array(ctx, false); // back as it was: never grows
        return st;
    }
    if (desc_is_container(value_desc(ctx, 0), CONTAINER_CELL)) top_clear_names(ctx);
    return 0;
}

int core_cell2struct(EngineContext* ctx, int nargin) {
    if (nargin < 2) return ST_TOO_FEW_INPUTS;
    if (nargin > 3) return ST_TOO_MANY_INPUTS;
    if (int st = args_check(ctx, nargin, "EE[i")) return st;
    int32_t dim = 1;
    if (nargin == 3) {
        arg_get_int_scalar(ctx, 0, false, &dim);
        if (dim < 1 || dim > kMaxDims) return ST_BAD_DIMENSION;
    }
    const int c_pos = nargin - 1, names_pos = nargin - 2;
    int64_t f;
    uint64_t* name = nullptr;
    arg_get_container(ctx, names_pos, 'c', nullptr, nullptr, &f, nullptr, &name);
    int32_t* ids;
    if (int st = desc_scratch(ctx, 0, f, &ids)) return st;
    for (int64_t j = 0; j < f; ++j, name = record_next(name)) {
        if (int st = record_field_symbol(ctx, name, true, &ids[j])) return st;
        if (index_of(ids, int32_t(j), ids[j]) >= 0) return ST_BAD_ARGUMENT;
    }
    // The cell's extents; a list is a row.
    int nd;
    int32_t dims[kMaxDims] = {};
    int64_t count;
    arg_get_container(ctx, c_pos, 'c', &nd, dims, &count, nullptr, nullptr);
    const bool list = desc_is_container(value_desc(ctx, c_pos), CONTAINER_LIST);
    if (list) {
        nd = 2;
        dims[0] = count > 0 ? 1 : 0;
        dims[1] = int32_t(count);
    }
    const int64_t along = dim <= nd ? dims[dim - 1] : 1;
    if (along != f) return ST_INCOMPATIBLE_SIZE;
    // The struct array's extents: the cell's without dim, at least two.
    int32_t rest[kMaxDims + 1] = {1, 1};
    int rn = 0;
    for (int i = 0; i < nd; ++i)
        if (i != dim - 1) rest[rn++] = dims[i];
    rn = rn < 2 ? 2 : rn;
    if (count == 0) {
        uint64_t* out;
        if (int st = push_raw_value(ctx, VALUE_CONTAINER, container_dims_units(rn + 1),
                                    CONTAINER_STRUCT_ARRAY, &out))
            return st;
        container_write_dims(out, rn, rest, int32_t(f));
        return stack_drop_below(ctx, 1, nargin);
    }
    // A copy, permuted to extents [r2 F r1 r3 ...] (r: the extents without
    // dim), which the conversion turns into [r1 r2 r3 ... F].
    if (int st = stack_dup(ctx, c_pos, 1)) return st;
    if (list) {
        if (int st = top_reshape_container(ctx, 2, dims)) {
            pop_top(ctx);
            return st;
        }
    }
    int32_t rest_dim[kMaxDims + 1];
    int k = 0;
    for (int i = 0; i < kMaxDims && k < kMaxDims; ++i)
        if (i != dim - 1) rest_dim[k++] = i;
    const int pn = (nd > dim ? nd : dim) < 3 ? 3 : (nd > dim ? nd : dim);
    int32_t order[kMaxDims];
    order[0] = rest_dim[1];
    order[1] = dim - 1;
    order[2] = rest_dim[0];
    for (int i = 3; i < pn; ++i)
        order[i] = rest_dim[i - 1];
    int st = top_permute(ctx, pn, order);
    if (st == 0) st = convert_cell_struct_array(ctx, false);
    // The names again, now that nothing more is pushed.
    if (st == 0) st = desc_scratch(ctx, 0, f, &ids);
    if (st) {
        pop_top(ctx);
        return st;
    }
    name = nullptr;
    arg_get_container(ctx, names_pos + 1, 'c', nullptr, nullptr, nullptr, nullptr, &name);
    for (int64_t j = 0; j < f; ++j, name = record_next(name))
        record_field_symbol(ctx, name, false, &ids[j]);
    uint64_t* r = value_payload(ctx, 0);
    const uint64_t* end = r + value_desc(ctx, 0)->size;
    int64_t j = 0;
    for (r = record_next(r); r < end; r = record_next(r), j = j + 1 == f ? 0 : j + 1)
        as_record(r)->name = ids[j];
    return stack_drop_below(ctx, 1, nargin);
}

// ---------------------------------------------------------------------------
// Splitting arrays into lists and cells.

namespace {

bool is_plain_double(uint32_t code, int nd) {
    return (code == ELEM_DOUBLE || code == ELEM_DOUBLE_COMPLEX) && nd == 2;
}

// Units of a record holding an array of element code `code`, nd normalised
// extents and count elements; a double array of two dimensions is a plain
// matrix.
int64_t array_record_units(uint32_t code, int nd, int64_t count) {
    if (is_plain_double(code, nd)) return 2 + count * (elem_is_complex(code) ? 2 : 1);
    return 2 + array_payload_units(nd, code, count);
}

// Writes the header of such a record; returns where its elements go.
uint8_t* write_array_record(uint64_t* at, int32_t kind, uint32_t code, int nd, const int32_t* dims,
                            int64_t count) {
    const int64_t units = array_record_units(code, nd, count);
    if (is_plain_double(code, nd)) {
        uint32_t flags = elem_is_complex(code) ? uint32_t(VALUE_COMPLEX) : 0u;
        *as_record(at) = ValueRecord{flags, int32_t(units - 2), dims[1], 0};
        return reinterpret_cast<uint8_t*>(at + 2);
    }
    *as_record(at) =
        ValueRecord{VALUE_TYPED, int32_t(units - 2), kind == 0 ? BLOCK_NUMERIC_ARRAY : kind, 0};
    at[units - 1] = 0; // the padding after the last element
    return array_write_header(at + 2, code, nd, dims);
}

// Element i of x as a scalar of x's class, written at `at` unless it is
// null; a double whose imaginary part is 0 becomes real. Returns its units.
int64_t scalar_record(uint64_t* at, const ArrayView& x, int64_t i) {
    const int size = elem_bytes(x.code);
    uint32_t code = x.code;
    if (code == ELEM_DOUBLE_COMPLEX) {
        double im;
        std::memcpy(&im, array_imag(x) + i * size, 8);
        if (im == 0) code = ELEM_DOUBLE;
    }
    const int32_t one[2] = {1, 1};
    if (at != nullptr) {
        uint8_t* e = write_array_record(at, x.kind, code, 2, one, 1);
        std::memcpy(e, x.data + i * size, size_t(size));
        if (elem_is_complex(code)) std::memcpy(e + size, array_imag(x) + i * size, size_t(size));
    }
    return array_record_units(code, 2, 1);
}

// Pushes the list of the elements of the array at a position as scalars.
int push_element_list(EngineContext* ctx, int position) {
    ArrayView x;
    array_view(ctx, position, &x);
    int64_t units = 0;
    for (int64_t i = 0; i < x.count; ++i)
        units += scalar_record(nullptr, x, i);
    uint64_t* out;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, units, CONTAINER_LIST, &out)) return st;
    array_view(ctx, position + 1, &x);
    for (int64_t i = 0; i < x.count; ++i)
        out += scalar_record(out, x, i);
    return 0;
}

// The storage order of dimensions: the column index fastest, then the row,
// then the pages.
int storage_axis(int j) {
    return j == 0 ? 1 : j == 1 ? 0 : j;
}

// Pushes the list of the blocks of the array at a position: one per position
// of the box of extents outer[0..nd), in storage order, each an array of its
// class holding the elements of the box of extents inner[0..nd) from there.
int push_block_list(EngineContext* ctx, int position, int nd, const int32_t* inner,
                    const int32_t* outer) {
    ArrayView x;
    array_view(ctx, position, &x);
    int32_t in_dims[kMaxDims];
    const int in_nd = normalise_dims(nd, inner, in_dims);
    int64_t in_count = 0, out_count = 0;
    extents_product(inner, nd, &in_count);
    extents_product(outer, nd, &out_count);
    const int64_t each = array_record_units(x.code, in_nd, in_count);
    if (each * out_count > INT32_MAX) return ST_TOO_LARGE;
    uint64_t* out;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, each * out_count, CONTAINER_LIST, &out))
        return st;
    array_view(ctx, position + 1, &x);
    const int size = elem_bytes(x.code);
    int64_t stride[kMaxDims];
    GatherAxis axes[kMaxDims];
    for (int j = 0; j < nd; ++j) {
        stride[j] = storage_stride(x.ndims, x.dims, j);
        const int a = storage_axis(j);
        axes[j] =
            GatherAxis{inner[a], storage_stride(x.ndims, x.dims, a), inner[a], nullptr, nullptr};
    }
    int64_t idx[kMaxDims] = {};
    int64_t base = 0;
    for (int64_t c = 0; c < out_count; ++c) {
        uint8_t* e = write_array_record(out, x.kind, x.code, in_nd, in_dims, in_count);
        gather_walk(e, x.data + base * size, size, axes, nd);
        if (elem_is_complex(x.code))
            gather_walk(e + in_count * size, array_imag(x) + base * size, size, axes, nd);
        out += each;
        for (int j = 0; j < nd; ++j) {
            const int a = storage_axis(j);
            if (++idx[a] < outer[a]) {
                base += stride[a];
                break;
            }
            base -= stride[a] * (outer[a] - 1);
            idx[a] = 0;
        }
    }
    return 0;
}

// Replaces the nargin arguments by the list on top, reshaped to a cell of
// nd extents unless nd is 0.
int finish_split(EngineContext* ctx, int nargin, int nd, const int32_t* dims) {
    if (nd > 0) {
        if (int st = top_reshape_container(ctx, nd, dims)) {
            pop_top(ctx);
            return st;
        }
    }
    return stack_drop_below(ctx, 1, nargin);
}

// The array to split, at position nargin - 1; 47 for other values.
int split_source(EngineContext* ctx, int nargin, ArrayView* x) {
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    if (nargin > 2) return ST_TOO_MANY_INPUTS;
    return array_view(ctx, nargin - 1, x) ? 0 : ST_WRONG_ARG_TYPE;
}

} // namespace

int core_num2list(EngineContext* ctx, int nargin) {
    ArrayView x;
    if (int st = split_source(ctx, nargin, &x)) return st;
    int32_t dim = 0;
    if (nargin == 2) {
        if (int st = arg_get_int_scalar(ctx, 0, false, &dim))
            return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
        if (dim < 1) return ST_BAD_DIMENSION;
        if (dim > kMaxDims) return ST_OUT_OF_RANGE;
    }
    if (x.count == 0) {
        if (int st = push_empty_list(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    if (nargin == 1) {
        if (int st = push_element_list(ctx, 0)) return st;
        return finish_split(ctx, nargin, 0, nullptr);
    }
    // Slices along dim, in the order of the index along it.
    const int nd = x.ndims > dim ? x.ndims : dim;
    int32_t inner[kMaxDims], outer[kMaxDims];
    for (int k = 0; k < nd; ++k) {
        const int32_t e = k < x.ndims ? x.dims[k] : 1;
        inner[k] = k == dim - 1 ? 1 : e;
        outer[k] = k == dim - 1 ? e : 1;
    }
    if (int st = push_block_list(ctx, 1, nd, inner, outer)) return st;
    return finish_split(ctx, nargin, 0, nullptr);
}

int core_num2cell(EngineContext* ctx, int nargin) {
    ArrayView x;
    if (int st = split_source(ctx, nargin, &x)) return st;
    bool listed[kMaxDims] = {};
    if (nargin == 2) {
        const ValueDescriptor* d = value_desc(ctx, 0);
        if (!desc_is_plain(d) || (d->flags & VALUE_COMPLEX)) return ST_WRONG_ARG_TYPE;
        const auto* v = reinterpret_cast<const double*>(value_payload(ctx, 0));
        for (int32_t i = 0; i < d->size; ++i) {
            int32_t k = 0;
            if (!double_is_i32(v[i], &k)) return ST_NON_INTEGER;
            if (k < 1) return ST_BAD_DIMENSION;
            if (k <= x.ndims) listed[k - 1] = true;
        }
    }
    if (x.count == 0) {
        if (int st = push_empty_list(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    if (nargin == 1) {
        if (int st = push_element_list(ctx, 0)) return st;
        return finish_split(ctx, nargin, x.ndims, x.dims);
    }
    // Each cell holds the elements along the listed dimensions.
    int32_t inner[kMaxDims], outer[kMaxDims];
    for (int k = 0; k < x.ndims; ++k) {
        inner[k] = listed[k] ? x.dims[k] : 1;
        outer[k] = listed[k] ? 1 : x.dims[k];
    }
    if (int st = push_block_list(ctx, 1, x.ndims, inner, outer)) return st;
    return finish_split(ctx, nargin, x.ndims, outer);
}
