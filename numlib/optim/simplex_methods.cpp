// The method records of the Nelder-Mead optimisers, their costs, extra
// inputs and fmincon's penalty.
#include "numlib/optim/simplex_methods.h"

#include <algorithm>
#include <cmath>

namespace {

int scalar_cost(EngineContext* ctx, SimplexInputs, double* cost) {
    return arg_get_real_scalar(ctx, 0, cost);
}

// The result as a real double array of any shape.
int result_elements(EngineContext* ctx, int depth, int64_t* count, double** re) {
    int nd;
    int32_t dims[kMaxDims];
    double* im;
    if (int st = arg_get_ndarray(ctx, depth, &nd, dims, count, re, &im)) return st;
    return im != nullptr ? ST_WRONG_TYPE : 0;
}

int squares_cost(EngineContext* ctx, SimplexInputs, double* cost) {
    int64_t n;
    double* r;
    if (int st = result_elements(ctx, 0, &n, &r)) return st;
    double sum = 0;
    for (int64_t i = 0; i < n; ++i)
        sum += r[i] * r[i];
    *cost = sum;
    return 0;
}

// lsqcurvefit: the squared differences from ydata, input 3.
int data_cost(EngineContext* ctx, SimplexInputs in, double* cost) {
    int64_t n, m;
    double *r, *y;
    if (int st = result_elements(ctx, 0, &n, &r)) return st;
    if (int st = result_elements(ctx, in.depth(3), &m, &y)) return st;
    if (n != m) return ST_INCOMPATIBLE_SIZE;
    double sum = 0;
    for (int64_t i = 0; i < n; ++i)
        sum += (r[i] - y[i]) * (r[i] - y[i]);
    *cost = sum;
    return 0;
}

int no_extra(EngineContext*, SimplexInputs) {
    return 0;
}

// lsqcurvefit: a copy of xdata, input 2, under the pushed point.
int xdata_extra(EngineContext* ctx, SimplexInputs in) {
    return stack_dup(ctx, in.depth(2), 1);
}

int refuse_extra(EngineContext*, SimplexInputs) {
    return ST_NOT_SUPPORTED;
}

// A constraint matrix or vector given at input i, [] or absent: null.
struct Operand {
    int32_t rows = 0, cols = 0;
    double* re = nullptr;
};

int operand(EngineContext* ctx, SimplexInputs in, int i, Operand* o) {
    if (i >= in.nargin) return 0;
    double* im;
    if (int st = arg_get_matrix(ctx, in.depth(i), &o->rows, &o->cols, &o->re, &im))
        return as_overload(st);
    if (im != nullptr) return ST_WRONG_ARG_TYPE;
    if (int64_t(o->rows) * o->cols == 0) o->re = nullptr;
    return 0;
}

// The right-hand side of rows of A: one column at most, A's rows.
int check_rhs(const Operand& m, const Operand& rhs) {
    if (rhs.re == nullptr) return 0;
    if (rhs.cols > 1) return ST_BAD_SIZE;
    return rhs.rows != m.rows ? ST_INCOMPATIBLE_SIZE : 0;
}

// The rows of M: M(r, :) * x - rhs(r) (or 0 without rhs), at most 0 for
// inequalities, 0 for equalities.
int add_rows(const Operand& m, const Operand& rhs, const double* x, int64_t n, bool equal,
             Multipliers* p) {
    if (m.re == nullptr) return 0;
    if (m.cols > n) return ST_BAD_SIZE;
    if (int st = check_rhs(m, rhs)) return st;
    for (int32_t r = 0; r < m.rows; ++r) {
        double s = 0;
        for (int32_t c = 0; c < m.cols; ++c)
            s += m.re[int64_t(r) * m.cols + c] * x[c];
        if (rhs.re) s -= rhs.re[r];
        p->add(s, equal);
    }
    return 0;
}

int add_bounds(const Operand& bound, const double* x, int64_t n, bool lower, Multipliers* p) {
    if (bound.re == nullptr) return 0;
    const int64_t count = int64_t(bound.rows) * bound.cols;
    if (count > n) return ST_BAD_SIZE;
    for (int64_t i = 0; i < count; ++i)
        p->add(lower ? bound.re[i] - x[i] : x[i] - bound.re[i], false);
    return 0;
}

// fmincon(fun, x0, A, b, Aeq, beq, lb, ub).
int linear_penalty(EngineContext* ctx, SimplexInputs in, const double* x, int64_t n,
                   Multipliers* p) {
    Operand o[6];
    for (int i = 0; i < 6; ++i)
        if (int st = operand(ctx, in, 2 + i, &o[i])) return st;
    if (int st = add_rows(o[0], o[1], x, n, false, p)) return st;
    if (int st = add_rows(o[2], o[3], x, n, true, p)) return st;
    if (int st = add_bounds(o[4], x, n, true, p)) return st;
    return add_bounds(o[5], x, n, false, p);
}

const OptimMethodRecord kMethods[] = {
    {'m', 2, 2, 1, OUTPUT_COST, scalar_cost, no_extra, nullptr},
    {'s', 2, 2, 1, OUTPUT_VECTOR | OUTPUT_CHECKED, squares_cost, no_extra, nullptr},
    {'l', 2, 2, 1, OUTPUT_VECTOR, squares_cost, no_extra, nullptr},
    {'c', 4, 4, 2, OUTPUT_COST, data_cost, xdata_extra, nullptr},
    {'o', 8, 8, 1, OUTPUT_COST, scalar_cost, no_extra, linear_penalty},
};
// fmincon with a ninth input that is not options: nonlinear constraints are
// not supported.
const OptimMethodRecord kFminconNonlinear = {'o',          9,      9, 2, OUTPUT_COST, scalar_cost,
                                             refuse_extra, nullptr};

} // namespace

const OptimMethodRecord* optim_method(uintptr_t selector, int nargin, bool constraint_function) {
    if (selector == 'o' && nargin >= 9 && constraint_function) return &kFminconNonlinear;
    for (const OptimMethodRecord& m : kMethods)
        if (uintptr_t(m.selector) == selector) return &m;
    return nullptr;
}

void Multipliers::add(double g, bool equal) {
    const int64_t k = count++;
    if (lambda == nullptr) return;
    double& l = lambda[k];
    const double r = 2 * w;
    if (equal) {
        term += g * (w * g + l);
        violation += g * g;
    } else {
        // Where g + l / r <= 0 the term is flat at -l^2 / (2 r).
        if (g * r + l > 0)
            term += g * (w * g + l);
        else
            term -= l * (l / r) / 2;
        if (g > 0) violation += g * g;
    }
    if (!update) return;
    double next = equal ? l + r * g : std::max(0.0, l + r * g);
    next = std::min(std::max(next, -kMaxMultiplier), kMaxMultiplier);
    shift = std::max(shift, std::fabs(next - l) / r);
    l = next;
}
