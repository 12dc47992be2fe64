// Linear programming by a two-phase revised simplex method with an explicit
// basis inverse. The kernels maximise; bounds become shifts, mirrored
// variables and extra rows, and variables without bounds are free.
//
// Results: true with x solved, with every x_j NaN when the problem is
// infeasible, or with every x_j infinite when it is unbounded; false when an
// iteration cap was reached (the caller reports "Algorithm does not converge").
#pragma once

#include <cstddef>
#include <cstdint>

namespace kern {

// Doubles of work simplex_two_phase needs for `rows` rows and n variables.
ptrdiff_t simplex_two_phase_scratch(ptrdiff_t rows, ptrdiff_t n);

// Doubles of work simplex_solve needs for n variables and m rows.
ptrdiff_t simplex_solve_scratch(ptrdiff_t n, ptrdiff_t m);

// Maximises c'x subject to A x <= b (A m-by-n, row by row), lb_j <= x_j for
// j < n_lb and x_j <= ub_j for j < n_ub (-inf and +inf mean no bound). x may
// be the same array as c.
bool simplex_solve(ptrdiff_t n, const double* a, const double* b, const double* c, ptrdiff_t m,
                   const double* lb, ptrdiff_t n_lb, const double* ub, ptrdiff_t n_ub, double* x,
                   double* work);

// Maximises c'x subject to A x <= b (rows-by-n, both overwritten) and x >= 0
// except for variables flagged free (free_vars may be null). Degenerate steps
// in a row make it perturb b against cycling; the solution is then computed
// from the unperturbed b.
bool simplex_two_phase(ptrdiff_t rows, double* a, double* b, const double* c,
                       const uint8_t* free_vars, ptrdiff_t n, double* x, double* work);

// Variables are numbered 0..n-1 (structural), n..n+rows-1 (slack of each
// row) and from n + rows on (artificial). A slack or artificial column is a
// code: r for +1 in row r, ~r for -1 in row r; codes[v - n] belongs to v.
struct SimplexTableau {
    ptrdiff_t n;
    ptrdiff_t rows;
    const double* a;      // rows-by-n structural columns
    double* b;            // right-hand sides; basic values are inverse rows . b
    const int32_t* codes; // slacks, then artificials
    int32_t* basis;       // the basic variable of each row
    int32_t* nonbasic;    // the other variables
    double* inverse;      // rows-by-rows basis inverse
    double* column;       // rows doubles
    double* prices;       // rows doubles: the dual prices
    double* price_sizes;  // rows doubles: sums of the magnitudes behind them
};

enum SimplexStep : int {
    SIMPLEX_STEP = 0,       // a pivot with a positive step
    SIMPLEX_OPTIMAL = 1,    // no entering variable
    SIMPLEX_DEGENERATE = 2, // a pivot with a step that is not positive
    SIMPLEX_UNBOUNDED = 3,  // an entering variable that nothing limits
};

// One iteration over the first `count` non-basic variables: Dantzig pricing
// (free variables may also enter downwards), ratio test, pivot. A null cost
// prices phase 1 (-1 for every artificial variable).
int simplex_iterate(const SimplexTableau& t, const double* cost, const uint8_t* free_vars,
                    ptrdiff_t count);

// Non-basic[pos] enters the basis in place of the variable of `row`; the
// inverse is updated by one rank-one step. The pivot entry must not be zero.
void simplex_pivot(const SimplexTableau& t, ptrdiff_t pos, ptrdiff_t row);

} // namespace kern
