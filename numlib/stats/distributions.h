// The table of distributions that pdf, cdf, icdf and random look up by name,
// and the scalar kernels of each. A kernel writes NaN for a domain error and
// still succeeds; it fails only where an iteration runs out, an inner kernel
// fails, or (uniform) the bounds are reversed.
#pragma once

#include <cstdint>

#include "numlib/random/random.h"

enum DistributionId : int {
    DIST_NORM,
    DIST_UNIF,
    DIST_CHI2,
    DIST_T,
    DIST_F,
    DIST_EXP,
    DIST_BETA,
    DIST_RAYL,
    DIST_CAUCHY,
    DIST_CHI,
    DIST_GAMMA,
    DIST_HALF_NORMAL,
    DIST_LAPLACE,
    DIST_LOGN,
    DIST_NAKAGAMI,
    DIST_WEIB,
    kDistributionCount,
};

struct DistributionRecord {
    const char* names[2]; // the second may be null
    int params;           // 1 or 2
    bool defaults;        // (0, 1) for both parameters in pdf, cdf and icdf
};

// The id of the distribution called exactly `name` (n bytes) in lookup
// order, or -1.
int find_distribution(const char* name, int32_t n);
const DistributionRecord& distribution_record(int id);

using DistributionKernel = bool (*)(double x, double p1, double p2, double* out);
using DrawKernel = bool (*)(RandState* s, double p1, double p2, double* out);

// Indexed by DistributionId; an icdf entry is null where there is none.
extern const DistributionKernel kPdfKernels[kDistributionCount];
extern const DistributionKernel kCdfKernels[kDistributionCount];
extern const DistributionKernel kIcdfKernels[kDistributionCount];
extern const DrawKernel kDrawKernels[kDistributionCount];

// Whether random's draws take the parameters of a family: DRAW_NAN makes
// the draw NaN, as the densities are for such parameters.
enum DrawCheck { DRAW_OK, DRAW_NAN };
DrawCheck draw_parameters(int id, double p1, double p2);

// Shared by the icdf kernels of t, F and chi-square.
bool beta_icdf(double p, double a, double b, double* out);
bool gamma_icdf(double p, double a, double b, double* out);
