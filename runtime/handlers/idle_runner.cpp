// The idle runner (see idle_runner.h). The handler call may move the
// block, so the instance record is found again after it.
#include "runtime/handlers/idle_runner.h"

#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/handlers/handler_runners.h"

namespace {

// Status 402 (stopped, or a handler running already) is no failure here.
int reported(int st) {
    return st == ST_CANCELLED ? 0 : st;
}

constexpr int32_t kIdleOn = 2;
constexpr double kIdleDefaultDelay = 0.1;

// The idle schedule's clock: the host's clock read from an origin of its
// own, which no handler call resets.
double idle_clock(InstanceBlockHeader* block) {
    const HostCallbacks& c = block->callbacks;
    // Without a host clock the time stays 0, which makes the not_due test false.
    if (c.host_clock == nullptr) return 0;
    uint8_t* origin = c.clock_origins ? c.clock_origins + c.clock_offset + 8 : nullptr;
    return c.host_clock(origin, 0, 0, c.clock_context);
}

double next_due_time(const InstanceRecord* r, double now, double end, double previous_start) {
    switch (r->idle_mode) {
    case kIdlePeriod:
        return now + r->idle_parameter;
    case kIdleProportion: {
        // A previous start of -1 marks the first run after initialisation.
        if (previous_start == -1.0) return now + kIdleDefaultDelay;
        double p = r->idle_parameter;
        p = p > 1 ? 1 : p >= 0.01 ? p : 0.01;
        // Example: now 10, end 10.2, p 0.25 gives 10 + 0.2 / 0.25 = 10.8; a p of 0.001 is clamped
        // to 0.01, so the wait is 100 times the run's duration.
        return now + (end - now) / p;
    }
    default:
        return now + kIdleDefaultDelay;
    }
}

} // namespace

int run_idle_handler(InstanceBlockHeader** block_ref, int32_t id, bool redraw) {
    InstanceRecord* r = find_instance_record(*block_ref, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    const double now = idle_clock(*block_ref);
    const double due = r->idle_parameter;
    // A due time of 0 or less, or a clock reading of 0 (no host clock), counts as due.
    const bool not_due = due > 0 && now > 0 && now < due;
    if (not_due || r->idle_enabled == 0 || r->idle_state != kIdleOn) return ST_VK_NOT_NOW;
    int32_t header = -1;
    if (int st = find_instance_header(*block_ref, id, &header)) return st;
    int32_t p = -1;
    // An instance without an idle handler record is not an error: nothing runs and 0 is returned.
    if (find_record(*block_ref, id, &p, kIdleKind) != 0) return 0;
    const double previous_start = r->idle_next;
    // The mode falls back to kIdleEvery, so the next delay is 0.1 s unless the handler picks
    // another mode during this call.
    r->idle_mode = kIdleEvery;
    HandlerCall call;
    call.block = block_ref;
    call.instance = id;
    call.handler_position = p - header + 2;
    call.kind = kIdleKind;
    call.name = "idle";
    const int st = call_handler(call);
    const double end = idle_clock(*block_ref);
    r = find_instance_record(*block_ref, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    r->idle_parameter = next_due_time(r, now, end, previous_start);
    r->idle_next = now;
    if (st != 0) {
        // Any nonzero status turns idle processing off, 402 included, although 402 is then
        // reported as 0.
        r->idle_state = 0;
        return reported(st);
    }
    if (!redraw || (*block_ref)->cancel_kept) return 0;
    // A 1×1 grid whose subplot has no draw record has nothing to redraw.
    if (r->grid_rows * r->grid_columns == 1 && subplot_draw_record(*block_ref, id, 0, 0) == nullptr)
        return 0;
    if (run_draw_handlers_quick(block_ref, id) != 0) {
        // A failing redraw also turns idle off; the record is looked up again because the redraw
        // may move the block.
        if (InstanceRecord* again = find_instance_record(*block_ref, id)) again->idle_state = 0;
    }
    return 0;
}
