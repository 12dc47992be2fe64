// Test helpers for containers of numbers: pushing lists and cells of plain
// numbers and reading back their shape, their elements and struct fields.
#pragma once

#include <string>
#include <vector>

#include "engine/core/containers.h"
#include "engine/core/numeric.h"
#include "tests/engine/core/test_values.h"

// Pushes a list of real scalars.
inline int push_number_list(EngineContext* ctx, const std::vector<double>& xs) {
    for (double x : xs)
        if (int st = push_real(ctx, x)) return st;
    return push_list_or_struct(ctx, int(xs.size()), false, nullptr, 0);
}

// Pushes a cell of real scalars with the given dimensions.
inline int push_number_cell(EngineContext* ctx, const std::vector<double>& xs,
                            std::vector<int32_t> dims) {
    if (int st = push_number_list(ctx, xs)) return st;
    return top_reshape_container(ctx, int(dims.size()), dims.data());
}

// The dimensions of the value on top: an array's, or a container's (a list
// of n reads 1-by-n); none for a value without a shape.
inline std::vector<int32_t> top_dims(EngineContext* ctx) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (arg_get_dims(ctx, 0, &nd, dims, &count)) return {};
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
