// The run of handler code in time slices, the header's clock, and the
// status message and idle schedule.
#include "runtime/handlers/handler_run.h"

#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/instance_record.h"

namespace {

// The instruction that asked for room runs again in the grown block; when
// the block cannot grow, once more without the offer, and fails.
bool grown_for_run(InstanceBlockHeader** block, int st) {
    EngineContext* ctx = block_engine(*block);
    if (!status_asks_growth(st) || code_location(ctx).kind == 0) return false;
    const bool grown = grow_instance_block(block, st);
    engine_set_growth_offer(block_engine(*block), grown ? 1 : 2);
    return true;
}

} // namespace

int run_in_slices(InstanceBlockHeader** block, bool grow, bool progress, int32_t instance,
                  int status) {
    EngineContext* ctx = block_engine(*block);
    // The caller's growth offer is saved here and put back before returning, so a nested run
    // leaves the outer run's setting as it found it.
    const uint8_t offer = engine_growth_offer(ctx);
    engine_set_growth_offer(ctx, grow ? 1 : 0);
    // A status that is itself a growth code is answered before the first slice; once answered it
    // becomes ST_SUSPENDED, so the loop runs the instruction again in the grown block.
    int st = grow && grown_for_run(block, status) ? ST_SUSPENDED : status;
    // Read again because growing may move the block and the engine it holds.
    ctx = block_engine(*block);
    while (st == ST_SUSPENDED) {
        st = engine_run(ctx, 1);
        if (grow && grown_for_run(block, st)) {
            ctx = block_engine(*block);
            st = ST_SUSPENDED;
            continue;
        }
        HostCallbacks& cb = (*block)->callbacks;
        // The cancel test runs after every slice, a finished one included; a run still suspended
        // is reported as an error at location 0 and shown, and the loop ends with that status.
        if (cb.cancel_test != nullptr && cb.cancel_test(cb.cancel_context)) {
            if (st == ST_SUSPENDED) {
                err_set_location(ctx, ST_SUSPENDED, 0);
                err_display(ctx, ST_SUSPENDED, true);
            }
            break;
        }
        // Progress is reported at most once per 0.1 s of the header's clock: a report at 3.05 sets
        // the next one due at 3.15; the fraction is -1 when the instance has no record.
        if (progress && cb.progress_callback != nullptr && cb.host_clock != nullptr) {
            const double now = host_clock_now(*block, false);
            if (now >= cb.progress_next) {
                const InstanceRecord* r = find_instance_record(*block, instance);
                cb.progress_callback(1, now, r ? r->progress_fraction : -1.0, cb.progress_context);
                cb.progress_next = now + 0.1;
            }
        }
    }
    engine_set_growth_offer(ctx, offer);
    return st;
}

int finish_engine_run(InstanceBlockHeader** block_ref, int status) {
    const int st = run_in_slices(block_ref, true, false, -1, status);
    // Only a failed run unwinds its frames; a successful one leaves them to the engine.
    if (st != 0) leave_frames(block_engine(*block_ref), 0);
    return st;
}

double host_clock_now(InstanceBlockHeader* block, bool reset) {
    const HostCallbacks& cb = block->callbacks;
    if (cb.host_clock == nullptr) return 0.0;
    // Without an origins array the clock gets a null origin; otherwise the origin is clock_offset
    // entries into it.
    void* origin = cb.clock_origins ? cb.clock_origins + cb.clock_offset : nullptr;
    return cb.host_clock(origin, 0, reset ? 1 : 0, cb.clock_context);
}

void show_status_message(InstanceBlockHeader* block, int32_t instance, char* text) {
    // Cuts the caller's buffer in place at its first CR or LF: "abc\r\ndef" shows as "abc".
    text[std::strcspn(text, "\r\n")] = 0;
    const HostCallbacks& cb = block->callbacks;
    if (cb.status_message != nullptr) cb.status_message(block, instance, text, cb.status_context);
    if (InstanceRecord* r = find_instance_record(block, instance)) r->status_shown = 1;
}

void set_idle_schedule(InstanceBlockHeader* block, int32_t instance, int32_t mode, double value) {
    InstanceRecord* r = find_instance_record(block, instance);
    // Without an instance record nothing is stored.
    if (r == nullptr) return;
    r->idle_parameter = value;
    r->idle_mode = mode;
}
