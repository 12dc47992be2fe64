// odeset and the option table of the ODE solvers.
#include "numlib/ode/ode.h"

// The table ends at the entry with a null name and OPT_END. AbsTol defaults to 1e-6 and RelTol to
// 1e-3, the Boolean options to 0, and the OPT_ANY and OPT_LIST entries carry an empty default.
const OptionDescriptor kOdeOptions[] = {
    {"AbsTol", OPT_REAL, 0, 0, {1e-6}},   {"Events", OPT_ANY, 0, 0, {}},
    {"EventTime", OPT_ANY, 0, 0, {}},     {"InitialStep", OPT_ANY, 0, 0, {}},
    {"MaxStep", OPT_ANY, 0, 0, {}},       {"MinStep", OPT_ANY, 0, 0, {}},
    {"NormControl", OPT_BOOL, 0, 0, {0}}, {"OnEvent", OPT_ANY, 0, 0, {}},
    {"OutputFcn", OPT_ANY, 0, 0, {}},     {"Past", OPT_BOOL, 0, 0, {0}},
    {"PreArg", OPT_LIST, 0, 0, {}},       {"Refine", OPT_ANY, 0, 0, {}},
    {"RelTol", OPT_REAL, 0, 0, {1e-3}},   {"Stats", OPT_BOOL, 0, 0, {0}},
    {nullptr, OPT_END, 0, 0, {}},
};

// Builds the options struct from the nargin inputs against kOdeOptions; the output count and the
// selector are ignored.
int builtin_odeset(EngineContext* ctx, int nargin, int, uintptr_t) {
    return build_option_set(ctx, nargin, kOdeOptions);
}
