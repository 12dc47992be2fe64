// Trace lines of the solvers on the error stream (descriptor 2): texts,
// numbers written with the number format's digits and conversion 'g', and
// the line end of each back-end. A failed write never stops a solver.
#pragma once

#include <initializer_list>

#include "engine/builtin.h"

void trace_text(EngineContext* ctx, const char* text);
void trace_number(EngineContext* ctx, double x);
void trace_end(EngineContext* ctx);

// The label, the numbers separated by ",", and a line end.
void trace_line(EngineContext* ctx, const char* label, std::initializer_list<double> numbers);
