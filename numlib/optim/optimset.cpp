// optimset: the options struct of the optimisers, over OptimOptions.
#include "numlib/optim/optim.h"

int builtin_optimset(EngineContext* ctx, int nargin, int, uintptr_t) {
    return build_option_set(ctx, nargin, kOptimOptionTable);
}
