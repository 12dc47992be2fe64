// Test helpers for bodies of core functions: operands of every class made by
// small factories, and the result of a body read back as numbers.
#pragma once

#include <functional>
#include <vector>

#include "tests/engine/core/test_values.h"
#include "tests/engine/core/value_builders.h"

using Maker = std::function<int(EngineContext*)>;

inline Maker of(Cls c, std::vector<long double> v, std::vector<int32_t> dims = {}) {
    return [=](EngineContext* ctx) { return push_values(ctx, c, v, dims); };
}
inline Maker dbl(std::vector<long double> v, std::vector<int32_t> dims = {}) {
    return of(Cls::Double, std::move(v), std::move(dims));
}

// A complex double (or single) array, complex even when every imaginary part
// is zero.
inline Maker cplx(std::vector<double> re, std::vector<double> im, bool single = false,
                  std::vector<int32_t> dims = {}) {
    return [=](EngineContext* ctx) {
        std::vector<int32_t> d = dims.empty() ? std::vector<int32_t>{1, int32_t(re.size())} : dims;
        if (single) {
            float *r, *i;
            if (int st = push_single_ndarray(ctx, int(d.size()), d.data(), &r, &i)) return st;
            for (size_t k = 0; k < re.size(); ++k)
                r[k] = float(re[k]), i[k] = float(im[k]);
            return 0;
        }
        double *r, *i;
        if (int st = push_ndarray(ctx, int(d.size()), d.data(), &r, &i)) return st;
        for (size_t k = 0; k < re.size(); ++k)
            r[k] = re[k], i[k] = im[k];
        return 0;
    };
}

struct Result {
    int status = -1;
    Cls cls = Cls::Double;
    bool complex = false;
    bool plain = false;
    std::vector<int32_t> dims;
    std::vector<long double> re, im;
    int values = 0; // values added to the stack by the operands and the body
};

// The imaginary parts of the array at a position (empty when real).
inline std::vector<long double> imag_parts(EngineContext* ctx, int pos) {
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
    r.im = imag_parts(ctx, 0);
    return r;
}

// Pushes the operands in order (the first deepest) and runs the body.
inline Result run_body(std::vector<Maker> operands,
                       const std::function<int(EngineContext*)>& body) {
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
