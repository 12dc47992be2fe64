// Times DGEMM and DGESV called directly, the floor for A*B and A\B, and
// DGEEV('N', 'V') and DGESVD('A', 'A'), the floor for [V, D] = eig(A) and
// [U, S, V] = svd(A): the same matrices as bench/linalg/linalg.m, n-by-n,
// for n = 200 to 1000 in steps of 200; the routines work on copies made
// outside the timing, with the workspace they ask for. Prints two lines per
// order, "n gemm_ms gesv_ms" and "eig n geev_ms gesvd_ms" (medians), and
// checks the residuals untimed.
//
// Usage: linalg_direct [runs]   (default 5)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "numlib/lapack/lapack_api.h"

namespace {

// A(i, j) and B(i, j) for 1-based i, j, as linalg.m makes them.
double a_entry(double i, double j) {
    return std::fmod(7 * i * i + 13 * j * j + 3 * i * j + 17, 1009) / 1009 - 0.5;
}
double b_entry(double i, double j, double n) {
    const double k = (i - 1) * n + j;
    return std::fmod(31 * k * k + 7 * k, 10007) / 10007 - 0.5;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// max |A X - B| / max |B| over column-major n-by-n matrices.
double residual(int n, const std::vector<double>& a, const std::vector<double>& x,
                const std::vector<double>& b) {
    double worst = 0, scale = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            double s = 0;
            for (int k = 0; k < n; ++k)
                s += a[i + size_t(n) * k] * x[k + size_t(n) * j];
            worst = std::max(worst, std::fabs(s - b[i + size_t(n) * j]));
            scale = std::max(scale, std::fabs(b[i + size_t(n) * j]));
        }
    return worst / scale;
}

// Medians of DGEEV('N', 'V') and DGESVD('A', 'A') on copies of a; false
// when one fails.
bool time_eig_svd(int n, int runs, const std::vector<double>& a, double* geev, double* gesvd) {
    const size_t nn = size_t(n) * n, sn = size_t(n);
    std::vector<double> x(nn), wr(sn), wi(sn), v(nn), u(nn), s(sn);
    const int one = 1;
    int info = 0, lwork = -1;
    double best = 0;
    dgeev_("N", "V", &n, x.data(), &n, wr.data(), wi.data(), nullptr, &one, v.data(), &n, &best,
           &lwork, &info, 1, 1);
    std::vector<double> work(static_cast<size_t>(best));
    std::vector<double> te, ts;
    bool ok = true;
    for (int r = 0; r < runs; ++r) {
        x = a;
        lwork = int(work.size());
        auto t = std::chrono::steady_clock::now();
        dgeev_("N", "V", &n, x.data(), &n, wr.data(), wi.data(), nullptr, &one, v.data(), &n,
               work.data(), &lwork, &info, 1, 1);
        te.push_back(since(t));
        ok = ok && info == 0;
    }
    lwork = -1;
    dgesvd_("A", "A", &n, &n, x.data(), &n, s.data(), u.data(), &n, v.data(), &n, &best, &lwork,
            &info, 1, 1);
    work.resize(static_cast<size_t>(best));
    for (int r = 0; r < runs; ++r) {
        x = a;
        lwork = int(work.size());
        auto t = std::chrono::steady_clock::now();
        dgesvd_("A", "A", &n, &n, x.data(), &n, s.data(), u.data(), &n, v.data(), &n, work.data(),
                &lwork, &info, 1, 1);
        ts.push_back(since(t));
        ok = ok && info == 0;
    }
    *geev = median(te);
    *gesvd = median(ts);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    int status = 0;
    for (int n = 200; n <= 1000; n += 200) {
        const size_t nn = size_t(n) * n;
        std::vector<double> a(nn), b(nn), c(nn), lu(nn), x(nn);
        std::vector<int> ipiv(static_cast<size_t>(n));
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) {
                a[size_t(i - 1) + size_t(n) * (j - 1)] = a_entry(i, j);
                b[size_t(i - 1) + size_t(n) * (j - 1)] = b_entry(i, j, n);
            }
        const double one = 1, zero = 0;
        std::vector<double> gemm, gesv;
        for (int r = 0; r < runs; ++r) {
            auto t = std::chrono::steady_clock::now();
            dgemm_("N", "N", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n, 1,
                   1);
            gemm.push_back(since(t));
            lu = a;
            x = b;
            int info = 0;
            t = std::chrono::steady_clock::now();
            dgesv_(&n, &n, lu.data(), &n, ipiv.data(), x.data(), &n, &info);
            gesv.push_back(since(t));
            if (info != 0) status = 1;
        }
        const double r = residual(n, a, x, b);
        if (!(r < 1e-8)) {
            std::fprintf(stderr, "n = %d: residual %g\n", n, r);
            status = 1;
        }
        std::printf("%d %.3f %.3f\n", n, median(gemm), median(gesv));
        double geev = 0, gesvd = 0;
        if (!time_eig_svd(n, runs, a, &geev, &gesvd)) status = 1;
        std::printf("eig %d %.3f %.3f\n", n, geev, gesvd);
        std::fflush(stdout);
    }
    return status;
}
