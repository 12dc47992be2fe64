// Lines on the error stream for the numerical builtins.
#include "numlib/trace/trace.h"

int trace_line(EngineContext* ctx, const char* text, const double* number) {
    if (int st = io_write(ctx, kTraceFd, text, -1)) return st;
    if (number != nullptr) io_write_number(ctx, kTraceFd, *number);
    return io_write_newline(ctx, kTraceFd);
}
