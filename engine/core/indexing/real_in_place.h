// Element-wise arithmetic of two real double matrices (or a matrix and a
// scalar) that builds its result where its operands lie: at the start of the
// lower operand's payload, in one pass, with no push and no move of the data
// stack. An operand is a plain real value on the stack or a borrowed read of
// a variable (engine/core/indexing/borrowed.h), whose elements are read in the
// variable's own block.
#pragma once

#include "engine/builtin.h"
#include "engine/kernels/real_elementwise.h"

// The second and the top value as the operands of op. *done false (status
// 0, the stacks untouched) when they are not both real doubles of one shape
// or a scalar and a shape; otherwise the status: 0 with the result in their
// place, or a growth code with the stacks untouched when the result needs
// more room than the operands take on the stack (borrowed operands).
int real_binary_in_place(EngineContext* ctx, kern::RealOp op, bool* done);

// The same for the matrix operators: * when either operand is a scalar, /
// when the divisor is; *done false otherwise.
int real_matrix_op_in_place(EngineContext* ctx, bool divide, bool* done);
