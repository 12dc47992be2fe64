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
