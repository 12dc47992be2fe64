// Step responses from a balanced state space, checked against the dual.
#include "numlib/lti/step_response.h"

#include <algorithm>
#include <cmath>

#include "engine/kernels/eig.h"
#include "numlib/lti/lti_convert.h"

namespace {

// x(k + 1) = ad x(k) + bd, x(0) = 0: calls sample(k, x) for k = 0 ... kend.
template <typename Sample>
void march(const double* ad, const double* bd, ptrdiff_t n, int64_t kend, double* x, double* xn,
           Sample sample) {
    std::fill(x, x + n, 0.0);
    for (int64_t k = 0; k <= kend; ++k) {
        sample(k, x);
        for (ptrdiff_t r = 0; r < n; ++r) {
            double v = bd[r];
            for (ptrdiff_t i = 0; i < n; ++i)
                v += ad[r * n + i] * x[i];
            xn[r] = v;
        }
        std::swap(x, xn);
    }
}

double output(const double* c, double d, const double* x, ptrdiff_t n) {
    double y = d;
    for (ptrdiff_t i = 0; i < n; ++i)
        y += c[i] * x[i];
    return y;
}

// Below this fraction of the sum of its terms a response counts as zero.
constexpr double kCancelled = 1e-6;

} // namespace

int64_t ss_step_scratch(int64_t n) {
    return 2 * n * n + 6 * n + ss_c2d_zoh_scratch(n, 1);
}

StepResult ss_step_response(double* a, double* b, double* c, const double* d, ptrdiff_t n,
                            ptrdiff_t q, double h, int64_t kstart, int64_t kend, double* out,
                            int64_t stride, double* scratch) {
    double* scale = scratch;
    double* ad = scale + n;
    double* bd = ad + n * n;
    double* dual_a = bd + n;
    double* dual_b = dual_a + n * n;
    double* x = dual_b + n;
    double* xn = x + n;
    double* zoh = xn + n;
    kern::balance_matrix(a, n, scale);
    for (ptrdiff_t i = 0; i < n; ++i) {
        b[i] /= scale[i];
        for (ptrdiff_t j = 0; j < q; ++j)
            c[j * n + i] *= scale[i];
    }
    if (!ss_c2d_zoh(a, b, h, 1, n, ad, bd, zoh)) return StepResult::no_convergence;
    march(ad, bd, n, kend, x, xn, [&](int64_t k, const double* xk) {
        if (k < kstart) return;
        for (ptrdiff_t j = 0; j < q; ++j)
            out[j * stride + (k - kstart)] = output(c + j * n, d[j], xk, n);
    });

    // Output j of (A, b, C, D) is the response of (A', c_j', b', d_j).
    for (ptrdiff_t r = 0; r < n; ++r)
        for (ptrdiff_t i = 0; i < n; ++i)
            dual_a[r * n + i] = a[i * n + r];
    for (ptrdiff_t j = 0; j < q; ++j) {
        std::copy(c + j * n, c + (j + 1) * n, dual_b);
        if (!ss_c2d_zoh(dual_a, dual_b, h, 1, n, ad, bd, zoh)) return StepResult::no_convergence;
        const double* y = out + j * stride;
        double largest = 0, apart = 0, terms = 0;
        bool split = false; // one is finite where the other is not
        march(ad, bd, n, kend, x, xn, [&](int64_t k, const double* xk) {
            if (k < kstart) return;
            const double mine = y[k - kstart], dual = output(b, d[j], xk, n);
            if (std::isfinite(mine) && std::isfinite(dual)) {
                double sum = std::fabs(d[j]);
                for (ptrdiff_t i = 0; i < n; ++i)
                    sum += std::fabs(b[i] * xk[i]);
                terms = std::max(terms, sum);
                largest = std::max(largest, std::fabs(mine));
                apart = std::max(apart, std::fabs(mine - dual));
            } else if (!(mine == dual)) {
                split = true;
            }
        });
        // A response that cancels to far below its terms (zero, say) is
        // judged against them: its rounding is theirs.
        const double size = std::max(largest, kCancelled * terms);
        if (split || apart > kStepAgreement * size) return StepResult::accuracy_lost;
    }
    return StepResult::ok;
}
