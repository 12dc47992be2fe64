// What the interpolators share: the method string and the extrapolation
// value on top of their inputs, the inputs read as double arrays, and the
// error for coordinates that are not monotonic.
#pragma once

#include <cmath>

#include "engine/builtin.h"

enum InterpMethod : int {
    INTERP_NEAREST = 0,
    INTERP_LINEAR = 1,
    INTERP_CUBIC = 3,
    INTERP_MONOTONE = -3,
    INTERP_PREVIOUS = 10,
    INTERP_NEXT = 11,
};

struct InterpOptions {
    int method = INTERP_LINEAR;
    double ext_re = NAN;
    double ext_im = 0;
    int count = 0; // inputs the options took off the top
};

// Reads a method string on top, or a method string with the extrapolation
// value above it, when at least min_rest inputs remain below them. The
// cubic methods count only when `cubic` is set (109 otherwise).
int interp_read_options(EngineContext* ctx, int nargin, int min_rest, bool cubic, InterpOptions* o);

// A real or complex scalar of any numeric class (105 when not a scalar).
int interp_read_scalar(EngineContext* ctx, int position, double* re, double* im);

// A double array on the stacks.
struct InterpArray {
    int nd = 0;
    int32_t dims[kMaxDims];
    int64_t count = 0;
    double* re = nullptr;
    double* im = nullptr;
};

int interp_get_array(EngineContext* ctx, int position, InterpArray* a);

// Raises "OZM:unsorted".
int interp_unsorted(EngineContext* ctx);
