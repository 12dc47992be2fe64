// Tasks built by hand, since nothing in the system creates them: a record
// and two stack blocks in the variable area, with the state of a call of a
// compiled function that has not run yet.
#pragma once

#include <string>

#include "engine/core/calls.h"
#include "engine/core/tasks.h"
#include "engine/core/varblock.h"
#include "engine/engine.h"

struct TaskSetup {
    std::string function; // empty: a task with nothing to run
    int32_t priority = 1;
    int32_t credit = 0;
    double wake = -1;
    int32_t desc_cap = 400; // words
    int32_t data_cap = 64;  // units
};

// Adds the task at the end of the list; returns its cell (0 on failure).
inline int32_t make_task(EngineContext* ctx, const TaskSetup& setup) {
    int32_t cell = 0, desc_cell = 0, data_cell = 0;
    if (alloc_variable(ctx, kTaskRecordCells, &cell) ||
        alloc_variable(ctx, (setup.desc_cap + 1) / 2, &desc_cell) ||
        alloc_variable(ctx, setup.data_cap, &data_cell))
        return 0;
    TaskRecord* t = task_record(ctx, cell);
    std::memset(t, 0, sizeof *t);
    t->snap = StackSnapshot{8 * desc_cell,
                            setup.desc_cap,
                            0,
                            -1,
                            8 * data_cell,
                            setup.data_cap,
                            0,
                            ctx->rand,
                            0,
                            0,
                            0,
                            0,
                            -1,
                            -1,
                            0,
                            {}};
    t->priority = setup.priority;
    t->credit = setup.credit;
    t->wake = setup.wake;
    t->id = cell;
    if (!setup.function.empty()) {
        // Enter the function on the task's own stacks.
        TaskRecord running;
        save_stack_snapshot(ctx, &running);
        restore_stack_snapshot(ctx, t);
        const FunctionBlockHeader* block;
        int32_t index;
        int st = find_compiled_function(ctx, setup.function.c_str(), &block, &index);
        if (st == 0) st = enter_function(ctx, nullptr, block, 0, 0, 0, 0);
        if (st == 0) code_location_of(ctx, function_first_code(block), &ctx->location);
        save_stack_snapshot(ctx, t);
        restore_stack_snapshot(ctx, &running);
        if (st) return 0;
    }
    int32_t* link = &ctx->task_list;
    while (*link != 0)
        link = &task_record(ctx, *link)->next;
    *link = cell;
    return cell;
}
