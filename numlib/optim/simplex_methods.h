// The method records of the Nelder-Mead optimisers: where each finds its
// options, which extra input its function receives, how the function's
// result becomes a cost and which penalty is added (fmincon's linear
// constraints and bounds).
#pragma once

#include <cstdint>

#include "engine/builtin.h"

// Where a method's inputs lie while it posts or reads a result: the
// builtin's nargin inputs, fun deepest, with `above` values over the last
// (the state values and the point or the result on top).
struct SimplexInputs {
    int nargin;
    int above;
    // The depth of input i.
    int depth(int i) const { return nargin - 1 - i + above; }
};

enum SimplexOutputMode : uint8_t {
    OUTPUT_COST = 0,
    OUTPUT_VECTOR = 1,  // the second output is the function's result at x
    OUTPUT_CHECKED = 2, // that result must be small too for success
};

struct OptimMethodRecord {
    char selector;
    int options_position;
    int gathering_position;
    int call_inputs;
    uint8_t output_mode;
    // Turns the result on top into the cost (before fmincon's penalty).
    // Leaves the result in place (the caller removes or keeps it).
    int (*cost)(EngineContext* ctx, SimplexInputs in, double* cost);
    // Pushes the inputs that follow x in each call (none, or refuses).
    int (*extra)(EngineContext* ctx, SimplexInputs in);
    // The penalty of the point x of n coordinates (null: none).
    int (*penalty)(EngineContext* ctx, SimplexInputs in, const double* x, int64_t n, double* p);
};

// The record for a builtin's selector and input count; null for an unknown
// selector.
const OptimMethodRecord* optim_method(uintptr_t selector, int nargin);

// fmincon's cost: the weighted penalty counts only where there is one, so
// an infinite weight never turns a feasible point's cost into NaN.
double fmincon_cost(double f, double w, double penalty);

// The weight triples each iteration up to this bound.
constexpr double kMaxPenaltyWeight = 1e300;
