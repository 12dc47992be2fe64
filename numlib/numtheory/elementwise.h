// The argument handling of the element-wise builtins: the double array on
// top read in place; several double arguments with scalar expansion; result
// arrays pushed with the first output on top; and the two-argument loop
// that writes its result into the buffer of the first argument when it has
// the full size, else the second's, and drops the other argument.
#pragma once

#include "engine/builtin.h"

// The double array on top, computed in place.
struct InPlace {
    int nd = 0;
    int32_t dims[kMaxDims];
    int64_t count = 0;
    double* re = nullptr;
    double* im = nullptr;
};

inline int read_in_place(EngineContext* ctx, InPlace* a) {
    return as_overload(arg_get_ndarray(ctx, 0, &a->nd, a->dims, &a->count, &a->re, &a->im));
}

// Up to three arguments; operand i lies at position i, and element k of it
// is re[i][k * step[i]].
struct Operands {
    int nd = 0;
    int32_t dims[kMaxDims];
    int64_t count = 0;
    double* re[3];
    double* im[3];
    uint8_t step[3];
    double at(int i, int64_t k) const { return re[i][k * step[i]]; }
};

inline int read_operands(EngineContext* ctx, int n, Operands* o) {
    return as_overload(args_binary_operands(ctx, n, &o->nd, o->dims, &o->count, o->re, o->im,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, o->step));
}

// Pushes nout result arrays of the operands' size, the first output last so
// that it lies on top; a refusal pops what was pushed, so that the call can
// run again.
inline int push_result_arrays(EngineContext* ctx, int nout, const Operands& o, double** out) {
    for (int i = nout - 1; i >= 0; --i) {
        if (int st = push_ndarray(ctx, o.nd, o.dims, &out[i], nullptr)) {
            stack_drop_below(ctx, 0, nout - 1 - i);
            return st;
        }
    }
    return 0;
}

// f(a, b, &r) returns a status; the first failure ends the builtin.
// Imaginary parts are ignored and the result is real.
template <class F> int binary_in_place(EngineContext* ctx, F f) {
    Operands o;
    if (int st = read_operands(ctx, 2, &o)) return st;
    const bool into_first = o.step[1] || !o.step[0];
    double* out = into_first ? o.re[1] : o.re[0];
    for (int64_t k = 0; k < o.count; ++k) {
        double r = 0;
        if (int st = f(o.at(1, k), o.at(0, k), &r)) return st;
        out[k] = r;
    }
    const bool complex = (into_first ? o.im[1] : o.im[0]) != nullptr;
    if (into_first)
        pop_top(ctx);
    else
        stack_drop_below(ctx, 1, 1);
    return complex ? top_make_real(ctx) : 0;
}
