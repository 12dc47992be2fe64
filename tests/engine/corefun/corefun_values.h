// Test helpers for the core functions: complex arrays, reading a result's
// shape and imaginary parts, and a fixture with an engine whose block moves
// whenever it grows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/containers.h"
#include "tests/engine/core/test_values.h"
#include "tests/engine/core/value_builders.h"

// A value pushed by a test: one entry of a table.
using Push = std::function<int(EngineContext*)>;

inline Push num(Cls c, std::vector<long double> xs, std::vector<int32_t> dims = {}) {
    return [=](EngineContext* ctx) { return push_values(ctx, c, xs, dims); };
}
inline Push dbl(std::vector<long double> xs, std::vector<int32_t> dims = {}) {
    return num(Cls::Double, std::move(xs), std::move(dims));
}
inline Push text(std::string s) {
    return [=](EngineContext* ctx) { return push_text(ctx, s); };
}

// Containers of pushed values.
inline Push strct(std::vector<std::pair<std::string, double>> fields) {
    return [=](EngineContext* ctx) { return push_struct(ctx, fields); };
}

// A 1-by-n struct array of the given structs.
inline Push struct_array(std::vector<std::vector<std::pair<std::string, double>>> elements) {
    return [=](EngineContext* ctx) {
        for (const auto& e : elements)
            if (int st = push_struct(ctx, e)) return st;
        if (int st = push_list_or_struct(ctx, int(elements.size()), false, nullptr, 0)) return st;
        return top_struct_list_to_array(ctx);
    };
}

// A cell of the given values with the given dimensions.
inline Push cell(std::vector<Push> values, std::vector<int32_t> dims) {
    return [=](EngineContext* ctx) {
        for (const Push& p : values)
            if (int st = p(ctx)) return st;
        if (int st = push_list_or_struct(ctx, int(values.size()), false, nullptr, 0)) return st;
        return top_reshape_container(ctx, int(dims.size()), dims.data());
    };
}

inline Push list(std::vector<Push> values) {
    return [=](EngineContext* ctx) {
        for (const Push& p : values)
            if (int st = p(ctx)) return st;
        return push_list_or_struct(ctx, int(values.size()), false, nullptr, 0);
    };
}

// A complex double (or single) array; dims default to a 1-by-n row.
inline int push_complex_values(EngineContext* ctx, const std::vector<double>& re,
                               const std::vector<double>& im, std::vector<int32_t> dims = {},
                               bool single = false) {
    if (dims.empty()) dims = {1, int32_t(re.size())};
    if (single) {
        float *r, *i;
        if (int st = push_single_ndarray(ctx, int(dims.size()), dims.data(), &r, &i)) return st;
        for (size_t k = 0; k < re.size(); ++k) {
            r[k] = float(re[k]);
            i[k] = float(im[k]);
        }
        return 0;
    }
    double *r, *i;
    if (int st = push_ndarray(ctx, int(dims.size()), dims.data(), &r, &i)) return st;
    for (size_t k = 0; k < re.size(); ++k) {
        r[k] = re[k];
        i[k] = im[k];
    }
    return 0;
}
inline Push cplx(std::vector<double> re, std::vector<double> im, std::vector<int32_t> dims = {}) {
    return [=](EngineContext* ctx) { return push_complex_values(ctx, re, im, dims); };
}

// The imaginary parts of a float array (empty when it is real).
inline std::vector<double> read_imag(EngineContext* ctx, int pos = 0) {
    ArrayView v;
    std::vector<double> out;
    if (!array_view(ctx, pos, &v) || !elem_is_complex(v.code)) return out;
    const uint8_t* im = array_imag(v);
    for (int64_t k = 0; k < v.count; ++k) {
        if (elem_bytes(v.code) == 8) {
            double x;
            std::memcpy(&x, im + 8 * k, 8);
            out.push_back(x);
        } else {
            float x;
            std::memcpy(&x, im + 4 * k, 4);
            out.push_back(x);
        }
    }
    return out;
}

// The dimensions of the value at a position ({} for a value without any).
inline std::vector<int32_t> dims_of(EngineContext* ctx, int pos = 0) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (arg_get_dims(ctx, pos, &nd, dims, &count)) return {};
    return std::vector<int32_t>(dims, dims + nd);
}

inline std::string values_text(const std::vector<long double>& xs) {
    std::string s = "[";
    for (long double x : xs) {
        s += ' ';
        s += std::to_string(double(x));
    }
    s += " ]";
    return s;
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

class CorefunTest : public ::testing::Test {
protected:
    TestEngine eng{1 << 18};
    EngineContext* ctx = eng.ctx();

    void push_all(std::initializer_list<Push> values) {
        for (const Push& p : values)
            ASSERT_EQ(p(ctx), 0);
    }
};
