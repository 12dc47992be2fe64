// The trace line of a level of quad and integral.
#include "numlib/quad/level_trace.h"

#include <cmath>

#include "numlib/trace/trace.h"

void trace_level(EngineContext* ctx, int k, Cx sk) {
    // Buffering on stream 2 is turned on for the line and off again at its end.
    io_set_buffering(ctx, 2, 1);
    trace_text(ctx, "Phase ");
    trace_number(ctx, k);
    trace_text(ctx, ": ");
    // For example, level 4 prints 2^3 + 1 = 9 points.
    trace_number(ctx, std::ldexp(1.0, k - 1) + 1);
    trace_text(ctx, " points, y=");
    trace_number(ctx, sk.real());
    if (sk.imag() != 0) {
        trace_text(ctx, sk.imag() < 0 ? "-" : "+");
        trace_number(ctx, std::fabs(sk.imag()));
        // This is a one-character string for the unit.
        const char unit[2] = {engine_number_format(ctx).imag, 0};
        trace_text(ctx, unit);
    }
    trace_end(ctx);
    io_set_buffering(ctx, 2, 0);
}
