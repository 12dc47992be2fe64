// Element comparators and the keys of sets.
#include "engine/corefun/sort_keys.h"

#include <cmath>
#include <cstring>

#include "engine/core/containers.h"
#include "engine/kernels/sort_radix.h"

namespace {

// Reads element k as a T from base, with the stride counted in elements, so element k starts at
// byte k * stride * sizeof(T); memcpy places no alignment demand on the byte pointer.
template <class T> T load(const CompareRecord* r, const uint8_t* base, int32_t k) {
    T v;
    std::memcpy(&v, base + int64_t(k) * r->stride * int64_t(sizeof(T)), sizeof(T));
    return v;
}

// Integer classes: a plain three-way comparison, with no NaN case to handle.
template <class T> int compare_plain(int32_t a, int32_t b, void* user) {
    const auto* r = static_cast<const CompareRecord*>(user);
    const T x = load<T>(r, r->data, a), y = load<T>(r, r->data, b);
    return x < y ? -1 : y < x ? 1 : 0;
}

// NaN against a number: after it when nan_last, else before; two NaNs tie.
// Returns 2 when neither is NaN.
int nan_order(bool x_nan, bool y_nan, bool nan_last) {
    if (x_nan && y_nan) return 0;
    if (x_nan) return nan_last ? 1 : -1;
    if (y_nan) return nan_last ? -1 : 1;
    return 2;
}

// NaN placement is settled first through nan_order; for example, with nan_last set, x NaN and y =
// 3 gives 1, so the NaN goes after the 3. Only two numbers reach the plain comparison.
template <class T> int compare_real(int32_t a, int32_t b, void* user) {
    const auto* r = static_cast<const CompareRecord*>(user);
    const T x = load<T>(r, r->data, a), y = load<T>(r, r->data, b);
    const int n = nan_order(std::isnan(x), std::isnan(y), r->nan_last);
    if (n != 2) return n;
    return x < y ? -1 : y < x ? 1 : 0;
}

template <class T> int sign_of(T x, T y) {
    return x < y ? -1 : y < x ? 1 : 0;
}

// Singles compare their squared real parts, doubles the absolute ones, each
// computed in the element's own precision.
template <class T> int compare_complex(int32_t a, int32_t b, void* user) {
    const auto* r = static_cast<const CompareRecord*>(user);
    const T xr = load<T>(r, r->data, a), xi = load<T>(r, r->imag, a);
    const T yr = load<T>(r, r->data, b), yi = load<T>(r, r->imag, b);
    // A NaN in either the real or the imaginary part makes the whole element count as NaN.
    const int n =
        nan_order(std::isnan(xr) || std::isnan(xi), std::isnan(yr) || std::isnan(yi), r->nan_last);
    if (n != 2) return n;
    const T xm = xr * xr + xi * xi, ym = yr * yr + yi * yi;
    if (int s = sign_of(xm, ym)) return s;
    // Worked example for doubles: 3+4i against -5+0i gives xm = ym = 25, a tie; then xa = 3 and ya
    // = 5, so 3+4i comes first. Singles square the real parts instead, which gives 9 against 25
    // and the same order.
    const T xa = sizeof(T) == 4 ? xr * xr : std::fabs(xr),
            ya = sizeof(T) == 4 ? yr * yr : std::fabs(yr);
    if (int s = sign_of(xa, ya)) return s;
    if (int s = sign_of(xi, yi)) return s;
    // Without total, 3+4i and -3+4i tie on every key above and compare equal; with total, -3+4i
    // comes first.
    return r->total ? sign_of(xr, yr) : 0;
}

} // namespace

// Any code not listed, ELEM_DOUBLE among them, falls to the real-double comparator.
kern::SortCompare element_comparator(uint32_t code) {
    switch (code) {
    case ELEM_UINT8:
        return compare_plain<uint8_t>;
    case ELEM_UINT16:
        return compare_plain<uint16_t>;
    case ELEM_UINT32:
        return compare_plain<uint32_t>;
    case ELEM_UINT64:
        return compare_plain<uint64_t>;
    case ELEM_INT8:
        return compare_plain<int8_t>;
    case ELEM_INT16:
        return compare_plain<int16_t>;
    case ELEM_INT32:
        return compare_plain<int32_t>;
    case ELEM_INT64:
        return compare_plain<int64_t>;
    case ELEM_SINGLE:
        return compare_real<float>;
    case ELEM_SINGLE_COMPLEX:
        return compare_complex<float>;
    case ELEM_DOUBLE_COMPLEX:
        return compare_complex<double>;
    default:
        return compare_real<double>;
    }
}

// Compares unit by unit up to the shorter length; if those units match, the shorter string comes
// first, so "ab" precedes "abc". Equal strings give 0.
int compare_strings(int32_t a, int32_t b, void* table) {
    const StringKey& x = static_cast<const StringKey*>(table)[a];
    const StringKey& y = static_cast<const StringKey*>(table)[b];
    const int64_t n = x.length < y.length ? x.length : y.length;
    for (int64_t k = 0; k < n; ++k)
        if (x.units[k] != y.units[k]) return x.units[k] < y.units[k] ? -1 : 1;
    return sign_of(x.length, y.length);
}

// An array becomes keys over its own data with stride 1, nan_last and total set. A list or cell
// gets a scratch table of pointers into its strings' own units, with no copy made.
int set_keys(EngineContext* ctx, int position, DataScratch& scratch, SetKeys* keys) {
    *keys = SetKeys{};
    const ValueDescriptor* d = value_desc(ctx, position);
    if (desc_class(d) != VALUE_CONTAINER) {
        if (!array_view(ctx, position, &keys->view)) return ST_WRONG_ARG_TYPE;
        const ArrayView& v = keys->view;
        keys->count = v.count;
        keys->record = {v.data, elem_is_complex(v.code) ? array_imag(v) : nullptr, true, true, 1};
        return 0;
    }
    if (!desc_is_container(d, CONTAINER_LIST, CONTAINER_CELL)) {
        return desc_is_container(d, CONTAINER_STRUCT, CONTAINER_STRUCT_ARRAY) ? ST_WRONG_TYPE
                                                                              : ST_WRONG_ARG_TYPE;
    }
    keys->strings = true;
    uint64_t* r;
    if (int st = arg_get_container(ctx, position, '?', nullptr, nullptr, &keys->count, nullptr, &r))
        return st;
    if (int st = scratch.take(keys->count, &keys->table)) return st;
    // Each element's descriptor is read at r and its data at r + 2; record_next steps to the next
    // element. Any element that is not a char array stops the walk with ST_WRONG_TYPE.
    for (int64_t k = 0; k < keys->count; ++k, r = record_next(r)) {
        ArrayView s;
        if (!array_view_of(reinterpret_cast<const ValueDescriptor*>(r), r + 2, &s) ||
            s.kind != BLOCK_CHAR_ARRAY)
            return ST_WRONG_TYPE;
        keys->table[k] = {reinterpret_cast<const uint16_t*>(s.data), s.count};
    }
    return 0;
}

// Strings and every class but real double are sorted by index through their comparators, and
// *sorted stays null. Real doubles take four scratch blocks of n: the copied values, the identity
// permutation, and two work arrays for the radix sort.
int set_keys_order(const SetKeys& keys, DataScratch& scratch, int32_t** perm,
                   const double** sorted) {
    const int64_t n = keys.count;
    if (sorted) *sorted = nullptr;
    if (int st = scratch.take(n, perm)) return st;
    if (keys.strings) {
        kern::sort_index_by_callback(n, compare_strings, *perm, keys.table, false);
        return 0;
    }
    if (keys.view.code != ELEM_DOUBLE) {
        CompareRecord r = keys.record;
        kern::sort_index_by_callback(n, element_comparator(keys.view.code), *perm, &r, false);
        return 0;
    }
    // Real doubles through the stable radix sort, the index travelling along.
    double *values, *work;
    int32_t* work_index;
    if (int st = scratch.take(n, &values)) return st;
    if (int st = scratch.take(n, &work)) return st;
    if (int st = scratch.take(n, &work_index)) return st;
    // The values are sorted in a copy, so the keys on the stack keep their order and the
    // permutation still indexes them.
    std::memcpy(values, keys.view.data, size_t(n) * 8);
    for (int64_t k = 0; k < n; ++k)
        (*perm)[k] = int32_t(k);
    kern::sort_values_stable(n, values, *perm, false, work, work_index);
    if (sorted) *sorted = values;
    return 0;
}

namespace {

// Only float classes can hold NaN. A 4-byte element is read as a float, any other as a double, and
// a NaN in either part counts.
bool has_nan(const SetKeys& keys, int32_t k) {
    const uint32_t code = keys.view.code;
    if (!elem_is_float(code)) return false;
    const CompareRecord& r = keys.record;
    if (elem_bytes(code) == 4)
        return std::isnan(load<float>(&r, r.data, k)) ||
               (r.imag && std::isnan(load<float>(&r, r.imag, k)));
    return std::isnan(load<double>(&r, r.data, k)) ||
           (r.imag && std::isnan(load<double>(&r, r.imag, k)));
}

} // namespace

bool set_keys_equal(const SetKeys& keys, int32_t a, int32_t b) {
    if (keys.strings) return compare_strings(a, b, keys.table) == 0;
    // NaN never equals, not even itself; a number never equals a NaN.
    if (has_nan(keys, a)) return false;
    // The NaN test covers a alone: if b alone is NaN, nan_order gives ±1, so the comparator cannot
    // return 0. The record is copied because the comparator takes a non-const pointer.
    CompareRecord r = keys.record;
    return element_comparator(keys.view.code)(a, b, &r) == 0;
}
