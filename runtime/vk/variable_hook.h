// The engine's name hook for the variables of VK files ("+genericFun0"):
// while a handler compiles, it accepts the calling instance's own variables
// and lists each once among the handler's inputs; when the handler runs,
// it pushes the variable's value from the variable store.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "runtime/block/instance_block.h"

// The marker a full region leaves in the compile target: the compilation
// that follows fails, and its caller reports 10006.
constexpr int32_t kCompileTargetOverflow = -2;

int variable_hook(EngineContext* ctx, const char* name, int name_len, int library, int run,
                  int nargin, int nargout, uintptr_t selector);

// Pushes the value of an input code: a literal number outside [-2^30, 2^30),
// else the variable's value `level` levels below the current one ([] when
// undefined). An error leaves the variable's name in the error location.
int push_handler_input(int32_t code, int32_t level, InstanceBlockHeader* block, int32_t instance);
