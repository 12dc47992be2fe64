// Lines on the error stream for the numerical builtins.
#include "numlib/trace/trace.h"

int trace_line(EngineContext* ctx, const char* text, const double* number) {
    // A failed text write returns its status before the number is written. The number's own write
    // has no status checked, and the line end's status is returned.
    if (int st = io_write(ctx, kTraceFd, text, -1)) return st;
    if (number != nullptr) io_write_number(ctx, kTraceFd, *number);
    return io_write_newline(ctx, kTraceFd);
}

void trace_text(EngineContext* ctx, const char* text) {
    (void)io_write(ctx, kTraceFd, text, -1);
}

void trace_number(EngineContext* ctx, double x) {
    io_write_number(ctx, kTraceFd, x);
}

void trace_end(EngineContext* ctx) {
    (void)io_write_newline(ctx, kTraceFd);
}

// Commas go only between numbers, so {1, 2} writes the label, "1,2" and a line end. An empty list
// writes just the label and the line end.
void trace_line(EngineContext* ctx, const char* label, std::initializer_list<double> numbers) {
    trace_text(ctx, label);
    bool first = true;
    for (double x : numbers) {
        if (!first) trace_text(ctx, ",");
        trace_number(ctx, x);
        first = false;
    }
    trace_end(ctx);
}
