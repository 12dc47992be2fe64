// r = first:last and r = first:step:last of real double scalars on a local:
// colon followed by setvar r writes the range straight into r's block, so a
// large range is written once, not on the data stack and then again into
// the variable. The elements and the count are colon's (range_count.h);
// every other case runs colon as always.
#include "engine/core/indexing/range_store.h"

#include "engine/builtin.h"
#include "engine/core/range_count.h"
#include "engine/core/upcalls.h"
#include "engine/core/variables.h"

namespace {

bool real_scalar_at(EngineContext* ctx, int position, double* x) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if ((d->flags & kClassBits) != 0 || d->size != 1 || d->kind != 1) return false;
    *x = *reinterpret_cast<const double*>(value_payload(ctx, position));
    return true;
}

} // namespace

int run_colon(Interp& r, const CodeWord* ip) {
    EngineContext* ctx = r.ctx;
    const int nargin = ip[0];
    double first, step = 1, last;
    const bool stored = r.ip[0] == OP_SETVAR && (nargin == 2 || nargin == 3) &&
                        ctx->desc_top >= 3 * nargin && real_scalar_at(ctx, nargin - 1, &first) &&
                        real_scalar_at(ctx, 0, &last) &&
                        (nargin == 2 || real_scalar_at(ctx, 1, &step));
    const int64_t n = stored ? range_count(first, step, last) : 0;
    if (n < 2 || n > INT32_MAX) return run_data_opcode(ctx, OP_COLON, ip);
    uint64_t* data;
    const ValueRecord head{0, int32_t(n), int32_t(n), 0};
    if (int st = local_store_record(ctx, r.ip[1], head, &data)) return st;
    auto* out = reinterpret_cast<double*>(data + 2);
    for (int64_t k = 0; k < n; ++k)
        out[k] = range_element(first, step, k);
    for (int k = 0; k < nargin; ++k)
        pop_top(ctx);
    r.ip += 2; // the setvar
    return 0;
}
