// The samplers of the frequency responses: Bode magnitude and phase and
// singular values over 200 frequencies of the current view, Nyquist and
// Nichols curves sampled adaptively. Each is a ResponseSampler.
#pragma once

#include "graphics/commands/response_plots.h"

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
