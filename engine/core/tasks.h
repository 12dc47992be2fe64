// Cooperative tasks. Besides the main task an engine may hold tasks restored
// from a saved image, each with its own descriptor stack, data stack, code
// location, random-generator state and error location. The running task's
// state lives in the context; every other task's lies in its TaskRecord: the
// main task's in the context's `main_task`, the others' in variable blocks
// linked from `task_list`. Tasks switch only between instructions.
//
// A task is named by the cell of its record's variable block (0 names the
// main task). Its two stacks lie in variable blocks of their own, which the
// record's bases name. Bases are byte offsets from the start of the variable
// area, so records survive moves of the block, re-layouts that move the
// variable area, and loads into a block of another layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/context_fields.h"
#include "engine/engine.h"

// The state of a task that does not run (105 bytes; saved layout).
struct StackSnapshot {
    int32_t desc_base; // bytes from the variable area's start
    int32_t desc_cap;  // words
    int32_t desc_top;
    int32_t frame;
    int32_t data_base; // bytes from the variable area's start
    int32_t data_cap;  // units
    int32_t data_top;
    RandState rand;
    int32_t location_kind; // 0: nothing to run
    int32_t location_flag;
    int32_t location_offset;
    int32_t err_code;
    int32_t err_function;
    int32_t err_line;
    uint8_t err_as_caller;
    char err_where[32]; // not terminated when 32 characters long
};
static_assert(offsetof(StackSnapshot, rand) == 28);
static_assert(offsetof(StackSnapshot, location_kind) == 48);
static_assert(offsetof(StackSnapshot, err_code) == 60);
static_assert(offsetof(StackSnapshot, err_as_caller) == 72);
static_assert(offsetof(StackSnapshot, err_where) == 73);
constexpr int kStackSnapshotBytes = 105;

// A task's record (200 bytes; saved layout).
struct TaskRecord {
    StackSnapshot snap;
    uint8_t unused_a[144 - sizeof(StackSnapshot)];
    int32_t next; // cell of the next task's record; 0 ends the list
    int32_t id;
    double slice;   // seconds used in the current slice
    double total;   // seconds used in all
    int32_t credit; // gains `priority` at each scheduling round
    int32_t priority;
    int32_t clock_slot; // bytes from the host's clock slots
    int32_t unused_b;
    double wake; // seconds on the task's clock; negative: awake
    uint8_t unused_c[8];
};
static_assert(offsetof(TaskRecord, next) == 144);
static_assert(offsetof(TaskRecord, slice) == 152);
static_assert(offsetof(TaskRecord, credit) == 168);
static_assert(offsetof(TaskRecord, clock_slot) == 176);
static_assert(offsetof(TaskRecord, wake) == 184);
static_assert(sizeof(TaskRecord) == sizeof(TaskRecordBytes), "a task record is 200 bytes");

// Cells of a task record's variable block.
constexpr int32_t kTaskRecordCells = int32_t(sizeof(TaskRecord) / 8);
// A task's clock slot lies among the first three 8-byte slots of the host.
constexpr int32_t kTaskClockSlotBytes = 24;
// The choice of task_switch.
constexpr int32_t kChooseTask = -1;

// The record of task `cell` in the variable area, or the main task's (0).
TaskRecord* task_record(EngineContext* ctx, int32_t cell);

// Copies the running state into a record and back.
void save_stack_snapshot(EngineContext* ctx, TaskRecord* record);
void restore_stack_snapshot(EngineContext* ctx, const TaskRecord* record);

// The running task's record, or null for the main task.
TaskRecord* task_current(EngineContext* ctx);
// Runs task `target` (0 the main task, kChooseTask the best runnable task by
// credit and wake time); nothing happens when it already runs or names no
// task of the list.
void task_switch(int32_t target, EngineContext* ctx);
// Unlinks a task and releases its record and stacks, switching to the main
// task first when it runs. Task 0 and cells that name no task do nothing.
void task_remove(EngineContext* ctx, int32_t task);

// The interpreter's decision after an instruction, with tasks: true when the
// running task's turn is over (step hook, slice clock or step word).
bool task_turn_over(EngineContext* ctx);
