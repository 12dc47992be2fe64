// Numeric values and arrays: pushes with dimension normalisation, getters
// with the exact status codes the language's messages depend on, operands of
// element-wise operations and in-place changes of the top value.
//
// Invariants kept: a double array of at most two dimensions is a plain
// matrix, and an empty plain matrix is 0-by-0; every other array is an
// ArrayBlock whose elements start on the unit after its header.
#include "engine/core/numeric.h"

#include <cmath>
#include <cstring>

#include "engine/core/containers.h"
#include "engine/core/context_fields.h"

namespace {

// The element limits are passed to extents_product: kMaxFloatElements for double and single
// blocks, kMaxIntElements for integer, char and logical blocks (through push_int_kind).
// kMaxTotalElements is the cap size_total applies to a product taken in double, and kMaxSquareSize
// caps a single square size argument.
constexpr int64_t kMaxFloatElements = 0x3fffffff;
constexpr int64_t kMaxIntElements = 0x0fffffff;
constexpr double kMaxTotalElements = 2147483647.0;
constexpr double kMaxSquareSize = 16383.0;

// True when any extent is zero or negative; callers then make the shape empty. With n of 0 it is
// false.
bool any_below_one(const int32_t* dims, int n) {
    for (int i = 0; i < n; ++i)
        if (dims[i] < 1) return true;
    return false;
}

// Pushes an ArrayBlock of count elements; clears its tail padding only, so a
// value re-pushed over the same place keeps its elements.
int push_array_block(EngineContext* ctx, int32_t kind, uint32_t code, int ndims,
                     const int32_t* dims, int64_t count, uint8_t** data) {
    // The unit count covers both the header and the elements.
    int64_t units = array_payload_units(ndims, code, count);
    uint64_t* p;
    // On failure nothing is written and the status from push_raw_value is returned unchanged.
    if (int st = push_raw_value(ctx, VALUE_TYPED, units, kind, &p)) return st;
    // array_write_header returns the address just past the header units, where the first element
    // goes.
    uint8_t* first = array_write_header(p, code, ndims, dims);
    // Complex elements hold count real parts and then count imaginary parts, so the bytes in use
    // double: 3 complex singles use 3 * 4 * 2 = 24 bytes.
    int64_t used = count * elem_bytes(code) * (elem_is_complex(code) ? 2 : 1);
    uint8_t* end = reinterpret_cast<uint8_t*>(p + units);
    // Only the bytes from the end of the used elements to the end of the last unit are zeroed,
    // which keeps every block's padding zero.
    std::memset(first + used, 0, size_t(end - (first + used)));
    if (data) *data = first;
    return 0;
}

// Normalised dimensions of an ArrayBlock push and its element count; any
// dimension below 1 makes the array 0-by-0.
int block_dims(int ndims, const int32_t* dims, int64_t limit, int32_t* nd, int* n, int64_t* count) {
    *n = normalise_dims(ndims, dims, nd);
    // normalise_dims fails on a negative count, missing dims, or more than kMaxDims extents after
    // trimming, and all of these are reported as too large.
    if (*n < 0) return ST_TOO_LARGE;
    // Any extent below one, e.g. {3, 0, 4}, turns the shape into 0-by-0, so the block is an empty
    // array of its own class rather than a plain empty matrix.
    if (any_below_one(nd, *n)) {
        *n = 2;
        nd[0] = nd[1] = 0;
    }
    return extents_product(nd, *n, limit, count);
}

// Integer, character and logical arrays.
int push_int_kind(EngineContext* ctx, int32_t kind, uint32_t code, int ndims, const int32_t* dims,
                  uint8_t** data) {
    int32_t nd[kMaxDims];
    int n;
    int64_t count;
    // Integer, char and logical blocks use the smaller kMaxIntElements limit.
    if (int st = block_dims(ndims, dims, kMaxIntElements, nd, &n, &count)) return st;
    return push_array_block(ctx, kind, code, n, nd, count, data);
}

// Each output is optional. dims receives v.ndims extents, so a caller's buffer must have room for
// kMaxDims.
void copy_shape(const ArrayView& v, int* ndims, int32_t* dims, int64_t* count) {
    if (ndims) *ndims = v.ndims;
    if (dims) std::memcpy(dims, v.dims, size_t(v.ndims) * 4);
    if (count) *count = v.count;
}

// Reading through memcpy lets element bytes be loaded at any alignment without casting the
// buffer's pointer type.
template <class T> T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The real and imaginary parts of element i of a double or single view.
void float_elem(const ArrayView& v, int64_t i, double* re, double* im) {
    // A float view is single precision when its element size is 4. The imaginary pointer is taken
    // in every case, but it is only read for complex codes.
    bool single = elem_bytes(v.code) == 4;
    const uint8_t* imag = array_imag(v);
    if (single) {
        *re = load<float>(v.data + 4 * i);
        *im = elem_is_complex(v.code) ? load<float>(imag + 4 * i) : 0.0;
    } else {
        *re = load<double>(v.data + 8 * i);
        *im = elem_is_complex(v.code) ? load<double>(imag + 8 * i) : 0.0;
    }
}

// The integer-argument rule for a number: with the unsigned flag it must lie
// in 0..2^32-1 (else 103), else in the int32 range (else 102).
int int_arg_from_double(double x, bool is_unsigned, int32_t* n) {
    if (is_unsigned) {
        uint32_t u;
        if (!double_is_u32(x, &u)) return ST_NON_POSITIVE;
        *n = int32_t(u);
        return 0;
    }
    return double_is_i32(x, n) ? 0 : ST_NON_INTEGER;
}

// The element's bits are checked against a 4-byte target. Each failure gives the same status the
// double path gives: an int64 element of -1 under is_unsigned gives ST_NON_POSITIVE, and a uint64
// element of 2^31 under signed gives ST_NON_INTEGER.
int int_arg_from_bits(uint64_t bits, bool src_unsigned, bool is_unsigned, int32_t* n) {
    if (!int_elem_fits(bits, src_unsigned, 4, is_unsigned))
        return is_unsigned ? ST_NON_POSITIVE : ST_NON_INTEGER;
    *n = int32_t(uint32_t(bits));
    return 0;
}

// Float elements count as nonzero when either part is nonzero, so 0+1i is true. Integer, char and
// logical elements are judged by their raw bits.
bool elem_nonzero(const ArrayView& v, int64_t i) {
    if (elem_is_float(v.code)) {
        double re, im;
        float_elem(v, i, &re, &im);
        return re != 0 || im != 0; // NaN compares unequal to 0
    }
    int size = elem_bytes(v.code);
    return int_elem_bits(v.data + i * size, v.code) != 0;
}

// An empty view gives true here; arg_get_truth excludes the empty case before calling.
bool all_nonzero(const ArrayView& v) {
    if (v.code == ELEM_DOUBLE) {
        // The common condition: real doubles, read directly.
        const auto* x = reinterpret_cast<const double*>(v.data);
        for (int64_t i = 0; i < v.count; ++i)
            if (x[i] == 0) return false;
        return true;
    }
    for (int64_t i = 0; i < v.count; ++i)
        if (!elem_nonzero(v, i)) return false;
    return true;
}

// The value is popped only on success, so on failure the argument stays on the stack for the
// caller's error path.
template <class F> int pop_after(EngineContext* ctx, F get) {
    int st = get();
    if (st == 0) pop_top(ctx);
    return st;
}

// Copies a rows-by-cols matrix of `size`-byte elements transposed.
void transpose_copy(uint8_t* dst, const uint8_t* src, int64_t rows, int64_t cols, int size) {
    for (int64_t i = 0; i < rows; ++i)
        for (int64_t j = 0; j < cols; ++j)
            std::memcpy(dst + (j * rows + i) * size, src + (i * cols + j) * size, size_t(size));
}

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers.

int normalise_dims(int ndims, const int32_t* dims, int32_t* out) {
    // A negative count, or a positive count with no dims, is rejected with -1.
    if (ndims < 0 || (ndims > 0 && dims == nullptr)) return -1;
    // Trailing extents of 1 beyond the second are dropped, so {4, 5, 1, 1} gives 2 dims. A middle
    // 1 stays, so {4, 1, 3} keeps 3.
    while (ndims > 2 && dims[ndims - 1] == 1)
        --ndims;
    // The limit is checked after trimming, so a long shape padded with trailing ones is still
    // accepted.
    if (ndims > kMaxDims) return -1;
    // No dims means a 1-by-1 scalar shape.
    if (ndims == 0) {
        out[0] = out[1] = 1;
        return 2;
    }
    // A single extent n becomes an n-by-1 column.
    if (ndims == 1) {
        out[0] = dims[0];
        out[1] = 1;
        return 2;
    }
    std::memcpy(out, dims, size_t(ndims) * 4);
    return ndims;
}

// The header is a run of 32-bit words: the element code, the dimension count, then one word per
// extent.
uint8_t* array_write_header(uint64_t* payload, uint32_t code, int ndims, const int32_t* dims) {
    auto* h = reinterpret_cast<uint32_t*>(payload);
    h[0] = code;
    h[1] = uint32_t(ndims);
    for (int i = 0; i < ndims; ++i)
        h[2 + i] = uint32_t(dims[i]);
    // With an odd dimension count, 2 + ndims words end halfway through a 64-bit unit, and that
    // last word is zeroed. For 3 dims, words 0-4 are filled and word 5 is cleared, giving three
    // units.
    if (ndims % 2) h[2 + ndims] = 0;
    return reinterpret_cast<uint8_t*>(payload + array_header_units(ndims));
}

bool array_view(EngineContext* ctx, int position, ArrayView* v) {
    const ValueDescriptor* d = value_desc(ctx, position);
    // Only plain matrices and typed values can be viewed. Containers and every other class give
    // false.
    if (!desc_is_plain(d) && desc_class(d) != VALUE_TYPED) return false;
    return array_view_of(d, value_payload(ctx, position), v);
}

bool array_view_of(const ValueDescriptor* d, uint64_t* p, ArrayView* v) {
    // A plain matrix keeps its column count in kind and its payload units in size. A complex one
    // uses two units per element: complex 3-by-4 has size 24 and kind 4, so rows = 24 / (4 * 2) =
    // 3.
    if (desc_is_plain(d)) {
        bool complex = d->flags & VALUE_COMPLEX;
        int32_t cols = d->kind;
        int32_t rows = cols <= 0 ? 0 : d->size / (cols * (complex ? 2 : 1));
        // A kind of 0 and header_units of 0 mark the view as plain; top_make_complex and
        // top_transpose branch on this.
        v->kind = 0;
        v->code = complex ? ELEM_DOUBLE_COMPLEX : ELEM_DOUBLE;
        v->ndims = 2;
        v->dims[0] = rows;
        // A column count of zero or less gives a 0-by-0 view with count 0.
        v->dims[1] = cols <= 0 ? 0 : cols;
        v->count = int64_t(rows) * v->dims[1];
        v->data = reinterpret_cast<uint8_t*>(p);
        v->header_units = 0;
        return true;
    }
    if (desc_class(d) != VALUE_TYPED) return false;
    // The kind must lie in the block-kind range, and at least one unit must exist so that the code
    // and dimension words can be read.
    if (d->kind < BLOCK_NUMERIC_ARRAY || d->kind > BLOCK_LOGICAL_ARRAY || d->size < 1) return false;
    // Records inside variables and saved stacks are read through here too:
    // the header and the elements must lie inside the value's size.
    const auto* h = reinterpret_cast<const uint32_t*>(p);
    uint32_t code = h[0];
    // A char block must hold uint16, a logical block uint8, and a numeric block any integer or
    // float code.
    bool valid = d->kind == BLOCK_CHAR_ARRAY      ? code == ELEM_UINT16
                 : d->kind == BLOCK_LOGICAL_ARRAY ? code == ELEM_UINT8
                                                  : elem_is_int(code) || elem_is_float(code);
    // The dimension count is bounded before the extents are copied, so the memcpy stays inside
    // v->dims.
    if (!valid || h[1] < 2 || h[1] > uint32_t(kMaxDims)) return false;
    // The header must fit inside the value before any extent words past the first unit are read.
    // Checking this first keeps reads within the payload.
    if (array_header_units(int(h[1])) > d->size) return false;
    v->kind = d->kind;
    v->code = code;
    v->ndims = int(h[1]);
    std::memcpy(v->dims, h + 2, size_t(v->ndims) * 4);
    if (extents_product(v->dims, v->ndims, &v->count)) return false;
    v->header_units = array_header_units(v->ndims);
    // The header and every element must fit in the value's size; otherwise the value is not
    // viewed.
    if (array_payload_units(v->ndims, code, v->count) > d->size) return false;
    v->data = reinterpret_cast<uint8_t*>(p + v->header_units);
    return true;
}

// For an unsigned target, a negative signed source fails, and other sources must not exceed
// 2^(8*size)-1. Size 8 uses all-ones directly, because shifting by 64 is undefined.
bool int_elem_fits(uint64_t bits, bool src_unsigned, int size, bool dst_unsigned) {
    int bits_n = 8 * size;
    if (dst_unsigned) {
        uint64_t hi = size == 8 ? ~uint64_t(0) : (uint64_t(1) << bits_n) - 1;
        if (!src_unsigned && int64_t(bits) < 0) return false;
        return bits <= hi;
    }
    // For a signed 4-byte target, hi is 2147483647 and lo is -2147483648. An unsigned source is
    // checked only against hi, so uint32 2147483648 fails.
    int64_t hi = size == 8 ? INT64_MAX : (int64_t(1) << (bits_n - 1)) - 1;
    int64_t lo = -hi - 1;
    if (src_unsigned) return bits <= uint64_t(hi);
    return int64_t(bits) >= lo && int64_t(bits) <= hi;
}

int push_raw_value(EngineContext* ctx, uint32_t flags, int64_t units, int32_t kind,
                   uint64_t** payload, bool may_fill) {
    // Without may_fill, one descriptor slot and one data unit must stay free beyond the new value.
    // With it, the stacks may be filled exactly to their caps.
    int64_t spare = may_fill ? 0 : 1;
    // Each descriptor takes three int32 words (flags, units, kind). Descriptor space is checked
    // before the size, so descriptor overflow is reported first.
    if (int64_t(ctx->desc_top) + 3 + spare > ctx->desc_cap) return ST_STACK_OVERFLOW;
    if (units < 0 || units > INT32_MAX) return ST_TOO_LARGE;
    // data_short_of is told how many units were requested, but ST_DATA_OVERFLOW is returned
    // whatever it gives.
    if (int64_t(ctx->data_top) + units + spare > ctx->data_cap) {
        data_short_of(ctx, units);
        return ST_DATA_OVERFLOW;
    }
    int32_t* d = ctx->desc_base + ctx->desc_top;
    d[0] = int32_t(flags);
    d[1] = int32_t(units);
    d[2] = kind;
    ctx->desc_top += 3;
    // The payload starts at the old data top and is not cleared, so it still holds whatever bytes
    // were there before.
    if (payload) *payload = ctx->data_base + ctx->data_top;
    ctx->data_top += int32_t(units);
    return 0;
}

// Resizes the top value's payload in place by moving the data top. Shrinking always passes the
// space check, while growth needs one spare unit. Added units are not cleared.
int top_resize(EngineContext* ctx, int64_t units) {
    ValueDescriptor* d = value_desc(ctx, 0);
    int64_t delta = units - d->size;
    if (units < 0 || units > INT32_MAX) return ST_TOO_LARGE;
    if (delta > 0 && int64_t(ctx->data_top) + delta + 1 > ctx->data_cap)
        return data_short_of(ctx, delta);
    d->size = int32_t(units);
    ctx->data_top += int32_t(delta);
    return 0;
}

// ---------------------------------------------------------------------------
// Pushing arrays.

int push_ndarray(EngineContext* ctx, int ndims, const int32_t* dims, double** re, double** im) {
    int32_t nd[kMaxDims];
    int n = normalise_dims(ndims, dims, nd);
    if (n < 0) return ST_TOO_LARGE;
    // The outputs are cleared first, so the empty case returns null pointers.
    if (re) *re = nullptr;
    if (im) *im = nullptr;
    // An empty shape becomes the plain empty matrix, and two dims become a plain matrix, which
    // keeps the file's invariant for doubles.
    if (any_below_one(nd, n)) return push_empty(ctx);
    if (n == 2) return push_matrix(ctx, nd[0], nd[1], re, im);
    int64_t count;
    if (int st = extents_product(nd, n, kMaxFloatElements, &count)) return st;
    uint8_t* data;
    // The value is complex exactly when the caller asks for an imaginary pointer.
    uint32_t code = im ? ELEM_DOUBLE_COMPLEX : ELEM_DOUBLE;
    if (int st = push_array_block(ctx, BLOCK_NUMERIC_ARRAY, code, n, nd, count, &data)) return st;
    if (re) *re = reinterpret_cast<double*>(data);
    // The imaginary parts start right after the count real doubles.
    if (im) *im = reinterpret_cast<double*>(data) + count;
    return 0;
}

int push_single_ndarray(EngineContext* ctx, int ndims, const int32_t* dims, float** re,
                        float** im) {
    int32_t nd[kMaxDims];
    int n;
    int64_t count;
    if (int st = block_dims(ndims, dims, kMaxFloatElements, nd, &n, &count)) return st;
    // An empty single array is never made complex, and *im is then null. Singles stay blocks even
    // with two dims, since only doubles become plain matrices.
    bool complex = im != nullptr && count > 0;
    uint8_t* data;
    uint32_t code = complex ? ELEM_SINGLE_COMPLEX : ELEM_SINGLE;
    if (int st = push_array_block(ctx, BLOCK_NUMERIC_ARRAY, code, n, nd, count, &data)) return st;
    if (re) *re = reinterpret_cast<float*>(data);
    if (im) *im = complex ? reinterpret_cast<float*>(data) + count : nullptr;
    return 0;
}

int push_int_array(EngineContext* ctx, int ndims, const int32_t* dims, int elem_size,
                   bool is_unsigned, void** data) {
    // Only element sizes 1, 2, 4 and 8 are accepted.
    if (elem_size != 1 && elem_size != 2 && elem_size != 4 && elem_size != 8) return ST_WRONG_TYPE;
    // The code is the byte size with the unsigned flag OR'ed in; uint16, for example, is 2 |
    // ELEM_UNSIGNED.
    uint32_t code = uint32_t(elem_size) | (is_unsigned ? ELEM_UNSIGNED : 0u);
    uint8_t* p;
    if (int st = push_int_kind(ctx, BLOCK_NUMERIC_ARRAY, code, ndims, dims, &p)) return st;
    if (data) *data = p;
    return 0;
}

int push_char_array(EngineContext* ctx, int ndims, const int32_t* dims, uint16_t** data) {
    uint8_t* p;
    if (int st = push_int_kind(ctx, BLOCK_CHAR_ARRAY, ELEM_UINT16, ndims, dims, &p)) return st;
    if (data) *data = reinterpret_cast<uint16_t*>(p);
    return 0;
}

int push_logical_array(EngineContext* ctx, int ndims, const int32_t* dims, uint8_t** data) {
    uint8_t* p;
    if (int st = push_int_kind(ctx, BLOCK_LOGICAL_ARRAY, ELEM_UINT8, ndims, dims, &p)) return st;
    if (data) *data = p;
    return 0;
}

int push_string(EngineContext* ctx, int32_t n, uint16_t** data) {
    int32_t dims[2] = {1, n};
    // n below one gives a 0-by-0 char array instead of 1-by-n.
    if (n < 1) dims[0] = dims[1] = 0;
    return push_char_array(ctx, 2, dims, data);
}

// ---------------------------------------------------------------------------
// Reading arrays.

int arg_get_dims(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count) {
    const ValueDescriptor* d = value_desc(ctx, position);
    // Containers report their shape through arg_get_container. Everything else must be an array
    // view.
    if (desc_class(d) == VALUE_CONTAINER)
        return arg_get_container(ctx, position, '?', ndims, dims, count, nullptr, nullptr);
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_TYPE;
    copy_shape(v, ndims, dims, count);
    return 0;
}

int arg_get_ndarray(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count,
                    double** re, double** im) {
    ArrayView v;
    // Accepts 8-byte non-integer codes only, that is, plain matrices and double blocks. int64 is
    // excluded by the integer test first.
    if (!array_view(ctx, position, &v) || elem_is_int(v.code) || elem_bytes(v.code) != 8)
        return ST_WRONG_TYPE;
    copy_shape(v, ndims, dims, count);
    if (re) *re = reinterpret_cast<double*>(v.data);
    if (im) *im = elem_is_complex(v.code) ? reinterpret_cast<double*>(array_imag(v)) : nullptr;
    return 0;
}

int arg_get_single_ndarray(EngineContext* ctx, int position, int* ndims, int32_t* dims,
                           int64_t* count, float** re, float** im) {
    ArrayView v;
    if (!array_view(ctx, position, &v) || !elem_is_float(v.code) || elem_bytes(v.code) != 4)
        return ST_WRONG_TYPE;
    copy_shape(v, ndims, dims, count);
    if (re) *re = reinterpret_cast<float*>(v.data);
    if (im) *im = elem_is_complex(v.code) ? reinterpret_cast<float*>(array_imag(v)) : nullptr;
    return 0;
}

int arg_get_int_array(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count,
                      int* elem_size, uint8_t* is_unsigned, void** data) {
    ArrayView v;
    if (!array_view(ctx, position, &v) || !elem_is_int(v.code)) return ST_WRONG_TYPE;
    copy_shape(v, ndims, dims, count);
    if (elem_size) *elem_size = elem_bytes(v.code);
    if (is_unsigned) *is_unsigned = (v.code & ELEM_UNSIGNED) ? 1 : 0;
    if (data) *data = v.data;
    return 0;
}

int arg_get_matrix(EngineContext* ctx, int position, int32_t* rows, int32_t* columns, double** re,
                   double** im) {
    const ValueDescriptor* d = value_desc(ctx, position);
    // Only plain matrices are accepted. Rows are found from the size the same way array_view_of
    // finds them.
    if (!desc_is_plain(d)) return ST_WRONG_TYPE;
    bool complex = d->flags & VALUE_COMPLEX;
    int32_t cols = d->kind;
    int32_t r = cols <= 0 ? 0 : d->size / (cols * (complex ? 2 : 1));
    auto* p = reinterpret_cast<double*>(value_payload(ctx, position));
    if (rows) *rows = r;
    if (columns) *columns = cols;
    if (re) *re = p;
    // The imaginary half begins after r * cols real doubles.
    if (im) *im = complex ? p + int64_t(r) * cols : nullptr;
    return 0;
}

int top_get_matrix(EngineContext* ctx, int32_t* rows, int32_t* columns, double** re, double** im) {
    // Popping leaves the payload in place; the pointers last until the next push.
    return pop_after(ctx, [&] { return arg_get_matrix(ctx, 0, rows, columns, re, im); });
}

bool value_is_char(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    // Only the block kind is tested; the header is not validated.
    return desc_class(d) == VALUE_TYPED && d->kind == BLOCK_CHAR_ARRAY;
}

bool value_is_logical(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    return desc_class(d) == VALUE_TYPED && d->kind == BLOCK_LOGICAL_ARRAY;
}

// ---------------------------------------------------------------------------
// Scalars and truth values.

int arg_get_real_scalar(EngineContext* ctx, int position, double* x) {
    double re, im;
    if (int st = arg_get_complex_scalar(ctx, position, &re, &im)) return st;
    // A complex scalar is accepted when its imaginary part is exactly zero; any other complex
    // scalar is the wrong type.
    if (im != 0) return ST_WRONG_TYPE;
    *x = re;
    return 0;
}

int pop_real_scalar(EngineContext* ctx, double* x) {
    return pop_after(ctx, [&] { return arg_get_real_scalar(ctx, 0, x); });
}

int arg_get_complex_scalar(EngineContext* ctx, int position, double* re, double* im) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (!desc_is_plain(d)) return ST_WRONG_TYPE;
    bool complex = d->flags & VALUE_COMPLEX;
    // A 1-by-1 value is needed: kind 1 with one unit, or two units when complex. Empty and larger
    // matrices give ST_NON_SCALAR.
    if (d->kind != 1 || d->size != (complex ? 2 : 1)) return ST_NON_SCALAR;
    const auto* p = reinterpret_cast<const double*>(value_payload(ctx, position));
    *re = p[0];
    *im = complex ? p[1] : 0.0;
    return 0;
}

int pop_complex_scalar(EngineContext* ctx, double* re, double* im) {
    return pop_after(ctx, [&] { return arg_get_complex_scalar(ctx, 0, re, im); });
}

namespace {

// A real scalar of any numeric class, judged by the rule for a number
// (from_double) or for the bits of an integer element (from_bits).
template <class FromDouble, class FromBits>
int get_integer_scalar(EngineContext* ctx, int position, FromDouble from_double,
                       FromBits from_bits) {
    // Plain values go through arg_get_real_scalar, so their non-scalar and complex statuses come
    // from there.
    if (desc_is_plain(value_desc(ctx, position))) {
        double x;
        if (int st = arg_get_real_scalar(ctx, position, &x)) return st;
        return from_double(x);
    }
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_TYPE;
    // Blocks must hold exactly one element, whatever their dimensions.
    if (v.count != 1) return ST_NON_SCALAR;
    if (elem_is_float(v.code)) {
        double re, im;
        float_elem(v, 0, &re, &im);
        if (im != 0) return ST_WRONG_TYPE;
        return from_double(re);
    }
    // Integer, char and logical scalars are judged from their raw bits and the source's
    // signedness.
    return from_bits(int_elem_bits(v.data, v.code), (v.code & ELEM_UNSIGNED) != 0);
}

} // namespace

int arg_get_int_scalar(EngineContext* ctx, int position, bool is_unsigned, int32_t* n) {
    return get_integer_scalar(
        ctx, position, [&](double x) { return int_arg_from_double(x, is_unsigned, n); },
        [&](uint64_t bits, bool src_unsigned) {
            return int_arg_from_bits(bits, src_unsigned, is_unsigned, n);
        });
}

int arg_get_int64_scalar(EngineContext* ctx, int position, int64_t* n) {
    return get_integer_scalar(
        ctx, position,
        [&](double x) { return std::trunc(x) == x && double_to_i64(x, n) ? 0 : ST_NON_INTEGER; },
        [&](uint64_t bits, bool src_unsigned) {
            // A uint64 above INT64_MAX does not fit a signed 8-byte target.
            if (!int_elem_fits(bits, src_unsigned, 8, false)) return int(ST_NON_INTEGER);
            *n = int64_t(bits);
            return 0;
        });
}

int pop_int_scalar(EngineContext* ctx, bool is_unsigned, int32_t* n) {
    return pop_after(ctx, [&] { return arg_get_int_scalar(ctx, 0, is_unsigned, n); });
}

int arg_get_bool(EngineContext* ctx, int position, bool* b) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (desc_is_plain(d)) {
        // Plain values must be real with one unit.
        if ((d->flags & VALUE_COMPLEX) || d->size != 1) return ST_WRONG_TYPE;
        double x;
        std::memcpy(&x, value_payload(ctx, position), 8);
        *b = x != 0; // NaN is true
        return 0;
    }
    ArrayView v;
    if (!array_view(ctx, position, &v) || v.count != 1) return ST_WRONG_TYPE;
    // A double in block form is rejected, so doubles count as booleans only as plain scalars.
    // Single, integer, char and logical scalars are accepted.
    if (elem_is_float(v.code) && elem_bytes(v.code) == 8) return ST_WRONG_TYPE;
    *b = elem_nonzero(v, 0);
    return 0;
}

int pop_bool(EngineContext* ctx, bool* b) {
    return pop_after(ctx, [&] { return arg_get_bool(ctx, 0, b); });
}

int arg_get_truth(EngineContext* ctx, int position, bool* b) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (d->flags == 0 && d->size == 1) { // a real scalar
        double x;
        std::memcpy(&x, value_payload(ctx, position), 8);
        *b = x != 0;
        return 0;
    }
    // The null value reads as false instead of raising an error.
    if (value_is_null(ctx, position)) {
        *b = false;
        return 0;
    }
    ArrayView v;
    // Non-arrays give ST_BAD_BOOLEAN here, where the other getters give ST_WRONG_TYPE.
    if (!array_view(ctx, position, &v)) return ST_BAD_BOOLEAN;
    *b = v.count > 0 && all_nonzero(v);
    return 0;
}

int pop_truth(EngineContext* ctx, bool* b) {
    return pop_after(ctx, [&] { return arg_get_truth(ctx, 0, b); });
}

// ---------------------------------------------------------------------------
// Sizes and operands.

namespace {

void size_empty(int* ndims, int32_t* dims, int64_t* total) {
    *ndims = 2;
    dims[0] = dims[1] = 0;
    *total = 0;
}

// The product is first taken in double, so it cannot overflow before the cap. 65536 * 65536 =
// 4294967296 exceeds 2147483647 and is too large.
int size_total(int ndims, const int32_t* dims, int64_t* total) {
    double t = 1;
    for (int i = 0; i < ndims; ++i)
        t *= dims[i];
    if (t > kMaxTotalElements) return ST_TOO_LARGE;
    return extents_product(dims, ndims, total);
}

// One size argument: a square size or a size vector.
int size_from_one(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* total) {
    int32_t rows = 0, cols = 0;
    double* re = nullptr;
    // The status is ignored because args_get_size has already checked that the argument is a plain
    // matrix.
    arg_get_matrix(ctx, position, &rows, &cols, &re, nullptr);
    int64_t k = int64_t(rows) * cols;
    // One number n means an n-by-n size.
    if (k == 1) {
        double x = re[0];
        // Values above 16383 are too large. Zero, negatives and NaN leave n at 0, which gives
        // 0-by-0. The largest total is 16383 * 16383 = 268402689.
        if (x > kMaxSquareSize) return ST_TOO_LARGE;
        int64_t n = 0;
        if (x > 0) double_to_i64(x, &n); // x <= 16383 here, so it fits
        *ndims = 2;
        dims[0] = dims[1] = int32_t(n);
        *total = n * n;
        return 0;
    }
    // A size vector longer than kMaxDims is too large.
    if (k > kMaxDims) return ST_TOO_LARGE;
    int64_t truncated[kMaxDims];
    for (int64_t i = 0; i < k; ++i) {
        // NaN and values below 1 make the whole size empty; values beyond
        // 64 bits are caught by the total below.
        if (!(re[i] >= 1)) {
            size_empty(ndims, dims, total);
            return 0;
        }
        if (!double_to_i64(re[i], &truncated[i])) truncated[i] = INT64_MAX;
    }
    // The INT32_MAX check runs only after every element passed the first loop, so [1e12 0] gives
    // an empty size, not an error. Trailing ones are kept: [3 4 1] yields 3 dims.
    for (int64_t i = 0; i < k; ++i) {
        if (truncated[i] > INT32_MAX) return ST_TOO_LARGE;
        dims[i] = int32_t(truncated[i]);
    }
    *ndims = int(k);
    // An empty size vector gives 0 dims, writes no extents and reports a total of 1.
    if (k == 0) {
        *total = 1;
        return 0;
    }
    return size_total(*ndims, dims, total);
}

} // namespace

int args_get_size(EngineContext* ctx, int count, int first, int* ndims, int32_t* dims,
                  int64_t* total) {
    // Too many size arguments are rejected before any of them is read.
    if (count > kMaxDims) return ST_TOO_LARGE;
    // Size arguments sit at first, first - 1, and so on downward, and all of them must be plain.
    for (int i = 0; i < count; ++i)
        if (!desc_is_plain(value_desc(ctx, first - i))) return ST_WRONG_TYPE;
    // With no size arguments, the size is 1-by-1.
    if (count <= 0) {
        *ndims = 2;
        dims[0] = dims[1] = 1;
        *total = 1;
        return 0;
    }
    if (count == 1) return size_from_one(ctx, first, ndims, dims, total);
    // Each argument must be a signed int32 scalar. The first one of zero or less makes the size
    // empty at once, before later arguments are checked, so (3, 0, 2.5) gives an empty size
    // without an error.
    for (int i = 0; i < count; ++i) {
        int32_t n;
        if (int st = arg_get_int_scalar(ctx, first - i, false, &n)) return st;
        if (n <= 0) {
            size_empty(ndims, dims, total);
            return 0;
        }
        dims[i] = n;
    }
    *ndims = count;
    return size_total(count, dims, total);
}

// Examines the top n values. Any double makes all of them double. Otherwise any single makes all
// single. Otherwise all become the widest integer size, unsigned when any value of that width is
// unsigned: int8 with uint16 gives uint16, and int16 with uint16 also gives uint16.
int args_common_class(EngineContext* ctx, int n) {
    enum { TO_INT, TO_SINGLE, TO_DOUBLE } target = TO_INT;
    int size = 1;
    bool is_unsigned = false;
    for (int i = 0; i < n; ++i) {
        ArrayView v;
        if (!array_view(ctx, i, &v)) return ST_WRONG_TYPE;
        if (elem_is_float(v.code)) {
            if (elem_bytes(v.code) == 8)
                target = TO_DOUBLE;
            else if (target != TO_DOUBLE)
                target = TO_SINGLE;
            continue;
        }
        int es = elem_bytes(v.code);
        bool u = v.code & ELEM_UNSIGNED;
        if (es > size) {
            size = es;
            is_unsigned = u;
        } else if (es == size && u) {
            is_unsigned = true;
        }
    }
    if (target != TO_INT) return convert_to_float_class(ctx, -n, target == TO_SINGLE, nullptr);
    for (int i = 0; i < n; ++i)
        if (int st = convert_to_int_class(ctx, i, size, is_unsigned, false)) return st;
    return 0;
}

int args_binary_operands(EngineContext* ctx, int n, int* ndims, int32_t* dims, int64_t* count,
                         double** re, double** im, float** sre, float** sim, void** idata,
                         int* elem_size, uint8_t* is_unsigned, uint8_t* non_scalar) {
    // Doubles are accepted when re or im is asked for, and also whenever no integer buffer is
    // given.
    bool want_double = re || im || !idata;
    bool want_single = sre || sim;
    bool want_int = idata != nullptr;
    bool shaped = false;
    ArrayView shape;
    // The shape starts as 1-by-1 with count 1, so all-scalar operands report a scalar shape.
    shape.ndims = 2;
    shape.dims[0] = shape.dims[1] = 1;
    shape.count = 1;
    for (int i = 0; i < n; ++i) {
        // Operand i's outputs are cleared before it is checked, so a failure leaves every operand
        // up to it cleared.
        if (re) re[i] = nullptr;
        if (im) im[i] = nullptr;
        if (sre) sre[i] = nullptr;
        if (sim) sim[i] = nullptr;
        if (idata) idata[i] = nullptr;
        if (elem_size) elem_size[i] = 0;
        if (is_unsigned) is_unsigned[i] = 0;
        if (non_scalar) non_scalar[i] = 0;

        ArrayView v;
        if (!array_view(ctx, i, &v)) return ST_WRONG_TYPE;
        bool complex = elem_is_complex(v.code);
        // Each operand's class must be one the caller supplied buffers for, or the result is
        // ST_WRONG_TYPE.
        if (elem_is_float(v.code) && elem_bytes(v.code) == 8) {
            if (!want_double) return ST_WRONG_TYPE;
            if (re) re[i] = reinterpret_cast<double*>(v.data);
            if (im && complex) im[i] = reinterpret_cast<double*>(array_imag(v));
        } else if (elem_is_float(v.code)) {
            if (!want_single) return ST_WRONG_TYPE;
            if (sre) sre[i] = reinterpret_cast<float*>(v.data);
            if (sim && complex) sim[i] = reinterpret_cast<float*>(array_imag(v));
        } else {
            if (!want_int) return ST_WRONG_TYPE;
            idata[i] = v.data;
            if (elem_size) elem_size[i] = elem_bytes(v.code);
            if (is_unsigned) is_unsigned[i] = (v.code & ELEM_UNSIGNED) ? 1 : 0;
        }

        // Scalars combine with any shape. Empty arrays have count 0, so they count as non-scalar.
        if (v.count == 1) continue;
        if (non_scalar) non_scalar[i] = 1;
        // The first non-scalar sets the shape, and later ones must match it exactly: 2-by-3 and
        // 3-by-2 give ST_INCOMPATIBLE_SIZE.
        if (!shaped) {
            shape = v;
            shaped = true;
        } else if (v.ndims != shape.ndims || v.count != shape.count ||
                   std::memcmp(v.dims, shape.dims, size_t(v.ndims) * 4) != 0) {
            return ST_INCOMPATIBLE_SIZE;
        }
    }
    if (ndims) *ndims = shape.ndims;
    if (dims) std::memcpy(dims, shape.dims, size_t(shape.ndims) * 4);
    if (count) *count = shape.count;
    return 0;
}

// ---------------------------------------------------------------------------
// In-place changes of the top value.

int top_make_real(EngineContext* ctx) {
    ValueDescriptor* d = value_desc(ctx, 0);
    if (desc_is_plain(d)) {
        // The imaginary half follows the real one, so halving the units drops it. Shrinking cannot
        // fail here.
        if (d->flags & VALUE_COMPLEX) {
            d->flags &= ~uint32_t(VALUE_COMPLEX);
            top_resize(ctx, d->size / 2);
        }
        return 0;
    }
    ArrayView v;
    // Only float arrays qualify, and real ones are returned unchanged.
    if (!array_view(ctx, 0, &v) || !elem_is_float(v.code)) return ST_WRONG_TYPE;
    if (!elem_is_complex(v.code)) return 0;
    auto* h = reinterpret_cast<uint32_t*>(value_payload(ctx, 0));
    // The low bit of the code marks a complex element class; it is cleared here and set in
    // top_make_complex.
    h[0] = v.code & ~1u;
    int64_t units = array_payload_units(v.ndims, h[0], v.count);
    // The last unit may still hold imaginary bytes: padding is always zero.
    uint8_t* end = reinterpret_cast<uint8_t*>(value_payload(ctx, 0) + units);
    uint8_t* used = v.data + v.count * elem_bytes(h[0]);
    std::memset(used, 0, size_t(end - used));
    return top_resize(ctx, units);
}

int top_make_complex(EngineContext* ctx, void** im) {
    ValueDescriptor* d = value_desc(ctx, 0);
    ArrayView v;
    if (!array_view(ctx, 0, &v) || !elem_is_float(v.code)) return ST_WRONG_TYPE;
    int size = elem_bytes(v.code);
    bool grow = !elem_is_complex(v.code) && v.count > 0;
    // Only real, non-empty arrays grow. An empty array stays real, and *im then points at its
    // data.
    if (grow) {
        if (v.kind == 0) {
            if (int st = top_resize(ctx, int64_t(d->size) * 2)) return st;
            d->flags |= VALUE_COMPLEX;
        } else {
            uint32_t code = v.code | 1u;
            if (int st = top_resize(ctx, array_payload_units(v.ndims, code, v.count))) return st;
            // The code word is changed after the resize succeeds, so a failed resize leaves the
            // value as it was.
            reinterpret_cast<uint32_t*>(value_payload(ctx, 0))[0] = code;
        }
        // top_resize does not clear added units, so the new imaginary half is zeroed here. v.data
        // stays valid because the top value does not move.
        std::memset(v.data + v.count * size, 0, size_t(v.count * size));
    }
    // For an array that is already complex, this returns its existing imaginary half.
    if (im) *im = v.data + v.count * size;
    return 0;
}

int top_transpose(EngineContext* ctx) {
    ValueDescriptor* d = value_desc(ctx, 0);
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_WRONG_TYPE;
    // Only two-dimensional arrays can be transposed.
    if (v.ndims != 2) return ST_NON_MATRIX;
    int64_t rows = v.dims[0], cols = v.dims[1];
    // Row and column vectors and empty arrays only swap their extents.
    if (rows < 2 || cols < 2) {
        // A vector's elements are already in transposed order.
        if (v.kind == 0) {
            // For a plain value, kind is the column count: for 1-by-5, kind goes from 5 to 1, and
            // size / 1 then gives 5 rows.
            d->kind = int32_t(rows);
        } else {
            auto* h = reinterpret_cast<uint32_t*>(value_payload(ctx, 0));
            h[2] = uint32_t(cols);
            h[3] = uint32_t(rows);
        }
        return 0;
    }
    int32_t tdims[2] = {int32_t(cols), int32_t(rows)};
    uint8_t* dst;
    // The result is pushed above the source, so v.data stays readable while the elements are
    // copied.
    if (v.kind == 0) {
        double *re, *im = nullptr;
        bool complex = elem_is_complex(v.code);
        if (int st = push_matrix(ctx, tdims[0], tdims[1], &re, complex ? &im : nullptr)) return st;
        dst = reinterpret_cast<uint8_t*>(re);
    } else {
        // A block keeps its kind and element code, and only the extents are swapped.
        if (int st = push_array_block(ctx, v.kind, v.code, 2, tdims, v.count, &dst)) return st;
    }
    int size = elem_bytes(v.code);
    transpose_copy(dst, v.data, rows, cols, size);
    if (elem_is_complex(v.code))
        transpose_copy(dst + v.count * size, array_imag(v), rows, cols, size);
    return stack_drop_below(ctx, 1, 1);
}
