// The coefficients of the embedded Runge-Kutta pairs: Dormand-Prince 5(4)
// with a fourth-order continuous extension, Bogacki-Shampine 3(2) with a
// third-order one. Both have the first-same-as-last property: the last
// stage is evaluated at the new solution, with the weights b.
#include "numlib/ode/ode.h"

// clang-format off
const double kDormandPrince[] = {
    5, 4, 1.0 / 5, 4,
    // nodes c2..c6
    1.0 / 5, 3.0 / 10, 4.0 / 5, 8.0 / 9, 1,
    // b1..b6
    35.0 / 384, 0, 500.0 / 1113, 125.0 / 192, -2187.0 / 6784, 11.0 / 84,
    // e1..e7: b minus the fourth-order weights
    71.0 / 57600, 0, -71.0 / 16695, 71.0 / 1920, -17253.0 / 339200, 22.0 / 525, -1.0 / 40,
    // couplings, column j: a(2..6, j+1)
    1.0 / 5, 3.0 / 40, 44.0 / 45, 19372.0 / 6561, 9017.0 / 3168,
    0, 9.0 / 40, -56.0 / 15, -25360.0 / 2187, -355.0 / 33,
    0, 0, 32.0 / 9, 64448.0 / 6561, 46732.0 / 5247,
    0, 0, 0, -212.0 / 729, 49.0 / 176,
    0, 0, 0, 0, -5103.0 / 18656,
    // continuous extension, stages 1..7
    1, -183.0 / 64, 37.0 / 12, -145.0 / 128,
    0, 0, 0, 0,
    0, 1500.0 / 371, -1000.0 / 159, 1000.0 / 371,
    0, -125.0 / 32, 125.0 / 12, -375.0 / 64,
    0, 9477.0 / 3392, -729.0 / 106, 25515.0 / 6784,
    0, -11.0 / 7, 11.0 / 3, -55.0 / 28,
    0, 3.0 / 2, -4, 5.0 / 2,
};

const double kBogackiShampine[] = {
    2, 3, 1.0 / 3, 1,
    // nodes c2, c3
    1.0 / 2, 3.0 / 4,
    // b1..b3
    2.0 / 9, 1.0 / 3, 4.0 / 9,
    // e1..e4: b minus the second-order weights
    2.0 / 9 - 7.0 / 24, 1.0 / 3 - 1.0 / 4, 4.0 / 9 - 1.0 / 3, -1.0 / 8,
    // couplings, column j: a(2..3, j+1)
    1.0 / 2, 0,
    0, 3.0 / 4,
    // continuous extension, stages 1..4
    1, -4.0 / 3, 5.0 / 9,
    0, 1, -2.0 / 3,
    0, 4.0 / 3, -8.0 / 9,
    0, -1, 1,
};
// clang-format on
