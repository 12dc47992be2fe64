// The samplers of the frequency responses: Bode magnitude and phase and
// singular values over 200 frequencies of the current view, Nyquist and
// Nichols curves sampled adaptively. Each is a ResponseSampler.
#pragma once

#include <cstdint>

#include "graphics/commands/lti/response_plots.h"

#define OZM_RESPONSE_SAMPLER(name)                                                                 \
    int name(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,            \
             bool discrete, double ts, int options_position, const double* freq,                   \
             int32_t freq_count, const PlotStyle* styles, double id, int32_t index,                \
             SubplotRecord* subplot)

OZM_RESPONSE_SAMPLER(freq_sampler_mag);
OZM_RESPONSE_SAMPLER(freq_sampler_phase);
OZM_RESPONSE_SAMPLER(freq_sampler_sigma);
OZM_RESPONSE_SAMPLER(nyquist_sampler);
OZM_RESPONSE_SAMPLER(nichols_sampler);

// The response options the samplers read with ctl_response_opts.
struct FreqOptions {
    double delay = 0; // continuous systems only
    bool neg_freq = false;
    double range[2] = {0, 0};
};

// The Bode and singular-value sampler behind the three entries above; kind
// 'm' magnitude, 'p' phase (radians, unwrapped), 's' singular values.
int freq_response_plot(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                       bool discrete, double ts, int options_position, const double* freq,
                       int32_t freq_count, const PlotStyle* styles, double id, int32_t index,
                       SubplotRecord* subplot, char kind);

// Balances A in place (T^-1 A T with T = diag(scale), powers of two) and
// carries T into B (rows divided) and C (columns multiplied); D stays. The
// response is unchanged. scale holds nx doubles.
void ss_balance_system(LtiSystemDesc* system, double* scale);

// The samplers after reading their options: the Bode and singular-value
// curves, and the Nyquist (nichols false) or Nichols curve.
int freq_response_sample(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                         bool discrete, double ts, const FreqOptions& opt, const double* freq,
                         int32_t freq_count, const PlotStyle* styles, double id, int32_t index,
                         SubplotRecord* subplot, char kind);
int frequency_curve(EngineContext* ctx, int nout, const ListView& list, LtiSystemDesc* system,
                    bool discrete, double ts, const FreqOptions& opt, const double* freq,
                    int32_t freq_count, const PlotStyle* styles, double id, int32_t index,
                    SubplotRecord* subplot, bool nichols);
