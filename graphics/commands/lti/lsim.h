// lsim and dlsim: the response of a linear system to an input given as
// samples, one polyline record per output and no system record. A
// continuous system is discretised with a first-order hold at the plot
// step, so an input linear between its samples is followed exactly.
#pragma once

#include <cstdint>

#include "graphics/commands/lti/time_responses.h"

// lsim (discrete false) and dlsim over the nin inputs. Without a subplot
// (outputs outside any figure) the sampler is lent a list on the data
// stack.
int lsim_worker(EngineContext* ctx, bool discrete, int nin, int nout, SubplotRecord* subplot,
                const ListView& list, const PlotStyle* default_style);

// One system: ns input samples u (a transfer function: one per sample; a
// state space: ns rows of nu), their times t (lsim) or the sampling period
// ts (dlsim), the initial state x0 (state space, or null). styles holds
// one style per curve; a transfer function's curve has `index`, a state
// space's curves 1, 2, ...
int lsim_plot(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
              bool discrete, int64_t ns, const double* t, const double* u, const double* x0,
              int options_position, const PlotStyle* styles, SubplotRecord* subplot, double ts,
              double id, double index);
// The same after the options are read.
int lsim_sample(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                bool discrete, int64_t ns, const double* t, const double* u, const double* x0,
                const TimeOptions& opt, const PlotStyle* styles, SubplotRecord* subplot, double ts,
                double id, double index);
