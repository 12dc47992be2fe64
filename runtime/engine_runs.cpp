// Runs of the engine started by the runtime, carried to their end.
#include "runtime/engine_runs.h"

#include "engine/builtin.h"

int finish_engine_run(InstanceBlockHeader** block_ref, int status) {
    EngineContext* ctx = block_engine(*block_ref);
    while (status_asks_block_growth(status) && ctx->location.kind != 0) {
        if (!grow_instance_block(block_ref, status)) ctx->grow_in_run = 2;
        ctx = block_engine(*block_ref);
        status = engine_run(ctx, 0);
    }
    if (status != 0) leave_frames(ctx, 0);
    return status;
}
