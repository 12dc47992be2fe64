// The block back substitutions of lyap and dlyap on quasi-triangular forms
// with 1-by-1 and 2-by-2 blocks: the right-hand side is made from a known
// Y, which the solvers must give back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numlib/lti/lyapunov.h"

namespace {

using Mat = std::vector<double>;

// out = x (r by k) * y (k by c).
Mat product(const Mat& x, const Mat& y, int r, int k, int c) {
    Mat out(r * c, 0.0);
    for (int i = 0; i < r; ++i)
        for (int l = 0; l < k; ++l)
            for (int j = 0; j < c; ++j)
                out[i * c + j] += x[i * k + l] * y[l * c + j];
    return out;
}

Mat transpose(const Mat& x, int r, int c) {
    Mat out(r * c);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j)
            out[j * r + i] = x[i * c + j];
    return out;
}

struct Form {
    int n;
    Mat t;
};

// Upper quasi-triangular forms: blocks at the start, the end, both, none.
const Form kForms[] = {
    {1, {-2}},
    {2, {-1, 3, -2, -1}},
    {3, {-1, 0.5, 2, 0, -3, 1.5, 0, -0.7, -3}},
    {4, {-2, 1, 0.3, 0.1, -1.2, -2, 0.4, 0, 0, 0, -0.5, 0.6, 0, 0, 0, -4}},
    {5,
     {-0.3, 4, 1, 0, 0.2, -0.5, -0.3, 0, 1, 0, 0, 0, -1, 0.3, 2, 0, 0, 0, -2, 1, 0, 0, 0, -1, -2}},
};

Mat known_y(int p, int q) {
    Mat y(p * q);
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < q; ++j)
            y[i * q + j] = std::cos(1.0 + i + 2.0 * j) + 0.5 * i;
    return y;
}

double max_error(const Mat& x, const Mat& y) {
    double e = 0;
    for (size_t k = 0; k < x.size(); ++k)
        e = std::max(e, std::fabs(x[k] - y[k]) / (1 + std::fabs(y[k])));
    return e;
}

TEST(SylvesterTriangular, GivesBackTheKnownSolution) {
    for (const Form& a : kForms) {
        for (const Form& b : kForms) {
            const int p = a.n, q = b.n;
            const Mat y0 = known_y(p, q);
            // F = T Y + Y W'.
            Mat f = product(a.t, y0, p, p, q);
            const Mat yw = product(y0, transpose(b.t, q, q), p, q, q);
            for (int k = 0; k < p * q; ++k)
                f[k] += yw[k];
            Mat y(p * q, 0.0), scratch(2 * p);
            sylvester_triangular(a.t.data(), b.t.data(), p, q, f.data(), y.data(), scratch.data());
            EXPECT_LT(max_error(y, y0), 1e-13) << p << " by " << q;
        }
    }
}

TEST(SteinTriangular, GivesBackTheKnownSolution) {
    for (const Form& a : kForms) {
        for (const Form& b : kForms) {
            const int p = a.n, q = b.n;
            // Scaled into the unit disc, so that T Y W' - Y is regular.
            Mat t = a.t, w = b.t;
            for (double& v : t)
                v /= 4.5;
            for (double& v : w)
                v /= 4.5;
            const Mat y0 = known_y(p, q);
            Mat f = product(product(t, y0, p, p, q), transpose(w, q, q), p, q, q);
            for (int k = 0; k < p * q; ++k)
                f[k] -= y0[k];
            Mat y(p * q, 0.0), scratch(4 * p);
            stein_triangular(t.data(), w.data(), p, q, f.data(), y.data(), scratch.data());
            EXPECT_LT(max_error(y, y0), 1e-13) << p << " by " << q;
        }
    }
}

} // namespace
