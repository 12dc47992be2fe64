/*
 * Defines the five frequency-response samplers so that each ignores all its arguments and returns
 * ST_NOT_SUPPORTED, writing no records and pushing no outputs.
 */
#include "graphics/commands/freq_samplers.h"

// Stand-ins until the frequency samplers land.
#define OZM_SAMPLER_STAND_IN(name)                                                                 \
    int name(EngineContext*, int, const ListView&, LtiSystemDesc*, bool, double, int,              \
             const double*, int32_t, const PlotStyle*, double, int32_t, SubplotRecord*) {          \
        return ST_NOT_SUPPORTED;                                                                   \
    }
// The macro's unnamed parameters follow OZM_RESPONSE_SAMPLER's types in order, so each expansion
// matches its header declaration.
OZM_SAMPLER_STAND_IN(freq_sampler_mag)
OZM_SAMPLER_STAND_IN(freq_sampler_phase)
OZM_SAMPLER_STAND_IN(freq_sampler_sigma)
OZM_SAMPLER_STAND_IN(nyquist_sampler)
OZM_SAMPLER_STAND_IN(nichols_sampler)
