// Progress and statistics lines of the numerical builtins (solvers,
// integrators) on the error stream, descriptor 2: a text, a number in the
// number format's digits, and the line end of each back-end.
#pragma once

#include "engine/builtin.h"

constexpr int kTraceFd = 2;

// Writes `text`, then the number when one is given, and ends the line.
int trace_line(EngineContext* ctx, const char* text, const double* number = nullptr);
