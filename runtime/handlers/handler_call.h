// Handler calls: the make pass that brings a handler's inputs up to date,
// the run of its compiled function in time slices, and the routing of its
// outputs to the user interface, the idle schedule, an exchange text or the
// variable store.
//
// A handler position counts words from the instance's header record to the
// handler record's payload [n_in][n_out][outputs][inputs][function]. The
// block may move during any call here: callers pass the address of their
// block pointer and re-read every pointer into the block afterwards.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

// The parameters of one call; the defaults are those of a runner's call.
struct HandlerCall {
    InstanceBlockHeader** block = nullptr;
    int32_t instance = -1;
    int32_t handler_position = -1;
    // Inputs read one level below the current one (and outputs of a nested
    // call written there).
    bool previous_level = false;
    // Grow the block and run again on a capacity code.
    bool retry = true;
    // Called while another handler call runs (the make pass): no make pass,
    // no busy test, no progress.
    bool nested = false;
    int32_t call_subplot = -1;
    int32_t kind = 0;
    bool save_subplot = false;
    uint16_t key = 0;
    int32_t descriptor = 1;
    int32_t link_index = -1;
    // The import text to read, or the export buffer to fill (text_length
    // given): text_size bytes.
    char* call_text = nullptr;
    int32_t text_size = 0;
    int32_t* text_length = nullptr;
    // For "in NAME handler" after an error; null for none.
    const char* name = nullptr;
};

// Runs one handler: 0, 402 when another outermost call runs (nothing run,
// make handlers included), 10042 without a header record, or the status of
// the make pass, the run or the routing (a run's error already shown on
// descriptor 2).
int call_handler(const HandlerCall& call);

// Which records call_record_handlers calls: those it answers true for,
// given the instance's header record and the record (word indexes of
// region 2).
using RecordFilter = bool (*)(InstanceBlockHeader* block, int32_t header, int32_t record);
// Calls the handler of every record of `kind` ([kind][length][handler]) of
// the instance in file order, as a runner calls it, named `name` in its
// errors; the first failure ends the walk and is returned (10042 without a
// header record). *called, when given, tells whether a record was taken.
int call_record_handlers(InstanceBlockHeader** block, int32_t id, int32_t kind, const char* name,
                         RecordFilter accept = nullptr, bool* called = nullptr);

// Runs the make handlers that compute the missing inputs of the handler at
// `position` (every variable of the instance when it is negative), each
// after those it needs, until none is ready.
int run_make_handlers(InstanceBlockHeader** block, int32_t instance, int32_t position,
                      bool previous_level, bool retry);
// The make handler the pass runs next for the handler at `position`: its
// position, or -1 when no input is missing or no make handler is ready.
// The pass's marks are cleared either way.
int32_t next_ready_make(InstanceBlockHeader* block, int32_t instance, int32_t position,
                        bool previous_level);
// Marks (-3) the missing inputs and, through the make records, what they
// need; false when no input is missing.
bool mark_needed_variables(InstanceBlockHeader* block, int32_t instance, int32_t position,
                           bool previous_level);
// Makes undefined every make output derived from the handler's outputs.
int invalidate_make_outputs(InstanceBlockHeader* block, int32_t instance, int32_t position);
// Makes undefined every make output derived from the given variables.
int invalidate_make_dependants(InstanceBlockHeader* block, int32_t instance, const int32_t* codes,
                               int32_t n);
// Stores the value at a stack position as variable `code` `level` levels
// below the current one and sets VARS_CHANGED.
int store_handler_output(InstanceBlockHeader* block, int32_t instance, int32_t level, int32_t code,
                         int position);

// The _param values of the subplots, kept in the list variable _ppl:
// store_subplot_param takes the top value (dropped for subplot < 0);
// push_subplot_param pushes subplot k's value, or [].
int push_subplot_param(InstanceBlockHeader* block, int32_t subplot, int32_t instance,
                       bool previous_level);
int store_subplot_param(InstanceBlockHeader* block, int32_t subplot, int32_t instance);

// Runs the figure script of a script figure into the open display list:
// ST_VK_NOT_NOW while it runs already, 10041 for an instance without one.
int run_figure_script(InstanceBlockHeader** block, int32_t instance);

// The builtin cancel([flag]).
struct EngineContext;
int builtin_cancel(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
