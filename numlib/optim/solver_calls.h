// The steps the resumable solvers of numlib share (quad, integral, fminbnd,
// the simplex optimisers, fzero): a real row of state above the builtin's
// own inputs, posts of the function with the extra inputs copied behind the
// point, the function's scalar value read back, and the finish that leaves
// the outputs in place of everything from the first input up.
#pragma once

#include "engine/builtin.h"

// A fresh call that fails after pushing drops what it pushed (the values
// above the descriptor-stack mark), so that the instruction can run again.
int unwind_to(EngineContext* ctx, int32_t desc_mark, int st);

// Pushes a 1-by-n real row of zeros; *row points at its elements.
int push_state_row(EngineContext* ctx, int n, double** row);

// The elements of the plain real matrix at a depth; valid until the stacks
// change shape.
inline double* state_row(EngineContext* ctx, int depth) {
    return reinterpret_cast<double*>(value_payload(ctx, depth));
}

// Posts fun(v1..vp, e1..er) with one output: v1..vp are the `pushed` values
// on top, `above` state values lie under them, then the nargin inputs of the
// builtin, fun deepest; e1..er are copies of the inputs from index
// first_extra on.
int post_with_extras(EngineContext* ctx, int pushed, int above, int nargin, int first_extra);

// The same with the real scalar p as the only pushed value.
int post_real(EngineContext* ctx, double p, int above, int nargin, int first_extra);

// The function's value on top of a re-call with k results: the first one is
// kept, the others dropped; none at all is 126.
int take_one_result(EngineContext* ctx, int k);

// Pops the result as a real double scalar: 105 when it has another size,
// 46 when it is complex or of another class.
int pop_real_result(EngineContext* ctx, int k, double* y);

// Finishes with x on top and, as far as nargout asks, fval and the logical
// exitflag under it; `below` values (the state and the inputs) go.
int finish_scalars(EngineContext* ctx, int nargout, double x, double fval, bool flag, int below);

// Gathers the options of an optimiser given at input index `index`, when
// there are inputs from there on (options_parse_args over OptimOptions).
int gather_optim_options(EngineContext* ctx, int* nargin, int index);

// The settings the optimisers read from OptimOptions; the fields hold the
// optimiser's own fallbacks on entry. depth < 0: no options value.
struct OptimSettings {
    double tolx;
    double max_iter;
    double max_fun_evals;
    bool display;
};
int read_optim_settings(EngineContext* ctx, int depth, OptimSettings* s);

// The start of fminbnd and fzero, (fun, x, options, p1..pr): gathers and
// reads the options (s holds the fallbacks) and reads x, an interval
// [x1 x2] with x1 <= x2 (108 otherwise) or a start point, x1 = x2 (21 for
// other sizes). *n becomes the input count after gathering.
int start_on_interval(EngineContext* ctx, int* n, OptimSettings* s, double* x1, double* x2);

// sqrt(eps), the least TolX of the optimisers and the least tolerance of quad.
constexpr double kSqrtEps = 1.4901161193847656e-08;
