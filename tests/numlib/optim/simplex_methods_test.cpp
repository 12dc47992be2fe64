// fmincon's cost: a feasible point costs f whatever the weight, so that the
// weight's growth (to infinity, as tripling without a bound would reach at
// iteration 647) never makes a feasible cost NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numlib/optim/simplex_methods.h"

namespace {

TEST(FminconCost, FeasiblePointsCostFForAnyWeight) {
    const double inf = std::numeric_limits<double>::infinity();
    const double weights[] = {1, 3, 1e300, std::pow(3.0, 646), std::pow(3.0, 647), inf};
    for (double w : weights)
        for (double f : {0.0, -2.5, 1e10}) {
            EXPECT_EQ(fmincon_cost(f, w, 0), f) << "w " << w << " f " << f;
        }
}

TEST(FminconCost, ViolationsAddTheWeightedPenalty) {
    EXPECT_EQ(fmincon_cost(1, 3, 2), 7);
    EXPECT_EQ(fmincon_cost(1, kMaxPenaltyWeight, 1e-300), 2);
    EXPECT_EQ(fmincon_cost(1, kMaxPenaltyWeight, 1), 1 + 1e300);
}

TEST(FminconCost, MethodRecordsBySelector) {
    EXPECT_EQ(optim_method('m', 2)->cost == nullptr, false);
    EXPECT_EQ(optim_method('x', 2), nullptr);
    // fmincon: constraints up to 8 inputs, refused beyond.
    EXPECT_NE(optim_method('o', 8)->penalty, nullptr);
    EXPECT_EQ(optim_method('o', 9)->penalty, nullptr);
    EXPECT_EQ(optim_method('o', 9)->options_position, 9);
}

} // namespace
