// Loops and case tests: the instructions of `for` loops and `switch`
// statements.
//
// A range loop keeps its state on the stack as a row of one numeric class,
// [first, last] or [first, step, last] (an unsigned row that counts down
// carries a fourth element), and a loop over a value keeps that value; both
// count the passes made in bits 7-31 of the descriptor's flags, which no
// class test reads. A range loop yields element k = first + k * step of the
// range colon gives, counted once from the bounds, so it runs exactly as
// many times as colon has elements. Status 29 from the stepping operations
// means "the loop has ended" and never reaches the error path.
#pragma once

#include <cstdint>

#include "engine/engine.h"

struct Interp;

// One pass in a loop value's flags, and the pass at which a range state
// moves its first element forward.
constexpr uint32_t kLoopPassUnit = 128;
constexpr uint32_t kLoopFoldPasses = uint32_t(1) << 24;

// makevec n (340): the n bounds on top (2 or 3: first[, step], last) in
// their common class become the range state; 47 for values without one, 105
// for a bound of other than one element.
int make_range_state(EngineContext* ctx, int n);
// getcount (339): pushes the next element of the range state on top; 29
// when every element was given. 110 when a loop passes 2^25 - 1 times and
// its state cannot be folded forward exactly (non-integer doubles).
int range_next(EngineContext* ctx);
// getfor (338): pushes the next column of the plain matrix, element of the
// list or slice value(:, n, :, ...) of any other array or container on top;
// 29 after the last. 47 for values that cannot be looped over.
int for_next(EngineContext* ctx);
// jumpifdiff (337): compares the switch value under the case value on top,
// pops the case value and says whether they match.
int case_matches(EngineContext* ctx, bool* match);
// discardcount (341): replaces the range state on top by its last element,
// or by the no-value marker when the range is empty (so the assignment that
// follows leaves the loop variable as it was).
int discardcount(EngineContext* ctx);

// The interpreter's loop and case instructions (337-341): the jump operand
// is taken when a loop ends or a case does not match.
int run_loop_op(Interp& r);
