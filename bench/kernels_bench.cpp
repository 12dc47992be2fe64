// Times the engine's LU, QR, Schur and SVD kernels beside the LAPACK
// routines that do the same job (dgetrf, dgeqrf, dgeqrf + dorgqr, dgees with
// Schur vectors, dgesvd with both factors), and the Fourier transform on its
// own, and the value sorts beside std::sort and std::stable_sort on copies
// of the same 10^6 random doubles, and prints the median of several runs of
// each.
//
// LAPACK is column-major and reads the row-major input as its transpose,
// which is another random matrix of the same size: the jobs are the same,
// and no layout conversion is timed.
//
// Usage: kernels_bench [runs]   (default 7; sizes 100 and 400, the SVD at
// 200, the FFT at lengths 2^16 and 3*5*7*11*13)
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "engine/kernels/fft.h"
#include "engine/kernels/householder.h"
#include "engine/kernels/lu.h"
#include "engine/kernels/schur.h"
#include "engine/kernels/sort.h"
#include "engine/kernels/svd.h"
#include "numlib/lapack/lapack_api.h"

namespace {

int g_xerbla_info = 0;

// A size handed to LAPACK: computed in 64 bits, checked to fit its int.
int lapack_int(ptrdiff_t v) {
    if (v < 0 || v > INT_MAX) {
        std::fprintf(stderr, "size %td does not fit LAPACK's integers\n", v);
        std::exit(2);
    }
    return static_cast<int>(v);
}

std::vector<double> random_values(ptrdiff_t count, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(static_cast<size_t>(count));
    for (double& x : a) {
        x = u(gen);
    }
    return a;
}

// The median time in milliseconds of `runs` calls of job on a fresh copy of
// the input (the copy is not timed). job returns false on failure.
double median_ms(int runs, const std::vector<double>& input,
                 const std::function<bool(std::vector<double>&)>& job) {
    std::vector<double> times;
    std::vector<double> work;
    for (int r = 0; r < runs; ++r) {
        work = input;
        auto start = std::chrono::steady_clock::now();
        bool ok = job(work);
        auto stop = std::chrono::steady_clock::now();
        if (!ok || g_xerbla_info != 0) {
            std::fprintf(stderr, "a run failed\n");
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The buffers of one size, shared by all jobs of that size.
struct Workspace {
    ptrdiff_t n;
    int ni;
    std::vector<int32_t> perm;
    std::vector<int> ipiv;
    std::vector<double> q;
    std::vector<double> scratch;
    std::vector<double> tau;
    std::vector<double> wr;
    std::vector<double> wi;
    std::vector<int> bwork;
    std::vector<double> work;
    std::vector<double> svd_scratch;
    int lwork = 0;

    explicit Workspace(ptrdiff_t size)
        : n(size), ni(lapack_int(size)), perm(size), ipiv(size), q(size * size),
          scratch(std::max(kern::qr_scratch(size, size, false), kern::schur_real_scratch(size))),
          tau(size), wr(size), wi(size), bwork(size) {
        // Workspace sizes as LAPACK reports them.
        int query = -1;
        int info = 0;
        double geqrf = 0;
        dgeqrf_(&ni, &ni, nullptr, &ni, nullptr, &geqrf, &query, &info);
        double orgqr = 0;
        dorgqr_(&ni, &ni, &ni, nullptr, &ni, nullptr, &orgqr, &query, &info);
        int sdim = 0;
        double gees = 0;
        dgees_("V", "N", nullptr, &ni, nullptr, &ni, &sdim, nullptr, nullptr, nullptr, &ni, &gees,
               &query, nullptr, &info, 1, 1);
        double gesvd = 0;
        dgesvd_("O", "S", &ni, &ni, nullptr, &ni, nullptr, nullptr, &ni, nullptr, &ni, &gesvd,
                &query, &info, 1, 1);
        lwork = lapack_int(static_cast<ptrdiff_t>(std::max({geqrf, orgqr, gees, gesvd})));
        work.resize(static_cast<size_t>(lwork));
        svd_scratch.resize(static_cast<size_t>(kern::svd_real_scratch(size)));
    }

    bool lu(std::vector<double>& a) {
        kern::lu_factor_real(a.data(), n, n, perm.data());
        return true;
    }
    bool getrf(std::vector<double>& a) {
        int info = 0;
        dgetrf_(&ni, &ni, a.data(), &ni, ipiv.data(), &info);
        return info >= 0; // > 0: exactly singular, still factored
    }
    bool qr(std::vector<double>& a, bool with_q) {
        kern::qr_decompose(a.data(), n, n, with_q ? q.data() : nullptr, nullptr, scratch.data());
        return true;
    }
    bool geqrf(std::vector<double>& a, bool with_q) {
        int info = 0;
        dgeqrf_(&ni, &ni, a.data(), &ni, tau.data(), work.data(), &lwork, &info);
        if (info != 0 || !with_q) return info == 0;
        std::copy(a.begin(), a.end(), q.begin());
        dorgqr_(&ni, &ni, &ni, q.data(), &ni, tau.data(), work.data(), &lwork, &info);
        return info == 0;
    }
    bool schur(std::vector<double>& a) {
        bool pair = false;
        return kern::schur_real(a.data(), n, q.data(), scratch.data(), &pair);
    }
    // U in place of A, and V: both factors, as dgesvd with JOBU = 'O'.
    bool svd(std::vector<double>& a) {
        return kern::svd_real(n, a.data(), n, wr.data(), q.data(), svd_scratch.data());
    }
    bool gesvd(std::vector<double>& a) {
        int info = 0;
        dgesvd_("O", "S", &ni, &ni, a.data(), &ni, wr.data(), nullptr, &ni, q.data(), &ni,
                work.data(), &lwork, &info, 1, 1);
        return info == 0;
    }
    bool gees(std::vector<double>& a) {
        int info = 0;
        int sdim = 0;
        dgees_("V", "N", nullptr, &ni, a.data(), &ni, &sdim, wr.data(), wi.data(), q.data(), &ni,
               work.data(), &lwork, bwork.data(), &info, 1, 1);
        return info == 0;
    }
};

struct Row {
    const char* job;
    const char* lapack;
    std::function<bool(std::vector<double>&)> ours;
    std::function<bool(std::vector<double>&)> theirs;
};

std::vector<Row> square_rows(Workspace& w) {
    using V = std::vector<double>;
    return {
        {"LU", "dgetrf", [&w](V& a) { return w.lu(a); }, [&w](V& a) { return w.getrf(a); }},
        {"QR, R only", "dgeqrf", [&w](V& a) { return w.qr(a, false); },
         [&w](V& a) { return w.geqrf(a, false); }},
        {"QR with Q", "dgeqrf+dorgqr", [&w](V& a) { return w.qr(a, true); },
         [&w](V& a) { return w.geqrf(a, true); }},
        {"Schur with Q", "dgees", [&w](V& a) { return w.schur(a); },
         [&w](V& a) { return w.gees(a); }},
    };
}

std::vector<Row> svd_rows(Workspace& w) {
    using V = std::vector<double>;
    return {{"SVD with U, V", "dgesvd", [&w](V& a) { return w.svd(a); },
             [&w](V& a) { return w.gesvd(a); }}};
}

// One forward transform of a complex sequence of length n, the input being
// n real parts and then n imaginary parts (overwritten, as the kernel's
// second buffer).
struct FftJob {
    ptrdiff_t n;
    std::vector<double> out;
    std::vector<double> work;
    explicit FftJob(ptrdiff_t len)
        : n(len), out(static_cast<size_t>(2 * len)),
          work(static_cast<size_t>(kern::fft_work_size(len))) {}
    bool operator()(std::vector<double>& in) {
        kern::SplitComplex o = {out.data(), out.data() + n};
        kern::SplitComplex i = {in.data(), in.data() + n};
        return kern::fft_mixed_radix(o, 1, i, n, 1, false, work.data(),
                                     static_cast<ptrdiff_t>(work.size()),
                                     nullptr) == kern::FFT_DONE;
    }
};

void print_row(const char* job, ptrdiff_t n, double ours, double theirs, const char* lapack) {
    std::printf("%-14s %7td %12.2f %12.2f %8.2f  %s\n", job, n, ours, theirs, ours / theirs,
                lapack);
}

} // namespace

extern "C" void xerbla_(const char* name, const int* info, size_t name_len) {
    std::fprintf(stderr, "LAPACK: argument %d of %.*s is wrong\n", *info,
                 static_cast<int>(name_len), name);
    g_xerbla_info = *info;
}

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    if (runs < 1) runs = 1;
    std::printf("%-14s %7s %12s %12s %8s  (median of %d runs, ms)\n", "job", "n", "kernel",
                "LAPACK", "ratio", runs);
    for (ptrdiff_t n : {100, 400}) {
        std::vector<double> input = random_values(n * n, static_cast<uint64_t>(n));
        Workspace w(n);
        for (const Row& row : square_rows(w)) {
            print_row(row.job, n, median_ms(runs, input, row.ours),
                      median_ms(runs, input, row.theirs), row.lapack);
        }
    }
    {
        ptrdiff_t n = 200;
        std::vector<double> input = random_values(n * n, static_cast<uint64_t>(n));
        Workspace w(n);
        for (const Row& row : svd_rows(w)) {
            print_row(row.job, n, median_ms(runs, input, row.ours),
                      median_ms(runs, input, row.theirs), row.lapack);
        }
    }
    // LAPACK has no transform: the kernel alone.
    for (ptrdiff_t n : {ptrdiff_t{1} << 16, ptrdiff_t{3 * 5 * 7 * 11 * 13}}) {
        std::vector<double> input = random_values(2 * n, static_cast<uint64_t>(n));
        FftJob job(n);
        double ours = median_ms(runs, input, std::ref(job));
        std::printf("%-14s %7td %12.2f %12s %8s\n", "FFT", n, ours, "-", "-");
    }
    // The Shell sorts beside the standard library's sorts; the index sort
    // is stable, so std::stable_sort of (value, index) pairs is its peer.
    {
        ptrdiff_t n = 1000000;
        std::vector<double> input = random_values(n, 1);
        std::vector<double> index(static_cast<size_t>(n));
        std::vector<std::pair<double, double>> pairs(static_cast<size_t>(n));
        double values = median_ms(runs, input, [&](std::vector<double>& x) {
            kern::sort_values(n, x.data(), 1, false);
            return true;
        });
        double std_sort = median_ms(runs, input, [&](std::vector<double>& x) {
            std::sort(x.begin(), x.end());
            return true;
        });
        print_row("sort_values", n, values, std_sort, "std::sort");
        double with_index = median_ms(runs, input, [&](std::vector<double>& x) {
            for (ptrdiff_t k = 0; k < n; ++k)
                index[k] = double(k + 1);
            kern::sort_values_with_index(n, x.data(), index.data(), 1, false);
            return true;
        });
        double stable = median_ms(runs, input, [&](std::vector<double>& x) {
            for (ptrdiff_t k = 0; k < n; ++k)
                pairs[k] = {x[k], double(k + 1)};
            std::stable_sort(pairs.begin(), pairs.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            return true;
        });
        print_row("sort+index", n, with_index, stable, "std::stable_sort");
    }
    return 0;
}
