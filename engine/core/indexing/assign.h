// Indexed assignment and deletion: the last step of a(i, j) = v, c(k) = {…}
// and s.m(2, :) = [], run on the target of a variable reference inside the
// variable's block. Arrays are assigned in place when neither their size nor
// their class changes; growth, promotion to complex, deletion and container
// assignment rewrite the target, allocating any new block before the old
// one is released, so an assignment that fails changes nothing.
#pragma once

#include <cstdint>

#include "engine/core/indexing/subscripts.h"
#include "engine/engine.h"

// setvarindfromref t mask: the value v, the reference and the pushed
// subscripts on the stack, from the bottom; on success all three are gone.
int multilevel_assign(EngineContext* ctx, int t, uint32_t colon_mask);

// subsasgn(a, s, v) with a, s and v on top: replaced by the assigned copy
// of a. The assignment itself runs in a code fragment that this call enters;
// the interpreter runs it next.
int core_subsasgn(EngineContext* ctx);

// One deletion along one dimension: `outer` blocks, each of `length`
// positions of `inner` elements; the positions deleted are the sorted,
// distinct 1-based `index` list or the nonzero bytes of `mask` (`removed` of
// them), or everything.
struct DeletionPlan {
    int64_t outer;
    int64_t removed;
    int64_t length;
    int64_t inner;
    bool all;
    const int32_t* index;
    const uint8_t* mask;
    int ndims; // the dimensions after the deletion
    int32_t dims[kMaxDims];
};

// Plans deleting the elements that the t checked subscripts on top select
// from a value of the given dimensions (null: 0-by-0): planned is false when
// a subscript selects nothing. 30 for more than one subscript that is not a
// colon; the codes of subscripts_resolve. Index lists are sorted in place.
int plan_deletion(EngineContext* ctx, int ndims, const int32_t* dims, int t, uint32_t colon_mask,
                  DeletionPlan* plan, bool* planned);

// Whether position p (0-based) along the deleted dimension goes.
bool plan_deletes(const DeletionPlan& plan, int64_t p);

// Calls fn(k, position) for the k-th position that a resolved plan selects
// from an array of the given dimensions, k counting in storage order (the
// order in which gathering copies them).
template <class Fn>
void for_each_selected(const SubscriptPlan& p, int nd, const int32_t* dims, Fn fn) {
    struct Axis {
        int64_t count, stride;
        const int32_t* index;
        const uint8_t* mask;
        int64_t k, pos;
        int64_t first() const {
            if (index) return int64_t(index[0]) - 1;
            int64_t q = 0;
            if (mask)
                while (!mask[q])
                    ++q;
            return q;
        }
        int64_t next() const {
            if (index) return int64_t(index[k]) - 1;
            int64_t q = pos + 1;
            if (mask)
                while (!mask[q])
                    ++q;
            return q;
        }
    };
    if (p.total <= 0) return;
    Axis ax[kMaxDims];
    const int n = p.ndims;
    for (int a = 0; a < n; ++a) {
        const int d = n == 1 ? 0 : a == 0 ? 1 : a == 1 ? 0 : a; // the column runs fastest
        const int64_t stride = n == 1 ? 1 : storage_stride(nd, dims, d);
        ax[a] = Axis{p.count[d], stride, p.index[d], p.mask[d], 0, 0};
    }
    int64_t offset = 0;
    for (int a = 0; a < n; ++a) {
        ax[a].pos = ax[a].first();
        offset += ax[a].pos * ax[a].stride;
    }
    for (int64_t k = 0;; ++k) {
        fn(k, offset);
        int a = 0;
        for (; a < n; ++a) {
            Axis& x = ax[a];
            const int64_t old = x.pos;
            const bool more = ++x.k < x.count;
            if (!more) x.k = 0;
            x.pos = more ? x.next() : x.first();
            offset += (x.pos - old) * x.stride;
            if (more) break;
        }
        if (a == n) return;
    }
}
