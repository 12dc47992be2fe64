// Reading test values back as numbers: an array's class, parts and shape,
// the elements and fields of containers, copies of the stacks for "nothing
// changed" checks, and a body run on pushed operands with its result read.
// value_text.h reads values as text.
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/containers.h"
#include "engine/core/numeric.h"
#include "tests/engine/test_values.h"

// The class of an array value; false for other values.
inline bool class_of(EngineContext* ctx, int pos, Cls* c) {
    ArrayView v;
    if (!array_view(ctx, pos, &v)) return false;
    if (v.kind == BLOCK_CHAR_ARRAY)
        *c = Cls::Char;
    else if (v.kind == BLOCK_LOGICAL_ARRAY)
        *c = Cls::Logical;
    else if (elem_is_float(v.code))
        *c = elem_bytes(v.code) == 8 ? Cls::Double : Cls::Single;
    else {
        static const Cls ints[2][4] = {{Cls::Int8, Cls::Int16, Cls::Int32, Cls::Int64},
                                       {Cls::Uint8, Cls::Uint16, Cls::Uint32, Cls::Uint64}};
        int size = elem_bytes(v.code);
        int k = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3;
        *c = ints[(v.code & ELEM_UNSIGNED) ? 1 : 0][k];
    }
    return true;
}

// The real parts of an array value as numbers.
inline std::vector<long double> read_values(EngineContext* ctx, int pos) {
    ArrayView v;
    std::vector<long double> out;
    if (!array_view(ctx, pos, &v)) return out;
    int size = elem_bytes(v.code);
    for (int64_t i = 0; i < v.count; ++i) {
        const uint8_t* p = v.data + i * size;
        if (elem_is_float(v.code)) {
            if (size == 8) {
                double x;
                std::memcpy(&x, p, 8);
                out.push_back(x);
            } else {
                float x;
                std::memcpy(&x, p, 4);
                out.push_back(x);
            }
        } else {
            uint64_t bits = int_elem_bits(p, v.code);
            out.push_back((v.code & ELEM_UNSIGNED) ? (long double)bits
                                                   : (long double)int64_t(bits));
        }
    }
    return out;
}

// The imaginary parts of the float array at a position (empty when real).
inline std::vector<long double> read_imag(EngineContext* ctx, int pos = 0) {
    ArrayView v;
    std::vector<long double> out;
    if (!array_view(ctx, pos, &v) || !elem_is_complex(v.code)) return out;
    const uint8_t* p = array_imag(v);
    for (int64_t k = 0; k < v.count; ++k) {
        if (elem_bytes(v.code) == 8) {
            double x;
            std::memcpy(&x, p + 8 * k, 8);
            out.push_back(x);
        } else {
            float x;
            std::memcpy(&x, p + 4 * k, 4);
            out.push_back(x);
        }
    }
    return out;
}

// The doubles of the plain matrix at a position.
inline std::vector<double> plain_values(EngineContext* ctx, int position = 0) {
    const ValueDescriptor* d = value_descriptor(ctx, position);
    const double* x = reinterpret_cast<const double*>(value_payload(ctx, position));
    return std::vector<double>(x, x + d->size);
}

// Both NaN, or equal (a zero's sign is ignored).
inline bool same_number(long double a, long double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Equal numbers (NaN equal to NaN) within a relative tolerance.
inline bool near_values(const std::vector<long double>& got, const std::vector<long double>& want,
                        double tol = 0) {
    if (got.size() != want.size()) return false;
    for (size_t k = 0; k < got.size(); ++k) {
        if (std::isnan(want[k]) != std::isnan(got[k])) return false;
        if (std::isnan(want[k])) continue;
        if (got[k] == want[k]) continue;
        if (std::fabs(got[k] - want[k]) > tol * std::fabs(want[k])) return false;
    }
    return true;
}

// Numbers as "[ 1.000000 2.000000 ]", for failure messages.
inline std::string values_text(const std::vector<long double>& xs) {
    std::string s = "[";
    for (long double x : xs) {
        s += ' ';
        s += std::to_string(double(x));
    }
    s += " ]";
    return s;
}

// ---------------------------------------------------------------------------
// Shapes, containers and fields.

// The dimensions of the value at a position: an array's, or a container's
// (a list of n reads 1-by-n); none for a value without a shape.
inline std::vector<int32_t> dims_of(EngineContext* ctx, int pos = 0) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (arg_get_dims(ctx, pos, &nd, dims, &count)) return {};
    return std::vector<int32_t>(dims, dims + (nd < 2 ? 2 : nd));
}

// The dimensions of the container on top (a list of n reads 1-by-n).
inline std::vector<int32_t> container_dims(EngineContext* ctx) {
    int nd;
    int32_t dims[kMaxDims];
    if (arg_get_container(ctx, 0, '?', &nd, dims, nullptr, nullptr, nullptr)) return {};
    return std::vector<int32_t>(dims, dims + (nd < 2 ? 2 : nd));
}

// The real scalar on top, or -1 for any other value (such as []).
inline double top_number_or_none(EngineContext* ctx) {
    const ValueDescriptor* d = value_descriptor(ctx, 0);
    return d->flags == 0 && d->size == 1 ? top_real(ctx) : -1;
}

// The numbers held by the elements of the container on top, in storage
// order; a struct element gives its first field.
inline std::vector<double> element_numbers(EngineContext* ctx) {
    std::vector<double> out;
    int64_t count;
    if (arg_get_container(ctx, 0, '?', nullptr, nullptr, &count, nullptr, nullptr)) return out;
    for (int64_t e = 1; e <= count; ++e) {
        if (arg_push_element(ctx, 0, e)) return out;
        if (value_is_struct(ctx, 0)) {
            int32_t f;
            arg_get_field_id(ctx, 0, 1, &f);
            arg_push_field(ctx, 0, f);
            out.push_back(top_number_or_none(ctx));
            stack_drop_below(ctx, 0, 1);
        } else {
            out.push_back(top_number_or_none(ctx));
        }
        stack_drop_below(ctx, 0, 1);
    }
    return out;
}

// The field names of the struct or struct array at a position, in order.
inline std::vector<std::string> field_names(EngineContext* ctx, int position) {
    std::vector<std::string> out;
    for (int n = 1;; ++n) {
        const char* text;
        int len;
        if (arg_get_field_name(ctx, position, n, &text, &len)) return out;
        out.emplace_back(text, size_t(len));
    }
}

// Field `name` of element e (1-based) of the struct or struct array on top:
// its number, or -1 for another value.
inline double field_number(EngineContext* ctx, int64_t e, const char* name) {
    int32_t id = sym_find(ctx, name, -1);
    if (arg_push_struct_array_field(ctx, 0, e, id)) return -2;
    double x = top_number_or_none(ctx);
    stack_drop_below(ctx, 0, 1);
    return x;
}

// ---------------------------------------------------------------------------
// The stacks.

// A copy of the stacks' descriptors and payloads, for "nothing changed"
// checks.
struct StackImage {
    std::vector<int32_t> desc;
    std::vector<uint64_t> data;
    bool operator==(const StackImage&) const = default;
};
inline StackImage stack_image(EngineContext* ctx) {
    StackImage s;
    s.desc.assign(ctx->desc_base, ctx->desc_base + ctx->desc_top);
    s.data.assign(ctx->data_base, ctx->data_base + ctx->data_top);
    return s;
}

// Descriptor words of the value at a position.
inline std::vector<int32_t> desc_words(EngineContext* ctx, int pos) {
    const ValueDescriptor* d = value_descriptor(ctx, pos);
    return {int32_t(d->flags), d->size, d->kind};
}

// ---------------------------------------------------------------------------
// A body run on pushed operands.

struct Result {
    int status = -1;
    Cls cls = Cls::Double;
    bool complex = false;
    bool plain = false;
    std::vector<int32_t> dims;
    std::vector<long double> re, im;
    int values = 0; // values added to the stack by the operands and the body
};

inline Result read_result(EngineContext* ctx, int status, int depth_before) {
    Result r;
    r.status = status;
    r.values = (ctx->desc_top - depth_before) / 3;
    if (status != 0 || ctx->desc_top <= depth_before) return r;
    class_of(ctx, 0, &r.cls);
    ArrayView v;
    if (array_view(ctx, 0, &v)) {
        r.complex = elem_is_complex(v.code);
        r.plain = v.kind == 0;
        r.dims.assign(v.dims, v.dims + v.ndims);
    }
    r.re = read_values(ctx, 0);
    r.im = read_imag(ctx, 0);
    return r;
}

// Pushes the operands in order (the first deepest) and runs the body.
inline Result run_body(std::vector<Push> operands, const std::function<int(EngineContext*)>& body) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    int base = ctx->desc_top;
    for (auto& m : operands) {
        if (int st = m(ctx)) {
            Result failed;
            failed.status = st;
            return failed;
        }
    }
    int st = body(ctx);
    return read_result(ctx, st, base);
}
