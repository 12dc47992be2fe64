// The hand-over to the event integrator (ode_events.m): the method's
// coefficients become its nine first inputs, and it runs as a plain call
// whose results are the builtin's.
#include <cstring>

#include "numlib/ode/ode.h"

extern const char kOdeEventsText[];
extern const int64_t kOdeEventsLength;

namespace {

// A library name no source can write.
constexpr char kOdeLibrary[] = "ode events";
constexpr char kOdeFunction[] = "ode_events";

int push_row(EngineContext* ctx, int32_t rows, int32_t cols, const double* from) {
    double* re;
    if (int st = push_matrix(ctx, rows, cols, &re, nullptr)) return st;
    std::memcpy(re, from, size_t(rows) * size_t(cols) * 8);
    return 0;
}

} // namespace

int ode_events_ready(EngineContext* ctx) {
    return call_system_function(ctx, kOdeLibrary, kOdeEventsText, kOdeEventsLength, kOdeFunction,
                                -1, 0);
}

int ode_hand_over(EngineContext* ctx, OdeMethod m, int nargin, int nargout) {
    const int s = m.s(), q = m.q();
    const double* w = m.w;
    // s, q, exponent, Refine; nodes; b; e; A (row j: a(i, j+1) in column
    // i-2, the table's own order); BI.
    int st = 0;
    for (int i = 0; i < 4 && st == 0; ++i)
        st = push_real(ctx, w[i]);
    if (st == 0) st = push_row(ctx, 1, s, w + 4);
    if (st == 0) st = push_row(ctx, 1, s + 1, w + 4 + s);
    if (st == 0) st = push_row(ctx, 1, s + 2, w + 5 + 2 * s);
    if (st == 0) st = push_row(ctx, s, s, w + 7 + 3 * s);
    if (st == 0) st = push_row(ctx, s + 2, q, w + 7 + 3 * s + s * s);
    if (st) return st;
    stack_roll(ctx, nargin + 9, nargin);
    return call_system_function(ctx, kOdeLibrary, kOdeEventsText, kOdeEventsLength, kOdeFunction,
                                nargin + 9, nargout);
}
