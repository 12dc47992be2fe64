// The distributions' names in lookup order (the first exact, case-sensitive
// match wins) and their parameter counts.
#include <cstring>

#include "numlib/stats/distributions.h"

namespace {

// Rows follow DistributionId's order, because find_distribution returns a row's index as the id.
constexpr DistributionRecord kDistributions[kDistributionCount] = {
    {{"norm", "normal"}, 2, true},     {{"unif", "uniform"}, 2, true},
    {{"chi2", "chisquare"}, 1, false}, {{"student", "t"}, 1, false},
    {{"f", nullptr}, 2, false},        {{"exp", "exponential"}, 1, false},
    {{"beta", nullptr}, 2, false},     {{"rayl", "rayleigh"}, 1, false},
    {{"cauchy", nullptr}, 2, false},   {{"chi", nullptr}, 1, false},
    {{"gamma", nullptr}, 2, false},    {{"half-normal", nullptr}, 1, false},
    {{"laplace", nullptr}, 2, false},  {{"logn", "lognormal"}, 2, true},
    {{"nakagami", nullptr}, 2, false}, {{"weib", "weibull"}, 2, false},
};

bool same_name(const char* a, const char* name, int32_t n) {
    // A null name never matches, and the length test rejects entries that only begin with the n
    // bytes: "chi" with n 3 does not match "chi2". The bytes at `name` need no terminator.
    return a && std::strlen(a) == size_t(n) && std::memcmp(a, name, size_t(n)) == 0;
}

} // namespace

int find_distribution(const char* name, int32_t n) {
    for (int id = 0; id < kDistributionCount; ++id)
        if (same_name(kDistributions[id].names[0], name, n) ||
            same_name(kDistributions[id].names[1], name, n))
            return id;
    return -1;
}

// There is no bounds check, so id must lie in [0, kDistributionCount).
const DistributionRecord& distribution_record(int id) {
    return kDistributions[id];
}
