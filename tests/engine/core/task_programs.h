// Programs for the tests of tasks and saved images: counting loops that log
// base + i for i = 1..n through a builtin, so that the interleaving of tasks
// and the state after a load show in one list of numbers.
#pragma once

#include <vector>

#include "engine/core/hooks.h"
#include "tests/engine/core/code_asm.h"
#include "tests/engine/core/task_builder.h"

namespace task_programs {

// The log of the engine whose host word points at it.
inline int b_log(EngineContext* ctx, int, int, uintptr_t selector) {
    reinterpret_cast<std::vector<double>*>(selector)->push_back(top_real(ctx));
    stack_drop_below(ctx, 0, 1);
    return 0;
}

inline double pop_value(EngineContext* ctx) {
    const double x = top_real(ctx);
    stack_drop_below(ctx, 0, 1);
    return x;
}

inline int b_add(EngineContext* ctx, int, int, uintptr_t) {
    const double b = pop_value(ctx), a = pop_value(ctx);
    return push_real(ctx, a + b);
}

inline int b_lt(EngineContext* ctx, int, int, uintptr_t) {
    const double b = pop_value(ctx), a = pop_value(ctx);
    return push_real(ctx, a < b ? 1 : 0);
}

enum Builtin { LOG, ADD, LT };

inline const BuiltinRecord kTable[] = {
    {handler_address(b_log), 0, 0, "log", 1, 1, 0, 0},
    {handler_address(b_add), 0, 0, "add", 2, 2, 1, 1},
    {handler_address(b_lt), 0, 0, "lt", 2, 2, 1, 1},
    {},
};

// function counter: for i = 1..n, log(base + i); a backward jump per pass.
inline FunctionDef counter(const std::string& name, double base, double n) {
    Asm code;
    code.op(OP_PUSH0).op(OP_SETVAR, {0});
    code.label("head").op(OP_GETVAR, {0}).real(n).builtin(LT, 2, 1).jump(OP_JUMPIFFALSE, "end");
    code.op(OP_GETVAR, {0}).op(OP_PUSH1).builtin(ADD, 2, 1).op(OP_SETVAR, {0});
    code.op(OP_GETVAR, {0}).real(base).builtin(ADD, 2, 1).builtin(LOG, 1, 0);
    code.jump(OP_JUMP, "head");
    code.label("end").op(OP_RET);
    return FunctionDef{name, 0, {"i"}, {}, 0, code.words()};
}

// The values counter(base, n) logs.
inline std::vector<double> counted(double base, int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(base + i);
    return v;
}

// The entries of log whose hundreds are those of base, in order.
inline std::vector<double> of_base(const std::vector<double>& log, double base) {
    std::vector<double> v;
    for (double x : log)
        if (x > base && x < base + 100) v.push_back(x);
    return v;
}

// Enters `name` as the outermost frame of the main task's run.
inline int start_main(EngineContext* ctx, const std::string& name) {
    const FunctionBlockHeader* block;
    int32_t index;
    if (int st = find_compiled_function(ctx, name.c_str(), &block, &index)) return st;
    if (int st = enter_function(ctx, nullptr, block, 0, 0, 0, 0)) return st;
    code_location_of(ctx, function_first_code(block), &ctx->location);
    return 0;
}

inline int switch_every_instruction(uintptr_t) {
    return 1;
}

} // namespace task_programs
