// fread, sread, fwrite, swrite and bwrite: elements as bytes in the order
// and size of a precision.
//
// fread reads into the tail of the result array and converts the elements
// front to back in place: an element of the result is never smaller than
// its bytes, so no byte is overwritten before it is read. With an open count
// the bytes left are asked for first, so a result that cannot fit gives 3
// before anything is consumed and the read runs again whole after growth.
#include <algorithm>
#include <cstring>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/textio/files.h"
#include "engine/textio/precision.h"

namespace {

// The class of the result: doubles, or the precision's own class (keep).
enum class OutKind { Double, Single, Int, Char };

OutKind out_kind(const PrecisionEntry& p, bool keep) {
    if (!keep) return OutKind::Double;
    if (p.is_char) return OutKind::Char;
    if (p.is_float) return p.size == 4 ? OutKind::Single : OutKind::Double;
    return OutKind::Int;
}

int out_bytes(OutKind k, const PrecisionEntry& p) {
    switch (k) {
    case OutKind::Double:
        return 8;
    case OutKind::Single:
        return 4;
    case OutKind::Char:
        return 2;
    default:
        return p.size;
    }
}

int push_result(EngineContext* ctx, OutKind k, const PrecisionEntry& p, int32_t rows, int32_t cols,
                uint8_t** data) {
    const int32_t dims[2] = {rows, cols};
    void* out = nullptr;
    int st;
    switch (k) {
    case OutKind::Double: {
        double* re;
        st = push_matrix(ctx, rows, cols, &re, nullptr);
        out = re;
        break;
    }
    case OutKind::Single: {
        float* re;
        st = push_single_ndarray(ctx, 2, dims, &re, nullptr);
        out = re;
        break;
    }
    case OutKind::Char: {
        uint16_t* u;
        st = push_char_array(ctx, 2, dims, &u);
        out = u;
        break;
    }
    default:
        st = push_int_array(ctx, 2, dims, p.size, p.is_unsigned, &out);
        break;
    }
    *data = static_cast<uint8_t*>(out);
    return st;
}

void swap_bytes(uint8_t* p, int size) {
    std::reverse(p, p + size);
}

// One element from its bytes (already in machine order) to the result.
void convert_element(const uint8_t* src, uint8_t* dst, const PrecisionEntry& p, OutKind k) {
    uint8_t raw[8];
    std::memcpy(raw, src, size_t(p.size));
    if (k == OutKind::Char) {
        const uint16_t u = raw[0];
        std::memcpy(dst, &u, 2);
        return;
    }
    if (k != OutKind::Double || (p.is_float && p.size == 8)) {
        std::memcpy(dst, raw, size_t(p.size));
        return;
    }
    double x;
    if (p.is_float) {
        float f;
        std::memcpy(&f, raw, 4);
        x = f;
    } else {
        const uint32_t code = uint32_t(p.size) | (p.is_unsigned ? ELEM_UNSIGNED : 0u);
        x = int_elem_double(raw, code);
    }
    std::memcpy(dst, &x, 8);
}

// Converts count elements whose bytes start at src into the result at dst;
// src may lie inside the result, at or after dst.
void convert_elements(const uint8_t* src, uint8_t* dst, int64_t count, const PrecisionEntry& p,
                      OutKind k) {
    const int e = out_bytes(k, p);
    // Bytes that are already the elements: kept in their class, in machine order.
    const bool same_class =
        k == OutKind::Int || k == OutKind::Single || (k == OutKind::Double && p.is_float);
    if (same_class && e == p.size && !p.big_endian && src == dst) return;
    if (k == OutKind::Double && p.size == 1 && !p.big_endian) {
        for (int64_t i = 0; i < count; ++i) {
            const double x = p.is_unsigned ? double(src[i]) : double(int8_t(src[i]));
            std::memcpy(dst + i * 8, &x, 8);
        }
        return;
    }
    uint8_t tmp[8];
    for (int64_t i = 0; i < count; ++i) {
        std::memcpy(tmp, src + i * p.size, size_t(p.size));
        if (p.big_endian) swap_bytes(tmp, p.size);
        convert_element(tmp, dst + i * e, p, k);
    }
}

// The size argument: rows (-1 open) and columns (-1 when none was given).
int read_size(EngineContext* ctx, int position, int64_t* rows, int64_t* cols) {
    *rows = -1;
    *cols = -1;
    if (position < 0) return 0;
    int32_t m, n;
    double* re;
    if (int st = arg_get_matrix(ctx, position, &m, &n, &re, nullptr)) return as_overload(st);
    const int64_t count = int64_t(m) * n;
    if (count > 2) return ST_BAD_SIZE;
    auto extent = [](double x, int64_t* out) {
        if (x == INFINITY) return true;
        int64_t v = 0;
        if (x != x) x = 0;
        if (!double_to_i64(x, &v)) return false;
        *out = std::max<int64_t>(v, 0);
        return true;
    };
    if (count >= 1 && !extent(re[0], rows)) return ST_TOO_LARGE;
    if (count == 2) {
        int64_t c = -1;
        if (re[1] == INFINITY || !extent(re[1], &c)) return ST_TOO_LARGE;
        *cols = c;
    }
    return 0;
}

struct ReadPlan {
    PrecisionEntry prec;
    bool keep;
    OutKind kind;
    int64_t rows; // -1: as many as possible
    int64_t cols; // -1: not given (one column)
};

int read_plan(EngineContext* ctx, int nargin, ReadPlan* plan) {
    plan->prec = default_precision();
    plan->keep = false;
    if (nargin >= 3) {
        if (int st = parse_precision(ctx, 0, &plan->prec, &plan->keep)) return st;
    }
    plan->kind = out_kind(plan->prec, plan->keep);
    return read_size(ctx, nargin >= 2 ? nargin - 2 : -1, &plan->rows, &plan->cols);
}

// The result on top becomes rows by cols (fewer rows than pushed).
int shrink_rows(EngineContext* ctx, const ReadPlan& plan, int32_t rows, int32_t cols) {
    if (rows == 0) {
        pop_top(ctx);
        uint8_t* data;
        return push_result(ctx, plan.kind, plan.prec, 0, 0, &data);
    }
    ValueDescriptor* d = value_desc(ctx, 0);
    if (desc_is_plain(d)) return top_resize(ctx, int64_t(rows) * cols);
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return ST_ILLEGAL;
    const int32_t dims[2] = {rows, cols};
    array_write_header(value_payload(ctx, 0), v.code, 2, dims);
    return top_resize(ctx, array_payload_units(2, v.code, int64_t(rows) * cols));
}

// The outputs: [data, count]; a character column without a column count
// becomes a row.
int finish_read(EngineContext* ctx, const ReadPlan& plan, int nargin, int nargout) {
    if (plan.kind == OutKind::Char && plan.cols < 0) {
        if (int st = top_transpose(ctx)) return st;
    }
    int64_t count = 0;
    int ndims;
    int32_t dims[kMaxDims];
    if (int st = arg_get_dims(ctx, 0, &ndims, dims, &count)) return st;
    if (nargout >= 2) {
        if (int st = push_real(ctx, double(count))) return st;
        roll_to_top(ctx, 1);
        return stack_drop_below(ctx, 2, nargin);
    }
    // A statement call that asks for nothing reads and leaves nothing.
    if (nargout == 0) return stack_drop_below(ctx, 0, nargin + 1);
    return stack_drop_below(ctx, 1, nargin);
}

// The free data stack in elements of e bytes for an array of two dimensions.
int64_t elements_that_fit(EngineContext* ctx, int e) {
    int64_t bytes = 0;
    data_free_space(ctx, &bytes, nullptr);
    bytes -= 8 * (array_header_units(2) + 2);
    return bytes > 0 ? bytes / e : 0;
}

// Reads up to want bytes into dst; 502 and the end of the data stop early.
int read_bytes(EngineContext* ctx, int fd, uint8_t* dst, int64_t want, int64_t* got) {
    *got = 0;
    while (*got < want) {
        int n = 0;
        const int ask = int(std::min<int64_t>(want - *got, INT32_MAX));
        int st = io_read(ctx, fd, reinterpret_cast<char*>(dst + *got), ask, false, &n);
        if (st == ST_INPUT_NOT_READY || st == ST_END_OF_FILE) {
            if (st == ST_INPUT_NOT_READY && n > 0) *got += n;
            return *got > 0 || st == ST_INPUT_NOT_READY ? 0 : st;
        }
        if (st) return st;
        if (n <= 0) break;
        *got += n;
    }
    return 0;
}

} // namespace

int core_fread(EngineContext* ctx, int nargin, int nargout) {
    if (nargin > 3) return ST_TOO_MANY_INPUTS;
    if (nargout > 2) return ST_TOO_MANY_OUTPUTS;
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    int fd;
    if (int st = arg_get_descriptor(ctx, nargin - 1, &fd)) return st;
    ReadPlan plan;
    if (int st = read_plan(ctx, nargin, &plan)) return st;
    const int size = plan.prec.size;
    const int e = out_bytes(plan.kind, plan.prec);
    const int64_t cols = plan.cols < 0 ? 1 : plan.cols;
    int64_t rows = plan.rows;
    if (cols == 0 || rows == 0) {
        uint8_t* data;
        if (int st = push_result(ctx, plan.kind, plan.prec, 0, 0, &data)) return st;
        return finish_read(ctx, plan, nargin, nargout);
    }
    if (rows < 0) {
        int64_t left = 0;
        const int st = io_bytes_available(ctx, fd, &left);
        if (st == ST_NOT_MY_DESCRIPTOR) return st;
        if (st == 0) {
            if (left == 0) return ST_END_OF_FILE;
            rows = left / (cols * size);
        } else {
            // A stream that cannot tell gets what fits.
            rows = elements_that_fit(ctx, e) / cols;
            if (rows == 0) return ST_DATA_OVERFLOW;
        }
    }
    // The byte count in 64 bits: a result beyond any block is 110.
    if (rows > INT32_MAX || rows * cols > INT32_MAX / e) return ST_TOO_LARGE;
    io_control(ctx, fd, IOC_BEFORE_BINARY_READ, 0, nullptr, nullptr);
    uint8_t* data;
    if (int st = push_result(ctx, plan.kind, plan.prec, int32_t(rows), int32_t(cols), &data))
        return st;
    const int64_t n = rows * cols;
    const int64_t tail = n * (e - size);
    int64_t got = 0;
    if (n > 0) {
        if (int st = read_bytes(ctx, fd, data + tail, n * size, &got)) {
            pop_top(ctx);
            return st;
        }
    }
    const int64_t rows_read = got / (cols * size);
    convert_elements(data + tail, data, rows_read * cols, plan.prec, plan.kind);
    if (rows_read < rows) {
        if (int st = shrink_rows(ctx, plan, int32_t(rows_read), int32_t(cols))) return st;
    }
    return finish_read(ctx, plan, nargin, nargout);
}

int core_sread(EngineContext* ctx, int nargin, int nargout) {
    if (nargin > 3) return ST_TOO_MANY_INPUTS;
    if (nargout > 2) return ST_TOO_MANY_OUTPUTS;
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    ReadPlan plan;
    if (int st = read_plan(ctx, nargin, &plan)) return st;
    ArrayView src;
    const int at = nargin - 1;
    const bool is_char = value_is_char(ctx, at);
    if (!array_view(ctx, at, &src)) return ST_WRONG_TYPE;
    if (!is_char &&
        (src.kind != BLOCK_NUMERIC_ARRAY || !elem_is_int(src.code) || elem_bytes(src.code) != 1))
        return ST_WRONG_TYPE;
    const int64_t bytes = src.count;
    const int64_t cols = plan.cols < 0 ? 1 : plan.cols;
    int64_t rows = cols == 0 ? 0 : bytes / (cols * plan.prec.size);
    if (plan.rows >= 0) rows = std::min(rows, plan.rows);
    if (rows > INT32_MAX || rows * cols > INT32_MAX / out_bytes(plan.kind, plan.prec))
        return ST_TOO_LARGE;
    uint8_t* data;
    if (rows == 0) {
        if (int st = push_result(ctx, plan.kind, plan.prec, 0, 0, &data)) return st;
        return finish_read(ctx, plan, nargin, nargout);
    }
    if (int st = push_result(ctx, plan.kind, plan.prec, int32_t(rows), int32_t(cols), &data))
        return st;
    array_view(ctx, at + 1, &src);
    const int64_t n = rows * cols;
    const int64_t used = n * plan.prec.size;
    // Characters are narrowed to their low bytes; the elements follow them.
    const int e = out_bytes(plan.kind, plan.prec);
    const int64_t tail = n * (e - plan.prec.size);
    uint8_t* raw = data + tail;
    for (int64_t i = 0; i < used; ++i)
        raw[i] = is_char ? src.data[2 * i] : src.data[i];
    convert_elements(raw, data, n, plan.prec, plan.kind);
    return finish_read(ctx, plan, nargin, nargout);
}

namespace {

// The data at `position` converted to the precision's class in place, its
// elements in the precision's byte order: *bytes and *n (elements).
int encode_data(EngineContext* ctx, int position, int precision_at, uint8_t** bytes, int64_t* n,
                int* size) {
    PrecisionEntry p = default_precision();
    if (precision_at >= 0) {
        if (int st = parse_precision(ctx, precision_at, &p, nullptr)) return st;
    }
    int st = p.is_float ? convert_to_float_class(ctx, position, p.size == 4, nullptr)
                        : convert_to_int_class(ctx, position, p.size, p.is_unsigned, false);
    if (st) return as_overload(st);
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_ARG_TYPE;
    if (p.big_endian) {
        for (int64_t i = 0; i < v.count; ++i)
            swap_bytes(v.data + i * p.size, p.size);
    }
    *bytes = v.data;
    *n = v.count;
    *size = p.size;
    return 0;
}

} // namespace

int core_fwrite(EngineContext* ctx, int nargin) {
    if (nargin < 2) return ST_TOO_FEW_INPUTS;
    if (nargin > 3) return ST_TOO_MANY_INPUTS;
    int fd;
    if (int st = arg_get_descriptor(ctx, nargin - 1, &fd)) return st;
    uint8_t* bytes;
    int64_t n;
    int size;
    if (int st = encode_data(ctx, nargin - 2, nargin == 3 ? 0 : -1, &bytes, &n, &size)) return st;
    if (n * size > INT32_MAX) return ST_TOO_LARGE;
    if (int st = io_write(ctx, fd, reinterpret_cast<const char*>(bytes), int(n * size))) return st;
    if (int st = push_real(ctx, double(n))) return st;
    return stack_drop_below(ctx, 1, nargin);
}

namespace {

// swrite and bwrite: the bytes as a string of units or as a uint8 row.
int write_to_value(EngineContext* ctx, int nargin, bool as_text) {
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    if (nargin > 2) return ST_TOO_MANY_INPUTS;
    uint8_t* bytes;
    int64_t n;
    int size;
    const int at = nargin - 1;
    if (int st = encode_data(ctx, at, nargin == 2 ? 0 : -1, &bytes, &n, &size)) return st;
    const int64_t length = n * size;
    if (length > INT32_MAX / 2) return ST_TOO_LARGE;
    const int32_t dims[2] = {length > 0 ? 1 : 0, int32_t(length)};
    if (as_text) {
        uint16_t* units;
        if (int st = push_string(ctx, int32_t(length), &units)) return st;
        ArrayView v;
        array_view(ctx, at + 1, &v);
        for (int64_t i = 0; i < length; ++i)
            units[i] = v.data[i];
    } else {
        void* out;
        if (int st = push_int_array(ctx, 2, dims, 1, true, &out)) return st;
        ArrayView v;
        array_view(ctx, at + 1, &v);
        if (length > 0) std::memcpy(out, v.data, size_t(length));
    }
    return stack_drop_below(ctx, 1, nargin);
}

} // namespace

int core_swrite(EngineContext* ctx, int nargin) {
    return write_to_value(ctx, nargin, true);
}

int core_bwrite(EngineContext* ctx, int nargin) {
    return write_to_value(ctx, nargin, false);
}
