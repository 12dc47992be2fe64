// The response plots of linear time-invariant systems share one worker: it
// recognises the system (numerator and denominator rows, or A, B, C, D),
// the sampling period, frequencies, id, style and response options, writes
// one LTI record per system and hands each system to the builtin's sampler,
// which appends the curve (or, with outputs, returns the values).
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/commands/plots/line_plots.h"
#include "graphics/model/display_list.h"
#include "graphics/model/plot_style.h"
#include "graphics/model/subplot_record.h"

// One system as the sampler sees it. The arrays belong to the inputs on the
// stack; a sampler may change a state space's matrices in place.
struct LtiSystemDesc {
    int32_t kind; // 0 transfer function, 1 state space
    double* num;  // kind 0: coefficients from the first one kept
    double* den;
    int32_t num_degree, den_degree;
    double* a; // kind 1, each row by row
    double* b;
    double* c;
    double* d;
    int32_t nx, nu, ny;
};

// With nout < 1 the sampler appends its records at the list's write index
// (checking its room: 10001) and widens the subplot's limits; with outputs
// it may use the list's free room as scratch and pushes its outputs, the
// last first; with nout < 0 (a statement) it leaves the no-value marker
// (the worker drops whatever a plotting sampler leaves and pushes its own).
// `styles` holds one style per curve of the system. A sampler's 10001 over
// a lent list (subplot null) becomes a growth of the data stack.
using ResponseSampler = int (*)(EngineContext* ctx, int nout, const ListView& list,
                                LtiSystemDesc* system, bool discrete, double ts,
                                int options_position, const double* freq, int32_t freq_count,
                                const PlotStyle* styles, double id, int32_t index,
                                SubplotRecord* subplot);

struct ResponsePlotTraits {
    int32_t tf_opcode; // -1: no transfer functions
    int32_t ss_opcode; // -1: no state spaces
    ResponseSampler sampler;
    int32_t properness; // 0 any, 1 proper, 2 strictly proper (and D zero), 3 any with a pole
    bool single_input;
    bool discrete;
    bool sampling_period;
    bool frequency_vector;
    bool options;
};

// The builtins that share the worker, each with its fixed traits. Those
// whose sampler is still to come have a null sampler and answer 1000.
enum class ResponseBuiltin {
    bodemag,
    bodephase,
    nyquist,
    nichols,
    sigma,
    dbodemag,
    dbodephase,
    dnyquist,
    dnichols,
    dsigma,
    step,
    dstep,
    impulse,
    dimpulse,
    rlocus,
};
const ResponsePlotTraits& response_plot_traits(ResponseBuiltin builtin);

// Recognises the system, sampling period, frequencies, id, style and
// options among the nin inputs, writes one LTI record per system (when
// plotting) and calls the traits's sampler for each; the inputs leave the
// stack, under the outputs the sampler pushed. nout below 1 plots, below 0
// is a call as a statement; subplot (and the list's data) is null when
// there is none and outputs are requested: the sampler then gets a list
// lent from the upper half of the data stack's free room, so that its
// outputs, pushed from below, do not run over it while they are no larger
// than what it used of the list. An empty system (no rows, an empty
// numerator or denominator) calls no sampler and gives one [] per output.
int response_plot_worker(EngineContext* ctx, int nin, int nout, SubplotRecord* subplot,
                         const PlotStyle* default_style, const ResponsePlotTraits& traits,
                         const ListView& list);

// The response options: Delay, NegFreq, Offset, and the hidden Range and
// tOnly; ended by an OPT_END row.
extern const OptionDescriptor kResponseOptionTable[];

// A real matrix among the inputs, row by row.
struct RealMatrix {
    double* re = nullptr;
    int32_t rows = 0;
    int32_t cols = 0;

    double* row(int64_t i) const { return re + i * cols; }
    int64_t count() const { return int64_t(rows) * cols; }
};
// The matrix at `position`; the records hold real coefficients, so a
// complex one is refused (46) rather than cut to its real part.
int get_real_matrix(EngineContext* ctx, int position, RealMatrix* m);
// Leading exact zeros of a row of coefficients, at most count - 1 of them.
int32_t leading_zeros(const double* c, int32_t count);
// True when every value is finite.
bool all_finite(const double* v, int64_t count);
// The checks of one transfer function (rows with their leading zeros):
// 54 for a NaN or infinite coefficient, 53 for a zero denominator, and
// by properness (0 any, 1 proper, 2 strictly proper) 51 for a numerator
// of higher degree than the denominator, 52 for one of equal degree; a
// zero numerator passes.
int check_transfer_function(const double* num, int32_t num_cols, const double* den,
                            int32_t den_cols, int32_t properness);
inline bool input_is_plain(EngineContext* ctx, int position) {
    return desc_is_plain(value_descriptor(ctx, position));
}

// What follows a system among the inputs: the id, the response options
// and the style.
struct ResponseTrailing {
    double id = -1; // a named id read before; -1 lets a trailing one count
    int options_position = -1;
    PlotStyles styles;
};

// Reads the trailing inputs above the first *e (the system and its data)
// of the *n inputs: a plain value that is no named argument's as the id
// (unless out->id is set), the options gathered into one value on top
// (options_position 0) when allowed, and the first style from the top
// (based on default_style). *n counts the inputs left, *e those accounted
// for; 130 for a named argument left over.
int take_response_trailing(EngineContext* ctx, int* n, int* e, bool options_allowed,
                           const PlotStyle* default_style, ResponseTrailing* out);

// Reads the response options from the options value at options_position
// among the inputs (below 0: none; the worker keeps it on top, 0). Every
// given output is set to 0 first; each pointer may be null. range is two
// doubles: a Range of another count than 2 (or 0) gives 21. A Delay with
// the discrete flag is read, and a warning goes to standard error.
int ctl_response_opts(EngineContext* ctx, bool discrete, int options_position, double* delay,
                      double* offset, bool* neg_freq, bool* t_only, double* range);

// Reads the sampling period at `position`: 105 when not scalar, 46 when not
// real, 104 unless finite and above 0 (a sample count is derived from it).
int read_sampling_period(EngineContext* ctx, int position, double* ts);

// responseset: the visible response options with their defaults, or a copy
// of the options structure given with the name/value pairs after it
// applied.
int responseset_worker(EngineContext* ctx, int nargin);
