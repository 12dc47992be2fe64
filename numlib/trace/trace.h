// Progress and statistics lines of the numerical builtins (solvers,
// integrators, quadrature) on the error stream, descriptor 2: texts, numbers
// in the number format's digits, and the line end of each back-end.
#pragma once

#include <initializer_list>

#include "engine/builtin.h"

constexpr int kTraceFd = 2;

// Writes `text`, then the number when one is given, and ends the line.
int trace_line(EngineContext* ctx, const char* text, const double* number = nullptr);

// The parts of a line; a failed write never stops a solver.
void trace_text(EngineContext* ctx, const char* text);
void trace_number(EngineContext* ctx, double x);
void trace_end(EngineContext* ctx);

// The label, the numbers separated by ",", and a line end.
void trace_line(EngineContext* ctx, const char* label, std::initializer_list<double> numbers);
