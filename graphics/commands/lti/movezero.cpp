#include "graphics/commands/lti/movezero.h"

#include <cmath>
#include <complex>
#include <vector>

#include "engine/builtin.h"
#include "engine/kernels/roots.h"

namespace {

// p (high power first) := its quotient by the monic divisor d (degree m, d[0]
// = 1), the m remainder coefficients replaced by zeros: the quotient stays
// in front, so that the length does not change.
void divide_monic(std::vector<double>& p, const double* d, int m) {
    const ptrdiff_t n = ptrdiff_t(p.size());
    if (n <= m) return;
    for (ptrdiff_t i = 0; i + m < n; ++i)
        for (int j = 1; j <= m; ++j)
            p[i + j] -= d[j] * p[i];
    // The quotient now sits in p[0 .. n - m - 1]; shift it down by m so
    // that the product below lands in place.
    for (ptrdiff_t i = n - m - 1; i >= 0; --i)
        p[i + m] = p[i];
    for (int j = 0; j < m; ++j)
        p[j] = 0;
}

// p := p times the monic factor d (degree m); p holds its quotient in its
// last n - m coefficients, as divide_monic leaves it.
void multiply_monic(std::vector<double>& p, const double* d, int m) {
    const ptrdiff_t n = ptrdiff_t(p.size());
    for (ptrdiff_t i = 0; i + m < n; ++i) {
        const double q = p[i + m];
        p[i] += q; // d[0] = 1: the leading term
        for (int j = 1; j <= m; ++j)
            if (j == m)
                p[i + m] = d[j] * q;
            else
                p[i + j] += d[j] * q;
    }
}

} // namespace

int builtin_movezero(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    if (nargin != 3) return ST_BAD_ARGUMENT;
    double zr[2], zi[2];
    for (int k = 0; k < 2; ++k) {
        const int position = 1 - k;
        int ndims;
        int32_t dims[kMaxDims];
        int64_t count;
        if (int st = arg_get_ndarray(ctx, position, &ndims, dims, &count, nullptr, nullptr))
            return st;
        if (count != 1) return ST_BAD_ARGUMENT;
        if (int st = arg_get_complex_scalar(ctx, position, &zr[k], &zi[k])) return st;
    }
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    double *re, *im;
    if (int st = arg_get_ndarray(ctx, 2, &ndims, dims, &count, &re, &im)) return st;
    int spread = 0;
    for (int d = 0; d < ndims; ++d)
        if (dims[d] > 1) ++spread;
    if (spread > 1) return ST_NON_VECTOR;
    if (im != nullptr) {
        double sum_re = 0, sum_im = 0;
        for (int64_t i = 0; i < count; ++i) {
            sum_re += std::fabs(re[i]);
            sum_im += std::fabs(im[i]);
        }
        if (!(sum_im <= 1e-6 * sum_re || sum_im <= 0.001 * double(count))) return ST_WRONG_TYPE;
    }
    const double w = zr[0], o = zi[0], u = zr[1], t = zi[1];
    // Dividing needs as many coefficients as the divisor has: a real zero
    // takes one factor, a complex one a pair.
    if (count > 0 && count < (o != 0 ? 3 : 2)) return ST_BAD_ARGUMENT;

    std::vector<double> p(re, re + count);
    double placed_re = u, placed_im = 0;
    auto real_move = [&](double from, double to) {
        const double divisor[2] = {1, -from}, factor[2] = {1, -to};
        divide_monic(p, divisor, 1);
        multiply_monic(p, factor, 1);
    };
    if (count == 0) {
        placed_re = 0;
    } else if (o == 0 && t <= 0) {
        real_move(w, u);
    } else if (o == 0) {
        // Two real zeros become the pair u +- ti: the real root nearest w
        // is z0 itself, the next nearest real root its partner.
        size_t lead = 0;
        while (lead < p.size() && p[lead] == 0)
            ++lead;
        const ptrdiff_t degree = ptrdiff_t(p.size() - lead) - 1;
        bool found = false;
        double h = 0;
        if (degree >= 2) {
            std::vector<double> c(p.begin() + ptrdiff_t(lead), p.end());
            std::vector<double> rr(static_cast<size_t>(degree)), ri(static_cast<size_t>(degree));
            if (!kern::poly_roots_iter(c.data(), degree, {rr.data(), ri.data()}, nullptr))
                return ST_NO_CONVERGENCE;
            ptrdiff_t self = -1;
            for (ptrdiff_t i = 0; i < degree; ++i)
                if (ri[i] == 0 && (self < 0 || std::fabs(rr[i] - w) < std::fabs(rr[self] - w)))
                    self = i;
            for (ptrdiff_t i = 0; i < degree; ++i) {
                if (i == self || ri[i] != 0) continue;
                if (!found || std::fabs(rr[i] - w) < std::fabs(h - w)) {
                    h = rr[i];
                    found = true;
                }
            }
        }
        if (found) {
            const double divisor[3] = {1, -(w + h), w * h}, factor[3] = {1, -2 * u, u * u + t * t};
            divide_monic(p, divisor, 2);
            multiply_monic(p, factor, 2);
            placed_im = t;
        } else {
            real_move(w, u);
        }
    } else {
        const double divisor[3] = {1, -2 * w, w * w + o * o};
        divide_monic(p, divisor, 2);
        if (t * o < 0) {
            const double factor[3] = {1, -(w + u), w * u};
            multiply_monic(p, factor, 2);
        } else {
            const double factor[3] = {1, -2 * u, u * u + t * t};
            multiply_monic(p, factor, 2);
            placed_im = t;
        }
    }

    const int results = nargout < 1 ? 1 : nargout;
    const int64_t units = count + (placed_im != 0 ? 2 : 1);
    if (int st = stack_check_room(ctx, results, units)) return st;
    // The first result ends on top.
    if (results > 1) {
        const int st =
            placed_im != 0 ? push_complex(ctx, placed_re, placed_im) : push_real(ctx, placed_re);
        if (st) return st;
    }
    double* out;
    if (int st = push_ndarray(ctx, ndims, dims, &out, nullptr)) return st;
    for (int64_t i = 0; i < count; ++i)
        out[i] = p[size_t(i)];
    return stack_drop_below(ctx, results, 3);
}
