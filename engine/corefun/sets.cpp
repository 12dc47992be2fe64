// unique and the set functions union, intersect, setdiff, setxor and
// ismember.
//
// Each works on one value: unique on its argument, the others on the join
// of copies of their two operands (A's elements, then B's; A's class
// decides). Its elements are sorted stably in the order of sort_keys.h, in
// which only equal values compare equal, so equal values lie in one run and
// the first of a run is its first occurrence, an element of A before any of
// B. Every output follows from the runs; values are gathered from the
// sorted value by position, so every class and lists of strings keep their
// class. The operands are removed only once every output exists.
#include "engine/corefun/sets.h"

#include <algorithm>
#include <cstring>

#include "engine/core/indexing/subscripts.h"
#include "engine/core/numeric.h"
#include "engine/corefun/corefun.h"
#include "engine/corefun/rearrange.h"
#include "engine/corefun/sort_keys.h"
#include "engine/kernels/sort_radix.h"

namespace {

// The stable order of the value at a position and its runs of equal values:
// run r holds the elements perm[start[r]] ... perm[start[r + 1] - 1].
struct SetOrder {
    SetKeys keys;
    int32_t* perm;
    int32_t* start; // runs + 1 entries
    int64_t runs;
    int64_t count() const { return keys.count; }
    int32_t first(int64_t r) const { return perm[start[r]]; }
    int32_t last(int64_t r) const { return perm[start[r + 1] - 1]; }
};

// All scratch space is taken before the sort, so that a retry after
// growth does not sort again: the runs and `lists` lists of one entry per
// element for the caller.
int set_order(EngineContext* ctx, int position, DataScratch& scratch, int lists, int32_t** l,
              SetOrder* o) {
    if (int st = set_keys(ctx, position, scratch, &o->keys)) return st;
    const int64_t n = o->keys.count;
    // At most: the runs, the lists, the permutation and the doubles' sort.
    if (int st = scratch_room(ctx, 2 * n + (lists + 3) * (n / 2 + 1) + 8)) return st;
    if (int st = scratch.take(n + 1, &o->start)) return st;
    for (int k = 0; k < lists; ++k)
        if (int st = scratch.take(n, &l[k])) return st;
    const double* sorted;
    if (int st = set_keys_order(o->keys, scratch, &o->perm, &sorted)) return st;
    o->runs = 0;
    if (sorted) {
        // NaN equals nothing, and -0 equals 0, as the comparator has it.
        for (int64_t k = 0; k < n; ++k)
            if (k == 0 || !(sorted[k - 1] == sorted[k])) o->start[o->runs++] = int32_t(k);
    } else {
        for (int64_t k = 0; k < n; ++k)
            if (k == 0 || !set_keys_equal(o->keys, o->perm[k - 1], o->perm[k]))
                o->start[o->runs++] = int32_t(k);
    }
    o->start[o->runs] = int32_t(n);
    return 0;
}

int64_t list_source(int64_t e, const void* list) {
    return static_cast<const int32_t*>(list)[e];
}

// Pushes a 1-by-n double row of the entries plus `add`.
int push_index_row(EngineContext* ctx, const int32_t* entries, int64_t n, int64_t add) {
    double* row;
    if (int st = push_matrix(ctx, 1, int32_t(n), &row, nullptr)) return st;
    for (int64_t k = 0; k < n; ++k)
        row[k] = double(entries[k] + add);
    return 0;
}

// Whether unique keeps a value of this shape as a row: one row, and for
// doubles two dimensions.
bool unique_row(EngineContext* ctx, int position) {
    ArrayView v;
    if (!array_view(ctx, position, &v)) return false;
    const bool is_double = elem_is_float(v.code) && elem_bytes(v.code) == 8;
    return v.dims[0] == 1 && (v.ndims == 2 || !is_double);
}

// Pushes the elements of the value at a position named by the list (0-based
// positions): a list for lists and cells of strings, else an array of the
// value's class, 1-by-n as a row or n-by-1.
int push_selection(EngineContext* ctx, int position, const int32_t* list, int64_t n, bool row) {
    const bool strings = desc_class(value_desc(ctx, position)) == VALUE_CONTAINER;
    const int32_t dims[2] = {row || strings ? 1 : int32_t(n), row || strings ? int32_t(n) : 1};
    if (int st = rearrange_push(ctx, position, 2, dims, list_source, list)) return st;
    if (!strings) return 0;
    if (int st = top_reshape_container(ctx, 0, nullptr)) {
        pop_top(ctx);
        return st;
    }
    return 0;
}

int element_count(EngineContext* ctx, int position, int64_t* count) {
    return as_overload(arg_get_dims(ctx, position, nullptr, nullptr, count));
}

// Copies the two operands on top and joins the copies: A, B, J.
int join_copies(EngineContext* ctx) {
    if (int st = stack_dup(ctx, 0, 2)) return st;
    if (int st = set_join_operands(ctx)) {
        stack_drop_below(ctx, 0, 2);
        return st;
    }
    return 0;
}

// The first element of run r that comes from B (position nA and up), or -1.
int32_t first_of_b(const SetOrder& o, int64_t r, int64_t na) {
    for (int32_t k = o.start[r]; k < o.start[r + 1]; ++k)
        if (o.perm[k] >= na) return o.perm[k];
    return -1;
}

// The outputs of a set function: the values selected from the sorted value,
// then up to two index rows (entries plus `add`).
struct IndexRow {
    const int32_t* entries = nullptr;
    int64_t n = 0;
    int64_t add = 1;
};
struct SetOutputs {
    const int32_t* values;
    int64_t n;
    bool row;
    IndexRow index[2];
};

// Pushes the first nout outputs, the last deepest and the values on top,
// and removes the `below` values under them; the value the selection is
// taken from lies on top before. A failure removes what was pushed.
int push_outputs(EngineContext* ctx, int nout, int below, const SetOutputs& out) {
    for (int i = nout - 1; i >= 1; --i) {
        const IndexRow& r = out.index[i - 1];
        if (int st = push_index_row(ctx, r.entries, r.n, r.add)) {
            stack_drop_below(ctx, 0, nout - 1 - i);
            return st;
        }
    }
    if (int st = push_selection(ctx, nout - 1, out.values, out.n, out.row)) {
        stack_drop_below(ctx, 0, nout - 1);
        return st;
    }
    return stack_drop_below(ctx, nout, below);
}

// A set function's two operands, a copy of each joined (A, B and the join
// on the stacks), the order of the join, A's element count and `lists`
// lists of one entry per element in scratch.
struct JoinedSet {
    int64_t na;
    SetOrder o;
    int32_t* l[3];
};

int join_set(EngineContext* ctx, DataScratch& scratch, int lists, JoinedSet* j) {
    if (int st = args_check(ctx, 2, nullptr)) return st;
    if (int st = element_count(ctx, 1, &j->na)) return st;
    if (int st = join_copies(ctx)) return st;
    int st = set_order(ctx, 0, scratch, lists, j->l, &j->o);
    if (st) pop_top(ctx);
    return st;
}

// Joins the operands, lets collect(j) fill the lists and name the outputs,
// pushes them and removes A, B and the join; on a failure A and B stay.
template <class F> int run_join(EngineContext* ctx, int nout, int lists, F collect) {
    DataScratch scratch(ctx);
    JoinedSet j;
    if (int st = join_set(ctx, scratch, lists, &j)) return st;
    const SetOutputs out = collect(j);
    if (int st = push_outputs(ctx, nout, 3, out)) {
        pop_top(ctx);
        return st;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------

int set_join_operands(EngineContext* ctx) {
    if (value_is_list_or_cell(ctx, 1) && value_is_list_or_cell(ctx, 0)) {
        // Cells lose their dimension record; the two runs of records become one.
        for (int k = 0; k < 2; ++k) {
            if (int st = top_reshape_container(ctx, 0, nullptr)) return st;
            stack_roll(ctx, 2, 1);
        }
        const int64_t ua = value_desc(ctx, 1)->size, ub = value_desc(ctx, 0)->size;
        uint64_t* p;
        if (int st = push_raw_value(ctx, VALUE_CONTAINER, ua + ub, CONTAINER_LIST, &p)) return st;
        std::memcpy(p, value_payload(ctx, 2), size_t(ua) * 8);
        std::memcpy(p + ua, value_payload(ctx, 1), size_t(ub) * 8);
        return stack_drop_below(ctx, 1, 2);
    }
    for (int k = 0; k < 2; ++k) {
        if (int st = core_reshape(ctx, 1)) return st;
        stack_roll(ctx, 2, 1);
    }
    return core_concat(ctx, 2, 1);
}

int core_unique(EngineContext* ctx, int nargout) {
    if (int st = args_check(ctx, 1, nullptr)) return st;
    const int nout = std::clamp(nargout, 1, 3);
    int64_t count;
    if (int st = element_count(ctx, 0, &count)) return st;
    if (count == 0) {
        // A stays as it is, with empty index outputs under it.
        for (int i = 1; i < nout; ++i) {
            if (int st = push_empty(ctx)) {
                stack_drop_below(ctx, 0, i - 1);
                return st;
            }
        }
        return stack_roll(ctx, nout, 1);
    }
    DataScratch scratch(ctx);
    SetOrder o;
    int32_t* l[2];
    if (int st = set_order(ctx, 0, scratch, 2, l, &o)) return st;
    int32_t *kept = l[0], *group = l[1];
    for (int64_t r = 0; r < o.runs; ++r) {
        kept[r] = o.first(r);
        for (int32_t k = o.start[r]; k < o.start[r + 1]; ++k)
            group[o.perm[k]] = int32_t(r);
    }
    // The values, I (first occurrences), J (the value each element is).
    const SetOutputs out{kept, o.runs, unique_row(ctx, 0), {{kept, o.runs}, {group, count}}};
    return push_outputs(ctx, nout, 1, out);
}

int core_union(EngineContext* ctx, int nargout) {
    return run_join(ctx, std::clamp(nargout, 1, 3), 3, [&](JoinedSet& j) {
        int64_t nia = 0, nib = 0;
        for (int64_t r = 0; r < j.o.runs; ++r) {
            j.l[0][r] = j.o.first(r);
            if (j.l[0][r] < j.na)
                j.l[1][nia++] = j.l[0][r];
            else
                j.l[2][nib++] = j.l[0][r];
        }
        return SetOutputs{
            j.l[0], j.o.runs, unique_row(ctx, 0), {{j.l[1], nia}, {j.l[2], nib, 1 - j.na}}};
    });
}

int core_intersect(EngineContext* ctx, int nargout) {
    return run_join(ctx, std::clamp(nargout, 1, 3), 2, [&](JoinedSet& j) {
        // A run holding elements of both: its first is A's first occurrence.
        int64_t n = 0;
        for (int64_t r = 0; r < j.o.runs; ++r) {
            const int32_t b = first_of_b(j.o, r, j.na);
            if (j.o.first(r) >= j.na || b < 0) continue;
            j.l[0][n] = j.o.first(r);
            j.l[1][n++] = b;
        }
        return SetOutputs{j.l[0], n, false, {{j.l[0], n}, {j.l[1], n, 1 - j.na}}};
    });
}

int core_setdiff(EngineContext* ctx, int nargout) {
    if (nargout > 2) return ST_TOO_MANY_OUTPUTS;
    return run_join(ctx, std::clamp(nargout, 1, 2), 1, [&](JoinedSet& j) {
        // Runs of A alone: B's elements come last in a run. The result lies
        // as unique(A) would (A under B and the join).
        int64_t n = 0;
        for (int64_t r = 0; r < j.o.runs; ++r)
            if (j.o.last(r) < j.na) j.l[0][n++] = j.o.first(r);
        return SetOutputs{j.l[0], n, unique_row(ctx, 2), {{j.l[0], n}, {}}};
    });
}

int core_setxor(EngineContext* ctx, int nargout) {
    return run_join(ctx, std::clamp(nargout, 1, 3), 3, [&](JoinedSet& j) {
        int64_t n = 0, nia = 0, nib = 0;
        for (int64_t r = 0; r < j.o.runs; ++r) {
            if (j.o.last(r) < j.na)
                j.l[1][nia++] = j.l[0][n++] = j.o.first(r);
            else if (j.o.first(r) >= j.na)
                j.l[2][nib++] = j.l[0][n++] = j.o.first(r);
        }
        return SetOutputs{j.l[0], n, false, {{j.l[1], nia}, {j.l[2], nib, 1 - j.na}}};
    });
}

namespace {

// ismember of two real double arrays: S sorted once and cut to its distinct
// values (each with its first position), A sorted and merged with them.
// Equal values compare equal (-0 and 0 too), NaN never.
int ismember_doubles(EngineContext* ctx, int nout, int nd, const int32_t* dims) {
    ArrayView a, s;
    array_view(ctx, 1, &a);
    array_view(ctx, 0, &s);
    const int64_t na = a.count, ns = s.count;
    // The sorts, then the outputs with their headers.
    const int64_t units = 3 * (na + ns) + 8 + (nout == 2 ? na : 0) + na / 8 + 2 * kMaxDims + 16;
    if (int st = scratch_room(ctx, units)) return st;
    DataScratch scratch(ctx);
    double *av, *sv, *work;
    int32_t *ap, *sp, *work_perm;
    const int64_t most = std::max(na, ns);
    if (int st = scratch.take(na, &av)) return st;
    if (int st = scratch.take(ns, &sv)) return st;
    if (int st = scratch.take(most, &work)) return st;
    if (int st = scratch.take(na, &ap)) return st;
    if (int st = scratch.take(ns, &sp)) return st;
    if (int st = scratch.take(most, &work_perm)) return st;
    std::memcpy(av, a.data, size_t(na) * 8);
    std::memcpy(sv, s.data, size_t(ns) * 8);
    for (int64_t k = 0; k < na; ++k)
        ap[k] = int32_t(k);
    for (int64_t k = 0; k < ns; ++k)
        sp[k] = int32_t(k);
    kern::sort_values_stable(na, av, ap, false, work, work_perm);
    kern::sort_values_stable(ns, sv, sp, false, work, work_perm);
    // The stable sort puts a value's first position first among its equals.
    int64_t m = 0;
    for (int64_t k = 0; k < ns; ++k) {
        if (k > 0 && sv[k - 1] == sv[k]) continue;
        sv[m] = sv[k];
        sp[m++] = sp[k];
    }
    double* x = nullptr;
    if (nout == 2) {
        if (int st = push_ndarray(ctx, nd, dims, &x, nullptr)) return st;
    }
    uint8_t* tf;
    if (int st = push_logical_array(ctx, nd, dims, &tf)) {
        if (x) pop_top(ctx);
        return st;
    }
    int64_t j = 0;
    for (int64_t k = 0; k < na; ++k) {
        const double v = av[k];
        while (j < m && sv[j] < v)
            ++j;
        const bool hit = j < m && sv[j] == v;
        tf[ap[k]] = hit;
        if (x) x[ap[k]] = hit ? sp[j] + 1.0 : 0.0;
    }
    return stack_drop_below(ctx, nout, 2);
}

bool real_doubles(EngineContext* ctx, int position) {
    ArrayView v;
    return array_view(ctx, position, &v) && v.code == ELEM_DOUBLE && v.count <= INT32_MAX;
}

} // namespace

int core_ismember(EngineContext* ctx, int nargout) {
    if (int st = args_check(ctx, 2, nullptr)) return st;
    const int nout = std::clamp(nargout, 1, 2);
    int nd;
    int32_t dims[kMaxDims];
    int64_t na;
    if (int st = as_overload(arg_get_dims(ctx, 1, &nd, dims, &na))) return st;
    nd = std::max(nd, 2); // a list is 1-by-n
    if (real_doubles(ctx, 1) && real_doubles(ctx, 0)) return ismember_doubles(ctx, nout, nd, dims);
    DataScratch scratch(ctx);
    JoinedSet j;
    if (int st = join_set(ctx, scratch, 1, &j)) return st;
    int32_t* loc = j.l[0];
    const SetOrder& o = j.o;
    // Each element of A takes the first position of its value in S, or 0.
    for (int64_t r = 0; r < o.runs; ++r) {
        const int32_t b = first_of_b(o, r, na);
        for (int32_t k = o.start[r]; k < o.start[r + 1]; ++k)
            if (o.perm[k] < na) loc[o.perm[k]] = b < 0 ? 0 : int32_t(b - na + 1);
    }
    double* x = nullptr;
    if (nout == 2) {
        if (int st = push_ndarray(ctx, nd, dims, &x, nullptr)) {
            pop_top(ctx);
            return st;
        }
    }
    uint8_t* tf;
    if (int st = push_logical_array(ctx, nd, dims, &tf)) {
        stack_drop_below(ctx, 0, nout);
        return st;
    }
    for (int64_t k = 0; k < na; ++k) {
        tf[k] = loc[k] > 0;
        if (x) x[k] = loc[k];
    }
    return stack_drop_below(ctx, nout, 3);
}
