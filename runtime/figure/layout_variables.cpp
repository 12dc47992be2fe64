// Stand-ins for the layout variables (see layout_variables.h).
#include "runtime/figure/layout_variables.h"

#include "engine/builtin.h"
#include "runtime/block/app_status.h"

int store_layout_variables(int32_t, InstanceBlockHeader*) {
    return 0;
}

int apply_layout_builtin(InstanceBlockHeader* block, const char* /*name*/, int nargin) {
    EngineContext* ctx = block_engine(block);
    int st = 0;
    for (int k = 0; k < nargin; ++k) {
        int ndims;
        int32_t dims[16];
        int64_t count = 0;
        if (arg_get_dims(ctx, k, &ndims, dims, &count) != 0 || count != 0) st = ST_NOT_SUPPORTED;
    }
    stack_drop_below(ctx, 0, nargin);
    return st;
}

int apply_layout_variables(InstanceBlockHeader*, int32_t) {
    return 0;
}
