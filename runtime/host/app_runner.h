// What a headless runner (ozm-app) does with an instance besides the
// runners of the figure seams: store a value as a handler output would,
// call the handler of a record by its keyword, and list variables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "runtime/block/instance_block.h"

// A value taken out of the engine, as a value record, to be stored later.
struct HeldValue {
    std::vector<uint64_t> cells;
    bool held = false;
};
// hold(value): copies its argument into the HeldValue its selector names.
int builtin_hold_value(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Stores the held value as the instance's variable `name` at the current
// level, in a new undo step (dropped on failure), growing the block for
// room; the make outputs that depend on it become undefined. 10010 for a
// name that is not the instance's own variable.
int store_held_value(InstanceBlockHeader** block, int32_t id, const std::string& name,
                     const HeldValue& value);
// Calls the handler of the n-th record (from 1, file order) of the kind
// a keyword names, in a new undo step dropped on failure; then the redraw
// and the watch handlers. 402 counts as success; 10041 for no such record.
int run_record_handler(InstanceBlockHeader** block, int32_t id, const std::string& keyword, int n);
// Writes "name = value;" for each own variable (all in store order when
// `names` is empty), "name undefined" for one without a value, to fd 1.
int print_instance_variables(InstanceBlockHeader* block, int32_t id,
                             const std::vector<std::string>& names);
// The handler position of the record at p, or -1: the handler is what
// fills the record to its end.
int32_t record_handler_position(InstanceBlockHeader* block, int32_t header, int32_t p);
