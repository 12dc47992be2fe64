// Stand-ins for the layout variables (see layout_variables.h).
#include "runtime/figure/layout_variables.h"

#include <cstring>
#include <initializer_list>

#include "engine/builtin.h"
#include "runtime/block/app_status.h"

int store_layout_variables(int32_t, InstanceBlockHeader*) {
    return 0;
}

namespace {

// The layout builtins that take a data block's values.
bool is_built(const char* name) {
    for (const char* built : {"subplots", "subplotprops", "subplotsync", "subplotpos",
                              "subplotspring", "subplotsize", "subplotparam", "vkwindowsize"})
        if (std::strcmp(name, built) == 0) return true;
    return false;
}

} // namespace

int apply_layout_builtin(InstanceBlockHeader* block, const char* name, int nargin) {
    EngineContext* ctx = block_engine(block);
    if (is_built(name)) {
        const BuiltinRecord* record = find_library_record(ctx, name, nullptr, 0, nullptr);
        if (record != nullptr && record->handler != nullptr)
            return call_builtin_by_handler(
                ctx, reinterpret_cast<BuiltinHandler>(const_cast<void*>(record->handler)), nargin,
                0);
    }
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
