// Linear programs through the simplex kernels: bounds of every kind, free
// variables, infeasible and unbounded problems, degenerate and cycling-prone
// problems, and equalities written as pairs of rows with redundant ones.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/kernels/simplex.h"

namespace {

// Marks an unbounded direction in an expected solution; expect_solution compares it with exact
// equality, so the kernel must write a true infinity with the listed sign.
const double kInf = std::numeric_limits<double>::infinity();
// An expected NaN in every entry marks an infeasible problem; the check only uses isnan, so any
// NaN passes.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One table entry. a holds the rows of a x <= b one after another, so the row count m is b.size()
// and a must hold m * n values. An empty lb or ub is passed with length zero.
struct Lp {
    std::string name;
    int n;
    std::vector<double> a; // m rows of n
    std::vector<double> b;
    std::vector<double> c; // maximised
    std::vector<double> lb, ub;
    std::vector<double> x; // expected: numbers, all NaN or infinities
};

// Equality rows e'x = r as the pair e'x <= r, -e'x <= -r.
void add_equality(Lp& lp, const std::vector<double>& row, double rhs) {
    // row must hold lp.n entries, since a is read in rows of n. Each call adds two rows to m, and
    // only e'x = r satisfies both of them.
    for (double s : {1.0, -1.0}) {
        for (double v : row)
            lp.a.push_back(s * v);
        lp.b.push_back(s * rhs);
    }
}

// Transportation: supplies to demands at unit costs, minimised; every row and
// column sum an equality, one of them implied by the others.
Lp transport(const std::string& name, const std::vector<double>& supply,
             const std::vector<double>& demand, const std::vector<double>& cost,
             const std::vector<double>& x) {
    // Variable i * d + j is the amount shipped from supply i to demand j, so the variables are
    // laid out supply-major.
    int s = static_cast<int>(supply.size()), d = static_cast<int>(demand.size());
    // Fields follow Lp order: a, b and c start empty and are filled below, every lower bound is
    // zero, ub stays empty, and x is the expected shipment plan.
    Lp lp{name, s * d, {}, {}, {}, std::vector<double>(s * d, 0.0), {}, x};
    // Costs are negated because the kernel maximises; the maximum of -cost'x is the minimum cost.
    // In the transportation case the expected plan costs 20*6 + 10*9 + 5*12 + 15*13 = 465.
    for (double v : cost)
        lp.c.push_back(-v);
    for (int i = 0; i < s; ++i) {
        std::vector<double> row(s * d, 0.0);
        for (int j = 0; j < d; ++j)
            row[i * d + j] = 1;
        add_equality(lp, row, supply[i]);
    }
    // With equal totals, as in 20 + 30 = 10 + 25 + 15 = 50, the last demand equality follows from
    // the others, so the kernel must cope with a redundant pair of rows.
    for (int j = 0; j < d; ++j) {
        std::vector<double> row(s * d, 0.0);
        for (int i = 0; i < s; ++i)
            row[i * d + j] = 1;
        add_equality(lp, row, demand[j]);
    }
    return lp;
}

// Entries follow Lp field order: name, n, a, b, c, lb, ub, x. In "bounded" the rows are x0 <= 4, 2
// x1 <= 12 and 3 x0 + 2 x1 <= 18, and 3 x0 + 5 x1 peaks at (2, 6). In "both bounds" x0 sits at its
// upper bound 3, and x0 + 2 x1 <= 10 then gives x1 = 3.5.
std::vector<Lp> cases() {
    // "infeasible" asks for x0 <= 1 and -x0 <= -2. "infeasible bounds" has lower bound 4 above
    // upper bound 3. "unbounded" lets x0 and x1 grow together along x0 - x1 <= 1.
    std::vector<Lp> v = {
        {"bounded", 2, {1, 0, 0, 2, 3, 2}, {4, 12, 18}, {3, 5}, {0, 0}, {}, {2, 6}},
        {"free variables", 2, {1, 1, 1, -1}, {4, 2}, {2, 1}, {}, {}, {3, 1}},
        {"free variable entering downwards", 1, {-1}, {3}, {-1}, {}, {}, {-3}},
        {"both bounds", 2, {1, 2}, {10}, {1, 1}, {1, 0}, {3, 5}, {3, 3.5}},
        {"lower bound above zero", 2, {1, 1}, {10}, {-1, -2}, {2, 3}, {}, {2, 3}},
        {"upper bound only", 1, {-1}, {5}, {-1}, {-kInf}, {3}, {-5}},
        {"upper bound only, no rows", 1, {}, {}, {1}, {-kInf}, {7}, {7}},
        {"no rows, zero cost", 2, {}, {}, {0, 0}, {}, {}, {0, 0}},
        {"no rows, bounded below", 2, {}, {}, {-1, -3}, {1, -2}, {}, {1, -2}},
        {"no rows, free with cost", 2, {}, {}, {0, -1}, {}, {}, {kInf, kInf}},
        {"infeasible", 1, {1, -1}, {1, -2}, {1}, {0}, {}, {kNaN}},
        {"infeasible bounds", 1, {1}, {10}, {1}, {4}, {3}, {kNaN}},
        {"unbounded", 2, {1, -1}, {1}, {1, 1}, {0, 0}, {}, {kInf, kInf}},
        {"unbounded mirrored", 1, {}, {}, {-1}, {-kInf}, {5}, {-kInf}},
        {"degenerate vertex",
         2,
         {1, 0, 0, 1, 1, 1, 2, 1, 1, 2},
         {1, 1, 2, 3, 3},
         {1, 1},
         {0, 0},
         {},
         {1, 1}},
        {"Beale's cycling example",
         4,
         {0.25, -60, -0.04, 9, 0.5, -90, -0.02, 3, 0, 0, 1, 0},
         {0, 0, 1},
         {0.75, -150, 0.02, -6},
         {0, 0, 0, 0},
         {},
         {0.04, 0, 1, 0}},
        {"Chvatal's cycling example",
         4,
         {0.5, -5.5, -2.5, 9, 0.5, -1.5, -0.5, 1, 1, 0, 0, 0},
         {0, 0, 1},
         {10, -57, -9, -24},
         {0, 0, 0, 0},
         {},
         {1, 0, 1, 0}},
        // Phase 1 replays the cycling, and only the optimum is feasible (the
        // last row pins x0 = 1 with the third).
        {"cycling in phase 1",
         4,
         {0.5, -5.5, -2.5, 9, 0.5, -1.5, -0.5, 1, 1, 0, 0, 0, -10, 57, 9, 24, -1, 0, 0, 0},
         {0, 0, 1, -1, -1},
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {},
         {1, 0, 1, 0}},
    };
    // Maximise x0 under x0 + x1 = 4, its doubled copy, and the plain row x0 - x1 <= 0 added below.
    // x0 <= x1 then caps x0 at 2, with x1 = 2.
    Lp pair{"equality pair with a redundant copy", 2, {}, {}, {1, 0}, {0, 0}, {}, {2, 2}};
    add_equality(pair, {1, 1}, 4);
    add_equality(pair, {2, 2}, 8);
    pair.a.insert(pair.a.end(), {1, -1});
    pair.b.push_back(0);
    v.push_back(pair);
    // The pair fixes x0 = 1, the only feasible point, so the cost of -1 does not affect the
    // answer.
    Lp single{"single equality pair", 1, {}, {}, {-1}, {}, {}, {1}};
    add_equality(single, {1}, 1);
    v.push_back(single);
    v.push_back(transport("transportation", {20, 30}, {10, 25, 15}, {8, 6, 10, 9, 12, 13},
                          {0, 20, 0, 10, 5, 15}));
    // The expected assignment pairs 0 with 1, 1 with 0 and 2 with 2, at unit costs 1 + 2 + 2, each
    // carrying all 10 units.
    v.push_back(transport("assignment", {10, 10, 10}, {10, 10, 10}, {4, 1, 3, 2, 0, 5, 3, 2, 2},
                          {0, 10, 0, 10, 0, 0, 0, 0, 10}));
    return v;
}

struct Solved {
    bool ok;
    std::vector<double> x;
};

// c is copied because the kernel may write into it. With x_in_c the copy also receives the
// solution, so cost and output share one buffer.
Solved solve(const Lp& lp, bool x_in_c = false) {
    int m = static_cast<int>(lp.b.size());
    std::vector<double> work(kern::simplex_solve_scratch(lp.n, m));
    // Entries start at -99 so that any entry the kernel leaves unwritten shows up in the
    // comparison.
    std::vector<double> x(lp.n, -99.0);
    std::vector<double> c = lp.c;
    double* out = x_in_c ? c.data() : x.data();
    bool ok = kern::simplex_solve(lp.n, lp.a.data(), lp.b.data(), c.data(), m, lp.lb.data(),
                                  static_cast<ptrdiff_t>(lp.lb.size()), lp.ub.data(),
                                  static_cast<ptrdiff_t>(lp.ub.size()), out, work.data());
    return {ok, x_in_c ? c : x};
}

void expect_solution(const Lp& lp, const std::vector<double>& x) {
    for (int j = 0; j < lp.n; ++j) {
        double want = lp.x[j];
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(x[j])) << lp.name << " x" << j << " = " << x[j];
        } else if (std::isinf(want)) {
            EXPECT_EQ(x[j], want) << lp.name << " x" << j;
        } else {
            // Perturbations against cycling move the answer by far less.
            EXPECT_NEAR(x[j], want, 1e-6) << lp.name << " x" << j;
        }
    }
}

// ok is asserted even for the infeasible and unbounded entries, whose outcome is read from x
// rather than from the return value. A failed assertion ends the loop at that entry.
TEST(SimplexKernel, LinearProgramTable) {
    for (const Lp& lp : cases()) {
        Solved s = solve(lp);
        ASSERT_TRUE(s.ok) << lp.name;
        expect_solution(lp, s.x);
    }
}

// Same table, with the solution written over the cost array that was passed in.
TEST(SimplexKernel, SolutionMayOverwriteCost) {
    for (const Lp& lp : cases()) {
        Solved s = solve(lp, true);
        ASSERT_TRUE(s.ok) << lp.name;
        expect_solution(lp, s.x);
    }
}

TEST(SimplexKernel, NaNRightHandSideIsInfeasible) {
    // The second right-hand side is NaN, and the whole solution is expected to be NaN, as for an
    // infeasible problem.
    Lp lp{"nan", 2, {1, 1, 1, -1}, {4, kNaN}, {1, 1}, {0, 0}, {}, {kNaN, kNaN}};
    Solved s = solve(lp);
    ASSERT_TRUE(s.ok);
    expect_solution(lp, s.x);
}

// Random feasible problems with equalities written as pairs and repeated:
// the solution satisfies every row, and no feasible problem comes back
// infeasible or unfinished.
TEST(SimplexKernel, RandomEqualityProblemsStayFeasible) {
    unsigned seed = 1;
    // A fixed linear congruential sequence, so every run sees the same 40 problems.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 16) % 7) - 2; // -2..4
    };
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 5;
        std::vector<double> point(n);
        // fabs folds -2..4 into 0..4, inside the bounds 0..6, so point is feasible by
        // construction.
        for (double& p : point)
            p = std::fabs(next());
        Lp lp{"random " + std::to_string(trial), n, {}, {}, {}, std::vector<double>(n, 0.0),
              std::vector<double>(n, 6.0),       {}};
        for (int r = 0; r < 3; ++r) {
            std::vector<double> row(n);
            // rhs is the row evaluated at point, so every equality holds there. For example, row
            // (1, 0, -2, 0, 3) at point (2, 1, 1, 0, 1) gives 2 - 2 + 3 = 3.
            double rhs = 0;
            for (int j = 0; j < n; ++j) {
                row[j] = next();
                rhs += row[j] * point[j];
            }
            add_equality(lp, row, rhs);
            // The first equality is added twice, giving 4 + 2 + 2 = 8 rows.
            if (r == 0) add_equality(lp, row, rhs); // a repeated equality
        }
        for (int j = 0; j < n; ++j)
            lp.c.push_back(next());
        Solved s = solve(lp);
        ASSERT_TRUE(s.ok) << lp.name;
        int m = static_cast<int>(lp.b.size());
        // Checking every inequality row covers both halves of each equality pair.
        for (int r = 0; r < m; ++r) {
            double lhs = 0;
            for (int j = 0; j < n; ++j)
                lhs += lp.a[r * n + j] * s.x[j];
            ASSERT_LE(lhs, lp.b[r] + 1e-6) << lp.name << " row " << r;
        }
        for (int j = 0; j < n; ++j) {
            ASSERT_GE(s.x[j], -1e-6) << lp.name;
            ASSERT_LE(s.x[j], 6 + 1e-6) << lp.name;
        }
        // point is feasible, so a maximum found by the kernel can score no lower than point does.
        double got = 0, known = 0;
        for (int j = 0; j < n; ++j) {
            got += lp.c[j] * s.x[j];
            known += lp.c[j] * point[j];
        }
        EXPECT_GE(got, known - 1e-6) << lp.name << ": worse than a known feasible point";
    }
}

} // namespace
