// fmincon's penalty: an augmented Lagrangian that costs a feasible point
// nothing whatever the weight, and the method records.
#include <gtest/gtest.h>

#include <cmath>

#include "numlib/optim/simplex_methods.h"

namespace {

Multipliers with(double* lambda, double w, bool update) {
    Multipliers p;
    p.lambda = lambda;
    p.w = w;
    p.update = update;
    return p;
}

TEST(FminconPenalty, FeasiblePointsCostNothingAtAnyWeight) {
    double lambda[2] = {0, 0};
    for (double w : {1.0, 3.0, kMaxPenaltyWeight}) {
        Multipliers p = with(lambda, w, false);
        p.add(-5, false);
        p.add(0, true);
        EXPECT_EQ(p.term, 0) << "w " << w;
        EXPECT_EQ(p.violation, 0);
    }
}

TEST(FminconPenalty, WithoutMultipliersTheTermIsTheWeightedSquares) {
    double lambda[3] = {0, 0, 0};
    Multipliers p = with(lambda, 3, false);
    p.add(2, false);
    p.add(-1, true);
    p.add(-7, false);
    EXPECT_EQ(p.term, 3 * (4 + 1));
    EXPECT_EQ(p.violation, 5);
}

// min (x - 2)^2 subject to x <= 1: the multiplier is 2, and at it the
// penalised minimum is the constrained one whatever the weight.
TEST(FminconPenalty, TheExactMultiplierStandsStill) {
    for (double w : {0.5, 1.0, 10.0}) {
        double lambda[1] = {2};
        Multipliers p = with(lambda, w, true);
        p.add(0, false);
        EXPECT_EQ(lambda[0], 2);
        EXPECT_EQ(p.shift, 0);
        // The term's slope at x = 1 cancels f's: (g (w g + l))' = l at g = 0.
        Multipliers q = with(lambda, w, false);
        q.add(1e-6, false);
        EXPECT_NEAR(q.term / 1e-6, 2, 1e-4);
    }
}

TEST(FminconPenalty, MultipliersStayBounded) {
    double lambda[1] = {0};
    Multipliers p = with(lambda, kMaxPenaltyWeight, true);
    p.add(1e300, false);
    EXPECT_EQ(lambda[0], kMaxMultiplier);
    Multipliers q = with(lambda, kMaxPenaltyWeight, false);
    q.add(-1e300, false);
    EXPECT_TRUE(std::isfinite(q.term));
}

TEST(SimplexMethods, MethodRecordsBySelector) {
    EXPECT_EQ(optim_method('m', 2)->cost == nullptr, false);
    EXPECT_EQ(optim_method('x', 2), nullptr);
    // fmincon: options as the ninth input, nonlinear constraints refused.
    EXPECT_NE(optim_method('o', 8)->penalty, nullptr);
    EXPECT_NE(optim_method('o', 9)->penalty, nullptr);
    EXPECT_EQ(optim_method('o', 9)->options_position, 8);
    EXPECT_EQ(optim_method('o', 9, true)->penalty, nullptr);
    EXPECT_EQ(optim_method('o', 9, true)->options_position, 9);
}

} // namespace
