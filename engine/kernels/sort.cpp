// One Shell sort for every element kind: a sequence type says how to take an
// element out, whether the held element passes another, and how to move.
#include "engine/kernels/sort.h"

#include <cmath>
#include <cstdlib>

namespace kern {
namespace {

// Gapped insertion passes with h = ..., 40, 13, 4, 1, starting from the first
// gap of 1, 4, 13, ... that is not below n.
template <class Seq> void shell_sort(ptrdiff_t n, Seq& seq) {
    // The gap grows as 1, 4, 13, 40, ... until it is not below n; for n = 10 it stops at 13, and
    // for n of 0 or 1 it stays 1, so no pass runs.
    ptrdiff_t h = 1;
    while (h < n)
        h = 3 * h + 1;
    // Each pass divides first, so the gap that reached n is never used: n = 10 gives one pass with
    // gap 4 and then one with gap 1, and the gap-1 pass is a plain insertion sort that settles the
    // final order.
    while (h > 1) {
        h /= 3;
        for (ptrdiff_t k = h; k < n; ++k) {
            // The element at k is held out while the elements h apart shift up into the gap, so
            // each shift is one copy and the held element is written once, where it stops.
            auto held = seq.take(k);
            ptrdiff_t j = k;
            // The held element moves only while passes is true, so each sequence type's rule
            // decides where ties and NaN end up.
            while (j - h >= 0 && seq.passes(held, j - h)) {
                seq.move(j - h, j);
                j -= h;
            }
            seq.put(held, j);
        }
    }
}

// x goes before y: the direction's order, and any number before NaN.
bool value_before(double x, double y, bool descending) {
    // A NaN x fails both tests, so a held NaN never moves ahead; a number held against a NaN y
    // goes before it, which puts NaN last whether ascending or descending.
    if (descending ? x > y : x < y) return true;
    return std::isnan(y) && !std::isnan(x);
}

// Element k is at v[k * t]; with a negative t, element k lies k * |t| slots before v.
struct Values {
    double* v;
    ptrdiff_t t;
    bool descending;
    double take(ptrdiff_t k) const { return v[k * t]; }
    bool passes(double x, ptrdiff_t j) const { return value_before(x, v[j * t], descending); }
    void move(ptrdiff_t from, ptrdiff_t to) const { v[to * t] = v[from * t]; }
    void put(double x, ptrdiff_t j) const { v[j * t] = x; }
};

struct KeyedDouble {
    double key;
    double index;
};

struct ValuesWithIndex {
    double* v;
    double* index;
    ptrdiff_t t;
    bool descending;
    KeyedDouble take(ptrdiff_t k) const { return {v[k * t], index[k * t]}; }
    bool passes(KeyedDouble x, ptrdiff_t j) const {
        // Two NaNs tie like equal values, so NaN positions stay stable too.
        double y = v[j * t];
        // With index 1, 2, 3, ..., a held element passes an equal one only if that one has a
        // larger index: held 2.0 with index 3 passes 2.0 with index 5 but stops at 2.0 with index
        // 1.
        bool tie = x.key == y || (std::isnan(x.key) && std::isnan(y));
        return value_before(x.key, y, descending) || (tie && index[j * t] > x.index);
    }
    void move(ptrdiff_t from, ptrdiff_t to) const {
        v[to * t] = v[from * t];
        index[to * t] = index[from * t];
    }
    void put(KeyedDouble x, ptrdiff_t j) const {
        v[j * t] = x.key;
        index[j * t] = x.index;
    }
};

struct HeldComplex {
    double re;
    double im;
    double index;
};

struct ComplexValues {
    double* index;
    SplitComplex z;
    ptrdiff_t t;
    bool descending;
    HeldComplex take(ptrdiff_t k) const {
        // Without an index, the held index is 0.0 and is never stored, because move and put skip
        // it.
        return {z.re[k * t], z.im[k * t], index ? index[k * t] : 0.0};
    }
    // Modulus squared, then abs(re), then im; each key reversed when
    // descending. NaN makes every comparison false.
    bool passes(const HeldComplex& x, ptrdiff_t j) const {
        double yre = z.re[j * t];
        double yim = z.im[j * t];
        // Squared moduli avoid a square root: 3+4i and 5 both give 25, then abs(re) 3 < 5 puts
        // 3+4i first when ascending, while 5 and -5 tie on all three keys and the held one stops.
        double mx = x.re * x.re + x.im * x.im;
        double my = yre * yre + yim * yim;
        double ax = std::fabs(x.re);
        double ay = std::fabs(yre);
        if (descending) {
            return mx > my || (mx == my && (ax > ay || (ax == ay && x.im > yim)));
        }
        return mx < my || (mx == my && (ax < ay || (ax == ay && x.im < yim)));
    }
    void move(ptrdiff_t from, ptrdiff_t to) const {
        z.re[to * t] = z.re[from * t];
        z.im[to * t] = z.im[from * t];
        if (index) index[to * t] = index[from * t];
    }
    void put(const HeldComplex& x, ptrdiff_t j) const {
        z.re[j * t] = x.re;
        z.im[j * t] = x.im;
        if (index) index[j * t] = x.index;
    }
};

struct Ints {
    int32_t* v;
    int32_t take(ptrdiff_t k) const { return v[k]; }
    bool passes(int32_t x, ptrdiff_t j) const { return x < v[j]; }
    void move(ptrdiff_t from, ptrdiff_t to) const { v[to] = v[from]; }
    void put(int32_t x, ptrdiff_t j) const { v[j] = x; }
};

struct IntPair {
    int32_t key;
    int32_t data;
};

struct IntPairs {
    int32_t* keys;
    int32_t* data;
    IntPair take(ptrdiff_t k) const { return {keys[k], data[k]}; }
    // Only the key is compared; data rides along, and pairs with equal keys are not ordered by
    // data.
    bool passes(IntPair x, ptrdiff_t j) const { return x.key < keys[j]; }
    void move(ptrdiff_t from, ptrdiff_t to) const {
        keys[to] = keys[from];
        data[to] = data[from];
    }
    void put(IntPair x, ptrdiff_t j) const {
        keys[j] = x.key;
        data[j] = x.data;
    }
};

struct Permutation {
    int32_t* perm;
    SortCompare compare;
    void* user;
    bool reverse;
    int32_t take(ptrdiff_t k) const { return perm[k]; }
    bool passes(int32_t v, ptrdiff_t j) const {
        int32_t w = perm[j];
        // Widened so that reversing INT_MIN cannot overflow.
        int64_t c = compare(v, w, user);
        // Reversing flips the comparator's sign but not the tie rule, so equal elements still keep
        // increasing original position.
        if (reverse) c = -c;
        // On a tie, the held position v passes w only when w is larger: held 2 passes 7 but stops
        // at 0, so equal elements end in increasing original position.
        return c < 0 || (c == 0 && w > v);
    }
    void move(ptrdiff_t from, ptrdiff_t to) const { perm[to] = perm[from]; }
    void put(int32_t v, ptrdiff_t j) const { perm[j] = v; }
};

struct KeyedInt {
    double key;
    int32_t index;
};

struct ValuesIntIndex {
    int32_t* index;
    double* keys;
    ptrdiff_t t;
    KeyedInt take(ptrdiff_t k) const { return {keys[k * t], index[k * t]}; }
    // Any comparison with NaN is false, so a held NaN stops at once, and a held number stops when
    // it meets a NaN.
    bool passes(KeyedInt x, ptrdiff_t j) const { return keys[j * t] > x.key; }
    void move(ptrdiff_t from, ptrdiff_t to) const {
        keys[to * t] = keys[from * t];
        index[to * t] = index[from * t];
    }
    void put(KeyedInt x, ptrdiff_t j) const {
        keys[j * t] = x.key;
        index[j * t] = x.index;
    }
};

} // namespace

void sort_values(ptrdiff_t n, double* values, ptrdiff_t stride, bool descending) {
    // A zero stride would make every element the same slot, so nothing is done.
    if (stride == 0) return;
    Values seq{values, stride, descending};
    shell_sort(n, seq);
}

void sort_ints(int32_t* values, ptrdiff_t n) {
    Ints seq{values};
    shell_sort(n, seq);
}

void sort_int_pairs(int32_t* keys, int32_t* data, ptrdiff_t n) {
    IntPairs seq{keys, data};
    shell_sort(n, seq);
}

void sort_values_with_index(ptrdiff_t n, double* values, double* index, ptrdiff_t stride,
                            bool descending) {
    if (stride == 0) return;
    ValuesWithIndex seq{values, index, stride, descending};
    shell_sort(n, seq);
}

void sort_complex_values(ptrdiff_t n, double* index, SplitComplex values, ptrdiff_t stride,
                         bool descending) {
    // Unlike sort_values, a negative stride is also turned away here.
    if (stride <= 0) return;
    ComplexValues seq{index, values, stride, descending};
    shell_sort(n, seq);
}

void sort_index_by_callback(ptrdiff_t n, SortCompare compare, int32_t* perm, void* user,
                            bool reverse) {
    // perm starts as the identity, so its entries are original positions, which the tie rule in
    // Permutation needs for stability.
    for (ptrdiff_t k = 0; k < n; ++k)
        perm[k] = static_cast<int32_t>(k);
    Permutation seq{perm, compare, user, reverse};
    shell_sort(n, seq);
}

void sort_values_int_index(ptrdiff_t n, int32_t* index, double* keys, ptrdiff_t stride) {
    if (stride == 0) return;
    ValuesIntIndex seq{index, keys, stride};
    shell_sort(n, seq);
}

} // namespace kern
