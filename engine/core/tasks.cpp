// Cooperative tasks: the snapshots that hold a task's state while it does
// not run, the choice of the next task by credit and wake time, and the end
// of a task.
//
// Only the running task's state lives in the context; a switch saves it into
// the running task's record and restores the chosen one's, so every other
// part of the engine sees one set of stacks. Task lists come from loaded
// images, which checked every link and base; walks are bounded all the same.
#include "engine/core/tasks.h"

#include <cstring>

#include "engine/base/intops.h"
#include "engine/core/frames.h"
#include "engine/core/names.h"
#include "engine/core/varblock.h"

namespace {

int32_t var_offset(const EngineContext* ctx, const void* p) {
    return int32_t(static_cast<const uint8_t*>(p) -
                   reinterpret_cast<const uint8_t*>(ctx->var_base));
}

template <class T> T* at_var_offset(EngineContext* ctx, int32_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(ctx->var_base) + offset);
}

// Calls fn(cell, previous cell) for every task of the list until it returns
// true; returns that cell or 0. A list can hold no more records than fit.
template <class Fn> int32_t find_task(EngineContext* ctx, Fn fn) {
    int32_t previous = 0;
    int64_t steps = int64_t(ctx->var_cells) / kTaskRecordCells + 1;
    for (int32_t t = ctx->task_list; t > 0 && t < ctx->var_cells && steps-- > 0;) {
        if (fn(t, previous)) return t;
        previous = t;
        t = task_record(ctx, t)->next;
    }
    return 0;
}

bool runnable(EngineContext* ctx, int32_t task) {
    if (task == ctx->current_task) return ctx->location.kind != 0;
    return task_record(ctx, task)->snap.location_kind != 0;
}

// A task that sleeps is awake once its clock reaches its wake time; without
// a clock every task is awake.
bool awake(EngineContext* ctx, const TaskRecord* t) {
    if (t->wake < 0 || ctx->clock_fn == nullptr) return true;
    uint8_t* slot = ctx->clock_slots ? ctx->clock_slots + t->clock_slot : nullptr;
    return ctx->clock_fn(slot, 0, 0, ctx->clock_arg) >= t->wake;
}

// The best runnable task: the greatest credit among those awake, the main
// task and then the list order winning ties; every runnable task gains its
// priority. The running task when none can run.
int32_t choose_task(EngineContext* ctx) {
    int32_t best = -1;
    int32_t best_credit = 0;
    if (runnable(ctx, 0)) {
        best = 0;
        best_credit = task_record(ctx, 0)->credit;
    }
    find_task(ctx, [&](int32_t t, int32_t) {
        const TaskRecord* r = task_record(ctx, t);
        if (runnable(ctx, t) && (best < 0 || r->credit > best_credit) && awake(ctx, r)) {
            best = t;
            best_credit = r->credit;
        }
        return false;
    });
    if (runnable(ctx, 0)) {
        TaskRecord* m = task_record(ctx, 0);
        m->credit = wrap_add(m->credit, m->priority);
    }
    find_task(ctx, [&](int32_t t, int32_t) {
        TaskRecord* r = task_record(ctx, t);
        if (runnable(ctx, t)) r->credit = wrap_add(r->credit, r->priority);
        return false;
    });
    if (best < 0) return ctx->current_task;
    task_record(ctx, best)->wake = -1;
    return best;
}

// Pops the frames of a task that does not run, releasing their locals, and
// gives the context its running state back.
void release_task_frames(EngineContext* ctx, const TaskRecord* task) {
    TaskRecord running;
    save_stack_snapshot(ctx, &running);
    restore_stack_snapshot(ctx, task);
    leave_frames(ctx, 0);
    restore_stack_snapshot(ctx, &running);
}

void release_stack_block(EngineContext* ctx, int32_t base) {
    if (base > 0 && base % 8 == 0 && base / 8 < ctx->var_cells) varblock_release(ctx, base / 8);
}

} // namespace

TaskRecord* task_record(EngineContext* ctx, int32_t cell) {
    if (cell == 0) return reinterpret_cast<TaskRecord*>(&ctx->main_task);
    return reinterpret_cast<TaskRecord*>(varblock_data(ctx, cell));
}

void save_stack_snapshot(EngineContext* ctx, TaskRecord* record) {
    StackSnapshot& s = record->snap;
    s.desc_base = var_offset(ctx, ctx->desc_base);
    s.desc_cap = ctx->desc_cap;
    s.desc_top = ctx->desc_top;
    s.frame = ctx->frame;
    s.data_base = var_offset(ctx, ctx->data_base);
    s.data_cap = ctx->data_cap;
    s.data_top = ctx->data_top;
    s.rand = ctx->rand;
    s.location_kind = int32_t(ctx->location.kind);
    s.location_flag = ctx->location.flag;
    s.location_offset = ctx->location.offset;
    s.err_code = ctx->err_code;
    s.err_function = ctx->err_function;
    s.err_line = ctx->err_line;
    s.err_as_caller = ctx->err_as_caller;
    std::memcpy(s.err_where, ctx->err_where, sizeof s.err_where);
}

void restore_stack_snapshot(EngineContext* ctx, const TaskRecord* record) {
    const StackSnapshot& s = record->snap;
    ctx->desc_base = at_var_offset<int32_t>(ctx, s.desc_base);
    ctx->desc_cap = s.desc_cap;
    ctx->desc_top = s.desc_top;
    ctx->frame = s.frame;
    ctx->data_base = at_var_offset<uint64_t>(ctx, s.data_base);
    ctx->data_cap = s.data_cap;
    ctx->data_top = s.data_top;
    ctx->rand = s.rand;
    ctx->location =
        CodeLocation{uint32_t(s.location_kind), uint8_t(s.location_flag), s.location_offset};
    ctx->err_code = s.err_code;
    ctx->err_function = s.err_function;
    ctx->err_line = s.err_line;
    ctx->err_as_caller = s.err_as_caller;
    // The record keeps 32 bytes; the context's copy is always terminated.
    std::memcpy(ctx->err_where, s.err_where, sizeof s.err_where);
    ctx->err_where[kName32] = 0;
}

TaskRecord* task_current(EngineContext* ctx) {
    return ctx->current_task == 0 ? nullptr : task_record(ctx, ctx->current_task);
}

void task_switch(int32_t target, EngineContext* ctx) {
    if (target == ctx->current_task || ctx->task_list == 0) return;
    int32_t chosen = target;
    if (target == kChooseTask)
        chosen = choose_task(ctx);
    else if (target != 0 && find_task(ctx, [&](int32_t t, int32_t) { return t == target; }) == 0)
        return;
    TaskRecord* to = task_record(ctx, chosen);
    if (chosen != ctx->current_task) {
        save_stack_snapshot(ctx, task_record(ctx, ctx->current_task));
        restore_stack_snapshot(ctx, to);
        ctx->current_task = chosen;
    }
    if (chosen == 0)
        ctx->main_slice = 0;
    else
        to->slice = 0;
    to->credit = 0;
}

void task_remove(EngineContext* ctx, int32_t task) {
    int32_t previous = -1;
    if (task <= 0 || find_task(ctx, [&](int32_t t, int32_t p) {
                         previous = p;
                         return t == task;
                     }) == 0)
        return;
    if (task == ctx->current_task) task_switch(0, ctx);
    TaskRecord* r = task_record(ctx, task);
    if (previous == 0)
        ctx->task_list = r->next;
    else
        task_record(ctx, previous)->next = r->next;
    release_task_frames(ctx, r);
    release_stack_block(ctx, r->snap.desc_base);
    release_stack_block(ctx, r->snap.data_base);
    varblock_release(ctx, task);
}

bool task_turn_over(EngineContext* ctx) {
    if (ctx->step_fn) return ctx->step_fn(ctx->step_arg) != 0;
    if (ctx->clock_fn) {
        const double d = ctx->clock_fn(ctx->clock_slots, 0, 1, ctx->clock_arg);
        if (TaskRecord* t = task_current(ctx)) {
            t->slice += d;
            t->total += d;
            return t->slice > ctx->slice_length;
        }
        ctx->main_slice += d;
        return ctx->main_slice > ctx->slice_length;
    }
    return ctx->step_arg != 0;
}
