// The system's option tables: the settings of the ODE solvers, quadrature,
// optimisers and tasks. The descriptor and the operations on option tables
// are declared in engine/builtin.h.
#pragma once

#include <cstdint>

#include "engine/builtin.h"

// The system's tables (option_tables.cpp), each ended by an OPT_END record.
extern const OptionDescriptor kOdeOptionTable[];
extern const OptionDescriptor kQuadOptionTable[];
extern const OptionDescriptor kOptimOptionTable[];
extern const OptionDescriptor kTaskOptionTable[];
