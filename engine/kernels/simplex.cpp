// The simplex kernels. Basic values are never stored: row i of the inverse
// times b gives the value of the basic variable of row i.
//
// Arithmetic noise is told from zero by comparing a reduced cost or a column
// entry with the sum of the magnitudes it was computed from; a value below
// kNoise times that sum is cancellation and counts as zero. Without this a
// reduced cost of 1e-17 at an optimum with ties makes the method swap tied
// variables for ever, and a pivot on 1e-17 wrecks the inverse.
#include "engine/kernels/simplex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/kernels/kernel.h"

namespace kern {
namespace {

constexpr double kNoise = 4096 * kEps;

// The phase-1 objective below which the artificial variables count as zero,
// relative to the size of the terms of their values.
constexpr double kFeasible = 2.220446049250313e-15;

// Largest relative change of a right-hand side by one perturbation.
constexpr double kPerturb = 5e-8;

enum PhaseResult { PHASE_OPTIMAL, PHASE_UNBOUNDED, PHASE_CAPPED };

double cost_of(const SimplexTableau& t, const double* cost, ptrdiff_t v) {
    if (cost) return v < t.n ? cost[v] : 0.0;
    return v >= t.n + t.rows ? -1.0 : 0.0;
}

bool is_free(const SimplexTableau& t, const uint8_t* free_vars, ptrdiff_t v) {
    return free_vars && v < t.n && free_vars[v];
}

const double* inverse_row(const SimplexTableau& t, ptrdiff_t i) {
    return t.inverse + i * t.rows;
}

// Row i of the inverse times b: the value of the basic variable of row i,
// and the sum of the magnitudes of its terms.
double basic_value(const SimplexTableau& t, ptrdiff_t i, double* size = nullptr) {
    const double* row = inverse_row(t, i);
    double x = 0;
    double s = 0;
    for (ptrdiff_t k = 0; k < t.rows; ++k) {
        x += row[k] * t.b[k];
        s += std::fabs(row[k] * t.b[k]);
    }
    if (size) *size = s;
    return x;
}

// Entry k of column v: +-1 in its code row for a slack or artificial.
double entry(const SimplexTableau& t, ptrdiff_t v, ptrdiff_t k) {
    if (v < t.n) return t.a[k * t.n + v];
    int32_t code = t.codes[v - t.n];
    if (code >= 0) return code == k ? 1.0 : 0.0;
    return ~code == k ? -1.0 : 0.0;
}

// vec . a_v and the sum of the magnitudes |sizes_k a_kv|.
double dot_column(const SimplexTableau& t, ptrdiff_t v, const double* vec, const double* sizes,
                  double* size) {
    if (v >= t.n) {
        int32_t code = t.codes[v - t.n];
        ptrdiff_t k = code >= 0 ? code : ~code;
        *size = sizes[k];
        return code >= 0 ? vec[k] : -vec[k];
    }
    double s = 0;
    double mag = 0;
    for (ptrdiff_t k = 0; k < t.rows; ++k) {
        double a = t.a[k * t.n + v];
        s += vec[k] * a;
        mag += std::fabs(sizes[k] * a);
    }
    *size = mag;
    return s;
}

// (B^-1 a_v)_i and, through size, the magnitude of its terms. An entry of a
// slack or artificial column is an entry of the inverse itself, which
// carries the rounding of earlier updates: its size is that of its row.
double column_entry(const SimplexTableau& t, ptrdiff_t v, ptrdiff_t i, double* size) {
    const double* row = inverse_row(t, i);
    if (v >= t.n) {
        double mag = 0;
        for (ptrdiff_t k = 0; k < t.rows; ++k)
            mag += std::fabs(row[k]);
        double y = dot_column(t, v, row, row, size);
        *size = mag;
        return y;
    }
    double s = 0;
    double mag = 0;
    for (ptrdiff_t k = 0; k < t.rows; ++k) {
        double p = row[k] * t.a[k * t.n + v];
        s += p;
        mag += std::fabs(p);
    }
    *size = mag;
    return s;
}

bool is_noise(double value, double size) {
    return std::fabs(value) <= kNoise * size;
}

// Dual prices c_B' B^-1 and the magnitudes behind them.
void compute_prices(const SimplexTableau& t, const double* cost) {
    std::fill(t.prices, t.prices + t.rows, 0.0);
    std::fill(t.price_sizes, t.price_sizes + t.rows, 0.0);
    for (ptrdiff_t j = 0; j < t.rows; ++j) {
        double cb = cost_of(t, cost, t.basis[j]);
        if (cb == 0) continue;
        const double* row = inverse_row(t, j);
        for (ptrdiff_t k = 0; k < t.rows; ++k) {
            t.prices[k] += cb * row[k];
            t.price_sizes[k] += std::fabs(cb * row[k]);
        }
    }
}

// The right-hand sides move along the basic columns, b += B delta with
// delta >= 0, so every basic value grows by its delta: a degenerate vertex
// becomes a proper one, and a feasible problem stays feasible. Artificial and
// free basic variables keep their values. The final values are computed from
// the unperturbed b.
void perturb(const SimplexTableau& t, const uint8_t* free_vars, ptrdiff_t done) {
    for (ptrdiff_t j = 0; j < t.rows; ++j) {
        ptrdiff_t v = t.basis[j];
        if (v >= t.n + t.rows || is_free(t, free_vars, v)) continue;
        // A linear congruential sequence, in unsigned arithmetic.
        uint32_t l = static_cast<uint32_t>(done + j) * 1664525u + 1013904223u;
        double delta = (1 + l * 0x1p-32) * (kPerturb / 2);
        for (ptrdiff_t k = 0; k < t.rows; ++k)
            t.b[k] += delta * entry(t, v, k);
    }
}

PhaseResult run_phase(const SimplexTableau& t, const double* cost, const uint8_t* free_vars,
                      ptrdiff_t count, ptrdiff_t max_iterations) {
    ptrdiff_t degenerate = 0;
    for (ptrdiff_t it = 0; it < max_iterations; ++it) {
        switch (simplex_iterate(t, cost, free_vars, count)) {
        case SIMPLEX_OPTIMAL:
            return PHASE_OPTIMAL;
        case SIMPLEX_UNBOUNDED:
            return PHASE_UNBOUNDED;
        case SIMPLEX_STEP:
            degenerate = 0;
            break;
        default:
            if (degenerate > t.rows + t.n) {
                perturb(t, free_vars, it + 1);
                degenerate = 0;
            } else {
                ++degenerate;
            }
            break;
        }
    }
    return PHASE_CAPPED;
}

// After phase 1: the artificial variable of row f (at zero) leaves the basis
// for the non-artificial column with the largest entry in that row. When all
// entries are zero the row repeats others; its artificial then stays basic at
// zero, and no later column can move it.
void drive_out(const SimplexTableau& t, ptrdiff_t f, ptrdiff_t count) {
    ptrdiff_t best = -1;
    double best_abs = 0;
    for (ptrdiff_t p = 0; p < count; ++p) {
        ptrdiff_t v = t.nonbasic[p];
        if (v >= t.n + t.rows) continue;
        double size;
        double y = column_entry(t, v, f, &size);
        if (is_noise(y, size)) continue;
        if (std::fabs(y) > best_abs) {
            best = p;
            best_abs = std::fabs(y);
        }
    }
    if (best >= 0) simplex_pivot(t, best, f);
}

void fill(double* x, ptrdiff_t n, double value) {
    std::fill(x, x + n, value);
}

struct TwoPhaseLayout {
    double* inverse;
    double* column;
    double* prices;
    double* price_sizes;
    double* unperturbed; // b before any perturbation
    int32_t* codes;      // 2 rows
    int32_t* basis;
    int32_t* nonbasic; // n + rows

    TwoPhaseLayout(double* work, ptrdiff_t rows) {
        inverse = work;
        column = inverse + rows * rows;
        prices = column + rows;
        price_sizes = prices + rows;
        unperturbed = price_sizes + rows;
        double* ints = unperturbed + rows;
        codes = ints_in(ints);
        basis = codes + 2 * rows;
        nonbasic = basis + rows;
    }
};

} // namespace

int simplex_iterate(const SimplexTableau& t, const double* cost, const uint8_t* free_vars,
                    ptrdiff_t count) {
    compute_prices(t, cost);
    ptrdiff_t chosen = -1;
    bool up = true;
    double best = 0;
    for (ptrdiff_t p = 0; p < count; ++p) {
        ptrdiff_t v = t.nonbasic[p];
        double cv = cost_of(t, cost, v);
        double size;
        double d = cv - dot_column(t, v, t.prices, t.price_sizes, &size);
        if (is_noise(d, std::fabs(cv) + size)) continue;
        if (d > best) {
            chosen = p;
            up = true;
            best = d;
        } else if (is_free(t, free_vars, v) && -d > best) {
            chosen = p;
            up = false;
            best = -d;
        }
    }
    if (chosen < 0) return SIMPLEX_OPTIMAL;

    ptrdiff_t v = t.nonbasic[chosen];
    ptrdiff_t row = -1;
    double ratio = 0;
    for (ptrdiff_t i = 0; i < t.rows; ++i) {
        if (is_free(t, free_vars, t.basis[i])) continue;
        double size;
        double y = column_entry(t, v, i, &size);
        if (is_noise(y, size) || (up ? y < 0 : y > 0)) continue;
        double r = basic_value(t, i) / y;
        if (row < 0 || (up ? r < ratio : r > ratio)) {
            row = i;
            ratio = r;
        }
    }
    if (row < 0) return SIMPLEX_UNBOUNDED;
    simplex_pivot(t, chosen, row);
    return up && ratio > 0 ? SIMPLEX_STEP : SIMPLEX_DEGENERATE;
}

void simplex_pivot(const SimplexTableau& t, ptrdiff_t pos, ptrdiff_t row) {
    ptrdiff_t e = t.nonbasic[pos];
    t.nonbasic[pos] = t.basis[row];
    t.basis[row] = static_cast<int32_t>(e);
    double* y = t.column;
    for (ptrdiff_t i = 0; i < t.rows; ++i) {
        const double* inv = inverse_row(t, i);
        double s = 0;
        for (ptrdiff_t k = 0; k < t.rows; ++k)
            s += inv[k] * entry(t, e, k);
        y[i] = s;
    }
    double g = -1 / y[row];
    for (ptrdiff_t i = 0; i < t.rows; ++i)
        y[i] *= g;
    y[row] = -g;
    const double* pivot_row = inverse_row(t, row);
    for (ptrdiff_t i = 0; i < t.rows; ++i) {
        if (i == row || y[i] == 0) continue;
        double* inv = t.inverse + i * t.rows;
        for (ptrdiff_t k = 0; k < t.rows; ++k)
            inv[k] += y[i] * pivot_row[k];
    }
    double* inv = t.inverse + row * t.rows;
    for (ptrdiff_t k = 0; k < t.rows; ++k)
        inv[k] *= y[row];
}

ptrdiff_t simplex_two_phase_scratch(ptrdiff_t rows, ptrdiff_t n) {
    // TwoPhaseLayout's parts, counted rather than laid out from a null
    // pointer (offsets from null are undefined).
    return rows * rows + 4 * rows + doubles_for_ints(4 * rows + n);
}

bool simplex_two_phase(ptrdiff_t rows, double* a, double* b, const double* c,
                       const uint8_t* free_vars, ptrdiff_t n, double* x, double* work) {
    TwoPhaseLayout w(work, rows);
    int32_t* codes = w.codes;
    SimplexTableau t{n,          rows,      a,        b,        codes,        w.basis,
                     w.nonbasic, w.inverse, w.column, w.prices, w.price_sizes};
    ptrdiff_t count = n;
    for (ptrdiff_t j = 0; j < n; ++j)
        t.nonbasic[j] = static_cast<int32_t>(j);
    ptrdiff_t artificials = 0;
    for (ptrdiff_t i = 0; i < rows; ++i) {
        codes[i] = static_cast<int32_t>(i);
        t.basis[i] = static_cast<int32_t>(n + i);
        if (b[i] >= 0) continue;
        // b < 0, or NaN: the row is negated, its slack leaves for an artificial.
        for (ptrdiff_t j = 0; j < n; ++j)
            a[i * n + j] = -a[i * n + j];
        b[i] = -b[i];
        codes[i] = ~static_cast<int32_t>(i);
        codes[rows + artificials] = static_cast<int32_t>(i);
        t.nonbasic[count++] = static_cast<int32_t>(n + i);
        t.basis[i] = static_cast<int32_t>(n + rows + artificials);
        ++artificials;
    }
    for (ptrdiff_t i = 0; i < rows; ++i) {
        for (ptrdiff_t k = 0; k < rows; ++k)
            w.inverse[i * rows + k] = i == k ? 1.0 : 0.0;
    }
    std::copy(b, b + rows, w.unperturbed);

    if (artificials > 0) {
        PhaseResult r = run_phase(t, nullptr, free_vars, count, 100 * rows);
        if (r == PHASE_CAPPED) return false;
        if (r == PHASE_UNBOUNDED) {
            fill(x, n, INFINITY);
            return true;
        }
        for (ptrdiff_t f = 0; f < rows; ++f) {
            if (t.basis[f] < n + rows) continue;
            double size;
            double value = basic_value(t, f, &size);
            if (!(value < kFeasible * std::max(1.0, size))) {
                fill(x, n, std::numeric_limits<double>::quiet_NaN());
                return true;
            }
            drive_out(t, f, count);
        }
        // Phase 2 prices only the variables that are not artificial.
        ptrdiff_t kept = 0;
        for (ptrdiff_t p = 0; p < count; ++p) {
            if (t.nonbasic[p] < n + rows) t.nonbasic[kept++] = t.nonbasic[p];
        }
        count = kept;
    }

    PhaseResult r = run_phase(t, c, free_vars, count, 100 * rows + 1);
    if (r == PHASE_CAPPED) return false;
    if (r == PHASE_UNBOUNDED) {
        fill(x, n, INFINITY);
        return true;
    }
    // Perturbations only helped to find the basis: its values come from the
    // problem as given.
    std::copy(w.unperturbed, w.unperturbed + rows, b);
    fill(x, n, 0.0);
    for (ptrdiff_t i = 0; i < rows; ++i) {
        if (t.basis[i] < n) x[t.basis[i]] = basic_value(t, i);
    }
    return true;
}

namespace {

// Where simplex_solve's work goes: the standard form (room for a bound row per
// variable), the shifts, the work of the two phases, then two flag arrays.
struct SolveLayout {
    double* a;
    double* b;
    double* c;
    double* shift;
    double* phases;
    uint8_t* negated;
    uint8_t* free_vars;

    SolveLayout(double* work, ptrdiff_t n, ptrdiff_t m) {
        ptrdiff_t rows = m + n;
        a = work;
        b = a + rows * n;
        c = b + rows;
        shift = c + n;
        phases = shift + n;
        double* flags = phases + simplex_two_phase_scratch(rows, n);
        negated = scratch_as<uint8_t>(flags);
        free_vars = negated + n;
    }
};

} // namespace

ptrdiff_t simplex_solve_scratch(ptrdiff_t n, ptrdiff_t m) {
    // SolveLayout's parts, counted as in simplex_two_phase_scratch.
    ptrdiff_t rows = m + n;
    return rows * n + rows + 2 * n + simplex_two_phase_scratch(rows, n) +
           doubles_for<uint8_t>(2 * n);
}

bool simplex_solve(ptrdiff_t n, const double* a, const double* b, const double* c, ptrdiff_t m,
                   const double* lb, ptrdiff_t n_lb, const double* ub, ptrdiff_t n_ub, double* x,
                   double* work) {
    SolveLayout w(work, n, m);
    std::copy(a, a + m * n, w.a);
    std::copy(b, b + m, w.b);
    std::copy(c, c + n, w.c); // before x, which may be c, is written
    ptrdiff_t rows = m;
    for (ptrdiff_t j = 0; j < n; ++j) {
        w.shift[j] = 0;
        w.negated[j] = 0;
        w.free_vars[j] = 0;
        bool lower = j < n_lb && lb[j] != -INFINITY;
        bool upper = j < n_ub && ub[j] != INFINITY;
        if (lower) {
            // x = lb + x' with x' >= 0, and x' <= ub - lb as a row of its own.
            double l = lb[j];
            w.shift[j] = l;
            for (ptrdiff_t r = 0; r < rows; ++r)
                w.b[r] -= w.a[r * n + j] * l;
            if (upper) {
                std::fill(w.a + rows * n, w.a + (rows + 1) * n, 0.0);
                w.a[rows * n + j] = 1;
                w.b[rows] = ub[j] - l;
                ++rows;
            }
        } else if (upper) {
            // x = ub - x' with x' >= 0.
            double u = ub[j];
            w.shift[j] = u;
            w.negated[j] = 1;
            for (ptrdiff_t r = 0; r < rows; ++r) {
                w.b[r] -= w.a[r * n + j] * u;
                w.a[r * n + j] = -w.a[r * n + j];
            }
            w.c[j] = -w.c[j];
        } else {
            w.free_vars[j] = 1;
        }
    }
    if (!simplex_two_phase(rows, w.a, w.b, w.c, w.free_vars, n, x, w.phases)) return false;
    for (ptrdiff_t j = 0; j < n; ++j)
        x[j] = w.negated[j] ? w.shift[j] - x[j] : w.shift[j] + x[j];
    return true;
}

} // namespace kern
