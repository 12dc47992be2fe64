// The option tables of the system's builtins. Order matters: a struct of the
// defaults lists its fields in table order.
#include "engine/builtin.h"

namespace {

constexpr OptionDescriptor opt(const char* name, uint32_t type, double def = 0,
                               uint8_t hidden = 0) {
    return OptionDescriptor{name, type, hidden, 0, {def, 0, 0, 0}};
}

constexpr OptionDescriptor kEnd = {nullptr, OPT_END, 0, 0, {0, 0, 0, 0}};

} // namespace

const OptionDescriptor kOdeOptionTable[] = {
    opt("AbsTol", OPT_REAL, 1e-6),   opt("Events", OPT_ANY),    opt("EventTime", OPT_ANY),
    opt("InitialStep", OPT_ANY),     opt("MaxStep", OPT_ANY),   opt("MinStep", OPT_ANY),
    opt("NormControl", OPT_BOOL, 0), opt("OnEvent", OPT_ANY),   opt("OutputFcn", OPT_ANY),
    opt("Past", OPT_BOOL, 0),        opt("PreArg", OPT_LIST),   opt("Refine", OPT_ANY),
    opt("RelTol", OPT_REAL, 1e-3),   opt("Stats", OPT_BOOL, 0), kEnd,
};

const OptionDescriptor kQuadOptionTable[] = {
    opt("AbsTol", OPT_REAL, 1e-10),
    opt("Display", OPT_BOOL, 0),
    opt("RelTol", OPT_REAL, 1e-6),
    kEnd,
};

// The defaults of the [] options serve the optimisers as their own fallbacks.
const OptionDescriptor kOptimOptionTable[] = {
    opt("Display", OPT_BOOL, 0),
    opt("MaxFunEvals", OPT_ANY, 1000),
    opt("MaxIter", OPT_ANY, 500),
    opt("TolX", OPT_ANY, 0),
    kEnd,
};

const OptionDescriptor kTaskOptionTable[] = {
    opt("Priority", OPT_REAL, 0),
    opt("Running", OPT_BOOL, 1, 1),
    opt("Sandbox", OPT_BOOL, 0),
    opt("StackSize", OPT_REAL, 8192),
    kEnd,
};
